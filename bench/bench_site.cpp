// bench_site.cpp -- generated pages, sites and compression bodies. Everything
// is drawn from a fixed pseudo-random sequence, so every run sees the same
// bytes.
#include "bench/bench_site.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

const char* const kWords[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "with", "was",
    "on", "be", "at", "by", "this", "had", "not", "are", "but", "from", "or", "have",
    "an", "they", "which", "one", "you", "were", "her", "all", "she", "there", "would",
    "their", "we", "him", "been", "has", "when", "who", "will", "more", "no", "if",
    "out", "so", "said", "what", "up", "its", "about", "into", "than", "them", "can",
    "only", "other", "new", "some", "could", "time", "these", "two", "may", "then",
    "do", "first", "any", "my", "now", "such", "like", "our", "over", "man", "me",
    "even", "most", "made", "after", "also", "did", "many", "before", "must", "through",
    "back", "years", "where", "much", "your", "way", "well", "down", "should", "because",
    "each", "just", "those", "people", "Mr.", "how", "too", "little", "state", "good",
    "very", "make", "world", "still", "own", "see", "men", "work", "long", "get", "here",
    "between", "both", "life", "being", "under", "never", "day", "same", "another",
    "know", "while", "last", "might", "us", "great", "old", "year", "off", "come",
    "since", "against", "go", "came", "right", "used", "take", "three", "handheld",
    "screen", "record", "database", "document", "viewer", "Pilot", "converter",
    "window", "compression", "network", "morning", "evening", "council", "market",
    "weather", "report", "station", "river", "mountain", "library", "garden",
};
const size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A small linear congruential generator: the same sequence on every machine.
struct BenchRandom {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t limit) { return Next() % limit; }
};

void benchAppendSentence(std::string& out, BenchRandom& random) {
    uint32_t words = 6 + random.Below(14);
    for (uint32_t i = 0; i < words; ++i) {
        std::string word = kWords[random.Below(kWordCount)];
        if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
        if (i > 0) out += ' ';
        switch (random.Below(40)) {
            case 0: out += "<b>" + word + "</b>"; break;
            case 1: out += "<i>" + word + "</i>"; break;
            case 2: out += word + " &amp;"; break;
            case 3: out += "&quot;" + word + "&quot;"; break;
            default: out += word; break;
        }
        if (random.Below(12) == 0) out += '\n';  // source lines break anywhere
    }
    out += random.Below(5) == 0 ? "? " : ". ";
}

// Directory of page index: a quarter of the pages lie in the site's root,
// the rest in six mixed-case subdirectories.
std::string benchDirectory(int index, int pages) {
    if (index % 4 == 0) return "";
    static const char* const kDirectories[] = {"Chapter1", "chapter2", "CHAPTER3",
                                               "Notes", "News_Desk", "Archive"};
    return kDirectories[(index * 6 / pages + index) % 6];
}

// Name of page index on disk: mixed case, and the extension in one of the
// two spellings a link may use.
std::string benchFileName(int index) {
    char name[32];
    if (index % 3 == 0) {
        snprintf(name, sizeof name, "Page%04d.htm", index);
    } else if (index % 3 == 1) {
        snprintf(name, sizeof name, "StoryNo%04dx.HTM", index);
    } else {
        snprintf(name, sizeof name, "item%04dB.htm", index);
    }
    return name;
}

// The href from page from to page to: relative, one ".." up out of a
// subdirectory, and with the name's case changed for every other link so
// that finding the file relies on the case-insensitive lookup.
std::string benchHref(int from, int to, int pages, bool changeCase) {
    std::string fromDirectory = benchDirectory(from, pages);
    std::string toDirectory = benchDirectory(to, pages);
    std::string name = benchFileName(to);
    if (changeCase) {
        size_t dot = name.rfind('.');
        for (size_t i = 0; i < dot; ++i) {
            if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] + 32);
        }
    }
    std::string href;
    if (fromDirectory == toDirectory) return name;
    if (!fromDirectory.empty()) href = "../";
    if (!toDirectory.empty()) href += toDirectory + "/";
    return href + name;
}

}  // namespace

std::string BenchPagePath(int index, int pages) {
    std::string directory = benchDirectory(index, pages);
    return directory.empty() ? benchFileName(index) : directory + "/" + benchFileName(index);
}

