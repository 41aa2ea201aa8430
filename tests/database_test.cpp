// The database file: header bytes, record entries and order, the safe
// replacement of an existing file, reading back (also damaged files), and
// the walking accessors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>

#include "database/database.h"
#include "tests/test_util.h"

namespace {

// Builds a record as the key, one zero byte, then fill bytes up to size; a key that already fills
// the size gets no padding, so Record("e", 0) is "e\0", two bytes, and Record("a", 100, 'a') is
// "a\0" plus 98 'a' bytes.
std::string Record(const std::string& key, size_t size, char fill = '.') {
    std::string bytes = key;
    bytes += '\0';
    if (bytes.size() < size) bytes += std::string(size - bytes.size(), fill);
    return bytes;
}

// Makes an in-memory database with creator "LFCV" and type "DATA" and adds the records in the
// given order; each size is passed as a 16-bit value.
PilotDB* Build(const std::string& path, const std::string& name, const std::vector<std::string>& records) {
    PilotDB* db = PilotDBCreate(path, "LFCV", "DATA", name, 0, 0, 0);
    for (const std::string& record : records)
        PilotDBAddRecord(db, reinterpret_cast<const unsigned char*>(record.data()),
                         static_cast<uint16_t>(record.size()));
    return db;
}

// Writes and releases a database; returns what was printed.
std::string WriteAll(const std::string& path, const std::string& name, const std::vector<std::string>& records,
                     bool* written = nullptr) {
    // Only the write is captured, so the returned text holds what PilotDBWriteAndFree printed and
    // nothing from building.
    PilotDB* db = Build(path, name, records);
    CaptureStdout capture;
    bool ok = PilotDBWriteAndFree(db);
    std::string output = capture.Finish();
    // A failed write leaves the database allocated (the file-size-limit test writes the same
    // pointer again afterwards), so it is freed here.
    if (!ok) PilotDBFree(db);
    if (written != nullptr) *written = ok;
    return output;
}

// Reads a big-endian 32-bit value at the given offset; each char goes through uint8_t first so
// bytes above 0x7F do not sign-extend, e.g. bytes 0, 0, 1, 146 give 402.
uint32_t Get32(const std::string& file, size_t at) {
    return (uint32_t(uint8_t(file[at])) << 24) | (uint32_t(uint8_t(file[at + 1])) << 16) |
           (uint32_t(uint8_t(file[at + 2])) << 8) | uint8_t(file[at + 3]);
}

// The records of a file, read with the reader, in file order.
std::vector<std::string> ReadRecords(const std::string& path) {
    // PilotDBOpen returns null for a file it cannot open or whose header it cannot read, and this
    // then yields an empty list; otherwise First and Next are walked until Next returns null.
    PilotDB* db = PilotDBOpen(path);
    std::vector<std::string> records;
    if (db != nullptr) {
        uint16_t size = 0;
        for (const unsigned char* bytes = PilotDBFirstRecord(db, &size); bytes != nullptr;
             bytes = PilotDBNextRecord(db, &size))
            records.emplace_back(reinterpret_cast<const char*>(bytes), size);
        PilotDBFree(db);
    }
    return records;
}

// The same, with what the reader printed.
std::vector<std::string> ReadBack(const std::string& path, std::string* output = nullptr) {
    CaptureStdout capture;
    std::vector<std::string> records = ReadRecords(path);
    std::string text = capture.Finish();
    if (output != nullptr) *output = text;
    return records;
}

// Sorted, because directory_iterator gives no fixed order and tests compare the whole list to show
// no temporary file is left.
std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(PilotDBWrite, HeaderEntriesAndLargestFirst) {
    TempDir dir;
    std::string path = dir / "html.pdb";
    std::string a = Record("a", 100, 'a'), b = Record("b", 300, 'b'), c = Record("c", 200, 'c');
    std::string output = WriteAll(path, "Index.htm", {a, b, c});
    // Storing prints a progress line and then the size of the largest record, here b at 300 bytes.
    EXPECT_EQ("\nStoring records ...\n\nThe largest record was 300 bytes\n\n", output);

    // The name field is 32 bytes: the 9 characters of "Index.htm" and 23 zeros.
    std::string expected = "Index.htm" + std::string(23, '\0');
    // Four zero bytes, then the same fixed four bytes twice.
    expected += Bytes({0, 0, 0, 0, 0x06, 0xD1, 0x44, 0xAE, 0x06, 0xD1, 0x44, 0xAE});
    // 16 zeros, type then creator, 8 zeros and the big-endian record count 3; the header ends at
    // byte 78 (32 + 12 + 16 + 4 + 4 + 8 + 2).
    expected += std::string(16, '\0') + "DATA" + "LFCV" + std::string(8, '\0') + Bytes({0, 3});
    // Each entry is a 4-byte offset and the same fixed four bytes; the first record starts after
    // three 8-byte entries, at 78 + 24 = 102.
    expected += Bytes({0, 0, 0, 102, 0x40, 0x6F, 0x80, 0x00});
    expected += Bytes({0, 0, 1, 146, 0x40, 0x6F, 0x80, 0x00});  // 402
    expected += Bytes({0, 0, 2, 90, 0x40, 0x6F, 0x80, 0x00});   // 602
    // Records are stored largest first, b (300) then c (200) then a (100), which is why the
    // offsets run 102, 402, 602.
    expected += b + c + a;
    EXPECT_EQ(Hex(expected), Hex(ReadFile(path)));
}

TEST(PilotDBWrite, NamedRecordsFirstThenBySizeStable) {
    TempDir dir;
    std::string path = dir / "order.pdb";
    std::vector<std::string> records = {
        Record("big", 500),                       // 0
        Record("first@@[a.htm]", 50),             // 1 named
        Record("tie-one", 120),                   // 2
        Record("second@@[b.htm]", 40),            // 3 named
        std::string("key\0@@hidden", 12) + std::string(108, '.'),  // 4: "@@" after the key: not named
        Record("tie-two", 120),                   // 5
        std::string("no zero @@ at all"),         // 6: no terminator, "@@" counts
    };
    WriteAll(path, "order", records);
    // Named records (with "@@" before the first zero, or anywhere when there is no zero) come
    // first in input order: 1, 3, 6; the rest go largest first, and the three 120-byte records 2,
    // 4 and 5 keep their input order.
    std::vector<std::string> expected = {records[1], records[3], records[6], records[0],
                                         records[2], records[4], records[5]};
    std::string file = ReadFile(path);
    // Bytes 76 and 77 hold the record count, here 7.
    ASSERT_EQ(Bytes({0, 7}), file.substr(76, 2));
    // Data starts after seven 8-byte entries, at byte 134, and each later offset adds the previous
    // record's size.
    uint32_t offset = 78 + 8 * 7;
    std::string data;
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(offset, Get32(file, 78 + 8 * i)) << "entry " << i;
        offset += expected[i].size();
        data += expected[i];
    }
    EXPECT_EQ(Hex(data), Hex(file.substr(78 + 8 * 7)));
    EXPECT_EQ(expected, ReadBack(path));
}

