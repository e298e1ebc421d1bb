// Dependency lists: a walk of a top patcher that records, in order of
// discovery, every file it needs elsewhere: its explicit dependencies, the
// externals of its boxes' classes, what objects report through "fileusage"
// (messages to "#CX" evaluated with "#CX" bound to the list), sub-patcher
// files, and what patcher files and listed folders found so need in turn.
// "#CX" is bound as a stack: a report that loads a patcher file whose boxes
// report in turn gives "#CX" back to the outer list afterwards, so nothing
// the outer object reports later is lost. Main thread only.

#include "kiv/dependencylist.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/projects/fileusage_eval.h"
#include "jpatcherlib/projects/suffixednames.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/class.h"
#include "kiv/classfilename.h"
#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/nametab.h"
#include "kiv/patcher.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

struct _dependencylist {
    object ob;
    object *patcher;   // not owned
    t_linklist *list;  // owns its records
    symbol *source;
    long foldermode;
    t_linklist *previous;  // the walk before, during a refresh
};

namespace {

kivclass *g_dependency_class = nullptr;
kivclass *g_list_class = nullptr;

constexpr t_fourcc kFolder = FOUR_CHAR_CODE('f', 'o', 'l', 'd');
constexpr int kMaxDepth = 64;  // patcher files that include each other stop here

std::vector<t_fourcc> types_of(long flags)
{
    t_fourcc buf[TYPELIST_SIZE];
    short n = 0;
    typelist_make(buf, flags, &n);
    return std::vector<t_fourcc>(buf, buf + n);
}

bool has_source(t_dependency *d, symbol *source)
{
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(d->sources, &n, &av);
    for (long i = 0; i < n; i++)
        if (atom_getsym(av + i) == source)
            return true;
    return false;
}

void add_source(t_dependency *d, symbol *source)
{
    if (!source)
        source = _sym_nothing;
    if (has_source(d, source))
        return;
    atom a;
    atom_setsym(&a, source);
    atomarray_appendatom(d->sources, &a);
}

// A record of the name, or of the name with an extension of one of the types.
t_dependency *find_named(t_linklist *list, symbol *name, const t_fourcc *types, long count)
{
    long n = list ? linklist_getsize(list) : 0;
    for (long i = 0; i < n; i++) {
        t_dependency *d = (t_dependency *)linklist_getindex(list, i);
        if (d->name == name)
            return d;
    }
    for (const std::string &candidate : suffixed_names(name->name, types, count))
        for (long i = 0; i < n; i++) {
            t_dependency *d = (t_dependency *)linklist_getindex(list, i);
            if (candidate == d->name->name)
                return d;
        }
    return nullptr;
}

void walk_patcher(t_dependencylist *x, object *patcher, symbol *source, int depth);
void add_dependency(t_dependencylist *x, symbol *name, short path, const t_fourcc *types,
                    long count, long flags, symbol *source, bool investigate, int depth);

void investigate_patcher(t_dependencylist *x, t_dependency *d, int depth)
{
    if (depth > kMaxDepth)
        return;
    // An unchanged file brings what it brought last time, without loading it.
    if (t_dependency *old = find_named(x->previous, d->name, &d->type, 1);
        old && old->moddate && old->moddate == d->moddate) {
        long n = linklist_getsize(x->previous);
        for (long i = 0; i < n; i++) {
            t_dependency *r = (t_dependency *)linklist_getindex(x->previous, i);
            if (r != old && has_source(r, d->name))
                add_dependency(x, r->name, r->path, &r->type, 1, 0, d->name, true, depth + 1);
        }
        return;
    }
    loadbang_suspend();
    object *patcher = fileload(d->name->name, d->path);
    loadbang_resume();
    if (!patcher)
        return;
    walk_patcher(x, patcher, d->name, depth + 1);
    object_free(patcher);
}

void investigate_folder(t_dependencylist *x, t_dependency *d, int depth)
{
    short folder = 0;
    if (nameinpath(d->name->name, &folder) != 0 || !folder)
        return;
    t_folderstate *state = path_openfolder(folder);
    if (!state)
        return;
    char name[KIV_PATH_MAX];
    uint32_t type = 0;
    std::vector<std::pair<std::string, t_fourcc>> entries;
    while (path_foldernextfile(state, &type, name, 0))
        if (type != FOUR_CHAR_CODE('A', 'P', 'P', 'L') && type != kFolder && name[0] != '.')
            entries.emplace_back(name, type);
    path_closefolder(state);
    for (auto &[entry, t] : entries) {
        long saved = x->foldermode;
        x->foldermode = 1;
        add_dependency(x, S(entry.c_str()), folder, &t, 1, 0, d->name, true, depth + 1);
        x->foldermode = saved;
    }
}

void investigate(t_dependencylist *x, t_dependency *d, int depth)
{
    if (d->type == kFolder) {
        investigate_folder(x, d, depth);
        return;
    }
    if (d->type != FOUR_CHAR_CODE('J', 'S', 'O', 'N') &&
        d->type != FOUR_CHAR_CODE('T', 'E', 'X', 'T') &&
        d->type != FOUR_CHAR_CODE('k', 'i', 'v', 'b'))
        return;
    symbol *kind = nullptr;
    if (d->path && filekind_getname(d->name->name, d->path, &kind) == 0 && kind == _sym_patcher)
        investigate_patcher(x, d, depth);
}

void add_dependency(t_dependencylist *x, symbol *name, short path, const t_fourcc *types,
                    long count, long flags, symbol *source, bool investigate_new, int depth)
{
    if (!name || !name->name[0])
        return;
    t_dependency *d = find_named(x->list, name, types, count);
    if (!d) {
        t_fourcc type = 0;
        char found[KIV_PATH_MAX];
        snprintf(found, sizeof found, "%s", name->name);
        bool folder = false;
        if (path) {
            t_path_fileinfo info = {};
            if (path_extendedfileinfo(found, path, &info, types, count, 0) == 0)
                type = info.type;
        } else {
            for (long t = 0; t < count; t++)
                folder = folder || types[t] == kFolder;
            if (folder)
                type = kFolder;
            else if (locatefile_extended(found, &path, &type, count ? types : nullptr, count) != 0)
                path = 0;
        }
        d = dependency_new(gensym(found), type);
        if (!d)
            return;
        d->path = path;
        if (path && type != kFolder) {
            uint64_t created = 0, modified = 0, accessed = 0, size = 0;
            if (path_getfiledatesandsize(found, path, &created, &modified, &accessed, &size) == 0) {
                d->moddate = modified;
                d->size = size;
            }
        }
        if (x->foldermode)
            d->flags = DEPENDENCY_FLAG_FROMONLYFOLDER;
        linklist_append(x->list, d);
        add_source(d, source);
        d->flags |= flags;
        if (investigate_new)
            investigate(x, d, depth);
        return;
    }
    d->flags |= flags;
    if (!x->foldermode)
        d->flags &= ~DEPENDENCY_FLAG_FROMONLYFOLDER;
    add_source(d, source);
}

void walk_box(t_dependencylist *x, object *box, int depth)
{
    object *o = jbox_get_object(box);
    if (!o)
        return;
    std::vector<t_fourcc> externals = types_of(TYPELIST_EXTERNALS);
    symbol *classname = object_classname(o);
    char file[512] = "";
    bool external = classname && classname_isexternal(classname);
    if (external) {
        nametab_filename(file, classname);
        add_dependency(x, S(file), 0, externals.data(), (long)externals.size(), 0, x->source, true,
                       depth);
    }
    if (method m = zgetfn(o, S("makecollective")))
        as_fn<void (*)(object *)>(m)(o);
    if (zgetfn(o, _sym_fileusage)) {
        // The reports are the object's own source's, by the name the list
        // already knows it by.
        symbol *own = external ? S(file) : classname;
        if (t_dependency *known =
                own ? find_named(x->list, own, externals.data(), (long)externals.size()) : nullptr)
            own = known->name;
        symbol *saved_source = x->source;
        x->source = own ? own : _sym_nothing;
        fileusage_evaluate(&x->ob, o);
        x->source = saved_source;
    }
    // An abstraction's box holds the patcher itself; other boxes name theirs.
    std::vector<object *> subs;
    if (ispatcher(o))
        subs.push_back(o);
    long index = 0;
    while (object *sub = object_subpatcher(o, &index, nullptr))
        subs.push_back(sub);
    std::vector<t_fourcc> docs =
        types_of(TYPELIST_DOCUMENTS | TYPELIST_DEVICES | TYPELIST_GENERATORS);
    for (object *sub : subs) {
        symbol *filename = object_attr_getsym(sub, _sym_filename);
        symbol *filepath = object_attr_getsym(sub, _sym_filepath);
        symbol *walked_as = x->source;
        if (filename && filename->name[0]) {
            short path = 0;
            char name[KIV_PATH_MAX];
            snprintf(name, sizeof name, "%s", filename->name);
            if (filepath && filepath->name[0] &&
                path_frompathname(filepath->name, &path, name) != 0) {
                path = 0;
                snprintf(name, sizeof name, "%s", filename->name);
            }
            add_dependency(x, S(name), path, docs.data(), (long)docs.size(), 0, x->source, false,
                           depth);
            walked_as = filename;
        }
        walk_patcher(x, sub, walked_as, depth + 1);
    }
}

void walk_patcher(t_dependencylist *x, object *patcher, symbol *source, int depth)
{
    if (!patcher || depth > kMaxDepth || jpatcher_get_classnamespace(patcher) != _sym_box)
        return;
    symbol *saved = x->source;
    x->source = source;
    long n = jpatcher_getnumdependencies(patcher);
    for (long i = 0; i < n; i++) {
        symbol *name = nullptr;
        t_fourcc type = 0;
        if (jpatcher_getdependencyat(patcher, i, &name, &type) != 0 || !name)
            continue;
        if (!type)
            fileformat_type(name->name, &type);
        add_dependency(x, name, 0, type ? &type : nullptr, type ? 1 : 0,
                       patcher == x->patcher ? DEPENDENCY_FLAG_EXPLICIT : 0, source, true, depth);
    }
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        walk_box(x, box, depth);
    x->source = saved;
}

}  // namespace

