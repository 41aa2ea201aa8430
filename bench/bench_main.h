// bench_main.h -- registration of the benchmark families; the program's
// main runs them and prints the figures against their targets.
#pragma once

#include <string>
#include <vector>

void BenchRegisterCompress();
void BenchRegisterConvert();
// Deep nesting, once per converter (labels[i] is programs[i]).
void BenchRegisterNesting(const std::vector<std::string>& labels, const std::vector<std::string>& programs);

// A program run to its end in a directory, its standard output thrown away.
struct BenchChild {
    bool exited = false;
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time
    long peakKilobytes = 0;
};
// The peak memory is the largest of the child and the children it waited for.
BenchChild BenchRunChild(const std::string& directory, const char* program,
                         const std::vector<std::string>& arguments);

// Finding the article: a 5 MB page and the article fixtures, in the modern
// profile as read and in reader mode.
void BenchRegisterArticle();

// Compares the indexed Compress and the proposed search with the plain
// scan on generated inputs; counts the inputs on which each differs.
struct BenchCompressCheck {
    int inputs = 0;
    int indexedDiffers = 0;
};
BenchCompressCheck BenchCheckCompress(int trials);

// Runs the converters (labels[i] is programs[i]; the last is the one under
// test) plain and with -c on the generated site, alternating with a reader
// that only reads the same pages and counts their words, and prints the
// medians, the ratios to the reader and the peak memory of each.
void BenchConversionTable(int pages, int repetitions, const std::vector<std::string>& labels,
                          const std::vector<std::string>& programs);
const char* BenchConverterPath();
