// The "db." messages of the "kiv" receiver in the run-only program, which
// answer them with its file and documentation database where the main
// program only warns. A search's result file is named without a folder and
// written into the temporary folder, and the names of exports and dumps are
// held to the database's folder, so a message cannot choose where it writes;
// a dump without a name asks the user where. Main thread.

#include "runtime/pathcache_kiv.h"
#include "runtime/pathcache.h"
#include "kiv/runonly.h"
#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/path.h"
#include "kiv/pathcache_db.h"
#include "kiv/symbol.h"
#include "kiv/commonsyms.h"

#include <cstring>
#include <string>

namespace {

// Turns "db." messages into calls on the database. Texts are read through sym, which gives null
// for an atom that is not a symbol, so the handlers' null test is also their type test; a message
// that fails it is dropped, in several handlers without a word. Every handler returns null, as
// results go to the database, a file or the console. pathcache_kiv_init puts the handlers in
// place.
const char *sym(const atom &a)
{
    return a.type == ATOM_SYM && a.value.sym ? a.value.sym->name : nullptr;
}

// Takes one integer instead of an argument list; the table in pathcache_kiv_init holds both forms
// as the same method type.
void *db_enable(void *, int64_t on)
{
    pathcache_enable(on != 0);
    return nullptr;
}

void *db_reset(void *)
{
    pathcache_reset();
    return nullptr;
}

void *db_flushorphans(void *, symbol *, long, atom *)
{
    pathcache_flushorphans();
    return nullptr;
}

void *db_object_typed(void *, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && argv[0].type == ATOM_SYM)
        pathcache_object_typed(nullptr, argv[0].value.sym->name);
    return nullptr;
}

// The name is the first atom and class and data are the last two, so the three-atom and the
// four-atom message share this code; the callers check argc, which must be at least 3. A number in
// one of these places gives null in sym and the row is dropped.
void add_metadata(long argc, atom *argv, const char *role, long roleid)
{
    const char *name = sym(argv[0]), *cls = sym(argv[argc - 2]), *data = sym(argv[argc - 1]);
    if (name && cls && data)
        pathcache_addmetadata(name, role, roleid, cls, data);
}

void *db_addmetadata(void *, symbol *, long argc, atom *argv)
{
    if (argc != 4) {
        error("wrong number of args for addmetadata");
        return nullptr;
    }
    // An integer is a role id and goes with no name; otherwise the role travels by name with id 0,
    // and pathcache_metadata_push resolves it.
    if (argv[1].type == ATOM_LONG)
        add_metadata(argc, argv, nullptr, (long)atom_getlong(argv + 1));
    else
        add_metadata(argc, argv, sym(argv[1]), 0);
    return nullptr;
}

void *db_addobjectmetadata(void *, symbol *, long argc, atom *argv)
{
    if (argc != 3) {
        error("wrong number of args for addobjectmetadata");
        return nullptr;
    }
    add_metadata(argc, argv, "object", 0);
    return nullptr;
}

void *db_updatemetadata(void *, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && argv[0].type == ATOM_LONG)
        pathcache_update_metadata_summary((long)atom_getlong(argv));
    return nullptr;
}

// Null, empty and any name with a slash are refused: "hits.json" passes, "sub/hits.json" does not.
bool plain_name(const char *name)
{
    if (name && *name && !strchr(name, '/'))
        return true;
    error("kiv: %s: a search result file is named without a folder", name ? name : "");
    return false;
}

void *db_search(void *, symbol *, long argc, atom *argv)
{
    // plain_name stands last, so it is asked only about a message that is otherwise well formed,
    // and its error is not printed for the others.
    if (argc == 3 && sym(argv[0]) && sym(argv[1]) && sym(argv[2]) && plain_name(sym(argv[0])))
        pathcache_db_search(sym(argv[0]), sym(argv[1]), sym(argv[2]));
    return nullptr;
}

void *db_simpledocsearch(void *, symbol *, long argc, atom *argv)
{
    if (argc == 2 && sym(argv[0]) && sym(argv[1]) && plain_name(sym(argv[0])))
        pathcache_db_simpledocsearch(sym(argv[0]), sym(argv[1]));
    return nullptr;
}

