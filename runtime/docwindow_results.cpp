// Search results pages of the documentation window, written from the file
// and documentation database into the temporary folder: see docwindow.h.

#include "runtime/docwindow.h"

#include "jpatcherlib/web/weburl.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/pathname.h"
#include "runtime/pathcache.h"

#include <cstdio>
#include <fstream>

KIV_EXPORT long docwindow_generate_result_page(const char *text, char *address, long size)
{
    if (!text || !*text || !address || size <= 0)
        return -1;
    *address = 0;
    const std::string search = text;
    DocResults r;
    const struct {
        const char *role;
        std::vector<DocResult> *into;
    } roles[] = {{"vignette", &r.vignettes},
                 {"tutorial", &r.tutorials},
                 {"reffile", &r.refpages},
                 {"helpfile", &r.helpfiles}};
    for (const auto &role : roles)
        for (const PcRow &row : pathcache_docquery(role.role, search, false)) {
            DocResult d{row[0], row[1], row.size() > 2 ? row[2] : "", ""};
            char name[KIV_PATH_MAX] = "", url[4096] = "";
            snprintf(name, sizeof name, "%s", d.filename.c_str());
            if (path_tourl(name, url) == 0)
                d.url = url;
            role.into->push_back(d);
        }
    // Numbers the pages of this run, so a second search gets a new address instead of replacing
    // the page already handed out.
    static long counter = 0;
    counter += 1;
    short folder = path_tempfolder();
    for (const char *name : {"kiv", "docwindow", "search", "results"}) {
        short inner = 0;
        if (path_createfolder(folder, name, &inner) != 0 || !inner)
            return -1;
        folder = inner;
    }
    char file[64];
    snprintf(file, sizeof file, "searchresults%ld.html", counter);
    char full[KIV_PATH_MAX] = "";
    if (path_toabsolutesystempath(folder, file, full) != 0)
        return -1;
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out << docwindow_results_html(search, r);
    out.close();
    // Tested after close(), since buffered output may fail only when it is flushed.
    if (!out) {
        cpost("docwindow: %s - error %d creating temp file\n", file, -1);
        return -1;
    }
    snprintf(address, (size_t)size, "file://%s", weburl_escape(full, "/").c_str());
    return 0;
}
