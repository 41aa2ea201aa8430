// charset.cpp -- documents that declare UTF-8: recognising the declaration
// (a byte-order mark, a <meta> naming the set), UTF-16 pages, the HTML 4
// character references by name and number, and the handheld's bytes shown
// as UTF-8. Decoding and mapping single characters is charset/'s.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/ascii.h"
#include "common/common.h"
#include "common/windows1252.h"
#include "tokenizer/tokenizer.h"

namespace {

// Returned or appended in place of anything that cannot be a character: an unpaired surrogate, a
// trailing odd byte, a bad numeric reference or a byte in 0x80..0x9F with no Windows-1252 mapping.
const uint32_t kReplacement = 0xFFFD;
// Only the start of "<meta" has to fall inside the window; the tag itself is then read up to its
// '>' even past byte 1024.
const size_t kDeclarationWindow = 1024;  // a <meta> must begin in these bytes

// name is the reference without its '&' and ';', and code is the Unicode code point it stands for.
struct NamedCharacter {
    const char* name;
    uint32_t code;
};

// The character references of HTML 4.01 and apos, sorted byte by byte for a
// binary search.
constexpr NamedCharacter kNamedCharacters[] = {
    {"AElig", 198}, {"Aacute", 193}, {"Acirc", 194}, {"Agrave", 192}, {"Alpha", 913},
    {"Aring", 197}, {"Atilde", 195}, {"Auml", 196}, {"Beta", 914}, {"Ccedil", 199}, {"Chi", 935},
    {"Dagger", 8225}, {"Delta", 916}, {"ETH", 208}, {"Eacute", 201}, {"Ecirc", 202},
    {"Egrave", 200}, {"Epsilon", 917}, {"Eta", 919}, {"Euml", 203}, {"Gamma", 915}, {"Iacute", 205},
    {"Icirc", 206}, {"Igrave", 204}, {"Iota", 921}, {"Iuml", 207}, {"Kappa", 922}, {"Lambda", 923},
    {"Mu", 924}, {"Ntilde", 209}, {"Nu", 925}, {"OElig", 338}, {"Oacute", 211}, {"Ocirc", 212},
    {"Ograve", 210}, {"Omega", 937}, {"Omicron", 927}, {"Oslash", 216}, {"Otilde", 213},
    {"Ouml", 214}, {"Phi", 934}, {"Pi", 928}, {"Prime", 8243}, {"Psi", 936}, {"Rho", 929},
    {"Scaron", 352}, {"Sigma", 931}, {"THORN", 222}, {"Tau", 932}, {"Theta", 920}, {"Uacute", 218},
    {"Ucirc", 219}, {"Ugrave", 217}, {"Upsilon", 933}, {"Uuml", 220}, {"Xi", 926}, {"Yacute", 221},
    {"Yuml", 376}, {"Zeta", 918}, {"aacute", 225}, {"acirc", 226}, {"acute", 180}, {"aelig", 230},
    {"agrave", 224}, {"alefsym", 8501}, {"alpha", 945}, {"amp", 38}, {"and", 8743}, {"ang", 8736},
    {"apos", 39}, {"aring", 229}, {"asymp", 8776}, {"atilde", 227}, {"auml", 228}, {"bdquo", 8222},
    {"beta", 946}, {"brvbar", 166}, {"bull", 8226}, {"cap", 8745}, {"ccedil", 231}, {"cedil", 184},
    {"cent", 162}, {"chi", 967}, {"circ", 710}, {"clubs", 9827}, {"cong", 8773}, {"copy", 169},
    {"crarr", 8629}, {"cup", 8746}, {"curren", 164}, {"dArr", 8659}, {"dagger", 8224},
    {"darr", 8595}, {"deg", 176}, {"delta", 948}, {"diams", 9830}, {"divide", 247}, {"eacute", 233},
    {"ecirc", 234}, {"egrave", 232}, {"empty", 8709}, {"emsp", 8195}, {"ensp", 8194},
    {"epsilon", 949}, {"equiv", 8801}, {"eta", 951}, {"eth", 240}, {"euml", 235}, {"euro", 8364},
    {"exist", 8707}, {"fnof", 402}, {"forall", 8704}, {"frac12", 189}, {"frac14", 188},
    {"frac34", 190}, {"frasl", 8260}, {"gamma", 947}, {"ge", 8805}, {"gt", 62}, {"hArr", 8660},
    {"harr", 8596}, {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237}, {"icirc", 238},
    {"iexcl", 161}, {"igrave", 236}, {"image", 8465}, {"infin", 8734}, {"int", 8747}, {"iota", 953},
    {"iquest", 191}, {"isin", 8712}, {"iuml", 239}, {"kappa", 954}, {"lArr", 8656}, {"lambda", 955},
    {"lang", 9001}, {"laquo", 171}, {"larr", 8592}, {"lceil", 8968}, {"ldquo", 8220}, {"le", 8804},
    {"lfloor", 8970}, {"lowast", 8727}, {"loz", 9674}, {"lrm", 8206}, {"lsaquo", 8249},
    {"lsquo", 8216}, {"lt", 60}, {"macr", 175}, {"mdash", 8212}, {"micro", 181}, {"middot", 183},
    {"minus", 8722}, {"mu", 956}, {"nabla", 8711}, {"nbsp", 160}, {"ndash", 8211}, {"ne", 8800},
    {"ni", 8715}, {"not", 172}, {"notin", 8713}, {"nsub", 8836}, {"ntilde", 241}, {"nu", 957},
    {"oacute", 243}, {"ocirc", 244}, {"oelig", 339}, {"ograve", 242}, {"oline", 8254},
    {"omega", 969}, {"omicron", 959}, {"oplus", 8853}, {"or", 8744}, {"ordf", 170}, {"ordm", 186},
    {"oslash", 248}, {"otilde", 245}, {"otimes", 8855}, {"ouml", 246}, {"para", 182},
    {"part", 8706}, {"permil", 8240}, {"perp", 8869}, {"phi", 966}, {"pi", 960}, {"piv", 982},
    {"plusmn", 177}, {"pound", 163}, {"prime", 8242}, {"prod", 8719}, {"prop", 8733}, {"psi", 968},
    {"quot", 34}, {"rArr", 8658}, {"radic", 8730}, {"rang", 9002}, {"raquo", 187}, {"rarr", 8594},
    {"rceil", 8969}, {"rdquo", 8221}, {"real", 8476}, {"reg", 174}, {"rfloor", 8971}, {"rho", 961},
    {"rlm", 8207}, {"rsaquo", 8250}, {"rsquo", 8217}, {"sbquo", 8218}, {"scaron", 353},
    {"sdot", 8901}, {"sect", 167}, {"shy", 173}, {"sigma", 963}, {"sigmaf", 962}, {"sim", 8764},
    {"spades", 9824}, {"sub", 8834}, {"sube", 8838}, {"sum", 8721}, {"sup", 8835}, {"sup1", 185},
    {"sup2", 178}, {"sup3", 179}, {"supe", 8839}, {"szlig", 223}, {"tau", 964}, {"there4", 8756},
    {"theta", 952}, {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254}, {"tilde", 732},
    {"times", 215}, {"trade", 8482}, {"uArr", 8657}, {"uacute", 250}, {"uarr", 8593},
    {"ucirc", 251}, {"ugrave", 249}, {"uml", 168}, {"upsih", 978}, {"upsilon", 965}, {"uuml", 252},
    {"weierp", 8472}, {"xi", 958}, {"yacute", 253}, {"yen", 165}, {"yuml", 255}, {"zeta", 950},
    {"zwj", 8205}, {"zwnj", 8204},
};
// Fails the build when a row is added or dropped without the count being updated.
static_assert(sizeof(kNamedCharacters) / sizeof(kNamedCharacters[0]) == 253,
              "252 names of HTML 4.01 and apos");
// The same byte-wise ordering is used by lower_bound in CharsetReference, so upper-case names sort
// before all lower-case ones ("Zeta" before "aacute"); an unsorted row would make lookups miss.
static_assert(std::is_sorted(std::begin(kNamedCharacters), std::end(kNamedCharacters),
                             [](const NamedCharacter& a, const NamedCharacter& b) {
                                 return std::string_view(a.name) < std::string_view(b.name);
                             }),
              "names sorted for the binary search");

// The whitespace allowed around "charset", its "=" and the label.
bool charsetIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// A label ends at the first other byte, so a closing quote, ';', '/' or blank stops it:
// charset="utf-8"> yields utf-8.
bool charsetIsLabelChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

// True when text[0, length) equals word (lower case) ignoring ASCII case.
bool charsetEquals(const char* text, size_t length, const char* word) {
    // Checking the length first keeps a word from matching a prefix of text. Only text is lowered,
    // so word must already be lower case.
    if (std::strlen(word) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (CommonLowerChar(text[i]) != word[i]) return false;
    return true;
}

// A "<meta" that is not the start of a longer name ("<metadata").
bool charsetIsMetaStart(const char* text, size_t length, size_t at) {
    // at points at the '<'; the four bytes after it must read "meta" in any case.
    if (at + 5 > length || !charsetEquals(text + at + 1, 4, "meta")) return false;
    // A "<meta" right at the end of the text still counts as a start.
    if (at + 5 == length) return true;
    char next = text[at + 5];
    // Letters, digits and '#' would continue the name; "<meta ", "<meta>" and "<meta/" all start a
    // meta tag.
    bool nameGoesOn = (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
                      (next >= '0' && next <= '9') || next == '#';
    return !nameGoesOn;
}

// What the text of one meta tag says: -1 when it holds no "charset", 1 when a
// "charset" in it is followed by "=" and the label utf-8 or utf8, 0 otherwise.
// label, when given, receives the first label that follows "charset=".
int charsetMetaVerdict(const char* text, size_t length, std::string* label = nullptr) {
    // -1 until a "charset" appears anywhere in the tag.
    int verdict = -1;
    // Every offset is tried, so a "charset" inside an attribute value such as content="text/html;
    // charset=utf-8" is found as well as a charset attribute.
    for (size_t at = 0; at + 7 <= length; ++at) {
        if (!charsetEquals(text + at, 7, "charset")) continue;
        // From here the verdict is at least 0, even if no "=" follows this "charset".
        verdict = 0;
        size_t i = at + 7;
        while (i < length && charsetIsBlank(text[i])) ++i;
        // Without "=", the search goes on for a later "charset" in the same tag.
        if (i >= length || text[i] != '=') continue;
        ++i;
        while (i < length && charsetIsBlank(text[i])) ++i;
        // At most one opening quote is skipped; the closing one ends the label because it is not a
        // label character.
        if (i < length && (text[i] == '"' || text[i] == '\'')) ++i;
        size_t start = i;
        while (i < length && charsetIsLabelChar(text[i])) ++i;
        // Only the first label is kept; later ones do not overwrite it. Example:
        // charset='ISO-8859-1' leaves label "ISO-8859-1" and, with no later utf-8, verdict 0.
        if (label != nullptr && label->empty()) label->assign(text + start, i - start);
        // Case is ignored, so charset=UTF8 gives 1 at once, ending the scan.
        if (charsetEquals(text + start, i - start, "utf-8") || charsetEquals(text + start, i - start, "utf8"))
            return 1;
    }
    return verdict;
}

}  // namespace

// Returns the number of bytes a caller should skip: 3 for the UTF-8 mark EF BB BF, else 0.
size_t CharsetByteOrderMark(const char* text, size_t length) {
    return length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

// Converts only when the first two bytes are FF FE (little-endian) or FE FF (big-endian);
// otherwise it returns false and bytes stay as they were.
bool CharsetDecodeUTF16(std::string& bytes) {
    if (bytes.size() < 2) return false;
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    const unsigned char second = static_cast<unsigned char>(bytes[1]);
    bool little = first == 0xFF && second == 0xFE;
    if (!little && !(first == 0xFE && second == 0xFF)) return false;
    // Reads the 16-bit unit at at, its two bytes ordered as the mark said.
    auto unitAt = [&](size_t at) {
        unsigned a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<uint32_t>(little ? (b << 8 | a) : (a << 8 | b));
    };
    // The result starts with the UTF-8 mark, so CharsetDeclaresUTF8 then treats the converted page
    // as UTF-8.
    std::string text = "\xEF\xBB\xBF";
    // Each UTF-16 unit of 2 bytes becomes at most 3 UTF-8 bytes, hence room for one and a half
    // times the input.
    text.reserve(bytes.size() + bytes.size() / 2);
    size_t at = 2;
    for (; at + 1 < bytes.size(); at += 2) {
        uint32_t code = unitAt(at);
        // A high surrogate is paired only when a whole unit follows it. Example: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code <= 0xDBFF && at + 3 < bytes.size()) {
            uint32_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        // a surrogate without its partner is no character
        if (code >= 0xD800 && code <= 0xDFFF) code = kReplacement;
        CommonAppendUTF8(text, code);
    }
    if (at < bytes.size()) CommonAppendUTF8(text, kReplacement);  // an odd byte at the end
    // The decoded text replaces the caller's bytes in place.
    bytes.swap(text);
    return true;
}

namespace {

// The verdict of the first <meta> within the declaration window that names a
// character set (see charsetMetaVerdict; its label in label when asked), or
// -1 when none does.
int charsetFirstMeta(const char* text, size_t length, std::string* label) {
    size_t window = std::min(length, kDeclarationWindow);
    for (size_t at = 0; at < window; ++at) {
        if (text[at] != '<' || !charsetIsMetaStart(text, length, at)) continue;
        const char* tag = text + at + 5;
        // The search for '>' runs to the end of the text; with no '>', the rest of the text is
        // taken as the tag.
        const char* close = static_cast<const char*>(std::memchr(tag, '>', length - (at + 5)));
        size_t tagLength = close != nullptr ? static_cast<size_t>(close - tag) : length - (at + 5);
        int verdict = charsetMetaVerdict(tag, tagLength, label);
        // The first meta that names a set decides; later metas are not read.
        if (verdict >= 0) return verdict;
        // With the loop's ++at, the scan resumes at this tag's closing '>'.
        at += 4 + tagLength;  // a "<meta" inside this one holds no "charset" either
    }
    return -1;
}

}  // namespace

bool CharsetDeclaresUTF8(const char* text, size_t length) {
    // A byte-order mark settles it before any meta is looked at.
    if (CharsetByteOrderMark(text, length) > 0) return true;
    return charsetFirstMeta(text, length, nullptr) == 1;
}

// Empty when no meta in the window has "charset" in it.
std::string CharsetMetaLabel(const char* text, size_t length) {
    std::string label;
    if (charsetFirstMeta(text, length, &label) < 0) label.clear();
    return label;
}

// Multi-byte sequences that CharsetDecode reads as a real character are copied unchanged; every
// other byte is one character: 0x80..0x9F through the Windows-1252 table, any other byte as the
// code point of the same value (0xE9 becomes C3 A9).
std::string CharsetHandheldToUTF8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (size_t pos = 0; pos < bytes.size();) {
        unsigned char byte = static_cast<unsigned char>(bytes[pos]);
        size_t next = pos;
        if (byte >= 0x80 && CharsetDecode(bytes.c_str(), next) != kReplacement && next > pos + 1) {
            out.append(bytes, pos, next - pos);  // a path as the file system names it
            pos = next;
            continue;
        }
        uint32_t code = byte;
        // A zero entry in the table marks a byte with no mapping, which becomes U+FFFD.
        if (byte >= 0x80 && byte <= 0x9F)
            code = kWindows1252High[byte - 0x80] != 0 ? kWindows1252High[byte - 0x80] : kReplacement;
        CommonAppendUTF8(out, code);
        ++pos;
    }
    return out;
}

// name is the text between '&' and ';'. An unknown name gives -1, and a malformed or out-of-range
// numeric reference gives U+FFFD.
int32_t CharsetReference(const char* name) {
    if (name[0] == '#') {
        const char* digits = name + 1;
        int base = 10;
        if (*digits == 'x' || *digits == 'X') {
            base = 16;
            ++digits;
        }
        // "#" or "#x" with no digits after it.
        if (*digits == '\0') return static_cast<int32_t>(kReplacement);
        uint32_t number = 0;
        for (const char* p = digits; *p != '\0'; ++p) {
            char c = *p;
            uint32_t digit;
            if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
            else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
            else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
            else return static_cast<int32_t>(kReplacement);
            // Past U+10FFFF the value no longer matters; leading zeros may run long.
            if (number <= 0x10FFFF) number = number * static_cast<uint32_t>(base) + digit;
        }
        // Zero, values past U+10FFFF and surrogate code points are not characters.
        if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) return static_cast<int32_t>(kReplacement);
        // Numbers in 0x80..0x9F are read as Windows-1252 bytes: &#150; looks up entry 150 - 128 =
        // 22.
        if (number >= 0x80 && number <= 0x9F) {
            uint32_t mapped = kWindows1252High[number - 0x80];
            return mapped != 0 ? static_cast<int32_t>(mapped) : static_cast<int32_t>(kReplacement);
        }
        return static_cast<int32_t>(number);
    }
    const NamedCharacter* end = std::end(kNamedCharacters);
    // Binary search over the table sorted as checked above; the match is case-sensitive, so "AMP"
    // is not "amp".
    const NamedCharacter* row =
        std::lower_bound(std::begin(kNamedCharacters), end, std::string_view(name),
                         [](const NamedCharacter& r, std::string_view n) { return std::string_view(r.name) < n; });
    // -1 lets the caller tell an unknown name from a known one.
    if (row == end || std::string_view(row->name) != name) return -1;
    return static_cast<int32_t>(row->code);
}
