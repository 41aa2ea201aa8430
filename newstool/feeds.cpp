// feeds.cpp -- a "feed" line of "wfd.ini": an RSS or Atom feed, read from a
// file or fetched from the web, becomes an entry of the index page, a page
// listing its items newest first and a page per item.
//
// The pages are written in UTF-8 and begin with a modern doctype, so the
// converter reads them in the modern profile; the index page stays as it
// always was, so a feed's title is written into it in the handheld's set
// (transliterated where the handheld lacks its letters).
// Pages are named "wfdfeed<n>.htm" and "wfdfeed<n>_<k>.htm" in the working
// directory (the cache directory of "directory"), created and removed like
// the tool's other pages. With "articles on", an item whose link can be
// fetched has the page it leads to as its page, listed for the converter to
// read in reader mode.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "common/common.h"
#include "feed/feed.h"
#include "fetch/fetch.h"
#include "newstool/newstool.h"

namespace {

const char* const kPageStart = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";

std::string feedsPageName(int feed, size_t item) {
    std::string name = "wfdfeed";
    name += std::to_string(feed);
    if (item > 0) {
        name += '_';
        name += std::to_string(item);
    }
    name += ".htm";
    return name;
}

// "2002-09-07 00:00 UTC" for a date the feed gave in a known form, else the
// text as the feed wrote it.
std::string feedsDateText(const FeedItem& item) {
    if (!item.hasDate) return item.dateText;
    struct tm parts;
    if (::gmtime_r(&item.date, &parts) == nullptr) return item.dateText;
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

std::string feedsItemTitle(const FeedItem& item) {
    return item.title.empty() ? std::string("(untitled)") : item.title;
}

// True for a location with a scheme other than http and https ("file:",
// "ftp:"...): such a feed is neither fetched nor read.
bool feedsOtherScheme(const std::string& location) {
    size_t colon = location.find("://");
    return colon != std::string::npos && !FeedIsWebUrl(location);
}

// The feed's bytes, from the web or from a file; false with a message.
// finalLocation is where its relative links lead: the URL after redirects,
// or the Content-Location the server named for it.
bool feedsLoad(CommonListings& listings, const FeedSettings& settings, const std::string& location,
               std::string& bytes, std::string& finalLocation, std::string& contentType) {
    FetchResult result;
    if (FeedIsWebUrl(location)) {
        result = FetchGet(settings.fetch, location);
    } else if (feedsOtherScheme(location)) {
        result.error = "only http and https URLs are fetched";
    } else {
        result = FetchReadFile(listings, settings.fetch, location);
    }
    if (!result.cacheWarning.empty()) std::printf("Feed cache: %s\n", result.cacheWarning.c_str());
    if (!result.ok) {
        std::printf("Feed '%s' skipped: %s\n", location.c_str(), result.error.c_str());
        return false;
    }
    bytes = std::move(result.body);
    finalLocation = result.finalUrl;
    std::string named = FeedResolveUrl(result.finalUrl, result.contentLocation);
    if (!result.contentLocation.empty() && FeedIsWebUrl(named)) finalLocation = named;
    contentType = result.contentType;
    return true;
}

// The items admitted by the cutoff, newest first; items without a date
// follow in the feed's order. With "-q" the user is asked about each.
std::vector<const FeedItem*> feedsSelect(const Feed& feed, time_t cutoff, bool queryUser) {
    std::vector<const FeedItem*> items;
    for (const FeedItem& item : feed.items)
        if (cutoff == 0 || !item.hasDate || item.date >= cutoff) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const FeedItem* a, const FeedItem* b) {
        if (a->hasDate != b->hasDate) return a->hasDate;
        return a->hasDate && a->date > b->date;
    });
    if (!queryUser) return items;
    std::vector<const FeedItem*> accepted;
    for (const FeedItem* item : items)
        if (WirefeedUserAccepts(feedsItemTitle(*item))) accepted.push_back(item);
    return accepted;
}

std::string feedsItemBody(const FeedItem& item) {
    std::string base = !item.contentBase.empty() ? item.contentBase : item.link;
    return item.contentIsHtml ? FeedSafeHtml(item.content, base) : FeedTextAsHtml(item.content);
}

void feedsWriteItemPage(FILE* page, const FeedItem& item) {
    std::string title = FeedEscapeHtml(feedsItemTitle(item));
    std::fprintf(page, "%s%s</title></head>\n<body>\n<h1>%s</h1>\n", kPageStart, title.c_str(), title.c_str());
    std::string date = feedsDateText(item);
    std::string byline = date;
    if (!item.author.empty()) byline += (byline.empty() ? "" : ", ") + item.author;
    if (!byline.empty()) std::fprintf(page, "<p>%s</p>\n", FeedEscapeHtml(byline).c_str());
    std::string body = feedsItemBody(item);
    std::fwrite(body.data(), 1, body.size(), page);
    std::fputs("\n", page);
    if (!item.link.empty()) std::fprintf(page, "<p>Read the article: %s</p>\n", FeedEscapeHtml(item.link).c_str());
    std::fputs("</body></html>\n", page);
}

