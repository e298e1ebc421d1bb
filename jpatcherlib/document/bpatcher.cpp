// The sub-patcher box "bpatcher": shows a whole patcher inside a rectangle
// of its parent, either a patcher document found on the search path by name
// (with arguments, like an abstraction) or one embedded in the parent's
// file. The box holds the patcher as its object, so the patcher's inlet and
// outlet boxes are the box's inlets and outlets. An unloaded box is a
// placeholder that keeps its name and arguments. Main thread only.

#include "jpatcherlib/document/bpatcher.h"
#include "kiv/commonsyms.h"
#include "kiv/mess.h"

#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "core/internal/files.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commands.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/jbpatcher_module.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kMaxArgs = 256;

struct t_jbpatcher {
    t_jbox box;
    symbol *name;  // "<none>" when none
    std::vector<atom> *args;
    object *patcher;    // shown while loaded
    object *extracted;  // the loaded outer patcher an embedded one was taken from
    short path;
    t_fourcc foundtype;
    double bgcolor[4];
    char embed;
    char extract;
    char filebased;
    char ready;       // 0 while the constructor runs: attribute changes only store
    char modulemode;  // the run-only program's module frame and pads
};

kivclass *g_bpatcher_class = nullptr;

symbol *none_sym()
{
    static symbol *s = _sym_bracket_none;
    return s;
}

bool has_name(const t_jbpatcher *x) { return x->name && x->name != none_sym() && *x->name->name; }

// Frees what is shown and leaves the box an unloaded placeholder.
void uninstall(t_jbpatcher *x)
{
    object *outer = x->extracted ? x->extracted : x->patcher;
    x->patcher = nullptr;
    x->extracted = nullptr;
    x->box.b_object = &x->box.b_ob;
    x->box.b_bogus = 1;
    if (outer)
        object_free(outer);
}

void install(t_jbpatcher *x, object *p)
{
    if (p && p == x->patcher)
        return;
    if (p && object_classname(p) != _sym_jpatcher) {
        object_error(&x->box.b_ob, "%s", str_tr("what was loaded is not a patcher!"));
        object_free(p);
        p = nullptr;
    }
    uninstall(x);
    if (!p)
        return;
    x->patcher = p;
    x->box.b_object = p;
    x->box.b_bogus = 0;
    if (zgetfn(p, _sym_imbed))
        object_method(p, _sym_imbed, &x->box.b_ob);
    if (x->embed) {
        x->filebased = 0;
    } else {
        x->filebased = 1;
        object_method(p, gensym("setclass"));
    }
}

// The embedded patcher from the box's "patcher" entry (or an empty one),
// with the box's arguments as its document arguments.
object *load_from_dictionary(t_jbpatcher *x, t_dictionary *d)
{
    object *inner = nullptr;
    t_dictionary *pd = nullptr;
    if (d && dictionary_getdictionary(d, _sym_patcher, &inner) == 0 && inner)
        pd = (t_dictionary *)inner;
    symbol *B = _sym_pound_B;
    object *saved_box = B->thing;
    B->thing = &x->box.b_ob;
    object *p = nullptr;
    if (pd) {
        atom padded[10];
        short count = 0;
        argpad((short)x->args->size(), x->args->data(), &count, padded);
        dictionary_deleteentry(pd, _sym_arguments);
        dictionary_appendatoms(pd, _sym_arguments, count, padded);
        atom a;
        atom_setobj(&a, pd);
        p = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 1, &a);
        dictionary_deleteentry(pd, _sym_arguments);
    } else {
        p = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 0, nullptr);
    }
    B->thing = saved_box;
    return p;
}