void fileusage_evaluate(object *receiver, object *o)
{
    method m = o ? zgetfn(o, _sym_fileusage) : nullptr;
    if (!m)
        return;
    t_binbuf *buffer = (t_binbuf *)binbuf_new();
    as_fn<void (*)(object *, void *)>(m)(o, buffer);
    symbol *cx = S("#CX");
    object *saved = cx->thing;
    cx->thing = receiver;
    binbuf_eval(buffer, 0, nullptr, nullptr);
    cx->thing = saved;
    object_free(buffer);
}

namespace {

// ---- Messages of the list ----

void msg_addfile(t_dependencylist *x, long flags, symbol *name, long path)
{
    dependencylist_addfile(x, flags, name, (short)path);
}

void msg_addfilename(t_dependencylist *x, long flags, symbol *name)
{
    dependencylist_addfilename(x, flags, name);
}

void msg_ignored(t_dependencylist *) {}

void list_free(t_dependencylist *x)
{
    if (x->list)
        object_free(x->list);
    x->list = nullptr;
}

void dependency_free(t_dependency *d)
{
    if (d->sources)
        object_free(d->sources);
}

long get_sources(t_dependency *d, void *, long *argc, atom **argv)
{
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(d->sources, &n, &av);
    if (*argc == 0) {
        *argv = n ? (atom *)sysmem_newptr((t_ptr_size)(n * (long)sizeof(atom))) : nullptr;
    } else if (*argc < n)
        return -1;
    for (long i = 0; i < n; i++)
        (*argv)[i] = av[i];
    *argc = n;
    return 0;
}

}  // namespace

