// The view's side of the find bar: the messages the bar sends to its find
// master and those that set the bar, the deferred search of the patcher and
// its subpatchers, stepping through the matches (wrapping at both ends),
// selecting and tinging them, and going to a subpatcher with matches. The
// bar belongs to the view's frame, which registers itself as the view's
// find host; without one nothing happens. Main thread.

#include "jpatcherlib/view/FindBarHost.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Keeps one record per view and passes a find back and forth between bar and view: a change in the
// bar queues a search, the search stores its matches as ids and writes the result texts back, and
// later clicks turn those ids into boxes again. The bar may be that of another view's frame, while
// matches and position stay with the view itself. A host must be registered before a search can be
// queued, since that call makes the queue element. Freeing the view drops its record and tells the
// host.
struct FindState {
    FindBarHost *host = nullptr;
    t_qelem *update = nullptr;
    bool shownUnlocked = false, shownLocked = false;
    std::vector<symbol *> boxMatches;                          // box ids in the patcher itself
    std::vector<std::pair<symbol *, long>> subpatcherMatches;  // patcher id, matches in it
    long current = -1;                                         // a new search keeps it
};

std::unordered_map<object *, FindState> g_find;

// Makes the entry on first use, so it is for living views. The reference stays valid while other
// views are added, as an unordered_map does not move its elements, but not after
// patcherview_find_free erases this one.
FindState &state_of(t_patcherview *x) { return g_find[&x->ob]; }

// The bar of the frame that shows the view: that of the window's "assoc"
// view when another view owns the frame, else the view's own.
FindBarHost *host_of(t_patcherview *x)
{
    if (x->window) {
        auto *assoc = (object *)object_attr_getobj(x->window, _sym_assoc);
        // count is asked before operator[], so looking at the associated view adds no entry for
        // it. If that view has no host, this view's own is used.
        if (assoc && assoc != &x->ob && g_find.count(assoc) && g_find[assoc].host)
            return g_find[assoc].host;
    }
    auto it = g_find.find(&x->ob);
    return it == g_find.end() ? nullptr : it->second.host;
}

FindBarControls *bar_of(t_patcherview *x)
{
    FindBarHost *h = host_of(x);
    return h ? &h->getFindControls() : nullptr;
}

void setfindenablement(t_patcherview *x, long on)
{
    if (FindBarControls *b = bar_of(x))
        b->setFindEnablement(on != 0);
}

void setfindresult1text(t_patcherview *x, const char *text)
{
    if (FindBarControls *b = bar_of(x))
        b->setFindResult1Text(juce::String::fromUTF8(text ? text : ""));
}

void setfindresult2text(t_patcherview *x, const char *text)
{
    if (FindBarControls *b = bar_of(x))
        b->setFindResult2Text(juce::String::fromUTF8(text ? text : ""));
}

void setfindflags(t_patcherview *x, long flags)
{
    if (FindBarControls *b = bar_of(x))
        b->setFindFlags((unsigned long)flags);
}

void getfindflags(t_patcherview *x, long *flags)
{
    // Without a bar *flags is left as it was, so callers set their default first, as findqfn does
    // with 0xFFFF.
    if (FindBarControls *b = bar_of(x); b && flags)
        *flags = (long)b->getFindFlags();
}

void setfindtext(t_patcherview *x, const char *text)
{
    if (FindBarControls *b = bar_of(x))
        b->setFindText(juce::String::fromUTF8(text ? text : ""));
}

// A new copy of the bar's text (the caller frees it), or null.
void getfindtext(t_patcherview *x, char **out)
{
    if (!out)
        return;
    *out = nullptr;
    FindBarControls *b = bar_of(x);
    if (!b)
        return;
    const std::string text = b->getFindText().toStdString();
    *out = (char *)sysmem_newptr((long)text.size() + 1);
    if (*out)
        memcpy(*out, text.c_str(), text.size() + 1);
}

void updatefind(t_patcherview *x)
{
    FindState &s = state_of(x);
    // The element exists only once a host has been registered for this view; before that the
    // request is dropped.
    if (s.update)
        qelem_set(s.update);
}

