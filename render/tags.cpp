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

LayoutFrame& tagsFrame() { return layoutFrames[frameDepth]; }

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

size_t tagsSwitch(size_t position, unsigned char code, bool on) {
    position = FlushText(position);
    position = EmitByte(position, code);
    return EmitByte(position, on ? 1 : 0);
}

// Emits a font change and makes it the font text is measured in.
size_t tagsSetFont(size_t position, int font) {
    currentFont = font;
    return EmitFont(position, font);
}

size_t tagsHeading(size_t position, HTMLTag* token, int font) {
    position = InsertNewLine(position);
    if (token->opening) position = InsertNewLine(position);
    int chosen = token->opening ? font : stdFont;
    tagsFrame().font = chosen;
    return tagsSetFont(position, chosen);
}

// Font chosen by one SIZE value, or -1 when the value is ignored.
int tagsFontForSize(const char* value) {
    int sign = 0;
    if (*value == '+' || *value == '-') sign = *value++ == '+' ? 1 : -1;
    if (*value < '0' || *value > '9') return -1;
    if (sign != 0) return (currentFont + 3 + sign) % 3;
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

size_t tagsList(size_t position, HTMLTag* token, bool numbered, const char* closeMessage) {
    if (token->opening) {
        if (frameDepth + 1 < kMaxFrames) {
            layoutFrames[frameDepth + 1] = layoutFrames[frameDepth];
            ++frameDepth;
            LayoutFrame& frame = tagsFrame();
            frame.numbered = numbered;
            frame.indent += kListIndent;
            frame.itemNumber = 0;
        } else {
            // no frame left: keep the tags paired so the matching close pops nothing
            ++excessListDepth;
        }
        return InsertNewLine(position);
    }
    if (excessListDepth > 0) {
        --excessListDepth;
        return InsertNewLine(position);
    }
    if (frameDepth > 0) {
        --frameDepth;
        return InsertNewLine(position);
    }
    ReportMessage(closeMessage);
    return position;
}

}  // namespace

size_t RenderBold(ClassicState&, size_t position, HTMLTag* token) {
    position = FlushText(position);
    return tagsSetFont(position, token->opening ? boldFont : stdFont);
}

size_t RenderBreak(ClassicState&, size_t position, HTMLTag* token) {
    return token->opening ? InsertNewLine(position) : position;
}

size_t RenderCenter(ClassicState&, size_t position, HTMLTag* token) {
    position = InsertNewLine(position);
    tagsFrame().center = token->opening != 0;
    return position;
}

size_t RenderEmphasis(ClassicState&, size_t position, HTMLTag* token) {
    return tagsSwitch(position, ITEM_UNDERLINE, token->opening != 0);
}

size_t RenderFont(ClassicState&, size_t position, HTMLTag* token) {
    position = FlushText(position);
    if (!token->opening) {
        tagsFrame().font = stdFont;
        return tagsSetFont(position, stdFont);
    }
    for (HTMLParameter* p = HTMLParserFirstParameter(token); p != nullptr; p = HTMLParserNextParameter()) {
        if (p->name == nullptr || std::strcmp(p->name, "SIZE") != 0) continue;
        if (p->value == nullptr) {
            ReportMessage("RenderFont() -- missing value for FONT parameter");
            continue;
        }
        int font = tagsFontForSize(p->value);
        if (font < 0) continue;
        tagsFrame().font = font;
        position = tagsSetFont(position, font);
    }
    return position;
}

size_t RenderHeading1(ClassicState&, size_t position, HTMLTag* token) { return tagsHeading(position, token, largeFont); }

size_t RenderHeading2(ClassicState&, size_t position, HTMLTag* token) { return tagsHeading(position, token, boldFont); }

// Level-three headings are underlined standard text between empty lines.
size_t RenderHeading3(ClassicState&, size_t position, HTMLTag* token) {
    position = InsertNewLine(position);
    position = InsertNewLine(position);
    tagsFrame().font = stdFont;
    position = tagsSetFont(position, stdFont);
    return tagsSwitch(position, ITEM_UNDERLINE, token->opening != 0);
}

