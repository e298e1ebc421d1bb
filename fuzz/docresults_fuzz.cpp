// The documentation window's results page from harvested documents: any
// name and text (the first line of the input is the search text, the rest
// the document) becomes a snippet and a page in which the only markup is the
// page's own; never a crash.

#include "runtime/docwindow.h"
#include "support/kernel.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kiv_fuzz::start_kernel();
    const std::string input((const char *)data, size);
    const size_t line = input.find('\n');
    const std::string search = input.substr(0, line);
    const std::string text = line == std::string::npos ? "" : input.substr(line + 1);
    const std::string snippet = docwindow_snippet(text, search);
    // Every tag in a snippet is one of its marks.
    for (size_t at = snippet.find('<'); at != std::string::npos; at = snippet.find('<', at + 1))
        if (snippet.compare(at, 8, "<strong>") != 0 && snippet.compare(at, 9, "</strong>") != 0)
            std::abort();
    DocResults r;
    r.refpages.push_back({text, text, text, "file:///" + search});
    r.helpfiles.push_back({text, text, "", ""});
    const std::string page = docwindow_results_html(search, r);
    if (page.find("<script") != std::string::npos)
        std::abort();
    return 0;
}
