// content.cpp -- the HTML and text of feed items made ready for a page.
//
// A feed's HTML is someone else's: before it goes into a page its links are
// made absolute against the item's base and any that is not http(s) is
// dropped, so that no link in a page can lead the converter to a local file;
// elements that run something or hide what follows them when left open
// (scripts, styles, applets, objects, frames, templates, forms' widgets,
// embedded graphics) are left out with their content, and tags cut short
// become text. Elements that only dress text up (blink, font) and elements
// HTML does not know lose their tags and keep their text. Attributes that
// could run anything (event handlers, styles, links that are not http(s))
// are dropped. A whole page fetched for an item is cleaned the same way but
// keeps its head, title, charset declaration and its other elements, under
// a modern doctype.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"
#include "feed/feed.h"

namespace {

const char* const kDroppedElements[] = {
    "script",   "style",    "textarea", "title", "xmp",    "plaintext", "iframe", "noscript", "noembed",
    "noframes", "template", "svg",      "math",  "object", "select",    "button", "canvas",   "head",
    "applet",
};
// Tags left out, their content kept (or, for elements without an end tag,
// nothing else to leave out).
const char* const kDroppedTagsOnly[] = {"html",  "body",     "meta",  "base",  "link", "audio", "video",
                                        "embed", "frame",    "frameset", "param", "blink", "font", "!doctype"};
// The elements an item's HTML may keep; any other loses its tags.
const char* const kKnownElements[] = {
    "a",      "abbr",    "acronym", "address", "article", "aside",  "b",       "bdi",        "bdo",
    "big",    "blockquote", "br",   "caption", "center",  "cite",   "code",    "col",        "colgroup",
    "dd",     "del",     "details", "dfn",     "dir",     "div",    "dl",      "dt",         "em",
    "figcaption", "figure", "footer", "h1",    "h2",      "h3",     "h4",      "h5",         "h6",
    "header", "hr",      "i",       "img",     "ins",     "kbd",    "li",      "main",       "mark",
    "menu",   "nav",     "nl",      "ol",      "p",       "pre",    "q",       "s",          "samp",
    "section", "small",  "span",    "strike",  "strong",  "sub",    "summary", "sup",        "table",
    "tbody",  "td",      "tfoot",   "th",      "thead",   "time",   "tr",      "tt",         "u",
    "ul",     "var",     "wbr",
};
// Attributes that name something to load or run besides href and src.
const char* const kDroppedAttributes[] = {
    "hidden", "srcset", "style", "action", "formaction", "background", "dynsrc", "lowsrc", "longdesc",
    "data",   "codebase", "classid", "poster", "usemap", "ping", "formtarget", "xmlns",
};
// Inline elements: their tags stand between parts of one word.
const char* const kInlineElements[] = {"a",   "abbr", "acronym", "b",   "big",  "blink", "cite", "code",
                                       "del", "dfn",  "em",      "font", "i",   "ins",   "kbd",  "mark",
                                       "q",   "s",    "samp",    "small", "span", "strike", "strong", "sub",
                                       "sup", "tt",   "u",       "var"};

template <size_t N>
bool contentListed(const char* const (&list)[N], const std::string& name) {
    for (const char* entry : list)
        if (name == entry) return true;
    return false;
}

bool contentIsNameByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
}

std::string contentLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool contentIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// One attribute of a tag as read from the source.
struct ContentAttribute {
    std::string name;   // lowercased
    std::string value;  // as written, quotes removed
    bool hasValue = false;
};

// Reads the attributes of a tag from at (just after its name) to its ">".
// Returns the position after the ">", or npos when the tag never ends.
size_t contentReadAttributes(const std::string& html, size_t at, std::vector<ContentAttribute>& attributes) {
    while (at < html.size()) {
        while (at < html.size() && (contentIsSpace(html[at]) || html[at] == '/')) ++at;
        if (at >= html.size()) break;
        if (html[at] == '>') return at + 1;
        ContentAttribute attribute;
        while (at < html.size() && !contentIsSpace(html[at]) && html[at] != '>' && html[at] != '=' &&
               html[at] != '/')
            attribute.name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(html[at++]))));
        while (at < html.size() && contentIsSpace(html[at])) ++at;
        if (at < html.size() && html[at] == '=') {
            ++at;
            while (at < html.size() && contentIsSpace(html[at])) ++at;
            attribute.hasValue = true;
            if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
                size_t close = html.find(html[at], at + 1);
                if (close == std::string::npos) return std::string::npos;
                attribute.value = html.substr(at + 1, close - at - 1);
                at = close + 1;
            } else {
                while (at < html.size() && !contentIsSpace(html[at]) && html[at] != '>')
                    attribute.value.push_back(html[at++]);
            }
        }
        if (!attribute.name.empty()) attributes.push_back(attribute);
    }
    return std::string::npos;
}

