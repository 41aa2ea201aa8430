// parts.cpp -- long documents as parts: a finished stream that passes what
// one record holds is cut where lines begin into streams of their own, each
// one restoring the state the handheld would lose at the cut and linked to
// its neighbours by navigation lines. A part ends at a paragraph boundary
// when one is near, and leaves room for what its links to named places gain
// once the parts of every document are known.
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

// A part ends after the last empty line among its last this many lines.
const size_t kParagraphReach = 50;

// The state in force where a line begins.
struct PartState {
    int font = stdFont;
    bool underline = false;
    bool strike = false;
    size_t link = 0;       // offset of the ITEM_ANCHOR of an open link
    bool linkOpen = false;
};

struct PartLine {
    size_t start = 0;      // offset of the line's ITEM_NEWLINE
    size_t end = 0;        // offset of the next line's, or of the closing ITEM_EOT
    int namedAnchors = 0;
    bool empty = true;     // holds no text: a paragraph boundary
    std::vector<std::string> fragmentLinks;  // hrefs of its links to named places
    PartState state;       // at the line's start
};

// The href of the anchor item at offset, within the stream; "" when cut off.
std::string partsAnchorHref(const unsigned char* stream, size_t length, size_t offset) {
    const char* name = reinterpret_cast<const char*>(stream + offset + 1);
    size_t left = offset + 1 < length ? length - offset - 1 : 0;
    size_t nameBytes = strnlen(name, left);
    if (nameBytes + 1 >= left) return std::string();
    return std::string(name + nameBytes + 1, strnlen(name + nameBytes + 1, left - nameBytes - 1));
}

// The lines of a stream, with what the cut before each one needs to know.
// With maxLineBytes, a line longer than that is cut where an item begins
// into pieces that are taken as lines of their own (the second and later
// begin without ITEM_NEWLINE and are no paragraph boundary): deep nesting can
// put more on one line than a record holds. Returns false when the stream
// does not begin with ITEM_NEWLINE.
bool partsLines(const unsigned char* stream, size_t length, std::vector<PartLine>& lines,
                size_t maxLineBytes = 0) {
    if (length == 0 || stream[0] != ITEM_NEWLINE) return false;
    const unsigned char* end = stream + length;
    PartState state;
    for (const unsigned char* item = stream; item != nullptr; item = NextItem(item, end)) {
        size_t offset = static_cast<size_t>(item - stream);
        if (*item == ITEM_EOT) break;
        const unsigned char* following = NextItem(item, end);
        size_t itemEnd = static_cast<size_t>((following ? following : end) - stream);
        if (*item != ITEM_NEWLINE && maxLineBytes != 0 && offset > lines.back().start &&
            itemEnd - lines.back().start > maxLineBytes) {
            lines.back().end = offset;
            lines.push_back(PartLine{offset, length, 0, false, {}, state});
        }
        switch (*item) {
            case ITEM_NEWLINE:
                if (!lines.empty()) lines.back().end = offset;
                lines.push_back(PartLine{offset, length, 0, true, {}, state});
                break;
            case ITEM_TEXT: lines.back().empty = false; break;
            case ITEM_FONT: if (item + 1 < end) state.font = item[1]; break;
            case ITEM_UNDERLINE: if (item + 1 < end) state.underline = item[1] != 0; break;
            case ITEM_STRIKETHROUGH: if (item + 1 < end) state.strike = item[1] != 0; break;
            case ITEM_ANCHOR: {
                // a link lasts up to the next anchor item
                std::string href = partsAnchorHref(stream, length, offset);
                state.linkOpen = !href.empty();
                state.link = offset;
                if (item + 1 < end && item[1] != 0) ++lines.back().namedAnchors;
                if (href.find('#') != std::string::npos) lines.back().fragmentLinks.push_back(std::move(href));
                break;
            }
            default: break;
        }
        lines.back().end = itemEnd;
    }
    return true;
}

// What one href may gain once settled (0 without a link room).
size_t partsHrefRoom(const std::string& href, const PartLimits& limits, size_t ownParts) {
    if (!limits.linkRoom || href.find('#') == std::string::npos) return 0;
    return limits.linkRoom(href, ownParts);
}

// The bytes each line takes once its links are settled, given that this
// document is stored in at most ownParts parts.
std::vector<size_t> partsSettledSizes(const std::vector<PartLine>& lines, const PartLimits& limits,
                                      size_t ownParts) {
    std::vector<size_t> sizes;
    sizes.reserve(lines.size());
    for (const PartLine& line : lines) {
        size_t size = line.end - line.start;
        for (const std::string& href : line.fragmentLinks) size += partsHrefRoom(href, limits, ownParts);
        sizes.push_back(size);
    }
    return sizes;
}

bool partsIsStyleItem(unsigned char code) {
    return code == ITEM_FONT || code == ITEM_UNDERLINE || code == ITEM_STRIKETHROUGH;
}

