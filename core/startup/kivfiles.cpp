// The "kiv" receiver's messages that open and close documents by name:
// "openfile" binds the loaded document to a symbol the sender chooses,
// "openfilefront" shows the one already open under that name, "closefile"
// frees it, and "open" opens files as a drop does. Main thread: the opening
// is deferred to it. Each open is a document's request to the loader, so a
// document that asks for itself, or for the one that asked for it, opens
// once, and chains of such opens stop at the loader's bound.

#include "core/internal/kivobj.h"

#include "core/files/docloader.h"
#include "core/internal/callcast.h"
#include "core/objects/object.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/docloader.h"
#include "kiv/legacy.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <unordered_map>

namespace {

constexpr t_fourcc kProject = FOUR_CHAR_CODE('m', 'P', 'r', 'j');
constexpr t_fourcc kZippedProject = FOUR_CHAR_CODE('m', 'Z', 'i', 'p');

// Documents opened by "openfilefront", by the name they were opened under.
std::unordered_map<symbol *, object *> &openfront_table()
{
    static std::unordered_map<symbol *, object *> table;
    return table;
}

// The requested part of "openfile" and "openfilefront" (the selector):
// atoms N, F and P.
void openfile_now(void *, symbol *s, short argc, atom *argv)
{
    if (argc < 3)
        return;
    symbol *name = atom_getsym(argv), *file = atom_getsym(argv + 1);
    short path = (short)atom_getlong(argv + 2);
    if (name->thing) {
        error("openfile: %s: symbol in use", name->name);
        return;
    }
    char filename[KIV_PATH_MAX];
    snprintf(filename, sizeof filename, "%s", file->name);
    t_fourcc type = 0;
    if (!path) {
        static const t_fourcc types[] = {
            FOUR_CHAR_CODE('k', 'i', 'v', 'b'), FOUR_CHAR_CODE('T', 'E', 'X', 'T'),
            FOUR_CHAR_CODE('J', 'S', 'O', 'N'), kProject, kZippedProject};
        if (locatefile_extended(filename, &path, &type, types, 5) != 0) {
            error("openfile: %s: file not found", file->name);
            return;
        }
    }
    if (!loader_requestmayopen(s->name, filename, path))
        return;
    if (type == kProject || type == kZippedProject) {
        dropload(filename, path);
        return;
    }
    object *doc = fileload(filename, path);
    if (!doc)
        return;
    object_method(doc, _sym_front);
    name->thing = doc;
}

// The deferred part of "openfile": the request.
void openfile_asked(t_kiv *x, symbol *s, short argc, atom *argv)
{
    loader_request(s->name, atom_getsym(argv + 1)->name, openfile_now, x, s, argc, argv);
}

// The requested part of "openfilefront": the document it opens is kept by
// the name it was opened under.
void openfilefront_now(void *x, symbol *s, short argc, atom *argv)
{
    symbol *name = atom_getsym(argv);
    openfile_now(x, s, argc, argv);
    if (object *doc = name->thing) {
        openfront_table()[name] = doc;
        name->thing = nullptr;
        // The receiver hears the document's "free" and forgets it then.
        object_attach_byptr_register(x, doc, _sym_nobox);
    }
}

// The deferred part of "openfilefront": the document open under the name
// is shown, else the request.
void openfilefront_asked(t_kiv *x, symbol *s, short argc, atom *argv)
{
    symbol *name = atom_getsym(argv);
    auto &table = openfront_table();
    if (auto it = table.find(name); it != table.end() && object_islive(it->second)) {
        object_method(it->second, _sym_vis);
        return;
    }
    loader_request(s->name, atom_getsym(argv + 1)->name, openfilefront_now, x, s, argc, argv);
}

}  // namespace

void *kiv_openfile(t_kiv *x, symbol *name, symbol *file, int64_t path)
{
    if (!name || !file)
        return nullptr;
    atom a[3];
    atom_setsym(a, name);
    atom_setsym(a + 1, file);
    atom_setlong(a + 2, path);
    defer(x, as_method(openfile_asked), _sym_openfile, 3, a);
    return nullptr;
}

void *kiv_openfilefront(t_kiv *x, symbol *name, symbol *file, int64_t path)
{
    if (!name || !file)
        return nullptr;
    atom a[3];
    atom_setsym(a, name);
    atom_setsym(a + 1, file);
    atom_setlong(a + 2, path);
    defer(x, as_method(openfilefront_asked), gensym("openfilefront"), 3, a);
    return nullptr;
}

object *kivobj_openfrontdocument(symbol *name)
{
    auto &table = openfront_table();
    auto it = name ? table.find(name) : table.end();
    return it != table.end() && object_islive(it->second) ? it->second : nullptr;
}

void *kiv_notify(t_kiv *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != _sym_free || !sender)
        return nullptr;
    auto &table = openfront_table();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->second == sender) {
            table.erase(it);
            object_detach_byptr(x, sender);
            break;
        }
    return nullptr;
}

void *kiv_closefile(t_kiv *, symbol *name)
{
    if (!name)
        return nullptr;
    object *doc = name->thing;
    if (!doc || !object_islive(doc) || !ispatcher(doc)) {
        error("closefile: no patcher associated with %s", name->name);
        return nullptr;
    }
    object_method(doc, gensym("clean"));
    name->thing = nullptr;
    freeobject(doc);
    return nullptr;
}

// "open" with file names opens each as a dropped file; the Open dialog
// needs a window, so with no names nothing happens.
void *kiv_open(t_kiv *, symbol *, long argc, atom *argv)
{
    dropload_request(argc, argv);
    return nullptr;
}
