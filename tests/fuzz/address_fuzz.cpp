// address_fuzz.cpp -- libFuzzer entry for web addresses: the bytes up to the
// first line feed are read as an address, the rest resolved against it (and
// against a fixed page) as a link found on that page. Whatever comes out is
// an http(s) address with a host and no fragment, and reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fetch/fetch.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckAddress(const FetchAddress& address) {
    Check(address.scheme == "http" || address.scheme == "https");
    Check(!address.host.empty());
    Check(address.url.rfind(address.scheme + "://", 0) == 0);
    Check(address.url.find('#') == std::string::npos);
    FetchAddress again;
    Check(FetchAddressRead(address.url, again));
    Check(again.url == address.url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t newline = bytes.find('\n');
    std::string first = bytes.substr(0, newline);
    std::string rest = newline == std::string::npos ? std::string() : bytes.substr(newline + 1);
    FetchAddress base, address;
    if (FetchAddressRead(first, base)) {
        CheckAddress(base);
        if (FetchAddressResolve(base, rest, address)) CheckAddress(address);
    }
    FetchAddress page;
    Check(FetchAddressRead("https://fuzz.example/docs/a/page.html?q=1", page));
    if (FetchAddressResolve(page, bytes, address)) CheckAddress(address);
    return 0;
}
