// The patcher's further attributes: the settings the document form reads
// that have no attribute of their own elsewhere, the global patcher name
// (entered in the global patcher-name table), and the read-only views of
// the patcher's state ("count", "firstobject", "parentpatcher" ...). One
// table, registered on the patcher class after the document settings.
// Main thread only.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"

#include <cstddef>

namespace {

// Walks the whole box list on each call, and no count is kept between reads. Both bgcount and
// fgcount go through here, so they follow a box's background flag as soon as it changes.
long background_count(const jpatcher_record *x)
{
    long n = 0;
    for (object *box : jpatcher_items(x->boxes))
        if (jbox_get_background(box))
            n++;
    return n;
}

// Gives the first or last entry of a list, or null when the list is null or empty. The size is
// checked first, so an empty list never leads to a lookup at index -1; with three entries, last
// asks for index 2.
object *nth_item(t_linklist *list, bool last)
{
    long n = list ? linklist_getsize(list) : 0;
    return n ? (object *)linklist_getindex(list, last ? n - 1 : 0) : nullptr;
}

long get_count(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(linklist_getsize(x->boxes), argc, argv);
}
long get_bgcount(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(background_count(x), argc, argv);
}
long get_fgcount(jpatcher_record *x, void *, long *argc, atom **argv)
{
    // Taken as the remainder so that fgcount and bgcount add up to count: five boxes with two in
    // the background answer 3 here.
    return attr_answerlong(linklist_getsize(x->boxes) - background_count(x), argc, argv);
}
long get_numviews(jpatcher_record *x, void *, long *argc, atom **argv)
{
    // A patcher without a view list answers 0.
    return attr_answerlong(x->views ? linklist_getsize(x->views) : 0, argc, argv);
}
long get_firstobject(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(nth_item(x->boxes, false), argc, argv);
}
long get_lastobject(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(nth_item(x->boxes, true), argc, argv);
}
long get_firstline(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(nth_item(x->lines, false), argc, argv);
}
long get_firstview(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(nth_item(x->views, false), argc, argv);
}
long get_parentpatcher(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(x->parent, argc, argv);
}
long get_toppatcher(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(jpatcher_get_toppatcher((object *)&x->ob), argc, argv);
}
long get_kivclass(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answersym(object_classname((object *)&x->ob), argc, argv);
}
long get_vol(jpatcher_record *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(x->path, argc, argv);
}
// An associated object that names the patcher's windows has the last word.
long get_fulltitle(jpatcher_record *x, void *, long *argc, atom **argv)
{
    // The associated object is asked only if it has a method for this message; otherwise the
    // patcher's own title is used.
    if (x->assoc && zgetfn(x->assoc, _sym_titleassoc)) {
        char text[512] = "";
        object_method(x->assoc, _sym_titleassoc, x, text);
        // The buffer starts out empty, so an associated object that writes nothing leaves the
        // choice to the title below.
        if (text[0])
            return attr_answersym(gensym(text), argc, argv);
    }
    // A title that is unset or the empty symbol falls back to the patcher's name.
    return attr_answersym(x->title && x->title != _sym_nothing ? x->title : x->name, argc, argv);
}

// A top-level patcher answers 0.
long get_parentclass(jpatcher_record *p, void *, long *argc, atom **argv)
{
    if (p->parent)
        return attr_answersym(object_classname(p->parent), argc, argv);
    return attr_answerlong(0, argc, argv);
}

// Replaces the plain store into the field, so that a name set through the attribute goes through
// jpatcher_setglobalname. Reading needs no getter and takes the field at its offset.
long set_globalpatchername(jpatcher_record *p, void *, long argc, atom *argv)
{
    // A missing value or one that is not a symbol is refused before anything changes, so the
    // current name stays.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return -1;
    jpatcher_setglobalname(p, atom_getsym(argv));
    return 0;
}

// The cast to a signed long lets real offsets share a field with the -1 that marks a computed row.
#define AT(f) (long)offsetof(jpatcher_record, f)

// Views of the state: read by anyone, set by no one.
constexpr long kView = ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET;

// One attribute. With a null get or set and a real offset, the value is read or written directly
// in the record, so type has to match the field's actual type.
struct Row {
    const char *name;
    const char *type;
    long flags;
    long offset;  // -1: computed
    method get;
    method set;
};

// Rows of three kinds: stored settings with an offset and no accessors, stored fields with a
// setter of their own, and computed views with offset -1 and a getter. The four toolbar rows
// depend on the order of toolbarpins: left, top, right, bottom.
const Row kRows[] = {
    {"gridonopen", "char", 0, AT(gridonopen), nullptr, nullptr},
    {"gridsnaponopen", "char", 0, AT(gridsnaponopen), nullptr, nullptr},
    {"objectsnaponopen", "long", 0, AT(objectsnaponopen), nullptr, nullptr},
    {"lefttoolbarpinned", "long", 0, AT(toolbarpins[0]), nullptr, nullptr},
    {"toptoolbarpinned", "long", 0, AT(toolbarpins[1]), nullptr, nullptr},
    {"righttoolbarpinned", "long", 0, AT(toolbarpins[2]), nullptr, nullptr},
    {"bottomtoolbarpinned", "long", 0, AT(toolbarpins[3]), nullptr, nullptr},
    {"toolbars_unpinned_last_save", "long", 0, AT(toolbars_unpinned_last_save), nullptr, nullptr},
    {"showrootpatcherontab", "long", 0, AT(showrootpatcherontab), nullptr, nullptr},
    {"workspacedisabled", "long", 0, AT(workspacedisabled), nullptr, nullptr},
    {"isolateaudio", "long", 0, AT(isolateaudio), nullptr, nullptr},
    {"globalpatchername", "symbol", 0, AT(globalpatchername), nullptr,
     as_method(set_globalpatchername)},
    {"fileversion", "long", 0, AT(fileversion), nullptr, nullptr},
    {"cansave", "char", kView, AT(cansave), nullptr, as_method(attr_setreadonly)},
    {"box", "object", kView, AT(vnewobj), nullptr, as_method(attr_setreadonly)},
    {"count", "long", kView, -1, as_method(get_count), nullptr},
    {"fgcount", "long", kView, -1, as_method(get_fgcount), nullptr},
    {"bgcount", "long", kView, -1, as_method(get_bgcount), nullptr},
    {"numviews", "long", kView, -1, as_method(get_numviews), nullptr},
    {"firstobject", "object", kView, -1, as_method(get_firstobject), nullptr},
    {"lastobject", "object", kView, -1, as_method(get_lastobject), nullptr},
    {"firstline", "object", kView, -1, as_method(get_firstline), nullptr},
    {"firstview", "object", kView, -1, as_method(get_firstview), nullptr},
    {"parentpatcher", "object", kView, -1, as_method(get_parentpatcher), nullptr},
    {"toppatcher", "object", kView, -1, as_method(get_toppatcher), nullptr},
    {"kivclass", "symbol", kView, -1, as_method(get_kivclass), nullptr},
    {"parentclass", "symbol", kView, -1, as_method(get_parentclass), nullptr},
    {"fulltitle", "symbol", kView, -1, as_method(get_fulltitle), nullptr},
    {"vol", "long", kView, -1, as_method(get_vol), nullptr},
};

#undef AT

}  // namespace

// Turns each row into an attribute of the class, in table order.
void jpatcher_addstateattributes(kivclass *c)
{
    for (const Row &r : kRows) {
        // Computed views refuse setting: they have no storage.
        method set = r.set ? r.set : (r.offset < 0 ? as_method(attr_setreadonly) : nullptr);
        // The -1 has meaning only in this table, so computed rows pass 0 instead. Such a row must
        // have a getter, since offset 0 is the start of the record and not a value of its own.
        object *attr = (object *)attr_offset_new(r.name, gensym(r.type), r.flags, r.get, set,
                                                 r.offset < 0 ? 0 : r.offset);
        // An attribute that could not be made is left out, and the remaining rows are still added.
        if (attr)
            class_addattr(c, attr);
    }
}
