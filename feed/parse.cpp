// parse.cpp -- RSS 0.91/0.92/2.0, RSS 1.0 (RDF), Atom 0.3 and Atom 1.0 read
// with expat.
//
// The reader follows the elements it knows by their namespace and name and
// ignores the rest. Markup written straight into a text element (an RSS
// description holding <p>, an xhtml body, Atom's inline xhtml) is written
// back out as HTML, so that it reaches the page as the feed meant it; the
// item's text and title are then taken by the order of preference a feed
// reader uses (see parseItemField). External entities are never read (no handler for them is
// installed) and a feed that declares entities is refused outright, which
// also keeps entity-expansion bombs out. When the XML breaks off (a feed cut
// short, a tag left open, an undefined entity) the items read up to that
// point are kept and the error is handed back.
#include <expat.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "common/ascii.h"
#include "common/common.h"
#include "feed/feed.h"
#include "feed/internal.h"
#include "fetch/fetch.h"

namespace {

const char kSeparator = '\x01';
const char* const kAtom = "http://www.w3.org/2005/Atom";
const char* const kRss1 = "http://purl.org/rss/1.0/";
const char* const kRss090 = "http://my.netscape.com/rdf/simple/0.9/";
const char* const kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const kDublinCore = "http://purl.org/dc/elements/1.1/";
const char* const kContent = "http://purl.org/rss/1.0/modules/content/";
const char* const kXml = "http://www.w3.org/XML/1998/namespace";
const char* const kAtom03 = "http://purl.org/atom/ns#";
const char* const kXhtml = "http://www.w3.org/1999/xhtml";

// Elements whose child elements are markup to keep, not feed elements.
const char* const kTextElements[] = {"title", "description", "summary", "content", "encoded", "body", "fullitem"};
// HTML elements that have no end tag: written back without one.
const char* const kVoidElements[] = {"area", "base", "br", "col", "embed", "frame", "hr", "img",
                                     "input", "link", "meta", "param", "source", "wbr"};

enum FeedFormat { FORMAT_UNKNOWN, FORMAT_RSS, FORMAT_RDF, FORMAT_ATOM };

// How an element's text is to be shown: not at all, as plain text, as HTML.
enum TextKind { TEXT_NONE, TEXT_PLAIN, TEXT_HTML };

// The preference of an item's text: a summary loses to the full text.
enum ContentRank { CONTENT_NONE, CONTENT_SUMMARY, CONTENT_FULL };

struct ParseFrame {
    std::string ns;     // namespace URI, "" for none
    std::string local;  // local name
    std::string base;   // the base URL in force inside the element
    bool explicitBase = false;  // set by an xml:base here or above
    std::string text;    // character data, its own and its markup's
    std::string markup;  // for a text element with child elements: its content as HTML
    bool keepsMarkup = false;  // a text element: child elements are markup
    bool hasChildren = false;  // markup came as child elements
    bool unwrapped = false;    // markup element left out, its content kept (Atom's div)
    bool isVoid = false;       // markup element written without an end tag
    std::string type;    // Atom's type attribute, lowercased
    std::string mode;    // Atom 0.3's mode attribute, lowercased
    bool sawCdata = false;
};

struct ParseState {
    XML_Parser parser = nullptr;
    Feed* feed = nullptr;
    FeedFormat format = FORMAT_UNKNOWN;
    std::vector<ParseFrame> stack;
    bool inItem = false;
    size_t itemDepth = 0;  // stack size at the item's start
    FeedItem item;
    int datePriority = 0;  // 2: pubDate, dc:date, published or issued; 1: updated or modified
    int titlePriority = 0;  // 2: title; 1: dc:title
    ContentRank contentRank = CONTENT_NONE;
    bool guidIsLink = false;
    size_t markupDepth = 0;  // stack size at the text element taking markup; 0 for none
    std::string refusal;    // why the reader stopped on its own
    std::string location;   // the feed's own URL: the first base
};

void parseSplitName(const XML_Char* name, std::string& ns, std::string& local) {
    const char* separator = std::strchr(name, kSeparator);
    if (separator == nullptr) {
        ns.clear();
        local = name;
    } else {
        ns.assign(name, static_cast<size_t>(separator - name));
        local = separator + 1;
    }
}

// Plain text on one line: runs of white space become one blank.
std::string parseOneLine(const std::string& text) {
    std::string out;
    for (char c : CommonTrim(text)) {
        bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (space && !out.empty() && out.back() == ' ') continue;
        out.push_back(space ? ' ' : c);
    }
    return out;
}

const XML_Char* parseAttribute(const XML_Char** attributes, const char* wanted) {
    for (size_t i = 0; attributes[i] != nullptr; i += 2)
        if (std::strcmp(attributes[i], wanted) == 0) return attributes[i + 1];
    return nullptr;
}

bool parseIsRss(const ParseFrame& frame) {
    return frame.ns.empty() || frame.ns == kRss1 || frame.ns == kRss090;
}

bool parseIsAtom(const ParseFrame& frame) { return frame.ns == kAtom || frame.ns == kAtom03; }

bool parseIs(const ParseFrame& frame, const char* ns, const char* local) {
    return frame.ns == ns && frame.local == local;
}

bool parseIsAtomElement(const ParseFrame& frame, const char* local) {
    return parseIsAtom(frame) && frame.local == local;
}

template <size_t N>
bool parseListed(const char* const (&list)[N], const std::string& name) {
    for (const char* entry : list)
        if (name == entry) return true;
    return false;
}

// Text that holds markup: a tag or a character reference left after the
// feed's own escaping was undone.
bool parseLooksLikeHtml(const std::string& text) {
    for (size_t at = 0; at + 1 < text.size(); ++at) {
        if (text[at] == '<' && (std::isalpha(static_cast<unsigned char>(text[at + 1])) || text[at + 1] == '/' ||
                                text[at + 1] == '!'))
            return true;
        if (text[at] == '&' && (std::isalnum(static_cast<unsigned char>(text[at + 1])) || text[at + 1] == '#')) {
            size_t semicolon = text.find(';', at);
            if (semicolon != std::string::npos && semicolon - at < 12) return true;
        }
    }
    return false;
}

// Atom's text constructs: "html" and "xhtml" (and HTML media types) are HTML.
bool parseAtomIsHtml(const std::string& type) {
    return type == "html" || type == "xhtml" || type == "text/html" || type == "application/xhtml+xml";
}

void parseStop(ParseState& state, const std::string& reason) {
    if (state.refusal.empty()) state.refusal = reason;
    XML_StopParser(state.parser, XML_FALSE);
}

// The base URL inside an element: its parent's, changed by its own xml:base
// (itself resolved against the parent's, so that relative ones nest).
void parseInheritBase(ParseState& state, ParseFrame& frame, const XML_Char** attributes) {
    if (!state.stack.empty()) {
        frame.base = state.stack.back().base;
        frame.explicitBase = state.stack.back().explicitBase;
    } else {
        frame.base = state.location;
    }
    static const std::string kBaseName = std::string(kXml) + kSeparator + "base";
    if (const XML_Char* base = parseAttribute(attributes, kBaseName.c_str())) {
        std::string resolved = FeedResolveUrl(frame.base, base);
        if (!resolved.empty()) {
            frame.base = resolved;
            frame.explicitBase = true;
        }
    }
}

// ---- Markup inside a text element, written back out as HTML ----

// An attribute of a markup element; links resolve against the element's
// base when there is one (the rest is left to the item's base later).
std::string parseMarkupAttribute(const ParseFrame& element, const XML_Char* name, const XML_Char* value) {
    std::string ns, local;
    parseSplitName(name, ns, local);
    if (ns == kXml) return std::string();
    std::string text = value;
    if ((local == "href" || local == "src") && !element.base.empty()) {
        std::string resolved = FeedResolveUrl(element.base, text);
        if (!resolved.empty()) text = resolved;
    }
    return " " + local + "=\"" + FeedEscapeHtml(text) + "\"";
}

void parseMarkupStart(ParseState& state, ParseFrame& element, const XML_Char** attributes) {
    ParseFrame& owner = state.stack[state.markupDepth - 1];
    // Atom's xhtml content comes wrapped in one div that is no part of it
    element.unwrapped = state.stack.size() == state.markupDepth && owner.type == "xhtml" && !owner.hasChildren &&
                        element.local == "div";
    // the text before the first child becomes markup too (escaped)
    if (!owner.hasChildren) owner.markup = FeedEscapeHtml(owner.text);
    owner.hasChildren = true;
    std::string lowered = element.local;
    LowerCase(lowered);
    element.isVoid = parseListed(kVoidElements, lowered);
    parseInheritBase(state, element, attributes);
    if (!element.unwrapped) {
        std::string tag = "<" + element.local;
        for (size_t i = 0; attributes[i] != nullptr; i += 2)
            tag += parseMarkupAttribute(element, attributes[i], attributes[i + 1]);
        owner.markup += tag + ">";
    }
    state.stack.push_back(std::move(element));
}

void parseMarkupEnd(ParseState& state) {
    ParseFrame element = std::move(state.stack.back());
    state.stack.pop_back();
    if (!element.unwrapped && !element.isVoid) state.stack[state.markupDepth - 1].markup += "</" + element.local + ">";
}

// ---- Elements ----

void parseRoot(ParseState& state, const ParseFrame& frame) {
    if (frame.ns.empty() && frame.local == "rss") state.format = FORMAT_RSS;
    else if (frame.ns == kRdf && frame.local == "RDF") state.format = FORMAT_RDF;
    else if (parseIsAtomElement(frame, "feed")) state.format = FORMAT_ATOM;
    else parseStop(state, "not a feed (its first element is <" + frame.local + ">)");
}

void parseItemStart(ParseState& state, const ParseFrame& frame, const XML_Char** attributes) {
    state.inItem = true;
    state.itemDepth = state.stack.size();
    state.item = FeedItem();
    state.datePriority = 0;
    state.titlePriority = 0;
    state.contentRank = CONTENT_NONE;
    state.guidIsLink = false;
    // RSS 1.0 names the item's resource in rdf:about
    std::string aboutName = std::string(kRdf) + kSeparator + "about";
    if (const XML_Char* about = parseAttribute(attributes, aboutName.c_str()))
        state.item.link = FeedResolveUrl(frame.base, about);
}

void parseAtomLink(ParseState& state, const ParseFrame& frame, const XML_Char** attributes) {
    const XML_Char* rel = parseAttribute(attributes, "rel");
    const XML_Char* href = parseAttribute(attributes, "href");
    if (href == nullptr || (rel != nullptr && std::strcmp(rel, "alternate") != 0)) return;
    if (!state.item.link.empty() && !state.guidIsLink) return;
    std::string resolved = FeedResolveUrl(frame.base, href);
    state.item.link = resolved.empty() ? std::string(href) : resolved;
    state.guidIsLink = false;
}

// The attributes that decide how an element's text is read.
void parseTextAttributes(ParseFrame& frame, const XML_Char** attributes) {
    if (const XML_Char* type = parseAttribute(attributes, "type")) {
        frame.type = CommonTrim(type);
        LowerCase(frame.type);
    }
    if (const XML_Char* mode = parseAttribute(attributes, "mode")) {
        frame.mode = CommonTrim(mode);
        LowerCase(frame.mode);
    }
    frame.keepsMarkup = parseListed(kTextElements, frame.local);
}

void XMLCALL parseStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    ParseState& state = *static_cast<ParseState*>(data);
    ParseFrame frame;
    parseSplitName(name, frame.ns, frame.local);
    if (state.markupDepth > 0) {
        parseMarkupStart(state, frame, attributes);
        return;
    }
    bool root = state.stack.empty();
    parseInheritBase(state, frame, attributes);
    parseTextAttributes(frame, attributes);

