// fetch_transfer.h -- used inside fetch/ only: one transfer's state and the
// set-up and outcome that a single GET and many at once share.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

#include "fetch/fetch.h"

struct FetchTransfer {
    std::string body;
    size_t maxBytes = 0;
    bool tooLarge = false;
    std::string etag;
    std::string lastModified;
    std::string contentType;
    std::string contentLocation;
};

// Sets a handle up for a GET of url under the settings' limits, its body
// and headers collected in transfer.
void FetchConfigure(CURL* curl, const FetchSettings& settings, const std::string& url, FetchTransfer& transfer);
// What a finished transfer came to: false with result.error set when it
// failed; otherwise status and result.finalUrl are filled in.
bool FetchOutcome(CURL* curl, CURLcode code, const FetchSettings& settings, FetchTransfer& transfer, long& status,
                  FetchResult& result);
// Whether the answer's status is a success (2xx); otherwise result.error
// names it. result.status is set either way.
bool FetchStatusOk(long status, FetchResult& result);
