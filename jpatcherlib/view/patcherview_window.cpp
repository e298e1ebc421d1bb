// The patcher view's window life and geometry: how a view is shown, hidden,
// activated and closed, what it relays to its window and owner, the frame it
// makes around its component, the drawer it fills, and its rectangles, zoom
// to a canvas rectangle, toolbar attributes and title. Registered on the
// "patcherview" class by patcherview_window_addmethods. Main thread only.

#include "core/internal/layerhooks.h"  // the menus' check marks live in the shell
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "jpatcherlib/view/PatcherviewFrame.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/widgets/ActivationRepaint.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_views.h"
#include "kiv/attrtable.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/obex.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/variant.h"
#include "kiv/workspace.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// True only when x exists and its class answers m. Owner and window may both be null or of a
// foreign class, so optional messages to them go through this test first.
bool has(object *x, const char *m) { return x && zgetfn(x, S(m)); }

// The object the window was made for, or null without a window. It need not be a patcherview, so
// callers cast it or compare it before use.
object *window_assoc(t_patcherview *x)
{
    return x->window ? (object *)object_attr_getobj(x->window, _sym_assoc) : nullptr;
}

// The view that made the window this view is shown in (itself without one).
t_patcherview *root_view(t_patcherview *x)
{
    // A window made for something other than a view, a patcher for instance, gives no cast here.
    // The view then counts as its own root, and callers can use the result without a null test.
    t_patcherview *root = patcherview_cast(window_assoc(x));
    return root ? root : x;
}

long numviews(t_patcherview *x) { return x->patcher ? jpatcher_getnumviews(x->patcher) : 0; }

long numwindowviews(t_patcherview *x)
{
    // Counts the patcher's views that have a window, whether or not it is showing. A patcher with
    // three views of which one has no window gives 2. Without a patcher numviews gives 0, and so
    // does this.
    long n = 0;
    for (long i = 0, c = numviews(x); i < c; i++)
        if (t_patcherview *v = patcherview_cast(jpatcher_getnthview(x->patcher, i)))
            n += v->window ? 1 : 0;
    return n;
}

void each_box(t_patcherview *x, const char *message)
{
    if (!x->patcher)
        return;
    // The message goes to the object inside the box, with the view as its argument, and objects
    // that don't answer it are passed over. The walk goes on from b after the handler returns, so
    // a handler must leave its own box in place.
    for (object *b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject(b))
        if (object *o = jbox_get_object(b); o && zgetfn(o, S(message)))
            object_method(o, S(message), x);
}

juce::Component *frame_or_component(t_patcherview *x)
{
    // The outermost component the view holds: the frame once one was made, else the bare
    // component. It is null when the view has neither, so callers test it.
    return x->frame ? (juce::Component *)x->frame : (juce::Component *)x->component;
}

// ---- Show, hide, activate, close ----

void dovisible(t_patcherview *x, long front)
{
    // Set before a message goes out, so that what the window or the boxes call back already finds
    // the view visible.
    x->visible = 1;
    if (x->patcher)
        jpatcher_redrawpendingnow(x->patcher);
    // Stays null unless a window coming to the front names a component. That decides below whether
    // the view's own component asks for the keyboard.
    juce::Component *focus = nullptr;
    if (x->window) {
        if (x->component)
            x->component->paintShownAreaBeforeShowing();
        // front is 1 from view_vis and 0 from view_makevisible and the drawer. With 0 the window
        // is asked to show itself but no keyboard focus is moved.
        object_method(x->window, _sym_vis, (void *)front);
        if (front == 1 && has(x->window, "getdefaultfocuscomponent"))
            object_method(x->window, _sym_getdefaultfocuscomponent, &focus);
    }
    each_box(x, "patcherview_vis");
    if (x->component)
        x->component->requestBoundsUpdate();
    // Only a window brought to the front that named no focus component leads here. One that
    // answers focusonvis with 0 declines, and the component is then not given the keyboard.
    if (x->window && front == 1 && !focus) {
        if (has(x->window, "focusonvis") && !object_method(x->window, _sym_focusonvis))
            return;
        // The toolkit gives focus only to a component that is on screen, and the vis message
        // doesn't promise that it is.
        if (x->component && x->component->isShowing())
            x->component->grabKeyboardFocus();
    }
    if (focus && focus->isShowing())
        focus->grabKeyboardFocus();
    // The field was written directly above, so the attribute's clients hear of the change only
    // through this touch. view_invis does the same.
    object_attr_touch(&x->ob, _sym_visible);
    if (x->patcher)
        object_method(x->patcher, S("notifykivworkspacechange"));
}

void view_vis(t_patcherview *x) { dovisible(x, 1); }
void view_makevisible(t_patcherview *x) { dovisible(x, 0); }

void view_invis(t_patcherview *x)
{
    // Hiding twice does nothing the second time. view_close relies on this: it calls here even
    // when the view is already hidden, and the patcher must not get a second closebang.
    if (!x->visible)
        return;
    // When the patcher has a single view with a window, its rectangle becomes the patcher's
    // defrect. This must come before the window is hidden, while the rectangle is still that of
    // the shown window. A count of 1 also proves that x->patcher is set.
    if (numwindowviews(x) == 1 && x->component) {
        long n = 0;
        atom *r = nullptr;
        if (object_attr_getvalueof(&x->ob, _sym_rect, &n, &r) == 0 && n >= 4)
            object_attr_setvalueof(x->patcher, _sym_defrect, n, r);
        // The getter hands over the atoms, so they are released here, also when there were fewer
        // than four and nothing was stored.
        sysmem_freeptr(r);
    }
    if (x->owner && has(x->owner, "patcherview_invis"))
        object_method(x->owner, _sym_patcherview_invis, x);
    // view_window raises suppressclosebang around an "exec", so that a hide caused by the command
    // doesn't bang. Views in a "tarskwind" window send no closebang at all.
    if (!x->suppressclosebang && x->patcher &&
        (!x->window || object_classname(x->window) != S("tarskwind")))
        object_method(x->patcher, _sym_closebang);
    // Cleared before the window is told, so that a view_invis called back from the window's own
    // handler stops at the test at the top.
    x->visible = 0;
    // Only the view that owns the window hides it. A view shown in another view's window, as in
    // the drawer, just stops being visible and leaves the window up.
    if (x->ownswindow && x->window) {
        juce::Component *c = frame_or_component(x);
        juce::Component *top = c ? c->getTopLevelComponent() : nullptr;
        // The bounds are read before the hide and put back after it if the component is still on
        // the desktop, so that hiding doesn't move or resize the window.
        const auto bounds = top ? top->getScreenBounds() : juce::Rectangle<int>();
        object_method(x->window, _sym_invis, (void *)(long)x->closing);
        if (top && top->isOnDesktop())
            top->setBounds(bounds);
    }
    each_box(x, "patcherview_invis");
    object_attr_touch(&x->ob, _sym_visible);
    // Frees only the list; the windows in it belong to others. The pointer is reset because
    // view_addtempwindow makes a new list when it is null and patcherview_window_free deletes it
    // again.
    delete x->tempwindows;
    x->tempwindows = nullptr;
    // Reads the frame and writes to the patcher, so it has to run while both still exist, before
    // view_close frees anything.
    patcherview_savetoolbarpins(&x->ob);
    if (x->patcher)
        object_method(x->patcher, S("notifykivworkspacechange"));
}