    if (root) parseRoot(state, frame);
    bool isItem = (parseIsRss(frame) && frame.local == "item" && state.format != FORMAT_ATOM) ||
                  (state.format == FORMAT_ATOM && parseIsAtomElement(frame, "entry"));
    if (isItem && !state.inItem) parseItemStart(state, frame, attributes);
    else if (state.inItem && state.stack.size() == state.itemDepth + 1 && parseIsAtomElement(frame, "link"))
        parseAtomLink(state, frame, attributes);
    else if (state.inItem && state.format == FORMAT_RSS && frame.local == "guid" && frame.ns.empty()) {
        const XML_Char* permalink = parseAttribute(attributes, "isPermaLink");
        frame.type = permalink != nullptr && std::strcmp(permalink, "false") == 0 ? "false" : "true";
    }
    bool keepsMarkup = frame.keepsMarkup && !root;
    state.stack.push_back(std::move(frame));
    if (keepsMarkup) state.markupDepth = state.stack.size();
}

void parseDate(ParseState& state, const std::string& text, int priority) {
    if (priority <= state.datePriority) return;
    state.datePriority = priority;
    state.item.dateText = CommonTrim(text);
    state.item.hasDate = FeedParseDate(text, state.item.date);
}

// Atom 0.3: mode says how the text is written (inline "xml", "escaped",
// "base64"), type what it is (text/plain unless it names HTML).
TextKind parseAtom03Text(const ParseFrame& frame, std::string& value) {
    bool html = frame.type.find("html") != std::string::npos;
    if (frame.mode == "base64") {
        value = FeedDecodeBase64(frame.text);
    } else if (frame.mode != "escaped" && frame.hasChildren) {
        value = frame.markup;
        return TEXT_HTML;
    } else {
        value = frame.text;
        if (frame.mode != "escaped") return TEXT_PLAIN;  // inline text: what it says, literally
    }
    return html ? TEXT_HTML : TEXT_PLAIN;
}

