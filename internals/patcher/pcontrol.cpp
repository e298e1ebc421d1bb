// "pcontrol" (opens, closes, enables and loads patchers for the patch) and
// "opened" (reports files handed to the application). pcontrol carries
// every message out later on the main thread; the opened boxes are held in
// one list, newest first, changed and walked on the main thread only.

#include "internals/patcher/pcontrol.h"
#include "kiv/commonsyms.h"

#include "core/internal/layerhooks.h"
#include "core/internal/files.h"
#include "internals/control/ctlsupport.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/globalsymbol.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/opened.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ======================= pcontrol =======================

struct t_pcontrol {
    object ob;
    outlet *out;
    object *patcher;  // "#P" when the box was made
};

kivclass *g_pcontrol_class;

// The subpatchers connected to the outlet are the objects of the class of
// the pcontrol's own patcher.
void to_subpatchers(t_pcontrol *x, symbol *selector, void *a, void *b)
{
    symbol *cls = x->patcher ? object_classname(x->patcher) : _sym_jpatcher;
    outlet_msg(x->out, cls, selector, a, b);
}

void do_open(t_pcontrol *x, symbol *, short, atom *)
{
    to_subpatchers(x, _sym_dblclick, nullptr, nullptr);
}
void do_close(t_pcontrol *x, symbol *, short, atom *)
{
    to_subpatchers(x, _sym_wclose, nullptr, nullptr);
}
void do_enable(t_pcontrol *x, symbol *, short argc, atom *argv)
{
    long on = argc > 0 ? (long)ctl::atom_int(argv) : 0;
    long second = argc > 1 ? (long)ctl::atom_int(argv + 1) : 0;
    to_subpatchers(x, gensym("setrock"), (void *)on, (void *)second);
}

// The requested part of "load", "shroud" and "loadunique" (the selector):
// the loader lets the file load unless it is open already or the opens that
// led here have opened it.
void load_requested(void *, symbol *s, short argc, atom *argv)
{
    const char *name = atom_getsym(argv)->name;
    const short path = (short)atom_getlong(argv + 1);
    if (!loader_requestmayopen("pcontrol", name, path))
        return;
    if (s == gensym("loadunique")) {
        onecopy_fileload(name, path);
        return;
    }
    object *document = fileload_extended(name, path, (t_fourcc)atom_getlong(argv + 2), argc - 3,
                                         argv + 3, nullptr);
    if (document && s == gensym("load"))
        object_method(document, _sym_vis);
}

void do_load(t_pcontrol *x, symbol *s, short argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    char name[4096];
    snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
        object_error(&x->ob, "%s: can't find file", atom_getsym(argv)->name);
        return;
    }
    // The load is a document's request: atoms file, folder and type, then
    // the document's arguments.
    const short arguments = (short)std::min(argc - 1, 32767 - 3);
    std::vector<atom> request(3 + (size_t)arguments);
    atom_setsym(&request[0], gensym(name));
    atom_setlong(&request[1], path);
    atom_setlong(&request[2], type);
    std::copy(argv + 1, argv + 1 + arguments, request.begin() + 3);
    loader_request("pcontrol", name, load_requested, nullptr, s, (short)request.size(),
                   request.data());
}

void pcontrol_defer(t_pcontrol *x, method fn, symbol *s, long argc, atom *argv)
{
    defer_low(x, fn, s, (short)(argc > 32767 ? 32767 : argc), argv);
}
void pcontrol_open(t_pcontrol *x) { pcontrol_defer(x, as_method(do_open), _sym_open, 0, nullptr); }
void pcontrol_close(t_pcontrol *x)
{
    pcontrol_defer(x, as_method(do_close), _sym_close, 0, nullptr);
}
void pcontrol_enable(t_pcontrol *x, symbol *s, long argc, atom *argv)
{
    pcontrol_defer(x, as_method(do_enable), s, argc, argv);
}
void pcontrol_load(t_pcontrol *x, symbol *s, long argc, atom *argv)
{
    pcontrol_defer(x, as_method(do_load), s, argc, argv);
}

void pcontrol_assist(t_pcontrol *, void *, long io, long, char *s)
{
    snprintf(s, 512, "%s",
             io == 1 ? " Control Message to Send to Patcher Window"
                     : " Connect to Inlet of Patcher to be Controlled");
}

void *pcontrol_new(symbol *, long, atom *)
{
    t_pcontrol *x = (t_pcontrol *)object_alloc(g_pcontrol_class);
    if (!x)
        return nullptr;
    x->out = (outlet *)outlet_new(x, nullptr);
    x->patcher = _sym_pound_P->thing;
    return x;
}

// ======================= opened =======================

struct t_opened {
    object ob;
    t_qelem *qelem;
    symbol *pathname, *filename, *type;
    void *outs[3];  // path name, file name, type code
    t_fourcc filter;
    symbol *toopen;
    t_opened *next;
};

