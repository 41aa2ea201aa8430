// internal.h -- used inside feed/ only: the reader's own hook into expat for character sets expat
// does not know (windows-1252 and its aliases).
#pragma once

#include <expat.h>

// expat's unknown-encoding handler: fills the byte map for windows-1252.
int XMLCALL FeedUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);
