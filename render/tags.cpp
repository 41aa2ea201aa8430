// tags.cpp -- the tag renderers: each maps one HTML tag onto line breaks,
// the three fonts, underline, strike-through, rules, indentation and text
// placeholders for images. Every renderer takes the write position and the
// token and returns the new write position.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/common.h"
#include "render/classic.h"
#include "tokenizer/tokenizer.h"

namespace {

const int kDefaultRuleWidth = 128;
const int kListIndent = 10;
const int kBulletColumn = 7;
const int kNumberColumn = 18;
const char kBullet[] = "\x95";
const size_t kImageLabelSize = 100;  // brackets, text and NUL

LayoutFrame& tagsFrame(ClassicState& state) { return state.layout.frames[state.layout.frameDepth]; }

// The decimal number at the start of text, saturated at INT_MAX so that any
// number of digits is safe; up to nine digits it is exact. *after is set to
// the first character that is not a digit.
int tagsLeadingNumber(const char* text, const char** after) {
    long long number = 0;
    while (*text >= '0' && *text <= '9') {
        number = number * 10 + (*text - '0');
        if (number > INT_MAX) number = INT_MAX;
        ++text;
    }
    *after = text;
    return static_cast<int>(number);
}

size_t tagsSwitch(ClassicState& state, size_t position, unsigned char code, bool on) {
    position = FlushText(state, position);
    position = EmitByte(state.out, position, code);
    return EmitByte(state.out, position, on ? 1 : 0);
}

// Emits a font change and makes it the font text is measured in.
size_t tagsSetFont(ClassicState& state, size_t position, int font) {
    state.layout.currentFont = font;
    return EmitFont(state.out, position, font);
}

size_t tagsHeading(ClassicState& state, size_t position, HTMLTag* token, int font) {
    position = InsertNewLine(state, position);
    if (token->opening) position = InsertNewLine(state, position);
    int chosen = token->opening ? font : stdFont;
    tagsFrame(state).font = chosen;
    return tagsSetFont(state, position, chosen);
}

// Font chosen by one SIZE value, or -1 when the value is ignored.
int tagsFontForSize(const ClassicLayout& layout, const char* value) {
    int sign = 0;
    if (*value == '+' || *value == '-') sign = *value++ == '+' ? 1 : -1;
    if (*value < '0' || *value > '9') return -1;
    if (sign != 0) return (layout.currentFont + 3 + sign) % 3;
    const char* after = nullptr;
    int number = tagsLeadingNumber(value, &after);
    switch (number) {
        case 1: case 4: return stdFont;
        case 2: case 5: return boldFont;
        case 3: case 6: return largeFont;
        default:
            ReportNumber("Unknown font size", number);
            return -1;
    }
}

// The label of an image in a document that declared UTF-8, character by
// character in the handheld's bytes. A character cut off by the label's
// limit is malformed and gives "?".
void tagsMapLabel(const char* label, std::string& out) {
    out.clear();
    size_t pos = 0;
    while (label[pos] != '\0') {
        if (static_cast<unsigned char>(label[pos]) < 0x80)
            out.push_back(label[pos++]);
        else
            CharsetAppend(CharsetDecode(label, pos), out);
    }
}

size_t tagsList(ClassicState& state, size_t position, HTMLTag* token, bool numbered, const char* closeMessage) {
    if (token->opening) {
        ClassicLayout& layout = state.layout;
        if (layout.frameDepth + 1 < kMaxFrames) {
            layout.frames[layout.frameDepth + 1] = layout.frames[layout.frameDepth];
            ++layout.frameDepth;
            LayoutFrame& frame = tagsFrame(state);
            frame.numbered = numbered;
            frame.indent += kListIndent;
            frame.itemNumber = 0;
        } else {
            // no frame left: keep the tags paired so the matching close pops nothing
            ++layout.excessListDepth;
        }
        return InsertNewLine(state, position);
    }
    if (state.layout.excessListDepth > 0) {
        --state.layout.excessListDepth;
        return InsertNewLine(state, position);
    }
    if (state.layout.frameDepth > 0) {
        --state.layout.frameDepth;
        return InsertNewLine(state, position);
    }
    ReportMessage(closeMessage);
    return position;
}

}  // namespace

size_t RenderBold(ClassicState& state, size_t position, HTMLTag* token) {
    position = FlushText(state, position);
    return tagsSetFont(state, position, token->opening ? boldFont : stdFont);
}

size_t RenderBreak(ClassicState& state, size_t position, HTMLTag* token) {
    return token->opening ? InsertNewLine(state, position) : position;
}

size_t RenderCenter(ClassicState& state, size_t position, HTMLTag* token) {
    position = InsertNewLine(state, position);
    tagsFrame(state).center = token->opening != 0;
    return position;
}

size_t RenderEmphasis(ClassicState& state, size_t position, HTMLTag* token) {
    return tagsSwitch(state, position, ITEM_UNDERLINE, token->opening != 0);
}

size_t RenderFont(ClassicState& state, size_t position, HTMLTag* token) {
    position = FlushText(state, position);
    if (!token->opening) {
        tagsFrame(state).font = stdFont;
        return tagsSetFont(state, position, stdFont);
    }
    for (HTMLParameter* p = HTMLParserFirstParameter(state.parser, token); p != nullptr;
         p = HTMLParserNextParameter(state.parser)) {
        if (p->name == nullptr || std::strcmp(p->name, "SIZE") != 0) continue;
        if (p->value == nullptr) {
            ReportMessage("RenderFont() -- missing value for FONT parameter");
            continue;
        }
        int font = tagsFontForSize(state.layout, p->value);
        if (font < 0) continue;
        tagsFrame(state).font = font;
        position = tagsSetFont(state, position, font);
    }
    return position;
}

