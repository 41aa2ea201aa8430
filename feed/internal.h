// internal.h -- used inside feed/ only: the reader's own hook into expat for character sets expat
// does not know (windows-1252 and its aliases).
#pragma once

#include <expat.h>

#include <string>

// expat's unknown-encoding handler: fills the byte map for windows-1252.
int XMLCALL FeedUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);
// True for a character set the reader can read: those expat knows and
// those FeedUnknownEncoding adds.
bool FeedReadableCharset(const std::string& lowered);
