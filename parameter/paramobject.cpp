// The parameter object's class: creation and release, its messages and its
// attributes with the setters that keep range, type, modulation and
// visibility consistent. The attribute table below is the class's one list of
// attributes. Main thread for the setters.

#include "parameter/paramobject.h"

#include "core/internal/attranswer.h"  // the owner's value notices it ignores
#include "parameter/paramhub.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/eventcontext.h"
#include "kiv/jbox.h"
#include "kiv/sysmem.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/parameter.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Stays null until param_object_initclass has built the whole class. It doubles as the made-once
// flag there and as the guard in param_object_new, which answers null while there is no class to
// allocate from.
kivclass *g_class = nullptr;

// The text of all atoms, separated by spaces, as one symbol.
symbol *atoms_as_symbol(long argc, atom *argv)
{
    // Atoms that are neither symbol, integer nor float are skipped, and no atoms at all give the
    // empty symbol, which the name setters take as "no name". The atoms Cutoff, 2 and 0.50 become
    // "Cutoff 2 0.5"; since %g keeps six significant digits, 0.1234567 reads 0.123457.
    std::string text;
    for (long i = 0; i < argc; i++) {
        char buf[64];
        const char *piece = buf;
        switch (atom_gettype(argv + i)) {
        case ATOM_SYM:
            piece = atom_getsym(argv + i)->name;
            break;
        case ATOM_LONG:
            std::snprintf(buf, sizeof buf, "%lld", (long long)atom_getlong(argv + i));
            break;
        case ATOM_FLOAT:
            std::snprintf(buf, sizeof buf, "%g", atom_getfloat(argv + i));
            break;
        default:
            continue;
        }
        // The separator depends on the text so far and not on the atom's index, so a skipped first
        // atom leaves no leading space.
        if (!text.empty())
            text += ' ';
        text += piece;
    }
    return gensym(text.c_str());
}

bool is_number(const atom *a)
{
    return atom_gettype(a) == ATOM_LONG || atom_gettype(a) == ATOM_FLOAT;
}

long answer_atoms(long *argc, atom **argv, long n)
{
    // At least one atom is requested even for n = 0. A getter must return as soon as this answers
    // -1, before it writes through *argv.
    char alloc = 0;
    return atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc) ? -1 : 0;
}

// A loading context anywhere on this thread's chain.
bool loading_now()
{
    // The innermost context may be of another kind while a load further out is still running, so
    // the walk goes on to the end of the chain.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_CLASS_LOADING)
            return true;
    return false;
}

void set_enum_items(t_param_object *p, long argc, atom *argv)
{
    // The new list is complete before the old one is freed, so argv may even point into the old
    // list. Numbers become symbols here, so the stored items are all symbols. With no atoms or a
    // failed allocation the pointer is null and n stays 0, which keeps enum_items and enum_count
    // in agreement.
    atom *items = argc > 0 ? (atom *)sysmem_newptr(sizeof(atom) * (size_t)argc) : nullptr;
    long n = 0;
    for (long i = 0; items && i < argc; i++)
        atom_setsym(items + n++, atoms_as_symbol(1, argv + i));
    if (p->enum_items)
        sysmem_freeptr(p->enum_items);
    p->enum_items = items;
    p->enum_count = n;
}

// Setting the linear value again re-clips and re-steps it after the range,
// the steps or the type changed.
void reset_lval(t_param_object *p) { param_object_parameter_do_lval_set(p, p->lval); }

// ---- setters and getters ----

long order_set(t_param_object *p, void *, long argc, atom *argv)
{
    // An atom that is not an integer is ignored without an error, and the old order stays.
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG)
        p->order = (long)atom_getlong(argv);
    return 0;
}

long longname_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    // Several atoms make one name, so an unquoted "Filter Cutoff" works. An empty result keeps the
    // present name.
    symbol *name = atoms_as_symbol(argc, argv);
    if (name != _sym_nothing) {
        p->longname = name;
        // Linked names: the box takes the new name; the guard keeps its
        // varname notification from renaming the parameter back.
        object *box = p->linknames ? param_object_owner_box(p) : nullptr;
        // The comparison skips a box that already has this name, so no needless scripting name
        // change is sent out.
        if (box && jbox_get_varname(box) != name) {
            p->rename_guard = 1;
            jbox_set_varname(box, name);
            p->rename_guard = 0;
        }
    }
    // The parameter counts as unregistered from here on: lval_set ignores values and initial_set
    // also writes the current blob value while this is 0.
    p->initialized = 0;
    // Registration under the new name happens on the main thread, or at
    // "loadbang_parameter" while the patcher is being read.
    if (!loading_now() && p->load_qelem) {
        p->load_queued = 1;
        qelem_set(p->load_qelem);
    }
    return 0;
}

