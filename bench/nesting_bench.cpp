// nesting_bench.cpp -- deep nesting: one page of 100,000 nested div, ul/li,
// b or table elements, read in the classic and in the modern profile, by the
// real leafconv (and by a second one given with --before). Each conversion
// is timed once; its cost should grow with the depth, not with its square.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_site.h"

namespace {

const int kDepth = 100000;

struct NestingKind {
    const char* name;
    const char* open;
    const char* close;
};

const NestingKind kKinds[] = {
    {"div", "<div>x ", "</div>"},
    {"ul", "<ul><li>x ", "</li></ul>"},
    {"b", "<b>x ", "</b>"},
    {"table", "<table><tr><td>x ", "</td></tr></table>"},
};

// Writes the page into a fresh directory; "" when it cannot.
std::string nestingWritePage(const NestingKind& kind, bool modern) {
    char pattern[] = "/tmp/leaf-bench-nesting-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::string();
    std::string page = modern ? "<!DOCTYPE html>\n<html><body>\n" : "<html>\n<body>\n";
    for (int i = 0; i < kDepth; ++i) page += kind.open;
    page += "end";
    for (int i = 0; i < kDepth; ++i) page += kind.close;
    page += "\n</body></html>\n";
    std::string directory = pattern;
    FILE* file = fopen((directory + "/deep.html").c_str(), "wb");
    if (file == nullptr) return std::string();
    bool written = fwrite(page.data(), 1, page.size(), file) == page.size();
    if (fclose(file) != 0 || !written) return std::string();
    return directory;
}

void benchNesting(benchmark::State& state, NestingKind kind, bool modern, std::string program) {
    std::string directory = nestingWritePage(kind, modern);
    if (directory.empty()) {
        state.SkipWithError("could not write the page");
        return;
    }
    for (auto _ : state) {
        BenchChild child = BenchRunChild(directory, program.c_str(), {"leafconv", "deep.html"});
        if (!child.exited || child.status != 0) {
            state.SkipWithError("leafconv did not finish with status 0");
            break;
        }
        state.SetIterationTime(child.seconds);
        state.counters["peak_rss_MB"] = static_cast<double>(child.peakKilobytes) / 1024.0;
    }
    BenchRemoveTree(directory);
}

}  // namespace

void BenchRegisterNesting(const std::vector<std::string>& labels, const std::vector<std::string>& programs) {
    for (const NestingKind& kind : kKinds) {
        for (bool modern : {false, true}) {
            for (size_t i = 0; i < programs.size(); ++i) {
                std::string name = std::string("Nesting/") + kind.name + (modern ? "/modern/" : "/classic/") +
                                   labels[i];
                benchmark::RegisterBenchmark(name.c_str(), benchNesting, kind, modern, programs[i])
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
        }
    }
}
