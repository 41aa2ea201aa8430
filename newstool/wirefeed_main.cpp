// wirefeed -- builds linked pages from a news cache and converts them.
#include "newstool/newstool.h"

int main(int argc, char** argv) { return WirefeedMain(argc, argv); }
