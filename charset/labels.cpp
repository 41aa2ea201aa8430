// labels.cpp -- the names under which pages declare their character
// set, as browsers accept them: each label leads to one encoding, and each
// encoding to the converter that reads it; and the encoding an XML
// declaration names.
//
// The labels are the published table of the web's encodings; an encoding
// whose bytes cannot be read as text (the "replacement" and user-defined
// ones) is left out, so that its label counts as unknown.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "charset/charset.h"

namespace {

// One row of the label table, which maps a label as a page writes it to the name of the encoding
// it stands for.
struct EncodingLabel {
    const char* label;     // lower case
    // Several labels share one encoding name. CharsetEncodingOfLabel hands out this same pointer,
    // and CharsetConverterName compares its text against kConverterNames.
    const char* encoding;  // the encoding's name
};

// Sorted by label for the binary search.
constexpr EncodingLabel kEncodingLabels[] = {
    {"866", "IBM866"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"arabic", "ISO-8859-6"},
    {"ascii", "windows-1252"},
    {"asmo-708", "ISO-8859-6"},
    {"big5", "Big5"},
    {"big5-hkscs", "Big5"},
    {"chinese", "GBK"},
    {"cn-big5", "Big5"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp819", "windows-1252"},
    {"cp866", "IBM866"},
    {"csbig5", "Big5"},
    {"cseuckr", "EUC-KR"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"csgb2312", "GBK"},
    {"csibm866", "IBM866"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"csiso58gb231280", "GBK"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csiso88598e", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8-I"},
    {"csisolatin1", "windows-1252"},
    {"csisolatin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"csisolatin5", "windows-1254"},
    {"csisolatin6", "ISO-8859-10"},
    {"csisolatin9", "ISO-8859-15"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"csisolatingreek", "ISO-8859-7"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"cskoi8r", "KOI8-R"},
    {"csksc56011987", "EUC-KR"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "Shift_JIS"},
    {"csunicode", "UTF-16LE"},
    {"cyrillic", "ISO-8859-5"},
    {"dos-874", "windows-874"},
    {"ecma-114", "ISO-8859-6"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"euc-jp", "EUC-JP"},
    {"euc-kr", "EUC-KR"},
    {"gb18030", "gb18030"},
    {"gb2312", "GBK"},
    {"gb_2312", "GBK"},
    {"gb_2312-80", "GBK"},
    {"gbk", "GBK"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"hebrew", "ISO-8859-8"},
    {"ibm819", "windows-1252"},
    {"ibm866", "IBM866"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"iso-8859-1", "windows-1252"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-8859-11", "windows-874"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8-I"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-100", "windows-1252"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso-ir-148", "windows-1254"},
    {"iso-ir-149", "EUC-KR"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso-ir-58", "GBK"},
    {"iso8859-1", "windows-1252"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso8859-11", "windows-874"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso88591", "windows-1252"},
    {"iso885910", "ISO-8859-10"},
    {"iso885911", "windows-874"},
    {"iso885913", "ISO-8859-13"},
    {"iso885914", "ISO-8859-14"},
    {"iso885915", "ISO-8859-15"},
    {"iso88592", "ISO-8859-2"},
    {"iso88593", "ISO-8859-3"},
    {"iso88594", "ISO-8859-4"},
    {"iso88595", "ISO-8859-5"},
    {"iso88596", "ISO-8859-6"},
    {"iso88597", "ISO-8859-7"},
    {"iso88598", "ISO-8859-8"},
    {"iso88599", "windows-1254"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-15", "ISO-8859-15"},
    {"iso_8859-1:1987", "windows-1252"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"koi8_r", "KOI8-R"},
    {"korean", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"},
    {"ks_c_5601-1989", "EUC-KR"},
    {"ksc5601", "EUC-KR"},
    {"ksc_5601", "EUC-KR"},
    {"l1", "windows-1252"},
    {"l2", "ISO-8859-2"},
    {"l3", "ISO-8859-3"},
    {"l4", "ISO-8859-4"},
    {"l5", "windows-1254"},
    {"l6", "ISO-8859-10"},
    {"l9", "ISO-8859-15"},
    {"latin1", "windows-1252"},
    {"latin2", "ISO-8859-2"},
    {"latin3", "ISO-8859-3"},
    {"latin4", "ISO-8859-4"},
    {"latin5", "windows-1254"},
    {"latin6", "ISO-8859-10"},
    {"logical", "ISO-8859-8-I"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"ms932", "Shift_JIS"},
    {"ms_kanji", "Shift_JIS"},
    {"shift-jis", "Shift_JIS"},
    {"shift_jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"tis-620", "windows-874"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"unicodefeff", "UTF-16LE"},
    {"unicodefffe", "UTF-16BE"},
    {"us-ascii", "windows-1252"},
    {"utf-16", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},
    {"utf-16le", "UTF-16LE"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"visual", "ISO-8859-8"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"windows-31j", "Shift_JIS"},
    {"windows-874", "windows-874"},
    {"windows-949", "EUC-KR"},
    {"x-cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},
    {"x-cp1252", "windows-1252"},
    {"x-cp1253", "windows-1253"},
    {"x-cp1254", "windows-1254"},
    {"x-cp1255", "windows-1255"},
    {"x-cp1256", "windows-1256"},
    {"x-cp1257", "windows-1257"},
    {"x-cp1258", "windows-1258"},
    {"x-euc-jp", "EUC-JP"},
    {"x-gbk", "GBK"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"x-sjis", "Shift_JIS"},
    {"x-unicode20utf8", "UTF-8"},
    {"x-x-big5", "Big5"},
};

// Checks that labels rise strictly in byte order, the same order the lower_bound comparator uses.
// Strictly rising also rules out a label appearing twice. For example, "iso-8859-1" <
// "iso-8859-10" < "iso-8859-2", because '1' sorts before '2'.
constexpr bool labelsSorted() {
    // Compares each row with the one before it, so a table of zero or one rows passes.
    for (size_t i = 1; i < std::size(kEncodingLabels); ++i)
        if (!(std::string_view(kEncodingLabels[i - 1].label) < std::string_view(kEncodingLabels[i].label)))
            return false;
    return true;
}
// Because the check runs at compile time, a row added out of order stops the build instead of
// making some labels quietly fail to match.
static_assert(labelsSorted(), "labels sorted and unique for the binary search");

// Pairs a web encoding name with the converter that reads it. An encoding with no row here is
// passed on unchanged.
struct ConverterName {
    // Matched by exact, case-sensitive comparison with the names in kEncodingLabels, so it must be
    // spelled "GBK", not "gbk".
    const char* encoding;
    const char* converter;  // the name ICU knows the set by
};

// Where the web's encoding is a superset of the standard one, the converter
// of the superset is named.
constexpr ConverterName kConverterNames[] = {
    {"Big5", "Big5-HKSCS"},      {"EUC-JP", "EUC-JP"},         {"EUC-KR", "windows-949"},
    {"GBK", "windows-936"},      {"gb18030", "GB18030"},       {"IBM866", "ibm-866"},
    {"ISO-2022-JP", "ISO-2022-JP"}, {"ISO-8859-8-I", "ISO-8859-8"}, {"KOI8-U", "KOI8-U"},
    {"Shift_JIS", "windows-31j"}, {"macintosh", "macintosh"}, {"x-mac-cyrillic", "x-mac-cyrillic"},
};

// The five blanks are space, tab, line feed, form feed and carriage return; vertical tab is not
// one. They are used both to trim labels and to skip spaces inside an XML declaration.
bool labelIsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Only the first 1024 bytes are searched for the closing "?>". A declaration that ends later
// yields no encoding.
const size_t kXmlDeclarationWindow = 1024;  // where an XML declaration's end is looked for

}  // namespace

// Trims blanks from both ends, folds ASCII capitals to lower case, then binary-searches the table.
// It returns a pointer into the static table, or nullptr for an unknown label. For example, "
// UTF8\n" becomes "utf8", which gives "UTF-8".
const char* CharsetEncodingOfLabel(std::string_view label) {
    while (!label.empty() && labelIsBlank(label.front())) label.remove_prefix(1);
    while (!label.empty() && labelIsBlank(label.back())) label.remove_suffix(1);
    // The string_view cannot be changed, so the lower-cased label is built in a copy.
    std::string lower(label);
    // Only A to Z are folded. Bytes above 127 stay as they are, and since no table label contains
    // them, such a label never matches.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const EncodingLabel* end = std::end(kEncodingLabels);
    // lower_bound compares a row against the plain string, giving the first row whose label is not
    // less than the lookup.
    const EncodingLabel* row =
        std::lower_bound(std::begin(kEncodingLabels), end, std::string_view(lower),
                         [](const EncodingLabel& r, std::string_view l) { return std::string_view(r.label) < l; });
    // lower_bound returns the point where the label would be inserted, so equality is checked
    // here. For example, "utf-7" lands on the "utf-8" row and the result is nullptr.
    if (row == end || std::string_view(row->label) != lower) return nullptr;
    return row->encoding;
}

// A linear scan of the twelve rows, comparing by content rather than by pointer.
const char* CharsetConverterName(const char* encoding) {
    for (const ConverterName& row : kConverterNames)
        if (std::string_view(row.encoding) == encoding) return row.converter;
    // An encoding that needs no other converter, such as "UTF-8" or "windows-1252", is returned as
    // the very pointer the caller passed in.
    return encoding;
}

// Returns the encoding value exactly as written, neither trimmed nor lower-cased, so the caller
// can look it up with CharsetEncodingOfLabel. Returns an empty string whenever no declaration or
// no encoding is found.
std::string CharsetXmlEncoding(std::string_view text) {
    // The text must begin with "<?xml" followed by a blank, so "<?xml-stylesheet" does not count.
    // Text shorter than five bytes fails the compare.
    if (text.compare(0, 5, "<?xml") != 0 || text.size() < 6 || !labelIsBlank(text[5])) return std::string();
    // substr clamps to the text's size, so short text is searched whole.
    std::string_view head = text.substr(0, kXmlDeclarationWindow);
    size_t end = head.find("?>");
    if (end == std::string_view::npos) return std::string();
    // Cutting at "?>" keeps an "encoding" later in the document from being taken.
    head = head.substr(0, end);
    // Takes the first occurrence of "encoding" within the declaration.
    size_t at = head.find("encoding");
    if (at == std::string_view::npos) return std::string();
    // Eight is the length of "encoding".
    at += 8;
    while (at < head.size() && labelIsBlank(head[at])) ++at;
    // An "=" must follow, with blanks allowed before it; anything else gives no encoding.
    if (at >= head.size() || head[at] != '=') return std::string();
    ++at;
    while (at < head.size() && labelIsBlank(head[at])) ++at;
    // The value may be quoted with either double or single quotes.
    if (at >= head.size() || (head[at] != '"' && head[at] != '\'')) return std::string();
    // The value ends at the next copy of the same quote character. For encoding='UTF-8', at is on
    // the first ' and close is on the second.
    size_t close = head.find(head[at], at + 1);
    if (close == std::string_view::npos) return std::string();
    // For example, <?xml version="1.0" encoding = "Shift_JIS"?> gives "Shift_JIS". Empty quotes
    // give the same empty string as a missing encoding.
    return std::string(head.substr(at + 1, close - at - 1));
}