std::string BenchPage(int index, const std::vector<std::string>& hrefs, size_t length, bool named) {
    BenchRandom random{static_cast<uint32_t>(index) * 2654435761u + 12345u};
    std::string out = "<html>\n<head><title>Page " + std::to_string(index) +
                      "</title></head>\n<body>\n<h1>Page " + std::to_string(index) + "</h1>\n";
    size_t nextLink = 0;
    int paragraph = 0;
    while (out.size() < length) {
        switch (paragraph % 7) {
            case 2: out += "<h2>"; benchAppendSentence(out, random); out += "</h2>\n"; break;
            case 4:
                out += "<ul>\n";
                for (int i = 0; i < 3; ++i) {
                    out += "<li>";
                    benchAppendSentence(out, random);
                    out += "\n";
                }
                out += "</ul>\n";
                break;
            case 6: out += "<hr>\n"; break;
            default: break;
        }
        out += "<p>";
        if (named) out += "<a name=\"p" + std::to_string(paragraph) + "\"></a>";
        uint32_t sentences = 2 + random.Below(4);
        for (uint32_t i = 0; i < sentences; ++i) {
            benchAppendSentence(out, random);
            if (i == 1 && nextLink < hrefs.size()) {
                out += "See <a href=\"" + hrefs[nextLink++] + "\">the next story</a>. ";
            }
        }
        out += "\n";
        ++paragraph;
    }
    while (nextLink < hrefs.size()) {
        out += "<p><a href=\"" + hrefs[nextLink++] + "\">More</a>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

std::string BenchMakeSite(const std::string& directory, int pages) {
    for (int index = 0; index < pages; ++index) {
        // The chain to the next page makes every page reachable from page 0;
        // the other links only point at pages that exist, so the distinct
        // link targets are exactly the pages.
        std::vector<std::string> hrefs;
        std::vector<int> targets = {(index + 1) % pages, 0, (index * 7 + 3) % pages,
                                    (index * 31 + 17) % pages, (index + pages / 2) % pages};
        for (size_t i = 0; i < targets.size(); ++i) {
            hrefs.push_back(benchHref(index, targets[i], pages, (index + i) % 2 == 1));
        }
        std::filesystem::path path = std::filesystem::path(directory) / BenchPagePath(index, pages);
        std::filesystem::create_directories(path.parent_path());
        std::string page = BenchPage(index, hrefs);
        FILE* file = fopen(path.c_str(), "wb");
        if (file == nullptr) return "";
        fwrite(page.data(), 1, page.size(), file);
        fclose(file);
    }
    return BenchPagePath(0, pages);
}

std::string BenchMakeLongSite(const std::string& directory, int pages) {
    for (int index = 0; index < pages; ++index) {
        std::vector<std::string> hrefs = {"long" + std::to_string((index + 1) % pages) + ".htm",
                                          "long" + std::to_string((index + 2) % pages) + ".htm#p900",
                                          "long" + std::to_string((index + 5) % pages) + ".htm#p400",
                                          "long" + std::to_string(index) + ".htm#p1000"};
        std::string page = BenchPage(index, hrefs, 120000, true);
        std::filesystem::path path = std::filesystem::path(directory) / ("long" + std::to_string(index) + ".htm");
        FILE* file = fopen(path.c_str(), "wb");
        if (file == nullptr) return "";
        fwrite(page.data(), 1, page.size(), file);
        fclose(file);
    }
    return "long0.htm";
}

std::vector<unsigned char> BenchTextBody(size_t length) {
    // Lines as the renderer writes them: newline, indent, text items with
    // their NULs, now and then a font change or a link.
    BenchRandom random{4242u};
    std::vector<unsigned char> body;
    while (body.size() < length) {
        body.push_back(ITEM_NEWLINE);
        body.push_back(ITEM_POSITION);
        body.push_back(static_cast<unsigned char>(random.Below(3) == 0 ? 12 : 0));
        if (random.Below(9) == 0) {
            body.push_back(ITEM_FONT);
            body.push_back(static_cast<unsigned char>(random.Below(3)));
        }
        std::string line;
        while (line.size() < 30) {
            if (!line.empty()) line += ' ';
            line += kWords[random.Below(kWordCount)];
        }
        body.push_back(ITEM_TEXT);
        body.insert(body.end(), line.begin(), line.end());
        body.push_back(0);
        if (random.Below(15) == 0) {
            static const char kAnchor[] = "\x01\0chapter2/item0014B.htm";
            body.insert(body.end(), kAnchor, kAnchor + sizeof kAnchor);
        }
    }
    body.resize(length);
    body.back() = ITEM_EOT;
    return body;
}

std::vector<unsigned char> BenchRenderedBody(size_t length) {
    // Streams of generated pages from the real renderer, back to back.
    std::vector<unsigned char> body;
    for (int index = 0; body.size() < length; ++index) {
        std::string page = BenchPage(index, {"Page0003.htm", "../Notes/item0005B.htm"});
        for (char& c : page) {
            if (c == '\n') c = '\r';
        }
        lineLimitReached = false;
        const unsigned char* stream = RenderDocument(page.c_str(), RenderSettings{true, "bench.htm", false, ""});
        body.insert(body.end(), stream, stream + displayEnd);
        if (index > 1000) break;  // a renderer that gives nothing
    }
    body.resize(length);
    return body;
}

std::vector<unsigned char> BenchRunBody(size_t length) {
    return std::vector<unsigned char>(length, 'a');
}

std::vector<unsigned char> BenchPeriodBody(size_t length, size_t period) {
    std::vector<unsigned char> body(length);
    for (size_t i = 0; i < length; ++i) body[i] = static_cast<unsigned char>('a' + i % period);
    return body;
}

std::vector<unsigned char> BenchRandomBody(size_t length) {
    BenchRandom random{777u};
    std::vector<unsigned char> body(length);
    for (unsigned char& byte : body) byte = static_cast<unsigned char>(random.Next());
    return body;
}

std::vector<unsigned char> BenchSpacesBody(size_t length) {
    BenchRandom random{99u};
    std::vector<unsigned char> body(length);
    for (size_t i = 0; i < length; ++i) {
        body[i] = i % 2 == 0 ? ' ' : static_cast<unsigned char>(0x40 + random.Below(0x40));
    }
    return body;
}

void BenchRemoveTree(const std::string& directory) {
    std::error_code error;
    std::filesystem::remove_all(directory, error);
}