// The text of a text element and how it is shown. Child elements make it
// HTML; Atom says by its type; an RSS element's text is HTML when rssHtml.
TextKind parseText(const ParseFrame& frame, bool rssHtml, std::string& value) {
    if (frame.ns == kAtom03) return parseAtom03Text(frame, value);
    if (frame.hasChildren || frame.type == "xhtml") {
        value = frame.hasChildren ? frame.markup : FeedEscapeHtml(frame.text);
        return TEXT_HTML;
    }
    value = frame.text;
    if (frame.ns != kAtom) return rssHtml ? TEXT_HTML : TEXT_PLAIN;
    if (parseAtomIsHtml(frame.type)) return TEXT_HTML;
    const std::string& type = frame.type;
    bool xmlType = type.size() >= 3 && type.compare(type.size() - 3, 3, "xml") == 0;
    if (type.empty() || type == "text" || CommonStartsWith(type, "text/") || xmlType) return TEXT_PLAIN;
    return TEXT_NONE;  // another media type, base64 encoded: nothing to read
}

// A title as one line of plain text.
std::string parseTitleText(const ParseFrame& frame) {
    std::string value;
    TextKind kind = parseText(frame, false, value);
    return parseOneLine(kind == TEXT_HTML ? FeedHtmlToText(value) : kind == TEXT_PLAIN ? value : std::string());
}