void view_activate(t_patcherview *x, long state)
{
    // States are brought to 0 or 1 first, so that 5 after 1 counts as no change and returns
    // without telling anyone.
    const char on = state ? 1 : 0;
    if (on == x->active)
        return;
    if (on && x->window) {
        // The window's commands go to its active view; a window whose
        // commands an owner of another kind answers keeps that owner.
        object *target = (object *)object_attr_getobj(x->window, S("commandtarget"));
        // The view that had the commands is deactivated before they are handed over. That inner
        // call has state 0, which skips this whole branch, so the recursion is one level deep.
        if (target && target != &x->ob && patcherview_cast(target))
            object_method(target, _sym_activate, (void *)0);
        if (!target || patcherview_cast(target)) {
            atom a;
            atom_setobj(&a, x);
            object_attr_setvalueof(x->window, S("commandtarget"), 1, &a);
        }
    }
    // From here on the view counts as active and is repainted, even if the next test keeps its
    // objects from hearing of it.
    x->active = on;
    if (x->component)
        kivwidgets::repaintWhatActivationChanges(*x->component);
    // Set by view_window for an "exec". It holds for a single change of state and is used up here,
    // so the following change reaches the objects again.
    if (x->skipnextactivation) {
        x->skipnextactivation = 0;
        return;
    }
    if (x->closing || !x->patcher)
        return;
    // Objects of the class "active" hear the window's activation, in this
    // patcher and in every sub-patcher.
    struct Walk {
        static void run(object *patcher, long state)
        {
            for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
                object *o = jbox_get_object(b);
                if (!o)
                    continue;
                if (object_classname(o) == _sym_active)
                    object_method(o, _sym_int, (void *)state);
                object *sub = nullptr;
                // Asks for sub-patchers by index from 0 until the answer is null. An object with
                // two is asked for 0, 1 and 2. The walk also stops when an object answers with
                // itself, which would otherwise never end, and after 1024 answers.
                for (long i = 0; (sub = (object *)object_method(o, _sym_subpatcher, (void *)i,
                                                                nullptr)) != nullptr &&
                                 sub != o && i < 1024;
                     i++)
                    if (object_classname(sub) == _sym_jpatcher)
                        run(sub, state);
            }
        }
    };
    // Passes the 0 or 1 in on, not the caller's state, so an "active" object gets no other number.
    Walk::run(x->patcher, on);
}

// Only a top-level patcher that nobody owns goes with its last view; a
// sub-patcher (or one that belongs to an object) is only hidden, so its
// contents stay with the box or object that holds them.
bool close_frees_patcher(t_patcherview *x)
{
    // Views without a window count too, so a hidden second view is enough to keep the patcher
    // alive.
    if (!x->patcher || numviews(x) != 1)
        return false;
    object *assoc = (object *)object_method(x->patcher, _sym_getassoc);
    return !jpatcher_get_parentpatcher(x->patcher) && !jpatcher_get_box(x->patcher) && !assoc;
}

void view_close(t_patcherview *x)
{
    // Raised before view_invis, which passes it on to the window's invis message, and it makes
    // view_activate stop before it reaches the patcher's objects.
    x->closing = 1;
    if (close_frees_patcher(x)) {
        // The workspace is told while the patcher pointer is still good, ahead of the closebang
        // and the free.
        if (t_kivworkspace *w = kivworkspace_get())
            kivworkspace_patcherfreed(w, x->patcher);
        view_invis(x);
        // The patcher is freed here and not the view as well, unlike the path below. x must not be
        // touched after this.
        object_free(x->patcher);
        return;
    }
    view_invis(x);
    object_free(&x->ob);
}

void view_hidewindow(t_patcherview *x)
{
    if (!x->visible)
        return;
    // With another view on the patcher this one can go for good. The last view is only hidden, so
    // that the patcher keeps a view to show again. Callers must not use x afterwards, since it may
    // have been freed.
    if (numviews(x) >= 2)
        object_free(&x->ob);
    else
        view_invis(x);
}

void view_wclose(t_patcherview *x)
{
    if (!x->window)
        return;
    // The window is closed only by the view it was made for, or by its view when it has no such
    // object. A view in the drawer of another view's window leaves that window open.
    object *assoc = window_assoc(x);
    if (!assoc || assoc == &x->ob)
        object_method(x->window, _sym_close);
}

void view_okclose(t_patcherview *x, symbol *s, short *result)
{
    if (!result)
        return;
    // A nonzero answer from the owner is final; 0 leaves the choice to the rule below, which gives
    // 3 when at least two of the patcher's views have windows, else 0. With a null result the
    // owner isn't even asked.
    if (has(x->owner, "okclose")) {
        short r = 0;
        object_method(x->owner, _sym_okclose, s, &r);
        if (r) {
            *result = r;
            return;
        }
    }
    *result = numwindowviews(x) >= 2 ? 3 : 0;
}

long view_forbidclose(t_patcherview *x)
{
    // Only the last view asks the patcher whether it forbids closing. With two or more, closing
    // this one leaves the patcher open in another, so the answer is 0.
    return numviews(x) < 2 && x->patcher ? jpatcher_forbidclose(x->patcher) : 0;
}

void view_processactive(t_patcherview *x, long flag)
{
    if (!x->tempwindows)
        return;
    // The vector is walked directly, so a window's vis or invis handler must not add or remove
    // temporary windows of this view while the loop runs.
    for (object *w : *x->tempwindows)
        object_method(w, flag ? _sym_vis : _sym_invis, x);
}

void view_addtempwindow(t_patcherview *x, object *w)
{
    // The list is made on first use. Duplicates are kept: a window added twice gets two messages,
    // and one view_removetempwindow takes out both entries.
    if (!x->tempwindows)
        x->tempwindows = new std::vector<object *>;
    x->tempwindows->push_back(w);
}

void view_removetempwindow(t_patcherview *x, object *w)
{
    if (x->tempwindows)
        x->tempwindows->erase(std::remove(x->tempwindows->begin(), x->tempwindows->end(), w),
                              x->tempwindows->end());
}

// "window" words of the patcher (the patcher first, then the words) are
// the window's; "exec" while shown neither bangs the close nor tells the
// "active" objects of the activation it causes.
void view_window(t_patcherview *x, symbol *s, long argc, atom *argv)
{
    // Drops a leading patcher object, so that (patcher, exec) becomes (exec) with argc 1. The test
    // below then rejects a call that held nothing else.
    if (argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ)
        argc--, argv++;
    if (argc < 1 || !x->window)
        return;
    // The old value is kept and put back at the end, not simply cleared, so that a command run
    // inside another one doesn't end the outer one's suppression.
    const char suppress = x->suppressclosebang;
    if (x->visible && atom_gettype(argv) == ATOM_SYM && atom_getsym(argv) == _sym_exec) {
        // Not restored at the end as suppressclosebang is: view_activate clears it when the
        // activation arrives, which may be after this function has returned.
        x->skipnextactivation = 1;
        x->suppressclosebang = 1;
    }
    if (zgetfn(x->window, s))
        object_method_typed(x->window, s, argc, argv, nullptr);
    x->suppressclosebang = suppress;
}

