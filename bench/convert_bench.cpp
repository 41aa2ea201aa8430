// convert_bench.cpp -- whole conversions of generated sites by the real
// leafconv program: wall time, peak resident memory of the child and the
// size of the database it wrote; a side-by-side table of conversions
// against the cost of merely reading the same pages; and leafview on the
// database of the 2,000-page site, timed the same way, with the size of the
// pages it wrote against the size of the record bodies they draw.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_site.h"
#include "preview/preview.h"

BenchChild BenchRunChild(const std::string& directory, const char* program,
                         const std::vector<std::string>& arguments) {
    BenchChild result;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        if (chdir(directory.c_str()) != 0) _exit(127);
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child) return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exited = WIFEXITED(status);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKilobytes = usage.ru_maxrss;
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

namespace {

struct BenchSite {
    std::string directory;
    std::string startPage;
};

// The generated sites by kind (false: the text site, true: the manual-like
// site of tables and pre) and number of pages.
std::map<std::pair<bool, int>, BenchSite> benchSites;

void benchRemoveSites() {
    for (auto& entry : benchSites) BenchRemoveTree(entry.second.directory);
}

// A site of pages (a negative count: of long documents), text-like or
// manual-like.
const BenchSite& benchSite(int pages, bool manual = false) {
    auto found = benchSites.find({manual, pages});
    if (found != benchSites.end()) return found->second;
    if (benchSites.empty()) atexit(benchRemoveSites);
    char pattern[] = "/tmp/leaf-bench-site-XXXXXX";
    BenchSite site;
    if (mkdtemp(pattern) != nullptr) {
        site.directory = pattern;
        site.startPage = manual      ? BenchMakeManualSite(site.directory, pages)
                         : pages < 0 ? BenchMakeLongSite(site.directory, -pages)
                                     : BenchMakeSite(site.directory, pages);
    }
    return benchSites[{manual, pages}] = site;
}

BenchChild benchRunConverter(const std::string& directory, const std::vector<std::string>& arguments,
                             const char* program = LEAFCONV_EXE) {
    std::vector<std::string> argv = {"leafconv"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return BenchRunChild(directory, program, argv);
}

// The record count in the header of a database file, or -1.
long benchRecordCount(const std::string& path, long* fileSize) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return -1;
    unsigned char header[78];
    size_t got = fread(header, 1, sizeof header, file);
    fseek(file, 0, SEEK_END);
    *fileSize = ftell(file);
    fclose(file);
    if (got != sizeof header) return -1;
    return header[76] * 256L + header[77];
}

void benchConvert(benchmark::State& state, int pages, bool compress) {
    const BenchSite& site = benchSite(pages);
    if (site.startPage.empty()) {
        state.SkipWithError("could not write the site");
        return;
    }
    std::vector<std::string> arguments;
    if (compress) arguments.push_back("-c");
    arguments.push_back(site.startPage);
    std::string database = site.directory + "/html.pdb";

    long peakKilobytes = 0;
    long databaseBytes = 0;
    long records = 0;
    for (auto _ : state) {
        unlink(database.c_str());
        BenchChild child = benchRunConverter(site.directory, arguments);
        if (!child.exited || child.status != 0) {
            state.SkipWithError("leafconv did not finish with status 0");
            return;
        }
        state.SetIterationTime(child.seconds);
        if (child.peakKilobytes > peakKilobytes) peakKilobytes = child.peakKilobytes;
        records = benchRecordCount(database, &databaseBytes);
    }
    unlink(database.c_str());
    if (pages < 0 && records > -pages) {
        // long documents: several records (parts) per page
        state.counters["parts_per_page"] = static_cast<double>(records) / -pages;
    } else if (records != pages) {
        // Every page must have been reached through the links.
        state.SkipWithError(("the database holds " + std::to_string(records) + " records, not " +
                             std::to_string(pages)).c_str());
        return;
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
    state.counters["db_MB"] = static_cast<double>(databaseBytes) / (1024.0 * 1024.0);
    state.counters["records"] = static_cast<double>(records);
}

// ---- The side-by-side table ----

// What each run of the table measures, in the order of its columns.
struct BenchCell {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    long peakKilobytes = 0;
    bool failed = false;
};

double benchMedian(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void benchMeasure(BenchCell& cell, const BenchChild& child) {
    if (!child.exited || child.status != 0) {
        cell.failed = true;
        return;
    }
    cell.seconds.push_back(child.seconds);
    cell.cpuSeconds.push_back(child.cpuSeconds);
    cell.peakKilobytes = std::max(cell.peakKilobytes, child.peakKilobytes);
}

// One leafconv in the table: plain and with -c.
struct BenchConverterRow {
    std::string label;
    std::string program;
    BenchCell plain;
    BenchCell compressed;
};

// One site read in both profiles by the leafconv under test: the arguments
// before the start page that make each reading.
struct BenchProfileRow {
    std::string label;
    const BenchSite* site;
    std::string classicOption;  // "" when the pages have no doctype
    std::string modernOption;   // "" when the pages have a modern doctype
    bool hasTarget;             // the modern reading may cost at most 1.3x
    BenchCell classic;
    BenchCell modern;
    long classicBytes = 0;      // the database of the last run of each
    long modernBytes = 0;
};

void benchPrintCell(const BenchCell& cell, bool cpu = false) {
    if (cell.failed) printf("  %8s", "failed");
    else printf("  %8.1f", benchMedian(cpu ? cell.cpuSeconds : cell.seconds) * 1e3);
}

// Bytes of the files directly in directory.
long benchDirectoryBytes(const std::string& directory) {
    long bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.is_regular_file(error)) bytes += static_cast<long>(entry.file_size(error));
    return bytes;
}

// leafview on the database of the site: the database is written once by
// leafconv (not timed), then previewed into a fresh folder each iteration.
void benchPreview(benchmark::State& state, int pages, bool compress) {
    const BenchSite& site = benchSite(pages);
    if (site.startPage.empty()) {
        state.SkipWithError("could not write the site");
        return;
    }
    std::vector<std::string> arguments;
    if (compress) arguments.push_back("-c");
    arguments.push_back(site.startPage);
    std::string database = site.directory + "/html.pdb";
    std::string view = site.directory + "/html_view";
    // Each iteration converts the site and then previews its database, so
    // that the two are compared on the same moment of a noisy machine.
    long peakKilobytes = 0;
    double convertSeconds = 0;
    for (auto _ : state) {
        unlink(database.c_str());
        BenchChild converted = benchRunConverter(site.directory, arguments);
        if (!converted.exited || converted.status != 0) {
            state.SkipWithError("leafconv did not finish with status 0");
            return;
        }
        convertSeconds += converted.seconds;
        BenchRemoveTree(view);
        BenchChild child = benchRunConverter(site.directory, {"html.pdb"}, LEAFVIEW_EXE);
        if (!child.exited || child.status != 0) {
            state.SkipWithError("leafview did not finish with status 0");
            return;
        }
        state.SetIterationTime(child.seconds);
        if (child.peakKilobytes > peakKilobytes) peakKilobytes = child.peakKilobytes;
    }
    state.counters["convert_ms"] = convertSeconds * 1e3 / static_cast<double>(state.iterations());
    // The uncompressed record bodies, as leafview itself reads them.
    PreviewDatabase read;
    std::string why;
    long bodies = 0;
    if (PreviewLoad(database, read, why) == PREVIEW_LOADED)
        for (const PreviewRecord& record : read.records) bodies += static_cast<long>(record.body.size());
    long pagesBytes = benchDirectoryBytes(view);
    BenchRemoveTree(view);
    unlink(database.c_str());
    if (static_cast<int>(read.records.size()) != pages) {
        state.SkipWithError("the database does not hold a record per page");
        return;
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
    state.counters["pages_MB"] = static_cast<double>(pagesBytes) / (1024.0 * 1024.0);
    state.counters["bodies_MB"] = static_cast<double>(bodies) / (1024.0 * 1024.0);
}

}  // namespace

void BenchConversionTable(int pages, int repetitions, const std::vector<std::string>& labels,
                          const std::vector<std::string>& programs) {
    const BenchSite& site = benchSite(pages);
    if (site.startPage.empty()) {
        printf("\nThe %d-page site could not be written.\n", pages);
        return;
    }
    // The baseline reads every page of the site and counts its words.
    std::vector<std::string> reader = {"sh", "-c", "cat -- \"$@\" | wc -w", "sh"};
    long siteBytes = 0;
    for (int index = 0; index < pages; ++index) {
        reader.push_back(BenchPagePath(index, pages));
        struct stat status;
        if (stat((site.directory + "/" + reader.back()).c_str(), &status) == 0) siteBytes += status.st_size;
    }
    std::vector<BenchConverterRow> rows;
    for (size_t i = 0; i < programs.size(); ++i) rows.push_back({labels[i], programs[i], {}, {}});
    BenchCell baseline;
    std::string database = site.directory + "/html.pdb";

    // The same two sites read in both profiles by the leafconv under test:
    // the text site has no doctype (auto reads it classic, --modern forces
    // the modern reading); the manual-like pages have a modern doctype (auto
    // reads them modern, --classic forces the classic reading).
    const BenchSite& manual = benchSite(pages, true);
    std::vector<BenchProfileRow> profileRows;
    profileRows.push_back({"text site", &site, "", "--modern", true, {}, {}});
    if (!manual.startPage.empty())
        profileRows.push_back({"manual site", &manual, "--classic", "", false, {}, {}});
    const std::string& program = programs.back();
    auto runProfile = [&](BenchProfileRow& row, bool modern) {
        std::string rowDatabase = row.site->directory + "/html.pdb";
        unlink(rowDatabase.c_str());
        std::vector<std::string> arguments;
        const std::string& option = modern ? row.modernOption : row.classicOption;
        if (!option.empty()) arguments.push_back(option);
        arguments.push_back(row.site->startPage);
        BenchChild child = benchRunConverter(row.site->directory, arguments, program.c_str());
        long databaseBytes = 0;
        if (benchRecordCount(rowDatabase, &databaseBytes) != pages) child.status = -1;
        (modern ? row.modernBytes : row.classicBytes) = databaseBytes;
        benchMeasure(modern ? row.modern : row.classic, child);
        unlink(rowDatabase.c_str());
    };

    // Every repetition runs everything once, alternating, so that a slow
    // moment of the machine falls on all columns alike.
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        benchMeasure(baseline, BenchRunChild(site.directory, "/bin/sh", reader));
        for (bool compress : {false, true}) {
            for (BenchConverterRow& row : rows) {
                unlink(database.c_str());
                std::vector<std::string> arguments;
                if (compress) arguments.push_back("-c");
                arguments.push_back(site.startPage);
                BenchChild child = benchRunConverter(site.directory, arguments, row.program.c_str());
                long databaseBytes = 0;
                if (benchRecordCount(database, &databaseBytes) != pages) child.status = -1;
                benchMeasure(compress ? row.compressed : row.plain, child);
            }
        }
        // Each pair back to back, the order swapped every repetition, so
        // that neither reading always follows the same run.
        for (BenchProfileRow& row : profileRows) {
            runProfile(row, repetition % 2 == 1);
            runProfile(row, repetition % 2 == 0);
        }
    }
    unlink(database.c_str());

    double base = benchMedian(baseline.seconds);
    printf("\nSide by side on the %d-page site (%.1f MB), median of %d alternating runs:\n", pages,
           static_cast<double>(siteBytes) / 1e6, repetitions);
    printf("  %-9s  %8s  %8s  %8s  %8s  %8s  %8s  %8s  %8s  %8s\n", "", "plain ms", "-c ms",
           "read ms", "plain/rd", "-c/rd", "cpu ms", "-c cpu", "peak MB", "-c peak");
    for (const BenchConverterRow& row : rows) {
        printf("  %-9s", row.label.c_str());
        benchPrintCell(row.plain);
        benchPrintCell(row.compressed);
        benchPrintCell(baseline);
        double plain = benchMedian(row.plain.seconds), compressed = benchMedian(row.compressed.seconds);
        printf("  %7.2fx  %7.2fx", base > 0 ? plain / base : 0, base > 0 ? compressed / base : 0);
        benchPrintCell(row.plain, true);
        benchPrintCell(row.compressed, true);
        printf("  %8.2f  %8.2f\n", row.plain.peakKilobytes / 1024.0, row.compressed.peakKilobytes / 1024.0);
    }
    printf("  read: every page read and its words counted (cat | wc -w): cpu %.1f ms, peak %.2f MB\n",
           benchMedian(baseline.cpuSeconds) * 1e3, baseline.peakKilobytes / 1024.0);
    printf("  (ms: wall time; cpu: user + system time of the process and its children)\n");
    const BenchConverterRow& last = rows.back();
    if (base > 0 && !last.plain.failed && !last.compressed.failed) {
        double plain = benchMedian(last.plain.seconds) / base;
        double compressed = benchMedian(last.compressed.seconds) / base;
        printf("  targets for %s: plain <= 3.5x read (%s), -c <= 4.5x read (%s)\n", last.label.c_str(),
               plain <= 3.5 ? "met" : "MISSED", compressed <= 4.5 ? "met" : "MISSED");
    }

    printf("\nThe two profiles on %d pages each, %s without -c, median of %d runs alternating with the "
           "above:\n", pages, last.label.c_str(), repetitions);
    printf("  %-11s  %10s  %10s  %8s  %8s  %8s  %8s  %8s  %8s  %8s  %8s\n", "", "classic ms", "modern ms",
           "mod/cls", "cls cpu", "mod cpu", "cpu m/c", "cls peak", "mod peak", "cls db MB", "mod db MB");
    for (const BenchProfileRow& row : profileRows) {
        printf("  %-11s  ", row.label.c_str());
        if (row.classic.failed) printf("%10s", "failed");
        else printf("%10.1f", benchMedian(row.classic.seconds) * 1e3);
        if (row.modern.failed) printf("  %10s", "failed");
        else printf("  %10.1f", benchMedian(row.modern.seconds) * 1e3);
        double classicWall = benchMedian(row.classic.seconds), modernWall = benchMedian(row.modern.seconds);
        double classicCpu = benchMedian(row.classic.cpuSeconds), modernCpu = benchMedian(row.modern.cpuSeconds);
        printf("  %7.2fx", classicWall > 0 ? modernWall / classicWall : 0);
        benchPrintCell(row.classic, true);
        benchPrintCell(row.modern, true);
        printf("  %7.2fx  %8.2f  %8.2f  %9.2f  %9.2f\n", classicCpu > 0 ? modernCpu / classicCpu : 0,
               row.classic.peakKilobytes / 1024.0, row.modern.peakKilobytes / 1024.0,
               static_cast<double>(row.classicBytes) / (1024.0 * 1024.0),
               static_cast<double>(row.modernBytes) / (1024.0 * 1024.0));
    }
    printf("  text site: the pages above (no doctype), read as is (classic) and with --modern;\n"
           "  manual site: pages with a modern doctype, navigation tables, data tables of 3-6 columns\n"
           "  and pre (query outputs, program listings), read as is (modern) and with --classic\n");
    for (const BenchProfileRow& row : profileRows) {
        if (!row.hasTarget || row.classic.failed || row.modern.failed) continue;
        // Wall time is the target's measure; the CPU time is shown beside it
        // because on a machine shared with other work it moves less.
        double ratio = benchMedian(row.modern.seconds) / std::max(benchMedian(row.classic.seconds), 1e-9);
        double cpuRatio =
            benchMedian(row.modern.cpuSeconds) / std::max(benchMedian(row.classic.cpuSeconds), 1e-9);
        printf("  target for the %s: modern <= 1.3x classic: wall %.2fx (%s), cpu %.2fx (%s)\n",
               row.label.c_str(), ratio, ratio <= 1.3 ? "met" : "MISSED", cpuRatio,
               cpuRatio <= 1.3 ? "met" : "MISSED");
    }
}

const char* BenchConverterPath() { return LEAFCONV_EXE; }

void BenchRegisterConvert() {
    for (int pages : {500, 2000}) {
        for (bool compress : {false, true}) {
            std::string name = "Convert/" + std::to_string(pages) + (compress ? "/compressed" : "/plain");
            benchmark::RegisterBenchmark(name.c_str(), benchConvert, pages, compress)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    // 50 documents of about 120 KB, each stored as parts
    for (bool compress : {false, true}) {
        std::string name = std::string("ConvertLong/50/") + (compress ? "compressed" : "plain");
        benchmark::RegisterBenchmark(name.c_str(), benchConvert, -50, compress)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    for (bool compress : {false, true}) {
        std::string name = std::string("Preview/2000/") + (compress ? "compressed" : "plain");
        benchmark::RegisterBenchmark(name.c_str(), benchPreview, 2000, compress)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
}