kivclass *g_opened_class;
t_opened *g_opened;  // newest first

const t_fourcc kAnyType = FOUR_CHAR_CODE('-', '-', '-', '-');

t_fourcc fourcc_from(const char *s)
{
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && s[i]; i++)
        c[i] = (unsigned char)s[i];
    return FOUR_CHAR_CODE(c[0], c[1], c[2], c[3]);
}

symbol *fourcc_symbol(t_fourcc t)
{
    char s[5] = {(char)(t >> 24), (char)(t >> 16), (char)(t >> 8), (char)t, 0};
    return gensym(s);
}

void opened_output(t_opened *x)
{
    symbol *values[3] = {x->pathname, x->filename, x->type};
    for (int k = 2; k >= 0; k--) {
        atom a;
        atom_setsym(&a, values[k]);
        outlet_anything((outlet *)x->outs[k], _sym_symbol, 1, &a);
    }
}

void opened_assist(t_opened *, void *, long io, long n, char *s)
{
    static const char *const outs[] = {" Pathname", " Filename", " Four-character Type Code"};
    snprintf(s, 512, "%s",
             io == 1 ? " bang Reports Opened Filename and Type" : outs[n >= 0 && n < 3 ? n : 0]);
}

void opened_free(t_opened *x)
{
    for (t_opened **p = &g_opened; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            break;
        }
    if (x->qelem)
        qelem_free(x->qelem);
}

void offer(t_opened *x, const char *name, short path, t_fourcc type)
{
    char full[4096] = "";
    path_topathname(path, "", full);
    x->pathname = gensym(full);
    x->filename = gensym(name);
    x->type = fourcc_symbol(type);
    if (x->toopen != _sym_nothing) {
        char wanted[4096];
        snprintf(wanted, sizeof wanted, "%s", x->toopen->name);
        short where = 0;
        t_fourcc found = 0;
        const t_fourcc types[2] = {FOUR_CHAR_CODE('k', 'i', 'v', 'b'),
                                   FOUR_CHAR_CODE('T', 'E', 'X', 'T')};
        if (locatefile_extended(wanted, &where, &found, types, 2) == 0) {
            if (object *loaded = fileload(wanted, where))
                object_method(loaded, _sym_front);
        } else {
            object_error(&x->ob, "can't open %s", x->toopen->name);
        }
    }
    qelem_set(x->qelem);
}

}  // namespace

void *opened_new(symbol *, long argc, atom *argv)
{
    // The legacy creation entry reaches here without a lookup by name.
    if (!g_opened_class)
        pcontrol_initclass();
    t_opened *x = (t_opened *)object_alloc(g_opened_class);
    if (!x)
        return nullptr;
    for (int k = 2; k >= 0; k--)
        x->outs[k] = outlet_new(x, nullptr);
    x->qelem = qelem_new(x, as_method(opened_output));
    x->pathname = x->filename = x->type = _sym_nothing;
    x->filter = argc > 0 && atom_gettype(argv) == ATOM_SYM ? fourcc_from(atom_getsym(argv)->name)
                                                           : kAnyType;
    x->toopen =
        argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : _sym_nothing;
    x->next = g_opened;
    g_opened = x;
    return x;
}

KIV_EXPORT long opened_load(const char *name, short path, t_fourcc type)
{
    if (!name)
        return 0;
    long taken = 0;
    for (t_opened *x = g_opened; x; x = x->next)
        if (x->filter == type || x->filter == kAnyType) {
            offer(x, name, path, type);
            taken = 1;
        }
    return taken;
}

void pcontrol_initclass(void)
{
    if (g_pcontrol_class)
        return;
    kivclass *c = class_new("pcontrol", as_method(pcontrol_new), nullptr, sizeof(t_pcontrol),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(pcontrol_open), "open", 0);
    class_addmethod(c, as_method(pcontrol_close), "close", 0);
    class_addmethod(c, as_method(pcontrol_enable), "enable", ATOM_GIMME, 0);
    for (const char *m : {"load", "shroud", "loadunique"})
        class_addmethod(c, as_method(pcontrol_load), m, ATOM_GIMME, 0);
    class_addmethod(c, as_method(pcontrol_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_pcontrol_class = c;

    c = class_new("opened", as_method(opened_new), as_method(opened_free), sizeof(t_opened),
                  nullptr, ATOM_GIMME, 0);
    class_addmethod(c, as_method(opened_output), "bang", 0);
    class_addmethod(c, as_method(opened_assist), "assist", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_opened_class = c;
}

// The application offers the files it cannot open itself to the boxes.
namespace {
[[maybe_unused]] const bool g_hook_registered = [] {
    g_layer_hooks.opened_load = opened_load;
    return true;
}();
}  // namespace
