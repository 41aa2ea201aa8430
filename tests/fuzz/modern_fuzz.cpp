// modern_fuzz.cpp -- libFuzzer entry for the modern reading: any bytes, in a
// buffer of exactly their length (no terminating zero to lean on), are read
// to the end as UTF-8 and as single bytes, and every token is checked: text
// is never empty and holds no zero byte, names are lower-case letters,
// digits and "-", attributes are unique and their values hold neither a zero
// byte nor a no-break space, and every token moves the reading on. The
// doctype test and the title run over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tokenizer/tokenizer.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

void CheckTag(const ModernToken& token) {
    Check(!token.name.empty() && token.name[0] >= 'a' && token.name[0] <= 'z');
    for (char c : token.name) Check(IsNameChar(c));
    if (token.kind == MODERN_END) {
        Check(token.attributeCount == 0);
        return;
    }
    Check(token.attributeCount <= token.attributes.size());
    for (size_t i = 0; i < token.attributeCount; ++i) {
        const ModernAttribute& attribute = token.attributes[i];
        for (char c : attribute.name) Check(c != '\0' && !(c >= 'A' && c <= 'Z') && c != ' ' && c != '>');
        for (char c : attribute.value) Check(c != '\0' && c != '\xA0');
        for (size_t k = 0; k < i; ++k) Check(token.attributes[k].name != attribute.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ModernToken token;  // reused across inputs, as a caller reuses it across pages
    std::vector<char> text(data, data + size);
    (void)ModernHasDoctype(text.data(), size);
    for (bool utf8 : {true, false}) {
        ModernReader reader;
        ModernInit(reader, text.data(), size, utf8);
        size_t tokens = 0;
        while (ModernNextToken(reader, token)) {
            Check(++tokens <= size);  // each token takes at least one byte
            if (token.kind == MODERN_TEXT) {
                Check(!token.text.empty());
                for (char c : token.text) Check(c != '\0');
            } else {
                CheckTag(token);
            }
        }
        std::string title = ModernTitle(text.data(), size, utf8);
        for (size_t i = 0; i < title.size(); ++i) {
            char c = title[i];
            Check(c != '\0' && c != '\r' && c != '\t' && c != '\xA0');
            if (c == ' ') Check(i > 0 && i + 1 < title.size() && title[i + 1] != ' ');
        }
    }
    return 0;
}
