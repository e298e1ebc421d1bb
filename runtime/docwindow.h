// The run-only build's documentation window ("docwindow", nobox): a locked
// patcher with a web page box and a search field, one shared window for
// every request that does not ask for its own, one placement per kind of
// page; and its search results pages, written from the file and
// documentation database into the temporary folder. Main thread.
#pragma once

#include "kiv/types.h"

#include <string>
#include <vector>

// One found document: its object name, file name, document text and the
// file's address (empty when the file is not on the search path).
struct DocResult {
    std::string name, filename, text, url;
};

// The results of one search, by role: vignettes, tutorials, reference
// pages and help patchers.
struct DocResults {
    std::vector<DocResult> vignettes, tutorials, refpages, helpfiles;
};

// The snippet of a document's text shown under a result: around the first
// place that holds the search text, at most about 150 characters, with the
// search text marked in bold. Every byte of the document is shown as text,
// never read as markup.
std::string docwindow_snippet(const std::string &text, const std::string &search);
// The whole results page (XHTML) for the search text.
std::string docwindow_results_html(const std::string &search, const DocResults &results);
KIV_BEGIN_C
/* Queries the database for the text, writes "searchresults<n>.html" in the
   "kiv/docwindow/search/results" temporary folder and puts its file address
   into `address`: 0, or -1 (nothing written) for an empty text or when the
   page cannot be written. */
KIV_EXPORT long docwindow_generate_result_page(const char *text, char *address, long size);
/* Registers "docwindow" and its placements, in the run-only start-up. */
KIV_EXPORT void docwindow_initclass(void);
KIV_END_C