void parseTitle(ParseState& state, const ParseFrame& frame, int priority) {
    if (priority < state.titlePriority || (priority == state.titlePriority && !state.item.title.empty())) return;
    std::string title = parseTitleText(frame);
    if (title.empty() && !state.item.title.empty()) return;
    state.titlePriority = priority;
    state.item.title = title;
}

// The item's text: the full text (content:encoded, Atom content, an xhtml
// body, fullitem) over a summary (description, Atom summary, dc:description);
// the first summary is kept, a later full text replaces an earlier one
// unless it is empty.
void parseContent(ParseState& state, const ParseFrame& frame, ContentRank rank, bool rssHtml) {
    std::string value;
    TextKind kind = parseText(frame, rssHtml, value);
    if (kind == TEXT_NONE || rank < state.contentRank) return;
    if (!state.item.content.empty() && (rank == CONTENT_SUMMARY || CommonTrim(value).empty())) return;
    state.contentRank = rank;
    state.item.content = std::move(value);
    state.item.contentIsHtml = kind == TEXT_HTML;
    state.item.contentBase = frame.base;
}

bool parseIsFullText(const ParseFrame& frame, bool rss, bool atom) {
    return parseIs(frame, kContent, "encoded") || (atom && frame.local == "content") ||
           (rss && frame.local == "fullitem") || parseIs(frame, kXhtml, "body") ||
           (frame.ns.empty() && frame.local == "body");
}