// A value that a browser could run or load as a script: javascript:,
// vbscript: or data: with blanks and controls ignored.
bool contentRunsScript(const std::string& value) {
    std::string compact;
    for (char c : value)
        if (static_cast<unsigned char>(c) > ' ') compact.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return compact.rfind("javascript:", 0) == 0 || compact.rfind("vbscript:", 0) == 0 || compact.rfind("data:", 0) == 0;
}

// The tag rewritten: links resolved (or dropped), event handlers and
// "hidden" left out, and attributes of odd names (quotes, "<", "=" in them)
// dropped; every value written in double quotes.
std::string contentWriteTag(const std::string& name, bool closing,
                            const std::vector<ContentAttribute>& attributes, const std::string& base) {
    std::string tag = closing ? "</" + name : "<" + name;
    for (const ContentAttribute& attribute : attributes) {
        const std::string& key = attribute.name;
        bool plainName = true;
        for (char c : key)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != ':') plainName = false;
        if (!plainName || key.compare(0, 2, "on") == 0 || contentListed(kDroppedAttributes, key) ||
            (key != "alt" && key != "title" && contentRunsScript(attribute.value)))
            continue;
        std::string value = attribute.value;
        if (key == "href" || key == "src") {
            value = FeedResolveUrl(base, value);
            if (!FeedIsWebUrl(value)) continue;
        }
        tag += " " + key;
        if (attribute.hasValue || key == "href" || key == "src") tag += "=\"" + FeedEscapeHtml(value) + "\"";
    }
    return tag + ">";
}

// Position after the end tag of name from at (case ignored), or the end.
size_t contentSkipElement(const std::string& html, size_t at, const std::string& name) {
    std::string lowered = contentLower(html.substr(at));
    size_t close = lowered.find("</" + name);
    if (close == std::string::npos) return html.size();
    size_t end = html.find('>', at + close);
    return end == std::string::npos ? html.size() : end + 1;
}

// A whole page keeps its head, title, charset declaration and body.
bool contentKeptInPage(const std::string& name) {
    return name == "head" || name == "title" || name == "html" || name == "body" || name == "meta";
}

bool contentDropsElement(const std::string& name, bool wholePage) {
    return contentListed(kDroppedElements, name) && !(wholePage && contentKeptInPage(name));
}

bool contentDropsTag(const std::string& name, bool wholePage) {
    if (contentDropsElement(name, wholePage) || name[0] == '!') return true;
    if (!wholePage && !contentListed(kKnownElements, name)) return true;
    return contentListed(kDroppedTagsOnly, name) && !(wholePage && contentKeptInPage(name));
}

void contentAppendUtf8(std::string& out, uint32_t code) {
    CommonAppendUTF8(out, code == 0 ? 0xFFFD : code);
}

// Decodes the reference at at ("&amp;", "&#38;", "&#x26;"); returns its
// length, 0 when it is none of the few a title needs.
size_t contentReference(const std::string& html, size_t at, std::string& out) {
    static const struct { const char* name; const char* text; } kNames[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "},
    };
    for (const auto& entry : kNames)
        if (html.compare(at, std::char_traits<char>::length(entry.name), entry.name) == 0) {
            out += entry.text;
            return std::char_traits<char>::length(entry.name);
        }
    if (html.compare(at, 2, "&#") != 0) return 0;
    size_t pos = at + 2;
    bool hex = pos < html.size() && (html[pos] == 'x' || html[pos] == 'X');
    if (hex) ++pos;
    uint32_t code = 0;
    size_t digits = 0;
    while (pos < html.size() && digits < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(html[pos])) : std::isdigit(static_cast<unsigned char>(html[pos])))) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(html[pos++])));
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++digits;
    }
    if (digits == 0) return 0;
    if (pos < html.size() && html[pos] == ';') ++pos;
    contentAppendUtf8(out, code);
    return pos - at;
}

}  // namespace

