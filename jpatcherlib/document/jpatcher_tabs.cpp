// Subpatchers shown as tabs of the window of the patcher that holds them.
// The host keeps its tab records sorted by where the subpatchers' boxes
// stand (left to right, then top to bottom) and re-sorts when such a box
// moves; it may show itself as the first ("root") tab. The window frame
// hears "tabschanged". Main thread only.

#include "jpatcherlib/document/jpatcher_services.h"
#include "kiv/commonsyms.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/document/jpatcher.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/registry.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher_services.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each patcher can own one tab record (owntab in its services), and a host keeps a list of such
// records without owning them. Showing a subpatcher runs from jpatcher_setshowontab through
// patchertabimpl_addtab, which ties the record to its box and host, to jpatcher_addtab, which
// inserts it in order and notifies the views. From then on the box's rectangle changes reach
// tab_notify, which asks the host to re-sort. A host's own record can sit in its own list as the
// root tab. Removal and freeing call back into each other, so pointers are cleared before the
// objects they name are freed.
struct patchertab {
    object ob;
    char show;
    // Non-null only while show is 1 and the record is listed; jpatcher_removetab and
    // jpatcher_tabs_free clear it.
    object *host;
    object *patcher;
    object *box;
};

kivclass *g_tab_class = nullptr;

void tabschanged(object *host)
{
    jpatcher_notifyviews(host, _sym_patchernotify, gensym("tabschanged"), host);
}

t_rect box_rect(object *box)
{
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

object *owner_box(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    return p ? p->vnewobj : nullptr;
}

// True when a goes before b.
bool tab_before(const patchertab *a, const patchertab *b)
{
    // A record without a box, such as the root tab of a top-level patcher, goes first.
    if (!owner_box(a->patcher) || !a->box)
        return true;
    if (!b->box)
        return false;
    t_rect ra = box_rect(a->box), rb = box_rect(b->box);
    // With boxes at (10,20) and (10,50) the x values tie, so the smaller y goes first; at
    // identical positions neither goes before the other.
    return rb.x > ra.x || (rb.x == ra.x && rb.y > ra.y);
}

long tab_before_fn(void *a, void *b) { return tab_before((patchertab *)a, (patchertab *)b); }

void tab_free(patchertab *x)
{
    // Leave the host's list first, while the record is still whole, because the removal notifies
    // the host's views.
    patchertabimpl_removetab(&x->ob);
    if (x->box)
        object_detach_byptr(x, x->box);
    x->box = nullptr;
}

void tab_notify(patchertab *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Only attribute changes of the record's own box count, and an unlisted record has no order to
    // keep.
    if (sender != x->box || msg != _sym_attr_modified || !data || !x->host)
        return;
    symbol *name = (symbol *)object_method(data, _sym_getname);
    if (name == _sym_patching_rect)
        jpatcher_resorttabs(x->host);
}

long tabname_get(patchertab *x, void *, long *argc, atom **argv)
{
    return attr_answersym(patchertabimpl_gettabname(&x->ob), argc, argv);
}

long tabpatcher_get(patchertab *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(x->patcher, argc, argv);
}

void *tab_new(object *patcher, long show)
{
    // Makes sure the class exists even if a record is wanted before jpatcher_tabs_initclass has
    // run.
    patchertabimpl_initclass();
    patchertab *x = (patchertab *)object_alloc(g_tab_class);
    if (!x)
        return nullptr;
    x->patcher = patcher;
    // Reduced to 0 or 1 so that patchertabimpl_setshowontab can compare flags; a plain cast to
    // char would turn 256 into 0.
    x->show = show ? 1 : 0;
    return x;
}

long showontab_get(object *patcher, void *, long *argc, atom **argv)
{
    return attr_answerlong(jpatcher_getshowontab(patcher), argc, argv);
}

long showroot_get(object *patcher, void *, long *argc, atom **argv)
{
    char alloc = 0;
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    atom_setlong(*argv, p->showrootpatcherontab);
    return 0;
}

long showroot_set(object *patcher, void *, long argc, atom *argv)
{
    // A missing argument counts as 0.
    jpatcher_set_showrootpatcherontab(patcher, argc > 0 && argv ? atom_getlong(argv) : 0);
    return 0;
}

long showontab_set(object *patcher, void *, long argc, atom *argv)
{
    jpatcher_setshowontab(patcher, argc > 0 && argv && atom_getlong(argv) != 0);
    return 0;
}

}  // namespace

KIV_EXPORT void patchertabimpl_initclass(void)
{
    if (g_tab_class)
        return;
    g_tab_class = class_new("patchertabimpl", as_method(tab_new), as_method(tab_free),
                            sizeof(patchertab), nullptr, ATOM_CANT, 0);
    class_addmethod(g_tab_class, as_method(tab_notify), "notify", ATOM_CANT, 0);
    class_addattr(g_tab_class, (object *)attribute_new("tabname", _sym_symbol,
                                                       ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET,
                                                       as_method(tabname_get), nullptr));
    class_addattr(g_tab_class, (object *)attribute_new("tabpatcher", _sym_object,
                                                       ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET,
                                                       as_method(tabpatcher_get), nullptr));
    class_register(_sym_nobox, g_tab_class);
}

