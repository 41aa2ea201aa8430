// profile.cpp -- whether a page without a modern doctype is today's HTML all
// the same, and so read in the modern profile.
//
// A page saved without the header that named its character set is sniffed
// for UTF-8, as a browser does.
//
// Pages saved from a browser or served by a site often have no doctype, yet
// are plainly of today: their <html> names a language or a namespace, they
// declare their character set or a viewport in a <meta>, they use the
// elements of today's sectioning, or the whole document (with its <html>,
// <head>, <title> or <body>) stands on its first line, which the classic
// reading passes over. Pages of the handheld's own era, and fragments
// written on one line, have none of these and stay classic.
#include <cstring>
#include <string_view>

#include "article/article.h"
#include "common/ascii.h"

namespace {

bool profileBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether the bytes at `at` are `word` in any case.
bool profileIs(std::string_view text, size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (CommonLowerChar(text[at + i]) != word[i]) return false;
    return true;
}

// A tag's name at `at` (just after '<'), lowered, as far as it goes.
std::string_view profileTagName(std::string_view text, size_t at, char (&buffer)[16]) {
    size_t n = 0;
    while (at + n < text.size() && n < sizeof buffer) {
        char c = text[at + n];
        if (profileBlank(c) || c == '>' || c == '/') break;
        buffer[n++] = CommonLowerChar(c);
    }
    return std::string_view(buffer, n);
}

// Walks a start tag's attributes from `at` (after its name) to its end;
// returns whether one of them says the page is of today: `lang` or `xmlns`
// on <html>, `charset` (or a viewport's name) on <meta>.
bool profileAttributesSay(std::string_view text, size_t at, bool html) {
    bool viewport = false;
    while (at < text.size() && text[at] != '>') {
        if (profileBlank(text[at]) || text[at] == '/') {
            ++at;
            continue;
        }
        size_t name = at;
        while (at < text.size() && !profileBlank(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/')
            ++at;
        std::string_view attribute = text.substr(name, at - name);
        auto named = [&](std::string_view word) { return attribute.size() == word.size() && profileIs(text, name, word); };
        if (html && (named("lang") || named("xml:lang") || named("xmlns"))) return true;
        if (!html && named("charset")) return true;
        while (at < text.size() && profileBlank(text[at])) ++at;
        if (at >= text.size() || text[at] != '=') continue;
        ++at;
        while (at < text.size() && profileBlank(text[at])) ++at;
        size_t value = at;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            size_t close = text.find(text[at], at + 1);
            value = at + 1;
            at = close == std::string_view::npos ? text.size() : close + 1;
            if (!html && named("name") && profileIs(text, value, "viewport")) viewport = true;
            continue;
        }
        while (at < text.size() && !profileBlank(text[at]) && text[at] != '>') ++at;
        if (!html && named("name") && profileIs(text, value, "viewport")) viewport = true;
    }
    return viewport;
}

// Whether the document stands on its first line: no line end before its
// last text, or only blanks after the first one.
bool profileOneLine(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && profileBlank(text[end - 1])) --end;
    return text.substr(0, end).find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

bool ArticlePageIsModern(const char* text, size_t length) {
    if (text == nullptr) return false;
    if (ModernHasDoctype(text, length)) return true;
    std::string_view page(text, length);
    static const std::string_view kToday[] = {"article", "section", "nav", "main", "header", "footer", "figure"};
    bool document = false;  // a whole document, not a fragment: it has an <html>, <head>, <title> or <body>
    for (size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
        char buffer[16];
        std::string_view name = profileTagName(page, at + 1, buffer);
        document = document || name == "html" || name == "head" || name == "title" || name == "body";
        if (name == "html" || name == "meta") {
            if (profileAttributesSay(page, at + 1 + name.size(), name == "html")) return true;
            continue;
        }
        for (std::string_view today : kToday)
            if (name == today) return true;
    }
    return document && profileOneLine(page);
}
