// tokenizer_fuzz.cpp -- libFuzzer entry: any bytes, made a zero-terminated
// document, are tokenized to the end; every token's parameters are walked and
// every token is released, the way the render driver does it. A document in
// UTF-16 is first decoded to UTF-8, as the document pipeline does; a document
// that declares UTF-8 is decoded as one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tokenizer/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CharsetDecodeUTF16(bytes);
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back('\0');
    HTMLParserSetUTF8(CharsetDeclaresUTF8(text.data(), bytes.size()));
    InitSkipList();
    HTMLParserInit(text.data());
    while (HTMLTag* tag = HTMLParserNextTag()) {
        if (tag->id == TAG_NULL) {
            if (IsSkippedTag(static_cast<const char*>(tag->data))) SkipElement(tag);
        } else if (tag->id != TAG_TEXT) {
            for (HTMLParameter* p = HTMLParserFirstParameter(tag); p; p = HTMLParserNextParameter()) {
                if (p->name != nullptr && p->value != nullptr) (void)std::strlen(p->value);
            }
        }
        (void)HTMLParserTagName(tag);
        HTMLParserFreeTag(tag);
    }
    return 0;
}