TEST(PilotDBWrite, OrderEqualsRepeatedSelectionOnManyRecords) {
    // The order must be exactly what picking the first "@@" record, else the
    // first largest one, again and again would give.
    std::mt19937 random(11);
    std::vector<std::string> records;
    for (int i = 0; i < 2000; i++) {
        // About one key in five contains "@@", and every key ends before the zero that Record
        // appends.
        std::string key = (random() % 5 == 0 ? "t@@[" : "t::[") + std::to_string(i) + "]";
        // Padding of 0 to 39 bytes over 2000 records gives many equal sizes, so the tie order gets
        // tested.
        records.push_back(Record(key, key.size() + 1 + random() % 40));  // many equal sizes
    }
    std::vector<bool> taken(records.size(), false);
    std::vector<std::string> expected;
    for (size_t round = 0; round < records.size(); round++) {
        // records.size() stands for "nothing picked yet".
        size_t pick = records.size();
        // First pass: the earliest untaken record with "@@" before its terminator; find returns
        // npos when "@@" is absent, which is never below the position of the zero.
        for (size_t i = 0; i < records.size() && pick == records.size(); i++)
            if (!taken[i] && records[i].find("@@") < records[i].find('\0')) pick = i;
        for (size_t i = 0; i < records.size() && pick == records.size(); i++)
            if (!taken[i]) pick = i;
        // With no named record left, the largest untaken record wins; the strict > keeps the
        // earliest one among equal sizes.
        if (!(records[pick].find("@@") < records[pick].find('\0')))
            for (size_t i = 0; i < records.size(); i++)
                if (!taken[i] && records[i].size() > records[pick].size()) pick = i;
        taken[pick] = true;
        expected.push_back(records[pick]);
    }
    TempDir dir;
    WriteAll(dir / "many.pdb", "many", records);
    EXPECT_TRUE(expected == ReadBack(dir / "many.pdb"));
}

