// libcurl, loaded when the first download runs rather than at start-up: it
// pulls in two dozen libraries nothing else in the kernel needs. Thread-safe:
// the first caller loads and initialises it once.
#pragma once

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

struct kiv_curl {
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)(void);
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_perform)(CURL *);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    void (*easy_cleanup)(CURL *);
};

// The loaded and initialised library, or null (with a console error) when it
// is missing or does not start.
const kiv_curl *curl_load(void);