void *view_getwind(t_patcherview *x, object **out)
{
    // A view without a window stands in for its window. The answer is both returned and stored, so
    // callers can use either form; out may be null.
    object *w = x->window ? (object *)object_method(x->window, _sym_getwind) : &x->ob;
    if (out)
        *out = w;
    return w;
}

void *view_getsyswind(t_patcherview *x)
{
    return has(x->window, "getsyswind") ? object_method(x->window, _sym_getsyswind) : nullptr;
}

void *view_getassoc(t_patcherview *x) { return x; }

// Only index 0 has an answer, so a caller that counts up from 0, as the walk in view_activate
// does, ends after one patcher.
void *view_subpatcher(t_patcherview *x, long index) { return index == 0 ? x->patcher : nullptr; }

void *view_rootpatcherview(t_patcherview *x, object **out)
{
    // The two answers differ: out gets the view itself when the window has no associated object,
    // while the return value is then null. Unlike in root_view the object isn't checked to be a
    // view, so callers such as drawer_tab cast it.
    object *assoc = window_assoc(x);
    if (out)
        *out = assoc ? assoc : &x->ob;
    return assoc;
}

void *view_currenttabpatcherview(t_patcherview *x, object **out)
{
    // The view itself is the answer unless the root view's frame names a current tab.
    object *v = &x->ob;
    t_patcherview *root = root_view(x);
    if (root->frame)
        if (object *t = root->frame->getCurrentTabPatcherview())
            v = t;
    if (out)
        *out = v;
    return v;
}

void view_select(t_patcherview *x)
{
    if (x->component && x->component->isShowing())
        x->component->grabKeyboardFocus();
}

long view_hasfocus(t_patcherview *x)
{
    // The true argument also counts child components, so a text editor open inside a box still
    // means that the view has the focus.
    return x->component && x->component->hasKeyboardFocus(true) ? 1 : 0;
}

void *view_getframecomponent(t_patcherview *x, juce::Component **out)
{
    if (out)
        *out = x->frame;
    return x->frame;
}

void view_addclickscreen(t_patcherview *x, object *owner, long top, long left, long bottom,
                         long right)
{
    // The message gives the sides as top, left, bottom, right, the same order the toolkit's border
    // type takes them.
    if (x->frame)
        x->frame->addClickScreen(
            owner, juce::BorderSize<int>((int)top, (int)left, (int)bottom, (int)right));
}

void view_removeclickscreen(t_patcherview *x)
{
    if (x->frame)
        x->frame->removeClickScreen();
}

// ---- Boxes from the object pickers ----

