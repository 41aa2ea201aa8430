// feed.h -- news feeds: RSS 0.91/0.92/2.0, RSS 1.0 (RDF) and Atom 1.0 read
// into one plain model, and the small URL, date and HTML helpers the model
// and its readers need.
//
// parse.cpp   the XML reader (expat): elements of the three formats, with
//             external entities never resolved and entity declarations refused;
// encode.cpp  the character sets a feed may declare beyond those expat knows
//             (windows-1252 here, any other by ICU before expat reads), and
//             UTF-8 to the handheld's 8-bit set, transliterated;
// date.cpp    RFC 822 and RFC 3339 / W3C dates to calendar seconds;
// url.cpp     resolving a reference against a base URL, scheme checks;
// content.cpp item content made safe to write into a page: links made
//             absolute (or dropped), plain text turned into paragraphs.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

struct FeedItem {
    std::string title;     // plain text (UTF-8)
    std::string link;      // absolute when the feed gave a usable one
    std::string author;    // plain text
    std::string dateText;  // the date as the feed wrote it
    time_t date = 0;       // seconds since 1970 UTC; meaningful when hasDate
    bool hasDate = false;
    std::string content;   // HTML or text, see contentIsHtml (UTF-8)
    bool contentIsHtml = false;
    std::string contentBase;  // the base its relative links resolve against
};

struct Feed {
    std::string title;  // plain text (UTF-8)
    std::vector<FeedItem> items;
};

// The outcome of reading a feed: usable is true when the text was a feed of
// a known format; error tells what stopped the reader early (the items read
// before that point are kept) or why the text is no feed at all.
struct FeedReadResult {
    bool usable = false;
    std::string error;
};

// Reads a feed from its bytes. location is where it came from (a URL or a
// file path): relative links of a fetched feed resolve against it.
// contentType is the HTTP Content-Type it came with ("" for none): its
// charset, when the reader knows it, wins over the XML declaration (a byte
// order mark still wins over both), as the XML media types prescribe. A set
// expat does not know (windows-1251, Shift_JIS, ...), under any label
// browsers accept, is converted to UTF-8 by ICU first.
FeedReadResult FeedRead(const std::string& bytes, const std::string& location, Feed& feed,
                        const std::string& contentType = std::string());

// ---- URLs ----
// The reference resolved against the base as a browser resolves it; "" when
// neither yields an absolute URL.
std::string FeedResolveUrl(const std::string& base, const std::string& reference);
// True for an absolute http: or https: URL (scheme in any case).
bool FeedIsWebUrl(const std::string& url);

// ---- Dates ----
// Parses an RFC 822 date ("Sat, 07 Sep 2002 00:00:01 GMT") or an RFC 3339 /
// W3C date ("2002-09-07T00:00:01Z", "2002-09-07"); false when neither fits.
bool FeedParseDate(const std::string& text, time_t& when);

// ---- Text and HTML ----
// Text with &, <, > and " written as character references.
std::string FeedEscapeHtml(const std::string& text);
// HTML from a feed made ready for a page: every href and src resolved
// against the base and dropped unless it is an http(s) URL.
std::string FeedSafeHtml(const std::string& html, const std::string& base);
// A whole fetched page cleaned the same way, keeping its head, title and
// charset declaration, under a modern doctype.
std::string FeedSafePage(const std::string& html, const std::string& base);
// Plain text as HTML: escaped, blank lines separating paragraphs.
std::string FeedTextAsHtml(const std::string& text);
// The text of an HTML fragment: tags dropped, the usual references decoded,
// white space collapsed.
std::string FeedHtmlToText(const std::string& html);
// The bytes that base64 text stands for; characters outside the alphabet
// (line breaks) are passed over, and the text ends at the first "=".
std::string FeedDecodeBase64(const std::string& text);
// UTF-8 text in the handheld's 8-bit set (ISO 8859-1 with the Windows
// additions at 0x80-0x9F): letters it lacks transliterated to Latin ones (ICU),
// a character without a place or a transliteration as '?'.
std::string FeedUtf8ToHandheld(const std::string& text);
