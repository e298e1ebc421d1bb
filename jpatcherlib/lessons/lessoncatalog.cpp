// The lesson catalogue: every lesson file of the packages' "lessons" folders
// (any depth, any name holding ".kivlesson") and the remote list's entries,
// kept in browser order; the known-lessons record, by which a lesson counts
// as new until the first quit after it appeared; and the cover pictures, one
// image per lesson that names one, which the table owns. Made on first use,
// never emptied. Main thread only.

#include "jpatcherlib/lessons/lesson_record.h"
#include "jpatcherlib/lessons/remotelessons.h"

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/kivcache.h"
#include "kiv/lesson.h"
#include "kiv/locatefile.h"
#include "kiv/legacy.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/projects.h"
#include "kiv/symbol.h"

#include "core/internal/callcast.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <strings.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<t_lesson *> g_catalog;
t_dictionary *g_known = nullptr;
bool g_loaded = false;
std::map<t_lesson *, t_jsurface *> g_covers;

symbol *known_key() { return gensym("knownlessons"); }

t_dictionary *known()
{
    if (!g_known) {
        object *stored = nullptr;
        t_dictionary *prefs = simpleprefs_dictionary();
        if (prefs && dictionary_getdictionary(prefs, known_key(), &stored) == 0 && stored)
            g_known = dictionary_clone((t_dictionary *)stored);
        if (!g_known)
            g_known = dictionary_new();
    }
    return g_known;
}

// At quit every lesson listed now is known, so it is not new next time.
void save_known(void *)
{
    t_dictionary *record = known();
    for (t_lesson *x : g_catalog)
        if (x->id && x->id->name[0])
            dictionary_appendlong(record, x->id, 1);
    if (t_dictionary *prefs = simpleprefs_dictionary()) {
        dictionary_appenddictionary(prefs, known_key(), (object *)dictionary_clone(record));
        simpleprefs_write();
    }
}

void scan(const fs::path &folder)
{
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().find(".kivlesson") != std::string::npos &&
            it->is_regular_file(ec))
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        short where = 0;
        if (path_fromnativefolder(file.parent_path().c_str(), &where) != 0)
            continue;
        if (t_lesson *x = lesson_new(file.filename().c_str(), where, 0))
            lessoncatalog_add(x);
    }
}

// The covers go at quit, while the drawing layer is still there.
void free_covers(void *)
{
    for (auto &c : g_covers)
        jgraphics_surface_destroy(c.second);
    g_covers.clear();
}

}  // namespace

KIV_EXPORT long lessoncatalog_before(t_lesson *a, t_lesson *b)
{
    if (a->sequence == -1)
        return b->sequence != -1 || strcasecmp(a->title->name, b->title->name) <= 0;
    return b->sequence != -1 && a->sequence < b->sequence;
}

KIV_EXPORT void lessoncover_load(t_lesson *x)
{
    if (!x || !x->coverimage || !*x->coverimage->name)
        return;
    // The cache folder, where downloaded covers go, comes first; then the
    // search path.
    char name[KIV_PATH_MAX] = "";
    snprintf(name, sizeof name, "%s", x->coverimage->name);
    short path = kivcache_getpath();
    std::error_code ec;
    char folder[KIV_PATH_MAX] = "";
    const bool cached = path && path_tonativefolder(path, folder, sizeof folder) == 0 &&
                        fs::is_regular_file(fs::path(folder) / name, ec);
    t_fourcc type = 0;
    if (!cached && locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    t_jsurface *image = jgraphics_image_surface_create_from_file(name, path);
    if (!image)
        return;
    if (g_covers.empty())
        quittask_install(as_method(free_covers), nullptr);
    t_jsurface *&slot = g_covers[x];
    if (slot)
        jgraphics_surface_destroy(slot);
    slot = image;
}

KIV_EXPORT t_jsurface *lessoncover_get(t_lesson *x)
{
    auto it = g_covers.find(x);
    return it == g_covers.end() ? nullptr : it->second;
}

KIV_EXPORT void lessoncatalog_add(t_lesson *x)
{
    if (!x)
        return;
    lessoncover_load(x);
    x->isnew = x->id && !dictionary_hasentry(known(), x->id);
    g_catalog.push_back(x);
    // A stable merge that takes the earlier candidate when it comes first.
    std::stable_sort(g_catalog.begin(), g_catalog.end(), [](t_lesson *a, t_lesson *b) {
        return lessoncatalog_before(a, b) && !lessoncatalog_before(b, a);
    });
}

KIV_EXPORT long lessoncatalog_get(t_lesson **out, long max)
{
    for (long i = 0; out && i < max && i < (long)g_catalog.size(); i++)
        out[i] = g_catalog[(size_t)i];
    return (long)g_catalog.size();
}

t_lesson *lessoncatalog_findid(symbol *id)
{
    for (t_lesson *x : g_catalog)
        if (x->id == id)
            return x;
    return nullptr;
}

KIV_EXPORT void lessoncatalog_load(void)
{
    if (g_loaded)
        return;
    g_loaded = true;
    known();
    quittask_install(as_method(save_known), nullptr);
    if (t_linklist *folders = packages_createsubpathlist("lessons", 1)) {
        for (long i = 0; i < linklist_getsize(folders); i++) {
            char native[KIV_PATH_MAX] = "";
            short id = (short)(intptr_t)linklist_getindex(folders, i);
            if (path_tonativefolder(id, native, sizeof native) == 0)
                scan(native);
        }
        object_free(folders);
    }
    remotelessons_fetchlist();
}