// The first embedded sub-patcher box of a loaded patcher gives up its patcher.
object *take_embedded(t_jbpatcher *x, object *outer)
{
    for (object *b = jpatcher_get_firstobject(outer); b; b = jbox_get_nextobject(b)) {
        if (object_class(b) != g_bpatcher_class)
            continue;
        t_jbpatcher *inner = (t_jbpatcher *)b;
        if (!inner->embed || !inner->patcher)
            continue;
        t_rect mine{}, theirs{};
        jbox_get_patching_rect(&x->box.b_ob, &mine);
        jbox_get_patching_rect(b, &theirs);
        mine.width = theirs.width;
        mine.height = theirs.height;
        jbox_set_patching_rect(&x->box.b_ob, &mine);
        object *shown = inner->patcher;
        // The inner box no longer owns it; the outer patcher is freed with us.
        inner->patcher = nullptr;
        inner->box.b_object = &inner->box.b_ob;
        x->extracted = outer;
        return shown;
    }
    return outer;
}

void load_by_name(t_jbpatcher *x)
{
    if (!has_name(x)) {
        install(x, nullptr);
        return;
    }
    char filename[2048];
    snprintf(filename, sizeof filename, "%s", x->name->name);
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    short path = 0;
    t_fourcc type = 0;
    bool found = locatefile_extended(filename, &path, &type, types, count) == 0;
    if (!found) {
        fileformat_stripsuffix(filename, types, count);
        found = locatefile_extended(filename, &path, &type, types, count) == 0;
    }
    if (!found) {
        object_error(&x->box.b_ob, str_tr("bpatcher: error loading patcher %s"), x->name->name);
        install(x, nullptr);
        return;
    }
    if (type != FOUR_CHAR_CODE('J', 'S', 'O', 'N') && type != FOUR_CHAR_CODE('a', 'k', 'v', 'd')) {
        // An older document with a ".kivpat" twin beside it opens as the twin.
        std::string twin = filename;
        if (size_t dot = twin.rfind('.'); dot != std::string::npos)
            twin.erase(dot);
        twin += ".kivpat";
        t_filehandle fh = nullptr;
        if (path_opensysfile(twin.c_str(), path, &fh, READ_PERM) == 0 && fh) {
            sysfile_close(fh);
            snprintf(filename, sizeof filename, "%s", twin.c_str());
            type = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
        }
    }
    std::vector<atom> args = *x->args;
    if (args.size() == 1 && atom_gettype(&args[0]) == ATOM_NONE)
        args.clear();
    // An embedded instance counts in the load's bound as an abstraction does.
    if (!loadlimit_takeinstance()) {
        install(x, nullptr);
        return;
    }
    symbol *B = _sym_pound_B;
    object *saved_box = B->thing;
    B->thing = &x->box.b_ob;
    object *p = intload(filename, path, 0, (short)args.size(), args.data(), 0);
    B->thing = saved_box;
    if (!p && !loadlimit_refused())
        object_error(&x->box.b_ob, str_tr("bpatcher: error loading patcher %s"), x->name->name);
    x->name = gensym(filename);
    x->path = path;
    x->foundtype = type;
    if (p && x->extract)
        p = take_embedded(x, p);
    install(x, p);
}

