// Which rows the inspector lists and how it groups them: the view chosen on
// the tab row ("Basic", the common tab, "Recent", the All tab, or one
// category), one data-view section per category, the "Basic" rows chosen
// when the objects declare too few, the remembered tab of a class or object,
// and the recently changed attributes, kept from one run to the next in
// "inspector_recent.kivpref".

#include "jpatcherlib/inspector/jinspector_internal.h"

#include "core/internal/files.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/fifo.h"
#include "kiv/jinspector.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/preferences.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr long kBoxRecent = 4;
constexpr long kClassRecent = 10;
constexpr const char *kRecentFile = "inspector_recent.kivpref";

t_fifo *g_boxrecent;
// Class name -> its recent list, in the order the classes were first seen,
// so the file keeps one order from run to run.
std::vector<std::pair<symbol *, t_fifo *>> *g_classrecent;
std::map<symbol *, symbol *> *g_classtab;
// Set when a list changed since it was read or written: a run that records
// nothing leaves the file as it is.
bool g_recentdirty = false;
// The folder whose file the lists were last read from or written to.
short g_recentfolder = -1;

symbol *alltab()
{
    static symbol *s = gensym((std::string(str_tr("All")) + " \xE2\x96\xBE").c_str());
    return s;
}

t_fifo *class_list(symbol *cls, bool make)
{
    for (auto &[name, list] : *g_classrecent)
        if (name == cls)
            return list;
    if (!make)
        return nullptr;
    t_fifo *list = fifo_new(kClassRecent);
    g_classrecent->push_back({cls, list});
    return list;
}

using Filter = bool (*)(t_inspector *, t_attreditor *);

bool basic_filter(t_inspector *, t_attreditor *r) { return r->basic; }

bool recent_filter(t_inspector *, t_attreditor *r)
{
    return r->name != _sym_patching_rect && jinspector_isrecent(first_of(r), r->name, r->boxattr);
}

bool all_filter(t_inspector *, t_attreditor *r)
{
    return !object_attr_params_purgeable(first_of(r), r->name);
}

bool common_filter(t_inspector *, t_attreditor *r)
{
    static symbol *skip[] = {_sym_ignoreclick, _sym_varname, _sym_hint, _sym_annotation};
    return r->boxattr && std::find(std::begin(skip), std::end(skip), r->name) == std::end(skip);
}

bool color_filter(t_inspector *, t_attreditor *r)
{
    return object_attr_geteditortype(first_of(r), r->name) == _sym_rgba;
}

bool category_filter(t_inspector *x, t_attreditor *r)
{
    if (object_attr_params_purgeable(first_of(r), r->name))
        return false;
    if (x->category == S("Color"))
        return color_filter(x, r);
    return attreditor_category(r) == x->category || x->category == alltab() ||
           objectlist_classname(r->list) == x->category;
}

Filter common_tab_filter(t_inspector *x)
{
    // The controller names the common tab; the window and sidebar use the
    // layout attributes, the single-object inspector the colours.
    symbol *name =
        x->controller ? (symbol *)object_method(x->controller, S("getcommontabname")) : nullptr;
    return name == S("Color") ? color_filter : common_filter;
}

std::string upper(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        c = (char)std::toupper((unsigned char)c);
    return out;
}

bool text_filter(t_inspector *x, t_attreditor *r)
{
    if (!x->filter || !*x->filter->name)
        return true;
    std::string text = x->filter->name, name = r->name->name,
                label = object_attr_getlabel(first_of(r), r->name)->name;
    if (name.find(text) != std::string::npos || label.find(text) != std::string::npos)
        return true;
    text = upper(text);
    return upper(name).find(text) != std::string::npos ||
           upper(label).find(text) != std::string::npos;
}

void selectview_msg(t_inspector *x, long view) { jinspector_selectview(x, view); }

