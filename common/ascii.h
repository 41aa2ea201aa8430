// ascii.h -- the one ASCII lower-caser: the letters A to Z become a to z and
// every other byte stays, whatever the locale (names, keywords and file
// endings are compared this way everywhere); and the ASCII letters and
// digits, as markup's names and references are made of them.
#pragma once

inline char CommonLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool CommonIsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool CommonIsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
