// The object search popup's object: one per patcher view (a second request
// for a view closes the first), its rows the object classes, registered or
// found in the file database, that match the search text, answered to the popup's list through
// the results messages. "open" shows the popup, 150 by 300, at a screen
// point beside the view; "close" takes it down. Opened for a view, a chosen
// class becomes a box of the view's patcher, one undoable step. Main thread
// only.

#include "jpatcherlib/view/popups/objectsearch.h"

#include "core/internal/filedb.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/popups/ObjectSearchComponent.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <strings.h>
#include <string>
#include <vector>

namespace {

// At most this many rows: a popup list, not a browser, though an empty
// text lists every registered class.
constexpr long kMaxRows = 5000;

struct t_objectsearch {
    object ob;
    object *view;
    symbol *text;
    long selected;
    double placex, placey;  // where a chosen class is made, in the patcher
    char makes;             // opened by the view's command: a choice makes a box
    std::vector<symbol *> *rows;
    std::unique_ptr<ObjectSearchComponent> *popup;
};

kivclass *g_class;

std::map<object *, object *> &by_view()
{
    static auto *table = new std::map<object *, object *>;
    return *table;
}

// The classes the system has registered whose names start with the text
// (mode 0) or hold it (mode 1), as the box editor's completion finds them.
void registered_classes(const char *text, long mode, std::set<std::string> &out)
{
    long count = 0;
    symbol **names = nullptr, **kinds = nullptr;
    jnewobj_autocompletion_query(nullptr, text, mode, &count, &names, &kinds, nullptr);
    for (long i = 0; i < count && names; ++i)
        if (names[i] && (!kinds || kinds[i] == _sym_object))
            out.insert(names[i]->name);
    sysmem_freeptr(names);
    sysmem_freeptr(kinds);
}

bool starts_nocase(const std::string &name, const std::string &text)
{
    return name.size() >= text.size() &&
           std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
               return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
           });
}

// The rows: the object files of the file database and the registered
// classes, one row a name; names that start with the text first, each part
// in name order.
void fill_rows(t_objectsearch *x)
{
    const std::string text = x->text->name;
    std::vector<std::string> files;
    filedb_objectnames(text.c_str(), kMaxRows, &files);
    std::set<std::string> found(files.begin(), files.end());
    registered_classes(text.c_str(), 0, found);
    registered_classes(text.c_str(), 1, found);
    std::vector<std::string> names(found.begin(), found.end());
    std::stable_sort(names.begin(), names.end(), [&](const std::string &a, const std::string &b) {
        const bool ha = starts_nocase(a, text), hb = starts_nocase(b, text);
        if (ha != hb)
            return ha;
        return strcasecmp(a.c_str(), b.c_str()) < 0;  // the database's NOCASE order
    });
    if ((long)names.size() > kMaxRows)
        names.resize((size_t)kMaxRows);
    x->rows->clear();
    for (const std::string &n : names)
        x->rows->push_back(gensym(n.c_str()));
    x->selected = -1;
}

void *objectsearch_new(object *view)
{
    auto *x = (t_objectsearch *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->view = view;
    x->text = _sym_nothing;
    x->rows = new std::vector<symbol *>;
    x->popup = new std::unique_ptr<ObjectSearchComponent>;
    fill_rows(x);
    if (view) {
        auto &table = by_view();
        auto found = table.find(view);
        if (found != table.end())
            object_free(found->second);  // its free takes it out of the table
        table[view] = (object *)x;
    }
    return x;
}

void objectsearch_free(t_objectsearch *x)
{
    auto &table = by_view();
    auto found = table.find(x->view);
    if (found != table.end() && found->second == (object *)x)
        table.erase(found);
    delete x->popup;
    delete x->rows;
}

// A colour of the interface definition, or the fallback where it has none.
t_jrgba named(const char *name, const t_jrgba &fallback)
{
    juce::Colour c;
    if (!jcolor_getjucecolor(gensym(name), c))
        return fallback;
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

bool valid_row(t_objectsearch *x, long row) { return row >= 0 && row < (long)x->rows->size(); }

void results_getrowheight(t_objectsearch *, long *height)
{
    if (height)
        *height = 22;
}

void results_count(t_objectsearch *x, long *count)
{
    if (count)
        *count = (long)x->rows->size();
}

void results_getitem(t_objectsearch *x, long row, symbol **name)
{
    if (name)
        *name = valid_row(x, row) ? (*x->rows)[(size_t)row] : nullptr;
}

// Rows alternate two backgrounds; the selected one takes the selection colour.
void results_itemcolors(t_objectsearch *x, long row, t_jrgba *background, t_jrgba *text)
{
    const char *name = row == x->selected ? "patcher_box_selection"
                       : row % 2          ? "objectsearch_results_lightrowbg"
                                          : "objectsearch_results_darkrowbg";
    const t_jrgba fallback = row == x->selected ? t_jrgba{0.3, 0.45, 0.7, 1.}
                             : row % 2          ? t_jrgba{0.24, 0.24, 0.24, 1.}
                                                : t_jrgba{0.19, 0.19, 0.19, 1.};
    if (background)
        *background = named(name, fallback);
    if (text)
        *text = named("objectsearch_results_textcolor", {0.9, 0.9, 0.9, 1.});
}

void results_itemselected(t_objectsearch *x, long row)
{
    x->selected = valid_row(x, row) ? row : -1;
}

// Makes the chosen class as an object box where the popup was asked for.
void make_box(t_objectsearch *x, symbol *name)
{
    object *patcher = patcherview_get_patcher(x->view);
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller)
        return;
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_kivclass, _sym_newobj);
    atom at[2];
    atom_setfloat(at, x->placex);
    atom_setfloat(at + 1, x->placey);
    dictionary_appendatoms(d, _sym_patching_position, 2, at);
    dictionary_appendsym(d, _sym_text, name);
    constexpr long kSelect = 16;
    jpatchercontroller_begintransaction(controller, "insertobject");
    jpatchercontroller_setpatcherview(controller, x->view);
    jpatchercontroller_createobject(controller, d, kSelect);
    jpatchercontroller_setpatcherview(controller, nullptr);
    jpatchercontroller_endtransaction(controller);
    object_free(d);
}

