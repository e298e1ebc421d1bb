// Boxes from the older patcher formats and class factories. Each old-format
// line "#P <class> ..." reaches the patcher bound to "#P" as a message named
// after the box class; the patcher makes that box (a placeholder at the
// line's position when the class is missing). An object box line ("newex",
// "newobj") gives the box's rectangle, font size and text. Patchers whose
// class name space is not "box" evaluate box text against a factory that
// makes instances in that name space. Main thread only.

#include "jpatcherlib/document/classfactory.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/newobj.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <vector>

namespace {

struct classfactory {
    object ob;
    symbol *name_space;
    classfactory_creator creator;  // null: instances by class name
};

kivclass *g_factory_class = nullptr;

void *classfactory_new(symbol *name_space)
{
    classfactory *x = (classfactory *)object_alloc(g_factory_class);
    if (x) {
        x->name_space = name_space;
        x->creator = nullptr;
    }
    return x;
}

object *classfactory_anything(classfactory *x, symbol *s, long argc, atom *argv)
{
    object *made = x->creator ? x->creator(x->name_space, s, argc, argv)
                              : (object *)object_new_typed(x->name_space, s, argc, argv);
    _sym_g_kiv_newest->thing = made;
    return made;
}

double atom_number_or_zero(long argc, atom *argv, long index)
{
    if (index >= argc)
        return 0;
    const atom *a = argv + index;
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT ? atom_getfloat(a) : 0;
}

}  // namespace

object *jpatcher_newinstance(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    symbol *name = s;
    bool twobyte = false;
    if (s == _sym_user) {
        if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
            return nullptr;
        name = atom_getsym(argv);
        argc--;
        argv++;
        if (name == _sym_com) {
            name = _sym_comment;
            twobyte = true;
        }
    }
    if (name == _sym_vpicture)
        name = _sym_fpic;
    object *saved_patcher = _sym_pound_P->thing;
    short saved_path = path_getdefault();
    _sym_pound_P->thing = &p->ob;
    path_setdefault(p->path ? p->path : p->loadparent ? 0 : path_getapppath(), 0);

    std::vector<atom> args((size_t)argc + 1 + (twobyte ? 1 : 0));
    atom_setobj(&args[0], &p->ob);
    size_t at = 1;
    if (twobyte)
        atom_setsym(&args[at++], _sym_twobytecomment);
    for (long i = 0; i < argc; i++)
        args[at++] = argv[i];

    t_dictionary *d = nullptr;
    kivclass *c = class_findbyname_casefree(p->classnamespace, name);
    if (c && (c->flags & CLASS_FLAG_DICTIONARY_CONSTRUCTOR)) {
        name = c->name;
        d = dictionary_new();
        dictionary_readonly(d, 1);
        dictionary_appendobject_flags(d, _sym_pound_P, &p->ob, CONTAINER_FLAG_REFERENCE);
        atom_setobj(&args[0], d);
    }
    // An object box or comment line holds its place and text, not creation
    // arguments: the box is made from the dictionary alone.
    long count = (long)args.size();
    if (d && (name == _sym_newobj || name == _sym_newex || twobyte)) {
        jnewobj_stdargs(d, argc, argv);
        count = 1;
    }
    object *box =
        c ? (object *)object_new_typed_flags(p->classnamespace, name, count, args.data(), 1)
          : nullptr;
    if (box && !jbox_isbox(box)) {
        object_free(box);
        box = nullptr;
    }
    if (!box) {
        // The line's x and y, 0 where a short line lacks them.
        t_dictionary *where = dictionary_new();
        dictionary_readonly(where, 1);
        atom r[4];
        atom_setfloat(r, atom_number_or_zero(argc, argv, 0));
        atom_setfloat(r + 1, atom_number_or_zero(argc, argv, 1));
        atom_setfloat(r + 2, 100.0);
        atom_setfloat(r + 3, 20.0);
        dictionary_appendatoms(where, _sym_patching_rect, 4, r);
        box = jpatcher_makejuibogus(&p->ob, name, where);
        object_free(where);
    }
    if (d)
        object_free(d);
    if (box) {
        jpatcher_offsetobject(&p->ob, box);
        // The older text numbers its boxes from the one made last ("connect"
        // counts from the back of the box list), so each box it makes goes
        // behind the ones before it.
        jbox_sendtoback(box);
        p->lastobject = box;
        jpatcher_appendnewobject(&p->ob, box);
        if (p->hidenewboxes)
            jbox_set_hidden(box, 1);
    }
    _sym_pound_P->thing = saved_patcher;
    path_setdefault(saved_path, 0);
    return box;
}

namespace {

object *newinstance_msg(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    return jpatcher_newinstance(p, s, argc, argv);
}

}  // namespace

void jpatcher_registerinternals(kivclass *c)
{
    static const char *const kLines[] = {"button", "toggle",  "slider",   "message",  "newobj",
                                         "newex",  "comment", "number",   "flonum",   "inlet",
                                         "outlet", "user",    "bpatcher", "vpicture", "preset"};
    for (const char *line : kLines)
        class_addmethod(c, as_method(newinstance_msg), line, ATOM_GIMME, 0);
    if (!g_factory_class) {
        g_factory_class = class_new("jpatcher_classfactory", as_method(classfactory_new), nullptr,
                                    sizeof(classfactory), nullptr, ATOM_SYM, 0);
        class_addmethod(g_factory_class, as_method(classfactory_anything), "anything", ATOM_GIMME,
                        0);
        class_register(_sym_nobox, g_factory_class);
    }
}

namespace {

symbol *s_factories() { return gensym("jpatcher_classfactory"); }

}  // namespace

object *jpatcher_classfactory_find(symbol *name_space)
{
    return name_space ? (object *)object_findregistered(s_factories(), name_space) : nullptr;
}

object *jpatcher_classfactory_make(symbol *name_space, classfactory_creator creator)
{
    if (!name_space)
        return nullptr;
    object *made = (object *)object_new(_sym_nobox, s_factories(), name_space);
    if (!made)
        return nullptr;
    ((classfactory *)made)->creator = creator;
    return (object *)object_register(s_factories(), name_space, made);
}

KIV_EXPORT object *jpatcher_getclassfactory(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || p->classnamespace == _sym_box)
        return _sym_pound_N->thing;
    if (object *found = jpatcher_classfactory_find(p->classnamespace))
        return found;
    return jpatcher_classfactory_make(p->classnamespace, nullptr);
}