// A text element of an item has ended.
void parseItemField(ParseState& state, const ParseFrame& frame) {
    bool atom = parseIsAtom(frame);
    bool rss = parseIsRss(frame) && state.format != FORMAT_ATOM;
    bool dc = frame.ns == kDublinCore;
    const std::string& local = frame.local;
    if ((rss || atom || dc) && local == "title") {
        parseTitle(state, frame, dc ? 1 : 2);
    } else if (rss && local == "link") {
        std::string resolved = FeedResolveUrl(frame.base, CommonTrim(frame.text));
        state.item.link = resolved.empty() ? CommonTrim(frame.text) : resolved;
        state.guidIsLink = false;
    } else if (rss && local == "guid" && frame.type == "true" && state.item.link.empty()) {
        state.item.link = FeedResolveUrl(frame.base, CommonTrim(frame.text));
        state.guidIsLink = true;
    } else if ((rss && local == "pubDate") || (dc && local == "date") ||
               (atom && (local == "published" || local == "issued" || local == "created"))) {
        parseDate(state, frame.text, 2);
    } else if (atom && (local == "updated" || local == "modified")) {
        parseDate(state, frame.text, 1);
    } else if (((rss && local == "author") || (dc && local == "creator")) && state.item.author.empty()) {
        state.item.author = parseOneLine(frame.text);
    } else if (parseIsFullText(frame, rss, atom)) {
        parseContent(state, frame, CONTENT_FULL, true);
    } else if ((rss && local == "description") || (atom && local == "summary") || (dc && local == "description")) {
        parseContent(state, frame, CONTENT_SUMMARY, frame.sawCdata || parseLooksLikeHtml(frame.text));
    }
}

void parseItemEnd(ParseState& state) {
    state.inItem = false;
    state.feed->items.push_back(std::move(state.item));
    state.item = FeedItem();
}

// The feed's own title: the channel's (RSS) or the feed's (Atom).
void parseFeedTitle(ParseState& state, const ParseFrame& frame) {
    const ParseFrame& parent = state.stack.back();
    if ((state.format == FORMAT_ATOM && parseIsAtom(frame) && parseIsAtomElement(parent, "feed")) ||
        (state.format != FORMAT_ATOM && parseIsRss(frame) && parseIsRss(parent) && parent.local == "channel"))
        state.feed->title = parseTitleText(frame);
}

void XMLCALL parseEndElement(void* data, const XML_Char*) {
    ParseState& state = *static_cast<ParseState*>(data);
    if (state.markupDepth > 0 && state.stack.size() > state.markupDepth) {
        parseMarkupEnd(state);
        return;
    }
    if (state.markupDepth == state.stack.size()) state.markupDepth = 0;
    ParseFrame frame = std::move(state.stack.back());
    state.stack.pop_back();
    if (state.inItem && state.stack.size() == state.itemDepth) {
        parseItemEnd(state);
    } else if (state.inItem && state.stack.size() == state.itemDepth + 1) {
        parseItemField(state, frame);
    } else if (state.inItem && parseIsAtomElement(frame, "name") && !state.stack.empty() &&
               parseIsAtomElement(state.stack.back(), "author") && state.item.author.empty()) {
        state.item.author = parseOneLine(frame.text);
    } else if (!state.inItem && frame.local == "title" && !state.stack.empty() && state.feed->title.empty()) {
        parseFeedTitle(state, frame);
    }
}

void XMLCALL parseCharacters(void* data, const XML_Char* text, int length) {
    ParseState& state = *static_cast<ParseState*>(data);
    if (state.stack.empty()) return;
    ParseFrame& target = state.markupDepth > 0 ? state.stack[state.markupDepth - 1] : state.stack.back();
    target.text.append(text, static_cast<size_t>(length));
    if (target.hasChildren) target.markup += FeedEscapeHtml(std::string(text, static_cast<size_t>(length)));
}

