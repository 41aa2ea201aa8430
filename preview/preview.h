// preview.h -- leafview: draws every record of a database the way the
// handheld's viewer lays it out, as self-contained web pages (one SVG drawing
// per record, in handheld pixels) with working links between records, and
// checks every link.
//
// The work runs in four steps over plain records: PreviewLoad reads the file
// (with the database module's reader and decoder), PreviewDraw walks each
// record's rendered-item stream into lines and pieces, PreviewResolveLinks
// finds the record each link leads to, and PreviewWrite writes the pages
// (or PreviewCheck lists what is wrong).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// ---- One record drawn ----

enum PreviewPieceKind { PREVIEW_TEXT, PREVIEW_RULE, PREVIEW_TARGET };

// Something drawn on a line: a text run, a rule, or a named anchor (a place
// that a fragment can lead to; it draws nothing). Plain values only: a text
// run names its bytes by their place in the stream, so a drawing of
// thousands of pieces costs one array.
struct PreviewPiece {
    PreviewPieceKind kind = PREVIEW_TEXT;
    int x = 0;               // pen position in handheld pixels (0 to 255)
    int width = 0;           // text width from the font tables, or rule width
    int font = 0;            // font id in effect (text)
    bool underline = false;
    bool strike = false;
    int link = -1;           // index into PreviewDrawing::links, -1 outside a link
    int anchor = -1;         // index into PreviewDrawing::anchors (named anchor)
    size_t text = 0;         // offset of the text's bytes in the stream
    size_t length = 0;       // and their number
};

// A line: its pieces are pieces[firstPiece] onwards, pieceCount of them.
struct PreviewLine {
    int top = 0;             // y of the line's top edge
    int height = 0;          // line height of the tallest font in effect on it
    int right = 0;           // furthest x drawn on the line
    size_t firstPiece = 0;
    size_t pieceCount = 0;
};

// A link: an ITEM_ANCHOR with an href up to the next ITEM_ANCHOR.
struct PreviewLink {
    std::string href;        // as the stream holds it
    std::string text;        // the link's text (for the list of broken links)
    int target = -1;         // index of the record it leads to, -1 when broken
    std::string fragment;    // after "#", quotes removed ("" for none)
    bool fragmentFound = false;
    std::string problem;     // why it is broken
    std::string partProblem; // a link between parts of a long document that
                             // does not lead where it says ("" when fine)
};

struct PreviewDrawing {
    std::vector<PreviewLine> lines;
    std::vector<PreviewPiece> pieces;  // of all lines, in order
    std::vector<PreviewLink> links;
    std::vector<std::string> anchors;  // named anchors, quotes removed, in order
    size_t lineCount = 0;    // lines drawn (kept when the geometry is dropped)
    int height = 0;          // sum of the line heights
    int widest = 0;          // furthest x drawn on any line
    bool damaged = false;    // the stream stopped before its end
    size_t damageOffset = 0; // byte offset of the damage in the stream
    std::string damage;      // what is wrong there
};

// Walks a rendered-item stream and lays it out as the viewer does (reusing
// the drawing's storage). The drawing refers to the stream's bytes. Returns
// false when the stream is damaged (an unknown item code or font, an item
// or string cut off by the end, no ITEM_EOT, bytes after it); everything up
// to the damage is drawn.
bool PreviewDraw(const unsigned char* stream, size_t length, PreviewDrawing& drawing);

// Height of one screenful in handheld pixels (the screen is 160 by 160).
const int kPreviewScreen = 160;
// Number of screenfuls a drawing of this height fills.
int PreviewScreens(int height);

// ---- The database ----