// A copy of the stream in which, on every line longer than maxLineBytes, a
// run of font, underline and strike-through items with nothing between them
// keeps only the last item of each kind: those set the state that what
// follows is drawn in. ("</b>" a hundred thousand times is one item.) False,
// and out untouched, when no line is that long.
bool partsCompactLongLines(const unsigned char* stream, size_t length, const std::vector<PartLine>& lines,
                           size_t maxLineBytes, std::string& out) {
    bool any = false;
    for (const PartLine& line : lines) any = any || line.end - line.start > maxLineBytes;
    if (!any) return false;
    const char* bytes = reinterpret_cast<const char*>(stream);
    out.assign(bytes, lines.front().start);
    for (size_t i = 0; i < lines.size(); ++i) {
        const PartLine& line = lines[i];
        size_t lineEnd = i + 1 < lines.size() ? lines[i + 1].start : line.end;
        if (lineEnd - line.start <= maxLineBytes) {
            out.append(bytes + line.start, lineEnd - line.start);
            continue;
        }
        const unsigned char* pending[3] = {nullptr, nullptr, nullptr};  // font, underline, strike
        auto flush = [&]() {
            for (const unsigned char*& item : pending) {
                if (item != nullptr) out.append(reinterpret_cast<const char*>(item), 2);
                item = nullptr;
            }
        };
        const unsigned char* end = stream + lineEnd;
        for (const unsigned char* item = stream + line.start; item != nullptr && item < end;
             item = NextItem(item, end)) {
            const unsigned char* following = NextItem(item, end);
            size_t itemLength = static_cast<size_t>((following ? following : end) - item);
            if (partsIsStyleItem(*item) && itemLength == 2) {
                pending[*item == ITEM_FONT ? 0 : *item == ITEM_UNDERLINE ? 1 : 2] = item;
                continue;
            }
            flush();
            out.append(reinterpret_cast<const char*>(item), itemLength);
        }
        flush();
    }
    size_t tail = lines.back().end;
    out.append(bytes + tail, length - tail);
    return true;
}

size_t partsDigits(size_t number) { return std::to_string(number).size(); }

// Bytes of the anchor item at offset in the stream (name and href).
size_t partsAnchorSize(const unsigned char* stream, size_t length, size_t offset) {
    const unsigned char* next = NextItem(stream + offset, stream + length);
    return static_cast<size_t>((next ? next : stream + length) - (stream + offset));
}

// Bytes of the items that restore a state after a cut, or end it before one
// (the closing anchor item is three bytes).
size_t partsRestoreSize(const unsigned char* stream, size_t length, const PartState& state, bool closing) {
    size_t size = 0;
    if (state.font != stdFont) size += 2;
    if (state.underline) size += 2;
    if (state.strike) size += 2;
    if (state.linkOpen) {
        const unsigned char* name = stream + state.link + 1;
        size_t nameBytes = std::char_traits<char>::length(reinterpret_cast<const char*>(name));
        size += closing ? 3 : partsAnchorSize(stream, length, state.link) - nameBytes;
    }
    return size;
}

void partsAppendRestore(std::string& out, const unsigned char* stream, const PartState& state) {
    if (state.font != stdFont) { out += static_cast<char>(ITEM_FONT); out += static_cast<char>(state.font); }
    if (state.underline) { out += static_cast<char>(ITEM_UNDERLINE); out += '\1'; }
    if (state.strike) { out += static_cast<char>(ITEM_STRIKETHROUGH); out += '\1'; }
    if (state.linkOpen) {
        // the anchor that started the link, without its name: the named
        // place stays where it was
        const char* name = reinterpret_cast<const char*>(stream + state.link + 1);
        const char* href = name + std::char_traits<char>::length(name) + 1;
        out += static_cast<char>(ITEM_ANCHOR);
        out += '\0';
        out += href;
        out += '\0';
    }
}

void partsAppendClose(std::string& out, const PartState& state) {
    if (state.linkOpen) out += std::string{static_cast<char>(ITEM_ANCHOR), '\0', '\0'};
    if (state.font != stdFont) { out += static_cast<char>(ITEM_FONT); out += static_cast<char>(stdFont); }
    if (state.underline) { out += static_cast<char>(ITEM_UNDERLINE); out += '\0'; }
    if (state.strike) { out += static_cast<char>(ITEM_STRIKETHROUGH); out += '\0'; }
}

const std::string kEmptyLine{static_cast<char>(ITEM_NEWLINE), static_cast<char>(ITEM_POSITION), '\0'};

// A line holding one link to part target of count.
std::string partsNavigation(const std::string& path, size_t target, size_t count, bool back) {
    std::string text = "Part " + std::to_string(target) + " of " + std::to_string(count);
    text = back ? "<< " + text : text + " >>";
    return RenderLinkLine({{RenderPartReference(path, target), text}});
}

