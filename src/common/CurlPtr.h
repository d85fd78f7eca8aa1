#pragma once

#include <curl/curl.h>

#include <memory>

// Owners of libcurl's handles, for every library of ours that speaks HTTP
// (header only: each links libcurl itself).
struct TCurlFree {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

using CurlPtr = std::unique_ptr<CURL, TCurlFree>;
using CurlSlistPtr = std::unique_ptr<curl_slist, TCurlFree>;