long shortname_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    symbol *name = atoms_as_symbol(argc, argv);
    if (name != _sym_nothing)
        p->shortname = name;
    return 0;
}

long invisible_apply(t_param_object *p, long v)
{
    // Also run by type_set with the unchanged setting, because a new type can rule out the
    // automated state. That step goes one way: a Float turned into a Blob drops from automated to
    // stored, and turning it back into a Float leaves it stored.
    v = std::clamp(v, 0L, 2L);
    if (p->type >= PARAM_TYPE_BLOB && v == PARAM_VISIBLE_AUTOMATED)
        v = PARAM_VISIBLE_STORED;  // a Blob or File is never automated
    p->invisible = (char)v;
    // The owner's mapping index can be edited only while the parameter is fully visible, that is
    // when v is 0.
    if (p->owner)
        object_attr_setdisabled(p->owner, S("_parameter_mapping_index"), v != 0);
    return 0;
}

long type_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    long t = std::clamp((long)atom_getlong(argv), 0L, 4L);
    p->type = (int32_t)t;
    // Only the linear limits follow the type; mmin and mmax are left alone. A Float of 0 to 127
    // turned into an Enum of four items gets limits 0 and 3, and turning it back finds 0 and 127
    // again.
    if (t == PARAM_TYPE_FLOAT || t == PARAM_TYPE_INT) {
        p->lmin = p->mmin;
        p->lmax = p->mmax;
    } else if (t == PARAM_TYPE_ENUM) {
        p->lmin = 0;
        p->lmax = p->enum_count > 0 ? (double)(p->enum_count - 1) : 0;
    }
    // Must come after the limits above, against which the value is fitted. A Blob or File has no
    // linear value to fit.
    if (t <= PARAM_TYPE_ENUM)
        reset_lval(p);
    invisible_apply(p, p->invisible);
    if (p->owner && p->value_attr)
        param_object_refresh_owner_attrs(p);
    return 0;
}

long mmax_apply(t_param_object *p, double v)
{
    // An Int spans at most 255 steps, and the bound being set gives way, not the other one: with
    // mmin at 0, a request for 1000 becomes 255.
    if (p->type == PARAM_TYPE_INT)
        v = std::min(v, p->mmin + 255);
    p->mmax = v;
    // The stored automation value is pulled down with the bound, so it does not stay above the new
    // maximum.
    p->automation_value = std::min(p->automation_value, v);
    p->lmax = v;
    // The value is set again only if the new range would change it, so widening the range around a
    // value that still fits does not cause another set.
    if (p->lval != param_object_clip_and_step(p, p->lval))
        reset_lval(p);
    return 0;
}

long mmin_apply(t_param_object *p, double v)
{
    // The mirror of mmax_apply: with mmax at 500, a request for 0 on an Int becomes 245, so that
    // the span stays 255.
    if (p->type == PARAM_TYPE_INT)
        v = std::max(v, p->mmax - 255);
    p->mmin = v;
    p->automation_value = std::max(p->automation_value, v);
    p->lmin = v;
    if (p->lval != param_object_clip_and_step(p, p->lval))
        reset_lval(p);
    return 0;
}

// A NaN or infinite bound would spread into every value clipped against it,
// so such a bound is refused with a console line and the old range kept.
bool finite_bounds(t_param_object *p, const char *attr, long argc, const atom *argv)
{
    // Only float atoms are tested, since an integer cannot be NaN or infinite. One bad atom
    // refuses the whole request, so range_set and modrange_set do not take over half a range.
    for (long i = 0; i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_FLOAT && !std::isfinite(atom_getfloat(argv + i))) {
            // The line is reported on the owner, the object a user can see in the patcher, or on
            // the parameter itself once there is no owner.
            object_error(p->owner ? p->owner : &p->ob, "%s: a range bound must be a finite number",
                         attr);
            return false;
        }
    return true;
}

long mmin_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !finite_bounds(p, "parameter_mmin", 1, argv))
        return 0;
    return mmin_apply(p, atom_getfloat(argv));
}

long mmax_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !finite_bounds(p, "parameter_mmax", 1, argv))
        return 0;
    return mmax_apply(p, atom_getfloat(argv));
}

