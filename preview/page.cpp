// page.cpp -- the markup of the preview: one self-contained page per record
// (inline CSS, no script, no external file) holding the record as one SVG
// drawing in handheld pixels, and the index page with every record, the
// totals and the broken links.
//
// Each text run is one <text> whose textLength is its width from the font
// tables, so the browser fits whatever font it picks into exactly the room
// the handheld gives the run: lines break and align where they do there.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "common/windows1252.h"
#include "preview/preview.h"
#include "render/stream_format.h"

namespace {

// The zoom control works without scripts: the checked radio button sets the
// scale that every size on the page is multiplied by.
// Every size of the drawing is multiplied by --s, the zoom; the faint line
// at the foot of each screenful (160 handheld pixels) is the drawing's
// background, so it costs the page nothing.
const char kStyle[] =
    "<style>\n"
    ":root{--s:2}body:has(#z1:checked){--s:1}body:has(#z3:checked){--s:3}"
    "body:has(#z4:checked){--s:4}\n"
    "body{font:15px/1.45 sans-serif;margin:1em 2em;color:#222;background:#eeeee8}\n"
    "a{color:#1a4fb4}nav a,nav span{margin-right:1.2em}nav span{color:#999}\n"
    "table{border-collapse:collapse}td,th{padding:2px 8px;border-bottom:1px solid #ccc;"
    "text-align:left}.n{text-align:right}tfoot td{font-weight:bold}.bad{color:#b00}label{margin-right:.6em}\n"
    ".paper{margin:.8em 0;padding-right:calc(var(--x)*var(--s)*1px)}\n"
    "svg{display:block;overflow:visible;width:calc(160px*var(--s));"
    "height:calc(var(--h)*var(--s)*1px);outline:1px solid #999;background:repeating-linear-gradient("
    "#fff 0 calc(160px*var(--s) - 1px),#bbc 0 calc(160px*var(--s)))}\n"
    "text{white-space:pre;font:10px sans-serif}.b{font-weight:bold}.l{font-size:13px}\n"
    "a text,a rect{fill:#1a4fb4}.x text,.x rect{fill:#c00}.t{fill:none}"
    ".o{fill:#f00;fill-opacity:.18}.e{stroke:#f00;stroke-width:.5}\n"
    "</style>\n";

// How far below its baseline each font reaches: text stands on the bottom
// edge of its line with its descent inside the line.
const int kDescent[3] = {2, 2, 3};

void pageAppendNumber(std::string& out, long number) {
    // Digits written backwards into a small array and appended at once: the
    // pages hold millions of these numbers.
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    unsigned long magnitude = number < 0 ? 0UL - static_cast<unsigned long>(number)
                                         : static_cast<unsigned long>(number);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) *--at = '-';
    out.append(at, static_cast<size_t>(end - at));
}

// name=value with a number. The drawing's numeric attributes go unquoted
// (HTML allows it; a page holds hundreds of them), so an element that closes
// itself needs a blank before its "/>".
void pageAttribute(std::string& out, const char* name, long value) {
    out += ' ';
    out += name;
    out += '=';
    pageAppendNumber(out, value);
}

void pageRect(std::string& out, const char* extra, long x, long y, long width, long height) {
    out += "<rect";
    out += extra;
    pageAttribute(out, "x", x);
    pageAttribute(out, "y", y);
    pageAttribute(out, "width", width);
    pageAttribute(out, "height", height);
    out += " />";
}

// Appends one UTF-8 encoded code point.
void pageUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character the handheld shows for a byte; 0 where it shows none.
unsigned pageCharacter(unsigned char byte) {
    // 0 for the five codes Windows-1252 leaves empty
    if (byte >= 0x20 && byte <= 0x7E) return byte;
    if (byte >= 0xA0) return byte;
    if (byte >= 0x80) return kWindows1252High[byte - 0x80];
    return 0;
}

// The placeholder for a byte the handheld has no character for.
const unsigned kPlaceholder = 0xFFFD;

