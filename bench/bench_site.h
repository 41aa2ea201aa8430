// bench_site.h -- generated inputs for the benchmarks: text-like HTML pages,
// a whole site of linked pages on disk, and 15,000-byte bodies to compress.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One page of about 10 KB: paragraphs, headings, lists, entities and the
// given links (hrefs exactly as they are to be written, in double quotes).
// With length, a page of about that many bytes; with named, every paragraph
// begins with a named anchor "p<n>" (n counting from 0).
std::string BenchPage(int index, const std::vector<std::string>& hrefs, size_t length = 9600, bool named = false);

// Writes a site of the given number of linked pages under directory and
// returns the start page's name (relative to directory). Every page is
// reachable from the start page through quoted hrefs, and the set of
// distinct link targets is exactly the set of pages.
std::string BenchMakeSite(const std::string& directory, int pages);

// Writes a site of long documents (about 120 KB each, far past what one
// record holds, so each is stored as parts): every page links to the next
// and to named places late in two others. Returns the start page's name.
std::string BenchMakeLongSite(const std::string& directory, int pages);

// The path of page index, relative to the site's root, as it lies on disk.
std::string BenchPagePath(int index, int pages);

// One page of about 10 KB as a database manual writes it: a modern doctype
// (HTML5, XHTML 1.0 with its XML declaration, or HTML 4.01 in turn), a style
// sheet, navigation tables at the top and bottom, query outputs and program
// listings in <pre> (tabs, long lines, empty lines), and data tables of 3-6
// columns with a thead, some narrow enough for a grid and some that must be
// stacked. Page index of pages links to its neighbours, to page 0 and to a
// few others, through double-quoted hrefs (some with a fragment).
std::string BenchManualPage(int index, int pages);
// Writes a site of such pages into directory (all in one folder, as manuals
// lie) and returns the start page's name. Every page is reachable from it.
std::string BenchMakeManualSite(const std::string& directory, int pages);
// The file name of page index of the manual-like site.
std::string BenchManualPagePath(int index);

// Bodies of exactly length bytes for the compression benchmarks.
std::vector<unsigned char> BenchTextBody(size_t length);      // rendered-like stream
std::vector<unsigned char> BenchRenderedBody(size_t length);  // the real renderer's output
std::vector<unsigned char> BenchRunBody(size_t length);       // one byte repeated
std::vector<unsigned char> BenchPeriodBody(size_t length, size_t period);
std::vector<unsigned char> BenchRandomBody(size_t length);
std::vector<unsigned char> BenchSpacesBody(size_t length);    // space + 0x40-0x7F pairs

// Removes a directory tree (used for the generated site).
void BenchRemoveTree(const std::string& directory);
