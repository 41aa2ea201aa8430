// bench_site.cpp -- generated pages, sites and compression bodies. Everything
// is drawn from a fixed pseudo-random sequence, so every run sees the same
// bytes.
#include "bench/bench_site.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render.h"

namespace {

// Words are picked by uniform index, and kWordCount is derived from the array. Adding, removing or
// reordering a word therefore changes the bytes of every generated page and body.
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
    // Set by aggregate initialisation at each use; the same seed always gives the same sequence.
    uint32_t state;
    uint32_t Next() {
        // The multiply and add wrap modulo 2^32 through uint32_t arithmetic. Shifting right by 8
        // returns the top 24 bits and drops the low bits, which have short periods in such a
        // generator.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // Gives 0 to limit - 1; limit must be above 0.
    uint32_t Below(uint32_t limit) { return Next() % limit; }
};

void benchAppendSentence(std::string& out, BenchRandom& random) {
    // A sentence has 6 to 19 words.
    uint32_t words = 6 + random.Below(14);
    for (uint32_t i = 0; i < words; ++i) {
        std::string word = kWords[random.Below(kWordCount)];
        // Subtracting 32 turns an ASCII lowercase letter into a capital; words that already start
        // with a capital, such as "Mr.", are left alone.
        if (i == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
        if (i > 0) out += ' ';
        // Each of the four markups has a 1-in-40 chance, so 36 words in 40 come out plain.
        switch (random.Below(40)) {
            case 0: out += "<b>" + word + "</b>"; break;
            case 1: out += "<i>" + word + "</i>"; break;
            case 2: out += word + " &amp;"; break;
            case 3: out += "&quot;" + word + "&quot;"; break;
            default: out += word; break;
        }
        // The newline comes before the next word's space, so a source line may begin with a blank.
        if (random.Below(12) == 0) out += '\n';  // source lines break anywhere
    }
    // About one sentence in five ends with a question mark; the trailing blank separates it from
    // whatever follows.
    out += random.Below(5) == 0 ? "? " : ". ";
}

// Directory of page index: a quarter of the pages lie in the site's root,
// the rest in six mixed-case subdirectories.
std::string benchDirectory(int index, int pages) {
    // Every fourth index, starting with page 0, lies in the root.
    if (index % 4 == 0) return "";
    static const char* const kDirectories[] = {"Chapter1", "chapter2", "CHAPTER3",
                                               "Notes", "News_Desk", "Archive"};
    // Example with pages = 2000: index 1 gives (0 + 1) % 6 = 1, "chapter2", and index 1999 gives
    // (5 + 1999) % 6 = 0, "Chapter1".
    return kDirectories[(index * 6 / pages + index) % 6];
}

// Name of page index on disk: mixed case, and the extension in one of the
// two spellings a link may use.
std::string benchFileName(int index) {
    char name[32];
    // The pattern follows index % 3, and %04d pads to four digits. For example, index 14 gives 14
    // % 3 = 2 and so "item0014B.htm".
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
        // Only the part before the dot is lowered, so the extension keeps its spelling. For
        // example, "StoryNo0007x.HTM" becomes "storyno0007x.HTM".
        for (size_t i = 0; i < dot; ++i) {
            if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] + 32);
        }
    }
    std::string href;
    // Directories are at most one level deep, so one ".." is enough. Within one directory the href
    // is the bare name, root to a subdirectory gives "Sub/name", a subdirectory to the root gives
    // "../name", and one subdirectory to another gives "../Other/name".
    if (fromDirectory == toDirectory) return name;
    if (!fromDirectory.empty()) href = "../";
    if (!toDirectory.empty()) href += toDirectory + "/";
    return href + name;
}

}  // namespace

// The path is relative to the site's top directory, and it is the path that the hrefs from
// benchHref resolve to.
std::string BenchPagePath(int index, int pages) {
    std::string directory = benchDirectory(index, pages);
    return directory.empty() ? benchFileName(index) : directory + "/" + benchFileName(index);
}