// Text content: the handheld's characters with "&", "<" and ">" escaped
// (quotes need no escaping outside attributes).
void pageAppendText(std::string& out, const unsigned char* bytes, size_t length) {
    const unsigned char* end = bytes + length;
    while (bytes < end) {
        // Printable ASCII other than the three that markup needs escaped goes
        // in as it stands, a stretch at a time.
        const unsigned char* plain = bytes;
        while (plain < end && *plain >= 0x20 && *plain <= 0x7E && *plain != '&' && *plain != '<' &&
               *plain != '>')
            ++plain;
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(plain - bytes));
        if (plain == end) break;
        unsigned char byte = *plain;
        bytes = plain + 1;
        if (byte == '&')
            out += "&amp;";
        else if (byte == '<')
            out += "&lt;";
        else if (byte == '>')
            out += "&gt;";
        else {
            unsigned code = pageCharacter(byte);
            pageUtf8(out, code != 0 ? code : kPlaceholder);
        }
    }
}

std::string pageTitleOf(const PreviewRecord& record) {
    if (!record.document) return "(not a document record)";
    return record.title;
}

std::string pageSize(long bytes) { return std::to_string(bytes); }

// ---- The drawing ----

void pageText(std::string& out, const PreviewRecord& record, const PreviewPiece& piece,
              const PreviewLine& line) {
    int font = piece.font >= 0 && piece.font < 3 ? piece.font : 0;
    long baseline = line.top + line.height - kDescent[font];
    out += "<text";
    if (piece.x != 0) pageAttribute(out, "x", piece.x);  // 0 is the default
    pageAttribute(out, "y", baseline);
    pageAttribute(out, "textLength", piece.width);
    out += " lengthAdjust=spacingAndGlyphs";
    if (font == boldFont) out += " class=b";
    if (font == largeFont) out += " class=l";
    out += '>';
    pageAppendText(out, record.body.data() + piece.text, piece.length);
    out += "</text>";
    if (piece.underline) pageRect(out, "", piece.x, baseline + 1, piece.width, 1);
    if (piece.strike) pageRect(out, "", piece.x, baseline - (font == largeFont ? 4 : 3), piece.width, 1);
}

// Opens the link element of a piece: a working link, or a broken one drawn
// in red.
void pageOpenLink(std::string& out, const PreviewDatabase& database, const PreviewLink& link) {
    if (link.target < 0) {
        out += "<g class=\"x\"><title>broken link: ";
        out += PreviewHtml(link.href);
        out += "</title>";
        return;
    }
    out += "<a href=\"";
    out += PreviewPageName(database.records[static_cast<size_t>(link.target)].number);
    if (link.fragmentFound) {
        out += '#';
        out += PreviewFragment(link.fragment);
    }
    out += "\">";
}

void pageDrawing(std::string& out, const PreviewDatabase& database, const PreviewRecord& record) {
    // Lines and pieces from the record's drawing, or from drawing it again
    // (the same walk gives the same links and anchors, in the same order);
    // where links lead always from the record's own, resolved drawing.
    const PreviewDrawing* geometry = &record.drawing;
    PreviewDrawing redrawn;  // the geometry of a record whose drawing was dropped after loading
    if (record.drawing.lines.size() != record.drawing.lineCount) {
        PreviewDraw(record.body.data(), record.body.size(), redrawn);
        geometry = &redrawn;
    }
    const PreviewDrawing& drawing = *geometry;
    const std::vector<PreviewLink>& links = record.drawing.links;
    int overflow = drawing.widest > kPreviewScreen ? drawing.widest - kPreviewScreen : 0;
    out += "<div class=\"paper\" style=\"--x:";
    pageAppendNumber(out, overflow);
    out += "\"><svg viewBox=\"0 0 160 ";
    pageAppendNumber(out, drawing.height);
    out += "\" style=\"--h:";
    pageAppendNumber(out, drawing.height);
    out += "\">\n";
    for (const PreviewLine& line : drawing.lines) {
        for (size_t i = line.firstPiece; i < line.firstPiece + line.pieceCount; ++i) {
            const PreviewPiece& piece = drawing.pieces[i];
            if (piece.kind == PREVIEW_TARGET) {
                // A name of quotes alone names nothing a fragment could reach.
                if (drawing.anchors[static_cast<size_t>(piece.anchor)].empty()) continue;
                out += "<rect class=t id=\"";
                out += PreviewHtml(drawing.anchors[static_cast<size_t>(piece.anchor)]);
                out += '"';
                pageAttribute(out, "x", piece.x);
                pageAttribute(out, "y", line.top);
                out += " width=1";
                pageAttribute(out, "height", line.height);
                out += " />";
                continue;
            }
            const PreviewLink* link =
                piece.link >= 0 && static_cast<size_t>(piece.link) < links.size()
                    ? &links[static_cast<size_t>(piece.link)] : nullptr;
            if (link != nullptr) pageOpenLink(out, database, *link);
            if (piece.kind == PREVIEW_TEXT)
                pageText(out, record, piece, line);
            else
                pageRect(out, "", piece.x, line.top + line.height / 2, piece.width, 1);
            if (link != nullptr) out += link->target < 0 ? "</g>" : "</a>";
        }
        if (line.right > kPreviewScreen)
            pageRect(out, " class=o", kPreviewScreen, line.top, line.right - kPreviewScreen, line.height);
        out += '\n';
    }
    if (overflow > 0) {
        out += "<line class=e x1=160 x2=160 y1=0";
        pageAttribute(out, "y2", drawing.height);
        out += " />\n";
    }
    out += "</svg></div>\n";
}

