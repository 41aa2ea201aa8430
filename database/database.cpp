// database.cpp -- the Pilot database: built in memory record by record,
// written as one file (78-byte header, 8-byte record entries, the records back
// to back), and read back from such a file.
//
// The file is written to a temporary file next to the target and renamed over
// it only when every byte has been written, so a failed write never costs the
// database that was there before.
#include "database/database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/common.h"

namespace {

const size_t kHeaderSize = 78;
const size_t kEntrySize = 8;
const size_t kNameLimit = 31;
// Record entries and records written per call.
const size_t kWriteBatch = 256;

// Both dates hold these bytes, in this order; no clock is read.
const unsigned char kFixedDate[4] = {0x06, 0xD1, 0x44, 0xAE};
// Every entry: the dirty attribute, then the same unique ID for every record.
const unsigned char kEntryTail[4] = {0x40, 0x6F, 0x80, 0x00};

// A record of no bytes still gets a pointer, so that "none" stays distinct.
const unsigned char kNoBytes[1] = {0};

// The read buffer of PilotDBOpen: kept for the program's life, only grows.

void pilotPut16(unsigned char* field, uint16_t value) {
    field[0] = static_cast<unsigned char>(value >> 8);
    field[1] = static_cast<unsigned char>(value);
}

void pilotPut32(unsigned char* field, uint32_t value) {
    field[0] = static_cast<unsigned char>(value >> 24);
    field[1] = static_cast<unsigned char>(value >> 16);
    field[2] = static_cast<unsigned char>(value >> 8);
    field[3] = static_cast<unsigned char>(value);
}

uint16_t pilotGet16(const unsigned char* field) {
    return static_cast<uint16_t>((field[0] << 8) | field[1]);
}

uint32_t pilotGet32(const unsigned char* field) {
    return (uint32_t(field[0]) << 24) | (uint32_t(field[1]) << 16) | (uint32_t(field[2]) << 8) |
           uint32_t(field[3]);
}

// Copies at most four characters into a 4-byte field; a shorter text leaves
// zero bytes behind it.
void pilotPutCode(unsigned char* field, const char* code) {
    std::memset(field, 0, 4);
    for (size_t i = 0; code != nullptr && i < 4 && code[i] != '\0'; i++)
        field[i] = static_cast<unsigned char>(code[i]);
}

void pilotPutName(PilotDB* db, const std::string& name) {
    std::memset(db->name, 0, sizeof db->name);
    size_t length = std::min(name.size(), kNameLimit);
    // A zero byte inside the name ends it, as it would end a C text.
    length = std::min(length, std::strlen(name.c_str()));
    std::memcpy(db->name, name.data(), length);
}

// Hands every header field to visit in file order, with its size: the one
// list of the 78 bytes that writing and reading the header both walk.
template <typename Database, typename Visit>
void pilotEachHeaderField(Database* db, Visit visit) {
    visit(db->name, sizeof db->name);
    visit(db->attributes, sizeof db->attributes);
    visit(db->version, sizeof db->version);
    visit(db->creationDate, sizeof db->creationDate);
    visit(db->modificationDate, sizeof db->modificationDate);
    visit(db->lastBackupDate, sizeof db->lastBackupDate);
    visit(db->modificationNumber, sizeof db->modificationNumber);
    visit(db->appInfoOffset, sizeof db->appInfoOffset);
    visit(db->sortInfoOffset, sizeof db->sortInfoOffset);
    visit(db->type, sizeof db->type);
    visit(db->creator, sizeof db->creator);
    visit(db->uniqueIDSeed, sizeof db->uniqueIDSeed);
    visit(db->nextRecordListID, sizeof db->nextRecordListID);
    visit(db->numberOfRecords, sizeof db->numberOfRecords);
}

// The header image in file order, as the 78 bytes the file holds.
void pilotHeaderImage(const PilotDB* db, unsigned char* image) {
    unsigned char* at = image;
    pilotEachHeaderField(db, [&at](const unsigned char* field, size_t size) {
        std::memcpy(at, field, size);
        at += size;
    });
}

void pilotReadHeaderImage(PilotDB* db, const unsigned char* image) {
    const unsigned char* at = image;
    pilotEachHeaderField(db, [&at](unsigned char* field, size_t size) {
        std::memcpy(field, at, size);
        at += size;
    });
}

// True when the record's leading zero-terminated text (all of its bytes when
// it holds no zero) contains "@@": the documents the user named.
bool pilotIsNamedRecord(const PilotDBRecord* record) {
    const unsigned char* bytes = record->data.data();
    size_t length = std::min<size_t>(record->size, record->data.size());
    for (size_t i = 0; i + 1 < length && bytes[i] != 0; i++)
        if (bytes[i] == '@' && bytes[i + 1] == '@') return true;
    return false;
}

// The write order: the "@@" records in the order added, then the others by
// decreasing size, equal sizes in the order added. This is the order that
// repeated selection of the first "@@" record, else the first largest one,
// gives; a stable sort finds it without walking the list once per record.
// A record that follows another is written right after it (and its own
// followers), and takes no place of its own in that order.
std::vector<PilotDBRecord*> pilotWriteOrder(PilotDB* db) {
    std::vector<std::vector<PilotDBRecord*>> groups;
    for (PilotDBRecord* record = db->firstRecord; record != nullptr; record = record->next) {
        if (record->follows && !groups.empty())
            groups.back().push_back(record);
        else
            groups.push_back({record});
    }
    auto named = std::stable_partition(groups.begin(), groups.end(), [](const std::vector<PilotDBRecord*>& group) {
        return pilotIsNamedRecord(group.front());
    });
    std::stable_sort(named, groups.end(), [](const std::vector<PilotDBRecord*>& a,
                                             const std::vector<PilotDBRecord*>& b) {
        return a.front()->size > b.front()->size;
    });
    std::vector<PilotDBRecord*> order;
    for (const std::vector<PilotDBRecord*>& group : groups) order.insert(order.end(), group.begin(), group.end());
    return order;
}

void pilotReportFailure(const char* message) {
    std::printf(message, CommonErrorText(errno).c_str());
}

// Creates a temporary file in the directory of the target, with the
// permissions a newly created file gets. Returns its descriptor, or -1.
// Its name is short and its own, so that any name the target may have (even
// one of the longest length allowed) leaves room for it.
int pilotCreateTemporary(const std::string& target, std::string& temporary) {
    size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        temporary = directory + "leafconv" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

// Ends a failed write: the temporary file goes, the old database stays, and
// the records are as they were before the write.
bool pilotAbandon(int descriptor, const std::string& temporary) {
    int saved = errno;
    ::close(descriptor);
    ::unlink(temporary.c_str());
    errno = saved;
    return false;
}

// Writes every byte of the pieces, in order, with one gathering write call
// where the system takes them all. False, with errno set, when that fails.
bool pilotWritePieces(int descriptor, struct iovec* pieces, int count) {
    while (count > 0) {
        ssize_t written = ::writev(descriptor, pieces, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        // Pieces written whole are done; one written in part goes on.
        size_t left = static_cast<size_t>(written);
        for (; count > 0 && left >= pieces->iov_len; ++pieces, --count) left -= pieces->iov_len;
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

}  // namespace

PilotDB* PilotDBCreate(const std::string& path, const char* creator, const char* type,
                       const std::string& name, uint16_t version, uint32_t appInfoOffset,
                       uint32_t sortInfoOffset) {
    PilotDB* db = new (std::nothrow) PilotDB;
    if (db == nullptr) {
        errno = ENOMEM;
        pilotReportFailure("PilotDBCreate() -- malloc() failed; error is %s\n");
        return nullptr;
    }
    try {
        db->path = path;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        pilotReportFailure("PilotDBCreate() -- failed to allocate memory for file path; error is %s\n");
        delete db;
        return nullptr;
    }
    pilotPutName(db, name);
    pilotPut16(db->version, version);
    std::memcpy(db->creationDate, kFixedDate, 4);
    std::memcpy(db->modificationDate, kFixedDate, 4);
    pilotPut32(db->appInfoOffset, appInfoOffset);
    pilotPut32(db->sortInfoOffset, sortInfoOffset);
    pilotPutCode(db->type, type);
    pilotPutCode(db->creator, creator);
    return db;
}

void PilotDBAddRecord(PilotDB* db, const unsigned char* bytes, uint16_t size, bool follows) {
    if (db == nullptr) return;
    PilotDBRecord* record = new (std::nothrow) PilotDBRecord;
    if (record == nullptr) {
        errno = ENOMEM;
        pilotReportFailure("PilotDBAddRecord() -- failed to allocate memory for record; error is %s\n");
        return;
    }
    try {
        if (size > 0) record->data.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        delete record;
        errno = ENOMEM;
        pilotReportFailure(
            "PilotDBAddRecord() -- failed to allocate memory for record data; error is %s\n");
        return;
    }
    record->size = size;
    record->follows = follows;
    record->previous = db->lastRecord;
    if (db->lastRecord != nullptr)
        db->lastRecord->next = record;
    else
        db->firstRecord = record;
    db->lastRecord = record;
}

namespace {

// The temporary file the database is written to, beside path; -1 (reported)
// when it cannot be made. A directory in the way cannot be replaced: that
// fails as opening it would, before anything is written.
int pilotOpenForWriting(const std::string& path, std::string& temporary) {
    struct stat status;
    int descriptor = -1;
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        errno = EISDIR;
    else
        descriptor = pilotCreateTemporary(path, temporary);
    if (descriptor < 0)
        std::printf("Could not write the database file '%s'; error is %s\n", path.c_str(),
                    CommonErrorText(errno).c_str());
    return descriptor;
}

// The file goes out in a few large writes: the header, the record list a
// block at a time, then the records' bytes where they lie, a batch at a
// time. Each step is false (reported) when its write fails.
bool pilotWriteHeader(PilotDB* db, int descriptor, uint16_t count) {
    std::memset(db->nextRecordListID, 0, 4);
    pilotPut16(db->numberOfRecords, count);
    unsigned char header[kHeaderSize];
    pilotHeaderImage(db, header);
    struct iovec piece = {header, kHeaderSize};
    if (pilotWritePieces(descriptor, &piece, 1)) return true;
    pilotReportFailure("Could not write the database file's header; error is %s\n");
    return false;
}

bool pilotWriteRecordList(int descriptor, const std::vector<PilotDBRecord*>& order, uint16_t count) {
    unsigned char entries[kEntrySize * kWriteBatch];
    uint32_t offset = static_cast<uint32_t>(kHeaderSize + kEntrySize * count);
    for (size_t first = 0; first < order.size(); first += kWriteBatch) {
        size_t batch = std::min(order.size() - first, kWriteBatch);
        for (size_t i = 0; i < batch; i++) {
            pilotPut32(entries + kEntrySize * i, offset);
            std::memcpy(entries + kEntrySize * i + 4, kEntryTail, 4);
            offset += order[first + i]->size;
        }
        struct iovec piece = {entries, kEntrySize * batch};
        if (!pilotWritePieces(descriptor, &piece, 1)) {
            pilotReportFailure("Could not write the database file's record list; error is %s\n");
            return false;
        }
    }
    return true;
}

bool pilotWriteRecords(int descriptor, const std::vector<PilotDBRecord*>& order, long& largest) {
    struct iovec pieces[kWriteBatch];
    for (size_t first = 0; first < order.size(); first += kWriteBatch) {
        size_t batch = std::min(order.size() - first, kWriteBatch);
        int used = 0;
        for (size_t i = 0; i < batch; i++) {
            PilotDBRecord* record = order[first + i];
            if (record->size > 0) pieces[used++] = {record->data.data(), record->size};
            largest = std::max<long>(largest, record->size);
        }
        if (!pilotWritePieces(descriptor, pieces, used)) {
            pilotReportFailure("Could not write a record to the database file; error is %s\n");
            return false;
        }
    }
    return true;
}

// Closes the temporary file and puts it in the database's place; false
// (reported, the temporary file removed) when either fails.
bool pilotReplace(int descriptor, const std::string& temporary, const std::string& path) {
    if (::close(descriptor) != 0) {
        pilotReportFailure("Could not write a record to the database file; error is %s\n");
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        std::printf("Could not write the database file '%s'; error is %s\n", path.c_str(),
                    CommonErrorText(saved).c_str());
        return false;
    }
    return true;
}

}  // namespace

bool PilotDBWriteDatabase(PilotDB* db) {
    if (db == nullptr) {
        std::printf("PilotDBWriteDatabase() -- database pointer is NULL!\n");
        return false;
    }
    std::vector<PilotDBRecord*> order = pilotWriteOrder(db);
    std::string temporary;
    int descriptor = pilotOpenForWriting(db->path, temporary);
    if (descriptor < 0) return false;
    const uint16_t count = static_cast<uint16_t>(order.size());
    if (!pilotWriteHeader(db, descriptor, count)) return pilotAbandon(descriptor, temporary);
    std::printf("\nStoring records ...\n");
    long largest = 0;
    if (!pilotWriteRecordList(descriptor, order, count) || !pilotWriteRecords(descriptor, order, largest))
        return pilotAbandon(descriptor, temporary);
    if (!pilotReplace(descriptor, temporary, db->path)) return false;
    std::printf("\nThe largest record was %ld bytes\n\n", largest);
    return true;
}

bool PilotDBWriteAndFree(PilotDB* db) {
    if (!PilotDBWriteDatabase(db)) return false;
    PilotDBFreeRecords(db->firstRecord);
    db->firstRecord = db->lastRecord = db->currentRecord = db->followingRecord = nullptr;
    delete db;
    return true;
}

void PilotDBFreeRecords(PilotDBRecord* first) {
    if (first == nullptr) {
        std::printf("PilotDBFreeRecords() -- record list is NULL\n");
        return;
    }
    while (first != nullptr) {
        PilotDBRecord* next = first->next;
        delete first;
        first = next;
    }
}

void PilotDBFree(PilotDB* db) {
    if (db == nullptr) return;
    if (db->firstRecord != nullptr) PilotDBFreeRecords(db->firstRecord);
    delete db;
}

namespace {

// Tools that print only their own output open quietly: without the reader's lines.
void pilotOpenSay(bool quiet, const char* format, ...) {
    if (quiet) return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

void pilotOpenFailure(bool quiet, const char* message) {
    if (!quiet) pilotReportFailure(message);
}

// A new, empty database for the file at path; nullptr (reported) when there
// is no memory for it.
PilotDB* pilotNewDatabase(const std::string& path, bool quiet) {
    PilotDB* db = new (std::nothrow) PilotDB;
    if (db != nullptr) {
        try {
            db->path = path;
        } catch (const std::bad_alloc&) {
            delete db;
            db = nullptr;
        }
    }
    if (db == nullptr) {
        errno = ENOMEM;
        pilotOpenFailure(quiet, "PilotDBOpen() -- failed to allocate memory for database; error is %s\n");
    }
    return db;
}

// The reading of one database file's records.
struct PilotReading {
    FILE* file = nullptr;
    bool quiet = false;
    long fileLength = 0;
    // A sound file's records do not overlap, so together they hold no more
    // bytes than the file; a damaged one may claim far more.
    long bytesRead = 0;
    std::vector<unsigned char> buffer;  // one record's bytes
};

// A read that comes up short at the end of the file sets no error number;
// it is reported as data that is not there.
void pilotShortRead(const PilotReading& reading) {
    if (!std::ferror(reading.file)) errno = ENODATA;
}

// Reads the record that runs from start to end into the database, then
// goes back to after (where the next record entry is); false (reported)
// when it cannot.
bool pilotReadRecord(PilotReading& reading, PilotDB* db, long start, long end, long after) {
    uint16_t size = static_cast<uint16_t>(end - start);
    if (std::fseek(reading.file, start, SEEK_SET) != 0) {
        pilotOpenSay(reading.quiet, "PilotDBOpen() -- failed to seek to %ld; error is %s\n", start,
                     CommonErrorText(errno).c_str());
        return false;
    }
    pilotOpenSay(reading.quiet, "next record size is %d\n", size);
    if (reading.bytesRead + size > reading.fileLength) {
        errno = EINVAL;
        pilotOpenFailure(reading.quiet, "PilotOpenDatabase() -- failed to read record; error is %s\n");
        return false;
    }
    if (size > reading.buffer.size()) reading.buffer.resize(size);
    if (size > 0 && std::fread(reading.buffer.data(), 1, size, reading.file) != size) {
        pilotShortRead(reading);
        pilotOpenFailure(reading.quiet, "PilotOpenDatabase() -- failed to read record; error is %s\n");
        return false;
    }
    reading.bytesRead += size;
    PilotDBAddRecord(db, reading.buffer.data(), size);
    if (after < 0 || std::fseek(reading.file, after, SEEK_SET) != 0) {
        pilotOpenFailure(reading.quiet,
                         "PilotOpenDatabase() -- failed to seek back to original position; error is %s\n");
        return false;
    }
    return true;
}

// Reads the header and the records it lists, as far as they can be read.
void pilotReadDatabase(PilotReading& reading, PilotDB* db) {
    unsigned char header[kHeaderSize];
    unsigned char entry[kEntrySize];
    errno = 0;
    if (std::fread(header, 1, kHeaderSize, reading.file) != kHeaderSize) {
        pilotShortRead(reading);
        pilotOpenFailure(reading.quiet, "PilotDBOpen() -- failed to read database header; error is %s\n");
        return;
    }
    pilotReadHeaderImage(db, header);
    int count = pilotGet16(db->numberOfRecords);
    pilotOpenSay(reading.quiet, "Number of records is %d\n", count);
    if (std::fread(entry, 1, kEntrySize, reading.file) != kEntrySize) return;
    long start = static_cast<long>(pilotGet32(entry));
    for (int i = 1; i <= count; i++) {
        long end = reading.fileLength;
        if (i < count) {
            if (std::fread(entry, 1, kEntrySize, reading.file) != kEntrySize) {
                pilotShortRead(reading);
                pilotOpenFailure(reading.quiet, "PilotDBOpenDatabase() -- failed to read record header; error is %s\n");
                return;
            }
            end = static_cast<long>(pilotGet32(entry));
            pilotOpenSay(reading.quiet, "Offset to next record is %ld\n", end);
        }
        if (!pilotReadRecord(reading, db, start, end, std::ftell(reading.file))) return;
        start = end;
    }
}

}  // namespace

PilotDB* PilotDBOpen(const std::string& path, bool quiet) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        pilotOpenSay(quiet, "PilotDBOpen() -- failed to open '%s'; error is %s\n", path.c_str(),
                     CommonErrorText(errno).c_str());
        return nullptr;
    }
    PilotDB* db = pilotNewDatabase(path, quiet);
    if (db != nullptr) {
        PilotReading reading;
        reading.file = file;
        reading.quiet = quiet;
        struct stat status;
        reading.fileLength = (::fstat(::fileno(file), &status) == 0) ? static_cast<long>(status.st_size) : 0;
        pilotReadDatabase(reading, db);
    }
    std::fclose(file);
    return db;
}

std::string PilotDBGetName(PilotDB* db) {
    const char* name = reinterpret_cast<const char*>(db->name);
    return std::string(name, strnlen(name, sizeof db->name));
}

const unsigned char* PilotDBGetType(PilotDB* db) { return db->type; }

const unsigned char* PilotDBGetCreator(PilotDB* db) { return db->creator; }

uint16_t PilotDBNumRecords(PilotDB* db) { return pilotGet16(db->numberOfRecords); }

namespace {

const unsigned char* pilotRecordBytes(PilotDBRecord* record, uint16_t* size) {
    if (record == nullptr) {
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    if (size != nullptr) *size = record->size;
    return record->data.empty() ? kNoBytes : record->data.data();
}

}  // namespace

const unsigned char* PilotDBFirstRecord(PilotDB* db, uint16_t* size) {
    db->currentRecord = db->firstRecord;
    db->followingRecord = db->currentRecord != nullptr ? db->currentRecord->next : nullptr;
    return pilotRecordBytes(db->currentRecord, size);
}

const unsigned char* PilotDBNextRecord(PilotDB* db, uint16_t* size) {
    db->currentRecord = db->followingRecord;
    db->followingRecord = db->currentRecord != nullptr ? db->currentRecord->next : nullptr;
    return pilotRecordBytes(db->currentRecord, size);
}

const unsigned char* PilotDBPreviousRecord(PilotDB* db, uint16_t* size) {
    PilotDBRecord* previous = db->currentRecord != nullptr ? db->currentRecord->previous : nullptr;
    return pilotRecordBytes(previous, size);
}

bool PilotDBDeleteRecord(PilotDB* db) {
    PilotDBRecord* record = db->currentRecord;
    if (record == nullptr) return false;
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else
        db->firstRecord = record->next;
    if (record->next != nullptr)
        record->next->previous = record->previous;
    else
        db->lastRecord = record->previous;
    db->currentRecord = record->previous;
    db->followingRecord = record->next;
    delete record;
    // The count is zero until the database was written or read; it does not
    // wrap round below that.
    uint16_t count = pilotGet16(db->numberOfRecords);
    if (count > 0) pilotPut16(db->numberOfRecords, count - 1);
    return true;
}

void PilotDBSetName(PilotDB* db, const std::string& name) { pilotPutName(db, name); }

namespace {

// A 4-byte header field shown in a message: control bytes as "?".
std::string pilotShownCode(const unsigned char* field) {
    std::string text;
    for (size_t i = 0; i < 4; i++) text += (field[i] >= 0x20 && field[i] < 0x7F) ? char(field[i]) : '?';
    return text;
}

}  // namespace

PilotDBFileResult PilotDBReadFile(const std::string& path, PilotDB*& db, std::string& why) {
    db = nullptr;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        why = std::strerror(errno);
        return PILOTDB_FILE_UNREADABLE;
    }
    if (S_ISDIR(status.st_mode)) {
        why = "it is a directory";
        return PILOTDB_FILE_UNREADABLE;
    }
    if (static_cast<size_t>(status.st_size) < kHeaderSize) {
        why = "it is shorter than the 78-byte header of a database";
        return PILOTDB_FILE_NOT_A_DATABASE;
    }
    errno = 0;
    PilotDB* opened = PilotDBOpen(path, true);
    if (opened == nullptr) {
        why = std::strerror(errno != 0 ? errno : EIO);
        return PILOTDB_FILE_UNREADABLE;
    }
    if (std::memcmp(opened->type, "DATA", 4) != 0 || std::memcmp(opened->creator, "LFCV", 4) != 0) {
        why = "its type and creator are '" + pilotShownCode(opened->type) + "' and '" +
              pilotShownCode(opened->creator) + "', not 'DATA' and 'LFCV'";
        PilotDBFree(opened);
        return PILOTDB_FILE_NOT_A_DATABASE;
    }
    db = opened;
    return PILOTDB_FILE_READ;
}

std::string PilotDBListDamage(PilotDB* db) {
    size_t read = 0;
    for (PilotDBRecord* record = db->firstRecord; record != nullptr; record = record->next) ++read;
    size_t declared = PilotDBNumRecords(db);
    if (read >= declared) return std::string();
    return "the record list is damaged: only " + std::to_string(read) + " of its " + std::to_string(declared) +
           " records could be read";
}
