#pragma once

#include <memory>

#include <curl/curl.h>

// Owning handles of libcurl objects.
struct CurlEasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// A new easy handle (null when libcurl cannot make one); initialises libcurl once per program.
CurlEasy makeCurlEasy();
