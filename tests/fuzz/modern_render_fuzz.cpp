// modern_render_fuzz.cpp -- any document bytes rendered in the modern profile, as
// the converter reads a page with a modern doctype (or under --modern): line
// ends made carriage returns, UTF-8 when the page declares it, links to the
// page itself kept; inputs of odd length in reader mode, so that the tokens
// the article module arranges are laid out too. The stream must then be well
// formed item by item (stream_check.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "converter/converter.h"
#include "links/links.h"
#include "render/render.h"
#include "tests/fuzz/stream_check.h"
#include "tokenizer/tokenizer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The converter reports on stdout; the fuzzer reports on stderr.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    // Links are looked up relative to the working directory: an empty one
    // keeps every local target missing and the runs independent of the host.
    // Paths given to the fuzzer itself must therefore be absolute.
    static char pattern[] = "/tmp/leaf-fuzz-modern-XXXXXX";
    if (mkdtemp(pattern) != nullptr && chdir(pattern) == 0) {
        atexit([] { rmdir(pattern); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As the converter reads a file: every line end a carriage return, the
    // text up to its first zero byte.
    std::string text;
    text.reserve(size);
    for (size_t i = 0; i < size && data[i] != 0; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
        text.push_back(data[i] == '\n' ? '\r' : static_cast<char>(data[i]));
    }

    // Each input registers its links in a registry of its own (settings
    // name none), as a run of its own would.
    bool utf8 = CharsetDeclaresUTF8(text.data(), text.size());
    size_t mark = CharsetByteOrderMark(text.data(), text.size());
    const char* start = text.c_str() + mark;

    // The record title the converter would take from <title>.
    std::string title = ModernTitle(start, text.size() - mark, utf8);
    if (title.find('\0') != std::string::npos) fputs("", stdout);  // keeps the call

    RenderSettings settings(true, "fuzz.htm");
    settings.modern = true;
    settings.selfReference = "fuzz.htm";
    settings.reader = (size & 1) != 0;
    settings.utf8 = utf8;
    static RenderWork work;
    const unsigned char* stream = RenderDocument(work, start, settings);
    StreamCheck("modern stream", stream, stream + work.stream.end);
    return 0;
}