size_t RenderRule(ClassicState&, size_t position, HTMLTag* token) {
    if (!token->opening) return position;
    position = InsertNewLine(position);
    int width = kDefaultRuleWidth;
    for (HTMLParameter* p = HTMLParserFirstParameter(token); p != nullptr; p = HTMLParserNextParameter()) {
        if (p->name == nullptr || p->value == nullptr || std::strcmp(p->name, "WIDTH") != 0) continue;
        const char* after = nullptr;
        long long value = tagsLeadingNumber(p->value, &after);
        if (*after == '%') value = value * kScreenWidth / 100;
        width = static_cast<int>(value > kScreenWidth ? kScreenWidth : value);
    }
    position = EmitRule(position, width);
    position = InsertNewLine(position);
    return tagsSetFont(position, tagsFrame().font);
}

// An image is shown as its ALT text in square brackets, one text item per
// word; an image without ALT text leaves no trace. A closing IMG tag does
// nothing.
size_t RenderImage(ClassicState& state, size_t position, HTMLTag* token) {
    if (!state.settings.images || !token->opening) return position;
    char label[kImageLabelSize];
    std::snprintf(label, sizeof label, "[image]");
    for (HTMLParameter* p = HTMLParserFirstParameter(token); p != nullptr; p = HTMLParserNextParameter()) {
        if (p->name == nullptr || p->value == nullptr || std::strcmp(p->name, "ALT") != 0) continue;
        std::snprintf(label, sizeof label, "[%s]", p->value);  // cut to 99 characters
    }
    if (std::strcmp(label, "[image]") == 0) return position;
    position = FlushText(position);

    char* out = label;
    for (const char* in = label; *in != '\0'; ++in)
        if (*in != '"') *out++ = *in;
    *out = '\0';
    char* word = label;
    std::string mapped;  // the label mapped from UTF-8
    if (HTMLParserIsUTF8()) {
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
        if (!first) position = EmitText(position, " ");
        position = EmitText(position, word);
        first = false;
        word = last ? end : end + 1;
    }
    return InsertNewLine(position);
}

size_t RenderListItem(ClassicState&, size_t position, HTMLTag* token) {
    LayoutFrame& frame = tagsFrame();
    if (!token->opening || frame.itemOpen) {
        frame.indent -= frame.numbered ? kNumberColumn : kBulletColumn;
        position = InsertNewLine(position);
    }
    if (!token->opening) {
        frame.itemOpen = false;
        return position;
    }
    if (frame.numbered) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", ++frame.itemNumber);
        position = EmitText(position, number);
        position = EmitPosition(position, frame.indent + kNumberColumn);
        frame.indent += kNumberColumn;
    } else {
        position = EmitText(position, kBullet);
        position = EmitPosition(position, frame.indent + kBulletColumn);
        frame.indent += kBulletColumn;
    }
    position = FlushText(position);
    penX = frame.indent;
    frame.itemOpen = true;
    return position;
}

size_t RenderNumberedList(ClassicState&, size_t position, HTMLTag* token) {
    return tagsList(position, token, true, "RenderNumberedList() -- close for unopened list!");
}

size_t RenderUnnumberedList(ClassicState&, size_t position, HTMLTag* token) {
    return tagsList(position, token, false, "RenderUnnumberedList() -- close for unopened list!");
}

size_t RenderParagraph(ClassicState&, size_t position, HTMLTag* token) {
    if (!token->opening) return position;
    position = InsertNewLine(position);
    return InsertNewLine(position);
}

size_t RenderQuote(ClassicState&, size_t position, HTMLTag*) { return AppendPending(position, "\"", 1, 0); }

size_t RenderStrike(ClassicState&, size_t position, HTMLTag* token) {
    return tagsSwitch(position, ITEM_STRIKETHROUGH, token->opening != 0);
}
