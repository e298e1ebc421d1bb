// The patch cord's state as attributes: where it starts and ends, its bend
// points, whether its end is still loose, its neighbours in the cord list
// and its kernel ends, all read-only; the alignment and edit flags the
// editor sets; and the "pulsate" message the views read. Main thread only.

#include "jpatcherlib/document/jpatchline_internal.h"
#include "jpatcherlib/document/jpatcher.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/jpatcher_views.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using Getter = long (*)(jpatchline_record *, std::vector<atom> &);

// Copies the values a getter gathered into the caller's argc and argv, and is reached only after
// that getter succeeded.
long answer(std::vector<atom> &values, long *argc, atom **argv)
{
    char alloc = 0;
    long n = (long)values.size();
    // An empty list still requests one atom, so the allocation never asks for size zero; argc is
    // set to the true count afterwards, 0 in that case.
    if (atom_alloc_array(n > 0 ? n : 1, argc, argv, &alloc))
        return -1;
    for (long i = 0; i < n; i++)
        (*argv)[i] = values[(size_t)i];
    *argc = n;
    return 0;
}

// With single set, each coordinate passes through float and back, so 0.1 comes out as about
// 0.100000001; without it the double is kept. The same end can therefore differ in its last digits
// between "allpoints" and "startpoint".
void push_point(std::vector<atom> &values, double x, double y, bool single)
{
    atom a;
    atom_setfloat(&a, single ? (double)(float)x : x);
    values.push_back(a);
    atom_setfloat(&a, single ? (double)(float)y : y);
    values.push_back(a);
}

long get_startpoint(jpatchline_record *x, std::vector<atom> &v)
{
    double px = 0, py = 0;
    // A failed lookup fails the whole read, so a caller never takes the initial 0, 0 for a real
    // position.
    if (jpatchline_getstartpoint(&x->ob, &px, &py) != 0)
        return -1;
    push_point(v, px, py, false);
    return 0;
}

long get_endpoint(jpatchline_record *x, std::vector<atom> &v)
{
    double px = 0, py = 0;
    if (jpatchline_getendpoint(&x->ob, &px, &py) != 0)
        return -1;
    push_point(v, px, py, false);
    return 0;
}

long get_nummidpoints(jpatchline_record *x, std::vector<atom> &v)
{
    atom a;
    atom_setlong(&a, x->nummidpoints);
    v.push_back(a);
    return 0;
}

// The start point (with a source), the bend points, the end point (with a
// destination), each value at single precision.
long get_allpoints(jpatchline_record *x, std::vector<atom> &v)
{
    // An end that is loose or can't be located is left out and the read still succeeds, so the
    // list alone doesn't tell which ends are in it. Two bend points with both ends give 8 values,
    // and so do three bend points with one end; "nummidpoints" separates the two.
    double px = 0, py = 0;
    if (x->box1 && jpatchline_getstartpoint(&x->ob, &px, &py) == 0)
        push_point(v, px, py, true);
    for (long i = 0; i < x->nummidpoints; i++)
        push_point(v, x->midpoints[2 * i], x->midpoints[2 * i + 1], true);
    if (x->box2 && jpatchline_getendpoint(&x->ob, &px, &py) == 0)
        push_point(v, px, py, true);
    return 0;
}

// Looks at the destination only: a cord whose start is loose but whose end is plugged in answers
// 0.
long get_pending(jpatchline_record *x, std::vector<atom> &v)
{
    atom a;
    atom_setlong(&a, x->box2 ? 0 : 1);
    v.push_back(a);
    return 0;
}

// Pushes exactly one atom even for a null object, so "inlet" on an unconnected cord answers one
// value rather than an empty list.
long get_object(object *o, std::vector<atom> &v)
{
    atom a;
    atom_setobj(&a, o);
    v.push_back(a);
    return 0;
}