KIV_EXPORT void dependency_initclass(void)
{
    if (g_dependency_class)
        return;
    kivclass *c = class_new("dependency", nullptr, as_method(dependency_free),
                            (long)sizeof(t_dependency), nullptr, 0);
    class_addattr(c, (object *)attr_offset_new("name", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_dependency, name)));
    class_addattr(c, (object *)attr_offset_new("type", _sym_int32, 0, nullptr, nullptr,
                                               offsetof(t_dependency, type)));
    class_addattr(c, (object *)attr_offset_new("flags", _sym_long, 0, nullptr, nullptr,
                                               offsetof(t_dependency, flags)));
    class_addattr(c, (object *)attr_offset_new("path", _sym_filepath, 0, nullptr, nullptr,
                                               offsetof(t_dependency, path)));
    class_addattr(
        c, (object *)attribute_new("sources", _sym_symbol, 0, as_method(get_sources), nullptr));
    class_register(_sym_nobox, c);
    g_dependency_class = c;
}

KIV_EXPORT void dependencylist_initclass(void)
{
    if (g_list_class)
        return;
    kivclass *c = class_new("dependencylist", nullptr, as_method(list_free),
                            (long)sizeof(t_dependencylist), nullptr, 0);
    class_addmethod(c, as_method(dependencylist_refresh), "refresh", ATOM_CANT, 0);
    class_addmethod(c, as_method(dependencylist_getsize), "getsize", ATOM_CANT, 0);
    class_addmethod(c, as_method(dependencylist_getfilteredsize), "getfilteredsize", ATOM_CANT, 0);
    class_addmethod(c, as_method(dependencylist_getindex), "getindex", ATOM_CANT, 0);
    class_addmethod(c, as_method(dependencylist_getnamed), "getnamed", ATOM_CANT, 0);
    class_addmethod(c, as_method(dependencylist_buildcollective), "buildcollective", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_addfile), "addfile", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, as_method(msg_addfilename), "addfilename", ATOM_LONG, ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_addfilename), "addpathname", ATOM_LONG, ATOM_SYM, 0);
    class_addmethod(c, as_method(msg_ignored), "copyfolder", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_ignored), "makefolder", ATOM_GIMME, 0);
    class_register(_sym_nobox, c);
    g_list_class = c;
}

