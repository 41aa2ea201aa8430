// charset_read.cpp -- what a document's bytes are read as: the character set
// the document declares (a byte-order mark, an XML declaration, a <meta>),
// or, in the modern profile, UTF-8 when the bytes are valid UTF-8. A page in
// a set other than UTF-8 and Windows-1252 is converted to UTF-8 with ICU and
// marked by a byte-order mark, so that the rest of the reading takes it as
// a page that declares UTF-8; a page in Windows-1252 or ISO 8859-1, or one
// that declares nothing in the classic profile, keeps its bytes as they are.
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

#include "common/common.h"
#include "tokenizer/tokenizer.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const size_t kXmlDeclarationWindow = 1024;

bool readIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoding an XML declaration at the very start of the text names ("" when
// there is none or it names none).
std::string readXmlEncoding(std::string_view text) {
    if (text.compare(0, 5, "<?xml") != 0 || text.size() < 6 || !readIsBlank(text[5])) return std::string();
    std::string_view head = text.substr(0, kXmlDeclarationWindow);
    size_t end = head.find("?>");
    if (end == std::string_view::npos) return std::string();
    head = head.substr(0, end);
    size_t at = head.find("encoding");
    if (at == std::string_view::npos) return std::string();
    at += 8;
    while (at < head.size() && readIsBlank(head[at])) ++at;
    if (at >= head.size() || head[at] != '=') return std::string();
    ++at;
    while (at < head.size() && readIsBlank(head[at])) ++at;
    if (at >= head.size() || (head[at] != '"' && head[at] != '\'')) return std::string();
    size_t close = head.find(head[at], at + 1);
    if (close == std::string_view::npos) return std::string();
    return std::string(head.substr(at + 1, close - at - 1));
}

// True when the text holds a byte above 127 and is valid UTF-8 throughout.
bool readIsUTF8(const std::string& text) {
    bool high = false;
    for (size_t pos = 0; pos < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            ++pos;
            continue;
        }
        high = true;
        size_t start = pos;
        uint32_t code = CharsetDecode(text.c_str(), pos);
        if (code == 0xFFFD && text.compare(start, 3, "\xEF\xBF\xBD") != 0) return false;
    }
    return high;
}

// The text in the encoding, converted to UTF-8 behind a byte-order mark;
// false (and the text unchanged) when ICU has no converter for it.
bool readConvert(std::string& text, const char* encoding) {
    if (text.size() > static_cast<size_t>(INT32_MAX) / 4) return false;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(CharsetConverterName(encoding), &status);
    if (U_FAILURE(status)) return false;
    const int32_t length = static_cast<int32_t>(text.size());
    status = U_ZERO_ERROR;
    int32_t needed = ucnv_toAlgorithmic(UCNV_UTF8, converter, nullptr, 0, text.data(), length, &status);
    std::string converted(3 + static_cast<size_t>(needed), '\0');
    std::memcpy(converted.data(), kByteOrderMark, 3);
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter);
    ucnv_toAlgorithmic(UCNV_UTF8, converter, converted.data() + 3, needed, text.data(), length, &status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return false;
    text.swap(converted);
    return true;
}

// Reads the text as the encoding the document declares; false when the
// declared encoding cannot be read.
bool readDeclared(std::string& text, const char* encoding) {
    std::string_view name(encoding);
    bool readAsUTF8 = CharsetDeclaresUTF8(text.data(), text.size());
    // A page that declares UTF-16 cannot have been written in it when its
    // declaration was readable as ASCII: it is UTF-8, as browsers take it.
    if (name == "UTF-8" || name.compare(0, 6, "UTF-16") == 0) {
        if (!readAsUTF8) text.insert(0, kByteOrderMark);
        return true;
    }
    // The handheld's own set: its bytes stand for themselves.
    if (name == "windows-1252" && !readAsUTF8) return true;
    return readConvert(text, encoding);
}

}  // namespace

void CharsetReadDocument(std::string& text, bool modern, CharsetRun& run, bool report, const std::string& transport) {
    CharsetDecodeUTF16(text);
    if (CharsetByteOrderMark(text.data(), text.size()) == 0) {
        // The transport's word (a web server's Content-Type) outranks the
        // document's own, when it names a set that is known.
        std::string label = CharsetEncodingOfLabel(transport) != nullptr ? transport : std::string();
        if (label.empty()) label = readXmlEncoding(text);
        if (label.empty()) label = CharsetMetaLabel(text.data(), text.size());
        const char* encoding = label.empty() ? nullptr : CharsetEncodingOfLabel(label);
        if (!label.empty() && encoding == nullptr && report) ReportQuoted("Unknown character set ", label);
        // a set this machine's ICU has no converter for (ISO 8859-16 in some builds)
        if (encoding != nullptr && !readDeclared(text, encoding) && report)
            ReportQuoted("No converter for the character set ", label);
        if (label.empty() && modern && readIsUTF8(text)) text.insert(0, kByteOrderMark);
    }
    if (CharsetDeclaresUTF8(text.data(), text.size()))
        CharsetTransliterate(text, CharsetByteOrderMark(text.data(), text.size()), run);
}