long mmin_get(t_param_object *p, void *, long *argc, atom **argv)
{
    if (answer_atoms(argc, argv, 1))
        return -1;
    // An Enum answers with item indexes and not with the kept mmin, which belongs to the numeric
    // types; mmax_get does the same, so four items read as 0 and 3.
    if (p->type == PARAM_TYPE_ENUM)
        atom_setlong(*argv, 0);
    else
        atom_setfloat(*argv, p->mmin);
    return 0;
}

long mmax_get(t_param_object *p, void *, long *argc, atom **argv)
{
    if (answer_atoms(argc, argv, 1))
        return -1;
    if (p->type == PARAM_TYPE_ENUM)
        atom_setlong(*argv, p->enum_count - 1);
    else
        atom_setfloat(*argv, p->mmax);
    return 0;
}

long enum_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    // More than 256 items are cut off silently.
    set_enum_items(p, std::min(argc, 256L), argv);
    atom t;
    atom_setlong(&t, p->type);
    // Running the setter with the unchanged type brings lmax and the value in line with the new
    // item count. Going from four items to two lowers lmax from 3 to 1, and a value of 3 is then
    // set again against that limit.
    return type_set(p, nullptr, 1, &t);
}

long enum_get(t_param_object *p, void *, long *argc, atom **argv)
{
    // An empty list is a successful answer of zero atoms. Nothing is allocated and *argv is not
    // touched, so the caller has to look at argc first.
    if (p->enum_count == 0) {
        *argc = 0;
        return 0;
    }
    if (answer_atoms(argc, argv, p->enum_count))
        return -1;
    for (long i = 0; i < p->enum_count; i++)
        (*argv)[i] = p->enum_items[i];
    return 0;
}

long range_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 2)
        return 0;
    // For an Enum the "range" is its list of items, so this branch comes before the number checks,
    // which would turn away symbols.
    if (p->type == PARAM_TYPE_ENUM)
        return enum_set(p, nullptr, argc, argv);
    if (!is_number(argv) || !is_number(argv + 1) || !finite_bounds(p, "parameter_range", 2, argv))
        return 0;
    // The bounds may come in either order. For an Int the lower one is kept and the upper one cut
    // to the 255 span: 1000 and 10 give 10 to 265.
    if (p->type == PARAM_TYPE_FLOAT) {
        double a = atom_getfloat(argv), b = atom_getfloat(argv + 1);
        p->mmin = std::min(a, b);
        p->mmax = std::max(a, b);
    } else if (p->type == PARAM_TYPE_INT) {
        long a = (long)atom_getlong(argv), b = (long)atom_getlong(argv + 1);
        long lo = std::min(a, b);
        p->mmin = (double)lo;
        p->mmax = (double)std::min(std::max(a, b), lo + 255);
    } else {
        return 0;
    }
    // Both fields are already written, because each apply function measures the Int span against
    // the other bound. Going from 1000..1100 to 0..127 with the old mmax still in place,
    // mmin_apply would turn 0 into 845. The calls then carry the bounds over to the linear limits,
    // the automation value and the current value.
    mmin_apply(p, p->mmin);
    mmax_apply(p, p->mmax);
    return 0;
}

long range_get(t_param_object *p, void *, long *argc, atom **argv)
{
    // The answer has the shape range_set accepts: two floats, two integers or the item list. A
    // Blob or File has no range and answers zero atoms.
    switch (p->type) {
    case PARAM_TYPE_FLOAT:
        if (answer_atoms(argc, argv, 2))
            return -1;
        atom_setfloat(*argv, p->mmin);
        atom_setfloat(*argv + 1, p->mmax);
        return 0;
    case PARAM_TYPE_INT:
        if (answer_atoms(argc, argv, 2))
            return -1;
        atom_setlong(*argv, (int64_t)p->mmin);
        atom_setlong(*argv + 1, (int64_t)p->mmax);
        return 0;
    case PARAM_TYPE_ENUM:
        return enum_get(p, nullptr, argc, argv);
    default:
        *argc = 0;
        return 0;
    }
}

long lval_set(t_param_object *p, void *, long argc, atom *argv)
{
    // Values that arrive before registration are dropped, not kept for later.
    if (argc > 0 && p->initialized)
        param_object_parameter_lval_setter(p, atom_getfloat(argv));
    return 0;
}

// The attributes kept by the owner's "valueof": its value, the box's
// scripting name and whether the inspector edits the initial value.
long owner_value_get(t_param_object *p, void *, long *argc, atom **argv)
{
    // Without an owner or its "valueof" attribute the answer is empty but still a success, so a
    // placeholder can be queried without an error.
    if (!p->owner || !p->value_attr) {
        *argc = 0;
        return 0;
    }
    return object_attr_getvalueof(p->owner, S("valueof"), argc, argv);
}