void *bpatcher_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d || !dictionary_hasentry(d, _sym_pound_P))
        return nullptr;
    t_jbpatcher *x = (t_jbpatcher *)object_alloc(g_bpatcher_class);
    if (!x)
        return nullptr;
    x->args = new std::vector<atom>;
    x->name = none_sym();
    x->box.b_object = &x->box.b_ob;
    x->box.b_bogus = 1;
    std::fill(x->bgcolor, x->bgcolor + 4, 1.0);
    jbox_new(&x->box, JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    {
        long count = 0;
        atom *colour = nullptr;
        if (dictionary_getatoms(d, _sym_bgcolor, &count, &colour) == 0 && count >= 3)
            object_attr_setvalueof(&x->box.b_ob, _sym_bgcolor, count, colour);
    }

    symbol *name = nullptr;
    if (dictionary_getsym(d, _sym_name, &name) == 0 && name)
        x->name = name;
    long n = 0;
    atom *v = nullptr;
    // An array or dictionary nested in a damaged document's arguments
    // belongs to the document: kept, it would be handed to the loaded
    // patcher's dictionary and to the saved box, each freeing it, so such
    // arguments are ignored.
    if (dictionary_getatoms(d, _sym_args, &n, &v) == 0 && n > 0 && !atoms_holdobject(n, v))
        x->args->assign(v, v + std::min(n, kMaxArgs));
    int64_t flag = 0;
    if (dictionary_getlong(d, _sym_embed, &flag) == 0)
        x->embed = flag ? 1 : 0;
    flag = 0;
    if (dictionary_getlong(d, gensym("extract"), &flag) == 0)
        x->extract = flag ? 1 : 0;
    // Typed as "bpatcher name": the second word names the file.
    const char *typed = nullptr;
    if (x->name == none_sym() && dictionary_getstring(d, gensym("boxtext"), &typed) == 0 && typed) {
        std::string t = typed;
        size_t start = t.find(' ');
        start = start == std::string::npos ? start : t.find_first_not_of(' ', start);
        if (start != std::string::npos)
            x->name = gensym(t.substr(start, t.find(' ', start) - start).c_str());
    }
    if (dictionary_hasentry(d, _sym_patcher))
        install(x, load_from_dictionary(x, d));
    else if (x->embed)
        install(x, load_from_dictionary(x, nullptr));
    else
        load_by_name(x);
    // The run-only program's module mode, as saved with the box.
    if (kiv_isrunonly() && dictionary_getlong(d, gensym("modulemode"), &flag) == 0)
        object_attr_setlong(&x->box.b_ob, gensym("modulemode"), flag);
    x->ready = 1;
    jbox_ready(&x->box);
    return x;
}

void bpatcher_free(t_jbpatcher *x)
{
    if (kiv_isrunonly() && g_jpatcher_hooks.bpatcher_modulefreed)
        g_jpatcher_hooks.bpatcher_modulefreed((object *)x);
    uninstall(x);
    delete x->args;
    x->args = nullptr;
    jbox_free(&x->box);
}

long bpatcher_appendtodictionary(t_jbpatcher *x, t_dictionary *d)
{
    long r = jbox_appendtodictionary(&x->box, d);
    if (has_name(x))
        dictionary_appendsym(d, _sym_name, x->name);
    if (!x->args->empty())
        dictionary_appendatoms(d, _sym_args, (long)x->args->size(), x->args->data());
    if (x->embed)
        dictionary_appendlong(d, _sym_embed, 1);
    if (x->extract)
        dictionary_appendlong(d, gensym("extract"), 1);
    if (x->embed && x->patcher)
        object_method(x->patcher, _sym_appendtodictionary, d);
    return r;
}

// Reloads a file-based patcher from its file.
void bpatcher_pupdate(t_jbpatcher *x)
{
    if (!x->embed)
        load_by_name(x);
}

object *bpatcher_subpatcher(t_jbpatcher *x, long index, void *)
{
    return index == 0 ? x->patcher : nullptr;
}

// The old-format line: x, y, width, height, offset x and y, then the name,
// a flag word (1 border, 2 embed, 4 no scrolling) and the arguments, of
// which at most 256 are kept.
long bpatcher_stdargs(t_dictionary *d, symbol *, long argc, atom *argv)
{
    if (!d || argc < 6)
        return -1;
    atom rect[4], offset[2];
    for (long i = 0; i < 4; i++)
        atom_setfloat(rect + i, atom_getfloat(argv + i));
    for (long i = 0; i < 2; i++)
        atom_setfloat(offset + i, atom_getfloat(argv + 4 + i));
    dictionary_appendatoms(d, _sym_patching_rect, 4, rect);
    dictionary_appendatoms(d, _sym_offset, 2, offset);
    long at = 6;
    if (at < argc && atom_gettype(argv + at) == ATOM_SYM)
        dictionary_appendsym(d, _sym_name, atom_getsym(argv + at++));
    if (at < argc && atom_gettype(argv + at) == ATOM_LONG) {
        const long flags = (long)atom_getlong(argv + at++);
        dictionary_appendlong(d, _sym_border, flags & 1);
        dictionary_appendlong(d, _sym_embed, (flags >> 1) & 1);
        dictionary_appendlong(d, _sym_noscroll, (flags >> 2) & 1);
    }
    if (at < argc)
        dictionary_appendatoms(d, _sym_args, std::min(argc - at, kMaxArgs), argv + at);
    return 0;
}

