// charset_read.cpp -- what a document's bytes are read as: the character set
// the document declares (a byte-order mark, an XML declaration, a <meta>),
// or, in the modern profile, UTF-8 when the bytes are valid UTF-8. A page in
// a set other than UTF-8 and Windows-1252 is converted to UTF-8 with ICU and
// marked by a byte-order mark, so that the rest of the reading takes it as
// a page that declares UTF-8; a page in Windows-1252 or ISO 8859-1, or one
// that declares nothing in the classic profile, keeps its bytes as they are.
// Then the letters the handheld lacks, written out or as references, are
// transliterated (but not in addresses: those name files).
#include <cstring>
#include <string>
#include <string_view>

#include "common/common.h"
#include "tokenizer/tokenizer.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The text in the encoding, converted to UTF-8 behind a byte-order mark;
// false (and the text unchanged) when ICU has no converter for it.
bool readConvert(std::string& text, const char* encoding) {
    std::string converted;
    if (!CharsetConvertToUTF8(text, encoding, converted)) return false;
    text.assign(kByteOrderMark);
    text += converted;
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
        if (label.empty()) label = CharsetXmlEncoding(text);
        if (label.empty()) label = CharsetMetaLabel(text.data(), text.size());
        const char* encoding = label.empty() ? nullptr : CharsetEncodingOfLabel(label);
        if (!label.empty() && encoding == nullptr && report) ReportQuoted("Unknown character set ", label);
        // a set this machine's ICU has no converter for (ISO 8859-16 in some builds)
        if (encoding != nullptr && !readDeclared(text, encoding) && report)
            ReportQuoted("No converter for the character set ", label);
        if (label.empty() && modern && CharsetIsUTF8(text)) text.insert(0, kByteOrderMark);
    }
    if (CharsetDeclaresUTF8(text.data(), text.size())) {
        size_t from = CharsetByteOrderMark(text.data(), text.size());
        CharsetSpellReferences(text, from, modern);
        CharsetTransliteratePage(text, from, modern, run);
    } else if (modern) {
        CharsetTransliterateReferences(text, run);
    }
}
