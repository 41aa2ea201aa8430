// bench_main.cpp -- runs the benchmarks, then prints the figures that matter
// side by side with their targets: indexed against plain-scan compression,
// the 2,000-page against the 500-page conversion, peak memory against the
// database size, and the conversion against merely reading the pages.
//
// Options of its own (the rest go to Google Benchmark):
//   --before=PATH         a second leafconv (say, an older build) for the table
//   --table-only          only the side-by-side table
//   --table-pages=N       the site of the table (default 2000 pages)
//   --repetitions=N       runs per column of the table (default 5)
//   --write-site=DIR,N    write a site of N pages into DIR, print its start page, stop
//   --write-manual-site=DIR,N   the same for the manual-like site (tables and pre)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_site.h"

namespace {

// The figures of one benchmark as BenchCollector keeps them. Any counter a run did not set stays
// 0, and the printers read 0 as "not available".
struct BenchFigures {
    double seconds = 0;         // real time per iteration
    double bytesPerSecond = 0;
    double peakMegabytes = 0;
    double databaseMegabytes = 0;
    double pagesMegabytes = 0;
    double bodiesMegabytes = 0;
    double convertMilliseconds = 0;  // leafconv, run alternately with leafview
    bool failed = false;
};

// Keyed by the benchmark's function name, such as "Compress/indexed/text" or "Convert/2000/plain".
// It is filled while the benchmarks run and only read by the print functions afterwards.
std::map<std::string, BenchFigures> benchResults;

// Shows every run on the console as usual and keeps its figures.
class BenchCollector : public benchmark::ConsoleReporter {
public:
    // Only per-iteration runs are kept, so aggregate rows such as means and medians are ignored. A
    // later run under the same name replaces the figures of an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            BenchFigures& figures = benchResults[run.run_name.function_name];
            figures.failed = run.error_occurred;
            // real_accumulated_time covers all iterations, so dividing by the count gives the time
            // of one. Zero iterations give 0, which the printers treat as missing.
            figures.seconds = run.iterations > 0 ? run.real_accumulated_time / run.iterations : 0;
            // Looks up a user counter by name and gives 0.0 when the run did not set it.
            auto counter = [&run](const char* name) {
                auto found = run.counters.find(name);
                return found == run.counters.end() ? 0.0 : found->second.value;
            };
            figures.bytesPerSecond = counter("bytes_per_second");
            figures.peakMegabytes = counter("peak_rss_MB");
            figures.databaseMegabytes = counter("db_MB");
            figures.pagesMegabytes = counter("pages_MB");
            figures.bodiesMegabytes = counter("bodies_MB");
            figures.convertMilliseconds = counter("convert_ms");
        }
        // Hands the runs on to the console reporter, so the usual output appears unchanged.
        ConsoleReporter::ReportRuns(runs);
    }
};

const char* benchVerdict(bool met) { return met ? "met" : "MISSED"; }

void benchPrintCompression() {
    static const char* const kKinds[] = {"rendered", "text",   "run",   "period2",
                                         "period7",  "random", "spaces"};
    // any makes the heading print once, and only when at least one indexed/plain pair was found.
    bool any = false;
    for (const char* kind : kKinds) {
        auto indexed = benchResults.find(std::string("Compress/indexed/") + kind);
        auto plain = benchResults.find(std::string("Compress/plain/") + kind);
        if (indexed == benchResults.end() || plain == benchResults.end()) continue;
        if (!any) printf("\nCompress on 15,000-byte bodies, indexed against the plain scan:\n");
        any = true;
        // For example, 300 MB/s indexed against 10 MB/s plain gives 30.0x, which meets the target.
        // A plain rate of 0 gives a ratio of 0.
        double ratio = plain->second.bytesPerSecond > 0
                           ? indexed->second.bytesPerSecond / plain->second.bytesPerSecond
                           : 0;
        // The 30x target is judged only for the text-like kinds; the other kinds print their ratio
        // without a verdict.
        bool textLike = std::string(kind) == "rendered" || std::string(kind) == "text";
        printf("  %-9s indexed %8.2f MB/s  plain %7.2f MB/s  ratio %7.1fx", kind,
               indexed->second.bytesPerSecond / 1e6, plain->second.bytesPerSecond / 1e6, ratio);
        if (textLike) printf(" (target >= 30x: %s)", benchVerdict(ratio >= 30));
        printf("\n");
    }
}

