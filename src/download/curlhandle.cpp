#include "curlhandle.h"

CurlEasy makeCurlEasy()
{
    // The program has one thread; the first download sets libcurl up and it stays set up.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return nullptr;
    return CurlEasy(curl_easy_init());
}