// The queue element's task: one search for any number of quick changes.
void findqfn(t_patcherview *x)
{
    // The lock is tested when the task runs, since the view may have been locked after the search
    // was queued. The earlier matches and texts then stay.
    if (x->locked || !x->patcher)
        return;
    FindState &s = state_of(x);
    char *text = nullptr;
    long flags = 0xFFFF;
    getfindtext(x, &text);
    getfindflags(x, &flags);
    s.boxMatches.clear();
    s.subpatcherMatches.clear();
    long boxCount = 0, subCount = 0;
    atom *boxes = nullptr, *subs = nullptr;
    object_method(x->patcher, _sym_find, text ? text : "", (void *)(intptr_t)flags, &boxCount,
                  &boxes, &subCount, &subs);
    for (long i = 0; boxes && i < boxCount; i++)
        s.boxMatches.push_back(atom_getsym(boxes + i));
    // Each subpatcher takes two atoms, its id and then its match count, so a subCount of 2 means
    // four atoms.
    for (long i = 0; subs && i < subCount; i++)
        s.subpatcherMatches.emplace_back(atom_getsym(subs + 2 * i),
                                         (long)atom_getlong(subs + 2 * i + 1));
    sysmem_freeptr(boxes);
    sysmem_freeptr(subs);
    sysmem_freeptr(text);

    const long n = (long)s.boxMatches.size();
    setfindenablement(x, n);
    const std::string first = std::to_string(n) + (n == 1 ? " match" : " matches");
    setfindresult1text(x, first.c_str());
    std::string second;
    // With one entry the number is its matches, with more it is the number of subpatchers: one
    // entry with 3 gives "(3 in a subpatcher)", entries with 3 and 5 give "(2 subpatchers have
    // matches)". With none the text is set empty, which removes the previous one.
    if (s.subpatcherMatches.size() == 1)
        second = "(" + std::to_string(s.subpatcherMatches[0].second) + " in a subpatcher)";
    else if (s.subpatcherMatches.size() > 1)
        second = "(" + std::to_string(s.subpatcherMatches.size()) + " subpatchers have matches)";
    setfindresult2text(x, second.c_str());
}

void select_boxes(t_patcherview *x, const std::vector<object *> &boxes)
{
    std::vector<atom> a(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&a[i], boxes[i]);
    object_attr_setvalueof(&x->ob, _sym_selectedboxes, (long)a.size(), a.data());
    if (zgetfn(&x->ob, _sym_scrollselectedobjectsintoview))
        object_method(&x->ob, _sym_scrollselectedobjectsintoview, (void *)1);
    // Focus leaves the find bar, so the next keys go to the canvas. JUCE expects a component to be
    // on screen when it takes focus.
    if (x->component && x->component->isShowing())
        x->component->grabKeyboardFocus();
}

std::vector<object *> matched_boxes(t_patcherview *x)
{
    // Ids are looked up afresh because a box may have been deleted since the search. Boxes that
    // are gone are left out, so positions here can differ from those in boxMatches: with the
    // second of three deleted, the third is at index 1.
    std::vector<object *> boxes;
    for (symbol *id : state_of(x).boxMatches)
        if (object *box = x->patcher ? jpatcher_getboxfromid(x->patcher, id) : nullptr)
            boxes.push_back(box);
    return boxes;
}

void step(t_patcherview *x, long by)
{
    FindState &s = state_of(x);
    const std::vector<object *> boxes = matched_boxes(x);
    const long n = (long)boxes.size();
    if (n == 0)
        return;
    // With 3 matches, next from 2 gives 3 and wraps to 0, and previous from 0 gives -1 and wraps
    // to 2. From the initial -1, next gives 0 and previous gives -2, hence 2. A position kept from
    // a longer result is brought back into range here: 7 becomes 8 or 6, then 0.
    s.current += by;
    if (s.current >= n)
        s.current = 0;
    else if (s.current < 0)
        s.current = n - 1;
    select_boxes(x, {boxes[(size_t)s.current]});
}