void benchPrintConversion() {
    bool any = false;
    for (const char* mode : {"plain", "compressed"}) {
        auto small = benchResults.find(std::string("Convert/500/") + mode);
        auto large = benchResults.find(std::string("Convert/2000/") + mode);
        if (small == benchResults.end() || large == benchResults.end()) continue;
        if (!any) printf("\nWhole conversion, 2,000 pages against 500 pages:\n");
        any = true;
        if (small->second.failed || large->second.failed) {
            printf("  %-10s failed (see the run above)\n", mode);
            continue;
        }
        // Four times the pages may take at most 4.5 times as long. For example, 500 ms and 2000 ms
        // give 4.00x, which is met.
        double ratio = small->second.seconds > 0 ? large->second.seconds / small->second.seconds : 0;
        printf("  %-10s %8.0f ms   %8.0f ms   ratio %5.2fx   (target <= 4.5x: %s)\n", mode,
               small->second.seconds * 1e3, large->second.seconds * 1e3, ratio,
               benchVerdict(ratio <= 4.5));
    }
    // The memory table prints only when at least one 500/2000 pair was found.
    if (!any) return;
    printf("\nPeak memory of a run against the database size + 16 MB:\n");
    for (const auto& entry : benchResults) {
        // rfind with position 0 is a prefix test. Every Convert/ entry is listed, even one without
        // a partner, except those that failed.
        if (entry.first.rfind("Convert/", 0) != 0 || entry.second.failed) continue;
        // For example, a 3.50 MB database allows a peak of 19.50 MB.
        double limit = entry.second.databaseMegabytes + 16.0;
        printf("  %-22s peak %7.2f MB   database %7.2f MB   limit %7.2f MB   (%s)\n",
               entry.first.c_str(), entry.second.peakMegabytes, entry.second.databaseMegabytes,
               limit, benchVerdict(entry.second.peakMegabytes <= limit));
    }
}

// leafview against leafconv on the same 2,000-page site, and the size of
// the pages against the record bodies they draw.
void benchPrintPreview() {
    bool any = false;
    for (const char* mode : {"plain", "compressed"}) {
        auto preview = benchResults.find(std::string("Preview/2000/") + mode);
        if (preview == benchResults.end()) continue;
        if (!any)
            printf("\nleafview on the 2,000-page database against leafconv converting the site "
                   "(run alternately):\n");
        any = true;
        if (preview->second.failed) {
            printf("  %-10s failed (see the run above)\n", mode);
            continue;
        }
        const BenchFigures& view = preview->second;
        // The size of the pages leafview produced against the record bodies they came from. Bodies
        // of 0 give a ratio of 0.
        double ratio = view.bodiesMegabytes > 0 ? view.pagesMegabytes / view.bodiesMegabytes : 0;
        printf("  %-10s leafview %7.0f ms   leafconv %7.0f ms   (target leafview <= leafconv: %s)\n", mode,
               view.seconds * 1e3, view.convertMilliseconds,
               benchVerdict(view.seconds * 1e3 <= view.convertMilliseconds));
        printf("  %-10s pages %7.2f MB   record bodies %7.2f MB   ratio %4.2fx   (target <= 4x: %s)\n", "",
               view.pagesMegabytes, view.bodiesMegabytes, ratio, benchVerdict(ratio <= 4.0));
    }
}

