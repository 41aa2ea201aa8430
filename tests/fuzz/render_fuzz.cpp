// render_fuzz.cpp -- any document bytes through the tokenizer and the
// renderer: once the way the render driver does it, once pulling tokens and
// walking their parameters directly. Documents that declare UTF-8 are read
// as such. The stream must be well formed item by item (stream_check.h), and
// so must every part it is cut into, with the limits of a record and with
// small limits that the input picks; the parts keep within the limits
// (a part of one body line aside) and together hold every text of the stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

#include "converter/converter.h"
#include "render/render.h"
#include "tests/fuzz/stream_check.h"
#include "tokenizer/tokenizer.h"

namespace {

// The tokenizer's storage, kept from one reading to the next as a run keeps
// it (the after-break flag carries over).
HTMLParserState& Parser() {
    static HTMLParserState parser;
    return parser;
}

// Reads every field a consumer of the token might read, so that a token
// pointing at freed or unterminated memory shows up under the sanitizers.
size_t fuzzTouchToken(HTMLTag* tag) {
    size_t total = 0;
    if (tag->id == TAG_TEXT || tag->id == TAG_NULL) {
        if (tag->data != nullptr) total += strlen(static_cast<const char*>(tag->data));
        return total;
    }
    const char* name = HTMLParserTagName(Parser(), tag);
    if (name != nullptr) total += strlen(name);
    for (HTMLParameter* parameter = HTMLParserFirstParameter(Parser(), tag); parameter != nullptr;
         parameter = HTMLParserNextParameter(Parser())) {
        if (parameter->name != nullptr) total += strlen(parameter->name);
        if (parameter->value != nullptr) total += strlen(parameter->value);
    }
    return total;
}

void fuzzWalkTokens(const char* text, bool utf8) {
    InitSkipList();
    HTMLParserInit(Parser(), text, utf8);
    size_t total = 0;
    for (HTMLTag* tag = HTMLParserNextTag(Parser()); tag != nullptr; tag = HTMLParserNextTag(Parser())) {
        total += fuzzTouchToken(tag);
        if (tag->id == TAG_NULL && tag->data != nullptr &&
            IsSkippedTag(static_cast<const char*>(tag->data))) {
            SkipElement(Parser(), tag);
        }
        HTMLParserFreeTag(Parser(), tag);
    }
    // Keeps the walk from being optimised away.
    if (total == static_cast<size_t>(-1)) fputs("", stdout);
}

// The texts of a stream, navigation lines left out.
std::string fuzzTexts(const unsigned char* start, const unsigned char* end) {
    std::string texts;
    for (const unsigned char* item = start; item != nullptr; item = NextItem(item, end)) {
        if (*item != ITEM_TEXT) continue;
        const char* text = reinterpret_cast<const char*>(item + 1);
        if (strncmp(text, "<< Part ", 8) == 0 || (strncmp(text, "Part ", 5) == 0 && strstr(text, " >>") != nullptr))
            continue;
        texts += text;
        texts += '\n';
    }
    return texts;
}

// Each part is a finished stream within the limits (a part of one body line
// may pass them: such a line is a part of its own), and no text is lost.
void fuzzCheckParts(const unsigned char* stream, size_t length, const PartLimits& limits) {
    std::vector<std::string> parts = RenderSplitParts(stream, length, limits, "fuzz.htm");
    if (parts.empty()) abort();
    std::string texts;
    for (const std::string& part : parts) {
        const unsigned char* start = reinterpret_cast<const unsigned char*>(part.data());
        const unsigned char* end = start + part.size();
        StreamCheck("classic part", start, end);
        int lines = 0;
        for (const unsigned char* item = start; item != nullptr; item = NextItem(item, end))
            if (*item == ITEM_NEWLINE) ++lines;
        if (parts.size() > 1 && lines > limits.lines && lines > 5) abort();
        texts += fuzzTexts(start, end);
    }
    if (texts != fuzzTexts(stream, stream + length)) {
        fprintf(stderr, "the parts lost or added text\n");
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The converter reports on stdout; the fuzzer reports on stderr.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    // Links are looked up relative to the working directory: an empty one
    // keeps every local target missing and the runs independent of the host.
    // Paths given to the fuzzer itself must therefore be absolute.
    static char pattern[] = "/tmp/leaf-fuzz-render-XXXXXX";
    if (mkdtemp(pattern) != nullptr && chdir(pattern) == 0) {
        atexit([] { rmdir(pattern); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);  // adds the NUL

    // As the document pipeline does: a document that declares UTF-8 is
    // decoded, without its byte-order mark.
    const bool utf8 = CharsetDeclaresUTF8(text.data(), text.size());
    const char* start = text.c_str() + CharsetByteOrderMark(text.data(), text.size());

    static RenderWork work;
    RenderSettings settings(true, "fuzz.htm");
    settings.utf8 = utf8;
    const unsigned char* stream = RenderDocument(work, start, settings);
    const size_t length = work.stream.end;
    StreamCheck("classic stream", stream, stream + length);
    fuzzCheckParts(stream, length, PartLimits());
    PartLimits small;
    small.lines = 5 + (size > 0 ? data[0] % 8 : 0);
    small.namedAnchors = 1 + (size > 1 ? data[1] % 4 : 0);
    small.bytes = 120 + (size > 2 ? data[2] : 0);
    fuzzCheckParts(stream, length, small);

    fuzzWalkTokens(start, utf8);
    return 0;
}