// Where a picked box of the given size goes: at x, y unless another box
// covers the place it takes, else right of that box, as often as needed;
// the boxes picked one after another stand in a row in view.
t_rect clear_spot(object *patcher, object *self, double x, double y, double width, double height)
{
    constexpr double kGap = 10;
    t_rect spot = {x, y, width, height};
    // Repeats whole passes, because a move right may land on a box already passed over. Only x
    // changes, and it always grows, since an overlapping box ends right of the spot's left edge.
    // After 100 passes the last place is used even if it is still covered.
    for (int moves = 0; moves < 100; moves++) {
        bool moved = false;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
            t_rect r{};
            // self is the box being placed, which would otherwise get out of its own way. Boxes
            // that have no patching rectangle are ignored as well.
            if (b == self || jbox_get_patching_rect(b, &r) != 0)
                continue;
            // Strict comparisons, so boxes that merely touch don't overlap. With a spot at x 100
            // and width 100, and a box from 150 to 250 at the same height, the spot moves to 150 +
            // 100 + 10 = 260.
            if (r.x < spot.x + spot.width && spot.x < r.x + r.width && r.y < spot.y + spot.height &&
                spot.y < r.y + r.height) {
                spot.x = r.x + r.width + kGap;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    return spot;
}

// Makes a box of the class named first at the middle of what the view shows:
// a user-interface class as itself, any other name as a new object box with
// the name typed into it. The pickers' second atom and point are not used.
void view_insertincenter(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM || !x->patcher)
        return;
    symbol *name = atom_getsym(argv);
    if (!name || !*name->name)
        return;
    kivclass *c = class_findbyname(jpatcher_get_classnamespace(x->patcher), name);
    // A name with no class in the patcher's namespace isn't refused: c is null, ui is false, and
    // it becomes an object box with that text. "newobj" itself is also treated this way.
    const bool ui = c && class_is_ui(c) && name != _sym_newobj;
    t_rect v{};
    object_method(&x->ob, _sym_getvisiblecanvasrect, &v);
    t_dictionary *d = dictionary_new();
    if (!d)
        return;
    dictionary_appendsym(d, _sym_kivclass, ui ? name : _sym_newobj);
    // The box starts with empty text; the name is typed in at the end through insertboxtext.
    if (!ui)
        dictionary_appendsym(d, _sym_text, _sym_nothing);
    // The class's own size, its top left near the middle, clear of the
    // boxes already there: boxes picked one after another stand apart.
    atom at[2];
    // 50 and 11 are half of the 100 by 22 size assumed for a new box. A visible area of 800 by 600
    // at 0, 0 gives 350, 289, which centres the box on 400, 300. The lower bound of 0 keeps it out
    // of negative canvas space when little or nothing is visible.
    const double cx = std::max(0.0, v.x + v.width / 2 - 50),
                 cy = std::max(0.0, v.y + v.height / 2 - 11);
    const t_rect spot = clear_spot(x->patcher, nullptr, cx, cy, 100, 22);
    atom_setfloat(at, spot.x);
    atom_setfloat(at + 1, spot.y);
    dictionary_appendatoms(d, _sym_patching_position, 2, at);
    // Through the edit controller: one undo step, and the document is edited.
    object *box = nullptr;
    if (object *controller = jpatcher_get_controller(x->patcher)) {
        // The controller is pointed at this view just for the creation and set back to null right
        // after. Without a controller no box is made and the rest does nothing.
        jpatchercontroller_setpatcherview(controller, &x->ob);
        // A message box or a comment opens for typing, as one made by its
        // key does; an object box is opened with its name below.
        if (ui)
            jpatchercontroller_setautoeditnextbox(controller);
        box = jpatchercontroller_createobject(controller, d, 1 | 16);
        jpatchercontroller_setpatcherview(controller, nullptr);
    }
    // The dictionary was made here and is released here, whether or not a box came of it.
    object_free(d);
    // The class's own size is known once the box is made: a tall or wide
    // box is moved on until it, not just a default box, stands clear.
    t_rect made{};
    if (box && ui && jbox_get_patching_rect(box, &made) == 0) {
        const t_rect clear = clear_spot(x->patcher, box, made.x, made.y, made.width, made.height);
        // clear_spot changes nothing but x, so comparing x is enough to tell whether the box has
        // to move.
        if (clear.x != made.x)
            jbox_set_patching_rect(box, &clear);
    }
    // Only now does the name go in, since the text needs an existing box. User-interface boxes
    // skip this, as their class is already the one named.
    if (box && !ui)
        object_method(&x->ob, _sym_insertboxtext, box, name->name);
}

// A drag given without a gesture (a picker's row chosen by keys, say): the
// patcher drops what it takes at the middle of what this view shows.
void view_dragincenter(t_patcherview *x, t_jdrag *drag)
{
    if (drag && x->patcher)
        object_method(x->patcher, S("insertdrag"), drag, &x->ob);
}

// A toolbar command with a palette: its popup drops out of the button, read
// from the file named after the command. The run-only program has no such
// popups: its object palette commands go to the object explorer entry.
void view_palettecommand(t_patcherview *x, symbol *s, long, atom *)
{
    if (kiv_isrunonly()) {
        patcherview_explorer(&x->ob, 0, 0);
        return;
    }
    if (!s || !g_view_tool_hooks.palettepopup_open)
        return;
    // The command's name picks the file: "basicobjects" reads "basicobjectspalette.json".
    const std::string file = std::string(s->name) + "palette.json";
    // The command is marked as on only when the popup really opened, so a refused popup leaves no
    // mark behind.
    if (g_view_tool_hooks.palettepopup_open(&x->ob, s, gensym(file.c_str())))
        layer_command_setstate(s, 1);
}

// ---- The format palette ----

// Shows the format palette along the view, or takes it away when shown.
void view_formatpalette(t_patcherview *x)
{
    if (object *palette = x->formatpaletteview) {
        // Cleared before the palette is told to close. If the close calls back to
        // view_formatpalette_closed, the pointers no longer match and that call does nothing.
        x->formatpaletteview = nullptr;
        // The frame lets go of the palette's component first, since closing the palette may take
        // the component away.
        if (x->frame)
            x->frame->showFormatPalette(nullptr);
        object_method(palette, _sym_close);
        object_attr_touch(&x->ob, S("formatpalette"));
        return;
    }
    if (!g_view_tool_hooks.formatpalette_show)
        return;
    object *palette = g_view_tool_hooks.formatpalette_show(&x->ob);
    if (!palette)
        return;
    x->formatpaletteview = palette;
    juce::Component *c = nullptr;
    object_method(palette, _sym_getcomponent, &c);
    if (x->frame && c)
        x->frame->showFormatPalette(c);
    object_attr_touch(&x->ob, S("formatpalette"));
}

// The palette has gone by itself (its patcher was freed).
void view_formatpalette_closed(t_patcherview *x, object *palette)
{
    // A late message from an earlier palette is ignored, so it can't take down the one now shown.
    if (!palette || palette != x->formatpaletteview)
        return;
    x->formatpaletteview = nullptr;
    if (x->frame)
        x->frame->showFormatPalette(nullptr);
}

long view_formatpalette_istarget(t_patcherview *x, object *box)
{
    object *palette = x->formatpaletteview;
    // The question goes through the palette to its owner, which knows the boxes it edits. With no
    // palette, no owner or no box the answer is 0.
    object *owner = palette ? (object *)object_attr_getobj(palette, _sym_owner) : nullptr;
    return owner && box ? (long)(intptr_t)object_method(owner, S("istarget"), box) : 0;
}

long view_formatpalette_isshown(t_patcherview *x) { return x->formatpaletteview ? 1 : 0; }

// ---- The drawer ----

void view_deactivatedrawerview(t_patcherview *x)
{
    // The controller's activeview is left as it is, so that view_opendrawerwithpatcherview called
    // with a null view brings the same view back.
    object *active = x->drawercontroller
                         ? (object *)object_attr_getobj(x->drawercontroller, S("activeview"))
                         : nullptr;
    t_patcherview *v = patcherview_cast(active);
    if (v && v->visible) {
        view_activate(v, 0);
        view_invis(v);
    }
}

void view_opendrawerwithpatcherview(t_patcherview *x, object *view)
{
    if (!x->frame)
        return;
    object *current = x->drawercontroller
                          ? (object *)object_attr_getobj(x->drawercontroller, S("activeview"))
                          : nullptr;
    // The view given wins, then the one last active in the drawer. When that yields no view, the
    // controller opens a tab itself: the reference for a help file, else its default tab.
    t_patcherview *shown = patcherview_cast(view ? view : current);
    if (!shown) {
        if (!x->drawercontroller)
            return;
        if (x->patcher && object_attr_getlong(x->patcher, S("ishelpfile")))
            g_patcherview_frame_hooks.drawer_reference(x->drawercontroller, 1);
        else
            g_patcherview_frame_hooks.drawer_clicked(
                x->drawercontroller,
                g_patcherview_frame_hooks.drawer_defaulttab(x->drawercontroller));
        return;
    }
    t_patcherview *old = patcherview_cast(current);
    // The previous view is deactivated and hidden before the new one appears. If the same view is
    // opened again it is left alone, to avoid a needless hide.
    if (old && old != shown && old->visible) {
        view_activate(old, 0);
        view_invis(old);
    }
    // The frame is made the first time a view is shown in the drawer and kept for later openings.
    if (!shown->frame)
        shown->frame = g_patcherview_frame_hooks.frame_new(&shown->ob);
    // The drawer view borrows this view's window. It must be set before dovisible, which sends its
    // messages through that field; the 0 keeps the keyboard focus where it is.
    shown->window = x->window;
    dovisible(shown, 0);
    juce::Component *c = nullptr;
    object_method(shown, _sym_getcomponent, &c);
    x->frame->openDrawer(c);
    if (x->drawercontroller) {
        atom a;
        atom_setobj(&a, shown);
        // Set before the button state is updated, because activeviewname is read from the
        // controller on the next line and should be that of the new view.
        object_attr_setvalueof(x->drawercontroller, S("activeview"), 1, &a);
        x->frame->updateDrawerButtonState(
            object_attr_getsym(x->drawercontroller, S("activeviewname")));
    }
    object_attr_touch(&x->ob, S("patcherdraweropen"));
}

void view_getdrawerwidth(t_patcherview *x, long *out)
{
    if (out)
        *out = x->frame ? x->frame->getOpenDrawerWidth() : 0;
}

void view_kivwindow(t_patcherview *x)
{
    t_patcherview *root = root_view(x);
    // Only a root view that has a drawer and no owner is offered, with 1 when its drawer is open.
    // In the other cases the hook gets no controller at all.
    if (!root->owner && root->drawercontroller)
        g_patcherview_frame_hooks.drawer_kivwindow(
            root->drawercontroller, root->frame && root->frame->isDrawerOpen() ? 1 : 0);
    else
        g_patcherview_frame_hooks.drawer_kivwindow(nullptr, 0);
}

// ---- Geometry ----

void view_getvisiblecanvasrect(t_patcherview *x, t_rect *r)
{
    if (!r)
        return;
    const auto v = x->component ? x->component->getVisibleCanvasRect() : juce::Rectangle<double>();
    *r = {v.getX(), v.getY(), v.getWidth(), v.getHeight()};
}

long set_visiblecanvasrect(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    // Without a component there is nothing to zoom, yet the call counts as accepted; only missing
    // atoms give -1.
    if (!x->component)
        return 0;
    const juce::Rectangle<double> r(atom_getfloat(argv), atom_getfloat(argv + 1),
                                    atom_getfloat(argv + 2), atom_getfloat(argv + 3));
    PatcherViewport &v = x->component->getViewport();
    const double zoom = g_patcherview_frame_hooks.zoomtoshow(
        r, x->component->getViewSpan(), v.getWidth(), v.getHeight(),
        v.isHorizontalScrollBarPermitted(), v.isVerticalScrollBarPermitted(),
        v.getScrollBarThickness());
    // Through the attribute, so that its clients hear of the new zoom.
    object_attr_setfloat(&x->ob, _sym_zoomfactor, zoom);
    juce::Component *viewed = v.getViewedComponent();
    if (!viewed)
        return 0;
    int px = 0, py = 0;
    // Worked out after the zoom has been set, since the component position of a canvas point
    // depends on it. Done the other way round the view would scroll to the place for the old zoom.
    x->component->canvasToComponentPosition(*viewed, r.getX(), r.getY(), px, py);
    v.setViewPosition(px, py);
    return 0;
}

long answer_rect(const juce::Rectangle<int> &r, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    atom_setfloat(*argv, r.getX());
    atom_setfloat(*argv + 1, r.getY());
    atom_setfloat(*argv + 2, r.getWidth());
    atom_setfloat(*argv + 3, r.getHeight());
    *argc = 4;
    return 0;
}

bool owner_rect(t_patcherview *x, const char *message, double *r)
{
    // Offers the rectangle to the owner, which may read or fill r. A non-null answer means that
    // the owner dealt with it and the caller must do nothing more.
    return has(x->owner, message) && object_method(x->owner, S(message), r) != nullptr;
}

long get_windowrect(t_patcherview *x, void *, long *argc, atom **argv)
{
    double r[4] = {};
    if (owner_rect(x, "getwindowrect", r))
        return answer_rect(juce::Rectangle<double>(r[0], r[1], r[2], r[3]).toNearestInt(), argc,
                           argv);
    juce::Component *c = frame_or_component(x);
    juce::Rectangle<int> b;
    // In order of preference: the bounds of the native window, the place on screen, and for a
    // component not showing its own bounds, which are relative to its parent. With no component
    // the answer is an empty rectangle.
    if (c && c->getPeer())
        b = c->getPeer()->getBounds();
    else if (c)
        b = c->isShowing() ? c->getScreenBounds() : c->getBounds();
    return answer_rect(b, argc, argv);
}

long set_windowrect(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    double r[4];
    for (int i = 0; i < 4; i++)
        r[i] = atom_getfloat(argv + i);
    // The owner gets the rectangle as asked, before drawbounds_window_on_screen changes it for a
    // window of our own.
    if (owner_rect(x, "setwindowrect", r))
        return 0;
    juce::Component *c = frame_or_component(x);
    drawbounds_window_on_screen(r);
    if (c && c->getPeer())
        c->getPeer()->setBounds(juce::Rectangle<double>(r[0], r[1], r[2], r[3]).toNearestInt(),
                                false);
    else if (x->window)
        object_method(x->window, _sym_setrect, r);
    return 0;
}

// A window the user cannot resize opens its drawer into the room to its
// right on the display.
long get_drawerwidth(t_patcherview *x, void *, long *argc, atom **argv)
{
    long width = x->drawerwidth;
    double r[4];
    // The stored width is kept unless the window has a hasgrow attribute of 0 and its rectangle is
    // known. r is filled only when patcherview_window_getrect succeeds, so that test must stay
    // last.
    if (x->window && object_attr_get(x->window, _sym_hasgrow) &&
        object_attr_getlong(x->window, _sym_hasgrow) == 0 && patcherview_window_getrect(x, r)) {
        t_rect display = {0, 0, 0, 0};
        const t_pt corner = {r[0] + r[2], r[1]};
        jmonitor_getdisplayrect_forpoint(0, corner, &display);
        // The room from the window's right edge to the display's, less 40. A window at x 100 and
        // 800 wide on a display from 0 to 1440 gives 1440 - (900 + 40) = 500.
        width = (long)(display.x + display.width - (r[0] + r[2] + 40));
    }
    return attr_answerlong(width, argc, argv);
}

long set_toolbarid(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    symbol *previous = x->toolbarid;
    x->toolbarid = atom_getsym(argv);
    // The toolbars are rebuilt only when one id replaces another while they are shown. The first
    // id a view gets is merely stored.
    if (x->toolbarid != previous && previous && x->toolbarvisible && x->frame)
        x->frame->updateToolbars();
    return 0;
}

long set_toolbarvisible(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    juce::Component *c = frame_or_component(x);
    // In a full-screen window the request is dropped and the field keeps its value, though the
    // setter still reports success.
    if (c && c->getPeer() && c->getPeer()->isFullScreen())
        return 0;
    const char on = atom_getlong(argv) ? 1 : 0;
    if (on == x->toolbarvisible)
        return 0;
    x->toolbarvisible = on;
    if (x->frame) {
        x->frame->setToolbarVisibility(
            on ? PatcherviewFrame::toolbarsPinnable : PatcherviewFrame::toolbarsHidden, true);
        if (on)
            x->frame->updateToolbars();
    }
    return 0;
}

long get_titleoverride(t_patcherview *x, void *, long *argc, atom **argv)
{
    long fromtitle = 0;
    if (x->owner && object_attr_get(x->owner, _sym_title))
        return attr_answerlong(1, argc, argv);
    if (x->title)
        return attr_answerlong(1, argc, argv);
    if (x->patcher)
        jpatcher_get_windowtitle(x->patcher, &fromtitle);
    return attr_answerlong(fromtitle ? 1 : 0, argc, argv);
}

// Toolbar items by name, in the frame of the view or of its window's root.
void toolbar_item_bounds(t_patcherview *x, symbol *name, t_rect *r, long *side)
{
    if (!r)
        return;
    PatcherviewFrame *frame = x->frame ? x->frame : root_view(x)->frame;
    juce::Component *item = frame && name ? frame->getToolbarItemComponent(name) : nullptr;
    // An unknown item gives an all-zero rectangle, which to_canvas recognises by its size and
    // leaves alone. side is not written then, nor when the frame reports a negative side, so
    // callers should set it beforehand.
    if (!item) {
        *r = {0, 0, 0, 0};
        return;
    }
    const auto b = item->getScreenBounds();
    *r = {(double)b.getX(), (double)b.getY(), (double)b.getWidth(), (double)b.getHeight()};
    if (side)
        if (const int s = frame->getToolbarSideOf(item); s >= 0)
            *side = s;
}

void view_gettoolbaritemscreenboundsandbar(t_patcherview *x, symbol *name, t_rect *r, long *side)
{
    toolbar_item_bounds(x, name, r, side);
}

void view_gettoolbaritemscreenbounds(t_patcherview *x, symbol *name, t_rect *r)
{
    toolbar_item_bounds(x, name, r, nullptr);
}

void to_canvas(t_patcherview *x, t_rect *r)
{
    if (!r || !x->component || (r->width == 0 && r->height == 0))
        return;
    // Both corners are converted and the size is their difference, so it is scaled along with the
    // position. Where a canvas unit covers two screen pixels, an item 40 pixels wide becomes 20
    // units wide.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    x->component->screenToCanvas((int)r->x, (int)r->y, x1, y1);
    x->component->screenToCanvas((int)(r->x + r->width), (int)(r->y + r->height), x2, y2);
    *r = {x1, y1, x2 - x1, y2 - y1};
}

void view_gettoolbaritemcanvasboundsandbar(t_patcherview *x, symbol *name, t_rect *r, long *side)
{
    toolbar_item_bounds(x, name, r, side);
    to_canvas(x, r);
}

void view_gettoolbaritemcanvasbounds(t_patcherview *x, symbol *name, t_rect *r)
{
    toolbar_item_bounds(x, name, r, nullptr);
    to_canvas(x, r);
}

// Stores nothing: the rectangle is worked out when asked for, so its clients only need to be told
// to read it again.
void view_resizenotify(t_patcherview *x) { object_attr_touch(&x->ob, _sym_rect); }

void view_visiblecanvasrectnotify(t_patcherview *x)
{
    object_attr_touch(&x->ob, _sym_visiblecanvasrect);
}

// ---- Relays and file questions ----

void view_fullscreen(t_patcherview *x, long a, long b)
{
    if (has(x->window, "fullscreen"))
        object_method(x->window, _sym_fullscreen, (void *)a, (void *)b);
}

void relay2(t_patcherview *x, const char *m, void *a, void *b)
{
    // The arguments go through unread, and a window that doesn't know the message is left in
    // peace.
    if (has(x->window, m))
        object_method(x->window, S(m), a, b);
}

void view_savewindow(t_patcherview *x, void *a, void *b) { relay2(x, "savewindow", a, b); }
void view_topmost(t_patcherview *x, void *a, void *b) { relay2(x, "topmost", a, b); }

void view_extension(t_patcherview *x, void *a, void *b)
{
    if (x->patcher)
        object_method(x->patcher, _sym_extension, a, b);
}

void view_moveifoffdisplay(t_patcherview *x)
{
    if (has(x->window, "moveifoffdisplay"))
        object_method(x->window, _sym_moveifoffdisplay);
}

void view_nativewindow(t_patcherview *x, void **out)
{
    void *w = nullptr;
    // The window's own answer comes first; the toolkit's native handle is used only when that gave
    // nothing. out gets null when neither has one.
    if (has(x->window, "getsyswind"))
        w = object_method(x->window, _sym_getsyswind);
    juce::Component *c = frame_or_component(x);
    if (!w && c && c->getPeer())
        w = c->getPeer()->getNativeHandle();
    if (out)
        *out = w;
}

long view_ownerdrawsresizer(t_patcherview *x)
{
    return has(x->owner, "drawsresizer")
               ? (long)(intptr_t)object_method(x->owner, _sym_drawsresizer)
               : 0;
}

void view_updatelookandfeel(t_patcherview *x)
{
    if (has(x->owner, "updatelookandfeel"))
        object_method(x->owner, _sym_updatelookandfeel);
}

// Whether the window's reference count may be overridden: only for an
// abstraction edited in place that has no file of its own. The document
// model keeps no readable record of editing in place, so no patcher
// qualifies yet.
long view_refcountoverride(t_patcherview *) { return 0; }

long view_rawsave(t_patcherview *x, long *handled)
{
    if (has(x->owner, "rawsave")) {
        // handled is set before the owner is called with the same pointer, so the owner has the
        // last word on it. Without such an owner it is left untouched and the result is -1.
        if (handled)
            *handled = 1;
        return (long)(intptr_t)object_method(x->owner, S("rawsave"), handled);
    }
    return -1;
}

long view_getdeftype(t_patcherview *x, t_fourcc *type)
{
    if (has(x->owner, "getdeftype"))
        return (long)(intptr_t)object_method(x->owner, _sym_getdeftype, type);
    if (type && x->patcher)
        *type = jpatcher_filetype(x->patcher);
    return 0;
}

long view_gettypelist(t_patcherview *x, short *count, t_fourcc **list)
{
    if (has(x->owner, "gettypelist"))
        return (long)(intptr_t)object_method(x->owner, _sym_gettypelist, count, list);
    // The list is allocated here with sysmem_newptr and becomes the caller's to free. It holds one
    // type, the patcher's, or 0 without a patcher.
    if (!count || !list)
        return -1;
    *list = (t_fourcc *)sysmem_newptr(sizeof(t_fourcc));
    **list = x->patcher ? jpatcher_filetype(x->patcher) : 0;
    *count = 1;
    return 0;
}

long view_getdefext(t_patcherview *x, char *ext)
{
    if (has(x->owner, "getdefext"))
        return (long)(intptr_t)object_method(x->owner, _sym_getdefext, ext);
    if (!ext)
        return -1;
    // Falls back to ".kivpat" when there is no patcher, no suffix for its type or an empty one.
    // ext carries no length, so the caller must provide room for the suffix and its final zero: 8
    // bytes for the fallback.
    symbol *suffix = nullptr;
    if (x->patcher)
        fileformat_typetofirstsuffix(jpatcher_filetype(x->patcher), &suffix);
    std::strcpy(ext, suffix && *suffix->name ? suffix->name : ".kivpat");
    return 0;
}

// The casts hide the signatures, so the sender of an ATOM_CANT message must pass just the C
// arguments its function declares. ATOM_GIMME entries get the message name and atoms;
// view_palettecommand uses that name to serve two commands.
const class_methodentry kWindowMethods[] = {
    {"fullscreen", as_method(view_fullscreen), ATOM_CANT},
    {"savewindow", as_method(view_savewindow), ATOM_CANT},
    {"topmost", as_method(view_topmost), ATOM_CANT},
    {"extension", as_method(view_extension), ATOM_CANT},
    {"moveifoffdisplay", as_method(view_moveifoffdisplay), ATOM_CANT},
    {"nativewindow", as_method(view_nativewindow), ATOM_CANT},
    {"ownerdrawsresizer", as_method(view_ownerdrawsresizer), ATOM_CANT},
    {"updatelookandfeel", as_method(view_updatelookandfeel), ATOM_CANT},
    {"refcountoverride", as_method(view_refcountoverride), ATOM_CANT},
    {"rawsave", as_method(view_rawsave), ATOM_CANT},
    {"getdeftype", as_method(view_getdeftype), ATOM_CANT},
    {"gettypelist", as_method(view_gettypelist), ATOM_CANT},
    {"getdefext", as_method(view_getdefext), ATOM_CANT},
    {"vis", as_method(view_vis), ATOM_CANT},
    {"makefrontmost", as_method(view_vis), ATOM_CANT},
    {"makevisible", as_method(view_makevisible), ATOM_CANT},
    {"invis", as_method(view_invis), ATOM_CANT},
    {"hidewindow", as_method(view_hidewindow), ATOM_CANT},
    {"close", as_method(view_close), ATOM_CANT},
    {"wclose", as_method(view_wclose), ATOM_CANT},
    {"okclose", as_method(view_okclose), ATOM_CANT},
    {"forbidclose", as_method(view_forbidclose), ATOM_CANT},
    {"activate", as_method(view_activate), ATOM_CANT},
    {"processactive", as_method(view_processactive), ATOM_CANT},
    {"addtempwindow", as_method(view_addtempwindow), ATOM_CANT},
    {"removetempwindow", as_method(view_removetempwindow), ATOM_CANT},
    {"window", as_method(view_window), ATOM_GIMME},
    {"getwind", as_method(view_getwind), ATOM_CANT},
    {"getsyswind", as_method(view_getsyswind), ATOM_CANT},
    {"getassoc", as_method(view_getassoc), ATOM_CANT},
    {"subpatcher", as_method(view_subpatcher), ATOM_CANT},
    {"rootpatcherview", as_method(view_rootpatcherview), ATOM_CANT},
    {"currenttabpatcherview", as_method(view_currenttabpatcherview), ATOM_CANT},
    {"select", as_method(view_select), ATOM_CANT},
    {"hasfocus", as_method(view_hasfocus), ATOM_CANT},
    {"getframecomponent", as_method(view_getframecomponent), ATOM_CANT},
    {"addclickscreen", as_method(view_addclickscreen), ATOM_CANT},
    {"removeclickscreen", as_method(view_removeclickscreen), ATOM_CANT},
    {"opendrawerwithpatcherview", as_method(view_opendrawerwithpatcherview), ATOM_CANT},
    {"formatpalette", as_method(view_formatpalette), ATOM_CANT},
    {"insertincenter", as_method(view_insertincenter), ATOM_GIMME},
    {"dragincenter", as_method(view_dragincenter), ATOM_CANT},
    {"basicobjects", as_method(view_palettecommand), ATOM_GIMME},
    {"uiobjects", as_method(view_palettecommand), ATOM_GIMME},
    {"formatpalette_closed", as_method(view_formatpalette_closed), ATOM_CANT},
    {"formatpalette_istarget", as_method(view_formatpalette_istarget), ATOM_CANT},
    {"formatpalette_isshown", as_method(view_formatpalette_isshown), ATOM_CANT},
    {"deactivatedrawerview", as_method(view_deactivatedrawerview), ATOM_CANT},
    {"getdrawerwidth", as_method(view_getdrawerwidth), ATOM_CANT},
    {"kivwindow", as_method(view_kivwindow), ATOM_CANT},
    {"getvisiblecanvasrect", as_method(view_getvisiblecanvasrect), ATOM_CANT},
    {"resizenotify", as_method(view_resizenotify), ATOM_CANT},
    {"visiblecanvasrectnotify", as_method(view_visiblecanvasrectnotify), ATOM_CANT},
    {"gettoolbaritemscreenboundsandbar", as_method(view_gettoolbaritemscreenboundsandbar),
     ATOM_CANT},
    {"gettoolbaritemscreenbounds", as_method(view_gettoolbaritemscreenbounds), ATOM_CANT},
    {"gettoolbaritemcanvasboundsandbar", as_method(view_gettoolbaritemcanvasboundsandbar),
     ATOM_CANT},
    {"gettoolbaritemcanvasbounds", as_method(view_gettoolbaritemcanvasbounds), ATOM_CANT},
};

}  // namespace