void jpatcher_tabs_initclass(kivclass *c)
{
    patchertabimpl_initclass();
    class_addattr(c, (object *)attribute_new("showontab", _sym_long, 0, as_method(showontab_get),
                                             as_method(showontab_set)));
    class_addattr(c, (object *)attribute_new("showrootpatcherontab", _sym_long, 0,
                                             as_method(showroot_get), as_method(showroot_set)));
}

void jpatcher_tabs_free(object *, jpatcher_services *e)
{
    // The pointer is cleared before the free because tab_free leads into jpatcher_removetab, which
    // would otherwise see owntab and free it again. This record may be listed by a parent or by
    // this patcher itself, so the list below is looked at only afterwards.
    if (e->owntab) {
        object *own = e->owntab;
        e->owntab = nullptr;
        object_free(own);
    }
    // With a null host, a subpatcher's record freed later no longer calls back into this patcher.
    if (e->tabs) {
        // Records of subpatchers still listed belong to those subpatchers.
        for (object *record : jpatcher_items(e->tabs))
            ((patchertab *)record)->host = nullptr;
        object_free(e->tabs);
        e->tabs = nullptr;
    }
}

KIV_EXPORT object *patchertabimpl_new(object *patcher, long show)
{
    return (object *)tab_new(patcher, show);
}

// A non-empty title wins over the name: an empty title and the name "synth" give "synth", or
// "synth (root)" when the record is in its own patcher's list.
KIV_EXPORT symbol *patchertabimpl_gettabname(object *record)
{
    patchertab *x = (patchertab *)record;
    jpatcher_record *p = x ? jpatcher_cast(x->patcher) : nullptr;
    if (!p)
        return gensym("unnamed");
    symbol *title = p->title && *p->title->name ? p->title : p->name;
    std::string text = title && *title->name ? title->name : "unnamed";
    if (x->patcher == x->host)
        text += " (root)";
    return gensym(text.c_str());
}

KIV_EXPORT void patchertabimpl_addtab(object *record, object *host)
{
    patchertab *x = (patchertab *)record;
    if (!x)
        return;
    // A record is in one list at most. Adding it again to the same host takes it out and reinserts
    // it at its current position.
    if (x->host)
        jpatcher_removetab(x->host, record);
    if (!x->show)
        return;
    // Attached once, so that tab_notify hears the box; the attachment outlives removal from the
    // host and ends in tab_free.
    if (!x->box)
        if (object *box = owner_box(x->patcher)) {
            x->box = box;
            object_attach_byptr_register(x, box, _sym_box);
        }
    // Set before the call because jpatcher_addtab does not set it, yet sends "tabschanged", and
    // the tab's name depends on host.
    x->host = host;
    jpatcher_addtab(host, record);
}

KIV_EXPORT void patchertabimpl_setshowontab(object *record, long show)
{
    patchertab *x = (patchertab *)record;
    char flag = show ? 1 : 0;
    if (!x || x->show == flag)
        return;
    if (x->host) {
        // Kept in a local because jpatcher_removetab clears x->host. A listed record has show 1,
        // so this branch hides it, and patchertabimpl_addtab then stops at its show test.
        object *host = x->host;
        jpatcher_removetab(host, record);
        x->show = flag;
        patchertabimpl_addtab(record, host);
    } else {
        x->show = flag;
    }
}

KIV_EXPORT void patchertabimpl_removetab(object *record)
{
    patchertab *x = (patchertab *)record;
    if (x && x->host)
        jpatcher_removetab(x->host, record);
}

KIV_EXPORT void patchertabimpl_updatename(object *record)
{
    // Names are worked out on request, so a notification is all that a rename needs.
    patchertab *x = (patchertab *)record;
    if (x && x->host)
        tabschanged(x->host);
}

KIV_EXPORT void jpatcher_addtab(object *host, object *record)
{
    jpatcher_record *h = jpatcher_cast(host);
    if (!h || !record)
        return;
    jpatcher_services *e = jpatcher_services_get(host, true);
    // The list must be stored before jpatcher_set_showrootpatcherontab runs, since that call does
    // nothing more than store the flag without a list, and may come back here to add the root tab.
    // With the root shown, adding a first subpatcher thus lists two records and sends
    // "tabschanged" twice.
    if (!e->tabs) {
        e->tabs = linklist_new();
        linklist_flags(e->tabs, CONTAINER_FLAG_REFERENCE);
        jpatcher_set_showrootpatcherontab(host, h->showrootpatcherontab);
        // A patcher that hosts tabs is not itself shown as a tab.
        e->showontab_disabled = 1;
    }
    // A record already listed is not inserted twice, though the views are still notified.
    if (linklist_objptr2index(e->tabs, record) < 0)
        linklist_insert_sorted(e->tabs, record, tab_before_fn);
    tabschanged(host);
}

