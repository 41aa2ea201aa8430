// percent.cpp -- a link's path as the file system names it: the escapes a
// page writes in a reference ("my%20page.htm", "caf%C3%A9.htm") decoded to
// the bytes they stand for, as a browser does before it asks for the file.
#include <string>

#include "links/links.h"

namespace {

int percentDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool ReferencePercentDecode(std::string& reference) {
    size_t hash = reference.find('#');
    size_t end = hash == std::string::npos ? reference.size() : hash;
    std::string decoded;
    decoded.reserve(reference.size());
    for (size_t i = 0; i < end; ++i) {
        int high = i + 2 < end && reference[i] == '%' ? percentDigit(reference[i + 1]) : -1;
        int low = high >= 0 ? percentDigit(reference[i + 2]) : -1;
        if (low < 0) {
            decoded.push_back(reference[i]);
            continue;
        }
        char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return false;  // no file is named with it
        if (byte == '#') low = -1;        // it would end the path
        if (low < 0) {
            decoded.push_back(reference[i]);
            continue;
        }
        decoded.push_back(byte);
        i += 2;
    }
    decoded.append(reference, end, std::string::npos);
    reference.swap(decoded);
    return true;
}