long owner_value_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (p->owner && p->value_attr)
        object_attr_setvalueof(p->owner, S("valueof"), argc, argv);
    return 0;
}

long value_sub_get(t_param_object *p, t_attr *a, long *argc, atom **argv)
{
    if (!p->value_attr) {
        *argc = 0;
        return 0;
    }
    // One getter serves both rows of kOwnerAttrs: the name of the attribute being read selects the
    // attribute of the same name on the owner's "valueof".
    return object_attr_getvalueof(p->value_attr, a->name, argc, argv);
}

long value_sub_set(t_param_object *p, t_attr *a, long argc, atom *argv)
{
    if (p->value_attr)
        object_attr_setvalueof(p->value_attr, a->name, argc, argv);
    return 0;
}

long modmode_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    long m = std::clamp((long)atom_getlong(argv), 0L, 4L);
    // An Int knows only absolute modulation, and an Enum, Blob or File none. A mode that does not
    // suit the type becomes "none" without an error.
    if (p->type == PARAM_TYPE_INT && m != PARAM_MOD_ABSOLUTE)
        m = PARAM_MOD_NONE;
    else if (p->type >= PARAM_TYPE_ENUM)
        m = PARAM_MOD_NONE;
    p->modmode = (int32_t)m;
    // The modulation range means something only in absolute mode, so the owner's attribute for it
    // is disabled in the others.
    if (p->owner)
        object_attr_setdisabled(p->owner, S("_parameter_modrange"), m != PARAM_MOD_ABSOLUTE);
    // A value left from the old mode would mean something else in the new one, so modulation
    // starts over: at 1 for unipolar, at 0 otherwise, and with no ramp under way.
    p->modulation_value = m == PARAM_MOD_UNIPOLAR ? 1.0 : 0.0;
    p->mod_ramp_rate = 0;
    return 0;
}

long modmode_get(t_param_object *p, void *, long *argc, atom **argv)
{
    if (answer_atoms(argc, argv, 1))
        return -1;
    // type_set does not touch modmode, so the stored mode may not fit the present type. It then
    // reads as 0, yet it is kept and shows again when the type goes back to Float.
    bool shown = p->type == PARAM_TYPE_FLOAT ||
                 (p->type == PARAM_TYPE_INT && p->modmode == PARAM_MOD_ABSOLUTE);
    atom_setlong(*argv, shown ? p->modmode : 0);
    return 0;
}

long modrange_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 2 || !is_number(argv) || !is_number(argv + 1) ||
        !finite_bounds(p, "parameter_modrange", 2, argv))
        return 0;
    // The bounds are sorted, so 5 and -3 give modmin -3 and modmax 5. Unlike mmin and mmax they do
    // not affect the current value.
    double a = atom_getfloat(argv), b = atom_getfloat(argv + 1);
    p->modmin = std::min(a, b);
    p->modmax = std::max(a, b);
    return 0;
}

long modrange_get(t_param_object *p, void *, long *argc, atom **argv)
{
    if (answer_atoms(argc, argv, 2))
        return -1;
    atom_setfloat(*argv, p->modmin);
    atom_setfloat(*argv + 1, p->modmax);
    return 0;
}

long initial_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    // There are three sources: an atom array is cloned, a dictionary is cloned and wrapped in an
    // array of one atom, and plain atoms are copied. Of plain atoms a Float, Int or Enum takes
    // only the first; a Blob or File takes them all.
    t_atomarray *v = nullptr;
    object *o = atom_gettype(argv) == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    if (o && object_classname(o) == _sym_atomarray) {
        v = atomarray_clone((t_atomarray *)o);
    } else if (o && object_classname(o) == _sym_dictionary) {
        // The initial value holds a dictionary of its own.
        atom copy;
        atom_setobj(&copy, object_clone(o));
        v = atomarray_new(1, &copy);
        if (v)
            atomarray_flags(v, 1);
    } else {
        v = atomarray_new(p->type <= PARAM_TYPE_ENUM ? 1 : argc, argv);
    }
    // Freed only after the new value is built, so the caller may pass in the very array that is
    // being replaced.
    if (p->initial_value)
        atomarray_free(p->initial_value);
    p->initial_value = v;
    // Before registration there is no value yet, so the initial one serves as the current one too.
    // It is a duplicate because param_object_free releases the two arrays separately.
    if (!p->initialized && v) {
        if (p->blob_value)
            atomarray_free(p->blob_value);
        p->blob_value = atomarray_duplicate(v);
    }
    return 0;
}

