// pdbopen_fuzz.cpp -- PilotDBOpen over any file, then every accessor that
// walks or edits the records it read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "database/database.h"

namespace {

// Path of the temporary file made in LLVMFuzzerInitialize; each input is written over it and it is
// unlinked at exit.
std::string fuzzFile;

bool fuzzWriteFile(const uint8_t* data, size_t size) {
    FILE* file = fopen(fuzzFile.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = fwrite(data, 1, size, file) == size;
    // Reports success only when every byte was written and the close succeeded; otherwise the
    // input is skipped.
    return fclose(file) == 0 && written;
}

// Reads every byte, so a record pointer or size that runs past the data shows up under the
// sanitizers.
unsigned fuzzSum(const unsigned char* bytes, uint16_t size) {
    unsigned sum = 0;
    for (uint16_t i = 0; i < size; ++i) sum += bytes[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    char pattern[] = "/tmp/leaf-fuzz-pdb-XXXXXX";
    int descriptor = mkstemp(pattern);
    // Only the name is kept; each input reopens the file by path.
    if (descriptor >= 0) close(descriptor);
    fuzzFile = pattern;
    atexit([] { unlink(fuzzFile.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzzWriteFile(data, size)) return 0;
    PilotDB* db = PilotDBOpen(fuzzFile);
    if (db == nullptr) return 0;

    unsigned sum = fuzzSum(PilotDBGetType(db), 4) + fuzzSum(PilotDBGetCreator(db), 4);
    sum += PilotDBNumRecords(db);

    uint16_t recordSize = 0;
    const unsigned char* record = PilotDBFirstRecord(db, &recordSize);
    int index = 0;
    while (record != nullptr) {
        sum += fuzzSum(record, recordSize);
        // Overwrites recordSize, which the following PilotDBNextRecord call sets again.
        const unsigned char* previous = PilotDBPreviousRecord(db, &recordSize);
        if (previous != nullptr) sum += fuzzSum(previous, recordSize);
        // Delete every third record, so that the list is edited at its
        // front, in its middle and at its end.
        if (index % 3 == 1 && !PilotDBDeleteRecord(db)) __builtin_trap();
        ++index;
        record = PilotDBNextRecord(db, &recordSize);
    }
    // An odd first byte also tries a name longer than thirty-one characters.
    if (size > 0 && (data[0] & 1)) PilotDBSetName(db, "a name that is longer than thirty-one characters");
    // The test on the sum keeps the reads from being optimised away.
    if (sum == 0xFFFFFFFFu) fputs("", stdout);
    PilotDBFree(db);
    return 0;
}