symbol *patcherview_buildtitle(symbol *windowtitle, bool explicitTitle, bool inBox, bool allowmod,
                               bool locked, bool presentation)
{
    const bool empty = !windowtitle || !*windowtitle->name;
    symbol *plain = empty ? gensym_tr("sub patch") : windowtitle;
    if (explicitTitle || !inBox || allowmod) {
        if (locked && !presentation)
            return windowtitle ? windowtitle : _sym_nothing;
        return plain;
    }
    return S((std::string("[") + plain->name + "]").c_str());
}

symbol *patcherview_title(t_patcherview *x)
{
    // A title set on the view beats what the patcher would give and is used as it is, without
    // brackets.
    if (x->title)
        return x->title;
    if (!x->patcher)
        return _sym_nothing;
    long fromtitle = 0;
    symbol *wt = jpatcher_get_windowtitle(x->patcher, &fromtitle);
    object *allowmod = nullptr;
    return patcherview_buildtitle(wt, fromtitle != 0, jpatcher_get_box(x->patcher) != nullptr,
                                  allowmod != nullptr, x->locked, x->presentation);
}

void patcherview_window_newframe(t_patcherview *x, symbol *windowclass, object *givenwindow)
{
    // A "jwind" view gets a frame only if no window was handed to it; a "tarskwind" view gets one
    // either way. Other views keep the bare component.
    const bool framed =
        (windowclass == _sym_jwind && !givenwindow) || windowclass == S("tarskwind");
    if (!framed || !x->component)
        return;
    x->drawercontroller = g_patcherview_frame_hooks.drawer_new(&x->ob);
    x->frame = g_patcherview_frame_hooks.frame_new(&x->ob);
    // The frame is sized around the content, so the content keeps its size. Content at 0, 0 has no
    // real place yet, and the frame then also starts at 0, 0 instead of being shifted by its
    // borders.
    const auto content = x->component->getBounds();
    auto b = x->frame->getFrameBoundsForContentBounds(content);
    if (content.getPosition().isOrigin())
        b.setPosition(0, 0);
    x->frame->setBounds(b);
}

