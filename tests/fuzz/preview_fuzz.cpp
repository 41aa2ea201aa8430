// preview_fuzz.cpp -- any bytes as a record body, through everything leafview
// does with it: the record read (plain, or compressed when the first byte is
// odd), the stream drawn, its links resolved against itself and a second
// record, and both the record's page and the index page written out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "preview/preview.h"

namespace {

void fuzzAddRecord(PreviewDatabase& database, const std::string& key, const std::string& body, bool compressed) {
    std::string bytes = key + '\0' + (compressed ? "X" : "") + std::to_string(body.size()) + '\0' + body;
    database.records.emplace_back();
    PreviewRecord& record = database.records.back();
    record.number = static_cast<int>(database.records.size());
    PreviewReadRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), record);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool compressed = (data[0] & 1) != 0;

    // The drawing alone must hold together: every piece lies on a line, and
    // every link index is a link.
    PreviewDrawing drawing;
    PreviewDraw(reinterpret_cast<const unsigned char*>(body.data()), body.size(), drawing);
    int height = 0;
    size_t pieces = 0;
    for (const PreviewLine& line : drawing.lines) {
        if (line.top != height || line.height <= 0 || line.firstPiece != pieces) __builtin_trap();
        height += line.height;
        pieces += line.pieceCount;
    }
    if (height != drawing.height || pieces != drawing.pieces.size()) __builtin_trap();
    for (const PreviewPiece& piece : drawing.pieces) {
        if (piece.link >= static_cast<int>(drawing.links.size())) __builtin_trap();
        if (piece.anchor >= static_cast<int>(drawing.anchors.size())) __builtin_trap();
        if (piece.text + piece.length > body.size()) __builtin_trap();
    }

    PreviewDatabase database;
    database.file = "fuzz.pdb";
    database.name = "fuzz";
    fuzzAddRecord(database, "Fuzz@@[index.htm]", body, compressed);
    fuzzAddRecord(database, "Fuzz::[b.htm]", std::string("\x05\x06\0\x01\"a\"\0\0\x07x\0\x02", 13), false);
    PreviewResolveLinks(database);
    size_t total = 0;
    for (size_t i = 0; i < database.records.size(); ++i) total += PreviewRecordPage(database, i).size();
    total += PreviewIndexPage(database).size();
    total += static_cast<size_t>(PreviewCheck(database));
    if (total == 0) __builtin_trap();
    return 0;
}