KIV_EXPORT t_dependency *dependency_new(symbol *name, t_fourcc type)
{
    dependency_initclass();
    t_dependency *d = (t_dependency *)object_alloc(g_dependency_class);
    if (!d)
        return nullptr;
    d->name = name ? name : _sym_nothing;
    d->type = type;
    d->sources = atomarray_new(0, nullptr);
    return d;
}

KIV_EXPORT t_dependencylist *dependencylist_new(object *patcher)
{
    if (!patcher)
        return nullptr;
    dependency_initclass();
    dependencylist_initclass();
    t_dependencylist *x = (t_dependencylist *)object_alloc(g_list_class);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    x->source = _sym_nothing;
    dependencylist_refresh(x);
    return x;
}

KIV_EXPORT void dependencylist_refresh(t_dependencylist *x)
{
    if (!x || !x->patcher)
        return;
    x->previous = x->list;
    x->list = linklist_new();
    walk_patcher(x, x->patcher, _sym_nothing, 0);
    if (x->previous)
        object_free(x->previous);
    x->previous = nullptr;
}

KIV_EXPORT long dependencylist_getsize(t_dependencylist *x)
{
    return x && x->list ? linklist_getsize(x->list) : 0;
}

KIV_EXPORT t_dependency *dependencylist_getindex(t_dependencylist *x, long index)
{
    return x && x->list ? (t_dependency *)linklist_getindex(x->list, index) : nullptr;
}

KIV_EXPORT t_dependency *dependencylist_getnamed(t_dependencylist *x, symbol *name,
                                                 const t_fourcc *types, long count)
{
    return x && name ? find_named(x->list, name, types, count) : nullptr;
}

KIV_EXPORT void dependencylist_addfile(t_dependencylist *x, long flags, symbol *name, short path)
{
    if (!x || (flags & 1))
        return;
    std::vector<t_fourcc> types =
        types_of(TYPELIST_DOCUMENTS | TYPELIST_EXTERNALS | TYPELIST_DEVICES | TYPELIST_GENERATORS);
    add_dependency(x, name, path, types.data(), (long)types.size(), 0, x->source, true, 0);
}

KIV_EXPORT void dependencylist_addfilename(t_dependencylist *x, long flags, symbol *name)
{
    dependencylist_addfile(x, flags, name, 0);
}

KIV_EXPORT void dependencylist_addfiletype(t_dependencylist *x, long flags, symbol *name,
                                           short path, symbol *type)
{
    if (!x || (flags & 1))
        return;
    t_fourcc code = 0;
    fileformat_symtofiletype(type, &code);
    add_dependency(x, name, path, &code, 1, 0, x->source, true, 0);
}

