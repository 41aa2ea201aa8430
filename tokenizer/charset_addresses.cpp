// charset_addresses.cpp -- the addresses a page writes in its tags (a link's
// href, an image's src, ...) are names of files and pages, not words: they
// are never transliterated. A file named "москва.html" is linked as written,
// and "moskva.html" would name no file. The modern reading takes an address
// as a browser does, its letters beyond ASCII as UTF-8 escapes (which the
// link's lookup decodes); the classic reading keeps its bytes as they stand.
#include <cstring>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "tokenizer/tokenizer.h"

namespace {

// Attributes whose value is an address (or, for srcset, a list of them).
const char* const kAddressAttributes[] = {"href",     "src",        "srcset",     "data",       "poster",
                                          "action",   "formaction", "cite",       "background", "longdesc",
                                          "usemap",   "xlink:href", "codebase",   "archive"};

bool addressIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool addressIsLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool addressIsAddressName(const std::string& text, size_t start, size_t end) {
    for (const char* name : kAddressAttributes) {
        size_t length = std::strlen(name);
        if (end - start != length) continue;
        size_t i = 0;
        while (i < length && CommonLowerChar(text[start + i]) == name[i]) ++i;
        if (i == length) return true;
    }
    return false;
}

// Reads the attributes of the start tag whose name begins at pos (after its
// "<"), adding the address values among them to spans; returns where the
// scan goes on (after the tag's ">", or the end of the text).
size_t addressReadTag(const std::string& text, size_t pos, std::vector<CharsetSpan>& spans) {
    const size_t n = text.size();
    while (pos < n && !addressIsBlank(text[pos]) && text[pos] != '>' && text[pos] != '/') ++pos;
    while (pos < n && text[pos] != '>') {
        if (addressIsBlank(text[pos]) || text[pos] == '/') {
            ++pos;
            continue;
        }
        size_t nameStart = pos;
        while (pos < n && !addressIsBlank(text[pos]) && text[pos] != '=' && text[pos] != '>' && text[pos] != '/') ++pos;
        size_t nameEnd = pos;
        while (pos < n && addressIsBlank(text[pos])) ++pos;
        if (pos >= n || text[pos] != '=') continue;
        ++pos;
        while (pos < n && addressIsBlank(text[pos])) ++pos;
        size_t valueStart = pos, valueEnd = pos;
        if (pos < n && (text[pos] == '"' || text[pos] == '\'')) {
            size_t close = text.find(text[pos], pos + 1);
            size_t tagEnd = text.find('>', pos + 1);
            // A quote left open past the tag's end: no address is taken
            // from it, and the scan goes on from the tag's end.
            if (close == std::string::npos || (tagEnd != std::string::npos && tagEnd < close)) return tagEnd;
            valueStart = pos + 1;
            valueEnd = close;
            pos = close + 1;
        } else {
            while (pos < n && !addressIsBlank(text[pos]) && text[pos] != '>') ++pos;
            valueEnd = pos;
        }
        if (valueEnd > valueStart && addressIsAddressName(text, nameStart, nameEnd))
            spans.push_back(CharsetSpan{valueStart, valueEnd});
    }
    return pos;
}

}  // namespace

std::vector<CharsetSpan> CharsetAddressSpans(const std::string& text, size_t from) {
    std::vector<CharsetSpan> spans;
    const size_t n = text.size();
    for (size_t pos = from; pos < n;) {
        const void* open = std::memchr(text.data() + pos, '<', n - pos);
        if (open == nullptr) break;
        pos = static_cast<size_t>(static_cast<const char*>(open) - text.data()) + 1;
        if (text.compare(pos, 3, "!--") == 0) {
            size_t close = text.find("-->", pos + 3);
            pos = close == std::string::npos ? n : close + 3;
        } else if (pos < n && addressIsLetter(text[pos])) {
            pos = addressReadTag(text, pos, spans);
        }
    }
    return spans;
}

void CharsetEscapeAddresses(std::string& text, const std::vector<CharsetSpan>& spans) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t copied = 0;
    for (const CharsetSpan& span : spans) {
        for (size_t pos = span.begin; pos < span.end; ++pos) {
            unsigned char byte = static_cast<unsigned char>(text[pos]);
            if (byte < 0x80) continue;
            if (out.empty()) out.reserve(text.size() + 64);
            out.append(text, copied, pos - copied);
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
            copied = pos + 1;
        }
    }
    if (copied == 0) return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

void CharsetTransliteratePage(std::string& text, size_t from, bool modern, CharsetRun& run) {
    std::vector<CharsetSpan> spans = CharsetAddressSpans(text, from);
    if (modern) {
        CharsetEscapeAddresses(text, spans);
        spans.clear();
    }
    CharsetTransliterate(text, from, run, spans);
}
