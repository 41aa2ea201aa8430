// tokenizer.h -- splits a document's text into tags with parameters and runs
// of text, handed out one token at a time; owns the tag table, the skip list
// and the translation of character entities.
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

void InitSkipList();
bool IsSkippedTag(const char* name);
void SkipElement(HTMLTag* tag);

// The byte an entity name (without "&" and ";") stands for.
unsigned char SpecialCharacter(const char* name);

// ---- Shared between the tokenizer's own files ----

// Reads the entity reference whose "&" stands at text[pos]; moves pos past it
// and appends to run either the byte it stands for or, for an incomplete
// reference, "&" and the name as written. name is a work area for the name.
// Returns the byte appended for a complete reference, -1 otherwise.
int EntityRead(const char* text, size_t& pos, std::string& name, std::string& run);

// The longest entity or tag name kept; longer ones are consumed whole and cut.
constexpr size_t kTokenNameLimit = 999;