TEST(PilotDBWrite, NameIsCutTo31Characters) {
    TempDir dir;
    WriteAll(dir / "long.pdb", std::string(40, 'N'), {});
    // A 40-character name is stored as 31 characters and a zero.
    EXPECT_EQ(std::string(31, 'N') + '\0', ReadFile(dir / "long.pdb").substr(0, 32));
    PilotDB* db = PilotDBCreate(dir / "x.pdb", "LFCV", "DATA", "short", 0, 0, 0);
    EXPECT_EQ(std::string("short") + std::string(27, '\0'), std::string(reinterpret_cast<char*>(db->name), 32));
    // Setting a 33-character name also cuts it to 31 characters plus a zero.
    PilotDBSetName(db, std::string(31, 'x') + "yz");
    EXPECT_EQ(std::string(31, 'x') + '\0', std::string(reinterpret_cast<char*>(db->name), 32));
    // A shorter name zeros the rest of the field, so no byte of the old name remains.
    PilotDBSetName(db, "ab");
    EXPECT_EQ(std::string("ab") + std::string(30, '\0'), std::string(reinterpret_cast<char*>(db->name), 32));
    // Creator and type are four bytes each with no terminator, so exactly four are taken from
    // each.
    EXPECT_EQ("LFCVDATA", std::string(reinterpret_cast<const char*>(PilotDBGetCreator(db)), 4) +
                              std::string(reinterpret_cast<const char*>(PilotDBGetType(db)), 4));
    PilotDBFree(db);
}

TEST(PilotDBWrite, EmptyDatabaseIs78Bytes) {
    TempDir dir;
    std::string path = dir / "empty.pdb";
    WriteFile(path, std::string(5000, 'x'));  // an existing file is replaced, not appended to
    bool written = false;
    std::string output = WriteAll(path, "e", {}, &written);
    EXPECT_TRUE(written);
    // Writing frees the database, and an empty record list makes the free print its message.
    EXPECT_EQ("\nStoring records ...\n\nThe largest record was 0 bytes\n\n"
              "PilotDBFreeRecords() -- record list is NULL\n",
              output);
    std::string file = ReadFile(path);
    // With no records the file is the 78-byte header alone, and it replaced the 5000-byte file.
    ASSERT_EQ(78u, file.size());
    EXPECT_EQ(Bytes({0, 0}), file.substr(76, 2));
    // Only the target is in the directory afterwards.
    EXPECT_EQ(std::vector<std::string>{"empty.pdb"}, Entries(dir.path()));
}

