// Toolbars, toolbar groups, controls and command groups of the interface
// definition. A toolbar item is resolved once, when its toolbar is built:
// the loader builds toolbars after commands, menus and controls, so all
// three are found then. Records are owned by their tables and live until the
// program ends. Main thread.

#include "jpatcherlib/shell/jmenu_records.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "kiv/commonsyms.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jtoolbar.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

// Builds toolbars, toolbar groups, controls and command groups from dictionaries, and answers
// lookups, labels, clicks and status queries for them. The fromdictionary functions store their
// records in one table per kind, and the lookup functions read the same tables, calling
// interface_ensure on the way. An item keeps plain pointers to the command, menu or control its
// name matched, so these must exist before jtoolbar_appendcommand runs. A control's enabling
// command is looked up later, on the first status query. Two hooks set at load time give out a
// toolbar's flags and a control's size.
struct _jtoolbaritem {
    symbol *name;
    t_jcommand *command;
    t_jmenu *menu;
    symbol *dragrole;
    t_jcontrol *control;
};

struct _jtoolbar {
    symbol *name;
    std::vector<std::unique_ptr<t_jtoolbaritem>> items;
    long flags = 0;
};

// Holds the names of toolbars, not the records, so a group can be built before the toolbars it
// names. A position without a toolbar is null.
struct _jtoolbargroup {
    symbol *name, *toolbar, *toptoolbar, *lefttoolbar, *righttoolbar;
};

struct _jcontrol {
    symbol *name, *label, *classname, *updatemessage, *target;
    long length, minlength;
    double initial, minimum, maximum;
    symbol *enabler;
    t_jcommand *enablercommand;  // found on the first status query
    bool enablerlooked;
    symbol *color;
    long flags;
};

struct _jcommandgroup {
    symbol *name;
    std::vector<symbol *> commands;
};

