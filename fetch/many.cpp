// many.cpp -- GETs with libcurl's multi interface, many at once or one
// alone: the connections are kept alive and shared, at most a few transfers
// go to one host at a time, and each transfer is made as transfer.cpp makes
// every GET (its limits, its cache).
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
    FetchConfigure(one->curl, settings, url, one->transfer);
    curl_easy_setopt(one->curl, CURLOPT_PRIVATE, one.get());
    curl_multi_add_handle(multi, one->curl);
    return one;
}

// Says that urls[index] could not be fetched because libcurl could not start.
void manyNotStarted(const std::vector<std::string>& urls, size_t index,
                    const std::function<void(size_t, FetchResult&)>& done) {
    FetchResult failed;
    failed.finalUrl = urls[index];
    failed.error = "libcurl could not be started";
    done(index, failed);
}

}  // namespace

void FetchGetMany(const FetchSettings& settings, const FetchMany& limits, const std::vector<std::string>& urls,
                  const std::function<void(size_t, FetchResult&)>& done, const std::function<bool()>& stop) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) {
        for (size_t i = 0; i < urls.size() && !stop(); ++i) manyNotStarted(urls, i, done);
        return;
    }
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
                running.pop_back();
                manyNotStarted(urls, next, done);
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
            FetchResult result = FetchFinish(one->curl, code, settings, urls[one->index], one->transfer);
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