TEST(PilotDBWrite, NoDatabase) {
    CaptureStdout capture;
    // A null database is refused with false and a message.
    EXPECT_FALSE(PilotDBWriteAndFree(nullptr));
    EXPECT_EQ("PilotDBWriteDatabase() -- database pointer is NULL!\n", capture.Finish());
}

TEST(PilotDBWrite, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    // The directory of the target does not exist.
    bool written = true;
    std::string output = WriteAll(dir / "missing/html.pdb", "m", {Record("a", 10)}, &written);
    EXPECT_FALSE(written);
    EXPECT_EQ("Could not write the database file '" + (dir / "missing/html.pdb") +
                  "'; error is No such file or directory\n",
              output);

    // The target is a directory: it stays, and nothing is left beside it.
    std::filesystem::create_directory(dir / "taken.pdb");
    // A directory at the target path makes the write fail with EISDIR.
    output = WriteAll(dir / "taken.pdb", "t", {Record("a", 10)}, &written);
    EXPECT_FALSE(written);
    EXPECT_EQ("Could not write the database file '" + (dir / "taken.pdb") +
                  "'; error is Is a directory\n",
              output);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.pdb"));

    // Writing fails halfway (the file size limit is hit): the old database
    // is still there, whole, and the partial file is gone.
    std::string path = dir / "html.pdb";
    WriteFile(path, "old database");
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    // With SIGXFSZ ignored, passing the file size limit makes the write call fail with EFBIG
    // instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // The 5000-byte record passes the 1000-byte limit, so the failure comes while the records are
    // stored.
    PilotDB* db = Build(path, "h", {Record("a", 5000), Record("b", 100)});
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    CaptureStdout capture;
    written = PilotDBWriteAndFree(db);
    output = capture.Finish();
    // The limit is put back before any check, so later file writes in the test are not cut.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ("\nStoring records ...\nCould not write a record to the database file; error is File too large\n",
              output);
    // The old content is intact, so the write went to a separate file that was never put in place.
    EXPECT_EQ("old database", ReadFile(path));
    EXPECT_EQ((std::vector<std::string>{"html.pdb", "taken.pdb"}), Entries(dir.path()));

    // The same database in memory can still be written once the limit is gone.
    CaptureStdout again;
    // The failed write left the database whole in memory; this write succeeds and frees it.
    EXPECT_TRUE(PilotDBWriteAndFree(db));
    again.Finish();
    // 78 header bytes, two 8-byte entries and 5000 + 100 record bytes.
    EXPECT_EQ(78u + 16 + 5100, ReadFile(path).size());
}

// More records than one write call takes (some empty) come out whole, in
// the write order; a write that fails is reported by the step whose bytes
// could not be written: the header, the record list or the records.
TEST(PilotDBWrite, ManyRecordsAndTheStepThatFailed) {
    TempDir dir;
    std::string path = dir / "html.pdb";
    std::vector<std::string> records;
    for (size_t i = 0; i < 2500; i++)
        records.push_back(i % 500 == 7 ? std::string() : Record("r" + std::to_string(i), 1 + i % 300, 'a' + i % 26));
    bool written = false;
    WriteAll(path, "many", records, &written);
    ASSERT_TRUE(written);
    std::vector<std::string> expected = records;
    // No key has "@@", so the expected order is by size alone, largest first, with equal sizes in
    // input order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string file = ReadFile(path);
    // The file is the header, one 8-byte entry per record and every record byte.
    size_t total = 78 + 8 * records.size();
    for (const std::string& record : records) total += record.size();
    ASSERT_EQ(total, file.size());
    size_t at = 78 + 8 * records.size();
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_EQ(at, Get32(file, 78 + 8 * i)) << i;
        ASSERT_EQ(expected[i], file.substr(at, expected[i].size())) << i;
        at += expected[i].size();
    }

    // The limits fall in each step: 50 is inside the 78-byte header, 90 inside the list that ends
    // at 94, and 100 inside the first, 500-byte record.
    const struct {
        rlim_t limit;
        const char* output;
    } failures[] = {
        {50, "Could not write the database file's header; error is File too large\n"},
        {90, "\nStoring records ...\nCould not write the database file's record list; error is File "
             "too large\n"},
        {100, "\nStoring records ...\nCould not write a record to the database file; error is File too large\n"},
    };
    signal(SIGXFSZ, SIG_IGN);
    for (const auto& failure : failures) {
        PilotDB* db = Build(path, "h", {Record("a", 500), Record("b", 100)});
        struct rlimit saved;
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
        struct rlimit small = saved;
        small.rlim_cur = failure.limit;
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        CaptureStdout capture;  // its file fills only once the limit is gone
        written = PilotDBWriteAndFree(db);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::string output = capture.Finish();
        EXPECT_FALSE(written);
        EXPECT_EQ(failure.output, output) << failure.limit;
        // A failed write does not free the database, so it is freed here.
        PilotDBFree(db);
        // Each failure leaves the full file from the first write in place, at its first size.
        EXPECT_EQ(total, ReadFile(path).size());
        EXPECT_EQ((std::vector<std::string>{"html.pdb"}), Entries(dir.path()));
    }
}

