// tokenizer.cpp -- splits one document's text into tokens: tags with their
// parameters, and runs of text with blanks collapsed and entities translated.
//
// The text is read once, left to right, from one zero-terminated buffer; the
// only step back is the cut of an overlong text run to its last space. Names,
// values and runs are gathered in work areas reserved once and then copied
// into blocks of exactly the needed size, one per token, name and value.
// Token memory comes from malloc so that a failed allocation can be reported
// and survived; HTMLParserFreeTag gives it back.
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/common.h"
#include "tokenizer/tokenizer.h"

namespace {

struct TagRow {
    const char* name;
    TagId id;
};

// HTMLParserTagName names an id by its first row, so the order matters.
const TagRow kTagTable[] = {
    {"A", TAG_A},          {"B", TAG_B},          {"BLINK", TAG_I},   {"BLOCKQUOTE", TAG_B},
    {"BODY", TAG_BODY},    {"BQ", TAG_B},         {"BR", TAG_BR},     {"CENTER", TAG_CENTER},
    {"CITE", TAG_B},       {"CODE", TAG_B},       {"CREDIT", TAG_B},  {"DIR", TAG_UL},
    {"DT", TAG_P},         {"EM", TAG_I},         {"FONT", TAG_FONT}, {"H1", TAG_H1},
    {"H2", TAG_H2},        {"H3", TAG_H3},        {"HTML", TAG_HTML}, {"HR", TAG_HR},
    {"I", TAG_I},          {"IMG", TAG_IMG},      {"KBD", TAG_I},     {"LI", TAG_LI},
    {"LISTING", TAG_B},    {"MENU", TAG_UL},      {"NL", TAG_OL},     {"NOTE", TAG_B},
    {"OL", TAG_OL},        {"P", TAG_P},          {"Q", TAG_Q},       {"S", TAG_S},
    {"SAMP", TAG_B},       {"ST", TAG_B},         {"TT", TAG_I},      {"U", TAG_I},
    {"UL", TAG_UL},
};
static_assert(sizeof(kTagTable) / sizeof(kTagTable[0]) == 37, "tag table has 37 rows");

// Elements whose whole content is dropped.
const char* const kSkipList[] = {"AU",     "COMMENT", "FIGURE", "FORM",  "HEAD", "MAP",
                                 "MARQUEE", "PERSON", "SCRIPT", "TITLE", "VAR"};
static_assert(sizeof(kSkipList) / sizeof(kSkipList[0]) == 11, "skip list has 11 names");

const size_t kNameAreaSize = 1000;    // names keep at most 999 characters
const size_t kValueAreaSize = 10000;  // values keep at most 9,999 (plus quotes)
const size_t kRunLimit = 9999;        // a text run is cut once it holds this many

// Tokenizer state: one document at a time.
const char* tokText = "";
size_t tokPos = 0;
bool tokAfterBreak = false;             // the last tag read began a new line
bool tokUTF8 = false;                   // the document declared UTF-8
HTMLParameter* tokCursor = nullptr;     // the parameter returned last

// Work areas, reserved once and reused for every name, value and run.
std::string tokNameArea;
std::string tokValueArea;
std::string tokRunArea;
std::string tokEntityArea;
std::string tokTagArea;       // the name of the tag being read
std::string tokTagNameArea;   // the result of HTMLParserTagName

bool tokIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool tokIsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool tokIsDigit(char c) { return c >= '0' && c <= '9'; }
bool tokIsWordChar(char c) { return tokIsLetter(c) || tokIsDigit(c) || c == '#'; }

void tokSkipBlanks() {
    while (tokIsBlank(tokText[tokPos])) ++tokPos;
}

void tokUpperCase(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// A malloc'ed zero-terminated copy of the first length bytes; null on failure.
char* tokCopy(const char* text, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void tokFreeParameters(HTMLParameter* parameter) {
    while (parameter != nullptr) {
        HTMLParameter* next = parameter->next;
        // A walk left on a released parameter must not read freed memory.
        if (parameter == tokCursor) tokCursor = nullptr;
        std::free(parameter->name);
        std::free(parameter->value);
        std::free(parameter);
        parameter = next;
    }
}

// Reads one item into area: a quoted string (when quoted is set), a run of
// word characters, a run of other characters, or one of ">", "<", "&".
// size is the area's size; unquoted items longer than size - 1 are consumed
// whole and kept cut.
void ReadWord(std::string& area, size_t size, bool quoted) {
    area.clear();
    tokSkipBlanks();
    const char* text = tokText;
    if (quoted && text[tokPos] == '"') {
        area.push_back('"');
        ++tokPos;
        while (text[tokPos] != '\0' && text[tokPos] != '"') {
            if (area.size() >= size) {
                ReportNumber("Length of quoted string exceeds buffer size of ", static_cast<long>(size));
                break;
            }
            // An unclosed quote must not swallow the rest of the document:
            // the next paragraph tag ends it.
            if (text[tokPos] == '<' && (text[tokPos + 1] == 'P' || text[tokPos + 1] == 'p') &&
                text[tokPos + 2] == '>') {
                break;
            }
            area.push_back(text[tokPos] == '\r' ? ' ' : text[tokPos]);
            ++tokPos;
        }
        if (text[tokPos] == '"') ++tokPos;
        area.push_back('"');
        return;
    }
    const size_t keep = size - 1;
    if (tokIsWordChar(text[tokPos])) {
        while (tokIsWordChar(text[tokPos])) {
            if (area.size() < keep) area.push_back(text[tokPos]);
            ++tokPos;
        }
        return;
    }
    for (char c = text[tokPos]; c != '\0' && !tokIsLetter(c) && !tokIsDigit(c) && c != '>' &&
                                c != '<' && c != '&';
         c = text[tokPos]) {
        if (area.size() < keep) area.push_back(c);
        ++tokPos;
    }
    if (area.empty() && text[tokPos] != '\0') {
        area.push_back(text[tokPos]);
        ++tokPos;
    }
}

// Reads the parameters of a tag up to (not over) its ">", the end of the
// text, or a "<" that shows the ">" is missing.
HTMLParameter* ReadParameters() {
    HTMLParameter* first = nullptr;
    HTMLParameter** tail = &first;
    for (;;) {
        tokSkipBlanks();
        char c = tokText[tokPos];
        if (c == '\0' || c == '>') break;
        if (c == '<') {
            ReportMessage("ReadParameters() -- missing '>' for tag");
            break;
        }
        ReadWord(tokNameArea, kNameAreaSize, false);
        auto* parameter = static_cast<HTMLParameter*>(std::malloc(sizeof(HTMLParameter)));
        if (parameter == nullptr) {
            ReportMessage("ReadParameters() -- failed to allocate memory for parameter");
            continue;
        }
        parameter->name = nullptr;
        parameter->value = nullptr;
        parameter->next = nullptr;
        tokUpperCase(tokNameArea);
        parameter->name = tokCopy(tokNameArea.data(), tokNameArea.size());
        if (parameter->name == nullptr) {
            ReportMessage("ReadParameters() -- failed to allocate memory for parameter name");
        } else {
            tokSkipBlanks();
            if (tokText[tokPos] == '=') {
                ++tokPos;
                if (tokText[tokPos] == '>' || tokText[tokPos] == '<') {
                    tokFreeParameters(parameter);
                    break;
                }
                ReadWord(tokValueArea, kValueAreaSize, true);
                parameter->value = tokCopy(tokValueArea.data(), tokValueArea.size());
                if (parameter->value == nullptr) {
                    ReportMessage("ReadParameters() -- failed to allocate memory for parameter value");
                }
            }
        }
        *tail = parameter;
        tail = &parameter->next;
    }
    return first;
}

int tokLookUpTag(const std::string& name) {
    // Most rows differ in their first letter, which is checked before the
    // whole names are compared.
    for (const TagRow& row : kTagTable) {
        if (row.name[0] == name[0] && std::strcmp(row.name, name.c_str()) == 0) return row.id;
    }
    return TAG_NULL;
}

// Reads a tag with the reading position on its "<". None at the end of the
// text or when the token cannot be allocated.
HTMLTag* ReadTag() {
    ++tokPos;
    tokSkipBlanks();
    if (tokText[tokPos] == '\0') return nullptr;
    uint8_t opening = 1;
    if (tokText[tokPos] == '/') {
        opening = 0;
        ++tokPos;
    }
    ReadWord(tokNameArea, kNameAreaSize, false);
    tokUpperCase(tokNameArea);
    // The parameters reuse the name area, so the tag's name is kept aside.
    std::string& name = tokTagArea;
    name = tokNameArea;
    int id = tokLookUpTag(name);
    HTMLParameter* parameters = ReadParameters();
    if (tokText[tokPos] == '>') {
        ++tokPos;
    } else {
        ReportQuoted("ReadTag() -- missing '>' for tag ", name);
    }

    auto* tag = static_cast<HTMLTag*>(std::malloc(sizeof(HTMLTag)));
    if (id == TAG_NULL) {
        tokFreeParameters(parameters);
        if (tag == nullptr) {
            ReportMessage("ReadTag() -- failed to allocate memory for NULL tag");
            return nullptr;
        }
        tag->id = TAG_NULL;
        tag->opening = opening;
        tag->data = tokCopy(name.data(), name.size());
        if (tag->data == nullptr) ReportMessage("ParseTag() -- failed to allocate memory for NULL tag name");
        return tag;
    }
    if (tag == nullptr) {
        ReportMessage("ReadTag() -- failed to allocate memory for tag");
        ReportMessage("ReadTag() -- failed to lock tag to insert parameters");
        tokFreeParameters(parameters);
        return nullptr;
    }
    tag->id = id;
    tag->opening = opening;
    tag->data = parameters;
    return tag;
}

// Reads a run of text up to the next "<" or the end of the text. A run that
// reaches kRunLimit characters is cut back to its last space (not counting a
// leading one), and reading resumes where that space came from, so the word
// cut off starts the next run; a run without such a space ends as it stands.
// In a document that declared UTF-8 the bytes above 127 are decoded and each
// character is mapped onto the handheld's bytes; ASCII is read as always.
HTMLTag* ReadText(bool blanksSkipped) {
    std::string& run = tokRunArea;
    run.clear();
    if (blanksSkipped && !tokAfterBreak) run.push_back(' ');
    size_t lastSpace = 0;        // index in the run of the last space (0: none)
    size_t lastSpaceSource = 0;  // where in the text that space was read from
    const char* text = tokText;
    for (char c = text[tokPos]; c != '\0' && c != '<'; c = text[tokPos]) {
        if (run.size() >= kRunLimit) {
            if (lastSpace > 0) {
                run.resize(lastSpace);
                tokPos = lastSpaceSource;
            }
            break;
        }
        if (c == '&') {
            size_t source = tokPos;
            if (EntityRead(text, tokPos, tokEntityArea, run, tokUTF8) == ' ' && run.size() > 1) {
                lastSpace = run.size() - 1;
                lastSpaceSource = source;
            }
            continue;
        }
        if (tokIsBlank(c)) {
            if (run.empty() || run.back() != ' ') {
                if (!run.empty()) {
                    lastSpace = run.size();
                    lastSpaceSource = tokPos;
                }
                run.push_back(' ');
            }
        } else if (tokUTF8 && static_cast<unsigned char>(c) >= 0x80) {
            // One character, or one malformed piece, goes in whole; a space
            // it gives is a place to cut like a read blank.
            size_t source = tokPos;
            size_t before = run.size();
            CharsetAppend(CharsetDecode(text, tokPos), run);
            if (before > 0 && run.size() == before + 1 && run.back() == ' ') {
                lastSpace = before;
                lastSpaceSource = source;
            }
            continue;
        } else {
            run.push_back(c);
        }
        ++tokPos;
    }

    auto* tag = static_cast<HTMLTag*>(std::malloc(sizeof(HTMLTag)));
    if (tag == nullptr) {
        ReportMessage("ReadText() -- failed to allocate text tag");
        return nullptr;
    }
    tag->id = TAG_TEXT;
    tag->opening = 1;
    // An entity that gave a zero byte ends the text there.
    tag->data = tokCopy(run.data(), std::strlen(run.c_str()));
    if (tag->data == nullptr) {
        ReportMessage("ReadText() -- failed to allocate space for text");
        std::free(tag);
        return nullptr;
    }
    return tag;
}

bool tokBeginsLine(const HTMLTag* tag) {
    if (tag->opening) return tag->id == TAG_BR || tag->id == TAG_P;
    return tag->id == TAG_H1 || tag->id == TAG_H2 || tag->id == TAG_H3;
}

}  // namespace

void HTMLParserInit(const char* text) {
    if (tokRunArea.capacity() == 0) {
        tokNameArea.reserve(kNameAreaSize);
        tokValueArea.reserve(kValueAreaSize + 2);
        tokRunArea.reserve(kRunLimit + kTokenNameLimit + 2);
        tokEntityArea.reserve(kTokenNameLimit + 1);
        tokTagArea.reserve(kNameAreaSize);
    }
    tokText = text != nullptr ? text : "";
    tokPos = 0;
}

HTMLTag* HTMLParserNextTag() {
    size_t start = tokPos;
    tokSkipBlanks();
    bool blanksSkipped = tokPos != start;
    if (tokText[tokPos] == '\0') return nullptr;
    if (tokText[tokPos] != '<') {
        HTMLTag* run = ReadText(blanksSkipped);
        tokAfterBreak = false;
        return run;
    }
    HTMLTag* tag = ReadTag();
    if (tag == nullptr) return nullptr;
    tokAfterBreak = tokBeginsLine(tag);
    return tag;
}

void HTMLParserFreeTag(HTMLTag* tag) {
    if (tag == nullptr) {
        ReportMessage("HTMLParserFreeTag() -- failed to lock tag");
        return;
    }
    if (tag->id == TAG_TEXT || tag->id == TAG_NULL) {
        std::free(tag->data);
    } else {
        tokFreeParameters(static_cast<HTMLParameter*>(tag->data));
    }
    std::free(tag);
}

HTMLParameter* HTMLParserFirstParameter(HTMLTag* tag) {
    tokCursor = nullptr;
    if (tag == nullptr) {
        ReportMessage("HTMLParserFirstParameter() -- NULL tag passed");
        return nullptr;
    }
    if (tag->id == TAG_NULL || tag->id == TAG_TEXT) {
        ReportMessage("HTMLParser() -- parameterless tag passed");
        return nullptr;
    }
    tokCursor = static_cast<HTMLParameter*>(tag->data);
    return tokCursor;
}

HTMLParameter* HTMLParserNextParameter() {
    if (tokCursor == nullptr) {
        ReportMessage("HTMLParserNextParameter() -- You must call HTMLParserFirstParameter()");
        return nullptr;
    }
    tokCursor = tokCursor->next;
    return tokCursor;
}

const char* HTMLParserTagName(const HTMLTag* tag) {
    // Built with clear and append: assigning one literal after another made
    // gcc 12 at -O3 report an overlap that cannot happen (-Wrestrict).
    std::string& area = tokTagNameArea;
    area.clear();
    const char* name = nullptr;
    if (tag != nullptr) {
        for (const TagRow& row : kTagTable) {
            if (row.id == tag->id) {
                name = row.name;
                break;
            }
        }
    }
    if (name == nullptr) {
        area.append("UNKNOWN");
    } else {
        if (!tag->opening) area.push_back('/');
        area.append(name);
    }
    return area.c_str();
}

void HTMLParserSetUTF8(bool on) { tokUTF8 = on; }

bool HTMLParserIsUTF8() { return tokUTF8; }

void InitSkipList() {
    // The list is a constant table; nothing needs filling before a document.
}

bool IsSkippedTag(const char* name) {
    if (name == nullptr) return false;
    for (const char* skipped : kSkipList) {
        if (std::strcmp(skipped, name) == 0) return true;
    }
    return false;
}

void SkipElement(HTMLTag* tag) {
    if (tag == nullptr || tag->opening == 0 || tag->id != TAG_NULL || tag->data == nullptr) return;
    const char* name = static_cast<const char*>(tag->data);
    for (;;) {
        HTMLTag* next = HTMLParserNextTag();
        if (next == nullptr) return;
        bool ends = next->id == TAG_NULL && next->opening == 0 && next->data != nullptr &&
                    std::strcmp(static_cast<const char*>(next->data), name) == 0;
        HTMLParserFreeTag(next);
        if (ends) return;
    }
}
