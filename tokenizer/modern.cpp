// modern.cpp -- the modern reading of HTML (stub).
#include "tokenizer/tokenizer.h"

bool ModernHasDoctype(const char*, size_t) { return false; }
void ModernInit(const char*, size_t, bool) {}
bool ModernNextToken(ModernToken&) { return false; }
std::string ModernTitle(const char*, size_t, bool) { return std::string(); }
