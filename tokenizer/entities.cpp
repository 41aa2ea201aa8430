// entities.cpp -- character entities: the table of entity names with the
// byte of the handheld's character set each stands for, decimal numeric
// references, and the reader that the text-run scanner hands every "&" to.
#include <cstdio>
#include <cstring>

#include "tokenizer/tokenizer.h"

namespace {

struct EntityRow {
    const char* name;
    unsigned char byte;
};

// Mostly ISO 8859-1 codes; nbsp, iexcl, cent, pound, curren, laquo, not,
// raquo, frac14 and frac12 take the handheld's own positions instead.
const EntityRow kEntities[] = {
    {"quot", 0x22},   {"amp", 0x26},    {"lt", 0x3C},     {"gt", 0x3E},     {"nbsp", 0x20},
    {"iexcl", 0xAD},  {"cent", 0xA1},   {"pound", 0xA2},  {"curren", 0xA3}, {"yen", 0xA5},
    {"brvbar", 0xA6}, {"sect", 0xA7},   {"uml", 0xA8},    {"copy", 0xA9},   {"ordf", 0xAA},
    {"laquo", 0xAE},  {"not", 0xAA},    {"shy", 0xAD},    {"reg", 0xAE},    {"macr", 0xAF},
    {"deg", 0xB0},    {"plusmn", 0xB1}, {"sup2", 0xB2},   {"sup3", 0xB3},   {"acute", 0xB4},
    {"micro", 0xB5},  {"para", 0xB6},   {"middot", 0xB7}, {"cedil", 0xB8},  {"sup1", 0xB9},
    {"ordm", 0xBA},   {"raquo", 0xAF},  {"frac14", 0xAC}, {"frac12", 0xAB}, {"frac34", 0xBE},
    {"iquest", 0xBF}, {"times", 0xD7},  {"divide", 0xF7}, {"oslash", 0xF8}, {"agrave", 0xE0},
    {"aacute", 0xE1}, {"acirc", 0xE2},  {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},
    {"aring", 0xE5},  {"auml", 0xE4},   {"ouml", 0xF6},   {"Aring", 0xC5},  {"Auml", 0xC4},
    {"Ouml", 0xD6},   {"Ntilde", 0xD1}, {"ntilde", 0xF1}, {"yacute", 0xFD}, {"Yacute", 0xDD},
    {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Igrave", 0xCC}, {"Iacute", 0xCD},
    {"Icirc", 0xCE},  {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Otilde", 0xD5},
    {"Oslash", 0xD8}, {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},  {"Uuml", 0xDC},
};
static_assert(sizeof(kEntities) / sizeof(kEntities[0]) == 70, "entity table has 70 rows");

bool entityIsNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#';
}

void entityUnknown(const char* name) {
    std::printf("\nSpecialCharacter() -- unknown special character \"%s\"\n", name);
}

// A complete reference in a document that declared UTF-8: the HTML 4 names
// and numbers of any character, mapped onto the handheld's bytes.
int entityAppendCharacter(const char* name, std::string& run) {
    int32_t code = CharsetReference(name);
    if (code < 0) {
        entityUnknown(name);
        run.push_back(' ');
        return ' ';
    }
    size_t before = run.size();
    CharsetAppend(static_cast<uint32_t>(code), run);
    return run.size() == before + 1 ? static_cast<unsigned char>(run.back()) : -1;
}

}  // namespace

unsigned char SpecialCharacter(const char* name) {
    if (name[0] == '#') {
        // Every character counts as a digit worth its code minus 48; only the
        // low eight bits of the number matter, so unsigned wrap-around is fine.
        unsigned number = 0;
        for (const char* p = name + 1; *p; ++p) {
            number = (number * 10u + static_cast<unsigned char>(*p) - 48u) & 0xFFu;
        }
        return static_cast<unsigned char>(number);
    }
    for (const EntityRow& row : kEntities) {
        if (std::strcmp(row.name, name) == 0) return row.byte;
    }
    entityUnknown(name);
    return 0x20;
}

int EntityRead(const char* text, size_t& pos, std::string& name, std::string& run, bool utf8) {
    ++pos;  // the "&"
    name.clear();
    while (entityIsNameChar(static_cast<unsigned char>(text[pos]))) {
        if (name.size() < kTokenNameLimit) name.push_back(text[pos]);
        ++pos;
    }
    if (text[pos] == ';') {
        ++pos;
        if (utf8) return entityAppendCharacter(name.c_str(), run);
        unsigned char byte = SpecialCharacter(name.c_str());
        run.push_back(static_cast<char>(byte));
        return byte;
    }
    run.push_back('&');
    run.append(name);
    return -1;
}
