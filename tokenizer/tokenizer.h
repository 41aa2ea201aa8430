// tokenizer.h -- splits a document's text into tags with parameters and runs
// of text, handed out one token at a time; owns the tag table, the skip list,
// the translation of character entities, and the reading of documents that
// declare UTF-8 (charset.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"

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

// The reading of one document at a time, in storage that whoever reads keeps
// for a run: the text and the reading position, whether the document declared
// UTF-8, the parameter walk, and work areas reserved once and reused for every
// name, value and run. afterBreak carries from one document to the next.
struct HTMLParserState {
    const char* text = "";
    size_t pos = 0;
    bool afterBreak = false;          // the last tag read began a new line
    bool utf8 = false;                // the document declared UTF-8
    HTMLParameter* cursor = nullptr;  // the parameter returned last
    std::string nameArea;
    std::string valueArea;
    std::string runArea;
    std::string entityArea;
    std::string tagArea;       // the name of the tag being read
    std::string tagNameArea;   // the result of HTMLParserTagName
};

// Starts reading a document. utf8: it declared UTF-8 (see
// CharsetDeclaresUTF8), so its text runs and character references are
// decoded; else each byte stands for itself.
void HTMLParserInit(HTMLParserState& parser, const char* text, bool utf8 = false);
HTMLTag* HTMLParserNextTag(HTMLParserState& parser);
void HTMLParserFreeTag(HTMLParserState& parser, HTMLTag* tag);
HTMLParameter* HTMLParserFirstParameter(HTMLParserState& parser, HTMLTag* tag);
HTMLParameter* HTMLParserNextParameter(HTMLParserState& parser);
const char* HTMLParserTagName(HTMLParserState& parser, const HTMLTag* tag);

void InitSkipList();
bool IsSkippedTag(const char* name);
void SkipElement(HTMLParserState& parser, HTMLTag* tag);

// The byte an entity name (without "&" and ";") stands for.
unsigned char SpecialCharacter(const char* name);

// ---- Character sets (documents that declare UTF-8) ----

// 3 when the text begins with the UTF-8 byte-order mark, else 0.
size_t CharsetByteOrderMark(const char* text, size_t length);
// A file that begins with a UTF-16 byte-order mark (either byte order) is
// decoded to UTF-8 in place and then begins with the UTF-8 byte-order mark,
// so that it is read as a document that declares UTF-8; unpaired surrogates
// and an odd last byte become U+FFFD. Works on the file's bytes as read, before
// line ends are converted. False, and the bytes unchanged, for any other file.
bool CharsetDecodeUTF16(std::string& bytes);
// True when the text declares UTF-8: it begins with the byte-order mark, or
// the first <meta> tag that begins in its first 1,024 bytes and holds
// "charset" names utf-8 or utf8 there (charset=utf-8, charset="UTF8", ...).
bool CharsetDeclaresUTF8(const char* text, size_t length);
// The character a reference name (without "&" and ";") stands for: one of
// the HTML 4 names and apos, or "#" with decimal digits or "x" and hex
// digits. -1 for an unknown name; U+FFFD for a number that is no character.
int32_t CharsetReference(const char* name);

// The first <meta> tag that begins in the first 1,024 bytes and holds
// "charset": the label that follows its first "charset=" ("" when none does,
// or when no such tag is there).
std::string CharsetMetaLabel(const char* text, size_t length);

// Text in the handheld's bytes (a record's key, a database's name) as UTF-8
// for a terminal. A valid UTF-8 sequence in it (a path as the file system
// names it) is kept as it is.
std::string CharsetHandheldToUTF8(const std::string& bytes);

// ---- Declared character sets ----