void findnextclicked(t_patcherview *x) { step(x, 1); }
void findprevclicked(t_patcherview *x) { step(x, -1); }

void findselectallclicked(t_patcherview *x)
{
    const std::vector<object *> boxes = matched_boxes(x);
    if (!boxes.empty())
        select_boxes(x, boxes);
}

void findreturnkeypressed(t_patcherview *x)
{
    // This only queues a search, so the boxes tinged below come from the last search that
    // finished.
    updatefind(x);
    // One tinge per match: one box, no data, no scrolling, animated, not kept.
    for (object *box : matched_boxes(x)) {
        atom a;
        atom_setobj(&a, box);
        object_method(&x->ob, _sym_tinge, (void *)1, &a, nullptr, (void *)0, (void *)1, (void *)0);
    }
}

void findresults1clicked(t_patcherview *, double, double) {}

// Which subpatcher entry the user wants: the only one, or one chosen from a
// menu of those that still exist; -1 for none.
long choose_subpatcher(const FindState &s, double x, double y)
{
    if (s.subpatcherMatches.empty())
        return -1;
    if (s.subpatcherMatches.size() == 1)
        return 0;
    t_jpopupmenu *menu = jpopupmenu_create();
    symbol *family = preferences_defaultsystemfontname();
    t_jfont *font = jfont_create(family ? family->name : "", 0 /* upright */, 1 /* bold */, 11.5);
    jpopupmenu_setfont(menu, font);
    jfont_destroy(font);
    const t_jrgba header = {0.5, 0.5, 0.5, 1.0};
    jpopupmenu_setheadercolor(menu, &header);
    auto c = [](int r, int g, int b) { return t_jrgba{r / 255.0, g / 255.0, b / 255.0, 1.0}; };
    jpopupmenu_setcolors(menu, c(61, 53, 53), c(244, 251, 215), c(61, 53, 53), c(216, 221, 192));
    for (size_t i = 0; i < s.subpatcherMatches.size(); i++) {
        object *p = jpatcher_frompatcherid(s.subpatcherMatches[i].first);
        if (!p)
            continue;
        symbol *title = jpatcher_get_title(p);
        const long count = s.subpatcherMatches[i].second;
        const std::string text = std::string(title ? title->name : "") + " (" +
                                 std::to_string(count) + " match" + (count == 1 ? "" : "es") + ")";
        // Item ids are the index plus one, keeping 0 for no choice. They follow the entry and not
        // the menu row: if the second of three subpatchers is gone the ids are 1 and 3, and
        // choosing 3 returns entry 2.
        jpopupmenu_additem(menu, (int)i + 1, text.c_str(), nullptr, 0, 0, nullptr);
    }
    const int chosen = jpopupmenu_popup(menu, t_pt{x, y}, 1);
    jpopupmenu_destroy(menu);
    return chosen > 0 ? chosen - 1 : -1;
}

void findresults2clicked(t_patcherview *x, double sx, double sy)
{
    FindState &s = state_of(x);
    const long entry = choose_subpatcher(s, sx, sy);
    // Checked against the list as it stands now, so the index stays in range even if a search
    // replaced the matches while the menu was open.
    if (entry < 0 || entry >= (long)s.subpatcherMatches.size())
        return;
    object *sub = jpatcher_frompatcherid(s.subpatcherMatches[(size_t)entry].first);
    if (!sub)
        return;
    // Showing the subpatcher's own window; a frame that keeps subpatchers
    // on tabs switches to the tab instead (the frame does that itself).
    object_method(sub, _sym_vis);
    object *view = jpatcher_get_firstview(sub);
    if (!view)
        return;
    char *text = nullptr;
    getfindtext(x, &text);
    if (text)
        object_method(view, _sym_executefind, text);
    sysmem_freeptr(text);
}

void finddoneclicked(t_patcherview *x)
{
    FindState &s = state_of(x);
    // patcherview_find sets both flags when locked but only the unlocked one otherwise, and
    // closing mirrors that. A bar opened while locked and closed while unlocked still counts as
    // shown the next time the view is locked.
    s.shownUnlocked = false;
    if (x->locked)
        s.shownLocked = false;
    if (FindBarHost *h = host_of(x))
        h->setFindVisible(false, false);
}

