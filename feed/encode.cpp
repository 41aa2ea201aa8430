// encode.cpp -- character sets: windows-1252 for the XML reader (expat knows
// UTF-8, UTF-16, ISO-8859-1 and US-ASCII by itself), the character set an
// HTTP Content-Type names, UTF-8 text written in the handheld's 8-bit set,
// and base64 (Atom 0.3's mode="base64").
#include <cstdint>
#include <string>

#include "feed/internal.h"
#include "feed/feed.h"

namespace {

// windows-1252 at 0x80-0x9F. The five bytes the set leaves undefined stand
// for the C1 control of the same number, as browsers read them.
const uint16_t kWindowsHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool encodeIsWindows1252(const std::string& lowered) {
    return lowered == "windows-1252" || lowered == "cp1252" || lowered == "x-cp1252";
}

bool encodeIsWindows1252(const XML_Char* name) {
    std::string lowered;
    for (const XML_Char* p = name; *p != 0; ++p) lowered.push_back(encodeLower(static_cast<char>(*p)));
    return encodeIsWindows1252(lowered);
}

// The handheld's byte for a code point, or '?' when its set lacks it.
char encodeHandheldByte(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    for (int i = 0; i < 32; ++i)
        if (kWindowsHigh[i] == code && code > 0xFF) return static_cast<char>(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence at at; returns its length, 0 for a malformed one.
size_t encodeDecode(const std::string& text, size_t at, uint32_t& code) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

int XMLCALL FeedUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!encodeIsWindows1252(name)) return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte)
        info->map[byte] = byte >= 0x80 && byte < 0xA0 ? kWindowsHigh[byte - 0x80] : byte;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

bool FeedReadableCharset(const std::string& lowered) {
    return lowered == "utf-8" || lowered == "utf-16" || lowered == "iso-8859-1" || lowered == "us-ascii" ||
           encodeIsWindows1252(lowered);
}

std::string FeedContentTypeCharset(const std::string& contentType) {
    std::string lowered;
    for (char c : contentType) lowered.push_back(encodeLower(c));
    for (size_t at = lowered.find(';'); at != std::string::npos; at = lowered.find(';', at + 1)) {
        size_t name = lowered.find_first_not_of(" \t", at + 1);
        if (name == std::string::npos || lowered.compare(name, 7, "charset") != 0) continue;
        size_t equals = lowered.find_first_not_of(" \t", name + 7);
        if (equals == std::string::npos || lowered[equals] != '=') continue;
        size_t value = lowered.find_first_not_of(" \t", equals + 1);
        if (value == std::string::npos) return std::string();
        if (lowered[value] == '"') {
            size_t close = lowered.find('"', value + 1);
            return lowered.substr(value + 1, close == std::string::npos ? std::string::npos : close - value - 1);
        }
        size_t end = lowered.find_first_of(" \t;", value);
        return lowered.substr(value, end == std::string::npos ? std::string::npos : end - value);
    }
    return std::string();
}

std::string FeedDecodeBase64(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int value = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26
                  : c >= '0' && c <= '9' ? c - '0' + 52 : c == '+' || c == '-' ? 62 : c == '/' || c == '_' ? 63 : -1;
        if (c == '=') break;
        if (value < 0) continue;  // line breaks and blanks between the groups
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

std::string FeedUtf8ToHandheld(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = encodeDecode(text, at, code);
        if (length == 0) {
            out.push_back('?');
            ++at;
            continue;
        }
        out.push_back(code == 0xA0 ? ' ' : encodeHandheldByte(code));
        at += length;
    }
    return out;
}
