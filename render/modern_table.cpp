// modern_table.cpp -- the modern renderer's tables. A table is gathered
// whole (its rows, cells, caption and what stands outside the cells), its
// cells measured apart, and then drawn as a grid when its columns fit the
// room at its indent; else a table of one column is read down its rows, and
// any other is stacked: each row a block of paragraphs, named by the header
// row when there is one. Cells are laid out by the flow's own code, apart
// (their lines kept) or in the flow, by replaying their tokens.
#include <algorithm>
#include <string>
#include <vector>

#include "common/common.h"
#include "render/modern_state.h"
#include "render/render.h"

namespace {

enum { ALIGN_LEFT, ALIGN_CENTER, ALIGN_RIGHT };

const int kColumnGap = 4;       // pixels between two columns of a grid
const int kCellIndent = 10;     // the further cells of a stacked row without header
const int kUnbounded = 1 << 20;  // a right edge for measuring natural widths

struct Cell {
    size_t start = 0;   // the cell's start tag
    size_t begin = 0;   // its content: tokens[begin, end)
    size_t end = 0;
    int span = 1;
    bool header = false;
    int align = ALIGN_LEFT;
    bool nested = false;  // holds a table
    std::vector<Line> lines;
    int natural = 0;
};

struct Row {
    std::vector<Cell> cells;
    bool head = false;
};

// A table as gathered from its tokens.
struct Table {
    const std::vector<ModernToken>* tokens = nullptr;
    std::vector<Row> rows;
    bool haveCaption = false;
    size_t captionBegin = 0, captionEnd = 0;  // the caption's content
    std::vector<ModernToken> outside;         // what stands outside any cell
    Style base;                               // the style around the table
    int indent = 0;                           // the left edge of its lines
};

Style tableCellStyle(const Style& base, bool header) {
    Style style = base;
    if (header) style.font = boldFont;
    return style;
}

int tableAlign(const ModernToken& token) {
    const std::string* align = modernAttributeOf(token, "align");
    if (align == nullptr) return ALIGN_LEFT;
    std::string value = *align;
    LowerCase(value);
    return value == "right" ? ALIGN_RIGHT : value == "center" ? ALIGN_CENTER : ALIGN_LEFT;
}

int tableSpan(const ModernToken& token) {
    int span = modernNumber(modernAttributeOf(token, "colspan"), 1);
    return span < 1 ? 1 : std::min(span, 1000);
}

// ---- Gathering ----

// Where the gathering stands: the cell or caption being read.
struct Gathering {
    Table& table;
    Cell* cell = nullptr;
    bool inCaption = false;
    bool inHead = false;
    int nested = 0;  // depth inside a table within a cell

