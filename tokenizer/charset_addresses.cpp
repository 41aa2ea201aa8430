// charset_addresses.cpp -- the addresses a page writes in its tags (a link's
// href, an image's src, ...) are names of files and pages, not words: they
// are never transliterated. A file named "москва.html" is linked as written,
// and "moskva.html" would name no file. The modern reading takes an address
// as a browser does, its letters beyond ASCII as UTF-8 escapes (which the
// link's lookup decodes); the classic reading keeps its bytes as they stand.
//
// Only a byte beyond ASCII can need either, so the tags are not all read:
// at such a byte the scan looks back for the last "<" and ">" (each byte
// once over the page), and reads the one tag the byte stands in, if any.
#include <string.h>  // memrchr

#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "tokenizer/tokenizer.h"

namespace {

// A value's bytes, [begin, end).
struct AddressSpan {
    size_t begin = 0;
    size_t end = 0;
};

// Attributes whose value is an address (or, for srcset, a list of them).
const char* const kAddressAttributes[] = {"href",     "src",        "srcset",     "data",       "poster",
                                          "action",   "formaction", "cite",       "background", "longdesc",
                                          "usemap",   "xlink:href", "codebase",   "archive"};

bool addressIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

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
size_t addressReadTag(const std::string& text, size_t pos, std::vector<AddressSpan>& spans) {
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
            spans.push_back(AddressSpan{valueStart, valueEnd});
    }
    return pos;
}

}  // namespace

// Where the bytes of a page stand: in text, in a tag, in one of its address
// values. Asked about positions in increasing order.
class CharsetAddressScan final : public CharsetKeeper {
public:
    CharsetAddressScan(const std::string& text, size_t from) : text_(text), checked_(from) {}

    size_t KeepUntil(size_t pos) override {
        assert(pos >= asked_);
        asked_ = pos;
        if (pos >= tagEnd_) {
            advance(pos);
            if (open_ == std::string::npos || (close_ != std::string::npos && close_ > open_)) return pos;
            if (open_ != tagStart_) readTag();
            if (pos >= tagEnd_) return pos;
        }
        for (const AddressSpan& span : spans_)
            if (span.begin <= pos && pos < span.end) return span.end;
        return pos;
    }

private:
    // Moves the look-back to pos: the last "<" that opens a tag, and the
    // last ">", before it.
    void advance(size_t pos) {
        if (pos <= checked_) return;
        const char* base = text_.data();
        size_t end = pos;
        while (end > checked_) {
            const void* found = memrchr(base + checked_, '<', end - checked_);
            if (found == nullptr) break;
            size_t at = static_cast<size_t>(static_cast<const char*>(found) - base);
            if (at + 1 < text_.size() && CommonIsAsciiLetter(text_[at + 1])) {
                open_ = at;
                break;
            }
            end = at;
        }
        const void* found = memrchr(base + checked_, '>', pos - checked_);
        if (found != nullptr) close_ = static_cast<size_t>(static_cast<const char*>(found) - base);
        checked_ = pos;
    }

    void readTag() {
        spans_.clear();
        tagStart_ = open_;
        tagEnd_ = addressReadTag(text_, open_ + 1, spans_);
    }

    const std::string& text_;
    size_t asked_ = 0;                  // the position asked about last
    size_t checked_;                    // bytes before it have been looked at
    size_t open_ = std::string::npos;   // the last "<" of a tag before checked_
    size_t close_ = std::string::npos;  // the last ">" before checked_
    size_t tagStart_ = std::string::npos;  // the tag last read: its "<", its end
    size_t tagEnd_ = 0;
    std::vector<AddressSpan> spans_;  // its address values
};

namespace {

// Writes each byte beyond ASCII in the page's address values as a percent
// escape, as a browser asks for the address.
void addressEscape(std::string& text, size_t from) {
    static const char kHex[] = "0123456789ABCDEF";
    CharsetAddressScan scan(text, from);
    std::string out;
    size_t copied = 0;
    for (size_t pos = CharsetSkipAscii(text, from); pos < text.size(); pos = CharsetSkipAscii(text, pos + 1)) {
        size_t end = scan.KeepUntil(pos);
        for (size_t at = pos; at < end; ++at) {
            unsigned char byte = static_cast<unsigned char>(text[at]);
            if (byte < 0x80) continue;
            if (out.empty()) out.reserve(text.size() + 64);
            out.append(text, copied, at - copied);
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
            copied = at + 1;
        }
        if (end > pos) pos = end - 1;
    }
    if (copied == 0) return;
    out.append(text, copied, std::string::npos);
    text.swap(out);
}

}  // namespace

void CharsetEscapeAddresses(std::string& text, size_t from) { addressEscape(text, from); }

void CharsetTransliteratePage(std::string& text, size_t from, bool modern, CharsetRun& run) {
    if (modern) {
        addressEscape(text, from);
        CharsetTransliterate(text, from, run);
        return;
    }
    CharsetAddressScan scan(text, from);
    CharsetTransliterate(text, from, run, &scan);
}