namespace {

// Keeps the records of one kind. The vector owns them and the map only points at them; as each
// record has its own heap block, growth of the vector does not move it.
template <typename T> struct Owned {
    std::unordered_map<symbol *, T *> byname;
    std::vector<std::unique_ptr<T>> all;
    T *add(std::unique_ptr<T> record)
    {
        T *out = record.get();
        // A second record with the same name takes over the lookup, while the first stays in the
        // vector, so pointers handed out earlier remain valid.
        byname[out->name] = out;
        all.push_back(std::move(record));
        return out;
    }
    T *find(symbol *name) const
    {
        auto it = name ? byname.find(name) : byname.end();
        return it == byname.end() ? nullptr : it->second;
    }
};

// The table is made before interface_ensure is called, so a nested call that arrives while the
// definition loads finds the static already set. It is allocated and never deleted, so no
// destructor runs at exit. The three functions below work the same way.
Owned<t_jtoolbar> &toolbars()
{
    static auto *t = new Owned<t_jtoolbar>;
    jmenu_detail::interface_ensure();
    return *t;
}
Owned<t_jtoolbargroup> &toolbargroups()
{
    static auto *t = new Owned<t_jtoolbargroup>;
    jmenu_detail::interface_ensure();
    return *t;
}
Owned<t_jcontrol> &controls()
{
    static auto *t = new Owned<t_jcontrol>;
    jmenu_detail::interface_ensure();
    return *t;
}
Owned<t_jcommandgroup> &commandgroups()
{
    static auto *t = new Owned<t_jcommandgroup>;
    jmenu_detail::interface_ensure();
    return *t;
}

// An empty string counts as a missing key. With a null fallback this lets callers refuse a record
// whose "id" is absent or "" with one test.
symbol *getsym(t_dictionary *d, const char *key, symbol *fallback)
{
    symbol *s = nullptr;
    return jmenu_platform_getsym(d, S(key), &s) == 0 && s && *s->name ? s : fallback;
}

// The fallback replaces a failed read only; a stored 0 is kept as 0.
long getlong(t_dictionary *d, const char *key, long fallback)
{
    long v = 0;
    return jmenu_platform_getlong(d, S(key), &v) == 0 ? v : fallback;
}

double getfloat(t_dictionary *d, const char *key, double fallback)
{
    double v = 0;
    return dictionary_getfloat(d, S(key), &v) == 0 ? v : fallback;
}

// The symbols of a list key (string objects become symbols); the caller
// frees the array.
long getnames(t_dictionary *d, const char *key, atom **names)
{
    long count = 0;
    atom *atoms = nullptr;
    *names = nullptr;
    // The output pointer is cleared before either step can fail, and a failure reports 0 names, so
    // callers loop over the count and test the pointer before freeing it.
    if (jmenu_platform_getatoms(d, S(key), &count, &atoms) != 0 ||
        jmenu_stringstosymbols(count, atoms, names) != 0)
        return 0;
    return count;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT t_jtoolbar *jtoolbar_lookup(symbol *name) { return toolbars().find(name); }
KIV_EXPORT t_jtoolbargroup *jtoolbargroup_lookup(symbol *name)
{
    return toolbargroups().find(name);
}
KIV_EXPORT t_jcontrol *jcontrol_lookup(symbol *name) { return controls().find(name); }
KIV_EXPORT t_jcommandgroup *jcommandgroup_lookup(symbol *name)
{
    return commandgroups().find(name);
}

// Tries the name as a command, then as a menu, then as a control, and stops at the first match, so
// a command hides a menu of the same name. A menu item also takes the menu's default command,
// which a plain click runs. A name that matches nothing still gets an item, so positions in the
// toolbar stay those of the list.
KIV_EXPORT long jtoolbar_appendcommand(t_jtoolbar *toolbar, symbol *name)
{
    if (!toolbar)
        return -1;
    auto item = std::make_unique<t_jtoolbaritem>();
    item->name = name ? name : jmenu_detail::empty();
    item->command = jcommand_lookup(item->name);
    item->menu = nullptr;
    item->control = nullptr;
    if (!item->command) {
        item->menu = jmenu_lookup(item->name);
        if (item->menu)
            item->command = jcommand_lookup(item->menu->defaultcommand);
        else
            item->control = jcontrol_lookup(item->name);
    }
    item->dragrole = _sym_object;
    toolbar->items.push_back(std::move(item));
    return 0;
}

// An atom that is not a symbol becomes an item with the empty name instead of being skipped: the
// list a, 5, b gives three items and b keeps index 2. Null atoms give an empty toolbar, which is
// still registered.
KIV_EXPORT t_jtoolbar *jtoolbar_new(symbol *name, long count, const atom *atoms)
{
    auto t = std::make_unique<t_jtoolbar>();
    t->name = name ? name : jmenu_detail::empty();
    for (long i = 0; atoms && i < count; ++i)
        jtoolbar_appendcommand(t.get(), atom_gettype(atoms + i) == ATOM_SYM
                                            ? atom_getsym(atoms + i)
                                            : jmenu_detail::empty());
    return toolbars().add(std::move(t));
}

KIV_EXPORT t_jtoolbar *jtoolbar_fromdictionary(t_dictionary *d)
{
    if (!d)
        return nullptr;
    atom *names = nullptr;
    long count = getnames(d, "commands", &names);
    t_jtoolbar *t = nullptr;
    // A dictionary without command names registers no toolbar and the result is null. A missing
    // "id" does not stop it; such a toolbar goes in under the empty name.
    if (count > 0) {
        t = jtoolbar_new(getsym(d, "id", jmenu_detail::empty()), count, names);
        t->flags = getlong(d, "flags", 0);
    }
    if (names)
        sysmem_freeptr(names);
    return t;
}

KIV_EXPORT long jtoolbar_getflags(t_jtoolbar *t) { return t ? t->flags : 0; }
KIV_EXPORT long jtoolbar_getitemcount(t_jtoolbar *t) { return t ? (long)t->items.size() : 0; }
KIV_EXPORT t_jtoolbaritem *jtoolbar_getitem(t_jtoolbar *t, long index)
{
    return t && index >= 0 && index < (long)t->items.size() ? t->items[(size_t)index].get()
                                                            : nullptr;
}

KIV_EXPORT void jtoolbar_funall(t_jtoolbar *t, void (*fn)(t_jtoolbaritem *, void *), void *arg)
{
    if (t && fn)
        for (auto &item : t->items)
            fn(item.get(), arg);
}

// For a menu item the answer is the name of the menu's default command, which can differ from the
// name in the toolbar's list.
KIV_EXPORT symbol *jtoolbaritem_getname(t_jtoolbaritem *item)
{
    if (!item)
        return jmenu_detail::empty();
    return item->menu ? item->menu->defaultcommand : item->name;
}

// The menu's title wins unless it is empty, then comes the command's label, then the control's. A
// menu without a title thus shows the label of its default command.
KIV_EXPORT symbol *jtoolbaritem_getlabel(t_jtoolbaritem *item)
{
    if (!item)
        return jmenu_detail::empty();
    if (item->menu && item->menu->title && *item->menu->title->name)
        return item->menu->title;
    if (item->command && item->command->label)
        return item->command->label;
    if (item->control && item->control->label)
        return item->control->label;
    return jmenu_detail::empty();
}

KIV_EXPORT t_jcommand *jtoolbaritem_getcommand(t_jtoolbaritem *item)
{
    return item ? item->command : nullptr;
}
KIV_EXPORT t_jmenu *jtoolbaritem_getmenu(t_jtoolbaritem *item)
{
    return item ? item->menu : nullptr;
}
KIV_EXPORT t_jcontrol *jtoolbaritem_getcontrol(t_jtoolbaritem *item)
{
    return item ? item->control : nullptr;
}

KIV_EXPORT void jtoolbaritem_processclick(t_jtoolbaritem *item, object *window, void *context,
                                          long menuclick, long x, long y)
{
    if (!item)
        return;
    if (item->menu && menuclick) {
        // The menu is enumerated before the flag test, so this happens even when bit 8 keeps it
        // from popping up; flags of 12, for instance, contain that bit. Either way the click ends
        // here and the default command does not run.
        jmenu_enumerate(item->menu);
        if (!(item->menu->flags & 8))
            jmenu_popup(item->menu, window, x, y, item->name);
        return;
    }
    // Reached by plain command items and by a menu item clicked outside its menu part. A control,
    // or a name that matched nothing, has no command and ends in the console message.
    if (item->command) {
        long id = item->command->id;
        jmenu_command_process(item->command, jmenuitem_fromid(id), id, window);
        (void)context;
        return;
    }
    post("click, but no command object!");
}

// The return value is 0 on every path, so it says nothing about success. Without a command both
// outputs keep what the caller put there, so the caller has to preset them.
KIV_EXPORT long jtoolbaritem_getstatus(t_jtoolbaritem *item, void *context, long *state,
                                       long *enable)
{
    if (!item)
        return 0;
    t_jcommand *c = item->command;
    if (!c && item->control) {
        // The lookup is done once and a failure is remembered too: an enabler command added after
        // the first query is not found for this control.
        if (!item->control->enablerlooked) {
            item->control->enablerlooked = true;
            item->control->enablercommand = jcommand_lookup(item->control->enabler);
        }
        c = item->control->enablercommand;
    }
    if (!c)
        return 0;
    if (enable) {
        long e = jcommand_getenable(c, context);
        // A negative answer means no verdict, and the caller's value stays.
        if (e >= 0)
            *enable = e;
    }
    if (state)
        *state = c->state;
    return 0;
}

// Needs both "id" and "classname"; without either nothing is registered and the result is null.
// The other keys have defaults.
KIV_EXPORT t_jcontrol *jcontrol_fromdictionary(t_dictionary *d)
{
    symbol *id = d ? getsym(d, "id", nullptr) : nullptr;
    symbol *classname = d ? getsym(d, "classname", nullptr) : nullptr;
    if (!id || !classname)
        return nullptr;
    auto c = std::make_unique<t_jcontrol>();
    c->name = id;
    c->label = symbol_tr(getsym(d, "label", jmenu_detail::empty()));
    c->classname = classname;
    c->updatemessage = getsym(d, "updatemessage", _sym_update);
    c->target = getsym(d, "target", _sym_owner);
    c->enabler = getsym(d, "enabler", jmenu_detail::empty());
    c->enablercommand = nullptr;
    c->enablerlooked = false;
    c->color = getsym(d, "color", jmenu_detail::empty());
    c->length = getlong(d, "length", 100);
    c->minlength = getlong(d, "minlength", 100);
    c->initial = getfloat(d, "initial", 0.0);
    c->minimum = getfloat(d, "min", 0.0);
    c->maximum = getfloat(d, "vav", 1.0);
    c->flags = getlong(d, "flags", 0);
    return controls().add(std::move(c));
}

KIV_EXPORT symbol *jcontrol_getlabel(t_jcontrol *c) { return c ? c->label : nullptr; }
KIV_EXPORT symbol *jcontrol_getclassname(t_jcontrol *c) { return c ? c->classname : nullptr; }

KIV_EXPORT t_jcommandgroup *jcommandgroup_fromdictionary(t_dictionary *d)
{
    symbol *id = d ? getsym(d, "id", nullptr) : nullptr;
    if (!id)
        return nullptr;
    auto g = std::make_unique<t_jcommandgroup>();
    g->name = id;
    atom *names = nullptr;
    long count = getnames(d, "commands", &names);
    // Unlike a toolbar, a group skips atoms that are not symbols, and it is registered even when
    // its list is empty.
    for (long i = 0; i < count; ++i)
        if (atom_gettype(names + i) == ATOM_SYM)
            g->commands.push_back(atom_getsym(names + i));
    if (names)
        sysmem_freeptr(names);
    return commandgroups().add(std::move(g));
}

KIV_EXPORT long jcommandgroup_contains(symbol *group, symbol *command)
{
    t_jcommandgroup *g = jcommandgroup_lookup(group);
    // Compares symbol pointers, which works because equal names share one symbol. An unknown group
    // contains nothing.
    return g && std::find(g->commands.begin(), g->commands.end(), command) != g->commands.end() ? 1
                                                                                                : 0;
}

KIV_EXPORT t_jtoolbargroup *jtoolbargroup_fromdictionary(t_dictionary *d)
{
    symbol *id = d ? getsym(d, "id", nullptr) : nullptr;
    if (!id)
        return nullptr;
    auto g = std::make_unique<t_jtoolbargroup>();
    g->name = id;
    g->toolbar = getsym(d, "toolbar", nullptr);
    g->toptoolbar = getsym(d, "toptoolbar", nullptr);
    g->lefttoolbar = getsym(d, "lefttoolbar", nullptr);
    g->righttoolbar = getsym(d, "righttoolbar", nullptr);
    return toolbargroups().add(std::move(g));
}

KIV_EXPORT symbol *jtoolbargroup_gettoolbar(t_jtoolbargroup *g, symbol *which)
{
    if (!g || !which)
        return nullptr;
    if (which == S("toolbar"))
        return g->toolbar;
    if (which == S("toptoolbar"))
        return g->toptoolbar;
    if (which == S("lefttoolbar"))
        return g->lefttoolbar;
    if (which == S("righttoolbar"))
        return g->righttoolbar;
    return nullptr;
}

KIV_END_C

// The patcher's "toolbarid" setter asks for a toolbar's flags through the
// document model's hook record.
namespace {
[[maybe_unused]] const bool g_toolbar_hook = [] {
    // -1 marks an unknown toolbar, so that it can be told from a known one whose flags are 0.
    g_jpatcher_hooks.toolbar_flags = [](symbol *name) -> long {
        t_jtoolbar *t = jtoolbar_lookup(name);
        return t ? jtoolbar_getflags(t) : -1;
    };
    // Writes only sizes above zero, so the caller's own defaults hold for a null control or a size
    // of 0 or less.
    g_view_interface_hooks.control_getsize = [](t_jcontrol *c, long *length, long *minlength) {
        if (c && c->length > 0)
            *length = c->length;
        if (c && c->minlength > 0)
            *minlength = c->minlength;
    };
    return true;
}();
}  // namespace