struct PreviewRecord {
    int number = 0;                  // 1-based, in file order
    size_t recordSize = 0;           // bytes of the whole record
    bool document = false;           // key, length and body could be told apart
    std::string key;
    std::string title;               // before "@@" or "::"
    std::string path;                // between "[" and "]"
    bool named = false;              // "@@": a document named for conversion
    bool followed = false;           // "::": reached through a link
    int part = 0;                    // part k of a document stored as parts (0: not one)
    int partCount = 0;               // of partCount parts
    std::vector<int> parts;          // in part 1: the records of parts 1 to n
    bool compressed = false;
    long storedLength = 0;           // body bytes as the record stores them
    std::vector<unsigned char> body; // the rendered-item stream (expanded)
    std::vector<std::string> problems;  // damage, one description each
    PreviewDrawing drawing;
};

struct PreviewDatabase {
    std::string file;                // path as given
    std::string name;                // database name from the header
    int declaredRecords = 0;         // record count in the header
    std::vector<PreviewRecord> records;
    std::string listProblem;         // the record list is damaged ("" if not)
};

enum PreviewLoadResult { PREVIEW_LOADED, PREVIEW_UNREADABLE, PREVIEW_NOT_A_DATABASE };

// Reads a database file and draws every record. On failure, why holds a
// one-line reason (without the file name). The lines and pieces of each
// drawing are dropped once measured (the page of a record draws it again),
// so a large database is held as little more than its bodies.
PreviewLoadResult PreviewLoad(const std::string& file, PreviewDatabase& database,
                              std::string& why);

// Splits a record into key, compression mark, length and body, expands the
// body and draws it. Records damage in record.problems.
void PreviewReadRecord(const unsigned char* bytes, size_t size, PreviewRecord& record);

// Splits a key "TITLE@@[PATH]" or "TITLE::[PATH]" into record's title, path
// and origin; any other key is all title.
void PreviewSplitKey(PreviewRecord& record);

// Finds the record every link leads to, and the named anchor of its fragment;
// tells the parts of long documents (the record of "<path>" and those of
// "<path>/2" and on) and checks the links between them: each navigation link
// ("Part k of n >>", "<< Part k of n") leads to part k, and no link to a named
// place leads to a part other than the one holding the name.
void PreviewResolveLinks(PreviewDatabase& database);

// Totals over the records, for the index and the check.
struct PreviewTotals {
    long records = 0, stored = 0, body = 0, lines = 0, screens = 0;
    long links = 0, broken = 0, anchors = 0, damaged = 0;
    long misled = 0;  // links with a partProblem
};
PreviewTotals PreviewCount(const PreviewDatabase& database);
int PreviewBrokenLinks(const PreviewRecord& record);

// ---- Output ----

// Bytes as the handheld's characters (ASCII, ISO 8859-1 from 0xA0, the
// Windows-1252 characters from 0x80 to 0x9F, a visible placeholder U+FFFD
// for the rest), UTF-8 encoded.
std::string PreviewUtf8(const std::string& bytes);
// The same, escaped for HTML text and attribute values.
std::string PreviewHtml(const std::string& bytes);
// The same characters percent-encoded for a URL fragment.
std::string PreviewFragment(const std::string& bytes);
// The page of a record: "0001.html" and so on.
std::string PreviewPageName(int number);

// The record's page (into out, which is emptied first; the record is drawn
// again when its drawing was dropped) and the index page.
void PreviewRecordPage(const PreviewDatabase& database, size_t index, std::string& out);
std::string PreviewRecordPage(const PreviewDatabase& database, size_t index);
std::string PreviewIndexPage(const PreviewDatabase& database);

// Writes index.html and one page per record into directory (created when
// missing). The directory keeps the list of the pages written there
// (".leafview-pages"); pages of an earlier run that are no longer records are
// removed when that list names them, and no other file is.
// False with a one-line reason in why when a file cannot be written.
bool PreviewWrite(const PreviewDatabase& database, const std::string& directory,
                  std::string& why);

// Prints each broken link and each damaged record (and the record list's
// damage) to standard output, then a summary line. Returns the number of
// problems.
long PreviewCheck(const PreviewDatabase& database);

// The whole program; returns the exit status.
int LeafviewMain(int argc, char** argv);