void patcherview_window_attachframe(object *view, double rect[4])
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || x->frame || !x->component)
        return;
    drawbounds_window_on_screen(rect);
    // Must come before patcherview_window_newframe, which derives the frame's bounds from the
    // component's.
    x->component->setBounds(
        juce::Rectangle<double>(rect[0], rect[1], rect[2], rect[3]).toNearestInt());
    patcherview_window_newframe(x, _sym_jwind, nullptr);
    if (!x->frame)
        return;
    const auto b = x->frame->getBounds();
    // rect comes in as the content's size and goes out as the frame's. If the frame adds 30 in
    // height, 600 by 400 comes back as 600 by 430. The position is only what the on-screen
    // adjustment made of it.
    rect[2] = b.getWidth();
    rect[3] = b.getHeight();
    x->frame->updateTabs();
}

void patcherview_window_free(t_patcherview *x)
{
    // The same order as in view_formatpalette: forget the palette, take it out of the frame, then
    // close it. Otherwise its closing could call back into a view that is being freed.
    if (object *palette = x->formatpaletteview) {
        x->formatpaletteview = nullptr;
        if (x->frame)
            x->frame->showFormatPalette(nullptr);
        object_method(palette, _sym_close);
    }
    // The window must not keep a pointer to a freed view. Its command target is cleared only if it
    // is this view, so one that has since passed to another view stays.
    if (x->window && x->active &&
        (object *)object_attr_getobj(x->window, S("commandtarget")) == &x->ob) {
        atom a;
        atom_setobj(&a, nullptr);
        object_attr_setvalueof(x->window, S("commandtarget"), 1, &a);
    }
    if (x->drawercontroller)
        object_free(x->drawercontroller);
    x->drawercontroller = nullptr;
    delete x->tempwindows;
    x->tempwindows = nullptr;
}