TEST(PilotDBOpen, ReadsBackWhatWasWritten) {
    TempDir dir;
    std::string path = dir / "html.pdb";
    std::string a = Record("a@@[a]", 10), b = Record("b", 300), c = Record("c", 200), e = Record("e", 0);
    WriteAll(path, "round", {a, b, c, e});
    std::string output;
    std::vector<std::string> records = ReadBack(path, &output);
    // The named record a comes first, then b, c and the two-byte e by size.
    EXPECT_EQ((std::vector<std::string>{a, b, c, e}), records);
    // Each record but the last gets its size from the next record's offset minus its own (120 -
    // 110 = 10); the last runs to the end of the file, 622 - 620 = 2.
    EXPECT_EQ("Number of records is 4\n"
              "Offset to next record is 120\nnext record size is 10\n"
              "Offset to next record is 420\nnext record size is 300\n"
              "Offset to next record is 620\nnext record size is 200\n"
              "next record size is 2\n",
              output);

    CaptureStdout capture;
    // A missing file yields null and the system error text.
    EXPECT_EQ(nullptr, PilotDBOpen(dir / "none.pdb"));
    EXPECT_EQ("PilotDBOpen() -- failed to open '" + (dir / "none.pdb") + "'; error is No such file or directory\n",
              capture.Finish());
}