std::string BenchPage(int index, const std::vector<std::string>& hrefs, size_t length, bool named) {
    // Each page gets its own seed derived from its index, so pages differ from one another but
    // each is the same on every run.
    BenchRandom random{static_cast<uint32_t>(index) * 2654435761u + 12345u};
    std::string out = "<html>\n<head><title>Page " + std::to_string(index) +
                      "</title></head>\n<body>\n<h1>Page " + std::to_string(index) + "</h1>\n";
    size_t nextLink = 0;
    int paragraph = 0;
    // The size is tested before each paragraph, so the page runs somewhat past length.
    while (out.size() < length) {
        // Paragraphs cycle in sevens: number 2 is preceded by a heading, 4 by a list of three
        // items and 6 by a rule.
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
        // Named pages get anchors p0, p1 and so on, one per paragraph; these are the targets of
        // fragment links such as "#p900" on the long site.
        if (named) out += "<a name=\"p" + std::to_string(paragraph) + "\"></a>";
        uint32_t sentences = 2 + random.Below(4);
        for (uint32_t i = 0; i < sentences; ++i) {
            benchAppendSentence(out, random);
            // A paragraph has at least two sentences, so each one places the next unused link
            // after its second sentence, at most one link per paragraph.
            if (i == 1 && nextLink < hrefs.size()) {
                out += "See <a href=\"" + hrefs[nextLink++] + "\">the next story</a>. ";
            }
        }
        out += "\n";
        ++paragraph;
    }
    // Links still unplaced when the text is long enough go into trailing "More" paragraphs, so
    // every href appears on the page.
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
        // The targets are the next page, page 0, and three more spread by index. They can repeat;
        // for index 0 they are 1, 0, 3, 17 and pages / 2.
        std::vector<int> targets = {(index + 1) % pages, 0, (index * 7 + 3) % pages,
                                    (index * 31 + 17) % pages, (index + pages / 2) % pages};
        for (size_t i = 0; i < targets.size(); ++i) {
            // Case-changing flips with each link and each page, so about half of the hrefs differ
            // in case from the file name.
            hrefs.push_back(benchHref(index, targets[i], pages, (index + i) % 2 == 1));
        }
        std::filesystem::path path = std::filesystem::path(directory) / BenchPagePath(index, pages);
        // create_directories without an error_code throws on failure; a directory that already
        // exists is not an error.
        std::filesystem::create_directories(path.parent_path());
        std::string page = BenchPage(index, hrefs);
        FILE* file = fopen(path.c_str(), "wb");
        // If a file cannot be opened, the function returns "" and leaves the pages already written
        // in place; main then exits with 1.
        if (file == nullptr) return "";
        fwrite(page.data(), 1, page.size(), file);
        fclose(file);
    }
    // Page 0 is always in the root, since 0 % 4 == 0, so the start page is a bare file name.
    return BenchPagePath(0, pages);
}

// ---- The manual-like site ----

namespace {

const char* const kManualIdentifiers[] = {
    "city", "temp_lo", "temp_hi", "prcp", "date", "location", "name", "id", "price",
    "quantity", "created_at", "owner", "oid", "relname", "amount", "status", "weight",
    "rowid", "total", "region", "customer_id", "order_no", "sku", "is_active",
};
const size_t kManualIdentifierCount = sizeof(kManualIdentifiers) / sizeof(kManualIdentifiers[0]);

const char* const kManualValues[] = {
    "San Francisco", "Hayward", "46", "43", "50", "57", "0.25", "0", "1994-11-27",
    "1994-11-29", "(-194,53)", "t", "f", "pg_class", "12.50", "1003", "active",
    "NULL", "north", "Oslo", "3.1415926", "Berkeley", "-7", "2048", "x", "",
};
const size_t kManualValueCount = sizeof(kManualValues) / sizeof(kManualValues[0]);

// The operators are already written as entities, so inserting them unescaped into table cells
// still gives valid markup.
const char* const kManualOperators[] = {
    "+", "-", "*", "/", "%", "^", "|/", "||/", "!", "@", "&amp;", "|", "#", "~", "&lt;&lt;", "&gt;&gt;",
};
const size_t kManualOperatorCount = sizeof(kManualOperators) / sizeof(kManualOperators[0]);

std::string manualWord(BenchRandom& random) { return kWords[random.Below(kWordCount)]; }

std::string manualWords(BenchRandom& random, uint32_t count) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += manualWord(random);
    }
    return out;
}

// For example, index 45 gives "3.6. Querying a Table": 45 / 20 + 1 = 3, 45 % 20 + 1 = 6, and the
// index is odd.
std::string manualPageTitle(int index) {
    return std::to_string(index / 20 + 1) + "." + std::to_string(index % 20 + 1) + ". " +
           (index % 2 ? "Querying a Table" : "Mathematical Functions and Operators");
}