// "replace": the patcher of that file takes the place of the one shown.
void bpatcher_replace(t_jbpatcher *x, symbol *name)
{
    x->name = name && *name->name ? name : none_sym();
    load_by_name(x);
}

// "setpatcher": shows that patcher (null or anything else: nothing shown).
void bpatcher_setpatcher(t_jbpatcher *x, object *p) { install(x, p); }

long name_set(t_jbpatcher *x, void *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : none_sym();
    if (!*name->name)
        name = none_sym();
    if (name == x->name)
        return 0;
    x->name = name;
    if (x->ready && !x->embed)
        load_by_name(x);
    return 0;
}

long args_get(t_jbpatcher *x, void *, long *argc, atom **argv)
{
    long n = (long)x->args->size();
    char alloc = 0;
    if (atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc))
        return -1;
    std::copy(x->args->begin(), x->args->end(), *argv);
    *argc = n;
    return 0;
}

// New arguments reload a file-based patcher; an embedded or edited one keeps
// running with the old ones and says so.
long args_set(t_jbpatcher *x, void *, long argc, atom *argv)
{
    x->args->assign(argv, argv + std::clamp<long>(argc, 0, kMaxArgs));
    if (!x->ready)
        return 0;
    bool edited = x->patcher && object_attr_getlong(x->patcher, gensym("editedabstraction"));
    if (x->embed || edited)
        object_error_obtrusive(&x->box.b_ob, "%s",
                               str_tr("args will be updated when patcher is reloaded"));
    else
        load_by_name(x);
    return 0;
}

// Embedding keeps the patcher shown and drops its file link; un-embedding
// loads the file again.
long embed_set(t_jbpatcher *x, void *, long argc, atom *argv)
{
    char on = argc > 0 && atom_getlong(argv) != 0;
    if (on == x->embed)
        return 0;
    x->embed = on;
    object_attr_setdisabled(&x->box.b_ob, _sym_name, on);
    if (!x->ready)
        return 0;
    if (on) {
        x->filebased = 0;
        if (!x->patcher)
            install(x, load_from_dictionary(x, nullptr));
        else
            object_method(x->patcher, gensym("clearclass"));
    } else {
        load_by_name(x);
    }
    return 0;
}

long bgcolor_set(t_jbpatcher *x, void *, long argc, atom *argv)
{
    if (argc < 3 || !argv)
        return -1;
    for (long i = 0; i < 4; i++)
        x->bgcolor[i] = i < argc ? atom_getfloat(argv + i) : 1.0;
    jbox_redraw(&x->box);
    return 0;
}

// The attributes the inspector shows, with the properties it reads.
struct BpatcherAttr {
    const char *name, *type;
    long size;  // values of an array attribute; 1 for a single value
    method get, set;
    long offset;
    const char *label, *category, *style, *order, *deflt;
    bool basic, paint;
};

void add_attribute(kivclass *c, const BpatcherAttr &a)
{
    symbol *s_long = _sym_long, *s_symbol = _sym_symbol;
    symbol *type = gensym(a.type);
    t_attr *attr = a.offset < 0 ? attribute_new(a.name, type, 0, a.get, a.set)
                   : a.size > 1
                       ? attr_offset_array_new(a.name, type, a.size, 0, a.get, a.set, 0, a.offset)
                       : attr_offset_new(a.name, type, 0, a.get, a.set, a.offset);
    if (!attr)
        return;
    class_addattr(c, (object *)attr);
    symbol *name = gensym(a.name);
    class_attr_addattr_parse(c, name, "label", s_symbol, 0, a.label);
    class_attr_addattr_parse(c, name, "category", s_symbol, 0, a.category);
    class_attr_addattr_parse(c, name, "style", s_symbol, 0, a.style);
    if (a.order)
        class_attr_addattr_parse(c, name, "order", s_long, 0, a.order);
    if (a.deflt)
        class_attr_addattr_parse(c, name, "default", type, 0, a.deflt);
    if (a.basic)
        class_attr_addattr_parse(c, name, "basic", s_long, 0, "1");
    if (a.paint)
        class_attr_addattr_parse(c, name, "paint", s_long, 0, "1");
}

