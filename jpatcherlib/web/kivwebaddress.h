// The address rules of the system web view wrapper that the run-only build's
// web page box drives: what a typed or sent address loads, and which loads
// are custom-scheme messages instead of pages. Plain functions, any thread.
#pragma once

#include <string>

enum class KivWebLoad {
    page,        // load `address`
    kivurl,      // a "kiv:" request: `rest` goes to the box's URL callback with 0
    kivmessage,  // a "kivmessage:" request: `rest` goes to the callback with 1
};

struct KivWebTarget {
    KivWebLoad load = KivWebLoad::page;
    std::string address;  // for a page
    std::string rest;     // for a request
};

// An address given to the view directly ("read", typed): empty text is
// "about:blank"; the two schemes are requests with their rest as given; an
// address without a scheme ("x.org/a", "localhost:8000") gets "http://" in
// front, and a bare word also ".com" after it ("kiv" loads
// "http://kiv.com"); any address with a scheme loads as it is.
KivWebTarget kivweb_directtarget(const std::string &text);
// A navigation the page makes (a link, a script): the two schemes are
// requests whose rest has its escapes decoded, except "%2F", which stays so
// that the decoding into parts still sees it as no separator.
KivWebTarget kivweb_navigationtarget(const std::string &address);