// Makes a document's bytes (as read from its file) what the rest of the
// reading takes: a page in UTF-16, or in a declared set other than UTF-8 and
// Windows-1252, becomes UTF-8 behind a byte-order mark; so does a page of the
// modern profile that declares nothing and is valid UTF-8. What declares the
// set, first to last: a byte-order mark, an XML declaration's encoding, the
// first <meta> naming a charset in the first 1,024 bytes; a known label the
// transport gives (a web server's Content-Type) comes right after the byte-
// order mark. An unknown label,
// or a set ICU has no converter for, is reported (when report is set) and the
// page read as it would be without it.
// A page then read as UTF-8 has its character references to characters the
// handheld lacks written out (CharsetSpellReferences) and its runs of such
// characters transliterated, its addresses left alone
// (CharsetTransliteratePage); in a modern page read in
// the handheld's own set, runs of such references are transliterated in place.
void CharsetReadDocument(std::string& text, bool modern, CharsetRun& run, bool report,
                         const std::string& transport = std::string());
// In UTF-8 HTML from the byte from on: each complete character reference to
// a character the handheld lacks (or shows as nothing: a combining mark)
// becomes the character itself, so that it is transliterated together with
// the letters around it. modern: references as
// the modern reading takes them (HTML5 names, anywhere); else as the classic
// one does (HTML 4 names, in text only, never inside a tag).
void CharsetSpellReferences(std::string& text, size_t from, bool modern);
// In HTML read in the handheld's own set (modern reading): each run of
// adjacent references to characters the handheld lacks (and the combining
// marks among them) is replaced by its transliteration, in the handheld's
// bytes, with a blank where it meets a letter.
void CharsetTransliterateReferences(std::string& text, CharsetRun& run);

// Writes each byte beyond ASCII in the page's address values (of href, src,
// srcset, ... in start tags; from the byte from on) as a percent escape, as a
// browser asks for the address. A quoted value left open past its tag's end
// is no address.
void CharsetEscapeAddresses(std::string& text, size_t from);
// Transliterates the letters the handheld lacks in UTF-8 HTML from the byte
// from on (CharsetTransliterate), leaving its addresses alone: the modern
// reading has their letters beyond ASCII percent-escaped first, the classic
// one keeps them as they stand.
void CharsetTransliteratePage(std::string& text, size_t from, bool modern, CharsetRun& run);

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

// ---- HTML elements (elements.cpp) ----
// One table of what HTML's elements are, read by the modern tokenizer, the
// modern renderer and the article module; each keeps only its own columns
// (its kind of element for each role). Where they differ, a flag records
// the one reader's fact.

enum HtmlElementFlag : unsigned {
    HE_BLOCK = 1u << 0,          // ends the line before and after
    HE_MARGIN = 1u << 1,         // the modern renderer: an empty line before and after
    HE_HIDDEN = 1u << 2,         // content not shown
    HE_VOID = 1u << 3,           // has no content and no end tag
    HE_CLOSES_P = 1u << 4,       // its start tag ends an open paragraph
    HE_TREE_BLOCK = 1u << 5,     // a block to the article module only: a table's
                                 // cell, which the renderer lays out in its table
    HE_OBSOLETE_VOID = 1u << 6,  // an obsolete void element: void to the tokenizer,
                                 // unknown to the renderer and the article module
};

// What an element is, as finely as any reader tells elements apart.
enum HtmlRole : unsigned char {
    ROLE_OTHER, ROLE_A, ROLE_ARTICLE, ROLE_ASIDE, ROLE_BLOCKQUOTE, ROLE_BODY, ROLE_BOLD, ROLE_BR,
    ROLE_CAPTION, ROLE_CELL, ROLE_CENTER, ROLE_CODE, ROLE_DD, ROLE_DIV, ROLE_DL, ROLE_DT,
    ROLE_EMPHASIS, ROLE_FIGURE, ROLE_FOOTER, ROLE_FORM, ROLE_H1, ROLE_H2, ROLE_H3, ROLE_HEAD,
    ROLE_HEADER, ROLE_HR, ROLE_IMG, ROLE_LI, ROLE_MAIN, ROLE_NAV, ROLE_OL, ROLE_P, ROLE_PRE, ROLE_Q,
    ROLE_STRIKE, ROLE_TABLE, ROLE_TR, ROLE_TSECTION, ROLE_UL, ROLE_COUNT,
};