    void EndCell(size_t at) {
        if (cell != nullptr) cell->end = at;
        cell = nullptr;
        if (inCaption) table.captionEnd = at;
        inCaption = false;
    }
};

// Reads one tag of the table's own structure (caption, row groups, rows,
// cells, columns); false for any other token.
bool tableStructureTag(Gathering& g, const ModernToken& token, size_t i, size_t last) {
    const std::string& name = token.name;
    bool start = token.kind == MODERN_START;
    ElementKind kind = modernElement(name).kind;
    if (kind == K_CAPTION) {
        g.EndCell(i);
        if (start && !g.table.haveCaption) {
            g.table.haveCaption = g.inCaption = true;
            g.table.captionBegin = i + 1;
            g.table.captionEnd = last;
        }
    } else if (kind == K_TSECTION) {
        g.EndCell(i);
        g.inHead = start && name == "thead";
    } else if (kind == K_TR) {
        g.EndCell(i);
        if (start) g.table.rows.push_back(Row{{}, g.inHead});
    } else if (kind == K_CELL) {
        g.EndCell(i);
        if (!start) return true;
        if (g.table.rows.empty()) g.table.rows.push_back(Row{{}, g.inHead});
        Cell fresh;
        fresh.start = i;
        fresh.begin = i + 1;
        fresh.end = last;
        fresh.span = tableSpan(token);
        fresh.header = name == "th";
        fresh.align = tableAlign(token);
        g.table.rows.back().cells.push_back(fresh);
        g.cell = &g.table.rows.back().cells.back();
    } else {
        return kind == K_OTHER && (name == "colgroup" || name == "col");
    }
    return true;
}

// The rows and cells of the table whose content is tokens[first, last).
void tableGather(Table& table, size_t first, size_t last) {
    const std::vector<ModernToken>& tokens = *table.tokens;
    Gathering g{table};
    for (size_t i = first; i < last; ++i) {
        const ModernToken& token = tokens[i];
        bool start = token.kind == MODERN_START, end = token.kind == MODERN_END;
        if (g.nested > 0) {
            if (token.name == "table") g.nested += start ? 1 : end ? -1 : 0;
            continue;
        }
        if (start && token.name == "table") {
            g.nested = 1;
            if (g.cell != nullptr) g.cell->nested = true;
            continue;
        }
        if (token.kind != MODERN_TEXT && tableStructureTag(g, token, i, last)) continue;
        if (g.cell == nullptr && !g.inCaption) table.outside.push_back(token);
    }
    g.EndCell(last);
}

// ---- Cells ----

// Lays a cell's content out from indent, in the flow as it stands.
void tableCellContent(ModernState& s, const Table& table, const Cell& cell, const Style& style, int indent) {
    size_t base = s.open.size();
    modernPushCell(s, style, indent);
    if (!s.flow.line.mustWrite) s.flow.line.indent = s.flow.line.x = indent;
    const std::string* id = modernAttributeOf((*table.tokens)[cell.start], "id");
    if (id != nullptr && !id->empty()) modernWordAnchor(s, *id, std::string());
    ++s.cellDepth;
    modernReplay(s, *table.tokens, cell.begin, cell.end);
    --s.cellDepth;
    if (s.open.size() > base + 1) modernCloseTo(s, base + 1);
    modernBreak(s);
    s.open.resize(base);
}

// Lays a cell out apart, in a flow of its own whose lines are kept: within
// right pixels (kUnbounded: its natural width).
void tableMeasureCell(ModernState& s, const Table& table, Cell& cell, const Style& style, int right) {
    cell.lines.clear();
    Flow outer = std::move(s.flow);
    s.flow = Flow();
    s.flow.right = right;
    s.flow.capture = &cell.lines;
    tableCellContent(s, table, cell, style, 0);
    modernWriteLastLine(s);
    s.flow = std::move(outer);
    cell.natural = 0;
    for (const Line& line : cell.lines) cell.natural = std::max(cell.natural, line.x);
}

bool tableCellIsEmpty(const ModernState& s, const Table& table, const Cell& cell) {
    for (size_t i = cell.begin; i < cell.end; ++i) {
        const ModernToken& token = (*table.tokens)[i];
        if (token.kind == MODERN_TEXT) {
            for (char c : token.text)
                if (!modernBlank(static_cast<unsigned char>(c))) return false;
        } else if (token.kind == MODERN_START && token.name == "img" && s.settings.images) {
            return false;
        }
    }
    return true;
}

// The text of a header cell as shown, blanks collapsed.
std::string tableCellText(const Table& table, const Cell& cell) {
    std::string text;
    HiddenContent hidden;
    for (size_t i = cell.begin; i < cell.end; ++i) {
        const ModernToken& token = (*table.tokens)[i];
        if (modernHiddenStep(hidden, token) || token.kind != MODERN_TEXT) continue;
        for (char c : token.text) {
            if (modernBlank(static_cast<unsigned char>(c))) {
                if (!text.empty() && text.back() != ' ') text.push_back(' ');
            } else {
                text.push_back(static_cast<unsigned char>(c) == 0xA0 ? ' ' : c);
            }
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// ---- Before the cells ----

// What stands outside the cells is shown before the table, as browsers do.
void tableOutside(ModernState& s, const Table& table) {
    if (table.outside.empty()) return;
    modernReplay(s, table.outside, 0, table.outside.size());
    modernBreak(s);
}

void tableCaption(ModernState& s, const Table& table) {
    if (!table.haveCaption) return;
    size_t at = s.open.size();
    modernPushCell(s, tableCellStyle(table.base, true), table.indent);
    ++s.flow.centered;
    modernReplay(s, *table.tokens, table.captionBegin, table.captionEnd);
    if (s.open.size() > at + 1) modernCloseTo(s, at + 1);
    modernBreak(s);
    --s.flow.centered;
    s.open.resize(at);
}

// ---- Grid ----

// The columns' widths from the cells' natural widths: single cells first,
// then what a spanning cell needs more goes to its last column.
std::vector<int> tableColumnWidths(const Table& table) {
    std::vector<int> widths;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& row : table.rows) {
            size_t column = 0;
            for (const Cell& c : row.cells) {
                size_t first = column;
                column += static_cast<size_t>(c.span);
                if (widths.size() < column) widths.resize(column, 0);
                if (pass == 0 && c.span == 1) widths[first] = std::max(widths[first], c.natural);
                if (pass == 1 && c.span > 1) {
                    int sum = kColumnGap * (c.span - 1);
                    for (size_t k = first; k < column; ++k) sum += widths[k];
                    if (c.natural > sum) widths[column - 1] += c.natural - sum;
                }
            }
        }
    }
    return widths;
}

// A grid when every cell's natural width fits its column and the columns
// fit the room left; never for a table inside a cell or around one. The
// columns' widths are set for a grid.
bool tableFitsGrid(ModernState& s, Table& table, std::vector<int>& widths) {
    if (s.cellDepth > 0) return false;
    for (const Row& row : table.rows)
        for (const Cell& c : row.cells)
            if (c.nested) return false;
    for (Row& row : table.rows)
        for (Cell& c : row.cells) tableMeasureCell(s, table, c, tableCellStyle(table.base, c.header), kUnbounded);
    widths = tableColumnWidths(table);
    long total = widths.empty() ? 0 : static_cast<long>(kColumnGap) * static_cast<long>(widths.size() - 1);
    for (int w : widths) total += w;
    return total <= s.flow.right - table.indent;
}

// Draws one row of a grid: each cell at its column's x, a line of the
// screen for each line of its tallest cell.
void tableGridRow(ModernState& s, const Row& row, const std::vector<int>& columnX, const std::vector<int>& widths,
                  int indent) {
    size_t height = 0;
    for (const Cell& cell : row.cells) height = std::max(height, cell.lines.size());
    Line out;
    for (size_t at = 0; at < height; ++at) {
        out.Clear(indent);
        size_t column = 0;
        for (const Cell& cell : row.cells) {
            size_t first = column;
            column += static_cast<size_t>(cell.span);
            if (at >= cell.lines.size() || cell.lines[at].atoms.empty()) continue;
            const Line& line = cell.lines[at];
            int width = 0;
            for (size_t c = first; c < column && c < widths.size(); ++c)
                width += widths[c] + (c > first ? kColumnGap : 0);
            int shift = columnX[first];
            if (cell.align == ALIGN_RIGHT) shift += std::max(0, width - line.x);
            if (cell.align == ALIGN_CENTER) shift += std::max(0, (width - line.x) / 2);
            int x = shift + line.indent;
            if (x != out.x) {
                out.atoms.push_back(Atom{ATOM_POSITION, 0, false, false, x, 0, 0, 0, 0});
                out.x = x;
            }
            for (Atom atom : line.atoms) {
                if (atom.kind == ATOM_POSITION) atom.extent += shift;
                modernAppendAtom(out, atom, line.bytes);
            }
            out.x = shift + line.x;
            out.mustWrite = out.mustWrite || line.mustWrite;
        }
        if (out.atoms.empty()) continue;
        out.mustWrite = true;
        modernWriteLine(s, out);
    }
}

void tableGrid(ModernState& s, const Table& table, const std::vector<int>& widths) {
    std::vector<int> columnX(widths.size() + 1, table.indent);
    for (size_t c = 0; c < widths.size(); ++c) columnX[c + 1] = columnX[c] + widths[c] + kColumnGap;
    for (const Row& row : table.rows) tableGridRow(s, row, columnX, widths, table.indent);
}

// ---- One column ----

size_t tableColumnCount(const Table& table) {
    size_t columns = 0;
    for (const Row& row : table.rows) {
        size_t count = 0;
        for (const Cell& c : row.cells) count += static_cast<size_t>(c.span);
        columns = std::max(columns, count);
    }
    return columns;
}

// A table of one column that does not fit is read down its rows: each cell
// a block of its own, wrapped in the room, rows an empty line apart (a
// header would only repeat the column's one name before every cell).
void tableOneColumn(ModernState& s, const Table& table) {
    bool first = true;
    for (const Row& row : table.rows) {
        if (row.cells.empty() || tableCellIsEmpty(s, table, row.cells[0])) continue;
        if (!first) s.flow.wantBlank = true;
        first = false;
        modernBreak(s);
        tableCellContent(s, table, row.cells[0], tableCellStyle(table.base, row.cells[0].header), table.indent);
    }
}

// ---- Stacked ----

// The header row, if any: the first row of thead, else a first row of th
// that names columns (a lone cell across the table is its title, not a
// header). -1 when there is none.
long tableHeaderRow(const Table& table) {
    const std::vector<Row>& rows = table.rows;
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].head && !rows[r].cells.empty()) return static_cast<long>(r);
    if (rows.empty() || rows[0].cells.size() <= 1) return -1;
    for (const Cell& c : rows[0].cells)
        if (!c.header) return -1;
    return 0;
}

