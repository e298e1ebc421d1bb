// Enumerated menu items made for their command's enumeration target: from a
// function, from the files of a folder, refilled when the command is
// invalidated; and the proxy that pops up a menu of plain strings for any
// object with a window, its strings being the enumeration of a command of
// its own. Main thread.

#include "jpatcherlib/shell/jmenu_records.h"

#include "core/internal/filedb.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/hashtab.h"
#include "kiv/jtoolbar.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace jmenu_detail;

namespace {

// The file behind an enumerated item, kept in the caller's table under the
// item's id, which owns it.
struct t_jenum {
    object ob;
    symbol *name;
    short path;
    t_fourcc type;
    void *data;
};

kivclass *jenum_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("jenum", nullptr, nullptr, sizeof(t_jenum), nullptr, 0, 0);
        if (k)
            class_register(_sym_nobox, k);
        return k;
    }();
    return c;
}

// Item ids stand in for table keys: the table compares keys by identity.
symbol *idkey(long id) { return (symbol *)(uintptr_t)id; }

// Fills one command's items of one menu from its enumeration target; a
// generated menu takes none, and a target that is not bound leaves a
// placeholder so the command's place stays visible.
void enumerate_command(t_jmenu *menu, t_jcommand *command)
{
    if (menu->flags & JMENU_FLAG_GENERATED)
        return;
    object *target = command->enumtarget ? command->enumtarget->thing : nullptr;
    if (!target) {
        if (t_jmenuitem *item = jmenu_addenum2(menu, command, gensym("standin"), 0, nullptr))
            item->flags |= 1;
        return;
    }
    if (method fn = zgetfn(target, command->enummsg))
        fn(target, menu, command);
}

// One file's item: its name, cut to the 512 bytes a menu row holds, without
// its suffix (of one of the types when any are listed) with
// JMENU_PATH_STRIPSUFFIX, and "..." after it with JMENU_PATH_ELLIPSIS; with a
// table, the file's record stored under the item's id.
void add_file_item(t_jmenu *menu, t_jcommand *command, const char *name, short path, t_fourcc type,
                   long flags, const t_fourcc *types, short typecount, t_hashtab *table)
{
    char label[512];
    std::strncpy(label, name, sizeof label - 1);
    label[sizeof label - 1] = '\0';
    if (flags & JMENU_PATH_STRIPSUFFIX)
        fileformat_stripsuffix(label, types, typecount);
    if (flags & JMENU_PATH_ELLIPSIS)
        std::strncat(label, "...", sizeof label - std::strlen(label) - 1);
    t_jmenuitem *item = jmenu_addenum2(menu, command, gensym(label), 0, nullptr);
    if (item && table) {
        if (auto *e = (t_jenum *)object_alloc(jenum_class())) {
            e->name = gensym(name);
            e->path = path;
            e->type = type;
            e->data = nullptr;
            hashtab_store(table, idkey(item->id), (object *)e);
        }
    }
}

void enumerate_folder(t_jmenu *menu, t_jcommand *command, short path, long flags,
                      t_jmenu_filefilter filter, const t_fourcc *types, short typecount,
                      t_hashtab *table, int depth)
{
    t_folderstate *folder = path_openfolder(path);
    if (!folder)
        return;
    char name[KIV_PATH_MAX];
    t_fourcc type = 0;
    while (path_foldernextfile(folder, &type, name, 0)) {
        if (name[0] == '.')
            continue;
        const bool isfolder = type == FOUR_CHAR_CODE('f', 'o', 'l', 'd');
        const bool refused = filter && filter(name, path, type);
        const bool typed = !typecount || typelist_included(type, types, typecount);
        if (typed && !refused)
            add_file_item(menu, command, name, path, type, flags, nullptr, 0, table);
        // A folder holding itself through a link would recurse without end.
        if (isfolder && (flags & JMENU_PATH_SUBFOLDERS) && !refused && depth < 32) {
            short sub = 0;
            if (path_getpath(path, name, &sub) != 0)
                continue;
            char subname[KIV_PATH_MAX + 32];
            std::snprintf(subname, sizeof subname, "enumeratepath_%s_%d", name, (int)path);
            if (t_jmenu *submenu =
                    jmenu_addenumsubmenu(menu, command, gensym(subname), gensym(name)))
                enumerate_folder(submenu, command, sub, flags & ~JMENU_PATH_APPEND, filter, types,
                                 typecount, table, depth + 1);
        }
    }
    path_closefolder(folder);
}

