// The placeholder box "juibogus": stands in for a box whose class is missing
// or refused to be made. It keeps the whole box dictionary it was made from,
// offers the inlets and outlets the dictionary names (and grows more when a
// cord needs them), swallows every message, and writes the dictionary back
// unchanged but for what was edited on the box itself. Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/document/newobj.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <vector>

namespace {

struct jbogus {
    t_jbox box;
    t_dictionary *kept;  // the box dictionary, without "#P" and "realclass"; owned
    symbol *realclass;
};

kivclass *g_bogus_class = nullptr;

// More than any real box has; a document asking for more gets this many.
constexpr long kMaxLets = 4096;

jbogus *bogus_cast(object *x)
{
    return x && g_bogus_class && object_class(x) == g_bogus_class ? (jbogus *)x : nullptr;
}

void *bogus_new(symbol *, long argc, atom *argv)
{
    const jpatcher_symbols &S = jpatcher_syms();
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    jbogus *x = (jbogus *)object_alloc(g_bogus_class);
    if (!x)
        return nullptr;
    x->kept = dictionary_new();
    dictionary_getsym(d, _sym_realclass, &x->realclass);
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    std::vector<symbol *> copy;
    for (long i = 0; i < count; i++)
        if (keys[i] != _sym_pound_P && keys[i] != _sym_realclass)
            copy.push_back(keys[i]);
    copy.push_back(nullptr);
    if (keys)
        dictionary_freekeys(d, count, keys);
    dictionary_copyentries(d, x->kept, copy.data());
    x->box.b_bogus = 1;
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_bogus = 1;
    int64_t inlets = 1, outlets = 0;
    dictionary_getlong(x->kept, S.numinlets, &inlets);
    dictionary_getlong(x->kept, S.numoutlets, &outlets);
    for (long i = 1; i < inlets && i < kMaxLets; i++)
        inlet_append(x, x, nullptr, nullptr);
    long tn = 0;
    atom *types = nullptr;
    dictionary_getatoms(x->kept, S.outlettype, &tn, &types);
    for (long i = 0; i < outlets && i < kMaxLets; i++) {
        symbol *type =
            i < tn && atom_gettype(types + i) == ATOM_SYM ? atom_getsym(types + i) : nullptr;
        outlet_append(x, nullptr, type && type != _sym_nothing ? type : nullptr);
    }
    jbox_ready(&x->box);
    return x;
}

void bogus_free(jbogus *x)
{
    jbox_free(&x->box);
    if (x->kept)
        object_free(x->kept);
    x->kept = nullptr;
}

// Messages to a placeholder are dropped: its object does not exist.
void bogus_anything(jbogus *, symbol *, long, atom *) {}

void rect_atoms(const t_rect &r, atom *a)
{
    atom_setfloat(a, r.x);
    atom_setfloat(a + 1, r.y);
    atom_setfloat(a + 2, r.width);
    atom_setfloat(a + 3, r.height);
}

long bogus_appendtodictionary(jbogus *x, t_dictionary *d)
{
    if (!d)
        return -1;
    const jpatcher_symbols &S = jpatcher_syms();
    dictionary_clone_to_existing(x->kept, d);
    atom r[4];
    rect_atoms(x->box.b_patching_rect, r);
    dictionary_appendatoms(d, _sym_patching_rect, 4, r);
    if (dictionary_hasentry(d, _sym_presentation_rect) || x->box.b_presentation) {
        rect_atoms(x->box.b_presentation_rect, r);
        dictionary_appendatoms(d, _sym_presentation_rect, 4, r);
    }
    dictionary_appendsym(d, _sym_id, x->box.b_id);
    if (x->box.b_varname != _sym_nothing)
        dictionary_appendsym(d, _sym_varname, x->box.b_varname);
    else
        dictionary_deleteentry(d, _sym_varname);
    // Counts are written back when the document had them or a cord grew them.
    int64_t kept_in = 1, kept_out = 0;
    dictionary_getlong(x->kept, S.numinlets, &kept_in);
    dictionary_getlong(x->kept, S.numoutlets, &kept_out);
    long in = jbox_getnuminlets(&x->box.b_ob), out = jbox_getnumoutlets(&x->box.b_ob);
    if (in != kept_in || dictionary_hasentry(x->kept, S.numinlets))
        dictionary_appendlong(d, S.numinlets, in);
    if (out != kept_out || dictionary_hasentry(x->kept, S.numoutlets))
        dictionary_appendlong(d, S.numoutlets, out);
    return 0;
}

}  // namespace

void jbogus_initclass(void)
{
    if (g_bogus_class)
        return;
    kivclass *c = class_new("juibogus", as_method(bogus_new), as_method(bogus_free), sizeof(jbogus),
                            nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    class_addmethod(c, as_method(bogus_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(jbox_paint_textbox), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(bogus_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_register(_sym_box, c);
    g_bogus_class = c;
}

symbol *jbogus_realclass(object *box)
{
    jbogus *x = bogus_cast(box);
    return x ? x->realclass : nullptr;
}

namespace {

// The object that takes the grown inlets and outlets: the placeholder an
// object box holds, or a box that stands as its own placeholder (a
// "juibogus", or a sub-patcher box whose file is missing and which holds
// itself until the file is found).
object *grow_target(object *box)
{
    if (object *held = jnewobj_placeholder(box))
        return held;
    if (jbogus *x = bogus_cast(box))
        return &x->box.b_ob;
    return box && jbox_isbox(box) && jbox_get_bogus(box) && jbox_get_object(box) == box ? box
                                                                                        : nullptr;
}

}  // namespace

void *jbogus_makeinlet(object *box, long index)
{
    object *target = grow_target(box);
    return target ? jnewobj_growinlet(target, index) : nullptr;
}

void *jbogus_makeoutlet(object *box, long index)
{
    object *target = grow_target(box);
    return target ? jnewobj_growoutlet(target, index) : nullptr;
}
