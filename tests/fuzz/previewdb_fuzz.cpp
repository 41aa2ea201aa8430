// previewdb_fuzz.cpp -- any file as a database for leafview: read with the
// quiet reader, every record drawn and its links resolved, the check listed
// and every page written out as text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "preview/preview.h"

namespace {

std::string fuzzFile;

bool fuzzWriteFile(const uint8_t* data, size_t size) {
    FILE* file = fopen(fuzzFile.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    char pattern[] = "/tmp/leaf-fuzz-view-XXXXXX";
    int descriptor = mkstemp(pattern);
    if (descriptor >= 0) close(descriptor);
    fuzzFile = pattern;
    atexit([] { unlink(fuzzFile.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzWriteFile(data, size)) return 0;
    PreviewDatabase database;
    std::string why;
    if (PreviewLoad(fuzzFile, database, why) != PREVIEW_LOADED) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    size_t total = PreviewIndexPage(database).size();
    for (size_t i = 0; i < database.records.size(); ++i) total += PreviewRecordPage(database, i).size();
    for (const PreviewRecord& record : database.records)
        for (const PreviewLink& link : record.drawing.links)
            if (link.target >= static_cast<int>(database.records.size())) __builtin_trap();
    PreviewCheck(database);
    if (total == 0) __builtin_trap();
    return 0;
}
