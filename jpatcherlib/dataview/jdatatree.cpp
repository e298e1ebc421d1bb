// The data tree's kernel objects, "jdatatree" and "jdatatreeitem", and the
// developer sample box "jdatatreetest", which shows the folders under the
// default folder. The sample fills a folder's items only when the folder is
// opened, so a large folder tree costs nothing until it is looked at. The
// tree asks its client's "populate" message for the root item when a patcher
// view shows it. Main thread.

#include "jpatcherlib/dataview/DataTreeComponent.h"

#include "core/internal/testcontrol.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_views.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/path.h"
#include "kiv/registry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Ties a tree object and its item objects to the view components that draw them, and tries both
// out with a box that browses folders. When a view is shown, the tree makes a component, asks its
// client for a root item and attaches to it; functions set on the tree then report opening, clicks
// and selection. The box answers by reading folders into items, each with an Entry as its data.
// Free notifications tie the lifetimes together: a dying item makes the tree drop its root pointer
// and the box delete the Entry.
kivclass *g_tree_class = nullptr;
kivclass *g_item_class = nullptr;
kivclass *g_test_class = nullptr;

}  // namespace

// Lets go of the root without freeing it: the tree stops listening to the item and clears its
// pointer. Runs when the tree is freed, when the root changes and when the view goes.
void jdatatree_forgetroot(t_jdatatree *x)
{
    if (x->root)
        object_detach_byptr(x, x->root);
    x->root = nullptr;
}

namespace {

void jdatatree_free(t_jdatatree *x)
{
    // The root is detached before the component is told, so a later free of the item is not
    // reported to a tree that is gone.
    jdatatree_forgetroot(x);
    if (x->component)
        x->component->treeFreed();
}

long jdatatree_notify(t_jdatatree *x, symbol *, symbol *msg, void *sender, void *)
{
    // Only the root's own free matters here. The pointer is cleared at once, so
    // jdatatree_getrootitem does not hand out a freed item.
    if (msg == _sym_free && sender && sender == (void *)x->root) {
        object_detach_byptr(x, x->root);
        x->root = nullptr;
    }
    return 0;
}

void jdatatreeitem_classfree(t_jdatatreeitem *x)
{
    // Listeners hear of the free first, while name and data are still in place;
    // jdatatreetest_notify reads both.
    object_notify(x, _sym_free, nullptr);
    // An item not yet placed in a tree still owns its tree item.
    if (DataTreeItemComponent *c = x->component) {
        x->component = nullptr;
        c->forgetItem();
        // A component with a parent item or a view belongs to that tree and is left for it to
        // delete; deleting it here as well would free it twice.
        if (!c->getParentItem() && !c->getOwnerView())
            delete c;
    }
}

void jdatatreeitem_free_cb(t_jdatatreeitem *x)
{
    post("freeing jdatatreeitem (callback from Component)");
    // Goes through object_free, so jdatatreeitem_classfree runs and the listeners still get their
    // free notification.
    object_free(x);
}

}  // namespace

// ---- Items ----

t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data)
{
    // Makes the classes on first use, so an item can be created before any tree.
    jdatatree_initclass();
    auto *x = (t_jdatatreeitem *)object_alloc(g_item_class);
    if (!x)
        return nullptr;
    x->name = name ? name : _sym_nothing;
    // The item stores this pointer and does not free it. Whoever made the data deletes it, as the
    // sample box does when it hears of the free.
    x->data = data;
    x->component = new DataTreeItemComponent(x, x->name, data);
    object_register(_sym_nobox, symbol_unique(), x);
    return x;
}

symbol *jdatatreeitem_getname(t_jdatatreeitem *item) { return item ? item->name : nullptr; }
void *jdatatreeitem_getdata(t_jdatatreeitem *item) { return item ? item->data : nullptr; }

void jdatatreeitem_addchild_atindex(t_jdatatreeitem *parent, t_jdatatreeitem *child, long index)
{
    // The hierarchy is kept by the components, not by the items, so both sides need one; otherwise
    // the call does nothing.
    if (parent && child && parent->component && child->component)
        parent->component->addSubItem(child->component, (int)index);
}

void jdatatreeitem_addchild(t_jdatatreeitem *parent, t_jdatatreeitem *child)
{
    // JUCE's tree items take a negative index as the end, so children show in the order they were
    // added. The sorted order made in fill depends on this.
    jdatatreeitem_addchild_atindex(parent, child, -1);
}

void jdatatreeitem_removechild_atindex(t_jdatatreeitem *parent, long index)
{
    // The index must lie between 0 and the count less one: with three children, 3 and -1 are both
    // ignored. The true asks for the child to be deleted as well as unlinked.
    if (parent && parent->component && index >= 0 && index < parent->component->getNumSubItems())
        parent->component->removeSubItem((int)index, true);
}

