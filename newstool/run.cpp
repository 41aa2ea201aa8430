// run.cpp -- the news tool's configuration and run (not yet written).
#include "newstool/newstool.h"

int WirefeedMain(int, char**) { return 0; }
