// database.h -- the Pilot database being built, its file layout (a 78-byte
// header, 8-byte record entries, the records back to back), a reader for such
// files, and the compression of record bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A record's size travels as an unsigned 16-bit number.
const size_t kMaxRecordSize = 65535;
// Bodies longer than this are stored plain even when compression is on: the
// handheld expands a compressed body into a buffer of this size.
const size_t kCompressLimit = 15000;

// One record of a database; the list is doubly linked in the order added.
struct PilotDBRecord {
    std::vector<unsigned char> data;  // the record's bytes (owned copy)
    uint16_t size = 0;
    bool follows = false;  // written right after the record added before it
    PilotDBRecord* next = nullptr;
    PilotDBRecord* previous = nullptr;
};

// The database: the header image exactly as the file holds it, then the
// in-memory part. Every header field holds the bytes the file will hold.
struct PilotDB {
    unsigned char name[32] = {};
    unsigned char attributes[2] = {};
    unsigned char version[2] = {};
    unsigned char creationDate[4] = {};
    unsigned char modificationDate[4] = {};
    unsigned char lastBackupDate[4] = {};
    unsigned char modificationNumber[4] = {};
    unsigned char appInfoOffset[4] = {};
    unsigned char sortInfoOffset[4] = {};
    unsigned char type[4] = {};
    unsigned char creator[4] = {};
    unsigned char uniqueIDSeed[4] = {};
    unsigned char nextRecordListID[4] = {};
    unsigned char numberOfRecords[2] = {};  // big-endian

    std::string path;
    PilotDBRecord* firstRecord = nullptr;
    PilotDBRecord* lastRecord = nullptr;
    PilotDBRecord* currentRecord = nullptr;
    PilotDBRecord* followingRecord = nullptr;
};

PilotDB* PilotDBCreate(const std::string& path, const char* creator, const char* type,
                       const std::string& name, uint16_t version, uint32_t appInfoOffset,
                       uint32_t sortInfoOffset);
// Adds a record; one that follows is written right after the record added
// before it, wherever that one goes (the pages of a book, in their order).
void PilotDBAddRecord(PilotDB* db, const unsigned char* bytes, uint16_t size, bool follows = false);
bool PilotDBWriteDatabase(PilotDB* db);
bool PilotDBWriteAndFree(PilotDB* db);
void PilotDBFreeRecords(PilotDBRecord* first);
// Releases a database without writing it (for readers of existing files).
void PilotDBFree(PilotDB* db);
// Quiet, PilotDBOpen prints none of its progress or failure lines (they are
// for the converter); tools check what it returns instead. When it returns
// none, errno tells why.
PilotDB* PilotDBOpen(const std::string& path, bool quiet = false);

// ---- Reading a file the converter wrote (leafdump, leafview) ----
enum PilotDBFileResult { PILOTDB_FILE_READ, PILOTDB_FILE_UNREADABLE, PILOTDB_FILE_NOT_A_DATABASE };
// Reads a database file quietly and checks that it is one of the converter's
// (a directory, a file shorter than the header, or other type and creator
// fields are not). On PILOTDB_FILE_READ db holds what could be read, records
// of a damaged file included (see PilotDBListDamage); otherwise db is none
// and why holds a one-line reason without the file name.
PilotDBFileResult PilotDBReadFile(const std::string& path, PilotDB*& db, std::string& why);
// "" when the file gave every record its header counts, else one line saying
// how many of them could be read.
std::string PilotDBListDamage(PilotDB* db);

// The database name from the header, up to its first zero byte.
std::string PilotDBGetName(PilotDB* db);
const unsigned char* PilotDBGetType(PilotDB* db);
const unsigned char* PilotDBGetCreator(PilotDB* db);
uint16_t PilotDBNumRecords(PilotDB* db);
const unsigned char* PilotDBFirstRecord(PilotDB* db, uint16_t* size);
const unsigned char* PilotDBNextRecord(PilotDB* db, uint16_t* size);
const unsigned char* PilotDBPreviousRecord(PilotDB* db, uint16_t* size);
bool PilotDBDeleteRecord(PilotDB* db);
void PilotDBSetName(PilotDB* db, const std::string& name);

// ---- Reading document records ----

// The parts of a document record: the key and a zero, "X" when the body is
// compressed, the body length in decimal digits and a zero, the body.
struct PilotDBDocumentRecord {
    std::string key;
    bool compressed = false;
    long declaredLength = 0;              // as the digits give it
    const unsigned char* body = nullptr;  // into the record's bytes
    size_t bodyBytes = 0;                 // bytes the record holds after the length
};

// Splits a record into its parts. False when the bytes do not have that
// layout (no zero after the key, no digits, no zero after them).
bool PilotDBSplitRecord(const unsigned char* bytes, size_t size, PilotDBDocumentRecord& record);

// ---- Record compression ----
//
// The search index of the compression: chains of the positions whose first
// three bytes hash alike. Keeping one for many inputs saves building its
// tables for each; an input never sees what an earlier one left there.
struct CompressIndex {
    std::vector<uint32_t> oldest;  // per hash: oldest position not yet skipped, or 0
    std::vector<uint32_t> newest;  // per hash: newest position, or 0
    std::vector<uint32_t> next;    // per offset: next newer position of its chain, or 0
    uint32_t base = 0;             // position of offset 0 of the current input
    size_t entered = 0;            // offsets below this one are in the chains
};

// A byte array compressed, expanded or newline-expanded in place: each
// operation builds its result in a new array, releases the old one, and
// leaves the result in buffer with its size in length.
class CompressionBuffer {
public:
    explicit CompressionBuffer(uint32_t capacity);
    ~CompressionBuffer();
    CompressionBuffer(const CompressionBuffer&) = delete;
    CompressionBuffer& operator=(const CompressionBuffer&) = delete;

    uint32_t Compress();                      // with an index of its own
    uint32_t Compress(CompressIndex& index);  // with the caller's, kept for the next
    uint32_t Decompress();
    uint32_t ExpandNewlines();

    unsigned char* buffer;
    uint32_t length;
};

// Expands compressed bytes into out and returns how many of them formed whole
// codes: length when all did. The expansion stops at the first malformed code
// (a count or copy cut off by the end, a copy reaching before the start of the
// output) and keeps what it expanded so far. Decompress uses it.
size_t DecompressBytes(const unsigned char* bytes, size_t length, std::vector<unsigned char>& out);

// The same compression done with the plain scan of the window; kept as the
// reference that the indexed search must match byte for byte.
std::vector<unsigned char> CompressPlainScan(const unsigned char* bytes, size_t length);
