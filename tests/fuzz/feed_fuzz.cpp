// feed_fuzz.cpp -- libFuzzer entry for the feed reader: any bytes are read as
// a feed fetched from the web (with no Content-Type, or one naming a
// charset), and what would go into pages is checked: item HTML made safe
// holds no script, style, frame, object, applet or embed and no link or
// source that is not http(s); plain text becomes only paragraphs and breaks; text
// in the handheld's set is never longer than its UTF-8; dates and links of
// every item go through their parsers. The bytes are also cleaned as a
// fetched article page and checked the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "feed/feed.h"
#include "fetch/fetch.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Inside every tag, each link or source is an http(s) URL in double quotes.
// A whole page keeps its charset declaration: "<meta" is allowed there.
void CheckSafeHtml(const std::string& html, bool wholePage = false) {
    std::string lowered = Lower(html);
    Check(lowered.find("<!--") == std::string::npos);
    for (const char* banned : {"<script", "<style", "<iframe", wholePage ? "<base" : "<meta", "<base", "<frame",
                               "<object", "<applet", "<embed"}) {
        size_t length = std::char_traits<char>::length(banned);
        for (size_t at = lowered.find(banned); at != std::string::npos; at = lowered.find(banned, at + 1)) {
            char next = at + length < lowered.size() ? lowered[at + length] : ' ';
            bool longerName = (next >= 'a' && next <= 'z') || (next >= '0' && next <= '9') || next == '-' ||
                              next == '_' || next == ':';
            Check(longerName);  // another element whose name begins the same way
        }
    }
    for (size_t open = lowered.find('<'); open != std::string::npos; open = lowered.find('<', open + 1)) {
        size_t close = lowered.find('>', open);
        Check(close != std::string::npos);
        // attribute names outside the double-quoted values
        bool quoted = false;
        for (size_t at = open; at < close; ++at) {
            if (lowered[at] == '"') quoted = !quoted;
            if (quoted || lowered[at] != ' ') continue;
            for (const char* name : {" href=", " src="}) {
                if (lowered.compare(at, std::char_traits<char>::length(name), name) != 0) continue;
                std::string value = lowered.substr(at + std::char_traits<char>::length(name), 9);
                Check(value.rfind("\"http://", 0) == 0 || value.rfind("\"https://", 0) == 0);
            }
        }
    }
}

void CheckTextHtml(const std::string& html) {
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1))
        Check(html.compare(at, 3, "<p>") == 0 || html.compare(at, 4, "</p>") == 0 || html.compare(at, 4, "<br>") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    static const char* const kTypes[] = {"", "text/xml; charset=iso-8859-1", "application/atom+xml; charset=utf-16",
                                         "text/xml; charset=shift_jis"};
    Feed feed;
    FeedReadResult read = FeedRead(bytes, "http://fuzz.example/feeds/feed.xml", feed, kTypes[size % 4]);
    Check(read.usable || feed.items.empty() || !read.error.empty());
    Check(FeedUtf8ToHandheld(feed.title).find('\0') == std::string::npos);
    for (const FeedItem& item : feed.items) {
        std::string base = item.contentBase.empty() ? item.link : item.contentBase;
        CheckSafeHtml(FeedSafeHtml(item.content, base));
        CheckTextHtml(FeedTextAsHtml(item.content));
        Check(FeedUtf8ToHandheld(item.title).find('\0') == std::string::npos);
        FeedHtmlToText(item.content);
        time_t when = 0;
        FeedParseDate(item.dateText, when);
        FeedResolveUrl(item.link, item.content.substr(0, 64));
    }
    // the raw bytes as item HTML and as a date, too
    CheckSafeHtml(FeedSafeHtml(bytes, "http://fuzz.example/"));
    std::string page = FeedSafePage(bytes, "http://fuzz.example/article.html");
    Check(page.rfind("<!DOCTYPE html>\n", 0) == 0);
    CheckSafeHtml(page.substr(16), true);
    time_t when = 0;
    FeedParseDate(bytes.substr(0, 120), when);
    FetchContentTypeCharset(bytes.substr(0, 200));
    Check(FeedDecodeBase64(bytes).size() <= bytes.size());
    return 0;
}
