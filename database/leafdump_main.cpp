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
//
// The file is read and checked as leafview reads it. Exit status: 0 for a
// sound database; 1 for the usage text, and for a damaged one (a record list
// cut short, records that are not document records or whose bodies disagree
// with their length), listed as far as it goes and then named in a warning
// on standard error; 2, with one line on standard error, for a file that
// cannot be read or is not such a database.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/usage.h"
#include "database/database.h"
#include "format/stream_format.h"
#include "tokenizer/tokenizer.h"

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

const char kHelp[] =
    "Usage: leafdump FILE.pdb [-v]\n"
    "\n"
    "Lists the records of a database file that leafconv wrote: the database's\n"
    "name, type, creator and number of records, then for each record its number,\n"
    "key, whether its body is compressed, and the body's length.\n"
    "\n"
    "  -v           also list the items of each record's rendered stream\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0 for a sound database; 1 for a damaged one (listed as far as\n"
    "it goes, then a warning on standard error) or a usage error; 2 for a file\n"
    "that cannot be read or is not such a database.\n";

int dumpRefuse(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "leafdump: %s\n", message.c_str());
    return 2;
}

// Lists every record read; returns the number of damaged ones.
long dumpRecords(PilotDB* db, bool verbose) {
    long number = 0, damaged = 0;
    uint16_t size = 0;
    for (const unsigned char* bytes = PilotDBFirstRecord(db, &size); bytes != nullptr;
         bytes = PilotDBNextRecord(db, &size)) {
        number++;
        PilotDBDocumentRecord record;
        if (!PilotDBSplitRecord(bytes, size, record)) {
            std::printf("Record %ld: not a document record (%u bytes)\n", number, unsigned(size));
            damaged++;
            continue;
        }
        std::printf("Record %ld: key '%s', %s, body %ld bytes", number, CharsetHandheldToUTF8(record.key).c_str(),
                    record.compressed ? "compressed" : "plain", record.declaredLength);
        if (record.bodyBytes != static_cast<size_t>(record.declaredLength)) {
            std::printf(" (record holds %zu)", record.bodyBytes);
            damaged++;
        }
        std::printf("\n");
        if (verbose) dumpItems(record);
    }
    return damaged;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    bool verbose = false;
    for (int i = 1; i < argc; i++) {
        if (CommonHelpOrVersion(argv[i], "leafdump", kHelp)) return 0;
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

    PilotDB* db = nullptr;
    std::string why;
    switch (PilotDBReadFile(path, db, why)) {
        case PILOTDB_FILE_UNREADABLE: return dumpRefuse("cannot read '" + std::string(path) + "': " + why);
        case PILOTDB_FILE_NOT_A_DATABASE:
            return dumpRefuse("'" + std::string(path) + "' is not a database of this kind: " + why);
        case PILOTDB_FILE_READ: break;
    }

    size_t count = 0;
    uint16_t size = 0;
    for (const unsigned char* bytes = PilotDBFirstRecord(db, &size); bytes != nullptr;
         bytes = PilotDBNextRecord(db, &size))
        count++;
    std::printf("Database '%s' type %s creator %s, %zu record%s\n",
                CharsetHandheldToUTF8(PilotDBGetName(db)).c_str(), dumpField(PilotDBGetType(db), 4).c_str(),
                dumpField(PilotDBGetCreator(db), 4).c_str(), count, count == 1 ? "" : "s");
    long damaged = dumpRecords(db, verbose);
    std::string listDamage = PilotDBListDamage(db);
    PilotDBFree(db);
    std::fflush(stdout);
    if (!listDamage.empty()) std::fprintf(stderr, "leafdump: warning: '%s': %s\n", path, listDamage.c_str());
    if (damaged > 0)
        std::fprintf(stderr, "leafdump: warning: '%s': %ld damaged record%s (marked above)\n", path, damaged,
                     damaged == 1 ? "" : "s");
    return listDamage.empty() && damaged == 0 ? 0 : 1;
}
