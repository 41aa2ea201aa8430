// load.cpp -- reads a database file for the preview: the header and every
// record through the database module's reader (quiet), each record split
// into key and body, compressed bodies expanded with the module's decoder,
// and each body drawn. Whatever is damaged is noted on its record and the
// rest is still read.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "database/database.h"
#include "preview/preview.h"

void PreviewSplitKey(PreviewRecord& record) {
    const std::string& key = record.key;
    record.title = key;
    record.path.clear();
    record.named = record.followed = false;
    if (key.size() < 4 || key.back() != ']') return;
    // The last separator: titles are free text, paths are file names.
    size_t named = key.rfind("@@[");
    size_t followed = key.rfind("::[");
    size_t at = named;
    if (at == std::string::npos || (followed != std::string::npos && followed > at)) at = followed;
    if (at == std::string::npos) return;
    record.named = at == named;
    record.followed = !record.named;
    record.title = key.substr(0, at);
    record.path = key.substr(at + 3, key.size() - at - 4);
}

void PreviewReadRecord(const unsigned char* bytes, size_t size, PreviewRecord& record) {
    record.recordSize = size;
    PilotDBDocumentRecord parts;
    if (!PilotDBSplitRecord(bytes, size, parts)) {
        record.document = false;
        record.problems.push_back("not a document record: no key, body length and body in its " +
                                  std::to_string(size) + " bytes");
        return;
    }
    record.document = true;
    record.key = parts.key;
    PreviewSplitKey(record);
    record.compressed = parts.compressed;
    record.storedLength = parts.declaredLength;

    // The body is what the length field gives, as far as the record holds it.
    size_t declared = static_cast<size_t>(parts.declaredLength);
    size_t held = std::min(parts.bodyBytes, declared);
    bool cut = false;
    if (parts.bodyBytes < declared) {
        cut = true;
        record.problems.push_back("body cut short: the record holds " + std::to_string(parts.bodyBytes) +
                                  " of its " + std::to_string(declared) + " bytes");
    } else if (parts.bodyBytes > declared) {
        record.problems.push_back(std::to_string(parts.bodyBytes - declared) +
                                  " bytes after the body that its length gives");
    }
    if (record.compressed) {
        size_t whole = DecompressBytes(parts.body, held, record.body);
        if (whole < held) {
            cut = true;
            record.problems.push_back("compressed body does not expand: bad code at byte " +
                                      std::to_string(whole) + " of " + std::to_string(held));
        }
    } else {
        record.body.assign(parts.body, parts.body + held);
    }

    PreviewDraw(record.body.data(), record.body.size(), record.drawing);
    const PreviewDrawing& drawing = record.drawing;
    // A body that is cut off lacks its ITEM_EOT as a matter of course.
    if (drawing.damaged && !(cut && drawing.damageOffset == record.body.size()))
        record.problems.push_back("damaged stream at byte " + std::to_string(drawing.damageOffset) +
                                  ": " + drawing.damage);
}

PreviewLoadResult PreviewLoad(const std::string& file, PreviewDatabase& database, std::string& why) {
    database = PreviewDatabase{};
    database.file = file;
    PilotDB* db = nullptr;
    switch (PilotDBReadFile(file, db, why)) {
        case PILOTDB_FILE_UNREADABLE: return PREVIEW_UNREADABLE;
        case PILOTDB_FILE_NOT_A_DATABASE: return PREVIEW_NOT_A_DATABASE;
        case PILOTDB_FILE_READ: break;
    }
    database.name = PilotDBGetName(db);
    database.declaredRecords = PilotDBNumRecords(db);
    database.listProblem = PilotDBListDamage(db);

    // Each record is drawn into the same line and piece arrays, which it
    // hands on to the next: its page draws it again, so only what the index
    // and the links need is kept, and a large database costs no more than
    // its bodies.
    std::vector<PreviewLine> lines;
    std::vector<PreviewPiece> pieces;
    uint16_t size = 0;
    for (const unsigned char* bytes = PilotDBFirstRecord(db, &size); bytes != nullptr;
         bytes = PilotDBNextRecord(db, &size)) {
        database.records.emplace_back();
        PreviewRecord& record = database.records.back();
        record.number = static_cast<int>(database.records.size());
        record.drawing.lines.swap(lines);
        record.drawing.pieces.swap(pieces);
        PreviewReadRecord(bytes, size, record);
        record.drawing.lines.swap(lines);
        record.drawing.pieces.swap(pieces);
    }
    PilotDBFree(db);
    PreviewResolveLinks(database);
    return PREVIEW_LOADED;
}