// The popup goes once the list or field that told of the choice has
// returned: it must not be deleted under its own callback.
void close_later(t_objectsearch *x)
{
    juce::Component::SafePointer<ObjectSearchComponent> popup(x->popup->get());
    juce::MessageManager::callAsync([popup] {
        if (popup)
            object_method(popup->getSearchObject(), _sym_close);
    });
}

// A double click chooses the row, as a click does. Told through
// "objectsearch_chosen"; opened for a view, the class is also made there.
void results_itemdblclick(t_objectsearch *x, long row)
{
    results_itemselected(x, row);
    if (!valid_row(x, row))
        return;
    symbol *name = (*x->rows)[(size_t)row];
    object_notify(x, gensym("objectsearch_chosen"), name);
    if (x->makes && x->view) {
        make_box(x, name);
        close_later(x);
    }
}

// Return on the field chooses the selected row, or the first one.
void objectsearch_choose(t_objectsearch *x)
{
    if (!x->rows->empty())
        results_itemdblclick(x, x->selected >= 0 ? x->selected : 0);
}

void results_none(t_objectsearch *, long, void **out)
{
    if (out)
        *out = nullptr;
}

void results_rowfilename(t_objectsearch *x, long row, symbol **name)
{
    results_getitem(x, row, name);
}

void objectsearch_searchtext(t_objectsearch *x, symbol *text)
{
    x->text = text ? text : _sym_nothing;
    fill_rows(x);
    if (*x->popup)
        (*x->popup)->refresh();
}

// The search entry's "searchtext" notice carries the new text.
void objectsearch_freelater(t_objectsearch *x, symbol *, short, atom *) { object_free(x); }

// The view's end takes the popup down at once and the object on the next
// turn: the view is still freeing while it tells its clients.
void objectsearch_notify(t_objectsearch *x, symbol *, symbol *message, object *sender, void *data)
{
    if (message == _sym_searchtext)
        objectsearch_searchtext(x, (symbol *)data);
    if (message == _sym_free && sender && sender == x->view) {
        x->popup->reset();
        auto &table = by_view();
        auto found = table.find(x->view);
        if (found != table.end() && found->second == (object *)x)
            table.erase(found);
        x->view = nullptr;
        defer_low(x, as_method(objectsearch_freelater), nullptr, 0, nullptr);
    }
}

void objectsearch_open(t_objectsearch *x, long left, long top);

// The view's command: opens at the pointer, a choice made at the patcher
// point at[0], at[1].
void objectsearch_openforview(t_objectsearch *x, const double *at)
{
    if (!x->view || !at)
        return;
    x->placex = at[0];
    x->placey = at[1];
    x->makes = 1;
    object_attach_byptr(x, x->view);
    const juce::Point<int> p =
        juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    objectsearch_open(x, p.x, p.y);
}

void objectsearch_open(t_objectsearch *x, long left, long top)
{
    if (!*x->popup) {
        x->popup->reset(new ObjectSearchComponent((object *)x));
        (*x->popup)->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    }
    (*x->popup)->setTopLeftPosition((int)left, (int)top);
    (*x->popup)->setVisible(true);
    (*x->popup)->getSearchField().grabKeyboardFocus();
}

void objectsearch_close(t_objectsearch *x) { x->popup->reset(); }

void objectsearch_getcomponent(t_objectsearch *x, void **out)
{
    if (out)
        *out = x->popup->get();
}

}  // namespace

void objectsearch_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("objectsearch", as_method(objectsearch_new), as_method(objectsearch_free),
                  sizeof(t_objectsearch), nullptr, ATOM_CANT, 0);
    const class_methodentry messages[] = {
        {"results_getrowheight", as_method(results_getrowheight), ATOM_CANT},
        {"results_count", as_method(results_count), ATOM_CANT},
        {"results_getitem", as_method(results_getitem), ATOM_CANT},
        {"results_itemcolors", as_method(results_itemcolors), ATOM_CANT},
        {"results_itemselected", as_method(results_itemselected), ATOM_CANT},
        {"results_itemdblclick", as_method(results_itemdblclick), ATOM_CANT},
        {"results_getdrag", as_method(results_none), ATOM_CANT},
        {"results_previewcomponent", as_method(results_none), ATOM_CANT},
        {"results_rowfilename", as_method(results_rowfilename), ATOM_CANT},
        {"searchtext", as_method(objectsearch_searchtext), ATOM_CANT},
        {"notify", as_method(objectsearch_notify), ATOM_CANT},
        {"open", as_method(objectsearch_open), ATOM_CANT},
        {"close", as_method(objectsearch_close), ATOM_CANT},
        {"choose", as_method(objectsearch_choose), ATOM_CANT},
        {"openforview", as_method(objectsearch_openforview), ATOM_CANT},
        {"getcomponent", as_method(objectsearch_getcomponent), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
}
