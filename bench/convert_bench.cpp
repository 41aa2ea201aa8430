// convert_bench.cpp -- whole conversions of generated sites by the real
// leafconv program: wall time, peak resident memory of the child and the
// size of the database it wrote. Then leafview on the database of the
// 2,000-page site, timed the same way, with the size of the pages it wrote
// against the size of the record bodies they draw.
#include <benchmark/benchmark.h>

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
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_site.h"
#include "preview/preview.h"

namespace {

struct BenchSite {
    std::string directory;
    std::string startPage;
};

std::map<int, BenchSite> benchSites;

void benchRemoveSites() {
    for (auto& entry : benchSites) BenchRemoveTree(entry.second.directory);
}

const BenchSite& benchSite(int pages) {
    auto found = benchSites.find(pages);
    if (found != benchSites.end()) return found->second;
    if (benchSites.empty()) atexit(benchRemoveSites);
    char pattern[] = "/tmp/leaf-bench-site-XXXXXX";
    BenchSite site;
    if (mkdtemp(pattern) != nullptr) {
        site.directory = pattern;
        site.startPage = BenchMakeSite(site.directory, pages);
    }
    return benchSites[pages] = site;
}

struct BenchChild {
    bool exited = false;
    int status = -1;
    double seconds = 0;
    long peakKilobytes = 0;
};

// Runs a program (leafconv unless said otherwise) in directory with its
// standard output thrown away.
BenchChild benchRunConverter(const std::string& directory, const std::vector<std::string>& arguments,
                             const char* program = LEAFCONV_EXE) {
    BenchChild result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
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
    return result;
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
    if (records != pages) {
        // Every page must have been reached through the links.
        state.SkipWithError(("the database holds " + std::to_string(records) + " records, not " +
                             std::to_string(pages)).c_str());
        return;
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peakKilobytes) / 1024.0;
    state.counters["db_MB"] = static_cast<double>(databaseBytes) / (1024.0 * 1024.0);
    state.counters["records"] = static_cast<double>(records);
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
    BenchChild converted = benchRunConverter(site.directory, arguments);
    if (!converted.exited || converted.status != 0) {
        state.SkipWithError("leafconv did not finish with status 0");
        return;
    }
    long peakKilobytes = 0;
    for (auto _ : state) {
        BenchRemoveTree(view);
        BenchChild child = benchRunConverter(site.directory, {"html.pdb"}, LEAFVIEW_EXE);
        if (!child.exited || child.status != 0) {
            state.SkipWithError("leafview did not finish with status 0");
            return;
        }
        state.SetIterationTime(child.seconds);
        if (child.peakKilobytes > peakKilobytes) peakKilobytes = child.peakKilobytes;
    }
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
    for (bool compress : {false, true}) {
        std::string name = std::string("Preview/2000/") + (compress ? "compressed" : "plain");
        benchmark::RegisterBenchmark(name.c_str(), benchPreview, 2000, compress)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
}
