// The calendar stream box and its data model (see calendarstream.h). The
// model listens to the calendar's history and, on "modified", sorts it
// again and has its box rebuild every view's tree at once.

#include "jpatcherlib/browser/calendarstream.h"

#include "jpatcherlib/browser/CalendarStreamComponent.h"
#include "jpatcherlib/styles/paletteboxes.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/calendar.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/localize.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/recent.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <set>
#include <vector>

namespace {

// The date categories in their order; the calendar has no days for the last.
const char *const kCategories[] = {"today",      "yesterday",  "2daysago",      "3daysago",
                                   "4daysago",   "5daysago",   "6daysago",      "7daysago",
                                   "last2weeks", "last30days", "morethan30days"};
// Taken from the table, so a category added there also enlarges the model's array and its loops.
constexpr long kCount = (long)(sizeof kCategories / sizeof kCategories[0]);

double g_rowheight = 24;  // shared by every calendar stream box

// The data behind one box. The constructor function makes the lists array and the free function
// deletes it; owner is a plain back pointer, used to send "refresh".
struct t_datamodel {
    object ob;
    object *calendar;                        // attached, not owned
    object *owner;                           // the box
    // Indexed by the category's position in kCategories.
    std::vector<CalendarStreamItem> *lists;  // kCount of them
};

// One box, which may show in several views: components holds a component for each view, while view
// is the single view whose freeing the box listens for.
struct t_calendarstream {
    t_jbox box;
    object *model;  // owned
    ViewComponents<CalendarStreamComponent> *components;
    symbol *dragrole;
    symbol *name;
    object *view;
    object *calendar;
    double stripe1[4];
    double stripe2[4];
};

// Set once by calendarstream_initclass; g_box also marks that the set-up has been done.
kivclass *g_box = nullptr, *g_model = nullptr;

// Symbols are unique for each name, so comparing pointers compares the names.
long index_of(symbol *category)
{
    for (long i = 0; i < kCount; ++i)
        if (category == gensym(kCategories[i]))
            return i;
    return 0;  // an unmatched category reads the "today" list
}

// Sorts the history into the lists: an item only under the first (most
// recent) category that holds it, so a file opened today and two days ago
// is listed under today only.
void build_lists(t_datamodel *x)
{
    // Shared by all the categories of one build; that, with the loop going from most recent to
    // oldest, is what keeps an item under its first category only.
    std::set<std::string> seen;
    for (long c = 0; c < kCount; ++c) {
        std::vector<CalendarStreamItem> &list = x->lists[c];
        list.clear();
        symbol *category = gensym(kCategories[c]);
        const long n = calendar_numitemsinrange(category);
        for (long i = 0; i < n; ++i) {
            t_calendar_entry e = {};
            if (!calendar_getnthiteminrange(category, i, &e))
                break;
            // The type is part of the key, so one path recorded under two types gives two items.
            const std::string key =
                std::string(e.pathname ? e.pathname : "") + "\n" + (e.type ? e.type->name : "");
            // This also drops a repeat within the same category.
            if (!seen.insert(key).second)
                continue;
            // The path and name become the item's own strings, so the list does not lean on the
            // entry's pointers after this pass.
            list.push_back({e.pathname ? e.pathname : "", e.name ? e.name : "", e.type, e.kind});
        }
    }
}

// The lists must exist before build_lists fills them. Without a history object the model is still
// built, but it gets no "modified" message and keeps the lists made here.
void *model_new(object *owner)
{
    auto *x = (t_datamodel *)object_alloc(g_model);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->lists = new std::vector<CalendarStreamItem>[kCount];
    x->calendar = calendar_history();
    if (x->calendar)
        object_attach_byptr_register(x, x->calendar, _sym_nobox);
    build_lists(x);
    return x;
}

void model_free(t_datamodel *x)
{
    // Already null when the calendar was freed first, as model_notify clears it.
    if (x->calendar)
        object_detach_byptr(x, x->calendar);
    delete[] x->lists;
}

long model_numcategories(t_datamodel *) { return kCount; }

symbol *model_categoryreference(t_datamodel *, long index)
{
    return index >= 0 && index < kCount ? gensym(kCategories[index]) : nullptr;
}

long model_numitems(t_datamodel *x, symbol *category)
{
    return (long)x->lists[index_of(category)].size();
}

// The pointer reaches into the list itself and holds only until the next build_lists, which clears
// every list; callers must not keep it across a "modified" from the calendar.
const CalendarStreamItem *item_at(t_datamodel *x, symbol *category, long index)
{
    const std::vector<CalendarStreamItem> &list = x->lists[index_of(category)];
    return index >= 0 && index < (long)list.size() ? &list[(size_t)index] : nullptr;
}

// Either output may be null. The name points at the item's own string, so it lasts no longer than
// the item does.
void model_getitem(t_datamodel *x, symbol *category, long index, const char **name, symbol **kind)
{
    const CalendarStreamItem *item = item_at(x, category, index);
    if (name)
        *name = item ? item->name.c_str() : nullptr;
    if (kind)
        *kind = item ? item->kind : nullptr;
}

void model_headername(t_datamodel *, symbol *category, const char **out)
{
    if (!out)
        return;
    *out = nullptr;
    // A nonzero result means no string was found; the output is cleared again in case the lookup
    // wrote to it.
    if (localize_lookupstring(gensym("datenames"), category, out) != 0)
        *out = nullptr;
}

// Gives "categoryitemclicked" a handler, so that a single click is accepted without any effect.
void model_nothing(t_datamodel *, symbol *, long) {}

// Opens the item's file as a recent file of its type; a path that no
// longer resolves does nothing.
void model_doubleclicked(t_datamodel *x, symbol *category, long index)
{
    const CalendarStreamItem *item = item_at(x, category, index);
    // The length check leaves room for the terminator: the longest path let through has
    // KIV_PATH_MAX - 1 characters.
    if (!item || item->pathname.empty() || item->pathname.size() >= KIV_PATH_MAX)
        return;
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    if (path_frompathname(item->pathname.c_str(), &path, name) != 0)
        return;
    // Stays 0 when the item carries no type, and is passed on like that.
    t_fourcc type = 0;
    if (item->type)
        fileformat_symtofiletype(item->type, &type);
    recent_openfile(name, path, type);
}

// Returns 0 and leaves both outputs untouched.
long model_dragdescription(t_datamodel *, symbol *, long, symbol **, symbol **) { return 0; }

void *model_notify(t_datamodel *x, symbol *, symbol *msg, void *sender, void *)
{
    // The calendar is going away: detaching and clearing the pointer here keeps model_free from
    // detaching again. The lists keep their last contents.
    if (sender == x->calendar && msg == _sym_free) {
        object_detach_byptr(x, x->calendar);
        x->calendar = nullptr;
    } else if (sender == x->calendar && msg == _sym_modified) {
        // The lists are rebuilt before the box hears of it, because the refresh makes the
        // components rebuild from the model and any item pointer taken earlier is now stale.
        build_lists(x);
        if (x->owner)
            object_method(x->owner, _sym_refresh);
    }
    return nullptr;
}

// ---- the box ----

void box_refresh(t_calendarstream *x)
{
    x->components->forEach([](CalendarStreamComponent &c) { c.rebuild(); });
    jbox_redraw(&x->box);
}

void box_size(t_calendarstream *x, double height)
{
    // A height of zero or less leaves the shared row height as it is; the layout and redraw below
    // run either way.
    if (height > 0)
        g_rowheight = height;
    x->components->forEach([](CalendarStreamComponent &c) { c.relayout(); });
    jbox_redraw(&x->box);
}

// Makes the component for a view. It is handed the box's model as a plain pointer, so the model
// has to outlive it; box_free keeps to that order.
void box_newpatcherview(t_calendarstream *x, object *view)
{
    if (!view || !x->model)
        return;
    auto *c = x->components->replace(view, new CalendarStreamComponent(&x->box.b_ob, x->model));
    c->setVisible(true);
    // Cast to the base class here, where the real type is still known, so the receiver gets a
    // juce::Component pointer.
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

void box_viewnothing(t_calendarstream *, object *) {}

void box_vis(t_calendarstream *x, object *view)
{
    // A repeated call for the view already followed changes nothing, which avoids attaching to it
    // twice.
    if (!view || x->view == view)
        return;
    // Only one view is followed at a time, so the former one is let go before the new one is
    // attached.
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    object_attach_byptr_register(x, view, _sym_nobox);
}

void box_invis(t_calendarstream *x, object *view)
{
    // A view other than the followed one may be hidden without disturbing the attachment.
    if (view && view == x->view) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    }
}

void box_getname(t_calendarstream *x, symbol **out)
{
    if (out)
        *out = x->name;
}

// A null name is stored as the empty symbol, so box_getname does not hand out null after a set.
void box_setname(t_calendarstream *x, symbol *name) { x->name = name ? name : _sym_nothing; }

long box_notify(t_calendarstream *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Cleared so that neither box_vis nor box_free detaches from a view that is gone.
    if (sender == x->view && msg == _sym_free) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    }
    // Every notification goes on to the general box handling, the view's freeing included.
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *box_new(symbol *, long argc, atom *argv)
{
    // Checked before anything is allocated, so a call without a dictionary has nothing to undo.
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_calendarstream *)object_alloc(g_box);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Made before the model: once the model is attached to the calendar, a "modified" can lead to
    // box_refresh, which uses components without a check.
    x->components = new ViewComponents<CalendarStreamComponent>;
    x->model = (object *)model_new(&x->box.b_ob);
    attr_dictionary_process(x, d);
    x->name = _sym_nothing;
    x->dragrole = _sym_nothing;
    // Comes last, when the model, the components and the symbols are all in place.
    jbox_ready(&x->box);
    return x;
}