// The most bytes a navigation line can take when part numbers have at most
// digits digits.
size_t partsNavigationSize(const std::string& path, size_t digits) {
    // NEWLINE, POSITION 0; ANCHOR, "", path "/k"; TEXT "<< Part k of n"; ANCHOR "", ""
    return 3 + (3 + path.size() + 1 + digits) + (2 + 12 + 2 * digits) + 3;
}

// The bytes of the items that open a part at a line: the state restored,
// and what the link reopened there may gain once settled.
size_t partsOpeningSize(const unsigned char* stream, size_t length, const PartState& state,
                        const PartLimits& limits, size_t ownParts) {
    size_t size = partsRestoreSize(stream, length, state, false);
    if (state.linkOpen) size += partsHrefRoom(partsAnchorHref(stream, length, state.link), limits, ownParts);
    return size;
}

// How a part fills up: its bytes (ITEM_EOT, navigation and restored state
// included), lines and named anchors.
struct PartFill {
    size_t bytes = 0;
    int lines = 0;
    int anchors = 0;
};

bool partsWithin(const PartFill& fill, const PartLimits& limits) {
    return (limits.bytes == 0 || fill.bytes <= limits.bytes) && (limits.lines == 0 || fill.lines <= limits.lines) &&
           (limits.namedAnchors == 0 || fill.anchors <= limits.namedAnchors);
}

// What the lines from each line to the end hold (one more entry, all zero,
// for the end), so that "the rest as the last part" is one look-up.
struct PartRest {
    std::vector<size_t> bytes;
    std::vector<int> anchors;
};

PartRest partsRest(const std::vector<PartLine>& lines, const std::vector<size_t>& sizes) {
    PartRest rest{std::vector<size_t>(lines.size() + 1, 0), std::vector<int>(lines.size() + 1, 0)};
    for (size_t i = lines.size(); i-- > 0;) {
        rest.bytes[i] = rest.bytes[i + 1] + sizes[i];
        rest.anchors[i] = rest.anchors[i + 1] + lines[i].namedAnchors;
    }
    return rest;
}

// Whether the lines from first on fit one last part that opens with fill.
bool partsRestFits(const std::vector<PartLine>& lines, const PartRest& rest, size_t first, PartFill fill,
                   const PartLimits& limits) {
    fill.bytes += rest.bytes[first];
    fill.lines += static_cast<int>(lines.size() - first);
    fill.anchors += rest.anchors[first];
    return partsWithin(fill, limits);
}

// The line after the last one of a part that begins at first and is not the
// last part (fill counts its opening and closing navigation): as many lines
// as fit, brought back to the last paragraph boundary (an empty line) among
// its last lines when there is one, so that no sentence is cut in two.
size_t partsCut(const unsigned char* stream, size_t length, const std::vector<PartLine>& lines,
                const std::vector<size_t>& sizes, size_t first, PartFill fill, const PartLimits& limits) {
    std::vector<size_t> filled;  // bytes in use after each line taken
    size_t next = first;
    while (next < lines.size()) {
        PartFill with = fill;
        with.bytes += sizes[next] +
                      (next + 1 < lines.size() ? partsRestoreSize(stream, length, lines[next + 1].state, true) : 0);
        ++with.lines;
        with.anchors += lines[next].namedAnchors;
        bool fits = partsWithin(with, limits);
        if (!fits && next > first) break;
        fill.bytes += sizes[next];
        fill.lines = with.lines;
        fill.anchors = with.anchors;
        filled.push_back(fill.bytes);
        ++next;
        if (!fits) break;  // a line too large for any part is a part of its own
    }
    if (next >= lines.size()) return next;
    for (size_t i = next - 1; i > first && i + kParagraphReach >= next; --i) {
        if (!lines[i].empty) continue;
        size_t closing = partsRestoreSize(stream, length, lines[i + 1].state, true);
        if (limits.bytes == 0 || filled[i - first] + closing <= limits.bytes) return i + 1;
    }
    return next;
}

// The largest part number of digits digits.
size_t partsLargest(size_t digits) {
    size_t largest = 1;
    for (size_t i = 0; i < digits; ++i) largest *= 10;
    return largest - 1;
}