size_t RenderHeading1(ClassicState& state, size_t position, HTMLTag* token) { return tagsHeading(state, position, token, largeFont); }

size_t RenderHeading2(ClassicState& state, size_t position, HTMLTag* token) { return tagsHeading(state, position, token, boldFont); }

// Level-three headings are underlined standard text between empty lines.
size_t RenderHeading3(ClassicState& state, size_t position, HTMLTag* token) {
    position = InsertNewLine(state, position);
    position = InsertNewLine(state, position);
    tagsFrame(state).font = stdFont;
    position = tagsSetFont(state, position, stdFont);
    return tagsSwitch(state, position, ITEM_UNDERLINE, token->opening != 0);
}

size_t RenderRule(ClassicState& state, size_t position, HTMLTag* token) {
    if (!token->opening) return position;
    position = InsertNewLine(state, position);
    int width = kDefaultRuleWidth;
    for (HTMLParameter* p = HTMLParserFirstParameter(state.parser, token); p != nullptr;
         p = HTMLParserNextParameter(state.parser)) {
        if (p->name == nullptr || p->value == nullptr || std::strcmp(p->name, "WIDTH") != 0) continue;
        const char* after = nullptr;
        long long value = tagsLeadingNumber(p->value, &after);
        if (*after == '%') value = value * kScreenWidth / 100;
        width = static_cast<int>(value > kScreenWidth ? kScreenWidth : value);
    }
    position = EmitRule(state.out, position, width);
    position = InsertNewLine(state, position);
    return tagsSetFont(state, position, tagsFrame(state).font);
}

// An image is shown as its ALT text in square brackets, one text item per
// word; an image without ALT text leaves no trace. A closing IMG tag does
// nothing.
size_t RenderImage(ClassicState& state, size_t position, HTMLTag* token) {
    if (!state.settings.images || !token->opening) return position;
    char label[kImageLabelSize];
    std::snprintf(label, sizeof label, "[image]");
    for (HTMLParameter* p = HTMLParserFirstParameter(state.parser, token); p != nullptr;
         p = HTMLParserNextParameter(state.parser)) {
        if (p->name == nullptr || p->value == nullptr || std::strcmp(p->name, "ALT") != 0) continue;
        std::snprintf(label, sizeof label, "[%s]", p->value);  // cut to 99 characters
    }
    if (std::strcmp(label, "[image]") == 0) return position;
    position = FlushText(state, position);

    char* out = label;
    for (const char* in = label; *in != '\0'; ++in)
        if (*in != '"') *out++ = *in;
    *out = '\0';
    char* word = label;
    std::string mapped;  // the label mapped from UTF-8
    if (state.settings.utf8) {
        tagsMapLabel(label, mapped);
        word = mapped.data();
    }

    bool first = true;
    while (*word != '\0') {
        while (*word == ' ' || *word == '\t') ++word;
        if (*word == '\0') break;
        char* end = word;
        while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
        bool last = *end == '\0';
        *end = '\0';
        if (!first) position = EmitText(state.out, position, " ");
        position = EmitText(state.out, position, word);
        first = false;
        word = last ? end : end + 1;
    }
    return InsertNewLine(state, position);
}

size_t RenderListItem(ClassicState& state, size_t position, HTMLTag* token) {
    LayoutFrame& frame = tagsFrame(state);
    if (!token->opening || frame.itemOpen) {
        frame.indent -= frame.numbered ? kNumberColumn : kBulletColumn;
        position = InsertNewLine(state, position);
    }
    if (!token->opening) {
        frame.itemOpen = false;
        return position;
    }
    if (frame.numbered) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", ++frame.itemNumber);
        position = EmitText(state.out, position, number);
        position = EmitPosition(state.out, position, frame.indent + kNumberColumn);
        frame.indent += kNumberColumn;
    } else {
        position = EmitText(state.out, position, kBullet);
        position = EmitPosition(state.out, position, frame.indent + kBulletColumn);
        frame.indent += kBulletColumn;
    }
    position = FlushText(state, position);
    state.layout.penX = frame.indent;
    frame.itemOpen = true;
    return position;
}

size_t RenderNumberedList(ClassicState& state, size_t position, HTMLTag* token) {
    return tagsList(state, position, token, true, "RenderNumberedList() -- close for unopened list!");
}

size_t RenderUnnumberedList(ClassicState& state, size_t position, HTMLTag* token) {
    return tagsList(state, position, token, false, "RenderUnnumberedList() -- close for unopened list!");
}

size_t RenderParagraph(ClassicState& state, size_t position, HTMLTag* token) {
    if (!token->opening) return position;
    position = InsertNewLine(state, position);
    return InsertNewLine(state, position);
}

size_t RenderQuote(ClassicState& state, size_t position, HTMLTag*) { return AppendPending(state, position, "\"", 1, 0); }

size_t RenderStrike(ClassicState& state, size_t position, HTMLTag* token) {
    return tagsSwitch(state, position, ITEM_STRIKETHROUGH, token->opening != 0);
}