long find_active(t_patcherview *x)
{
    const FindState &s = state_of(x);
    return x->locked ? s.shownLocked : s.shownUnlocked;
}

long find_enableselectall(t_patcherview *) { return 1; }

void executefind(t_patcherview *x, const char *text)
{
    if (x->locked)
        return;
    // Order matters: patcherview_find shows the bar and makes this view its find master before the
    // text goes in. The search is then queued explicitly, without relying on the bar to report the
    // change.
    patcherview_find(&x->ob);
    setfindtext(x, text);
    updatefind(x);
}

const class_methodentry kFindMethods[] = {
    {"setfindenablement", as_method(setfindenablement), ATOM_CANT},
    {"setfindresult1text", as_method(setfindresult1text), ATOM_CANT},
    {"setfindresult2text", as_method(setfindresult2text), ATOM_CANT},
    {"setfindflags", as_method(setfindflags), ATOM_CANT},
    {"getfindflags", as_method(getfindflags), ATOM_CANT},
    {"setfindtext", as_method(setfindtext), ATOM_CANT},
    {"getfindtext", as_method(getfindtext), ATOM_CANT},
    {"updatefind", as_method(updatefind), ATOM_CANT},
    {"findtextchanged", as_method(updatefind), ATOM_CANT},
    {"findreturnkeypressed", as_method(findreturnkeypressed), ATOM_CANT},
    {"findnextclicked", as_method(findnextclicked), ATOM_CANT},
    {"findprevclicked", as_method(findprevclicked), ATOM_CANT},
    {"findselectallclicked", as_method(findselectallclicked), ATOM_CANT},
    {"findresults1clicked", as_method(findresults1clicked), ATOM_CANT},
    {"findresults2clicked", as_method(findresults2clicked), ATOM_CANT},
    {"finddoneclicked", as_method(finddoneclicked), ATOM_CANT},
    {"find_active", as_method(find_active), ATOM_CANT},
    {"find_enableselectall", as_method(find_enableselectall), ATOM_CANT},
    {"executefind", as_method(executefind), ATOM_CANT},
};

}  // namespace

void patcherview_find_addmethods(kivclass *c) { class_addmethods(c, kFindMethods); }

void patcherview_setfindhost(object *view, FindBarHost *host)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return;
    FindState &s = state_of(x);
    s.host = host;
    if (!s.update)
        s.update = qelem_new(x, as_method(findqfn));
}

void patcherview_releasefindhost(object *view, FindBarHost *host)
{
    auto it = g_find.find(view);
    // A host that was already replaced must not clear its successor, hence the comparison.
    if (it != g_find.end() && it->second.host == host)
        it->second.host = nullptr;
}

void patcherview_find_free(object *view)
{
    auto it = g_find.find(view);
    if (it == g_find.end())
        return;
    // Freed first so that findqfn cannot run for a view that is going away.
    if (it->second.update)
        qelem_free(it->second.update);
    // Copied out, since erasing destroys the record. The host is told last: if it answers with
    // patcherview_releasefindhost, no entry is found and nothing happens.
    FindBarHost *host = it->second.host;
    g_find.erase(it);
    if (host)
        host->findViewFreed(view);
}

void patcherview_find(object *view)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return;
    object *target = &x->ob;
    if (x->locked) {
        // A locked view is not its own find master: another object must be set and must answer
        // showfind with non-zero, show staying 0 if it writes nothing. Otherwise no bar opens.
        target = x->findmaster;
        long show = 0;
        if (!target)
            return;
        object_method(target, _sym_showfind, &show);
        if (!show)
            return;
    }
    FindBarHost *h = host_of(x);
    if (!h)
        return;
    const long selectAll = (long)(intptr_t)object_method(target, _sym_find_enableselectall);
    h->setFindVisible(true, selectAll != 0);
    FindState &s = state_of(x);
    s.shownUnlocked = true;
    if (x->locked)
        s.shownLocked = true;
    h->getFindControls().setFindMaster(target);
}