void add_attributes(kivclass *c)
{
    const BpatcherAttr attrs[] = {
        {"name", "symbol", 1, nullptr, as_method(name_set), offsetof(t_jbpatcher, name),
         "Patcher File", "Patcher", "patcher", "1", "<none>", true, false},
        {"args", "atom", kMaxArgs, as_method(args_get), as_method(args_set), -1, "Argument(s)",
         "Patcher", "text_large", "2", nullptr, false, false},
        {"embed", "char", 1, nullptr, as_method(embed_set), offsetof(t_jbpatcher, embed),
         "Embed Patcher in Parent", "Patcher", "onoff", "3", "0", true, false},
        {"bgcolor", "float64", 4, nullptr, as_method(bgcolor_set), offsetof(t_jbpatcher, bgcolor),
         "Background Color", "Color", "rgba", nullptr, "1. 1. 1. 1.", false, true},
    };
    for (const BpatcherAttr &a : attrs)
        add_attribute(c, a);
    // The background colour is written only where it differs from white;
    // name, arguments and embedding have their own places in the writer.
    class_attr_addattr_parse(c, _sym_bgcolor, "save", _sym_long, 0, "1");
}

}  // namespace

object *bpatcher_shown(object *box)
{
    if (!box || object_class(box) != g_bpatcher_class)
        return nullptr;
    return ((t_jbpatcher *)box)->patcher;
}

void bpatcher_initclass(void)
{
    if (g_bpatcher_class)
        return;
    kivclass *c = class_new("bpatcher", as_method(bpatcher_new), as_method(bpatcher_free),
                            sizeof(t_jbpatcher), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    c->noinlet = 1;
    jbox_initclass(c, JBOX_BOXVIEW);
    class_addmethod(c, as_method(bpatcher_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(bpatcher_pupdate), "pupdate", 0);
    class_addmethod(c, as_method(bpatcher_subpatcher), "subpatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(bpatcher_stdargs), "stdargs", ATOM_CANT, 0);
    class_addmethod(c, as_method(bpatcher_replace), "replace", ATOM_SYM, 0);
    class_addmethod(c, as_method(bpatcher_setpatcher), "setpatcher", ATOM_CANT, 0);
    add_attributes(c);
    class_register(_sym_box, c);
    g_bpatcher_class = c;
    // Only the run-only program's sub-patcher boxes have a module mode.
    if (kiv_isrunonly())
        jbpatcher_module_initclass();
}

namespace {

// A module paints its frame over the contents it shows.
long bpatcher_modulemode_set(t_jbpatcher *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv)
        x->modulemode = atom_getlong(argv) != 0;
    x->box.b_paintoverchildren = x->modulemode;
    jbox_redraw(&x->box);
    return 0;
}

}  // namespace

KIV_EXPORT void jbpatcher_module_initclass(void)
{
    kivclass *c = g_bpatcher_class;
    symbol *name = gensym("modulemode");
    if (!c || class_attr_get(c, name))
        return;
    add_attribute(c, {"modulemode", "char", 1, nullptr, as_method(bpatcher_modulemode_set),
                      offsetof(t_jbpatcher, modulemode), "Module Mode", "Behavior", "onoff",
                      nullptr, "0", false, true});
    class_attr_addattr_parse(c, name, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, name, "invisible", _sym_long, 0, "1");
    if (g_jpatcher_hooks.bpatcher_addmodulemethods)
        g_jpatcher_hooks.bpatcher_addmodulemethods(c);
}