// The navigation table the manual puts above (header) or below a page.
void manualNavigation(std::string& out, int index, int pages, bool header) {
    // Adding pages before taking the modulo makes Prev wrap around, so for page 0 it points at
    // page pages - 1.
    std::string previous = BenchManualPagePath((index + pages - 1) % pages);
    std::string next = BenchManualPagePath((index + 1) % pages);
    std::string home = BenchManualPagePath(0);
    if (header) {
        out += "<div class=\"navheader\"><table width=\"100%\" summary=\"Navigation header\">"
               "<tr><th colspan=\"3\" align=\"center\">" + manualPageTitle(index) + "</th></tr>\n"
               "<tr><td width=\"20%\" align=\"left\"><a accesskey=\"p\" href=\"" + previous +
               "\">Prev</a>&nbsp;</td><th width=\"60%\" align=\"center\">Chapter " +
               std::to_string(index / 20 + 1) + ". The SQL Language</th>"
               "<td width=\"20%\" align=\"right\">&nbsp;<a accesskey=\"n\" href=\"" + next +
               "\">Next</a></td></tr></table><hr></div>\n";
        return;
    }
    out += "<div class=\"navfooter\"><hr><table width=\"100%\" summary=\"Navigation footer\">"
           "<tr><td width=\"40%\" align=\"left\"><a accesskey=\"p\" href=\"" + previous +
           "\">Prev</a>&nbsp;</td><td width=\"20%\" align=\"center\"><a accesskey=\"u\" href=\"" +
           home + "\">Up</a></td><td width=\"40%\" align=\"right\">&nbsp;<a accesskey=\"n\" href=\"" +
           next + "\">Next</a></td></tr>\n<tr><td width=\"40%\" align=\"left\" valign=\"top\">" +
           manualPageTitle((index + pages - 1) % pages) + "&nbsp;</td><td width=\"20%\" align=\"center\">"
           "<a accesskey=\"h\" href=\"" + home + "\">Home</a></td><td width=\"40%\" align=\"right\" "
           "valign=\"top\">&nbsp;" + manualPageTitle((index + 1) % pages) + "</td></tr></table></div>\n";
}

