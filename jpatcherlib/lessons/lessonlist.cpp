// The "lessonlist" box: the lesson browser's list of large rows, one per
// lesson of the browser's filtered list. It hosts a LessonListComponent in
// the most recent view that shows it (that view's box component owns it;
// the box keeps a safe pointer) and answers the component's questions from
// its "browser". Main thread.

#include "jpatcherlib/lessons/LessonListComponent.h"
#include "jpatcherlib/lessons/lessonbrowser.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstddef>

namespace {

// The box stays the first member: the code casts freely between an object pointer, the t_jbox and
// this struct, which works only while all three share one address.
struct t_lessonlist {
    t_jbox box;
    object *browser;
    // Held by pointer because object_alloc runs no C++ constructor; list_new makes the safe
    // pointer and list_free deletes it.
    juce::Component::SafePointer<LessonListComponent> *component;
};

// Null until lessonlist_initclass has registered the class; until then cast rejects whatever it is
// given.
kivclass *g_class = nullptr;

// Returns null for a null object or one of another class, so the public functions below can take
// any box.
t_lessonlist *cast(object *x)
{
    return x && g_class && object_class(x) == g_class ? (t_lessonlist *)x : nullptr;
}

// Calls f at most once, on the component of the latest view, and does nothing before the first
// view or once that component has been deleted.
template <class F> void each_component(t_lessonlist *x, F f)
{
    if (x->component && *x->component)
        f(**x->component);
}

// A change of the box's own patching_rect lays the component out again. The notice then goes on to
// jbox_notify in either case, whose result is returned.
long list_notify(t_lessonlist *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_attr_modified && sender == x && data &&
        (symbol *)object_method(data, _sym_getname) == _sym_patching_rect)
        each_component(x, [](LessonListComponent &c) { c.resized(); });
    return jbox_notify(&x->box, s, msg, sender, data);
}

// A second view gets a component of its own and takes over the safe pointer, so refresh and
// repaintrow then reach the newer component only.
void list_newpatcherview(t_lessonlist *x, object *view)
{
    if (!view)
        return;
    auto *c = new LessonListComponent(&x->box.b_ob);
    *x->component = c;
    c->setVisible(true);
    // The cast to juce::Component * matters: the pointer travels as an untyped argument, so it
    // must already have the base type before it is passed.
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

// Nothing to undo when a view hides or goes: the safe pointer turns null by itself when the
// component is deleted.
void list_viewnothing(t_lessonlist *, object *) {}

void list_refresh(t_lessonlist *x)
{
    each_component(x, [](LessonListComponent &c) { c.refresh(); });
    jbox_redraw(&x->box);
}

void list_repaintrow(t_lessonlist *x, long row)
{
    each_component(x, [row](LessonListComponent &c) { c.repaintRow((int)row); });
}

// The row counts within the filtered list, as in list_getitem, so the same number can mean another
// lesson after the filter changes.
void list_itemclicked(t_lessonlist *x, long row)
{
    lessonbrowser_activate(lessonbrowser_filtered(x->browser, row));
}

long list_getitemcount(t_lessonlist *x) { return lessonbrowser_filteredcount(x->browser); }

// Row r of the list into *row; false past the end.
long list_getitem(t_lessonlist *x, long r, LessonRow *row)
{
    t_lesson *lesson = lessonbrowser_filtered(x->browser, r);
    if (!lesson || !row)
        return 0;
    lessonbrowser_row(lesson, row);
    return 1;
}

// Built from a dictionary only; without one no box is made.
void *list_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_lessonlist *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Must exist before a view can be made, since list_newpatcherview writes through it unchecked.
    x->component = new juce::Component::SafePointer<LessonListComponent>;
    // This is also where a "browser" entry of the dictionary reaches the field, through the
    // attribute registered in lessonlist_initclass.
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

// Deletes the safe pointer, not the component it points to.
void list_free(t_lessonlist *x)
{
    jbox_free(&x->box);
    delete x->component;
    x->component = nullptr;
}

}  // namespace

long lessonlist_count(object *box)
{
    t_lessonlist *x = cast(box);
    return x ? lessonbrowser_filteredcount(x->browser) : 0;
}

bool lessonlist_row(object *box, long r, LessonRow *row)
{
    t_lessonlist *x = cast(box);
    return x && list_getitem(x, r, row);
}

void lessonlist_clicked(object *box, long r)
{
    if (t_lessonlist *x = cast(box))
        list_itemclicked(x, r);
}

// Repeated calls do nothing. g_class is set last, so after a failed class_new a later call tries
// again.
void lessonlist_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("lessonlist", as_method(list_new), as_method(list_free),
                            sizeof(t_lessonlist), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"notify", as_method(list_notify), ATOM_CANT},
        {"newpatcherview", as_method(list_newpatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(list_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(list_viewnothing), ATOM_CANT},
        {"freepatcherview", as_method(list_viewnothing), ATOM_CANT},
        {"refresh", as_method(list_refresh), ATOM_NONE},
        {"repaintrow", as_method(list_repaintrow), ATOM_LONG},
        {"itemclicked", as_method(list_itemclicked), ATOM_LONG},
        {"getitemcount", as_method(list_getitemcount), ATOM_CANT},
        {"getitem", as_method(list_getitem), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 100. 100.");
    // With no getter or setter given, the attribute works directly on the field at this offset.
    t_attr *a = (t_attr *)attr_offset_new("browser", _sym_object, 0, nullptr, nullptr,
                                          (long)offsetof(t_lessonlist, browser));
    // A nonzero result means the class did not take the attribute, so it is freed here.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
    class_register(_sym_box, c);
    g_class = c;
}