TEST(PilotDBOpen, DamagedFiles) {
    TempDir dir;
    std::string path = dir / "good.pdb";
    WriteAll(path, "good", {Record("one", 40), Record("two", 30), Record("three", 20)});
    std::string good = ReadFile(path);
    // Rewrites the big-endian record count in bytes 76 and 77.
    auto withCount = [&good](int count) {
        std::string file = good;
        file[76] = static_cast<char>(count >> 8);
        file[77] = static_cast<char>(count);
        return file;
    };
    // Rewrites the 4-byte big-endian offset of one entry; entry i starts at byte 78 + 8i.
    auto withOffset = [&good](int entry, uint32_t offset) {
        std::string file = good;
        for (int i = 0; i < 4; i++) file[78 + 8 * entry + i] = static_cast<char>(offset >> (24 - 8 * i));
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
        size_t records;
        std::string lastLine;
    } cases[] = {
        {"truncated header", good.substr(0, 50), 0,
         "PilotDBOpen() -- failed to read database header; error is No data available"},
        {"header only", good.substr(0, 78), 0, "Number of records is 3"},
        {"entries cut", good.substr(0, 90), 0,
         "PilotDBOpenDatabase() -- failed to read record header; error is No data available"},
        {"count larger than the entries", withCount(60000), 2,
         "PilotOpenDatabase() -- failed to read record; error is Invalid argument"},
        {"last record cut", good.substr(0, good.size() - 5), 3, "next record size is 15"},
        {"offset past the end", withOffset(1, 0x7FFFFFF0), 0,
         "PilotOpenDatabase() -- failed to read record; error is Invalid argument"},
        {"offsets out of order", withOffset(2, 60), 1,
         "PilotOpenDatabase() -- failed to read record; error is Invalid argument"},
    };
    // The good file is 192 bytes with records at 102, 142 and 172; each case expects the records
    // returned before the reader stopped and the last line it printed, e.g. cutting 5 bytes leaves
    // the last record 15 bytes.
    for (const Case& c : cases) {
        WriteFile(dir / "bad.pdb", c.file);
        std::string output;
        std::vector<std::string> records = ReadBack(dir / "bad.pdb", &output);
        EXPECT_EQ(c.records, records.size()) << c.what << "\n" << output;
        // Drops the trailing newline and keeps the text after the last remaining newline; with no
        // newline, rfind gives npos and npos + 1 is 0, so the whole text is kept.
        std::string last = output.substr(0, output.size() - 1);
        last = last.substr(last.rfind('\n') + 1);
        EXPECT_EQ(c.lastLine, last) << c.what << "\n" << output;
    }

    // Entries that all point at the same large span would make many copies of
    // it; the reader stops once the records claim more than the file holds.
    std::string overlapping = good.substr(0, 76) + Bytes({0xFF, 0xFF});
    // All 65535 entries point at byte 78, so each would claim the bytes from there to the next
    // entry's offset.
    for (int i = 0; i < 65535; i++) overlapping += Bytes({0, 0, 0, 78, 0x40, 0x6F, 0x80, 0});
    overlapping += std::string(70000, 'x');
    WriteFile(dir / "bad.pdb", overlapping);
    std::vector<std::string> records = ReadBack(dir / "bad.pdb");
    size_t total = 0;
    for (const std::string& record : records) total += record.size();
    // The records read, however many, hold no more bytes in all than the file.
    EXPECT_LE(total, overlapping.size());
}

TEST(PilotDBOpen, SurvivesRandomDamage) {
    TempDir dir;
    std::string path = dir / "good.pdb";
    std::vector<std::string> records;
    // Twelve named records, 20 to 97 bytes, so the file order is the input order.
    for (int i = 0; i < 12; i++) records.push_back(Record("k@@[" + std::to_string(i) + "]", 20 + i * 7));
    WriteAll(path, "fuzz", records);
    std::string good = ReadFile(path);
    // Memory-backed when the system has it: 1,500 small files on a disk are slow.
    std::string bad = std::filesystem::is_directory("/dev/shm")
                          ? "/dev/shm/leafdb-damage-" + std::to_string(getpid()) + ".pdb"
                          : dir / "bad.pdb";
    std::mt19937 random(5);
    // The reader's messages for 1500 damaged files are captured and never checked.
    CaptureStdout quiet;
    for (int round = 0; round < 1500; round++) {
        std::string file = good;
        for (int flips = 1 + random() % 6; flips > 0; flips--)
            file[random() % std::min<size_t>(file.size(), 78 + 8 * 12 + 8)] = static_cast<char>(random());
        // Every third round also cuts the file to a random shorter length, possibly to nothing.
        if (round % 3 == 0) file.resize(random() % file.size());
        WriteFile(bad, file);
        size_t total = 0;
        for (const std::string& record : ReadRecords(bad)) total += record.size();
        EXPECT_LE(total, file.size()) << "round " << round;
    }
    // The /dev/shm file lies outside the temporary directory, so it is removed here.
    std::filesystem::remove(bad);
}