void *db_filter(void *, symbol *, long argc, atom *argv)
{
    // The result is not looked at, so a mode other than include or ignore changes nothing and
    // prints nothing.
    if (argc == 3 && sym(argv[0]) && sym(argv[1]) && sym(argv[2]))
        pathcache_setfilter(sym(argv[0]), sym(argv[1]), sym(argv[2]));
    return nullptr;
}

void *db_log(void *, symbol *, long argc, atom *argv)
{
    // Without an argument the message turns the log on.
    pathcache_db_log(argc > 0 ? (long)atom_getlong(argv) : 1);
    return nullptr;
}

void *db_dump(void *, symbol *, long argc, atom *argv)
{
    if (!pathcache_hasdb())
        return nullptr;
    // A name from the message goes through pathcache_dump and so to the database's folder; the
    // native path below is used only for a name from the dialog.
    if (argc > 0 && sym(argv[0]) && *sym(argv[0])) {
        pathcache_dump(sym(argv[0]));
        return nullptr;
    }
    char name[KIV_PATH_MAX] = "kivdb";
    short folder = 0;
    t_fourcc type = 0, json = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
    char native[KIV_PATH_MAX];
    // A nonzero result of the dialog and a path that cannot be made native end in the same error.
    // The chosen name is a stem to which each table adds its own ending.
    if (saveasdialog_extended(name, &folder, &type, &json, 1) == 0 &&
        path_tonativename(folder, name, native, 0) == 0)
        pathcache_dump_chosen(native);
    else
        error("kiv cannot create file for database dump");
    return nullptr;
}

void *db_exportmetadata(void *, symbol *, long argc, atom *argv)
{
    // Null, for a missing or non-symbol argument, selects the default metadata file, as it does in
    // db_importmetadata.
    pathcache_exportmetadata(argc > 0 ? sym(argv[0]) : nullptr);
    return nullptr;
}

void *db_importmetadata(void *, symbol *, long argc, atom *argv)
{
    pathcache_importmetadata(argc > 0 ? sym(argv[0]) : nullptr);
    return nullptr;
}

void *db_object_addinternal(void *, symbol *, long argc, atom *argv)
{
    if (argc >= 1 && sym(argv[0]) && pathcache_isenabled())
        pathcache_addvirtual("internal", sym(argv[0]), nullptr);
    return nullptr;
}

void *db_addvirtual(void *, symbol *, long argc, atom *argv)
{
    if (argc >= 2 && sym(argv[0]) && sym(argv[1]))
        pathcache_addvirtual(sym(argv[0]), sym(argv[1]), argc > 2 ? sym(argv[2]) : nullptr);
    return nullptr;
}

}  // namespace

// Does nothing when the layer hooks have no handler setter. db.simpledocsearch is added to the kiv
// object as a new method, and only when it is not there yet, so a second call does not add it
// twice.
void pathcache_kiv_init(void)
{
    if (!g_layer_hooks.kiv_sethandler)
        return;
    const struct {
        const char *selector;
        method handler;
    } kHandlers[] = {
        {"db.enable", as_method(db_enable)},
        {"db.reset", as_method(db_reset)},
        {"db.flushorphans", as_method(db_flushorphans)},
        {"db.object_typed", as_method(db_object_typed)},
        {"db.addmetadata", as_method(db_addmetadata)},
        {"db.addobjectmetadata", as_method(db_addobjectmetadata)},
        {"db.updatemetadata", as_method(db_updatemetadata)},
        {"db.search", as_method(db_search)},
        {"db.filter", as_method(db_filter)},
        {"db.log", as_method(db_log)},
        {"db.dump", as_method(db_dump)},
        {"db.exportmetadata", as_method(db_exportmetadata)},
        {"db.importmetadata", as_method(db_importmetadata)},
        {"db.object_addinternal", as_method(db_object_addinternal)},
        {"db.addvirtual", as_method(db_addvirtual)},
    };
    for (const auto &h : kHandlers)
        g_layer_hooks.kiv_sethandler(h.selector, h.handler);
    // The main program's receiver has no such message at all: the run-only
    // one gains it.
    if (auto *kiv = (object *)_sym_kiv->thing)
        if (!object_getmethod_object(kiv, gensym("db.simpledocsearch")))
            object_addmethod(kiv, as_method(db_simpledocsearch), "db.simpledocsearch", ATOM_GIMME,
                             0);
}
