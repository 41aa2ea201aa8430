// quiet_stdout.cpp -- for fuzz entries without a set-up of their own: the
// converter's messages go to standard output, which is thrown away so that
// runs stay fast; libFuzzer reports on standard error.
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}
