// bench_main.h -- registration of the benchmark families; the program's
// main runs them and prints the figures against their targets.
#pragma once

void BenchRegisterCompress();
void BenchRegisterConvert();

// Compares the indexed Compress and the proposed search with the plain
// scan on generated inputs; counts the inputs on which each differs.
struct BenchCompressCheck {
    int inputs = 0;
    int indexedDiffers = 0;
};
BenchCompressCheck BenchCheckCompress(int trials);
