// run.cpp -- the converter's command line and run (not yet written).
#include "converter/converter.h"

int LeafconvMain(int, char**) { return 0; }