long initial_get(t_param_object *p, void *, long *argc, atom **argv)
{
    long n = p->initial_value ? atomarray_getsize(p->initial_value) : 0;
    if (n == 0) {
        *argc = 0;
        return 0;
    }
    if (answer_atoms(argc, argv, n))
        return -1;
    for (long i = 0; i < n; i++)
        atomarray_getindex(p->initial_value, i, *argv + i);
    return 0;
}

long initial_enable_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    // Turning it off leaves the stored initial value alone. Sending 1 while it is already on takes
    // the present value once more.
    p->initial_enable = atom_getlong(argv) != 0;
    // Turning it on takes the owner's present value as the initial one.
    if (p->initial_enable && p->initialized && p->owner)
        object_parameter_current_to_initial(p->owner);
    return 0;
}

long unitstyle_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    p->unitstyle = (int32_t)std::clamp((long)atom_getlong(argv), 0L, 10L);
    if (p->owner) {
        // The units text can be edited only for a custom style on a Float or Int. The text itself
        // is kept when the style changes.
        bool custom = p->unitstyle == PARAM_UNIT_CUSTOM &&
                      (p->type == PARAM_TYPE_FLOAT || p->type == PARAM_TYPE_INT);
        object_attr_setdisabled(p->owner, S("_parameter_units"), !custom);
    }
    return 0;
}

long steps_set(t_param_object *p, void *, long argc, atom *argv)
{
    // Without an owner and its "valueof" the request is dropped, not stored. Negative counts
    // become 0.
    if (argc < 1 || !p->owner || !p->value_attr)
        return 0;
    p->steps = std::max(0L, (long)atom_getlong(argv));
    reset_lval(p);
    return 0;
}

long units_set(t_param_object *p, void *, long argc, atom *argv)
{
    // Unlike the two names, the units can be cleared: no atoms give the empty symbol.
    p->units = argc > 0 ? atoms_as_symbol(argc, argv) : _sym_nothing;
    return 0;
}

long invisible_set(t_param_object *p, void *, long argc, atom *argv)
{
    return argc > 0 ? invisible_apply(p, (long)atom_getlong(argv)) : 0;
}

long invisible_get(t_param_object *p, void *, long *argc, atom **argv)
{
    if (answer_atoms(argc, argv, 1))
        return -1;
    long v = p->invisible;
    if (p->type >= PARAM_TYPE_BLOB && v < PARAM_VISIBLE_HIDDEN)
        v = PARAM_VISIBLE_STORED;
    atom_setlong(*argv, v);
    return 0;
}

long type_enable_set(t_param_object *p, t_attr *a, long argc, atom *argv)
{
    if (argc < 1)
        return 0;
    // The cache keeps the last setting for the time when there is no "valueof" to ask. While the
    // owner is there, type_enable_get reads the live attribute instead.
    p->type_enable_cache = (char)std::clamp((long)atom_getlong(argv), 0L, 2L);
    if (p->owner && p->value_attr)
        object_attr_setvalueof(p->value_attr, a->name, argc, argv);
    return 0;
}

long type_enable_get(t_param_object *p, t_attr *a, long *argc, atom **argv)
{
    if (p->owner && p->value_attr)
        return object_attr_getvalueof(p->value_attr, a->name, argc, argv);
    if (answer_atoms(argc, argv, 1))
        return -1;
    atom_setlong(*argv, p->type_enable_cache);
    return 0;
}

long mapping_index_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_LONG)
        return -1;
    const long index = (long)atom_getlong(argv);
    // Index 0 skips the duplicate check. Another index already in use only causes a warning: it is
    // stored all the same, so indexes are not guaranteed to be unique. The result comes back
    // through the address of exists, which starts at 0 so that an unanswered message counts as
    // "not in use".
    if (index != 0 && p->initialized)
        if (t_param_hub *hub = param_object_gethub(p)) {
            long exists = 0;
            object_method(&hub->ob, S("automappingindexexists"), (void *)(intptr_t)index, &exists);
            if (exists)
                object_warn(p->owner ? p->owner : &p->ob, "Automapping index exists.");
        }
    p->mapping_index = index;
    return 0;
}

long fileref_path_set(t_param_object *p, void *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return 0;
    p->fileref_path = atom_getsym(argv);
    return 0;
}

// ---- messages ----

