// encode.cpp -- character sets: windows-1252 for the XML reader (expat knows
// UTF-8, UTF-16, ISO-8859-1 and US-ASCII by itself; other sets are converted
// by ICU before it reads them), UTF-8 text written in the handheld's 8-bit
// set (letters it lacks transliterated), and base64 (Atom 0.3's
// mode="base64").
#include <cstdint>
#include <string>

#include "charset/charset.h"
#include "common/ascii.h"
#include "common/windows1252.h"
#include "feed/internal.h"
#include "feed/feed.h"

namespace {

bool encodeIsWindows1252(const std::string& lowered) {
    return lowered == "windows-1252" || lowered == "cp1252" || lowered == "x-cp1252";
}

bool encodeIsWindows1252(const XML_Char* name) {
    std::string lowered;
    for (const XML_Char* p = name; *p != 0; ++p) lowered.push_back(CommonLowerChar(static_cast<char>(*p)));
    return encodeIsWindows1252(lowered);
}

}  // namespace

int XMLCALL FeedUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!encodeIsWindows1252(name)) return XML_STATUS_ERROR;
    // the five bytes the set leaves undefined stand for the C1 control of the
    // same number, as browsers read them
    for (int byte = 0; byte < 256; ++byte) {
        uint16_t high = byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : 0;
        info->map[byte] = high != 0 ? high : byte;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

bool FeedReadableCharset(const std::string& lowered) {
    return lowered == "utf-8" || lowered == "utf-16" || lowered == "iso-8859-1" || lowered == "us-ascii" ||
           encodeIsWindows1252(lowered);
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
    CharsetRun run;  // nothing is counted for the news tool
    return CharsetToHandheld(text, run);
}