TEST(PilotDBAccessors, WalkAndDelete) {
    TempDir dir;
    std::string path = dir / "walk.pdb";
    WriteAll(path, "walk", {"A", "BB", "CCC", "DDDD"});  // written largest first: DDDD CCC BB A
    CaptureStdout quiet;
    PilotDB* db = PilotDBOpen(path);
    quiet.Finish();
    ASSERT_NE(nullptr, db);
    EXPECT_EQ(4, PilotDBNumRecords(db));
    auto text = [](const unsigned char* bytes, const uint16_t& size) {
        return bytes == nullptr ? std::string("(none)") : std::string(reinterpret_cast<const char*>(bytes), size);
    };
    // Starts at 99 so the check below shows that a failed move sets the size to 0.
    uint16_t size = 99;
    EXPECT_EQ("(none)", text(PilotDBPreviousRecord(db, &size), size));  // no current record
    EXPECT_EQ(0, size);
    // Deleting with no current record fails.
    EXPECT_FALSE(PilotDBDeleteRecord(db));
    EXPECT_EQ("DDDD", text(PilotDBFirstRecord(db, &size), size));
    // At the first record Previous returns null and keeps DDDD current, so Next then reaches CCC.
    EXPECT_EQ("(none)", text(PilotDBPreviousRecord(db, &size), size));
    EXPECT_EQ("CCC", text(PilotDBNextRecord(db, &size), size));
    // Previous returns the record before the current one without moving, so CCC stays current and
    // is the one deleted.
    EXPECT_EQ("DDDD", text(PilotDBPreviousRecord(db, &size), size));
    EXPECT_EQ("DDDD", text(PilotDBPreviousRecord(db, &size), size));  // does not move
    EXPECT_TRUE(PilotDBDeleteRecord(db));                              // CCC goes
    EXPECT_EQ(3, PilotDBNumRecords(db));
    // After the delete, Next goes on to BB, the record after the deleted one.
    EXPECT_EQ("BB", text(PilotDBNextRecord(db, &size), size));
    EXPECT_EQ("DDDD", text(PilotDBPreviousRecord(db, &size), size));
    EXPECT_EQ("A", text(PilotDBNextRecord(db, &size), size));
    EXPECT_TRUE(PilotDBDeleteRecord(db));                              // the last goes
    // Deleting the last record leaves nothing after the position, so Next gives null and a size of
    // 0.
    EXPECT_EQ("(none)", text(PilotDBNextRecord(db, &size), size));
    EXPECT_EQ(0, size);
    EXPECT_EQ("DDDD", text(PilotDBFirstRecord(db, &size), size));
    EXPECT_TRUE(PilotDBDeleteRecord(db));                              // the first goes
    // After the first record is deleted, Next returns the new first record, BB.
    EXPECT_EQ("BB", text(PilotDBNextRecord(db, &size), size));
    EXPECT_EQ("(none)", text(PilotDBPreviousRecord(db, &size), size));
    EXPECT_EQ(1, PilotDBNumRecords(db));
    // Only BB is left, so the list's first and last records are the same.
    EXPECT_EQ(db->firstRecord, db->lastRecord);
    PilotDBFree(db);

    // A database never written counts zero records, and stays at zero.
    PilotDB* fresh = Build(dir / "fresh.pdb", "f", {"x"});
    // The count comes from an opened or written file, not from the added records, so it is 0 here.
    EXPECT_EQ(0, PilotDBNumRecords(fresh));
    PilotDBFirstRecord(fresh, &size);
    // Deleting the only added record empties the list, and the count stays at 0.
    EXPECT_TRUE(PilotDBDeleteRecord(fresh));
    EXPECT_EQ(0, PilotDBNumRecords(fresh));
    EXPECT_EQ(nullptr, fresh->firstRecord);
    EXPECT_EQ(nullptr, fresh->lastRecord);
    PilotDBFree(fresh);

    CaptureStdout capture;
    // Freeing a null record list only prints a message.
    PilotDBFreeRecords(nullptr);
    EXPECT_EQ("PilotDBFreeRecords() -- record list is NULL\n", capture.Finish());
}