std::string FeedEscapeHtml(const std::string& text) {
    return CommonEscapeHTML(text);
}

namespace {

std::string contentClean(const std::string& html, const std::string& base, bool wholePage) {
    std::string out;
    out.reserve(html.size());
    size_t at = 0;
    while (at < html.size()) {
        size_t open = html.find('<', at);
        out.append(html, at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos) break;
        if (html.compare(open, 4, "<!--") == 0) {
            size_t close = html.find("-->", open + 4);
            at = close == std::string::npos ? html.size() : close + 3;  // comments are left out
            continue;
        }
        size_t nameAt = open + 1;
        bool closing = nameAt < html.size() && html[nameAt] == '/';
        if (closing) ++nameAt;
        size_t nameEnd = nameAt;
        // "!" only opens a name ("<!doctype"): "<iframe!x>" is an iframe
        if (nameEnd < html.size() && html[nameEnd] == '!') ++nameEnd;
        while (nameEnd < html.size() && contentIsNameByte(html[nameEnd])) ++nameEnd;
        if (nameEnd == nameAt || !(std::isalpha(static_cast<unsigned char>(html[nameAt])) || html[nameAt] == '!')) {
            out += "&lt;";
            at = open + 1;
            continue;
        }
        std::string name = contentLower(html.substr(nameAt, nameEnd - nameAt));
        std::vector<ContentAttribute> attributes;
        size_t after = contentReadAttributes(html, nameEnd, attributes);
        if (after == std::string::npos) {
            // a tag cut short would swallow the rest of the page: it is text
            out += FeedEscapeHtml(html.substr(open));
            break;
        }
        // "<script/>": nothing inside to leave out
        bool selfClosing = after >= 2 && html[after - 2] == '/';
        if (!closing && !selfClosing && contentDropsElement(name, wholePage)) {
            at = contentSkipElement(html, after, name);
            continue;
        }
        if (!contentDropsTag(name, wholePage)) out += contentWriteTag(name, closing, attributes, base);
        at = after;
    }
    return out;
}

}  // namespace

std::string FeedSafeHtml(const std::string& html, const std::string& base) {
    return contentClean(html, base, false);
}

std::string FeedSafePage(const std::string& html, const std::string& base) {
    return "<!DOCTYPE html>\n" + contentClean(html, base, true);
}

std::string FeedTextAsHtml(const std::string& text) {
    std::string out = "<p>";
    size_t at = 0;
    while (at < text.size()) {
        size_t line = text.find('\n', at);
        std::string piece = text.substr(at, line == std::string::npos ? std::string::npos : line - at);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        bool blank = piece.find_first_not_of(" \t") == std::string::npos;
        if (blank) {
            if (out.size() > 3 && out.compare(out.size() - 3, 3, "<p>") != 0) out += "</p>\n<p>";
        } else {
            if (out.compare(out.size() - 3, 3, "<p>") != 0) out += "<br>\n";
            out += FeedEscapeHtml(piece);
        }
        if (line == std::string::npos) break;
        at = line + 1;
    }
    if (out.compare(out.size() - 3, 3, "<p>") == 0) out.resize(out.size() - 3);
    else out += "</p>";
    return out;
}

namespace {

// True for the tag at at ("<b>", "</em>") of an inline element.
bool contentIsInlineTag(const std::string& html, size_t at) {
    size_t nameAt = at + 1;
    if (nameAt < html.size() && html[nameAt] == '/') ++nameAt;
    size_t nameEnd = nameAt;
    while (nameEnd < html.size() && contentIsNameByte(html[nameEnd])) ++nameEnd;
    return contentListed(kInlineElements, contentLower(html.substr(nameAt, nameEnd - nameAt)));
}

}  // namespace

std::string FeedHtmlToText(const std::string& html) {
    std::string decoded;
    for (size_t at = 0; at < html.size();) {
        if (html[at] == '<') {
            size_t close = html.find('>', at);
            if (!contentIsInlineTag(html, at)) decoded.push_back(' ');
            at = close == std::string::npos ? html.size() : close + 1;
            continue;
        }
        if (html[at] == '&') {
            size_t length = contentReference(html, at, decoded);
            if (length > 0) {
                at += length;
                continue;
            }
        }
        decoded.push_back(html[at++]);
    }
    std::string out;
    for (char c : decoded) {
        if (contentIsSpace(c)) {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}