struct HtmlElement {
    const char* name;  // lower case
    HtmlRole role;
    unsigned flags;
};

// The rows, sorted by name.
extern const HtmlElement kHtmlElements[];
extern const size_t kHtmlElementCount;
// The row of an element by its lower-case name; nullptr for one the table
// does not know.
const HtmlElement* HtmlElementFind(const std::string& name);

// ---- The modern reading (modern_tokenizer.cpp): pages with a modern doctype ----
// The whole text is read (its first line included) the way a browser's
// tokenizer reads it: tags with attributes, text, and the raw text of script
// and style. Nothing is reported: malformed markup and unknown references are
// read as a browser reads them.

enum ModernTokenKind { MODERN_TEXT, MODERN_START, MODERN_END };

// One attribute of a start tag: its name lower-cased, its value without
// quotes, with character references decoded and every character mapped onto
// the handheld's bytes ("" when the attribute has no value).
struct ModernAttribute {
    std::string name;
    std::string value;
};

// One token. The work areas are reused from token to token, so a caller
// keeps one ModernToken for a whole document.
struct ModernToken {
    ModernTokenKind kind = MODERN_TEXT;
    std::string name;                         // start and end tags: lower-case name
    std::vector<ModernAttribute> attributes;  // start tags, in source order
    size_t attributeCount = 0;                // attributes[0 .. attributeCount) are this tag's
    bool selfClosing = false;                 // written with "/>" (void or not: it closes nothing)
    // MODERN_TEXT: the text in the handheld's bytes, references decoded. White
    // space is handed on as written (space, tab, and a carriage return for
    // each line end); a no-break space is the byte 0xA0, which the renderer
    // draws as a space that never collapses. Never holds a zero byte.
    std::string text;
};

// True when the text (after an optional byte-order mark, an XML declaration,
// blanks and comments) begins with a doctype of HTML5 (<!DOCTYPE html>, any
// case, with or without a legacy SYSTEM identifier) or one whose public
// identifier names HTML 4 or XHTML.
bool ModernHasDoctype(const char* text, size_t length);
// One document being read, token by token: whoever reads a document owns one.
struct ModernReaderState;
struct ModernReader {
    ModernReader();
    ~ModernReader();
    ModernReader(const ModernReader&) = delete;
    ModernReader& operator=(const ModernReader&) = delete;
    std::unique_ptr<ModernReaderState> state;
};
// Starts reading a document (length bytes, the byte-order mark left out).
// utf8: the page declared UTF-8, so its bytes above 127 are decoded; else each
// byte stands for itself. xhtml: the document is XHTML (a book's chapters): a
// start tag written "<x/>" is followed at once by the end tag of x, as XML
// reads it, and never begins raw text ("<script/>"); an element that has no
// content ("<br/>") gets no end tag.
void ModernInit(ModernReader& reader, const char* text, size_t length, bool utf8, bool xhtml = false);
// The next token; false at the end of the text.
bool ModernNextToken(ModernReader& reader, ModernToken& token);
// The text of the document's first <title> element, mapped as text is,
// blanks collapsed and trimmed; "" when it has none.
std::string ModernTitle(const char* text, size_t length, bool utf8, bool xhtml = false);

// ---- Shared between the modern reading's own files ----

// What a named character reference of HTML5 stands for: one character, or
// two (second is 0 when there is one).
struct ModernReference {
    uint32_t first = 0;
    uint32_t second = 0;
};
// Looks a name up as written after the "&" (with its ";", or a legacy name
// without it) in the full table of HTML5 (modern_entities.cpp, generated by
// scripts/gen_entities.py). False for an unknown name.
bool ModernNamedReference(std::string_view name, ModernReference& reference);
// The longest name of the table (with its ";"), and the longest and shortest
// of the legacy names that may stand without ";".
constexpr size_t kModernReferenceLongest = 32;
constexpr size_t kModernLegacyLongest = 6;
constexpr size_t kModernLegacyShortest = 2;
