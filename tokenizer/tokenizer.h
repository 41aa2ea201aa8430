// tokenizer.h -- splits a document's text into tags with parameters and runs
// of text, handed out one token at a time; owns the tag table, the skip list,
// the translation of character entities, and the reading of documents that
// declare UTF-8 (charset.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum TagId {
    TAG_NULL = 0, TAG_TEXT = 1, TAG_A = 2, TAG_BODY = 3, TAG_B = 4, TAG_BR = 5,
    TAG_CENTER = 6, TAG_I = 7, TAG_FONT = 8, TAG_H1 = 9, TAG_H2 = 10, TAG_H3 = 11,
    TAG_HTML = 12, TAG_HR = 13, TAG_IMG = 14, TAG_LI = 15, TAG_OL = 16, TAG_P = 17,
    TAG_Q = 18, TAG_S = 19, TAG_UL = 20
};

// One parameter of a tag; name upper-cased, value as read (quotes kept).
struct HTMLParameter {
    char* name;      // nullptr only after an allocation failure
    char* value;     // nullptr when no "=" followed the name
    HTMLParameter* next;
};

// One token. data is the run's text (TAG_TEXT), the upper-cased name
// (TAG_NULL), or the first HTMLParameter (every other id; may be null).
struct HTMLTag {
    int32_t id;
    uint8_t opening;
    void* data;
};

void HTMLParserInit(const char* text);
HTMLTag* HTMLParserNextTag();
void HTMLParserFreeTag(HTMLTag* tag);
HTMLParameter* HTMLParserFirstParameter(HTMLTag* tag);
HTMLParameter* HTMLParserNextParameter();
const char* HTMLParserTagName(const HTMLTag* tag);

// Whether the document being tokenized declared UTF-8: the document pipeline
// sets it before each document is rendered (see CharsetDeclaresUTF8), and
// text runs, character references and image labels follow it.
void HTMLParserSetUTF8(bool on);
bool HTMLParserIsUTF8();

void InitSkipList();
bool IsSkippedTag(const char* name);
void SkipElement(HTMLTag* tag);

// The byte an entity name (without "&" and ";") stands for.
unsigned char SpecialCharacter(const char* name);

// ---- Character sets (documents that declare UTF-8) ----

// 3 when the text begins with the UTF-8 byte-order mark, else 0.
size_t CharsetByteOrderMark(const char* text, size_t length);
// True when the text declares UTF-8: it begins with the byte-order mark, or
// the first <meta> tag that begins in its first 1,024 bytes and holds
// "charset" names utf-8 or utf8 there (charset=utf-8, charset="UTF8", ...).
bool CharsetDeclaresUTF8(const char* text, size_t length);
// Decodes the character at text[pos] (zero-terminated text) and moves pos past
// it. A malformed sequence gives U+FFFD once per maximal ill-formed piece,
// and pos then stays on the byte that broke it.
uint32_t CharsetDecode(const char* text, size_t& pos);
// Appends the handheld's bytes for a character: itself in ISO 8859-1 (the
// no-break space as a space) and the Windows-1252 additions, a plain-text
// stand-in, nothing for a combining mark, its compatibility decomposition
// without accents, or "?".
void CharsetAppend(uint32_t code, std::string& out);
// The character a reference name (without "&" and ";") stands for: one of
// the HTML 4 names and apos, or "#" with decimal digits or "x" and hex
// digits. -1 for an unknown name; U+FFFD for a number that is no character.
int32_t CharsetReference(const char* name);

// ---- Shared between the tokenizer's own files ----

// Reads the entity reference whose "&" stands at text[pos]; moves pos past it
// and appends to run either what it stands for or, for an incomplete
// reference, "&" and the name as written. name is a work area for the name.
// With utf8 set, a complete reference gives a character of Unicode, mapped
// by CharsetAppend. Returns the byte appended when a complete reference
// appended exactly one, -1 otherwise.
int EntityRead(const char* text, size_t& pos, std::string& name, std::string& run, bool utf8);

// The longest entity or tag name kept; longer ones are consumed whole and cut.
constexpr size_t kTokenNameLimit = 999;