void box_free(t_calendarstream *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    jbox_free(&x->box);
    // The components go before the model they point to; the other order would leave them with a
    // dangling pointer for a while.
    delete x->components;
    x->components = nullptr;
    if (x->model)
        object_free(x->model);
    x->model = nullptr;
}

}  // namespace

// The class name is checked before the cast, so an object of another class gives null instead of
// being read as a t_datamodel. The result has the same short life as that of item_at.
const CalendarStreamItem *calendarstream_item(object *model, symbol *category, long index)
{
    return model && object_classname(model) == gensym("calendarstream_datamodel")
               ? item_at((t_datamodel *)model, category, index)
               : nullptr;
}

double calendarstream_rowheight(void) { return g_rowheight; }

void calendarstream_initclass(void)
{
    // A second call does nothing. If class_new fails below, g_box stays null and a later call
    // tries again.
    if (g_box)
        return;
    kivclass *c = class_new("calendarstream", as_method(box_new), as_method(box_free),
                            sizeof(t_calendarstream), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Goes with box_new, which reads its attributes from a dictionary argument.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(box_notify), ATOM_CANT},
        {"patcherview_vis", as_method(box_vis), ATOM_CANT},
        {"patcherview_invis", as_method(box_invis), ATOM_CANT},
        {"newpatcherview", as_method(box_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(box_viewnothing), ATOM_CANT},
        {"size", as_method(box_size), ATOM_FLOAT},
        {"refresh", as_method(box_refresh), ATOM_NONE},
        {"getname", as_method(box_getname), ATOM_CANT},
        {"setname", as_method(box_setname), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    using paletteboxes::add_attr;
    add_attr(c, attr_offset_new("dragrole", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_calendarstream, dragrole)));
    add_attr(c, attr_offset_new("calendar", _sym_object, 0, nullptr, nullptr,
                                (long)offsetof(t_calendarstream, calendar)));
    paletteboxes::add_colour(c, "stripe1", (long)offsetof(t_calendarstream, stripe1));
    paletteboxes::add_colour(c, "stripe2", (long)offsetof(t_calendarstream, stripe2));
    class_attr_addattr_parse(c, gensym("stripe1"), "default", _sym_float64, 0, "0.24 0.24 0.25 1.");
    class_attr_addattr_parse(c, gensym("stripe2"), "default", _sym_float64, 0, "0.2 0.2 0.21 1.");
    class_register(_sym_box, c);
    g_box = c;

    // The model's class is made in the same call as the box's, since box_new calls model_new,
    // which allocates from g_model.
    g_model = class_new("calendarstream_datamodel", as_method(model_new), as_method(model_free),
                        sizeof(t_datamodel), nullptr, ATOM_CANT, 0);
    // The first eight are the questions and actions for categories and items; "notify" receives
    // what the attached calendar sends.
    const class_methodentry model_messages[] = {
        {"getnumcategories", as_method(model_numcategories), ATOM_CANT},
        {"getcategoryreference", as_method(model_categoryreference), ATOM_CANT},
        {"getnumitemsforcategory", as_method(model_numitems), ATOM_CANT},
        {"getitemincategory", as_method(model_getitem), ATOM_CANT},
        {"getcategoryheadername", as_method(model_headername), ATOM_CANT},
        {"categoryitemclicked", as_method(model_nothing), ATOM_CANT},
        {"categoryitemdoubleclicked", as_method(model_doubleclicked), ATOM_CANT},
        {"getdragdescription", as_method(model_dragdescription), ATOM_CANT},
        {"notify", as_method(model_notify), ATOM_CANT},
    };
    class_addmethods(g_model, model_messages);
    class_register(_sym_nobox, g_model);
}