KIV_EXPORT long dependencylist_isexcludedfromcollective(t_dependency *d)
{
    if (!d)
        return 0;
    symbol *yes = S("yes");
    return classfilename_getproperty(d->name->name, S("oqzfactoryexternal")) == yes ||
                   classfilename_getproperty(d->name->name, S("oqzexcludefromcollectives")) == yes
               ? 1
               : 0;
}

namespace {

bool is_external_type(t_fourcc type)
{
    return type == FOUR_CHAR_CODE('i', 'L', 'a', 'X') || type == FOUR_CHAR_CODE('k', 'v', '6', '4');
}

// The collective already holds an entry the copy on disk is preferred to.
// Asked as a message, so that any collective writer can answer it.
bool has_lowpriority(t_xpcoll *collective)
{
    return object_method(collective, gensym("haslowpriority")) != nullptr;
}

bool skipped_by(t_dependency *d, long flags)
{
    return (flags & 1) && is_external_type(d->type) && dependencylist_isexcludedfromcollective(d);
}

// The top patcher's document as JSON text under its file name (else its
// name, else its title), the collective's main entry.
void add_main_patcher(t_dependencylist *x, t_xpcoll *collective)
{
    t_dictionary *d = dictionary_new();
    t_handle blob = nullptr;
    if (d && jpatcher_appendtodictionary(x->patcher, d) == 0)
        dictionary_serializeblob(d, &blob);
    if (d)
        object_free(d);
    if (!blob)
        return;
    // The entry holds the document's text alone, without the blob's spare room.
    size_t length = *blob ? strlen(*blob) : 0;
    t_handle h = length ? sysmem_newhandle((t_ptr_size)length) : nullptr;
    if (h)
        memcpy(*h, *blob, length);
    sysmem_freehandle(blob);
    if (!h)
        return;
    symbol *name = nullptr;
    for (const char *attr : {"filename", "name", "title"})
        if (!name || !name->name[0])
            name = object_attr_getsym(x->patcher, S(attr));
    if (name && name->name[0])
        xpcoll_addhandle(collective, h, name->name, FOUR_CHAR_CODE('J', 'S', 'O', 'N'), 0, 0,
                         XPCENTRY_FLAG_OPEN | XPCENTRY_FLAG_MAIN, (long)systime_seconds());
    sysmem_freehandle(h);
}

}  // namespace

KIV_EXPORT long dependencylist_getfilteredsize(t_dependencylist *x, long flags)
{
    long n = 0;
    for (long i = 0, size = dependencylist_getsize(x); i < size; i++) {
        t_dependency *d = dependencylist_getindex(x, i);
        if (!skipped_by(d, flags) && !(d->path && d->type == kFolder))
            n++;
    }
    return n;
}

KIV_EXPORT long dependencylist_buildcollective(t_dependencylist *x, t_xpcoll *collective,
                                               long flags)
{
    if (!x || !collective)
        return 0;
    add_main_patcher(x, collective);
    long entryflags = (flags & 2) ? XPCENTRY_FLAG_LOWPRIORITY : 0;
    for (long i = 0, n = dependencylist_getsize(x); i < n; i++) {
        t_dependency *d = dependencylist_getindex(x, i);
        if (skipped_by(d, flags))
            continue;
        if (!d->path) {
            post("Unable to add %s!", d->name->name);
            continue;
        }
        if (d->type == kFolder)
            continue;  // a folder's files are records of their own
        post("Adding file %s", d->name->name);
        if (xpcoll_addfile(collective, d->name->name, d->name->name, d->path, d->type,
                           (long)d->moddate, entryflags) != 0)
            post("Unable to add %s!", d->name->name);
    }
    if ((flags & 2) && !has_lowpriority(collective)) {
        static t_handle placeholder = sysmem_newhandleclear(16);
        cpost("adding the fake data thingie\n");
        if (placeholder)
            xpcoll_addhandle(collective, placeholder, "fff888aaakkkeee",
                             FOUR_CHAR_CODE('b', 'J', 'A', 'M'), 0, 0, XPCENTRY_FLAG_LOWPRIORITY,
                             (long)systime_seconds());
    }
    return 0;
}
