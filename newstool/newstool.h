// newstool.h -- the news tool: turns a news cache into linked index pages and
// an indirect command file, runs the converter on them, and cleans up.
#pragma once

// The whole program; returns the exit status.
int WirefeedMain(int argc, char** argv);