void pageHead(std::string& out, const std::string& title) {
    out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width\">\n<title>";
    out += title;
    out += "</title>\n";
    out += kStyle;
    out += "</head><body>\n";
}

void pageNavigation(std::string& out, const PreviewDatabase& database, size_t index) {
    out += "<nav>";
    if (index > 0) {
        out += "<a rel=\"prev\" href=\"" + PreviewPageName(database.records[index - 1].number) +
               "\">&larr; previous</a>";
    } else {
        out += "<span>&larr; previous</span>";
    }
    out += "<a href=\"index.html\">index</a>";
    if (index + 1 < database.records.size()) {
        out += "<a rel=\"next\" href=\"" + PreviewPageName(database.records[index + 1].number) +
               "\">next &rarr;</a>";
    } else {
        out += "<span>next &rarr;</span>";
    }
    out += "</nav>\n";
}

const char* pageOrigin(const PreviewRecord& record) {
    if (record.named) return "named document";
    if (record.followed) return "followed link";
    return "-";
}

}  // namespace

std::string PreviewUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (unsigned char byte : bytes) {
        unsigned code = pageCharacter(byte);
        pageUtf8(out, code != 0 ? code : kPlaceholder);
    }
    return out;
}

std::string PreviewHtml(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (unsigned char byte : bytes) {
        switch (byte) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: {
                unsigned code = pageCharacter(byte);
                pageUtf8(out, code != 0 ? code : kPlaceholder);
            }
        }
    }
    return out;
}

std::string PreviewFragment(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : PreviewUtf8(bytes)) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string PreviewPageName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.html", number);
    return name;
}

std::string PreviewRecordPage(const PreviewDatabase& database, size_t index) {
    std::string out;
    PreviewRecordPage(database, index, out);
    return out;
}

void PreviewRecordPage(const PreviewDatabase& database, size_t index, std::string& out) {
    const PreviewRecord& record = database.records[index];
    const PreviewDrawing& drawing = record.drawing;
    out.clear();
    out.reserve(4096 + record.body.size() * 4);
    pageHead(out, std::to_string(record.number) + ": " + PreviewHtml(pageTitleOf(record)) + " - " +
                      PreviewHtml(database.name));
    pageNavigation(out, database, index);

    out += "<h1>" + PreviewHtml(pageTitleOf(record)) + "</h1>\n<p>Record ";
    pageAppendNumber(out, record.number);
    out += " of ";
    pageAppendNumber(out, static_cast<long>(database.records.size()));
    if (record.document) {
        out += " &middot; <code>" + PreviewHtml(record.path) + "</code> &middot; ";
        out += pageOrigin(record);
        out += " &middot; " + std::string(record.compressed ? "compressed " : "plain ") +
               pageSize(record.storedLength) + " bytes, body " +
               pageSize(static_cast<long>(record.body.size())) + " bytes &middot; ";
        pageAppendNumber(out, static_cast<long>(drawing.lineCount));
        out += " lines, ";
        pageAppendNumber(out, PreviewScreens(drawing.height));
        out += " screens";
    }
    out += "</p>\n";
    for (const std::string& problem : record.problems)
        out += "<p class=\"bad\">Damaged: " + PreviewHtml(problem) + "</p>\n";

    out += "<div class=\"zoom\">Zoom: ";
    for (int scale = 1; scale <= 4; ++scale) {
        std::string id(1, 'z');
        id += static_cast<char>('0' + scale);
        out += "<input type=\"radio\" name=\"z\" id=\"" + id + "\"";
        if (scale == 2) out += " checked";
        out += "><label for=\"" + id + "\">" + std::to_string(scale) + "x</label>";
    }
    out += "</div>\n";
    if (record.document) pageDrawing(out, database, record);

    int broken = PreviewBrokenLinks(record);
    if (broken > 0) {
        out += "<h2 class=\"bad\">Broken links</h2>\n<ul>\n";
        for (const PreviewLink& link : drawing.links) {
            if (link.target >= 0) continue;
            out += "<li>&ldquo;" + PreviewHtml(link.text) + "&rdquo; to <code>" + PreviewHtml(link.href) +
                   "</code>: " + PreviewHtml(link.problem) + "</li>\n";
        }
        out += "</ul>\n";
    }
    out += "</body></html>\n";
}

