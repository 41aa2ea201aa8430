// tokenizer_fuzz.cpp -- libFuzzer entry: any bytes, made a zero-terminated
// document, are tokenized to the end the way the render driver does it (a
// document in UTF-16 is first decoded to UTF-8, as the document pipeline
// does; a document that declares UTF-8 is decoded as one), and every token is
// checked before it is released:
//   - its id is one of the tag table's (TAG_NULL to TAG_UL), opening 0 or 1,
//   - a text run has its text; an unknown tag its name, upper-cased and at
//     most kTokenNameLimit bytes; a known tag the table's name,
//   - parameter names are upper-cased; a quoted value begins and ends with
//     its double quote and holds no carriage return,
//   - every token moves the reading on (no more tokens than bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tokenizer/tokenizer.h"

namespace {

// The tokenizer's storage, kept from one reading to the next as a run keeps
// it (the after-break flag carries over).
HTMLParserState& Parser() {
    static HTMLParserState parser;
    return parser;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

bool HasLowerCase(const char* text) {
    for (; *text != '\0'; ++text)
        if (*text >= 'a' && *text <= 'z') return true;
    return false;
}

void CheckParameters(HTMLTag* tag) {
    for (HTMLParameter* p = HTMLParserFirstParameter(Parser(), tag); p != nullptr; p = HTMLParserNextParameter(Parser())) {
        Check(p->name != nullptr && !HasLowerCase(p->name));
        if (p->value == nullptr || p->value[0] != '"') continue;
        size_t length = std::strlen(p->value);
        Check(length >= 2 && p->value[length - 1] == '"');
        Check(std::strchr(p->value, '\r') == nullptr);
    }
}

void CheckToken(HTMLTag* tag) {
    Check(tag->id >= TAG_NULL && tag->id <= TAG_UL);
    Check(tag->opening <= 1);
    if (tag->id == TAG_TEXT) {
        Check(tag->data != nullptr);
        return;
    }
    if (tag->id == TAG_NULL) {
        const char* name = static_cast<const char*>(tag->data);
        Check(name != nullptr && !HasLowerCase(name) && std::strlen(name) <= kTokenNameLimit);
        return;
    }
    const char* name = HTMLParserTagName(Parser(), tag);
    Check(name != nullptr && name[0] != '\0' && !HasLowerCase(name));
    CheckParameters(tag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // declared sets converted and letters transliterated, in either profile
    CharsetRun run;
    CharsetReadDocument(bytes, size > 0 && (data[0] & 1) != 0, run, false);
    Check(run.documents <= 1 && run.transliterated >= run.documents);
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back('\0');
    InitSkipList();
    HTMLParserInit(Parser(), text.data(), CharsetDeclaresUTF8(text.data(), bytes.size()));
    size_t tokens = 0;
    while (HTMLTag* tag = HTMLParserNextTag(Parser())) {
        Check(++tokens <= bytes.size());
        CheckToken(tag);
        if (tag->id == TAG_NULL && IsSkippedTag(static_cast<const char*>(tag->data))) SkipElement(Parser(), tag);
        HTMLParserFreeTag(Parser(), tag);
    }
    return 0;
}
