// leafdump -- lists the records of a Pilot database file written by the
// converter: for each record its number, key, whether its body is compressed
// and the body length; with -v also the items of its rendered stream.
//
//   leafdump FILE.pdb [-v]
//
// Output (the reader's own progress lines are switched off):
//   Database 'NAME' type DATA creator LFCV, 3 records
//   Record 1: key 'Title@@[a.htm]', plain, body 34 bytes
//   Record 2: key 'Title::[b.htm]', compressed, body 20 bytes
//   Record 3: not a document record (12 bytes)
// A body whose length field disagrees with the bytes the record holds is
// marked "(record holds N)"; only the bytes that are there are listed.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/database.h"
#include "render/stream_format.h"

namespace {

std::string dumpField(const unsigned char* field, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && field[i] != 0; i++) text += static_cast<char>(field[i]);
    return text;
}

void dumpItems(const PilotDBDocumentRecord& record) {
    size_t bytes = std::min<size_t>(record.bodyBytes, static_cast<size_t>(record.declaredLength));
    if (!record.compressed) {
        DumpStream(record.body, record.body + bytes);
        return;
    }
    CompressionBuffer expanded(static_cast<uint32_t>(bytes));
    if (expanded.buffer == nullptr && bytes > 0) {
        std::printf("  (out of memory)\n");
        return;
    }
    if (bytes > 0) std::memcpy(expanded.buffer, record.body, bytes);
    expanded.length = static_cast<uint32_t>(bytes);
    expanded.Decompress();
    DumpStream(expanded.buffer, expanded.buffer + expanded.length);
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    bool verbose = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-v") == 0)
            verbose = true;
        else if (path == nullptr)
            path = argv[i];
        else
            path = "";  // a second file name: show the usage
    }
    if (path == nullptr || *path == '\0') {
        std::printf("usage: leafdump FILE.pdb [-v]\n");
        return 1;
    }

    PilotDBSetQuiet(true);
    PilotDB* db = PilotDBOpen(path);
    if (db == nullptr) {
        std::printf("leafdump: cannot read '%s': %s\n", path, std::strerror(errno));
        return 1;
    }

    size_t count = 0;
    uint16_t size = 0;
    for (const unsigned char* bytes = PilotDBFirstRecord(db, &size); bytes != nullptr;
         bytes = PilotDBNextRecord(db, &size))
        count++;
    std::printf("Database '%s' type %s creator %s, %zu records\n",
                PilotDBGetName(db).c_str(), dumpField(PilotDBGetType(db), 4).c_str(),
                dumpField(PilotDBGetCreator(db), 4).c_str(), count);

    long number = 0;
    for (const unsigned char* bytes = PilotDBFirstRecord(db, &size); bytes != nullptr;
         bytes = PilotDBNextRecord(db, &size)) {
        number++;
        PilotDBDocumentRecord record;
        if (!PilotDBSplitRecord(bytes, size, record)) {
            std::printf("Record %ld: not a document record (%u bytes)\n", number, unsigned(size));
            continue;
        }
        std::printf("Record %ld: key '%s', %s, body %ld bytes", number, record.key.c_str(),
                    record.compressed ? "compressed" : "plain", record.declaredLength);
        if (record.bodyBytes != static_cast<size_t>(record.declaredLength))
            std::printf(" (record holds %zu)", record.bodyBytes);
        std::printf("\n");
        if (verbose) dumpItems(record);
    }
    PilotDBFree(db);
    return 0;
}