long jdatatreeitem_getindex(t_jdatatreeitem *item)
{
    // -1 also covers a null item and an item whose component has gone.
    return item && item->component ? item->component->getIndexInParent() : -1;
}

long jdatatreeitem_getnumchildren(t_jdatatreeitem *item)
{
    return item && item->component ? item->component->getNumSubItems() : 0;
}

// ---- The tree ----

void jdatatree_initclass(void)
{
    // One guard serves both classes. The tree class is stored last, so the item class is in place
    // whenever this returns early.
    if (g_tree_class)
        return;
    kivclass *item = class_new("jdatatreeitem", nullptr, as_method(jdatatreeitem_classfree),
                               sizeof(t_jdatatreeitem), nullptr, 0);
    class_addmethod(item, as_method(jdatatreeitem_free_cb), "free_cb", ATOM_CANT, 0);
    class_register(_sym_nobox, item);
    g_item_class = item;
    kivclass *c =
        class_new("jdatatree", nullptr, as_method(jdatatree_free), sizeof(t_jdatatree), nullptr, 0);
    class_addmethod(c, as_method(jdatatree_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_tree_class = c;
}

t_jdatatree *jdatatree_new(void)
{
    jdatatree_initclass();
    return (t_jdatatree *)object_alloc(g_tree_class);
}

// The pointer must be set before a view is shown, because jdatatree_showin sends the client
// "populate". A client that goes first has to clear it, as jdatatreetest_free does.
void jdatatree_setclient(t_jdatatree *x, object *client) { x->client = client; }
object *jdatatree_getclient(t_jdatatree *x) { return x->client; }
t_jdatatreeitem *jdatatree_getrootitem(t_jdatatree *x) { return x->root; }

void jdatatree_setrootitem(t_jdatatree *x, t_jdatatreeitem *item)
{
    // A root can be set only while there is a component. Before jdatatree_showin or after
    // jdatatree_patcherinvis the item is ignored and not remembered.
    if (!x->component)
        return;
    // The old root is let go first, or its later free would still be reported to this tree.
    if (x->root && x->root != item)
        jdatatree_forgetroot(x);
    if (item && item->component) {
        x->component->setRootItem(item->component);
        x->root = item;
        object_attach_byptr(x, item);
    } else {
        // A null item, which "populate" may return when there is nothing to show, empties the
        // view.
        x->component->setRootItem(nullptr);
        x->root = nullptr;
    }
}

void jdatatree_setrootitemvisible(t_jdatatree *x, long way)
{
    if (x->component)
        x->component->setRootItemVisible(way != 0);
}

void jdatatree_showin(t_jdatatree *x, DataTreeComponent *c)
{
    // Stored before "populate" is sent, since jdatatree_setrootitem does nothing without a
    // component.
    x->component = c;
    auto *root = (t_jdatatreeitem *)object_method(x->client, S("populate"), x);
    jdatatree_setrootitem(x, root);
}

void jdatatree_patchervis(t_jdatatree *x, object *pv)
{
    auto *c = new DataTreeComponent(x);
    c->patchervis(pv);
    // Without a patcher view the component is still made and filled, but it is not put in a
    // container.
    if (pv)
        object_method(pv, _sym_setcontainedcomponent, x->client, (juce::Component *)c);
    jdatatree_showin(x, c);
}

void jdatatree_patcherinvis(t_jdatatree *x, object *)
{
    // Detaches from the root before the view's component is forgotten. The next
    // jdatatree_patchervis makes a new component and asks the client for a root again.
    jdatatree_forgetroot(x);
    x->component = nullptr;
}

// Makes one plain setter for each callback slot: TREE_SETTER(click, jdatatree_click_fn) defines
// jdatatree_set_click_method, which stores fn in x->click.
#define TREE_SETTER(what, type)                                                                    \
    void jdatatree_set_##what##_method(t_jdatatree *x, type fn) { x->what = fn; }
TREE_SETTER(openclose, jdatatree_openclose_fn)
TREE_SETTER(click, jdatatree_click_fn)
TREE_SETTER(dblclick, jdatatree_click_fn)
TREE_SETTER(select, jdatatree_select_fn)
TREE_SETTER(paint, jdatatree_paint_fn)
TREE_SETTER(gettext, jdatatree_gettext_fn)
TREE_SETTER(gettextstyle, jdatatree_gettextstyle_fn)
TREE_SETTER(gettextcolor, jdatatree_gettextcolor_fn)
TREE_SETTER(subitems, jdatatree_subitems_fn)
#undef TREE_SETTER

// ---- The sample box ----

namespace {

struct t_jdatatreetest {
    // Has to stay the first member: the tree's client is the address of box.b_ob, and cb_openclose
    // casts it back to t_jdatatreetest.
    t_jbox box;
    t_jdatatree *tree;
    void *outlet;
};

}  // namespace

t_jdatatree *jdatatreetest_tree(object *box)
{
    // The class is compared before the cast, so another kind of box gives nullptr, as does a call
    // made before the class exists.
    return box && g_test_class && object_class(box) == g_test_class ? ((t_jdatatreetest *)box)->tree
                                                                    : nullptr;
}

namespace {

// Each item's data: the folder or file it shows, and whether its folder's
// entries were made into items yet.
struct Entry {
    std::filesystem::path path;
    bool folder;
    bool filled;
};

Entry *entry_of(t_jdatatreeitem *item) { return (Entry *)jdatatreeitem_getdata(item); }

// With start 0, rfind can match only at the front: ".cache" gives 0 and is hidden, while
// "notes.txt" has no dot there and is shown.
bool shown_name(const std::filesystem::path &p) { return p.filename().string().rfind('.', 0) != 0; }

t_jdatatreeitem *make_item(t_jdatatreetest *x, const std::filesystem::path &p, bool folder)
{
    // The Entry lives as long as its item. The box attaches to the item below so that
    // jdatatreetest_notify can delete the Entry when the item is freed.
    auto *e = new Entry{p, folder, false};
    std::string name = p.filename().string();
    // A path such as "/" has an empty filename, so the whole path is used as its name.
    t_jdatatreeitem *item =
        jdatatreeitem_new(S(name.empty() ? p.string().c_str() : name.c_str()), e);
    if (item)
        object_attach_byptr(x, item);
    else
        delete e;
    return item;
}

// Makes the items of one folder, once, when it is first opened.
void fill(t_jdatatreetest *x, t_jdatatreeitem *item)
{
    Entry *e = entry_of(item);
    if (!e || !e->folder || e->filled)
        return;
    // Set before reading, so an empty or unreadable folder is not read again at each opening.
    e->filled = true;
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    // With ec passed, a folder that cannot be opened gives an empty range, and so no children,
    // instead of an exception.
    for (const auto &d : std::filesystem::directory_iterator(e->path, ec))
        if (shown_name(d.path()))
            entries.push_back(d);
    // The order of a directory listing is unspecified, so the entries are sorted by filename, with
    // folders and files mixed.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.path().filename() < b.path().filename();
    });
    for (const auto &d : entries)
        if (t_jdatatreeitem *child = make_item(x, d.path(), d.is_directory(ec)))
            jdatatreeitem_addchild(item, child);
}

const char *item_name(t_jdatatreeitem *item) { return jdatatreeitem_getname(item)->name; }

void cb_openclose(t_jdatatree *t, t_jdatatreeitem *item, char isopen)
{
    // The client is null once jdatatreetest_free has begun, so a callback sent while the tree is
    // torn down stops here.
    if (!t->client)
        return;
    post("jdatatreetest: openclose callback for %s (%d)", item_name(item), isopen);
    if (isopen)
        fill((t_jdatatreetest *)t->client, item);
}
void cb_click(t_jdatatree *t, t_jdatatreeitem *item, int px, int py)
{
    if (t->client)
        post("jdatatreetest: click callback for %s (%d %d)", item_name(item), px, py);
}
void cb_dblclick(t_jdatatree *t, t_jdatatreeitem *item, int px, int py)
{
    if (t->client)
        post("jdatatreetest: dblclick callback for %s (%d %d)", item_name(item), px, py);
}
void cb_select(t_jdatatree *t, t_jdatatreeitem *item, char selected)
{
    if (t->client)
        post("jdatatreetest: select callback for %s (%d)", item_name(item), selected);
}
void cb_gettext(t_jdatatree *, t_jdatatreeitem *, char **, long *) {}
void cb_gettextstyle(t_jdatatree *t, t_jdatatreeitem *item, long *style, long *align)
{
    if (!t->client)
        return;
    // Only these names get a style. For other names style and align keep the values the caller put
    // there.
    std::string name = item_name(item);
    if (name == "root") {
        *style = DATATREEITEM_STYLE_BOLD;
        *align = DATATREEITEM_ALIGN_HCENTRED;
    } else if (name == "child3") {
        *style = DATATREEITEM_STYLE_ITALIC | DATATREEITEM_STYLE_UNDERLINE;
        *align = DATATREEITEM_ALIGN_RIGHT;
    }
}
void cb_gettextcolor(t_jdatatree *t, t_jdatatreeitem *item, t_jrgba *c)
{
    if (!t->client)
        return;
    std::string name = item_name(item);
    if (name == "child1")
        *c = {1, 0, 0, 1};
    else if (name == "child2")
        *c = {0, 0, 1, 0.5};
}
void cb_subitems(t_jdatatree *t, t_jdatatreeitem *item, char *has)
{
    Entry *e = entry_of(item);
    if (!t->client || !e || !e->folder)
        return;
    post("jdatatreetest: subitem callback for %s", item_name(item));
    std::error_code ec;
    // One shown entry settles the answer, so a large folder is not read to its end and no items
    // are made. If there is none, has keeps its value.
    for (const auto &d : std::filesystem::directory_iterator(e->path, ec))
        if (shown_name(d.path())) {
            *has = 1;
            return;
        }
}

void *jdatatreetest_populate(t_jdatatreetest *x, t_jdatatree *)
{
    char folder[4096] = "";
    // A failed lookup or an empty path returns nullptr, which jdatatree_setrootitem takes as an
    // empty tree.
    if (path_toabsolutesystempath(path_getdefault(), "", folder) != 0 || !*folder)
        return nullptr;
    return make_item(x, std::filesystem::path(folder), true);
}

long jdatatreetest_notify(t_jdatatreetest *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Handles the free of items that make_item attached to; other notifications go on to
    // jbox_notify.
    if (msg == _sym_free && sender && object_classname_compare(sender, S("jdatatreeitem"))) {
        auto *item = (t_jdatatreeitem *)sender;
        object_detach_byptr(x, item);
        post("jdatatreetest: free called for %s", item_name(item));
        delete entry_of(item);
        // Cleared after the delete, so entry_of gives nullptr for the rest of the item's teardown
        // and fill and cb_subitems return early.
        item->data = nullptr;
        return 0;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

void jdatatreetest_showroot(t_jdatatreetest *x, long way)
{
    jdatatree_setrootitemvisible(x->tree, way);
}
void jdatatreetest_paint(t_jdatatreetest *, object *) {}
void jdatatreetest_newpatcherview(t_jdatatreetest *x, object *pv)
{
    jdatatree_patchervis(x->tree, pv);
}
void jdatatreetest_freepatcherview(t_jdatatreetest *x, object *pv)
{
    jdatatree_patcherinvis(x->tree, pv);
}

void *jdatatreetest_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_jdatatreetest *)object_alloc(g_test_class);
    if (!x)
        return nullptr;
    x->tree = jdatatree_new();
    // The client must be in place before a view appears, since it is what answers "populate" and
    // what the callbacks test.
    jdatatree_setclient(x->tree, &x->box.b_ob);
    jdatatree_set_openclose_method(x->tree, cb_openclose);
    jdatatree_set_click_method(x->tree, cb_click);
    jdatatree_set_dblclick_method(x->tree, cb_dblclick);
    jdatatree_set_select_method(x->tree, cb_select);
    jdatatree_set_gettext_method(x->tree, cb_gettext);
    jdatatree_set_gettextstyle_method(x->tree, cb_gettextstyle);
    jdatatree_set_gettextcolor_method(x->tree, cb_gettextcolor);
    jdatatree_set_subitems_method(x->tree, cb_subitems);
    long err = jbox_new(&x->box, 327, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->outlet = outlet_new(x, nullptr);
    if (object *patcher = jbox_get_patcher(&x->box.b_ob))
        jpatcher_addboxlistener(patcher, &x->box.b_ob);
    if (err == 0)
        jbox_ready(&x->box);
    return x;
}

void jdatatreetest_free(t_jdatatreetest *x)
{
    if (object *patcher = jbox_get_patcher(&x->box.b_ob))
        jpatcher_removeboxlistener(patcher, &x->box.b_ob);
    // Cleared before the tree is freed, so the callbacks return instead of using a box that is
    // going away.
    x->tree->client = nullptr;
    object_free(x->tree);
    jbox_free(&x->box);
}

}  // namespace

void jdatatreetest_initclass(void)
{
    jdatatree_initclass();
    if (g_test_class)
        return;
    kivclass *c =
        class_new("jdatatreetest", as_method(jdatatreetest_new), as_method(jdatatreetest_free),
                  sizeof(t_jdatatreetest), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 8192);
    // The tree depends on three of these: "newpatcherview" makes its component, "freepatcherview"
    // drops it, and "populate" is what jdatatree_showin sends to get the root.
    const class_methodentry messages[] = {
        {"notify", as_method(jdatatreetest_notify), ATOM_CANT},
        {"showroot", as_method(jdatatreetest_showroot), ATOM_LONG},
        {"paint", as_method(jdatatreetest_paint), ATOM_CANT},
        {"newpatcherview", as_method(jdatatreetest_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(jdatatreetest_freepatcherview), ATOM_CANT},
        {"populate", as_method(jdatatreetest_populate), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    testcontrol_addmethods(c);
    class_register(_sym_box, c);
    g_test_class = c;
}
