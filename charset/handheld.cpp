// handheld.cpp -- the handheld's character set seen from Unicode: decoding
// UTF-8 one character at a time, and the bytes the handheld shows for a
// character.
//
// The handheld's set is ISO 8859-1 with the Windows-1252 additions at 0x80 to
// 0x9F. A character outside it becomes the nearest plain text the table below
// or its compatibility decomposition gives, and "?" when there is none. The
// Unicode data (categories, decompositions) comes from utf8proc, so the result
// does not depend on the locale the program runs in.
#include <algorithm>
#include <iterator>
#include <string>

#include <utf8proc.h>

#include "charset/charset.h"

namespace {

const uint32_t kReplacement = 0xFFFD;

struct HandheldText {
    uint32_t code;
    const char* bytes;  // what the character becomes ("" for nothing)
};

// Characters outside ISO 8859-1 with a fixed rendering, sorted by code: the
// Windows-1252 characters keep their byte (except Z and z with caron, which
// become plain letters through their decomposition), and common punctuation,
// spaces, arrows, relations, bullets and letters without a decomposition
// take a plain-text stand-in.
constexpr HandheldText kHandheldTexts[] = {
    {0x0110, "D"},    {0x0111, "d"},    {0x0126, "H"},    {0x0127, "h"},    {0x0131, "i"},
    {0x0141, "L"},    {0x0142, "l"},    {0x014A, "N"},    {0x014B, "n"},    {0x0152, "\x8C"},
    {0x0153, "\x9C"}, {0x0160, "\x8A"}, {0x0161, "\x9A"}, {0x0166, "T"},    {0x0167, "t"},
    {0x0178, "\x9F"}, {0x0192, "\x83"}, {0x02C6, "\x88"}, {0x02DC, "\x98"},
    {0x2002, " "},    {0x2003, " "},    {0x2004, " "},    {0x2005, " "},    {0x2006, " "},
    {0x2007, " "},    {0x2008, " "},    {0x2009, " "},    {0x200A, " "},    {0x200B, ""},
    {0x200C, ""},     {0x200D, ""},     {0x200E, ""},     {0x200F, ""},     {0x2010, "-"},
    {0x2011, "-"},    {0x2012, "-"},    {0x2013, "\x96"}, {0x2014, "\x97"}, {0x2015, "-"},
    {0x2018, "\x91"}, {0x2019, "\x92"}, {0x201A, "\x82"}, {0x201B, "'"},    {0x201C, "\x93"},
    {0x201D, "\x94"}, {0x201E, "\x84"}, {0x201F, "\""},   {0x2020, "\x86"}, {0x2021, "\x87"},
    {0x2022, "\x95"}, {0x2023, ">"},    {0x2026, "\x85"}, {0x202F, " "},    {0x2030, "\x89"},
    {0x2032, "'"},    {0x2033, "\""},   {0x2039, "\x8B"}, {0x203A, "\x9B"}, {0x2043, "-"},
    {0x205F, " "},    {0x2060, ""},     {0x20AC, "\x80"}, {0x2122, "\x99"}, {0x2190, "<-"},
    {0x2191, "^"},    {0x2192, "->"},   {0x2193, "v"},    {0x2194, "<->"},  {0x21D0, "<="},
    {0x21D2, "=>"},   {0x21D4, "<=>"},  {0x2212, "-"},    {0x2217, "*"},    {0x2248, "~"},
    {0x2260, "!="},   {0x2264, "<="},   {0x2265, ">="},   {0x25A0, "*"},    {0x25AA, "*"},
    {0x25CF, "*"},    {0x25E6, "o"},    {0x3000, " "},    {0xFEFF, ""},
};
static_assert(std::is_sorted(std::begin(kHandheldTexts), std::end(kHandheldTexts),
                             [](const HandheldText& a, const HandheldText& b) { return a.code < b.code; }),
              "texts sorted by code for the binary search");

bool charsetIsCombiningMark(uint32_t code) {
    utf8proc_category_t category =
        static_cast<utf8proc_category_t>(utf8proc_get_property(static_cast<utf8proc_int32_t>(code))->category);
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
           category == UTF8PROC_CATEGORY_ME;
}

// The fixed renderings, without decomposition: ASCII, the no-break space,
// the rest of ISO 8859-1, then the table. False when none applies.
bool charsetAppendDirect(uint32_t code, std::string& out) {
    if (code < 0x80 || (code >= 0xA1 && code <= 0xFF)) {
        out.push_back(static_cast<char>(code));
        return true;
    }
    if (code == 0xA0) {
        out.push_back(' ');
        return true;
    }
    const HandheldText* end = std::end(kHandheldTexts);
    const HandheldText* row = std::lower_bound(std::begin(kHandheldTexts), end, code,
                                               [](const HandheldText& r, uint32_t c) { return r.code < c; });
    if (row == end || row->code != code) return false;
    out.append(row->bytes);
    return true;
}

// The characters of the compatibility decomposition without its combining
// marks, each by its fixed rendering; false (and nothing appended) when the
// character has no decomposition, a part has no fixed rendering, or the
// result would be empty.
bool charsetAppendDecomposed(uint32_t code, std::string& out) {
    utf8proc_int32_t parts[32];  // the longest decomposition has 18
    int boundary = 0;
    utf8proc_ssize_t count = utf8proc_decompose_char(
        static_cast<utf8proc_int32_t>(code), parts, 32,
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT), &boundary);
    if (count <= 0 || count > 32 || (count == 1 && static_cast<uint32_t>(parts[0]) == code)) return false;
    size_t start = out.size();
    for (utf8proc_ssize_t i = 0; i < count; ++i) {
        uint32_t part = static_cast<uint32_t>(parts[i]);
        if (charsetIsCombiningMark(part)) continue;
        if (!charsetAppendDirect(part, out)) {
            out.resize(start);
            return false;
        }
    }
    return out.size() > start;
}

}  // namespace

uint32_t CharsetDecode(const char* text, size_t& pos) {
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int needed;
    uint32_t code;
    unsigned char lower = 0x80, upper = 0xBF;  // bounds of the next byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        code = lead & 0x0Fu;
        if (lead == 0xE0) lower = 0xA0;  // no overlong forms
        if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        code = lead & 0x07u;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
        ++pos;  // a continuation byte or a lead byte that cannot begin a character
        return kReplacement;
    }
    ++pos;
    for (; needed > 0; --needed) {
        unsigned char next = static_cast<unsigned char>(text[pos]);
        if (next < lower || next > upper) return kReplacement;  // next is read again
        code = code << 6 | (next & 0x3Fu);
        lower = 0x80;
        upper = 0xBF;
        ++pos;
    }
    return code;
}

void CharsetAppend(uint32_t code, std::string& out) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out.push_back('?');
        return;
    }
    if (charsetAppendDirect(code, out)) return;
    if (charsetIsCombiningMark(code)) return;
    if (charsetAppendDecomposed(code, out)) return;
    out.push_back('?');
}

bool CharsetIsUTF8(const std::string& text) {
    bool high = false;
    for (size_t pos = 0; pos < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        high = true;
        size_t start = pos;
        uint32_t code = CharsetDecode(text.data(), pos);
        if (code == 0xFFFD && text.compare(start, 3, "\xEF\xBF\xBD") != 0) return false;
    }
    return high;
}