KIV_EXPORT void jpatcher_removetab(object *host, object *record)
{
    jpatcher_services *e = jpatcher_services_get(host, false);
    if (!e || !e->tabs)
        return;
    linklist_chuckobject(e->tabs, record);
    ((patchertab *)record)->host = nullptr;
    // A root tab is not kept alone. Freeing it re-enters this function through tab_free, with
    // owntab already null; that inner call empties and frees the list, which is why e->tabs is
    // tested again below.
    if (e->owntab && linklist_getsize(e->tabs) == 1 &&
        linklist_getindex(e->tabs, 0) == (void *)e->owntab) {
        object *own = e->owntab;
        e->owntab = nullptr;
        object_free(own);
    }
    // An empty list is kept while owntab exists, so a root record taken out only to be reinserted
    // still finds its list.
    if (e->tabs && linklist_getsize(e->tabs) == 0 && !e->owntab) {
        object_free(e->tabs);
        e->tabs = nullptr;
    }
    tabschanged(host);
}

KIV_EXPORT void jpatcher_resorttabs(object *host)
{
    jpatcher_services *e = jpatcher_services_get(host, false);
    if (!e || !e->tabs)
        return;
    std::vector<object *> items = jpatcher_items(e->tabs);
    bool sorted = true;
    // Comparing neighbours is enough to spot a change. If tabs at x 10 and 50 become 80 and 50,
    // the second now goes before the first and a sort follows; a move that keeps the order ends
    // without a notification.
    for (size_t i = 1; i < items.size(); i++)
        if (tab_before((patchertab *)items[i], (patchertab *)items[i - 1]))
            sorted = false;
    if (sorted)
        return;
    std::stable_sort(items.begin(), items.end(), [](object *a, object *b) {
        return tab_before((patchertab *)a, (patchertab *)b);
    });
    // The records move to a new list with their host pointers untouched, so no tab is removed or
    // added in the process.
    linklist_chuck(e->tabs);
    e->tabs = linklist_new();
    linklist_flags(e->tabs, CONTAINER_FLAG_REFERENCE);
    for (object *record : items)
        linklist_append(e->tabs, record);
    tabschanged(host);
}

KIV_EXPORT void jpatcher_set_showrootpatcherontab(object *host, long on)
{
    jpatcher_record *h = jpatcher_cast(host);
    if (!h)
        return;
    // Stored even when there are no tabs yet; jpatcher_addtab applies it when it builds the list.
    h->showrootpatcherontab = on ? 1 : 0;
    jpatcher_services *e = jpatcher_services_get(host, false);
    if (!e || !e->tabs)
        return;
    if (!e->owntab)
        e->owntab = patchertabimpl_new(host, h->showrootpatcherontab);
    else
        patchertabimpl_setshowontab(e->owntab, h->showrootpatcherontab);
    patchertabimpl_addtab(e->owntab, host);
}

KIV_EXPORT void jpatcher_setshowontab(object *patcher, long on)
{
    if (!jpatcher_cast(patcher))
        return;
    jpatcher_services *e = jpatcher_services_get(patcher, true);
    object *host = jpatcher_get_parentpatcher(patcher);
    // The flag is settled before patchertabimpl_addtab reads it. Without a parent patcher the
    // record is still made and remembers the choice, but stays unlisted.
    if (!e->owntab)
        e->owntab = patchertabimpl_new(patcher, on);
    else
        patchertabimpl_setshowontab(e->owntab, on);
    if (host)
        patchertabimpl_addtab(e->owntab, host);
}

KIV_EXPORT long jpatcher_getshowontab(object *patcher)
{
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    return e && e->owntab ? ((patchertab *)e->owntab)->show : 0;
}

// Hands out a newly allocated array in tab order, which the caller must release; the records in it
// still belong to their patchers. With no tabs or a failed allocation the results stay 0 and null.
KIV_EXPORT void jpatcher_gettabs(object *host, long *count, object ***records)
{
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
    jpatcher_services *e = jpatcher_services_get(host, false);
    if (!e || !e->tabs || !count || !records)
        return;
    std::vector<object *> items = jpatcher_items(e->tabs);
    if (items.empty())
        return;
    *records = (object **)sysmem_newptr((long)(items.size() * sizeof(object *)));
    if (!*records)
        return;
    std::copy(items.begin(), items.end(), *records);
    *count = (long)items.size();
}

// Turns 1 once jpatcher_addtab has built a tab list for this patcher; without a services record
// the answer is 0.
KIV_EXPORT long jpatcher_showontab_disabled(object *patcher)
{
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    return e ? e->showontab_disabled : 0;
}
