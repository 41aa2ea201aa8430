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

bool tokIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool tokIsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool tokIsDigit(char c) { return c >= '0' && c <= '9'; }
bool tokIsWordChar(char c) { return tokIsLetter(c) || tokIsDigit(c) || c == '#'; }

void tokSkipBlanks(HTMLParserState& p) {
    while (tokIsBlank(p.text[p.pos])) ++p.pos;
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

void tokFreeParameters(HTMLParserState& p, HTMLParameter* parameter) {
    while (parameter != nullptr) {
        HTMLParameter* next = parameter->next;
        // A walk left on a released parameter must not read freed memory.
        if (parameter == p.cursor) p.cursor = nullptr;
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
void ReadWord(HTMLParserState& p, std::string& area, size_t size, bool quoted) {
    area.clear();
    tokSkipBlanks(p);
    const char* text = p.text;
    if (quoted && text[p.pos] == '"') {
        area.push_back('"');
        ++p.pos;
        while (text[p.pos] != '\0' && text[p.pos] != '"') {
            if (area.size() >= size) {
                ReportNumber("Length of quoted string exceeds buffer size of ", static_cast<long>(size));
                break;
            }
            // An unclosed quote must not swallow the rest of the document:
            // the next paragraph tag ends it.
            if (text[p.pos] == '<' && (text[p.pos + 1] == 'P' || text[p.pos + 1] == 'p') &&
                text[p.pos + 2] == '>') {
                break;
            }
            area.push_back(text[p.pos] == '\r' ? ' ' : text[p.pos]);
            ++p.pos;
        }
        if (text[p.pos] == '"') ++p.pos;
        area.push_back('"');
        return;
    }
    const size_t keep = size - 1;
    if (tokIsWordChar(text[p.pos])) {
        while (tokIsWordChar(text[p.pos])) {
            if (area.size() < keep) area.push_back(text[p.pos]);
            ++p.pos;
        }
        return;
    }
    for (char c = text[p.pos]; c != '\0' && !tokIsLetter(c) && !tokIsDigit(c) && c != '>' &&
                                c != '<' && c != '&';
         c = text[p.pos]) {
        if (area.size() < keep) area.push_back(c);
        ++p.pos;
    }
    if (area.empty() && text[p.pos] != '\0') {
        area.push_back(text[p.pos]);
        ++p.pos;
    }
}

// Reads the parameters of a tag up to (not over) its ">", the end of the
// text, or a "<" that shows the ">" is missing.
HTMLParameter* ReadParameters(HTMLParserState& p) {
    HTMLParameter* first = nullptr;
    HTMLParameter** tail = &first;
    for (;;) {
        tokSkipBlanks(p);
        char c = p.text[p.pos];
        if (c == '\0' || c == '>') break;
        if (c == '<') {
            ReportMessage("ReadParameters() -- missing '>' for tag");
            break;
        }
        ReadWord(p, p.nameArea, kNameAreaSize, false);
        auto* parameter = static_cast<HTMLParameter*>(std::malloc(sizeof(HTMLParameter)));
        if (parameter == nullptr) {
            ReportMessage("ReadParameters() -- failed to allocate memory for parameter");
            continue;
        }
        parameter->name = nullptr;
        parameter->value = nullptr;
        parameter->next = nullptr;
        tokUpperCase(p.nameArea);
        parameter->name = tokCopy(p.nameArea.data(), p.nameArea.size());
        if (parameter->name == nullptr) {
            ReportMessage("ReadParameters() -- failed to allocate memory for parameter name");
        } else {
            tokSkipBlanks(p);
            if (p.text[p.pos] == '=') {
                ++p.pos;
                if (p.text[p.pos] == '>' || p.text[p.pos] == '<') {
                    tokFreeParameters(p, parameter);
                    break;
                }
                ReadWord(p, p.valueArea, kValueAreaSize, true);
                parameter->value = tokCopy(p.valueArea.data(), p.valueArea.size());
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
HTMLTag* ReadTag(HTMLParserState& p) {
    ++p.pos;
    tokSkipBlanks(p);
    if (p.text[p.pos] == '\0') return nullptr;
    uint8_t opening = 1;
    if (p.text[p.pos] == '/') {
        opening = 0;
        ++p.pos;
    }
    ReadWord(p, p.nameArea, kNameAreaSize, false);
    tokUpperCase(p.nameArea);
    // The parameters reuse the name area, so the tag's name is kept aside.
    std::string& name = p.tagArea;
    name = p.nameArea;
    int id = tokLookUpTag(name);
    HTMLParameter* parameters = ReadParameters(p);
    if (p.text[p.pos] == '>') {
        ++p.pos;
    } else {
        ReportQuoted("ReadTag() -- missing '>' for tag ", name);
    }

    auto* tag = static_cast<HTMLTag*>(std::malloc(sizeof(HTMLTag)));
    if (id == TAG_NULL) {
        tokFreeParameters(p, parameters);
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
        tokFreeParameters(p, parameters);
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
HTMLTag* ReadText(HTMLParserState& p, bool blanksSkipped) {
    std::string& run = p.runArea;
    run.clear();
    if (blanksSkipped && !p.afterBreak) run.push_back(' ');
    size_t lastSpace = 0;        // index in the run of the last space (0: none)
    size_t lastSpaceSource = 0;  // where in the text that space was read from
    const char* text = p.text;
    for (char c = text[p.pos]; c != '\0' && c != '<'; c = text[p.pos]) {
        if (run.size() >= kRunLimit) {
            if (lastSpace > 0) {
                run.resize(lastSpace);
                p.pos = lastSpaceSource;
            }
            break;
        }
        if (c == '&') {
            size_t source = p.pos;
            if (EntityRead(text, p.pos, p.entityArea, run, p.utf8) == ' ' && run.size() > 1) {
                lastSpace = run.size() - 1;
                lastSpaceSource = source;
            }
            continue;
        }
        if (tokIsBlank(c)) {
            if (run.empty() || run.back() != ' ') {
                if (!run.empty()) {
                    lastSpace = run.size();
                    lastSpaceSource = p.pos;
                }
                run.push_back(' ');
            }
        } else if (p.utf8 && static_cast<unsigned char>(c) >= 0x80) {
            // One character, or one malformed piece, goes in whole; a space
            // it gives is a place to cut like a read blank.
            size_t source = p.pos;
            size_t before = run.size();
            CharsetAppend(CharsetDecode(text, p.pos), run);
            if (before > 0 && run.size() == before + 1 && run.back() == ' ') {
                lastSpace = before;
                lastSpaceSource = source;
            }
            continue;
        } else {
            run.push_back(c);
        }
        ++p.pos;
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

void HTMLParserInit(HTMLParserState& p, const char* text, bool utf8) {
    if (p.runArea.capacity() == 0) {
        p.nameArea.reserve(kNameAreaSize);
        p.valueArea.reserve(kValueAreaSize + 2);
        p.runArea.reserve(kRunLimit + kTokenNameLimit + 2);
        p.entityArea.reserve(kTokenNameLimit + 1);
        p.tagArea.reserve(kNameAreaSize);
    }
    p.text = text != nullptr ? text : "";
    p.pos = 0;
    p.utf8 = utf8;
}

HTMLTag* HTMLParserNextTag(HTMLParserState& p) {
    size_t start = p.pos;
    tokSkipBlanks(p);
    bool blanksSkipped = p.pos != start;
    if (p.text[p.pos] == '\0') return nullptr;
    if (p.text[p.pos] != '<') {
        HTMLTag* run = ReadText(p, blanksSkipped);
        p.afterBreak = false;
        return run;
    }
    HTMLTag* tag = ReadTag(p);
    if (tag == nullptr) return nullptr;
    p.afterBreak = tokBeginsLine(tag);
    return tag;
}

void HTMLParserFreeTag(HTMLParserState& p, HTMLTag* tag) {
    if (tag == nullptr) {
        ReportMessage("HTMLParserFreeTag() -- failed to lock tag");
        return;
    }
    if (tag->id == TAG_TEXT || tag->id == TAG_NULL) {
        std::free(tag->data);
    } else {
        tokFreeParameters(p, static_cast<HTMLParameter*>(tag->data));
    }
    std::free(tag);
}

HTMLParameter* HTMLParserFirstParameter(HTMLParserState& p, HTMLTag* tag) {
    p.cursor = nullptr;
    if (tag == nullptr) {
        ReportMessage("HTMLParserFirstParameter() -- NULL tag passed");
        return nullptr;
    }
    if (tag->id == TAG_NULL || tag->id == TAG_TEXT) {
        ReportMessage("HTMLParser() -- parameterless tag passed");
        return nullptr;
    }
    p.cursor = static_cast<HTMLParameter*>(tag->data);
    return p.cursor;
}

HTMLParameter* HTMLParserNextParameter(HTMLParserState& p) {
    if (p.cursor == nullptr) {
        ReportMessage("HTMLParserNextParameter() -- You must call HTMLParserFirstParameter()");
        return nullptr;
    }
    p.cursor = p.cursor->next;
    return p.cursor;
}

const char* HTMLParserTagName(HTMLParserState& p, const HTMLTag* tag) {
    // Built with clear and append: assigning one literal after another made
    // gcc 12 at -O3 report an overlap that cannot happen (-Wrestrict).
    std::string& area = p.tagNameArea;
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

void SkipElement(HTMLParserState& p, HTMLTag* tag) {
    if (tag == nullptr || tag->opening == 0 || tag->id != TAG_NULL || tag->data == nullptr) return;
    const char* name = static_cast<const char*>(tag->data);
    for (;;) {
        HTMLTag* next = HTMLParserNextTag(p);
        if (next == nullptr) return;
        bool ends = next->id == TAG_NULL && next->opening == 0 && next->data != nullptr &&
                    std::strcmp(static_cast<const char*>(next->data), name) == 0;
        HTMLParserFreeTag(p, next);
        if (ends) return;
    }
}
