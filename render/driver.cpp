// driver.cpp -- the render driver: turns the text of one document into one
// rendered-item stream. It resets the layout state, hands every token to the
// renderer its tag id names, notes where the document passes what one record
// holds (it is rendered whole all the same), closes the stream and collapses
// runs of empty lines.
#include <cstdio>
#include <cstring>

#include "common/common.h"
#include "links/links.h"
#include "render/classic.h"
#include "render/modern.h"
#include "tokenizer/tokenizer.h"

namespace {

struct RendererEntry {
    int id;
    Renderer renderer;  // nullptr: the token is ignored
};

// TAG_TEXT to TAG_UL and the end mark.
const RendererEntry kRenderers[] = {
    {TAG_TEXT, RenderText},        {TAG_A, RenderAnchor},           {TAG_BODY, nullptr},
    {TAG_B, RenderBold},           {TAG_BR, RenderBreak},           {TAG_CENTER, RenderCenter},
    {TAG_I, RenderEmphasis},       {TAG_FONT, RenderFont},          {TAG_H1, RenderHeading1},
    {TAG_H2, RenderHeading2},      {TAG_H3, RenderHeading3},        {TAG_HTML, nullptr},
    {TAG_HR, RenderRule},          {TAG_IMG, RenderImage},          {TAG_LI, RenderListItem},
    {TAG_OL, RenderNumberedList},  {TAG_P, RenderParagraph},        {TAG_Q, RenderQuote},
    {TAG_S, RenderStrike},         {TAG_UL, RenderUnnumberedList},  {0, nullptr},
};
static_assert(sizeof kRenderers / sizeof kRenderers[0] == TAG_UL + 1);

const RendererEntry* driverLookup(int id) {
    for (const RendererEntry* entry = kRenderers; entry->id != 0; ++entry)
        if (entry->id == id) return entry;
    return nullptr;
}

// Hands one known tag to its renderer.
void driverRenderTag(ClassicState& state, HTMLTag* token) {
    // The check before each token: a document that reaches it is stored as
    // parts. The buffer itself grows, so nothing is lost past the mark.
    RenderStream& out = state.out;
    if (out.end >= kMaxStreamBytes) out.displayLimitReached = true;
    const RendererEntry* entry = driverLookup(token->id);
    if (entry == nullptr)
        ReportQuoted("There is no renderer for ", HTMLParserTagName(state.parser, token));
    else if (entry->renderer != nullptr)
        out.end = entry->renderer(state, out.end, token);
}

void driverUnknownTag(HTMLParserState& parser, HTMLTag* token) {
    const char* name = static_cast<const char*>(token->data);
    if (name == nullptr)
        std::printf("NULL tag text is NULL !!\n");
    else if (IsSkippedTag(name))
        SkipElement(parser, token);
}

// Shrinks every run of empty lines to its first line, which keeps the
// items of the lines removed. The stream is closed up in one pass, with the
// same result as RemoveLineBreak line by line: a line loses its break when
// it and the line before it are empty (an empty line that takes in the items
// of empty lines stays empty). Each line is examined before any byte at or
// after its start has moved.
void driverCollapseEmptyLines(RenderStream& out) {
    if (out.lineCount < 2) return;
    unsigned char* data = out.bytes.data();
    bool previousEmpty = LineIsEmpty(out, 0);
    size_t removed = 0;  // line breaks dropped so far
    int kept = 1;        // lines kept so far; the first line always stays
    for (int line = 1; line < out.lineCount; ++line) {
        size_t start = out.lineStarts[line];
        size_t end = line + 1 < out.lineCount ? out.lineStarts[line + 1] : out.end;
        bool empty = LineIsEmpty(out, line);
        if (empty && previousEmpty) {
            std::memmove(data + start - removed, data + start + 1, end - start - 1);
            ++removed;
        } else {
            if (removed > 0) std::memmove(data + start - removed, data + start, end - start);
            out.lineStarts[kept++] = start - removed;
        }
        previousEmpty = empty;
    }
    out.end -= removed;
    out.lineCount = kept;
}

}  // namespace

RenderWork::RenderWork() : layout(std::make_unique<ClassicLayout>()) {}
RenderWork::~RenderWork() = default;

const unsigned char* RenderDocument(RenderWork& work, const char* text, const RenderSettings& given) {
    LinkRegistry own;
    LinkContext ownContext;
    RenderSettings settings = given;
    if (settings.links == nullptr) settings.links = &own;
    if (settings.linkContext == nullptr) settings.linkContext = &ownContext;
    RenderStream& out = work.stream;
    StreamReset(out);
    LayoutReset(*work.layout);
    InitSkipList();
    ClassicState state(settings, work);

    if (settings.modern) {
        // A page of the modern profile is read whole, its first line included.
        out.end = InsertNewLine(state, out.end);
        out.end = ModernRenderBody(out, out.end, text, std::strlen(text), settings);
        out.end = FlushText(state, out.end);
        out.end = EmitEndOfText(out, out.end);
        driverCollapseEmptyLines(out);
        return out.bytes.data();
    }

    while (*text != '\0' && *text != '\r') ++text;  // the first line is never rendered
    if (*text == '\r') ++text;
    HTMLParserState& parser = work.parser;
    HTMLParserInit(parser, text, settings.utf8);

    out.end = InsertNewLine(state, out.end);
    while (HTMLTag* token = HTMLParserNextTag(parser)) {
        if (token->id != TAG_NULL)
            driverRenderTag(state, token);
        else
            driverUnknownTag(parser, token);
        HTMLParserFreeTag(parser, token);
    }

    out.end = FlushText(state, out.end);
    out.end = EmitEndOfText(out, out.end);
    driverCollapseEmptyLines(out);
    // The last token and the text flushed after it may carry the stream past
    // the mark that the check before each token missed.
    if (out.end > kMaxStreamBytes) out.displayLimitReached = true;
    return out.bytes.data();
}