bool patcherview_window_getrect(t_patcherview *x, double r[4])
{
    if (owner_rect(x, "getrect", r))
        return true;
    // The rectangle is that of the content, not the window: the frame's tabs component if there is
    // one, else the view's component. patcherview_window_setrect takes the same kind of rectangle.
    juce::Component *content = x->frame && x->frame->getTabsComponent()
                                   ? x->frame->getTabsComponent()
                                   : (juce::Component *)x->component;
    // On false the rectangle is not filled in, so callers must check the result before reading it.
    if (!content || !content->isShowing())
        return false;
    const auto b = content->getScreenBounds();
    r[0] = b.getX(), r[1] = b.getY(), r[2] = b.getWidth(), r[3] = b.getHeight();
    return true;
}

bool patcherview_window_setrect(t_patcherview *x, const double r[4])
{
    // A copy, since r is const while the owner and the window are handed a rectangle they may
    // write to.
    double given[4] = {r[0], r[1], r[2], r[3]};
    if (owner_rect(x, "setrect", given))
        return true;
    if (!x->window)
        return false;
    if (x->frame) {
        double shown[4] = {r[0], r[1], r[2], r[3]};
        drawbounds_window_on_screen(shown);
        auto b = x->frame->getFrameBoundsForContentBounds(
            juce::Rectangle<double>(shown[0], shown[1], shown[2], shown[3]).toNearestInt());
        // The window's rectangle also holds what the window puts around the
        // frame (its menu bar), which the content must not lose.
        // Measured inside the window, so that it also holds before the
        // window is first shown.
        juce::Component *top = x->frame->getTopLevelComponent();
        if (top && top != x->frame && !top->getLocalBounds().isEmpty()) {
            // With the frame at y 30 in a window 630 high and the frame 600 high, the top border
            // is 30 and the bottom one 0. Frame bounds at y 100 and 600 high then become a window
            // at y 70 and 630 high.
            const auto f = top->getLocalArea(x->frame, x->frame->getLocalBounds());
            const auto t = top->getLocalBounds();
            b = juce::BorderSize<int>(std::max(0, f.getY()), std::max(0, f.getX()),
                                      std::max(0, t.getBottom() - f.getBottom()),
                                      std::max(0, t.getRight() - f.getRight()))
                    .addedTo(b);
        }
        given[0] = b.getX(), given[1] = b.getY(), given[2] = b.getWidth(), given[3] = b.getHeight();
    }
    if (has(x->window, "setrect"))
        object_method(x->window, _sym_setrect, given);
    return true;
}