namespace {

// A record named in a list: its number and title, leading to its page.
std::string indexRecordLink(const PreviewRecord& record) {
    return "<a href=\"" + PreviewPageName(record.number) + "\">" + std::to_string(record.number) + " " +
           PreviewHtml(pageTitleOf(record)) + "</a>";
}

void indexDamaged(std::string& out, const PreviewDatabase& database) {
    out += "<h2 class=\"bad\">Damaged records</h2>\n<ul>\n";
    for (const PreviewRecord& record : database.records)
        for (const std::string& problem : record.problems)
            out += "<li>" + indexRecordLink(record) + ": " + PreviewHtml(problem) + "</li>\n";
    out += "</ul>\n";
}

void indexBroken(std::string& out, const PreviewDatabase& database) {
    out += "<h2 class=\"bad\">Broken links</h2>\n<table>\n"
           "<thead><tr><th>Record</th><th>Link text</th><th>Href</th><th>Why</th></tr></thead>\n";
    for (const PreviewRecord& record : database.records)
        for (const PreviewLink& link : record.drawing.links) {
            if (link.target >= 0) continue;
            out += "<tr><td>" + indexRecordLink(record) + "</td><td>" + PreviewHtml(link.text) + "</td><td><code>" +
                   PreviewHtml(link.href) + "</code></td><td>" + PreviewHtml(link.problem) + "</td></tr>\n";
        }
    out += "</table>\n";
}

void indexMissingFragments(std::string& out, const PreviewDatabase& database) {
    bool any = false;
    for (const PreviewRecord& record : database.records)
        for (const PreviewLink& link : record.drawing.links) {
            if (link.target < 0 || link.fragment.empty() || link.fragmentFound) continue;
            if (!any)
                out += "<h2>Links to a place the target page does not name</h2>\n"
                       "<p>They lead to the top of the page.</p>\n<ul>\n";
            any = true;
            out += "<li>" + indexRecordLink(record) + ": <code>" + PreviewHtml(link.href) + "</code></li>\n";
        }
    if (any) out += "</ul>\n";
}

void indexMisled(std::string& out, const PreviewDatabase& database) {
    out += "<h2 class=\"bad\">Links between parts that lead elsewhere</h2>\n<ul>\n";
    for (const PreviewRecord& record : database.records)
        for (const PreviewLink& link : record.drawing.links) {
            if (link.partProblem.empty()) continue;
            out += "<li>" + indexRecordLink(record) + ": <code>" + PreviewHtml(link.href) + "</code>: " +
                   PreviewHtml(link.partProblem) + "</li>\n";
        }
    out += "</ul>\n";
}

// What is wrong with the database, each kind under its heading.
void indexProblems(std::string& out, const PreviewDatabase& database, const PreviewTotals& totals) {
    if (!database.listProblem.empty())
        out += "<p class=\"bad\">Damaged: " + PreviewHtml(database.listProblem) + "</p>\n";
    if (database.listProblem.empty() && totals.damaged == 0 && totals.broken == 0)
        out += "<p>All " + std::to_string(totals.links) + " links lead to a record; no record is damaged.</p>\n";
    if (totals.damaged > 0) indexDamaged(out, database);
    if (totals.broken > 0) indexBroken(out, database);
    indexMissingFragments(out, database);
    if (totals.misled > 0) indexMisled(out, database);
}

void indexCell(std::string& out, long number, bool bad = false) {
    out += bad ? "<td class=\"n bad\">" : "<td class=\"n\">";
    pageAppendNumber(out, number);
    out += "</td>";
}

// The records in the table's order: the parts of a long document stand
// together, after its part 1.
std::vector<size_t> indexOrder(const PreviewDatabase& database) {
    std::vector<size_t> order;
    for (size_t i = 0; i < database.records.size(); ++i) {
        const PreviewRecord& record = database.records[i];
        if (record.part > 1) continue;
        order.push_back(i);
        for (size_t k = 1; k < record.parts.size(); ++k) order.push_back(static_cast<size_t>(record.parts[k]));
    }
    for (size_t i = 0; i < database.records.size(); ++i)
        if (database.records[i].part > 1 && std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    return order;
}

void indexRecordRow(std::string& out, const PreviewRecord& record) {
    out += "<tr";
    if (!record.problems.empty()) out += " class=\"bad\"";
    out += "><td class=\"n\">";
    pageAppendNumber(out, record.number);
    out += "</td><td><a href=\"" + PreviewPageName(record.number) + "\">" + PreviewHtml(pageTitleOf(record)) +
           "</a></td><td><code>" + PreviewHtml(record.path) + "</code>" +
           (record.part != 0 ? " part " + std::to_string(record.part) + " of " + std::to_string(record.partCount)
                             : std::string()) +
           "</td><td>" + pageOrigin(record) + "</td>";
    indexCell(out, record.storedLength);
    out += record.document ? (record.compressed ? "<td>compressed</td>" : "<td>plain</td>") : "<td>-</td>";
    indexCell(out, static_cast<long>(record.body.size()));
    indexCell(out, static_cast<long>(record.drawing.lineCount));
    indexCell(out, PreviewScreens(record.drawing.height));
    indexCell(out, static_cast<long>(record.drawing.links.size()));
    int broken = PreviewBrokenLinks(record);
    indexCell(out, broken, broken > 0);
    indexCell(out, static_cast<long>(record.drawing.anchors.size()));
    out += "</tr>\n";
}

// Every record in a row of figures, and their totals.
void indexRecords(std::string& out, const PreviewDatabase& database, const PreviewTotals& totals) {
    out += "<h2>Records</h2>\n<table>\n<thead><tr><th class=\"n\">#</th><th>Title</th><th>Path</th>"
           "<th>From</th><th class=\"n\">Stored</th><th>Form</th><th class=\"n\">Body</th>"
           "<th class=\"n\">Lines</th><th class=\"n\">Screens</th><th class=\"n\">Links</th>"
           "<th class=\"n\">Broken</th><th class=\"n\">Anchors</th></tr></thead>\n<tbody>\n";
    for (size_t index : indexOrder(database)) indexRecordRow(out, database.records[index]);
    out += "</tbody>\n<tfoot><tr><td></td><td>Total</td><td></td><td></td>";
    indexCell(out, totals.stored);
    out += "<td></td>";
    indexCell(out, totals.body);
    indexCell(out, totals.lines);
    indexCell(out, totals.screens);
    indexCell(out, totals.links);
    indexCell(out, totals.broken, totals.broken > 0);
    indexCell(out, totals.anchors);
    out += "</tr></tfoot>\n</table>\n";
}

}  // namespace

std::string PreviewIndexPage(const PreviewDatabase& database) {
    PreviewTotals totals = PreviewCount(database);
    std::string out;
    pageHead(out, PreviewHtml(database.name) + " - leafview");
    out += "<h1>" + PreviewHtml(database.name) + "</h1>\n<p><code>" + PreviewHtml(database.file) +
           "</code> &middot; ";
    pageAppendNumber(out, totals.records);
    out += " records</p>\n";
    indexProblems(out, database, totals);
    indexRecords(out, database, totals);
    out += "</body></html>\n";
    return out;
}