// ---- The proxy ----

struct t_menu_proxy {
    object ob;
    long count;
    symbol **strings;
    long result;
};

void *proxy_enumerate(t_menu_proxy *x, t_jmenu *menu, t_jcommand *command)
{
    jmenu_clearenums(menu, command);
    static symbol *const dash = _sym_dash;
    for (long i = 0; i < x->count; ++i) {
        symbol *s = x->strings[i];
        if (!s)
            continue;
        // A "-" item shows as a separator row; it stays among the enumerated
        // items so the next popup's clearing takes it too.
        const bool disabled = s == dash || s->name[0] == '(';
        t_jmenuitem *item =
            jmenu_addenum2(menu, command, s->name[0] == '(' ? gensym(s->name + 1) : s, 0, nullptr);
        if (item && disabled)
            item->enabled = 0;
    }
    return nullptr;
}

// The chosen item's text, its id and value: the first string of that text
// wins, so two equal strings answer the first.
void *proxy_invoke(t_menu_proxy *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return nullptr;
    symbol *text = atom_getsym(argv);
    for (long i = 0; i < x->count; ++i) {
        symbol *s = x->strings[i];
        if (s == text) {
            x->result = i;
            break;
        }
    }
    return nullptr;
}

kivclass *proxy_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("menu_proxy", nullptr, nullptr, sizeof(t_menu_proxy), nullptr, 0, 0);
        if (k) {
            class_addmethod(k, as_method(proxy_enumerate), "enumerate", ATOM_CANT, 0);
            class_addmethod(k, as_method(proxy_invoke), "invoke", ATOM_GIMME, 0);
            class_register(_sym_nobox, k);
        }
        return k;
    }();
    return c;
}

// The proxy's menu and command are made once and kept, as every menu record
// is; each popup refills the menu from its own strings.
struct ProxyMenu {
    t_jmenu *menu;
    t_jcommand *command;
};

ProxyMenu &proxy_menu()
{
    static ProxyMenu p = [] {
        symbol *proxyname = gensym("__jmenu_proxy__");
        auto c = std::make_unique<t_jcommand>();
        // Not entered in the commands table: an interface command of the same
        // message stays what its name finds.
        c->message = gensym("invoke");
        c->label = gensym("Inv");
        c->target = proxyname;
        c->enumtarget = proxyname;
        c->enummsg = gensym("enumerate");
        c->invmsg = c->invlabel = empty();
        t_jcommand *command = c.get();
        tables().commandarena.push_back(std::move(c));
        symbol *name = gensym("proxypop");
        t_jmenu *menu = jmenu_new(name, name, nullptr, nullptr, 0, 0, 0, nullptr);
        jmenu_add(menu, command);
        return ProxyMenu{menu, command};
    }();
    return p;
}

}  // namespace

KIV_EXPORT void jmenu_appenditem(t_jmenu *menu, t_jmenuitem *item, symbol *text)
{
    if (menu && item)
        appenditem(menu, item, text);
}

KIV_EXPORT void jmenu_command_invalidate(symbol *name, t_jmenu *menu, void *context)
{
    t_jcommand *command = jcommand_lookup(name);
    if (!command || command->enummsg == empty())
        return;
    symbol *owner = _sym_owner;
    object *bound = owner->thing;
    const bool stand_in = context && command->enumtarget == owner;
    if (stand_in)
        owner->thing = (object *)context;
    jmenu_clearenums(menu, command);
    if (menu) {
        enumerate_command(menu, command);
    } else {
        // A target may add menus to the list while it fills one.
        const std::vector<t_jmenu *> menus = command->enummenus;
        for (t_jmenu *m : menus)
            enumerate_command(m, command);
    }
    if (stand_in)
        owner->thing = bound;
}