void patcherview_getzoompercentages(object *, long *count, double *list)
{
    static const double kSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
    // Either pointer may be null, so a caller can ask for the count first. list needs room for
    // nine values.
    if (count)
        *count = 9;
    if (list)
        std::copy(kSteps, kSteps + 9, list);
}

long patcherview_revealintab(object *view)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->window)
        return -1;
    t_patcherview *root = root_view(x);
    // The root view's window is brought to the front first, then the tab is chosen. The result is
    // 0 only if the root has a frame and that frame found the tab.
    dovisible(root, 1);
    return root->frame && root->frame->showTabOfPatcherview(view) ? 0 : -1;
}

object *patcherview_getmixerpatcherowner(object *view)
{
    t_patcherview *x = patcherview_cast(view);
    object *top = x && x->patcher ? jpatcher_get_toppatcher(x->patcher) : nullptr;
    object *owner = nullptr;
    // A failed lookup is turned into null, whatever it left in owner.
    if (top && object_obex_lookup(top, S("##mixerpatcherowner##"), &owner) != 0)
        owner = nullptr;
    return owner;
}

void patcherview_savetoolbarpins(object *view)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->frame || !x->patcher)
        return;
    atom a;
    atom_setlong(&a, x->frame->getUnpinnedToolbarBits());
    // Kept on the patcher, not the view, so that the setting outlives the view.
    object_attr_setvalueof(x->patcher, S("toolbars_unpinned_last_save"), 1, &a);
}

long patcherview_releasetoolbar(object *view, long sideflag)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->frame)
        return 0;
    return x->frame->releaseToolbarHold(sideflag);
}

void patcherview_window_addmethods(kivclass *c)
{
    class_addmethods(c, kWindowMethods);
    struct Attr {
        const char *name, *type;
        long size;
        method get, set;
    };
    const Attr attrs[] = {
        {"windowrect", "float64", 4, as_method(get_windowrect), as_method(set_windowrect)},
        {"titleoverride", "long", 1, as_method(get_titleoverride), as_method(attr_setreadonly)},
    };
    for (const Attr &a : attrs) {
        // Single values and arrays are made by different calls. Both attributes have offset 0
        // because nothing is stored for them: the getter works the value out each time.
        t_attr *attr = a.size == 1 ? attribute_new(a.name, S(a.type), 0, a.get, a.set)
                                   : (t_attr *)attr_offset_array_new(a.name, S(a.type), a.size, 0,
                                                                     a.get, a.set, 0, 0);
        if (attr)
            class_addattr(c, (object *)attr);
    }
    // Setters of attributes the view table stores as fields.
    const struct {
        const char *name;
        method set;
    } setters[] = {
        {"toolbarid", as_method(set_toolbarid)},
        {"toolbarvisible", as_method(set_toolbarvisible)},
        {"visiblecanvasrect", as_method(set_visiblecanvasrect)},
    };
    // These attributes must already be on the class when this runs. One that isn't found is
    // skipped without a word and would keep its plain setter, as drawerwidth below would keep its
    // plain getter.
    for (const auto &s : setters)
        if (t_attr *attr = (t_attr *)class_attr_get(c, S(s.name)))
            object_method((object *)attr, _sym_setmethod, _sym_set, s.set);
    if (t_attr *attr = (t_attr *)class_attr_get(c, S("drawerwidth")))
        object_method((object *)attr, _sym_setmethod, _sym_get, as_method(get_drawerwidth));
}