// The names of the columns, from the header row's cells. The row is not
// drawn: the places it names stand before the table.
std::vector<std::string> tableHeaders(ModernState& s, const Table& table, const Row& header) {
    std::vector<std::string> headers;
    for (const Cell& c : header.cells) {
        std::string text = tableCellText(table, c);
        for (int k = 0; k < c.span; ++k) headers.push_back(text);
        for (size_t i = c.start; i < c.end; ++i) {
            const ModernToken& token = (*table.tokens)[i];
            if (token.kind != MODERN_START) continue;
            for (size_t a = 0; a < token.attributeCount; ++a) {
                const ModernAttribute& attribute = token.attributes[a];
                bool names = attribute.name == "id" || (attribute.name == "name" && token.name == "a");
                if (names && !attribute.value.empty()) modernWordAnchor(s, attribute.value, std::string());
            }
        }
    }
    return headers;
}

// A cell of a stacked table under a header: the column's name and a colon
// in bold, then the cell's content.
void tableNamedCell(ModernState& s, const Table& table, const Cell& c, const std::string& header) {
    size_t at = s.open.size();
    modernPushCell(s, tableCellStyle(table.base, true), table.indent);
    if (!s.flow.line.mustWrite) s.flow.line.indent = s.flow.line.x = table.indent;
    if (!header.empty()) {
        modernText(s, header + ":");
        modernPlaceWord(s);
        s.flow.space = true;
        s.flow.spaceStyle = table.base;
    }
    s.open.resize(at);
    tableCellContent(s, table, c, tableCellStyle(table.base, c.header), table.indent);
}

