// bench_main.h -- registration of the benchmark families; the program's
// main runs them and prints the figures against their targets.
#pragma once

#include <string>
#include <vector>

void BenchRegisterCompress();
void BenchRegisterConvert();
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
