// leafview -- a browsable preview of every record of a database, drawn as
// the handheld lays it out, and a check of every link (see preview/run.cpp).
#include "preview/preview.h"

int main(int argc, char** argv) { return LeafviewMain(argc, argv); }
