// ascii.h -- the one ASCII lower-caser: the letters A to Z become a to z and
// every other byte stays, whatever the locale (names, keywords and file
// endings are compared this way everywhere).
#pragma once

inline char CommonLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