KIV_EXPORT void jmenu_enumerate_data(t_jmenu *menu, t_jcommand *command, void *, t_jmenu_enumfn fn,
                                     void *data, t_hashtab *table)
{
    if (!menu || !command)
        return;
    jmenu_clearenums(menu, command);
    if (!fn)
        return;
    for (long index = 0;; ++index) {
        char label[512] = "";
        void *extra = nullptr;
        if (!fn(index, data, label, &extra))
            break;
        label[sizeof label - 1] = '\0';
        t_jmenuitem *item = jmenu_addenum2(menu, command, gensym(label), 0, nullptr);
        if (item && extra && table)
            hashtab_storeflags(table, idkey(item->id), (object *)extra, CONTAINER_FLAG_REFERENCE);
    }
}

KIV_EXPORT void jmenu_enumerate_path(t_jmenu *menu, t_jcommand *command, short path, long flags,
                                     t_jmenu_filefilter filter, long typeflags, t_hashtab *table)
{
    if (!menu || !command)
        return;
    if (!(flags & JMENU_PATH_APPEND))
        jmenu_clearenums(menu, command);
    t_fourcc types[TYPELIST_SIZE];
    short typecount = 0;
    if (typeflags)
        typelist_make(types, typeflags, &typecount);
    enumerate_folder(menu, command, path, flags, filter, types, typecount, table, 0);
}

// The database mode of a folder menu: the folder's file items come from the
// file database's rows for it, in name order; the caller's condition (a
// function answering a string object of SQL for the folder, or null) narrows
// them when no types are listed. The command's earlier items stay, as the
// folder walk that calls this has just added its submenus.
KIV_EXPORT long jmenu_enumeratepath_fromdb(void *menu, void *arg, short path, long flags,
                                           method condition, long typeflags, void *table)
{
    t_fourcc types[TYPELIST_SIZE];
    short typecount = 0;
    if (typeflags)
        typelist_make(types, typeflags, &typecount);
    std::string where;
    if (!typecount && condition)
        if (auto *text = (t_string *)as_fn<object *(*)(short)>(condition)(path)) {
            where = string_getptr(text);
            object_free(text);
        }
    std::vector<folder_file> files;
    if (long err = foldermenu_files(path, types, typecount, where.c_str(), &files))
        return err;
    if (!menu || !arg)
        return 0;
    for (const folder_file &f : files) {
        t_fourcc type = 0;
        fileformat_symtofiletype(gensym(f.type.c_str()), &type);
        add_file_item((t_jmenu *)menu, (t_jcommand *)arg, f.name.c_str(), path, type, flags, types,
                      typecount, (t_hashtab *)table);
    }
    return 0;
}

KIV_EXPORT long jmenu_enumerate_getfile(t_hashtab *table, long id, t_fourcc *type, symbol **name,
                                        short *path, void **data)
{
    if (!table)
        return -1;
    object *found = nullptr;
    if (long err = hashtab_lookup(table, idkey(id), &found); err != 0 || !found)
        return err ? err : -1;
    auto *e = (t_jenum *)found;
    if (type)
        *type = e->type;
    if (name)
        *name = e->name;
    if (path)
        *path = e->path;
    if (data)
        *data = e->data;
    return 0;
}

KIV_EXPORT long jmenu_proxy_popup(long count, symbol **strings, object *owner, long x, long y)
{
    object *window = nullptr;
    // The window may come back through the argument or as the answer.
    if (owner && zgetfn(owner, _sym_getwind)) {
        void *answer = object_method(owner, _sym_getwind, &window);
        if (!window)
            window = (object *)answer;
    }
    if (!window || count < 0 || (count && !strings))
        return -1;
    auto *proxy = (t_menu_proxy *)object_alloc(proxy_class());
    if (!proxy)
        return -1;
    proxy->count = count;
    proxy->strings = strings;
    proxy->result = -1;
    symbol *proxyname = gensym("__jmenu_proxy__");
    object *before = proxyname->thing;
    proxyname->thing = (object *)proxy;
    ProxyMenu &p = proxy_menu();
    enumerate_command(p.menu, p.command);
    jmenu_popup(p.menu, window, x, y, nullptr);
    jmenu_clearenums(p.menu, p.command);
    proxyname->thing = before;
    const long result = proxy->result;
    object_free((object *)proxy);
    return result;
}
