// usage.h -- the options every program answers the same way: "-h" and
// "--help" print the program's help, "--version" its name and the package
// version.
#pragma once

// When argument is one of those options, prints the help text (as it is) or
// "<program> <version>" and a line feed to standard output and returns true;
// returns false for any other argument, printing nothing.
bool CommonHelpOrVersion(const char* argument, const char* program, const char* help);
