// modern_pre.cpp -- the modern renderer's preformatted text (pre, listing,
// xmp, plaintext), and the entry points that hand text and words to it
// inside pre and to the flow elsewhere (above both, so neither calls back).
#include <string>
#include <vector>

#include "render/modern_state.h"

// Each line of the source is a line on the screen. A run of non-blank
// characters starts at its character column (5 pixels, the width of "0", a
// column), or a space after the run before it when the pen is already past
// that; a line that does not fit is wrapped before the run that does not fit,
// and continues 10 pixels further right with columns counted from the wrap.

namespace {

const int kColumnWidth = 5;   // pixels of a character column (the width of "0")

}  // namespace

void modernPreEndRun(ModernState& s) {
    if (!s.flow.word.hasWord) return;  // anchors alone wait for the next run
    int left = modernPreLeft(s);
    int x = left + kColumnWidth * (s.flow.pre.runColumn - s.flow.pre.wrapColumn);
    if (s.flow.line.hasWord) {
        int space = FontTextWidth(s.flow.word.atoms.empty() ? 0 : static_cast<int>(s.flow.word.atoms.back().font), " ", 1);
        if (s.flow.line.x + space > x) x = s.flow.line.x + space;
    }
    int continued = modernIndent(s) + kWrapIndent;
    if (x + s.flow.word.x > s.flow.right && x > continued) {
        // wrapped before the run; a run that begins the line far right (after
        // leading blanks) goes to where a wrapped line goes on, on this line
        if (s.flow.line.hasWord) {
            modernPreWrap(s, s.flow.pre.runColumn);
        } else {
            s.flow.pre.wrapped = true;
            s.flow.pre.wrapColumn = s.flow.pre.runColumn;
        }
        x = modernPreLeft(s);
    }
    // a run wider than the whole room is cut after its last character that fits
    if (x + s.flow.word.x > s.flow.right) modernCutWord(s, x, true);
    else modernPrePut(s, s.flow.word, x);
    s.flow.word.Clear(0);
}

void modernPreEndLine(ModernState& s) {
    modernPreEndRun(s);
    // an empty line keeps a blank, so that it is not collapsed with its neighbours
    if (!s.flow.line.mustWrite) modernLineText(s.flow.line, " ", 1, modernStyle(s));
    s.flow.pre.wrapped = false;
    s.flow.pre.wrapColumn = 0;
    s.flow.pre.column = 0;
    modernEndLine(s, modernIndent(s));
}

void modernPreText(ModernState& s, const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    if (s.flow.pre.dropFirstBreak && p < end) {
        s.flow.pre.dropFirstBreak = false;
        if (*p == '\r' || *p == '\n') ++p;
    }
    while (p < end) {
        char c = *p;
        if (c == '\r' || c == '\n') {
            modernPreEndLine(s);
            ++p;
        } else if (c == '\t') {
            modernPreEndRun(s);
            s.flow.pre.column = (s.flow.pre.column / 8 + 1) * 8;
            ++p;
        } else if (c == ' ' || c == '\f') {
            modernPreEndRun(s);
            ++s.flow.pre.column;
            ++p;
        } else {
            if (!s.flow.word.hasWord) s.flow.pre.runColumn = s.flow.pre.column;
            const char* start = p;
            while (p < end && *p != '\r' && *p != '\n' && *p != '\t' && *p != ' ' && *p != '\f') ++p;
            std::string piece(start, p);
            for (char& b : piece)
                if (static_cast<unsigned char>(b) == 0xA0) b = ' ';
            modernWordText(s, piece.data(), piece.size());
            s.flow.pre.column += static_cast<int>(p - start);
        }
    }
}

// ---- The flow's entry points: text and words go to the preformatted
// layout inside pre, to the flow elsewhere ----

void modernPlaceWord(ModernState& s) {
    if (s.flow.pre.depth > 0) {
        modernPreEndRun(s);
        return;
    }
    modernFlowPlaceWord(s);
}

void modernText(ModernState& s, const std::string& text) {
    if (s.flow.pre.depth > 0) {
        modernPreText(s, text);
        return;
    }
    modernFlowText(s, text);
}

// Ends the line at a block's edge: the word goes on the line, blanks around
// it are dropped.
void modernBreak(ModernState& s) {
    modernPlaceWord(s);
    s.flow.space = false;
    modernEndLine(s, modernIndent(s));
    // a block inside preformatted text begins its lines at column 0 again
    s.flow.pre.column = s.flow.pre.wrapColumn = 0;
    s.flow.pre.wrapped = false;
}

void modernFinish(ModernState& s) {
    modernPlaceWord(s);
    modernWriteLastLine(s);
}