void notify_clients(t_param_object *p, const char *msg, void *data)
{
    // The count spares the notification when no client has signed up. It is a plain counter, so a
    // client has to match its "parameter_autoclient_add" with exactly one remove; a surplus remove
    // would silence the clients that are left.
    if (p->autoclient_count > 0)
        object_notify(p, S(msg), data);
}

void param_automate(t_param_object *p, void *data) { notify_clients(p, "param_automate", data); }
void param_modulate(t_param_object *p, void *data) { notify_clients(p, "param_modulate", data); }
void autoclient_add(t_param_object *p) { p->autoclient_count++; }
void autoclient_remove(t_param_object *p) { p->autoclient_count--; }

// The owner's going leaves a placeholder that outputs nothing and keeps the
// owner's last value for a successor: the placeholder is made first, while
// "valueof" still reads the owner. Then its clock goes, while the scheduler it
// runs on (the owner's patcher's) still exists (a successor's registration
// makes a new one), and "valueof" leaves the registry, so that the release of
// the owner's attribute table does not take the registry's lock inside its
// own.
long owner_notify(t_param_object *p, symbol *s, symbol *msg, void *sender, void *data)
{
    // The owner's own "valueof" changes on every value change; of the
    // owner's attributes only its scripting name means anything here.
    if (msg == _sym_attr_modified && data && data == p->value_attr)
        return 0;
    // Read before param_object_notify runs, since that call may clear p->owner while the clean-up
    // below still needs the pointer.
    object *owner = p->owner;
    // The parameter listens to its patcher as well, so a "free" counts only when the owner itself
    // is the sender.
    const bool owner_going = msg == _sym_free && sender && sender == owner;
    long r = param_object_notify(p, s, msg, sender, data);
    if (owner_going) {
        if (p->speedlim_clock) {
            object_free(p->speedlim_clock);
            p->speedlim_clock = nullptr;
        }
        if (p->value_attr) {
            object_detach_byptr(owner, p->value_attr);
            object_unregister(p->value_attr);
            // The setters and getters above test this pointer before they use the attribute, so it
            // must not outlive the unregistering.
            p->value_attr = nullptr;
        }
    }
    return r;
}

// A registration queued by a rename (paramregister.cpp).
void loadfn(t_param_object *p) { param_object_loadfn(p); }

// ATOM_CANT marks messages that are called directly with C arguments and cannot be typed by a
// user. The "notify" entry is what brings the attachments made in param_object_new to
// owner_notify.
const class_methodentry kMethods[] = {
    {"param_automate", as_method(param_automate), ATOM_CANT},
    {"param_modulate", as_method(param_modulate), ATOM_CANT},
    {"parameter_autoclient_add", as_method(autoclient_add), ATOM_CANT},
    {"parameter_autoclient_remove", as_method(autoclient_remove), ATOM_CANT},
    {"notify", as_method(owner_notify), ATOM_CANT},
};

// The attribute table: name, type, flags, getter, setter, field.
struct AttrRow {
    const char *name;
    const char *type;
    long flags;
    method get;
    method set;
    long offset;
};

// An attribute built on an offset reads and writes the field's memory directly, so the type text
// in a row must match the field's C type: "char" on a wider field would touch only one of its
// bytes.
#define F(field) (long)offsetof(t_param_object, field)
const long kHidden = ATTR_FLAG_NOUSERGET | ATTR_FLAG_NOUSERSET;
const long kReadonly = ATTR_FLAG_NOUSERSET;