void selectcategory_msg(t_inspector *x, symbol *name)
{
    if (name == S("Basic"))
        return jinspector_selectview(x, 0);
    if (name == S("Common"))
        return jinspector_selectview(x, 1);
    if (name == S("Recent"))
        return jinspector_selectview(x, 2);
    if (name == alltab())
        return jinspector_selectview(x, 3);
    x->category = name;
    jinspector_selectview(x, 4);
    jdataview_resort(x->dv);
    objectlist_savetabpreference(x->inspectees, name);
}

void load_recent(short folder)
{
    g_recentfolder = folder;
    t_dictionary *d = nullptr;
    if (jsonfile_load(kRecentFile, folder, &d, nullptr) != jsonfile_status::ok || !d)
        return;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long k = 0; k < n; k++) {
        long count = 0;
        atom *atoms = nullptr;
        if (dictionary_getatoms(d, keys[k], &count, &atoms) != 0)
            continue;
        // Added from the last to the first, so the first ends up newest.
        if (keys[k] == _sym_jboxattr) {
            for (long i = count - 1; i >= 0; i--)
                if (atom_gettype(atoms + i) == ATOM_SYM)
                    fifo_add_unique(g_boxrecent, atom_getsym(atoms + i));
            continue;
        }
        t_fifo *list = class_list(keys[k], true);
        fifo_clear(list);
        for (long i = count - 1; i >= 0; i--)
            if (atom_gettype(atoms + i) == ATOM_SYM)
                fifo_add(list, atom_getsym(atoms + i));
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    object_free(d);
}

// The lists start from the file in the preferences folder, read before the
// first name is recorded or looked up (the classes may be made after the
// preferences were read).
void ensure_loaded()
{
    short folder = 0;
    if (g_recentfolder == -1 && preferences_path("", 0, &folder) == 0)
        load_recent(folder);
}

void append_list(t_dictionary *d, symbol *key, t_fifo *list)
{
    long count = 0;
    atom *atoms = nullptr;
    fifo_symbols_toatoms_newestfirst(list, &count, &atoms);
    if (count > 0)
        dictionary_appendatoms(d, key, count, atoms);
    if (atoms)
        sysmem_freeptr(atoms);
}

void save_recent(short folder)
{
    if (g_recentfolder == -1)
        load_recent(folder);
    if (!g_recentdirty && folder == g_recentfolder)
        return;
    g_recentdirty = false;
    g_recentfolder = folder;
    t_dictionary *d = dictionary_new();
    append_list(d, _sym_jboxattr, g_boxrecent);
    for (auto &[cls, list] : *g_classrecent)
        append_list(d, cls, list);
    dictionary_write(d, kRecentFile, folder);
    object_free(d);
}

}  // namespace

KIV_EXPORT symbol *jinspector_viewname(long view)
{
    switch (view) {
    case 0:
        return gensym_tr("Basic");
    case 1:
        return gensym_tr("Layout");
    case 2:
        return gensym_tr("Recent");
    case 3:
        return alltab();
    default:
        return _sym_nothing;
    }
}

void jinspector_collectcategories(t_inspector *x)
{
    x->categories->clear();
    for (auto &[name, r] : *x->rows)
        (*x->categories)[attreditor_category(r)] = nullptr;
}

void jinspector_analyzeattributes(t_inspector *x)
{
    long others = 0, basic = 0;
    for (auto &[name, r] : *x->rows) {
        others += !r->boxattr;
        basic += r->basic != 0;
    }
    if (basic >= 3)
        return;
    // The row table is ordered by symbol address; the rule needs names.
    std::vector<t_attreditor *> rows;
    for (auto &[name, r] : *x->rows)
        rows.push_back(r);
    std::sort(rows.begin(), rows.end(), [](t_attreditor *a, t_attreditor *b) {
        return std::strcmp(a->name->name, b->name->name) < 0;
    });
    long n = 5 - basic;
    for (t_attreditor *r : rows)
        if (n > 0 && !r->boxattr) {
            r->basic = 1;
            n--;
        }
    if (others < 3)
        for (t_attreditor *r : rows)
            if (r->boxattr && (r->name == _sym_hidden || r->name == _sym_varname ||
                               r->name == _sym_annotation || r->name == _sym_color))
                r->basic = 1;
}