void feedsWriteFeedPage(FILE* page, const std::string& title, const std::vector<const FeedItem*>& items,
                        const std::vector<std::string>& names) {
    std::string escaped = FeedEscapeHtml(title);
    std::fprintf(page, "%s%s</title></head>\n<body>\n<h1>%s</h1>\n", kPageStart, escaped.c_str(),
                 escaped.c_str());
    if (items.empty()) std::fputs("<p>No items.</p>\n", page);
    else std::fputs("<ul>\n", page);
    for (size_t i = 0; i < items.size(); ++i) {
        std::fprintf(page, "<li><a href=\"%s\">%s</a>", names[i].c_str(),
                     FeedEscapeHtml(feedsItemTitle(*items[i])).c_str());
        std::string date = feedsDateText(*items[i]);
        if (!date.empty()) std::fprintf(page, " (%s)", FeedEscapeHtml(date).c_str());
        std::fputs("</li>\n", page);
    }
    if (!items.empty()) std::fputs("</ul>\n", page);
    std::fputs("</body></html>\n", page);
}

// The pages the items' links lead to, fetched all at once as the converter
// fetches a site (kept-alive connections, a few at a time to one host),
// each address once and through the cache: per item the index of its
// result, or -1 when its link is no http(s) address.
std::vector<long> feedsFetchArticles(const FeedSettings& settings, const std::vector<const FeedItem*>& items,
                                     std::vector<FetchResult>& results) {
    std::vector<std::string> addresses;
    std::vector<long> which;
    for (const FeedItem* item : items) {
        long found = -1;
        if (FeedIsWebUrl(item->link)) {
            found = std::find(addresses.begin(), addresses.end(), item->link) - addresses.begin();
            if (found == static_cast<long>(addresses.size())) addresses.push_back(item->link);
        }
        which.push_back(found);
    }
    results.assign(addresses.size(), FetchResult());
    FetchGetMany(
        settings.fetch, FetchMany(), addresses, [&results](size_t i, FetchResult& result) { results[i] = std::move(result); },
        [] { return false; });
    return which;
}

// The page an item's link led to, cleaned for the converter (its links
// made absolute against where it was found, scripts left out); false, with
// a line saying why, when it could not be had. Links that are not http(s)
// are never fetched.
bool feedsTakeArticle(const FeedItem& item, const FetchResult* result, std::string& article) {
    if (item.link.empty()) return false;
    if (result == nullptr) {
        std::printf("Article '%s' not fetched: only http and https URLs are fetched\n", item.link.c_str());
        return false;
    }
    if (!result->cacheWarning.empty()) std::printf("Feed cache: %s\n", result->cacheWarning.c_str());
    if (!result->ok) {
        std::printf("Article '%s' not fetched: %s\n", item.link.c_str(), result->error.c_str());
        return false;
    }
    article = FeedSafePage(result->body, result->finalUrl);
    return true;
}

// Writes the pages of one feed; false when its own page cannot be created.
bool feedsWritePages(WirefeedRun& run, FeedSettings& settings, const Feed& feed, const std::string& title,
                     const std::string& pageName) {
    std::vector<const FeedItem*> items = feedsSelect(feed, run.cutoffTime, run.queryUser);
    std::vector<FetchResult> articles;
    std::vector<long> which;
    if (settings.articles) which = feedsFetchArticles(settings, items, articles);
    std::vector<std::string> names;
    for (size_t i = 0; i < items.size(); ++i) {
        names.push_back(feedsPageName(settings.feedCount, i + 1));
        std::string article;
        bool fetched = settings.articles &&
                       feedsTakeArticle(*items[i], which[i] < 0 ? nullptr : &articles[which[i]], article);
        FILE* page = WirefeedCreatePage(run, names.back());
        if (page == nullptr) continue;
        if (fetched) {
            std::fwrite(article.data(), 1, article.size(), page);
            settings.articlePages.push_back(names.back());
        } else {
            feedsWriteItemPage(page, *items[i]);
        }
        std::fclose(page);
    }
    FILE* page = WirefeedCreatePage(run, pageName);
    if (page == nullptr) return false;
    feedsWriteFeedPage(page, title, items, names);
    std::fclose(page);
    std::printf("%zu of %zu item%s\n", items.size(), feed.items.size(), feed.items.size() == 1 ? "" : "s");
    return true;
}

}  // namespace

void ProcessFeed(WirefeedRun& run, FeedSettings& settings, const std::string& location,
                 const std::string& givenTitle) {
    std::printf("Feed '%s' ...\n", location.c_str());
    std::string bytes, finalLocation, contentType;
    if (!feedsLoad(run.listings, settings, location, bytes, finalLocation, contentType)) return;
    Feed feed;
    FeedReadResult read = FeedRead(bytes, finalLocation, feed, contentType);
    if (!read.usable) {
        std::printf("Feed '%s' skipped: %s\n", location.c_str(), read.error.c_str());
        return;
    }
    if (!read.error.empty())
        std::printf("Feed '%s': %s; the %zu %s before it %s kept\n", location.c_str(), read.error.c_str(),
                    feed.items.size(), feed.items.size() == 1 ? "item" : "items", feed.items.size() == 1 ? "is" : "are");
    std::string title = !givenTitle.empty() ? givenTitle : !feed.title.empty() ? feed.title : location;
    ++settings.feedCount;
    std::string pageName = feedsPageName(settings.feedCount, 0);
    if (!feedsWritePages(run, settings, feed, title, pageName)) return;
    std::fprintf(run.indexFile, "<a href=\"%s\">%s</a><p>\n", pageName.c_str(),
                 FeedEscapeHtml(FeedUtf8ToHandheld(title)).c_str());
}