long get_nextline(jpatchline_record *x, std::vector<atom> &v)
{
    return get_object(jpatchline_get_nextline(&x->ob), v);
}
long get_inlet(jpatchline_record *x, std::vector<atom> &v)
{
    return get_object((object *)x->inlet, v);
}
long get_outlet(jpatchline_record *x, std::vector<atom> &v)
{
    return get_object((object *)x->outlet, v);
}

long get_colorattrname(jpatchline_record *, std::vector<atom> &v)
{
    atom a;
    atom_setsym(&a, gensym("patchlinecolor"));
    v.push_back(a);
    return 0;
}

// One getter per attribute; the attribute's name finds it.
struct StateAttr {
    const char *name, *type;
    Getter get;
};

// Both registration and lookup walk this table, so a new row is enough to add a read-only
// attribute. Names must be unique, since the first match wins, and the type must suit the atoms
// its getter pushes.
const StateAttr kState[] = {
    {"startpoint", "float64", get_startpoint},
    {"endpoint", "float64", get_endpoint},
    {"nummidpoints", "long", get_nummidpoints},
    {"allpoints", "float64", get_allpoints},
    {"pending", "char", get_pending},
    {"nextline", "object", get_nextline},
    {"inlet", "object", get_inlet},
    {"outlet", "object", get_outlet},
    {"colorattrname", "symbol", get_colorattrname},
};

// Serves every row of the table, telling them apart by the attribute's name; gensym returns one
// symbol per string, so comparing pointers is enough.
long state_get(jpatchline_record *x, t_attr *attr, long *argc, atom **argv)
{
    for (const StateAttr &s : kState)
        if (attr && attr->name == gensym(s.name)) {
            // Gathered locally first, so a getter that fails leaves argc and argv untouched.
            std::vector<atom> values;
            if (s.get(x, values) != 0)
                return -1;
            return answer(values, argc, argv);
        }
    return -1;
}

// Rejects every write with an error, whatever the arguments.
long state_refuse(jpatchline_record *, void *, long, atom *) { return -1; }

long set_editactive(jpatchline_record *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    char on = atom_getlong(argv) ? 1 : 0;
    // The value is already reduced to 0 or 1, so setting 1 and then 5 notifies once. The notice
    // names the color because the flag changes how a selected cord is drawn.
    if (on != x->editactive) {
        x->editactive = on;
        jpatcher_linenotify(x->patcher, &x->ob, _sym_color);
    }
    return 0;
}

// Notifies on every message, even when the value stays the same, and stores first so that a view
// reading the field in response sees the new value.
void pulsate_msg(jpatchline_record *x, long on)
{
    x->pulsate = on ? 1 : 0;
    jpatcher_linenotify(x->patcher, &x->ob, _sym_pulsate);
}

}  // namespace

void jpatchline_addstateattributes(kivclass *c)
{
    for (const StateAttr &s : kState)
        class_addattr(c, (object *)attribute_new(s.name, gensym(s.type), ATTR_FLAG_NOSET,
                                                 as_method(state_get), as_method(state_refuse)));
    // The two alignment flags have no accessors of their own: a write only stores the flag, and
    // bend points move when jpatchline_dostraighten next reads it.
    symbol *chr = _sym_char;
    class_addattr(c, (object *)attr_offset_new("straightstart", chr, 0, nullptr, nullptr,
                                               (long)offsetof(jpatchline_record, straightstart)));
    class_addattr(c, (object *)attr_offset_new("straightend", chr, 0, nullptr, nullptr,
                                               (long)offsetof(jpatchline_record, straightend)));
    // Reads go straight to the field, while writes pass through set_editactive so that the views
    // hear of a change.
    class_addattr(c, (object *)attr_offset_new("editactive", chr, 0, nullptr,
                                               as_method(set_editactive),
                                               (long)offsetof(jpatchline_record, editactive)));
    class_addmethod(c, as_method(pulsate_msg), "pulsate", ATOM_LONG, 0);
}