void XMLCALL parseCdataStart(void* data) {
    ParseState& state = *static_cast<ParseState*>(data);
    if (!state.stack.empty()) state.stack.back().sawCdata = true;
}

void XMLCALL parseEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                    const XML_Char*, const XML_Char*, const XML_Char*) {
    parseStop(*static_cast<ParseState*>(data), "the feed declares entities, which are not accepted");
}

// An item the XML broke off in is kept when it has something to show.
void parseKeepOpenItem(ParseState& state) {
    if (state.inItem && (!state.item.title.empty() || !state.item.link.empty())) parseItemEnd(state);
}

}  // namespace

namespace {

bool parseHasByteOrderMark(const std::string& bytes) {
    return bytes.rfind("\xef\xbb\xbf", 0) == 0 || bytes.rfind("\xfe\xff", 0) == 0 || bytes.rfind("\xff\xfe", 0) == 0;
}

// The character set the HTTP answer names, when it is to be used: one the
// reader knows, and no byte order mark that says otherwise.
std::string parseHttpCharset(const std::string& bytes, const std::string& contentType) {
    std::string charset = FetchContentTypeCharset(contentType);
    if (charset.empty() || !FeedReadableCharset(charset) || parseHasByteOrderMark(bytes)) return std::string();
    return charset;
}

// A feed in a set the XML reader does not know by itself (windows-1251,
// KOI8-R, Shift_JIS, GBK, ...), named by the HTTP answer or else by the XML
// declaration, converted to UTF-8 by ICU into utf8. False for a feed the
// reader reads as it is (a byte order mark, a set it knows, a label nobody
// knows: the reader then says what it cannot read).
bool parseConvertOtherSet(const std::string& bytes, const std::string& contentType, std::string& utf8) {
    if (parseHasByteOrderMark(bytes)) return false;
    std::string label = FetchContentTypeCharset(contentType);
    if (label.empty() || CharsetEncodingOfLabel(label) == nullptr) label = CharsetXmlEncoding(bytes);
    if (label.empty()) return false;
    std::string lowered;
    for (char c : label) lowered.push_back(CommonLowerChar(c));
    const char* encoding = CharsetEncodingOfLabel(label);
    if (FeedReadableCharset(lowered) || encoding == nullptr) return false;
    return CharsetConvertToUTF8(bytes, encoding, utf8);
}

}  // namespace

FeedReadResult FeedRead(const std::string& bytes, const std::string& location, Feed& feed,
                        const std::string& contentType) {
    feed = Feed();
    FeedReadResult result;
    ParseState state;
    state.feed = &feed;
    if (FeedIsWebUrl(location)) state.location = location;
    std::string converted;
    const bool other = parseConvertOtherSet(bytes, contentType, converted);
    const std::string& text = other ? converted : bytes;
    std::string charset = other ? std::string("UTF-8") : parseHttpCharset(bytes, contentType);
    state.parser = XML_ParserCreateNS(charset.empty() ? nullptr : charset.c_str(), kSeparator);
    if (state.parser == nullptr) {
        result.error = "out of memory";
        return result;
    }
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, parseStartElement, parseEndElement);
    XML_SetCharacterDataHandler(state.parser, parseCharacters);
    XML_SetStartCdataSectionHandler(state.parser, parseCdataStart);
    XML_SetEntityDeclHandler(state.parser, parseEntityDeclaration);
    XML_SetUnknownEncodingHandler(state.parser, FeedUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    bool complete = text.size() <= static_cast<size_t>(INT32_MAX) &&
                    XML_Parse(state.parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    if (!complete) {
        if (!state.refusal.empty()) result.error = state.refusal;
        else
            result.error = "XML error at line " + std::to_string(XML_GetCurrentLineNumber(state.parser)) + ": " +
                           XML_ErrorString(XML_GetErrorCode(state.parser));
        parseKeepOpenItem(state);
    }
    XML_ParserFree(state.parser);
    result.usable = state.format != FORMAT_UNKNOWN && state.refusal.empty();
    if (!result.usable && result.error.empty()) result.error = "not a feed";
    return result;
}
