// header.cpp -- what an HTTP answer's headers say beyond the transfer
// itself: the media type a Content-Type names, and the character set, which
// the feed reader and the converter's web reader both read a body in.
#include <string>

#include "common/ascii.h"
#include "fetch/fetch.h"

std::string FetchContentTypeCharset(const std::string& contentType) {
    std::string lowered;
    for (char c : contentType) lowered.push_back(CommonLowerChar(c));
    for (size_t at = lowered.find(';'); at != std::string::npos; at = lowered.find(';', at + 1)) {
        size_t name = lowered.find_first_not_of(" \t", at + 1);
        if (name == std::string::npos || lowered.compare(name, 7, "charset") != 0) continue;
        size_t equals = lowered.find_first_not_of(" \t", name + 7);
        if (equals == std::string::npos || lowered[equals] != '=') continue;
        size_t value = lowered.find_first_not_of(" \t", equals + 1);
        if (value == std::string::npos) return std::string();
        if (lowered[value] == '"') {
            size_t close = lowered.find('"', value + 1);
            return lowered.substr(value + 1, close == std::string::npos ? std::string::npos : close - value - 1);
        }
        size_t end = lowered.find_first_of(" \t;", value);
        return lowered.substr(value, end == std::string::npos ? std::string::npos : end - value);
    }
    return std::string();
}

std::string FetchContentMediaType(const std::string& contentType) {
    std::string type = contentType.substr(0, contentType.find(';'));
    size_t start = type.find_first_not_of(" \t");
    size_t end = type.find_last_not_of(" \t");
    type = start == std::string::npos ? std::string() : type.substr(start, end - start + 1);
    for (char& c : type) c = CommonLowerChar(c);
    return type;
}