// Where getter and setter are null the field is read or written as it is, with no clipping and no
// follow-up. A field whose change has to reach other fields or the owner needs a setter here.
const AttrRow kAttrs[] = {
    {"parameter_order", "long", 0, nullptr, as_method(order_set), F(order)},
    {"parameter_index", "long", kHidden, nullptr, nullptr, F(index)},
    {"parameter_linknames", "char", 0, nullptr, nullptr, F(linknames)},
    {"parameter_longname", "symbol", 0, nullptr, as_method(longname_set), F(longname)},
    {"parameter_shortname", "symbol", 0, nullptr, as_method(shortname_set), F(shortname)},
    {"parameter_type", "int32", 0, nullptr, as_method(type_set), F(type)},
    {"parameter_mmin", "float64", 0, as_method(mmin_get), as_method(mmin_set), F(mmin)},
    {"parameter_mmax", "float64", 0, as_method(mmax_get), as_method(mmax_set), F(mmax)},
    {"parameter_lmin", "float64", 0, nullptr, nullptr, F(lmin)},
    {"parameter_lmax", "float64", 0, nullptr, nullptr, F(lmax)},
    {"parameter_lval", "float64", 0, nullptr, as_method(lval_set), F(lval)},
    {"parameter_modmode", "int32", 0, as_method(modmode_get), as_method(modmode_set), F(modmode)},
    {"parameter_modmin", "float64", 0, nullptr, nullptr, F(modmin)},
    {"parameter_modmax", "float64", 0, nullptr, nullptr, F(modmax)},
    {"parameter_initial_enable", "char", 0, nullptr, as_method(initial_enable_set),
     F(initial_enable)},
    {"parameter_unitstyle", "int32", 0, nullptr, as_method(unitstyle_set), F(unitstyle)},
    {"parameter_exponent", "float64", 0, nullptr, nullptr, F(exponent)},
    {"parameter_steps", "long", 0, nullptr, as_method(steps_set), F(steps)},
    {"parameter_speedlim", "float64", 0, nullptr, nullptr, F(speedlim)},
    {"parameter_defer", "char", 0, nullptr, nullptr, F(defer)},
    {"parameter_units", "symbol", 0, nullptr, as_method(units_set), F(units)},
    {"parameter_info", "symbol", 0, nullptr, nullptr, F(info)},
    {"parameter_bogus", "int32", 0, nullptr, nullptr, F(bogus)},
    {"parameter_focus", "char", 0, nullptr, nullptr, F(focus)},
    {"parameter_annotation_name", "symbol", 0, nullptr, nullptr, F(annotation_name)},
    {"parameter_invisible", "char", 0, as_method(invisible_get), as_method(invisible_set),
     F(invisible)},
    {"parameter_type_enable", "char", 0, as_method(type_enable_get), as_method(type_enable_set),
     F(type_enable_cache)},
    {"parameter_automation_value", "float64", 0, nullptr, nullptr, F(automation_value)},
    {"parameter_modulation_value", "float64", 0, nullptr, nullptr, F(modulation_value)},
    {"parameter_automation_state", "int32", 0, nullptr, nullptr, F(automation_state)},
    {"parameter_dirty", "char", 0, nullptr, nullptr, F(dirty)},
    {"parameter_assignment_text_midi", "symbol", 0, nullptr, nullptr, F(assignment_text_midi)},
    {"parameter_assignment_text_key", "symbol", 0, nullptr, nullptr, F(assignment_text_key)},
    {"parameter_assignment_text_macro", "symbol", 0, nullptr, nullptr, F(assignment_text_macro)},
    {"parameter_learning_mode", "int32", kReadonly, nullptr, nullptr, F(learning_mode)},
    {"parameter_mapping_index", "long", 0, nullptr, as_method(mapping_index_set), F(mapping_index)},
    {"parameter_fileref_path", "symbol", kReadonly, nullptr, as_method(fileref_path_set),
     F(fileref_path)},
    {"parameter_fileref_displaypath", "symbol", kReadonly, nullptr, nullptr,
     F(fileref_displaypath)},
    {"parameter_fileref_displayname", "symbol", kReadonly, nullptr, nullptr,
     F(fileref_displayname)},
};
#undef F

// Array attributes: kept by their own getter and setter, no field.
struct ArrayRow {
    const char *name;
    method get;
    method set;
};

// These answers vary in length or are put together from several fields, so a single offset cannot
// describe them.
const ArrayRow kArrayAttrs[] = {
    {"parameter_enum", as_method(enum_get), as_method(enum_set)},
    {"parameter_range", as_method(range_get), as_method(range_set)},
    {"parameter_modrange", as_method(modrange_get), as_method(modrange_set)},
    {"parameter_initial", as_method(initial_get), as_method(initial_set)},
    {"parameter_mval", as_method(owner_value_get), as_method(owner_value_set)},
};

// Attributes of one value kept by the owner's "valueof".
const AttrRow kOwnerAttrs[] = {
    {"parameter_scriptname", "symbol", 0, as_method(value_sub_get), as_method(value_sub_set), 0},
    {"parameter_initial_editable", "char", 0, as_method(value_sub_get), as_method(value_sub_set),
     0},
};

}  // namespace

