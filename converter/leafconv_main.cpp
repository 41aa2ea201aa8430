// leafconv -- turns HTML documents into one Pilot database file.
#include "converter/converter.h"

int main(int argc, char** argv) { return LeafconvMain(argc, argv); }