// Pads with blanks on the left when right is true and on the right otherwise. Text at or over the
// width comes back unchanged.
std::string manualPad(const std::string& text, size_t width, bool right) {
    if (text.size() >= width) return text;
    std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

// A query and its output as the interactive terminal prints it: columns
// padded with blanks and separated by " | ", a rule of dashes and "+".
void manualQueryOutput(std::string& out, BenchRandom& random) {
    // Between 2 and 5 columns, and between 2 and 8 rows.
    uint32_t columns = 2 + random.Below(4);
    uint32_t rows = 2 + random.Below(7);
    std::vector<std::string> names;
    for (uint32_t c = 0; c < columns; ++c) names.push_back(kManualIdentifiers[random.Below(kManualIdentifierCount)]);
    std::vector<std::vector<std::string>> cells(rows);
    std::vector<size_t> widths;
    // Each column starts as wide as its name and widens to its longest value.
    for (const std::string& name : names) widths.push_back(name.size());
    for (auto& row : cells) {
        for (uint32_t c = 0; c < columns; ++c) {
            row.push_back(kManualValues[random.Below(kManualValueCount)]);
            widths[c] = std::max(widths[c], row.back().size());
        }
    }
    out += "<pre class=\"programlisting\">SELECT ";
    for (uint32_t c = 0; c < columns; ++c) out += (c ? ", " : "") + names[c];
    out += " FROM weather\n    WHERE " + names[0] + " &lt;&gt; 'x' ORDER BY " + names[columns - 1] + ";</pre>\n";
    out += "<p>" + manualWords(random, 8) + ":</p>\n<pre class=\"screen\">";
    for (uint32_t c = 0; c < columns; ++c) {
        if (c) out += '|';
        // Column names are centred. For example, with width 8 and "city", left is 2 and the name
        // is padded to 6, giving "  city  " between the separating blanks.
        size_t left = (widths[c] - names[c].size()) / 2;
        out += ' ' + std::string(left, ' ') + manualPad(names[c], widths[c] - left, false) + ' ';
    }
    out += '\n';
    // Each dash rule is two wider than its column, to cover the blank on each side of a cell, and
    // the rules are joined by "+".
    for (uint32_t c = 0; c < columns; ++c) out += (c ? "+" : "") + std::string(widths[c] + 2, '-');
    out += '\n';
    for (const auto& row : cells) {
        for (uint32_t c = 0; c < columns; ++c) {
            // A cell that starts with a digit or '-' is right-aligned like a number; every other
            // cell is left-aligned.
            bool number = !row[c].empty() && (row[c][0] == '-' || (row[c][0] >= '0' && row[c][0] <= '9'));
            out += std::string(c ? "|" : "") + ' ' + manualPad(row[c], widths[c], number) + ' ';
        }
        out += '\n';
    }
    // The row count line closes the screen block, as the terminal prints it.
    out += "(" + std::to_string(rows) + " rows)\n\n</pre>\n";
}

// A program listing: indented by tabs, with a line too long for the screen
// and an empty line between functions.
void manualProgramListing(std::string& out, BenchRandom& random) {
    std::string name = manualWord(random) + "_" + kManualIdentifiers[random.Below(kManualIdentifierCount)];
    // A word such as "Mr." would leave a dot in the function name, so dots become underscores.
    for (char& c : name) if (c == '.') c = '_';
    out += "<pre class=\"programlisting\">\n#include &lt;stdio.h&gt;\n#include \"libpq-fe.h\"\n\n"
           "static void\nexit_nicely(PGconn *conn)\n{\n\tPQfinish(conn);\n\texit(1);\n}\n\nint\n" +
           name + "(int argc, char **argv)\n{\n\tconst char *conninfo;\n\tPGconn\t   *conn;\n\tPGresult   *res;\n"
           "\tint\t\t\tnFields;\n\n\tif (PQstatus(conn) != CONNECTION_OK)\n\t{\n"
           "\t\tfprintf(stderr, \"Connection to database failed: %s\", PQerrorMessage(conn));\n"
           "\t\texit_nicely(conn);\n\t}\n\t/* " + manualWords(random, 6 + random.Below(8)) + " */\n"
           "\tfor (i = 0; i &lt; nFields; i++)\n\t\tprintf(\"%-15s\", PQfname(res, i));\n"
           "\treturn 0;\n}\n</pre>\n";
}

// A data table with a thead: an operator table (short cells, a grid) or a
// table with a column of prose (too wide, stacked); now and then a caption
// or a row spanning every column.
void manualDataTable(std::string& out, BenchRandom& random, int number) {
    // Between 3 and 6 columns, which never exceeds the six entries of kHeads.
    uint32_t columns = 3 + random.Below(4);
    bool prose = random.Below(2) == 0;
    out += "<div class=\"table\" id=\"table-" + std::to_string(number) + "\"><p class=\"title\"><b>Table " +
           std::to_string(number) + ". " + manualWords(random, 3) + "</b></p>\n"
           "<div class=\"table-contents\"><table class=\"table\" summary=\"" + manualWords(random, 2) +
           "\" border=\"1\">";
    if (random.Below(3) == 0) out += "<caption>" + manualWords(random, 3) + "</caption>";
    out += "<colgroup>";
    for (uint32_t c = 0; c < columns; ++c) out += "<col>";
    out += "</colgroup>\n<thead><tr>";
    static const char* const kHeads[] = {"Operator", "Description", "Example", "Result", "Type", "Default"};
    for (uint32_t c = 0; c < columns; ++c) out += std::string("<th>") + kHeads[c] + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    uint32_t rows = 4 + random.Below(7);
    for (uint32_t r = 0; r < rows; ++r) {
        // A full-width spanning row can only replace the middle row, with a chance of 1 in 4.
        if (r == rows / 2 && random.Below(4) == 0) {
            out += "<tr><td colspan=\"" + std::to_string(columns) + "\">" + manualWords(random, 4) + "</td></tr>\n";
            continue;
        }
        out += "<tr>";
        for (uint32_t c = 0; c < columns; ++c) {
            out += "<td";
            // The fourth column is right-aligned, like the numbers in the manual's tables.
            if (c == 3) out += " align=\"right\"";
            out += ">";
            switch (c) {
                case 0: out += std::string("<code class=\"literal\">") + kManualOperators[random.Below(kManualOperatorCount)] + "</code>"; break;
                // Prose tables put 5 to 14 words in the Description column; grid tables put a
                // single word there.
                case 1: out += prose ? manualWords(random, 5 + random.Below(10)) : manualWord(random); break;
                case 2: out += "<code class=\"literal\">" + std::to_string(random.Below(100)) + " " +
                               kManualOperators[random.Below(kManualOperatorCount)] + " " +
                               std::to_string(random.Below(10)) + "</code>"; break;
                default: out += kManualValues[random.Below(kManualValueCount)]; break;
            }
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody></table></div></div><br class=\"table-break\">\n";
}

}  // namespace

std::string BenchManualPagePath(int index) {
    char name[32];
    snprintf(name, sizeof name, "sql%04d.html", index);
    return name;
}

std::string BenchManualPage(int index, int pages) {
    // A different seed formula from BenchPage, so a manual page and a plain page with the same
    // index draw different sequences.
    BenchRandom random{static_cast<uint32_t>(index) * 2246822519u + 977u};
    std::string out;
    // The three doctypes rotate with index % 3.
    switch (index % 3) {
        case 0: out += "<!DOCTYPE html>\n<html lang=\"en\">"; break;
        case 1:
            out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!DOCTYPE html PUBLIC "
                   "\"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                   "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
                   "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
            break;
        default:
            out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>";
            break;
    }
    out += "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
           "<title>" + manualPageTitle(index) + "</title>"
           "<style>table.table { border-collapse: collapse; } pre.screen { background: #eee; }</style>"
           "</head><body id=\"docContent\" class=\"container-fluid col-10\">\n";
    manualNavigation(out, index, pages, true);
    out += "<div class=\"sect1\" id=\"sect-" + std::to_string(index) + "\"><div class=\"titlepage\"><div><div>"
           "<h2 class=\"title\" style=\"clear: both\">" + manualPageTitle(index) + "</h2></div></div></div>\n";
    // Three cross-page targets, each linked once from the first three paragraphs.
    std::vector<int> targets = {(index * 7 + 3) % pages, (index * 31 + 17) % pages, (index + pages / 2) % pages};
    size_t nextTarget = 0;
    int section = 0;
    int lastTable = -1;  // the number of the page's last data table
    // Sections are added until the page passes 9000 bytes, cycling through query output, data
    // table, program listing and variable list.
    while (out.size() < 9000) {
        out += "<p>" + manualWords(random, 10 + random.Below(20)) + " <code class=\"command\">SELECT</code> " +
               manualWords(random, 6 + random.Below(10));
        if (nextTarget < targets.size()) {
            int target = targets[nextTarget++];
            out += " (see <a class=\"xref\" href=\"" + BenchManualPagePath(target) + "#sect-" +
                   std::to_string(target) + "\" title=\"" + manualWords(random, 2) + "\">Section " +
                   std::to_string(target) + "</a>)";
        } else if (lastTable >= 0) {
            out += " (see <a href=\"#table-" + std::to_string(lastTable) + "\">the table above</a>)";
        }
        out += ".</p>\n";
        switch (section % 4) {
            case 0: manualQueryOutput(out, random); break;
            case 1:
                // The number becomes the table's "table-N" id and the target of the "#table-N"
                // links. For example, page 3, section 5 gives 35.
                lastTable = index * 10 + section;
                manualDataTable(out, random, lastTable);
                break;
            case 2: manualProgramListing(out, random); break;
            default:
                out += "<div class=\"variablelist\"><dl class=\"variablelist\">";
                for (int i = 0; i < 3; ++i) {
                    out += "<dt><span class=\"term\"><code class=\"varname\">" +
                           std::string(kManualIdentifiers[random.Below(kManualIdentifierCount)]) +
                           "</code> (<code class=\"type\">integer</code>)</span></dt><dd><p>" +
                           manualWords(random, 12 + random.Below(12)) + "</p></dd>";
                }
                out += "</dl></div>\n";
                break;
        }
        ++section;
    }
    out += "</div>\n";
    manualNavigation(out, index, pages, false);
    out += "</body></html>\n";
    return out;
}

std::string BenchMakeManualSite(const std::string& directory, int pages) {
    for (int index = 0; index < pages; ++index) {
        // All pages are flat in the directory. The directory is not created here, so if it is
        // absent fopen fails and the function returns "".
        std::filesystem::path path = std::filesystem::path(directory) / BenchManualPagePath(index);
        std::string page = BenchManualPage(index, pages);
        FILE* file = fopen(path.c_str(), "wb");
        if (file == nullptr) return "";
        fwrite(page.data(), 1, page.size(), file);
        fclose(file);
    }
    return BenchManualPagePath(0);
}

std::string BenchMakeLongSite(const std::string& directory, int pages) {
    for (int index = 0; index < pages; ++index) {
        // Each page links to the next page, to page +2 at #p900, to page +5 at #p400, and to
        // itself at #p1000, all wrapping modulo pages.
        std::vector<std::string> hrefs = {"long" + std::to_string((index + 1) % pages) + ".htm",
                                          "long" + std::to_string((index + 2) % pages) + ".htm#p900",
                                          "long" + std::to_string((index + 5) % pages) + ".htm#p400",
                                          "long" + std::to_string(index) + ".htm#p1000"};
        // Pages of at least 120,000 bytes with named paragraph anchors, so the fragment links
        // point deep into long pages.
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
        // The position byte is 12 in about one line in three and 0 otherwise.
        body.push_back(static_cast<unsigned char>(random.Below(3) == 0 ? 12 : 0));
        if (random.Below(9) == 0) {
            body.push_back(ITEM_FONT);
            body.push_back(static_cast<unsigned char>(random.Below(3)));
        }
        std::string line;
        // Words are added until the line reaches at least 30 characters.
        while (line.size() < 30) {
            if (!line.empty()) line += ' ';
            line += kWords[random.Below(kWordCount)];
        }
        body.push_back(ITEM_TEXT);
        body.insert(body.end(), line.begin(), line.end());
        // The NUL ends the text item, as in the renderer's own output.
        body.push_back(0);
        if (random.Below(15) == 0) {
            static const char kAnchor[] = "\x01\0chapter2/item0014B.htm";
            // sizeof includes the array's terminating NUL, so that NUL is written along with the
            // bytes before it.
            body.insert(body.end(), kAnchor, kAnchor + sizeof kAnchor);
        }
    }
    // Cutting to length can end mid-item, and the last byte is then overwritten with ITEM_EOT so
    // the body always ends with it.
    body.resize(length);
    body.back() = ITEM_EOT;
    return body;
}

std::vector<unsigned char> BenchRenderedBody(size_t length) {
    // Streams of generated pages from the real renderer, back to back.
    std::vector<unsigned char> body;
    RenderWork work;
    // Newlines become carriage returns before rendering, and only the first work.stream.end bytes
    // of each stream are appended.
    for (int index = 0; body.size() < length; ++index) {
        std::string page = BenchPage(index, {"Page0003.htm", "../Notes/item0005B.htm"});
        for (char& c : page) {
            if (c == '\n') c = '\r';
        }
        const unsigned char* stream = RenderDocument(work, page.c_str(), RenderSettings(true, "bench.htm"));
        body.insert(body.end(), stream, stream + work.stream.end);
        // After 1002 renders the loop gives up; the resize below then pads any shortfall with zero
        // bytes.
        if (index > 1000) break;  // a renderer that gives nothing
    }
    body.resize(length);
    return body;
}

std::vector<unsigned char> BenchRunBody(size_t length) {
    // A single repeated byte: the longest possible runs.
    return std::vector<unsigned char>(length, 'a');
}

std::vector<unsigned char> BenchPeriodBody(size_t length, size_t period) {
    std::vector<unsigned char> body(length);
    // For example, period 3 gives "abcabc…"; period must be at least 1.
    for (size_t i = 0; i < length; ++i) body[i] = static_cast<unsigned char>('a' + i % period);
    return body;
}

std::vector<unsigned char> BenchRandomBody(size_t length) {
    BenchRandom random{777u};
    std::vector<unsigned char> body(length);
    // Each byte is the low 8 bits of Next, from a fixed seed.
    for (unsigned char& byte : body) byte = static_cast<unsigned char>(random.Next());
    return body;
}

std::vector<unsigned char> BenchSpacesBody(size_t length) {
    BenchRandom random{99u};
    std::vector<unsigned char> body(length);
    for (size_t i = 0; i < length; ++i) {
        // Even positions hold blanks and odd positions hold bytes from 0x40 to 0x7F.
        body[i] = i % 2 == 0 ? ' ' : static_cast<unsigned char>(0x40 + random.Below(0x40));
    }
    return body;
}

void BenchRemoveTree(const std::string& directory) {
    std::error_code error;
    // The error_code overload does not throw, so a missing directory or a failed removal is
    // silently ignored.
    std::filesystem::remove_all(directory, error);
}