// Each row a block: under a header row, each cell named by its column;
// without one, a row's first cell is its title and the further cells are
// indented below it.
void tableStacked(ModernState& s, const Table& table) {
    long headerRow = tableHeaderRow(table);
    std::vector<std::string> headers;
    if (headerRow >= 0) headers = tableHeaders(s, table, table.rows[static_cast<size_t>(headerRow)]);
    bool firstRow = true;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const Row& row = table.rows[r];
        if (headerRow >= 0 && (row.head || static_cast<long>(r) == headerRow)) continue;
        bool anyShown = false;
        size_t column = 0;
        for (size_t k = 0; k < row.cells.size(); ++k) {
            const Cell& c = row.cells[k];
            size_t first = column;
            column += static_cast<size_t>(c.span);
            if (tableCellIsEmpty(s, table, c)) continue;
            if (!anyShown && !firstRow) s.flow.wantBlank = true;
            anyShown = true;
            modernBreak(s);
            if (headerRow >= 0) {
                tableNamedCell(s, table, c, first < headers.size() ? headers[first] : std::string());
            } else {
                bool title = k == 0;
                tableCellContent(s, table, c, tableCellStyle(table.base, c.header || title),
                                 title ? table.indent : table.indent + kCellIndent);
            }
        }
        if (anyShown) firstRow = false;
    }
}

// Lays out the table whose content is tokens[first, last).
void tableLayOut(ModernState& s, const std::vector<ModernToken>& tokens, size_t first, size_t last) {
    Table table;
    table.tokens = &tokens;
    tableGather(table, first, last);
    tableOutside(s, table);
    table.base = modernStyle(s);
    table.indent = modernIndent(s);
    tableCaption(s, table);
    std::vector<int> widths;
    if (tableFitsGrid(s, table, widths)) tableGrid(s, table, widths);
    else if (tableColumnCount(table) == 1) tableOneColumn(s, table);
    else tableStacked(s, table);
}

// The end of the table that begins at tokens[first]: the index of its end
// tag, or end when it has none.
size_t tableEnd(const std::vector<ModernToken>& tokens, size_t first, size_t end) {
    int depth = 1;
    for (size_t i = first; i < end; ++i) {
        const ModernToken& token = tokens[i];
        if (token.name != "table" || token.kind == MODERN_TEXT) continue;
        if (token.kind == MODERN_START) ++depth;
        else if (--depth == 0) return i;
    }
    return end;
}

}  // namespace

// A table is gathered up to its end tag once: a table inside it is laid out
// from its own range of the same tokens, so nesting costs no further copies.
void modernTable(ModernState& s) {
    // a list marker waiting for the table's item stands on a line of its own
    if (!s.flow.line.markers.empty() && !s.flow.line.mustWrite) {
        s.flow.line.mustWrite = true;
        modernEndLine(s, modernIndent(s));
    }
    ++s.tableDepth;
    if (!s.replays.empty()) {
        Replay& replay = s.replays.back();
        const std::vector<ModernToken>& tokens = *replay.tokens;
        size_t first = replay.next;
        size_t last = tableEnd(tokens, first, replay.end);
        replay.next = last < replay.end ? last + 1 : replay.end;
        tableLayOut(s, tokens, first, last);
    } else {
        std::vector<ModernToken> tokens;
        int depth = 1;
        while (modernPull(s)) {
            if (s.token.name == "table" && s.token.kind == MODERN_START) ++depth;
            if (s.token.name == "table" && s.token.kind == MODERN_END && --depth == 0) break;
            tokens.push_back(s.token);
        }
        tableLayOut(s, tokens, 0, tokens.size());
    }
    --s.tableDepth;
}