// Splits the lines into parts given that part numbers have at most digits
// digits: the first line of each part, and the end.
std::vector<size_t> partsPlan(const unsigned char* stream, size_t length, const std::vector<PartLine>& lines,
                              const PartLimits& limits, const std::string& path, size_t digits) {
    const size_t navigation = partsNavigationSize(path, digits);
    const size_t ownParts = partsLargest(digits);
    const std::vector<size_t> sizes = partsSettledSizes(lines, limits, ownParts);
    const PartRest rest = partsRest(lines, sizes);
    std::vector<size_t> firsts;
    size_t first = 0;
    while (first < lines.size()) {
        firsts.push_back(first);
        PartFill fill;
        fill.bytes = 1;  // ITEM_EOT
        if (first > 0) {
            fill.bytes += navigation + kEmptyLine.size() +
                          partsOpeningSize(stream, length, lines[first].state, limits, ownParts);
            fill.lines += 2;
        }
        if (partsRestFits(lines, rest, first, fill, limits)) break;
        fill.bytes += kEmptyLine.size() + navigation;
        fill.lines += 2;
        first = partsCut(stream, length, lines, sizes, first, fill, limits);
    }
    firsts.push_back(lines.size());
    return firsts;
}

}  // namespace

std::string RenderPartReference(const std::string& path, size_t part) {
    return part <= 1 ? path : path + "/" + std::to_string(part);
}

bool RenderStreamFits(const unsigned char* stream, size_t length, const PartLimits& limits) {
    if (limits.bytes != 0 && length > limits.bytes) return false;
    std::vector<PartLine> lines;
    if (!partsLines(stream, length, lines)) return true;
    if (limits.lines != 0 && lines.size() > static_cast<size_t>(limits.lines)) return false;
    int anchors = 0;
    size_t settled = length;  // as one record, a link to a name of its own leads to part 1
    for (const PartLine& line : lines) {
        anchors += line.namedAnchors;
        for (const std::string& href : line.fragmentLinks) settled += partsHrefRoom(href, limits, 1);
    }
    if (limits.bytes != 0 && settled > limits.bytes) return false;
    return limits.namedAnchors == 0 || anchors <= limits.namedAnchors;
}

namespace {

// The longest line a part takes whole: what is left of the byte limit once
// the navigation lines, the restored and closed state (an open link's href
// of up to kLongestRestoredLink bytes included) and the end are counted. A
// longer line is cut where an item begins. 0: no limit.
const size_t kLongestRestoredLink = 1024;
size_t partsLongestLine(const PartLimits& limits, const std::string& path) {
    if (limits.bytes == 0) return 0;
    size_t overhead = 1 + 2 * (partsNavigationSize(path, 6) + kEmptyLine.size()) + 2 * 9 + kLongestRestoredLink;
    return limits.bytes > 2 * overhead ? limits.bytes - overhead : limits.bytes / 2 + 1;
}

}  // namespace

std::vector<std::string> RenderSplitParts(const unsigned char* stream, size_t length,
                                          const PartLimits& limits, const std::string& path) {
    std::vector<std::string> parts;
    std::vector<PartLine> lines;
    if (!partsLines(stream, length, lines) || RenderStreamFits(stream, length, limits)) {
        parts.emplace_back(reinterpret_cast<const char*>(stream), length);
        return parts;
    }
    // A line too long for a part first loses the style changes that nothing
    // is drawn in, then is cut where items begin.
    const size_t longestLine = partsLongestLine(limits, path);
    std::string compacted;
    if (longestLine != 0 && partsCompactLongLines(stream, length, lines, longestLine, compacted)) {
        stream = reinterpret_cast<const unsigned char*>(compacted.data());
        length = compacted.size();
    }
    lines.clear();
    partsLines(stream, length, lines, longestLine);
    std::vector<size_t> firsts;
    for (size_t digits = 1;; ++digits) {
        firsts = partsPlan(stream, length, lines, limits, path, digits);
        if (partsDigits(firsts.size() - 1) <= digits) break;
    }
    size_t count = firsts.size() - 1;
    for (size_t k = 1; k <= count; ++k) {
        size_t first = firsts[k - 1], next = firsts[k];
        std::string part;
        if (k > 1) {
            part += partsNavigation(path, k - 1, count, true);
            part += kEmptyLine;
            partsAppendRestore(part, stream, lines[first].state);
        }
        part.append(reinterpret_cast<const char*>(stream) + lines[first].start,
                    lines[next - 1].end - lines[first].start);
        if (k < count) {
            partsAppendClose(part, lines[next].state);
            part += kEmptyLine;
            part += partsNavigation(path, k + 1, count, false);
        }
        part += static_cast<char>(ITEM_EOT);
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string RenderLinkLine(const std::vector<RenderLink>& links) {
    std::string line = kEmptyLine;
    for (size_t i = 0; i < links.size(); ++i) {
        if (i > 0) {
            line += static_cast<char>(ITEM_TEXT);
            line += " | ";
            line += '\0';
        }
        line += static_cast<char>(ITEM_ANCHOR);
        line += '\0';
        line += links[i].reference;
        line += '\0';
        line += static_cast<char>(ITEM_TEXT);
        line += links[i].text;
        line += '\0';
        line += std::string{static_cast<char>(ITEM_ANCHOR), '\0', '\0'};
    }
    return line;
}