// Reader mode against the modern reading of the same pages.
void benchPrintArticle() {
    printf("\nReader mode against the modern reading of the same pages:\n");
    for (const char* pages : {"Article5MB", "ArticleFixtures"}) {
        // operator[] creates a zeroed entry for a name that never ran. Its seconds are then 0, so
        // that row is skipped, while the heading above still prints.
        const BenchFigures& modern = benchResults[std::string(pages) + "/modern"];
        const BenchFigures& reader = benchResults[std::string(pages) + "/reader"];
        if (modern.seconds <= 0 || reader.seconds <= 0) continue;
        // For example, 40 ms modern and 46 ms reader give 1.15x, within the 1.2x target.
        double ratio = reader.seconds / modern.seconds;
        printf("  %-16s modern %9.3f ms   reader %9.3f ms   ratio %5.2fx   (target <= 1.2x: %s)\n", pages,
               modern.seconds * 1000, reader.seconds * 1000, ratio, benchVerdict(ratio <= 1.2));
    }
    const BenchFigures& select = benchResults["Article5MB/select"];
    if (select.seconds > 0)
        printf("  %-16s the selection alone %7.1f ms (%.1f MB/s)\n", "Article5MB", select.seconds * 1000,
               select.bytesPerSecond / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> labels, programs;
    bool tableOnly = false;
    int tablePages = 2000, repetitions = 5;
    // kept packs the arguments this loop does not handle toward the front of argv, so Google
    // Benchmark sees only those, with argv[0] still first.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Each --before adds one more converter, in order, ahead of leafconv, which is appended
        // last after the loop.
        if (strncmp(argument, "--before=", 9) == 0) {
            labels.push_back("before");
            programs.push_back(argument + 9);
        } else if (strcmp(argument, "--table-only") == 0) {
            tableOnly = true;
        } else if (strncmp(argument, "--table-pages=", 14) == 0) {
            // atoi yields 0 for text that is not a number.
            tablePages = atoi(argument + 14);
        } else if (strncmp(argument, "--repetitions=", 14) == 0) {
            repetitions = atoi(argument + 14);
        } else if (strncmp(argument, "--write-site=", 13) == 0 ||
                   strncmp(argument, "--write-manual-site=", 20) == 0) {
            // Both options start with the eight characters "--write-", so index 8 holds 'm' only
            // for the manual site.
            bool manual = argument[8] == 'm';
            std::string request = strchr(argument, '=') + 1;
            // rfind splits at the last comma, so the directory may contain commas. Without a comma
            // the program exits with 2, and a failed write exits with 1.
            size_t comma = request.rfind(',');
            if (comma == std::string::npos) return 2;
            std::string directory = request.substr(0, comma);
            int pages = atoi(request.c_str() + comma + 1);
            // Writing a site ends the program at once; no benchmark or table is run.
            std::string start = manual ? BenchMakeManualSite(directory, pages) : BenchMakeSite(directory, pages);
            if (start.empty()) return 1;
            printf("%s\n", start.c_str());
            return 0;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // The converter under test goes last, which is where BenchConversionTable expects it.
    labels.push_back("leafconv");
    programs.push_back(BenchConverterPath());
    // In table-only mode nothing is registered, and Google Benchmark never starts.
    if (tableOnly) {
        BenchConversionTable(tablePages, repetitions, labels, programs);
        return 0;
    }

    BenchRegisterCompress();
    BenchRegisterConvert();
    BenchRegisterNesting(labels, programs);
    BenchRegisterArticle();
    // Initialize runs after this program's own options are removed; any argument it does not
    // recognise makes the program exit with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchCollector collector;
    // The collector is the display reporter, so it fills benchResults as the runs finish, before
    // the print functions read it.
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    benchPrintCompression();
    // Checks 2000 generated inputs against the plain scan. The result is printed as the last line
    // of the compression section, and it prints even when that section had no heading.
    BenchCompressCheck check = BenchCheckCompress(2000);
    printf("  identical to the plain scan on %d generated inputs: indexed differs on %d\n",
           check.inputs, check.indexedDiffers);
    benchPrintConversion();
    benchPrintPreview();
    benchPrintArticle();
    // A full run ends with the same side-by-side table that --table-only prints on its own.
    BenchConversionTable(tablePages, repetitions, labels, programs);
    return 0;
}
