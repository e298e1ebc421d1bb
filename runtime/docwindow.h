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

// One page of a documentation folder: its file name without the suffix, its
// title and the name of its example patcher (both empty when it has none).
struct DocEntry {
    std::string name, title, patch;
    const std::string &shown() const { return title.empty() ? name : title; }
};
// The pages of one documentation folder, sorted by title, the suffix their
// files carry, whether any has an example patcher, and whether each page
// has a help patcher named after it.
struct DocRelated {
    std::vector<DocEntry> entries;
    std::string suffix;
    bool haspatches = false, helppatch = false;
};
// Reads a page's title and example patcher from the head of its file into
// entry; false for a page marked private, which is not listed.
bool docwindow_readentry(const std::string &head, const char *titletag, const char *patchtag,
                         DocEntry *entry);
// Whether title a is listed before b: titles numbered the same way before
// their colons ("Tutorial 2:" and "Tutorial 10:") go by number, all others
// by their text.
bool docwindow_titlebefore(const std::string &a, const std::string &b);
// Builds the related pages from the documentation folders below docs (the
// system's "docs" folder when null): 0, or -1 when there is none, which
// leaves no related pages.
long docwindow_buildrelated(const char *docs);
bool docwindow_hasrelatedtable();
// The folder key of a page's address ("tutorials|kiv-tut" for a page in
// tutorials/kiv-tut), empty for an address that is no documentation page.
std::string docwindow_relatedkey(const std::string &url);
// The related pages of the folder of the page at url, or null.
const DocRelated *docwindow_related(const std::string &url);
// The patcher a page's "patch" command opens, or empty when it has none.
std::string docwindow_patchfor(const std::string &url);
KIV_BEGIN_C
/* Queries the database for the text, writes "searchresults<n>.html" in the
   "kiv/docwindow/search/results" temporary folder and puts its file address
   into `address`: 0, or -1 (nothing written) for an empty text or when the
   page cannot be written. */
KIV_EXPORT long docwindow_generate_result_page(const char *text, char *address, long size);
/* Registers "docwindow" and its placements, in the run-only start-up. */
KIV_EXPORT void docwindow_initclass(void);
KIV_END_C