void jinspector_selectview(t_inspector *x, long view)
{
    Filter filter = view == 0   ? basic_filter
                    : view == 1 ? common_tab_filter(x)
                    : view == 2 ? recent_filter
                    : view == 3 ? all_filter
                                : category_filter;
    x->view = view;
    jdataview_clear(x->dv);
    std::map<std::string, t_jdataview_section *> marked;
    std::vector<t_attreditor *> rows;
    for (auto &[name, r] : *x->rows) {
        r->shown = filter(x, r) && text_filter(x, r);
        if (r->shown) {
            marked[attreditor_category(r)->name] = nullptr;
            rows.push_back(r);
        }
    }
    // Sections in ascending category name order, rows by attribute name.
    for (auto &[cat, section] : marked) {
        std::string shown = cat;
        if (shown.find(".svg") != std::string::npos && shown.size() >= 4)
            shown.resize(shown.size() - 4);
        section = jdataview_newsection(x->dv, shown.c_str(), nullptr, nullptr, 1, 1);
    }
    for (auto &[cat, section] : *x->categories)
        section = marked.count(cat->name) ? marked[cat->name] : nullptr;
    std::sort(rows.begin(), rows.end(), [](t_attreditor *a, t_attreditor *b) {
        return std::strcmp(a->name->name, b->name->name) < 0;
    });
    for (t_attreditor *r : rows)
        jdataview_addrowtosection(x->dv, marked[attreditor_category(r)->name], r);
    jdataview_resort(x->dv);
    jdataview_scrolltotop(x->dv);
    if (view <= 3) {
        objectlist_savetabpreference(x->inspectees, jinspector_viewname(view));
        // The tabs are the box's views: choosing one is choosing the tab.
        if (x->savelasttab)
            inspectorcontroller_setlasttab(view);
    }
}

void jinspector_addrecent(t_inspector *, object *o, symbol *name, long boxattr)
{
    if (!object_attr_inspectable(o, name))
        return;
    ensure_loaded();
    t_fifo *list = boxattr ? g_boxrecent : class_list(object_classname(o), true);
    if (fifo_getnewest(list) != name)
        g_recentdirty = true;
    fifo_add_unique(list, name);
}

KIV_EXPORT long jinspector_isrecent(object *o, symbol *name, long boxattr)
{
    ensure_loaded();
    if (boxattr && g_boxrecent && fifo_contains(g_boxrecent, name))
        return 1;
    t_fifo *list = g_classrecent && o ? class_list(object_classname(o), false) : nullptr;
    return list && fifo_contains(list, name);
}

KIV_EXPORT void jinspector_preferences(long what, short folder)
{
    if (what == 1)
        load_recent(folder);
    else if (what == 2)
        save_recent(folder);
}

KIV_EXPORT void objectlist_savetabpreference(t_objectlist *x, symbol *name)
{
    if (symbol *cls = objectlist_classname(x))
        (*g_classtab)[cls] = name;
    if (objectlist_count(x) == 1)
        object_obex_store_symbol(objectlist_getfirst(x), _sym_inspector_tab, name);
}

symbol *jinspector_classtab(t_objectlist *x)
{
    symbol *cls = g_classtab ? objectlist_classname(x) : nullptr;
    if (!cls)
        return nullptr;
    auto found = g_classtab->find(cls);
    return found != g_classtab->end() ? found->second : nullptr;
}

void jinspector_recent_init(void)
{
    if (g_boxrecent)
        return;
    g_boxrecent = fifo_new(kBoxRecent);
    g_classrecent = new std::vector<std::pair<symbol *, t_fifo *>>;
    g_classtab = new std::map<symbol *, symbol *>;
    preferences_addclient([](long event, short folder) { jinspector_preferences(event, folder); });
}

void jinspector_tabs_addmethods(kivclass *c)
{
    const class_methodentry messages[] = {
        {"selectview", as_method(selectview_msg), ATOM_LONG},
        {"selectcategory", as_method(selectcategory_msg), ATOM_SYM},
    };
    class_addmethods(c, messages);
}