t_param_object *param_object_new(object *owner)
{
    if (!owner || !g_class)
        return nullptr;
    auto *p = (t_param_object *)object_alloc(g_class);
    if (!p)
        return nullptr;
    // The fields not set here rely on the allocation being zeroed: the minimums are 0, the
    // pointers null, and zeroed memory is a free lock.
    p->owner = owner;
    // 0 is a valid host index, so "no index" needs a value of its own.
    p->index = -1;
    p->longname = p->shortname = p->units = p->info = _sym_nothing;
    p->annotation_name = p->registry_name = _sym_nothing;
    p->assignment_text_midi = p->assignment_text_key = p->assignment_text_macro = _sym_nothing;
    p->fileref_path = p->fileref_displaypath = p->fileref_displayname = _sym_nothing;
    p->saved_boxpath = _sym_nothing;
    p->mmax = p->lmax = p->modmax = 127;
    p->unitstyle = PARAM_UNIT_NATIVE;
    p->exponent = 1.0;
    p->speedlim = 1.0;
    p->restored = 1;
    p->output_busy.store(0);
    p->defer_pending.store(0);
    // The clock and queue elements run on the owner's scheduler.
    p->scheduler = scheduler_fromobject(owner);
    // Stored before the queue elements are made, because qelem_new is handed only p.
    object_obex_store(p, S("#S"), (object *)p->scheduler);
    p->defer_qelem = qelem_new(p, as_method(param_object_deferq));
    p->load_qelem = qelem_new(p, as_method(loadfn));
    object_register(_sym_nobox, symbol_unique(), p);
    // The two attachments run in opposite directions: here the owner becomes a client of the
    // parameter, below the parameter becomes a client of the owner. param_object_free has to undo
    // both.
    object_attach_byptr(owner, p);
    // The owner's "free" turns the parameter into a placeholder.
    object_attach_byptr_register(p, owner, _sym_nobox);
    object *patcher = nullptr;
    object_obex_lookup(owner, _sym_pound_P, &patcher);
    if (patcher)
        object_attach_byptr(p, patcher);
    // Null when the owner is in no patcher; the free function then skips the detaching.
    p->holder = patcher;
    return p;
}

void param_object_free(t_param_object *p)
{
    // Comes first, while the names and the owner are still in place for finding the registry
    // entry.
    param_object_unregister(p);
    if (p->speedlim_clock)
        object_free(p->speedlim_clock);
    // The clock and both queue elements go before the value memory, so that no pending task can
    // run on a parameter that is half taken down.
    if (p->defer_qelem)
        qelem_free(p->defer_qelem);
    if (p->load_qelem)
        qelem_free(p->load_qelem);
    // A placeholder may have outlived its owner, so the links to the owner are undone only if
    // there still is one.
    if (p->owner) {
        attrtable_drophotquiet(p->owner, &p->ob);
        object_detach_byptr(p->owner, p);
        object_detach_byptr(p, p->owner);
        object_obex_chuck(p->owner, S("_parameter"));
    }
    if (p->holder)
        object_detach_byptr(p, p->holder);
    object_unregister(p);
    // The item list and the initial, saved and blob values are separate allocations owned by the
    // parameter, so each is released on its own.
    if (p->enum_items)
        sysmem_freeptr(p->enum_items);
    if (p->initial_value)
        atomarray_free(p->initial_value);
    if (p->saved_value)
        sysmem_freeptr(p->saved_value);
    if (p->blob_value)
        atomarray_free(p->blob_value);
}

void param_object_initclass(void)
{
    // A second call returns at once, so the class is built and registered only once.
    if (g_class)
        return;
    kivclass *c =
        class_new("param_object", as_method(param_object_new), as_method(param_object_free),
                  sizeof(t_param_object), nullptr, ATOM_CANT, 0);
    class_obexoffset_set(c, (long)offsetof(t_param_object, obex));
    class_addmethods(c, kMethods);
    for (const AttrRow &r : kAttrs)
        class_addattr(
            c, (object *)attr_offset_new(r.name, gensym(r.type), r.flags, r.get, r.set, r.offset));
    for (const ArrayRow &r : kArrayAttrs)
        class_addattr(c, (object *)attribute_new(r.name, _sym_atom, 0, r.get, r.set));
    for (const AttrRow &r : kOwnerAttrs)
        class_addattr(c, (object *)attribute_new(r.name, gensym(r.type), r.flags, r.get, r.set));
    // The hub owns the focus and the file reference's display texts.
    for (const char *name :
         {"parameter_focus", "parameter_fileref_displaypath", "parameter_fileref_displayname"})
        class_attr_addattr_parse(c, S(name), "readonly", _sym_long, 0, "1");
    class_register(_sym_nobox, c);
    // Set last, so that param_object_new cannot allocate from a class whose attributes are still
    // being added.
    g_class = c;
}
