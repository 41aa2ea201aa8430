// bench_main.h -- registration of the benchmark families; the program's
// main runs them and prints the figures against their targets.
#pragma once

void BenchRegisterCompress();
void BenchRegisterConvert();
