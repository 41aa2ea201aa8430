// parse.cpp -- RSS 0.91/0.92/2.0, RSS 1.0 (RDF) and Atom 1.0 read with expat.
//
// The reader follows the elements it knows by their namespace and name and
// ignores the rest. External entities are never read (no handler for them is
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

#include "common/common.h"
#include "feed/feed.h"
#include "feed/internal.h"

namespace {

const char kSeparator = '\x01';
const char* const kAtom = "http://www.w3.org/2005/Atom";
const char* const kRss1 = "http://purl.org/rss/1.0/";
const char* const kRss090 = "http://my.netscape.com/rdf/simple/0.9/";
const char* const kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char* const kDublinCore = "http://purl.org/dc/elements/1.1/";
const char* const kContent = "http://purl.org/rss/1.0/modules/content/";
const char* const kXml = "http://www.w3.org/XML/1998/namespace";

enum FeedFormat { FORMAT_UNKNOWN, FORMAT_RSS, FORMAT_RDF, FORMAT_ATOM };

struct ParseFrame {
    std::string ns;     // namespace URI, "" for none
    std::string local;  // local name
    std::string base;   // the base URL in force inside the element
    bool explicitBase = false;  // set by an xml:base here or above
    std::string text;   // character data (serialised markup inside xhtml)
    std::string type;   // Atom's type attribute, lowercased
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
    int datePriority = 0;  // 2: pubDate, dc:date or published; 1: updated
    bool contentFromFull = false;  // content:encoded or Atom content seen
    bool guidIsLink = false;
    size_t xhtmlDepth = 0;  // stack size at an xhtml container; 0 for none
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

bool parseIs(const ParseFrame& frame, const char* ns, const char* local) {
    return frame.ns == ns && frame.local == local;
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

// ---- Serialising xhtml content ----

void parseXhtmlStart(ParseState& state, const std::string& local, const XML_Char** attributes) {
    std::string& out = state.stack[state.xhtmlDepth - 1].text;
    out += "<" + local;
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        std::string ns, name;
        parseSplitName(attributes[i], ns, name);
        out += " " + name + "=\"" + FeedEscapeHtml(attributes[i + 1]) + "\"";
    }
    out += ">";
}

// ---- Elements ----

void parseRoot(ParseState& state, const ParseFrame& frame) {
    if (frame.ns.empty() && frame.local == "rss") state.format = FORMAT_RSS;
    else if (frame.ns == kRdf && frame.local == "RDF") state.format = FORMAT_RDF;
    else if (frame.ns == kAtom && frame.local == "feed") state.format = FORMAT_ATOM;
    else parseStop(state, "not a feed (its first element is <" + frame.local + ">)");
}

void parseItemStart(ParseState& state, const ParseFrame& frame, const XML_Char** attributes) {
    state.inItem = true;
    state.itemDepth = state.stack.size();
    state.item = FeedItem();
    state.datePriority = 0;
    state.contentFromFull = false;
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

void XMLCALL parseStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    ParseState& state = *static_cast<ParseState*>(data);
    ParseFrame frame;
    parseSplitName(name, frame.ns, frame.local);
    if (state.xhtmlDepth > 0) {
        parseXhtmlStart(state, frame.local, attributes);
        state.stack.push_back(ParseFrame());
        return;
    }
    const ParseFrame* parent = state.stack.empty() ? nullptr : &state.stack.back();
    if (parent != nullptr) {
        frame.base = parent->base;
        frame.explicitBase = parent->explicitBase;
    } else {
        frame.base = state.location;
    }
    std::string baseName = std::string(kXml) + kSeparator + "base";
    if (const XML_Char* base = parseAttribute(attributes, baseName.c_str())) {
        std::string resolved = FeedResolveUrl(frame.base, base);
        if (!resolved.empty()) {
            frame.base = resolved;
            frame.explicitBase = true;
        }
    }
    if (const XML_Char* type = parseAttribute(attributes, "type")) {
        frame.type = CommonTrim(type);
        LowerCase(frame.type);
    }

    if (parent == nullptr) parseRoot(state, frame);
    bool isItem = (parseIsRss(frame) && frame.local == "item" && state.format != FORMAT_ATOM) ||
                  (state.format == FORMAT_ATOM && parseIs(frame, kAtom, "entry"));
    if (isItem && !state.inItem) parseItemStart(state, frame, attributes);
    else if (state.inItem && state.stack.size() == state.itemDepth + 1 && parseIs(frame, kAtom, "link"))
        parseAtomLink(state, frame, attributes);
    else if (state.inItem && state.format == FORMAT_RSS && frame.local == "guid" && frame.ns.empty()) {
        const XML_Char* permalink = parseAttribute(attributes, "isPermaLink");
        frame.type = permalink != nullptr && std::strcmp(permalink, "false") == 0 ? "false" : "true";
    }
    state.stack.push_back(frame);
    if (frame.ns == kAtom && frame.type == "xhtml" &&
        (frame.local == "content" || frame.local == "summary" || frame.local == "title"))
        state.xhtmlDepth = state.stack.size();
}

void parseDate(ParseState& state, const std::string& text, int priority) {
    if (priority <= state.datePriority) return;
    state.datePriority = priority;
    state.item.dateText = CommonTrim(text);
    state.item.hasDate = FeedParseDate(text, state.item.date);
}

void parseContent(ParseState& state, const ParseFrame& frame, bool full, bool isHtml) {
    if (state.contentFromFull && !full) return;
    if (!full && !state.item.content.empty()) return;
    if (full && CommonTrim(frame.text).empty() && !state.item.content.empty()) return;
    state.contentFromFull = full;
    state.item.content = frame.text;
    state.item.contentIsHtml = isHtml;
    state.item.contentBase = frame.explicitBase ? frame.base : std::string();
}

// A text element of an item has ended.
void parseItemField(ParseState& state, const ParseFrame& frame) {
    bool atom = frame.ns == kAtom;
    bool rss = parseIsRss(frame) && state.format != FORMAT_ATOM;
    const std::string& local = frame.local;
    if ((rss || atom) && local == "title" && state.item.title.empty()) {
        state.item.title = parseOneLine(atom && parseAtomIsHtml(frame.type) ? FeedHtmlToText(frame.text) : frame.text);
    } else if (rss && local == "link") {
        std::string resolved = FeedResolveUrl(frame.base, CommonTrim(frame.text));
        state.item.link = resolved.empty() ? CommonTrim(frame.text) : resolved;
        state.guidIsLink = false;
    } else if (rss && local == "guid" && frame.type == "true" && state.item.link.empty()) {
        state.item.link = FeedResolveUrl(frame.base, CommonTrim(frame.text));
        state.guidIsLink = true;
    } else if ((rss && local == "pubDate") || parseIs(frame, kDublinCore, "date") || (atom && local == "published")) {
        parseDate(state, frame.text, 2);
    } else if (atom && local == "updated") {
        parseDate(state, frame.text, 1);
    } else if (((rss && local == "author") || parseIs(frame, kDublinCore, "creator")) && state.item.author.empty()) {
        state.item.author = parseOneLine(frame.text);
    } else if (parseIs(frame, kContent, "encoded")) {
        parseContent(state, frame, true, true);
    } else if (atom && local == "content") {
        parseContent(state, frame, true, parseAtomIsHtml(frame.type));
    } else if ((rss && local == "description") || (atom && local == "summary")) {
        bool html = atom ? parseAtomIsHtml(frame.type) : frame.sawCdata || parseLooksLikeHtml(frame.text);
        parseContent(state, frame, false, html);
    }
}

void parseItemEnd(ParseState& state) {
    state.inItem = false;
    state.feed->items.push_back(std::move(state.item));
    state.item = FeedItem();
}

void XMLCALL parseEndElement(void* data, const XML_Char* name) {
    ParseState& state = *static_cast<ParseState*>(data);
    if (state.xhtmlDepth > 0 && state.stack.size() > state.xhtmlDepth) {
        std::string ns, local;
        parseSplitName(name, ns, local);
        state.stack.pop_back();
        state.stack[state.xhtmlDepth - 1].text += "</" + local + ">";
        return;
    }
    if (state.xhtmlDepth == state.stack.size()) state.xhtmlDepth = 0;
    ParseFrame frame = std::move(state.stack.back());
    state.stack.pop_back();
    if (state.inItem && state.stack.size() == state.itemDepth) {
        parseItemEnd(state);
    } else if (state.inItem && state.stack.size() == state.itemDepth + 1) {
        parseItemField(state, frame);
    } else if (state.inItem && frame.ns == kAtom && frame.local == "name" && !state.stack.empty() &&
               parseIs(state.stack.back(), kAtom, "author") && state.item.author.empty()) {
        state.item.author = parseOneLine(frame.text);
    } else if (!state.inItem && frame.local == "title" && !state.stack.empty() && state.feed->title.empty()) {
        const ParseFrame& parent = state.stack.back();
        if ((state.format == FORMAT_ATOM && frame.ns == kAtom && parseIs(parent, kAtom, "feed")) ||
            (state.format != FORMAT_ATOM && parseIsRss(frame) && parseIsRss(parent) && parent.local == "channel"))
            state.feed->title = parseOneLine(state.format == FORMAT_ATOM && parseAtomIsHtml(frame.type)
                                                 ? FeedHtmlToText(frame.text)
                                                 : frame.text);
    }
}

void XMLCALL parseCharacters(void* data, const XML_Char* text, int length) {
    ParseState& state = *static_cast<ParseState*>(data);
    if (state.stack.empty()) return;
    std::string piece(text, static_cast<size_t>(length));
    if (state.xhtmlDepth > 0) state.stack[state.xhtmlDepth - 1].text += FeedEscapeHtml(piece);
    else state.stack.back().text += piece;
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

FeedReadResult FeedRead(const std::string& bytes, const std::string& location, Feed& feed) {
    feed = Feed();
    FeedReadResult result;
    ParseState state;
    state.feed = &feed;
    if (FeedIsWebUrl(location)) state.location = location;
    state.parser = XML_ParserCreateNS(nullptr, kSeparator);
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

    bool complete = bytes.size() <= static_cast<size_t>(INT32_MAX) &&
                    XML_Parse(state.parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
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
