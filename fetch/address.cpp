// address.cpp -- web addresses taken apart and resolved with libcurl's URL
// parser: an address is read as an absolute http(s) URL, a reference found
// on a page is resolved against the page's address as a browser resolves it
// ("../", "./", a path from the root, a query alone, an address of its own),
// and only an http or https result is ever handed on.
#include <curl/curl.h>

#include <cctype>
#include <string>

#include "common/common.h"
#include "fetch/fetch.h"

namespace {

// The part of the parsed address, "" when it has none.
std::string addressPart(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    char* text = nullptr;
    std::string value;
    if (curl_url_get(url, part, &text, flags) == CURLUE_OK && text != nullptr) value = text;
    curl_free(text);
    return value;
}

// The hex digits of every percent escape in upper case: the one spelling an
// address is compared and asked for in, whatever case the page or libcurl
// wrote them in.
void addressUpperEscapes(std::string& text) {
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != '%' || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            continue;
        text[i + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        text[i + 2] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
        i += 2;
    }
}

// Fills address from a parsed URL; false unless it is http(s) with a host.
bool addressFill(CURLU* url, FetchAddress& address) {
    address.scheme = addressPart(url, CURLUPART_SCHEME);
    LowerCase(address.scheme);
    if (address.scheme != "http" && address.scheme != "https") return false;
    address.host = addressPart(url, CURLUPART_HOST);
    LowerCase(address.host);
    if (address.host.empty()) return false;
    address.port = addressPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    address.path = addressPart(url, CURLUPART_PATH);
    if (address.path.empty()) address.path.push_back('/');
    addressUpperEscapes(address.path);
    address.query = addressPart(url, CURLUPART_QUERY);
    addressUpperEscapes(address.query);
    address.fragment = addressPart(url, CURLUPART_FRAGMENT);
    // One spelling per address: the host lower-cased, escapes in upper case,
    // the scheme's own port left out, no fragment and no user.
    curl_url_set(url, CURLUPART_HOST, address.host.c_str(), 0);
    if (FetchAddressOwnPort(address))
        curl_url_set(url, CURLUPART_PORT, nullptr, 0);
    curl_url_set(url, CURLUPART_FRAGMENT, nullptr, 0);
    curl_url_set(url, CURLUPART_USER, nullptr, 0);
    curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
    address.url = addressPart(url, CURLUPART_URL);
    addressUpperEscapes(address.url);
    return !address.url.empty();
}

// Blanks and control characters around a reference are dropped, and tabs
// and line ends inside it, as a browser reads an attribute's address.
std::string addressTrim(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    size_t start = 0, end = out.size();
    while (start < end && static_cast<unsigned char>(out[start]) <= ' ') ++start;
    while (end > start && static_cast<unsigned char>(out[end - 1]) <= ' ') --end;
    return out.substr(start, end - start);
}

const unsigned int kAddressFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;

}  // namespace

bool FetchAddressOwnPort(const FetchAddress& address) {
    return (address.scheme == "http" && address.port == "80") || (address.scheme == "https" && address.port == "443");
}

bool FetchIsWebAddress(const std::string& text) {
    std::string head = text.substr(0, 8);
    LowerCase(head);
    return CommonStartsWith(head, "http://") || CommonStartsWith(head, "https://");
}

bool FetchAddressRead(const std::string& text, FetchAddress& address) {
    address = FetchAddress();
    std::string trimmed = addressTrim(text);
    if (!FetchIsWebAddress(trimmed)) return false;
    CURLU* url = curl_url();
    if (url == nullptr) return false;
    bool ok = curl_url_set(url, CURLUPART_URL, trimmed.c_str(), kAddressFlags) == CURLUE_OK && addressFill(url, address);
    curl_url_cleanup(url);
    return ok;
}

bool FetchAddressResolve(const FetchAddress& base, const std::string& reference, FetchAddress& address) {
    address = FetchAddress();
    std::string trimmed = addressTrim(reference);
    if (trimmed.find('\0') != std::string::npos) return false;
    CURLU* url = curl_url();
    if (url == nullptr) return false;
    bool ok = curl_url_set(url, CURLUPART_URL, base.url.c_str(), kAddressFlags) == CURLUE_OK;
    // An empty reference is the page itself.
    if (ok && !trimmed.empty()) ok = curl_url_set(url, CURLUPART_URL, trimmed.c_str(), kAddressFlags) == CURLUE_OK;
    ok = ok && addressFill(url, address);
    curl_url_cleanup(url);
    return ok;
}
