// many.cpp -- many GETs at once with libcurl's multi interface: the
// connections are kept alive and shared, at most a few transfers go to one
// host at a time, and each transfer has the same limits as a single GET
// (transfer.cpp). Nothing is cached.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

#include "fetch/fetch.h"
#include "fetch/fetch_transfer.h"

namespace {

struct ManyTransfer {
    size_t index = 0;
    CURL* curl = nullptr;
    FetchTransfer transfer;
};

// Starts the transfer of urls[index] on the multi handle.
std::unique_ptr<ManyTransfer> manyStart(CURLM* multi, const FetchSettings& settings, const std::string& url,
                                        size_t index) {
    auto one = std::make_unique<ManyTransfer>();
    one->index = index;
    one->curl = curl_easy_init();
    if (one->curl == nullptr) return one;
    one->transfer.maxBytes = settings.maxBytes;
    FetchConfigure(one->curl, settings, url, one->transfer);
    curl_easy_setopt(one->curl, CURLOPT_PRIVATE, one.get());
    curl_multi_add_handle(multi, one->curl);
    return one;
}

// The result of a finished transfer.
FetchResult manyResult(const FetchSettings& settings, ManyTransfer& one, CURLcode code, const std::string& url) {
    FetchResult result;
    result.finalUrl = url;
    long status = 0;
    if (FetchOutcome(one.curl, code, settings, one.transfer, status, result) && FetchStatusOk(status, result)) {
        result.ok = true;
        result.contentType = one.transfer.contentType;
        result.contentLocation = one.transfer.contentLocation;
        result.body = std::move(one.transfer.body);
    }
    return result;
}

}  // namespace

void FetchGetMany(const FetchSettings& settings, const FetchMany& limits, const std::vector<std::string>& urls,
                  const std::function<void(size_t, FetchResult&)>& done, const std::function<bool()>& stop) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return;
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, limits.perHost);
    std::vector<std::unique_ptr<ManyTransfer>> running;
    size_t next = 0;
    bool stopped = false;
    for (;;) {
        while (!stopped && next < urls.size() && static_cast<long>(running.size()) < limits.inFlight) {
            if (stop()) {
                stopped = true;
                break;
            }
            running.push_back(manyStart(multi, settings, urls[next], next));
            if (running.back()->curl == nullptr) {
                FetchResult failed;
                failed.finalUrl = urls[next];
                failed.error = "libcurl could not be started";
                running.pop_back();
                done(next, failed);
            }
            ++next;
        }
        if (running.empty()) break;
        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            ManyTransfer* one = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &one);
            CURLcode code = message->data.result;
            FetchResult result = manyResult(settings, *one, code, urls[one->index]);
            curl_multi_remove_handle(multi, one->curl);
            curl_easy_cleanup(one->curl);
            size_t index = one->index;
            for (size_t i = 0; i < running.size(); ++i)
                if (running[i].get() == one) {
                    running.erase(running.begin() + static_cast<long>(i));
                    break;
                }
            done(index, result);
        }
        if (active > 0) curl_multi_poll(multi, nullptr, 0, 200, nullptr);
    }
    curl_multi_cleanup(multi);
}
