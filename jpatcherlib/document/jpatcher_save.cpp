// Saving a patcher to a file (jpatcher_saveto): the target patcher (the
// patcher itself or, asked to save the enclosing file, its nearest ancestor
// with a file), the document text, a write that replaces the old file only
// once the new one is whole, and afterwards the patcher's file name, path
// and clean state. The watching of the patcher's own file is paused around
// a save over it and resumed on every way out. Main thread only.

#include "core/internal/files.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/freewatch.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "core/internal/callcast.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/console.h"
#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/method.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/filewatcher.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jpatcher_services.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The watcher of each patcher's own file (not owned).
std::unordered_map<object *, t_filewatcher *> &watchers()
{
    static std::unordered_map<object *, t_filewatcher *> table;
    return table;
}

// Pauses a started watcher for the life of the guard.
struct WatchPause {
    t_filewatcher *w = nullptr;
    explicit WatchPause(t_filewatcher *watcher)
    {
        if (watcher && watcher->started) {
            w = watcher;
            filewatcher_stop(w);
        }
    }
    ~WatchPause()
    {
        if (w)
            filewatcher_start(w);
    }
};

std::string document_text(object *patcher)
{
    t_dictionary *d = dictionary_new();
    std::string text;
    if (d && jpatcher_appendtodictionary(patcher, d) == 0) {
        t_handle h = nullptr;
        if (dictionary_serializeblob(d, &h) == 0 && h) {
            text = *h ? std::string(*h) : std::string();
            sysmem_freehandle(h);
        }
    }
    if (d)
        object_free(d);
    return text;
}

// A device file says what kind of device it holds: its project's type,
// audio when none is chosen.
t_fourcc device_kind(object *patcher)
{
    auto *project = (object *)object_attr_getobj(patcher, gensym("project"));
    auto kind = project ? (t_fourcc)(intptr_t)object_method(project, gensym("getakvdtype")) : 0;
    return kind ? kind : FOUR_CHAR_CODE('a', 'a', 'a', 'a');
}

}  // namespace

// The file name of each patcher read from the old text format, which keeps
// "filename" empty until it is saved in the current format.
std::unordered_map<object *, symbol *> &loadnames()
{
    static std::unordered_map<object *, symbol *> table;
    return table;
}

void loadname_gone(object *patcher) { loadnames().erase(patcher); }

symbol *jpatcher_getloadfilename(object *patcher)
{
    auto found = loadnames().find(patcher);
    return found == loadnames().end() ? nullptr : found->second;
}

KIV_EXPORT void jpatcher_filename(object *patcher, const char *filename, short path)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !filename)
        return;
    p->path = path;
    char name[4096];
    std::snprintf(name, sizeof name, "%s", filename);
    if (p->oldformat) {
        const t_fourcc type = jpatcher_filetype(patcher);
        fileformat_stripsuffixnosub(name, &type, 1, 0);
        if (loadnames().emplace(patcher, gensym(filename)).second)
            freewatch_add(patcher, loadname_gone);
        else
            loadnames()[patcher] = gensym(filename);
    } else {
        fileformat_stripsuffix(name, nullptr, 0);
        p->filename = gensym(filename);
    }
    p->name = gensym(name);
    jpatcher_filewatch_update(patcher);
    jpatcher_notifyviews(patcher, _sym_patchernotify, _sym_filepath, patcher);
    jpatcher_notifyviews(patcher, _sym_patchernotify, _sym_title, patcher);
}

KIV_EXPORT void jpatcher_setfilewatcher(object *patcher, t_filewatcher *watcher)
{
    if (!jpatcher_cast(patcher))
        return;
    if (watcher)
        watchers()[patcher] = watcher;
    else
        watchers().erase(patcher);
}

KIV_EXPORT long jpatcher_saveto(object *patcher, object *view, const char *filename, short path,
                                long flags)
{
    (void)view;  // the document writer records no root view yet
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !filename || !*filename)
        return -1;
    jpatcher_record *target = p;
    if ((flags & 1) && !p->path) {
        while (target->vnewobj && !target->path && jpatcher_cast(target->parent))
            target = jpatcher_cast(target->parent);
    }
    object *t = &target->ob;
    const bool same = target->filename && target->path &&
                      !std::strcmp(target->filename->name, filename) && target->path == path;
    std::string text = document_text(t);
    long err = text.empty() ? -1 : 0;
    {
        auto it = watchers().find(t);
        WatchPause pause(same && it != watchers().end() ? it->second : nullptr);
        char native[4096] = {0};
        if (!err && jpatcher_getfiletype(t) == gensym("akvd"))
            err = loader_saveakvd(filename, path, device_kind(t), text.data(), (long)text.size());
        else if (!err && path_tonativename(path, filename, native, 0) != 0)
            err = -1;
        else if (!err)
            err = replacefile_write(native, text);
    }
    if (err) {
        error("jpatcher_saveto: error %ld writing %s", err, filename);
        return err;
    }
    target->oldformat = 0;
    if (!target->parent || same) {
        jpatcher_filename(t, filename, path);
        if (g_jpatcher_hooks.markclean)
            g_jpatcher_hooks.markclean(t);
    }
    return 0;
}
