// The window object "jwind": the kernel-side handle of every document
// window. It owns its KivTopLevelWindow, talks to its owner by message and
// observes it by attachment, closes with the save-changes question, saves
// and saves as, and obeys the old "window" message family, whose words it
// queues until "jw_exec". Main thread; "repaint" may come from any thread,
// since it only sets a queue element.

#include "core/internal/callcast.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "core/internal/kivobj.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/shell/KivTopLevelWindow.h"
#include "jpatcherlib/shell/jwind.h"
#include "kiv/kivapplication.h"

#include "kiv/alert.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_vinsert.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jcommand.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Ties an owner object to one toolkit window and turns messages and attributes into calls on
// either of them. Most functions do nothing, or report failure, while the record has no window.
// The words of the "window" family collect in a short queue and one pending rectangle, which take
// effect together at jw_exec. Closing runs through jwind_close, which can ask about changes, save
// by way of jwind_save and jwind_saveas, close dirty nested documents and finally send "close" to
// the owner. No list of windows is kept here: loops walk the toolkit's own lists. jwind_init must
// run first, because jwind_new allocates from the class it registers.
kivclass *g_jwind_class = nullptr;
// The number jwind_nextuntitled hands out next. It only grows; jwind_noteuntitled moves it past
// numbers already in use.
long g_untitled = 1;

// False for a null object, so callers can pass an owner without testing it first.
bool has(object *x, const char *message) { return x && zgetfn(x, S(message)); }

// Gives null for a toolkit component that is not one of our windows. Those occur in the same
// lists, so loops over windows must test the result.
t_jwind *windowof(juce::Component *c)
{
    auto *w = dynamic_cast<KivTopLevelWindow *>(c);
    return w ? w->getWindowObject() : nullptr;
}

// ---- the "window" message family -------------------------------------------

void queue(t_jwind *x, symbol *word)
{
    // At most 20 words wait for one jw_exec; further ones are dropped without a message.
    if (x->queuedcount < 20)
        x->queued[x->queuedcount++] = word;
}

// Stops at the first atom that is not a symbol: "grow 1 close" queues only "grow".
void jw_flags(t_jwind *x, symbol *, long argc, atom *argv)
{
    for (long i = 0; i < argc && argv[i].type == ATOM_SYM; ++i)
        queue(x, argv[i].value.sym);
}
void jw_title(t_jwind *x) { queue(x, _sym_title); }
void jw_notitle(t_jwind *x) { queue(x, _sym_notitle); }
void jw_menu(t_jwind *x) { queue(x, _sym_menu); }
void jw_nomenu(t_jwind *x) { queue(x, _sym_nomenu); }
// A missing argument counts as 0 and queues the restore word.
void jw_zoom(t_jwind *x, symbol *, long argc, atom *argv)
{
    queue(x, argc > 0 && atom_getlong(argv) ? _sym_maximize : _sym_restore);
}

// Takes corners and keeps position and size: 100 50 500 350 is stored as 100 50 400 300. Only one
// rectangle can wait, so a later "size" or "windowrect" replaces an earlier one. Any count other
// than four leaves the waiting one as it was.
void pend_rect(t_jwind *x, long argc, atom *argv, char kind)
{
    if (argc != 4)
        return;
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = atom_getfloat(argv + i);
    atom_setfloat(x->pending, v[0]);
    atom_setfloat(x->pending + 1, v[1]);
    atom_setfloat(x->pending + 2, v[2] - v[0]);
    atom_setfloat(x->pending + 3, v[3] - v[1]);
    x->pendingkind = kind;
}
void jw_windowrect(t_jwind *x, symbol *, long argc, atom *argv) { pend_rect(x, argc, argv, 2); }
void jw_size(t_jwind *x, symbol *, long argc, atom *argv) { pend_rect(x, argc, argv, 1); }

// Fills in missing limits and forces them into range. With 400 300 200 the maximum width is raised
// to the minimum and the missing height limit takes its default, giving 400 300 400 32768.
void read_limits(long argc, atom *argv, int out[4])
{
    int v[4] = {50, 50, 32768, 32768};
    for (long i = 0; i < argc && i < 4; ++i)
        v[i] = (int)atom_getlong(argv + i);
    v[0] = std::clamp(v[0], 50, 32768);
    v[1] = std::clamp(v[1], 50, 32768);
    // The minimums have to be settled before this, since they are the lower bounds here and
    // std::clamp needs a low bound that does not exceed the high one.
    v[2] = std::clamp(v[2], v[0], 32768);
    v[3] = std::clamp(v[3], v[1], 32768);
    std::copy(v, v + 4, out);
}

// Limits the whole window, frame included. Unlike the flag words this acts at once, without
// waiting for jw_exec.
void jw_constrain(t_jwind *x, symbol *, long argc, atom *argv)
{
    int v[4];
    read_limits(argc, argv, v);
    if (x->window)
        x->window->setSizeLimits(v[0], v[1], v[2], v[3]);
    // All zeros mean that no content limits are set, so jwind_savewindow writes the window's own
    // limits as "constrain".
    std::fill(x->limits, x->limits + 4, 0);
}

// Limits the content area, also at once. The content limits are kept in the record even without a
// window, because jwind_savewindow writes them back without the frame.
void jw_constraincontent(t_jwind *x, symbol *, long argc, atom *argv)
{
    int v[4];
    read_limits(argc, argv, v);
    std::copy(v, v + 4, x->limits);
    if (!x->window)
        return;
    // The frame stays zero when there is no native window yet or its frame size is not known. With
    // a frame of 8 across and 30 down, a minimum of 400 by 300 becomes 408 by 330.
    juce::BorderSize<int> frame;
    if (auto *peer = x->window->getPeer())
        if (auto f = peer->getFrameSizeIfPresent())
            frame = *f;
    int w = frame.getLeftAndRight(), h = frame.getTopAndBottom();
    x->window->setSizeLimits(v[0] + w, v[1] + h, v[2] + w, v[3] + h);
}

void set_style(t_jwind *x, int flag, bool on)
{
    if (x->window)
        x->window->setStyle(flag, on);
}

// Applies one queued word. Words in the table switch a style flag on or off by which of the pair
// matches; the others are handled one by one below, and an unknown word does nothing.
void apply_word(t_jwind *x, symbol *w)
{
    struct Word {
        const char *on, *off;
        int flag;
    };
    static const Word kWords[] = {
        {"grow", "nogrow", juce::ComponentPeer::windowIsResizable},
        {"float", "nofloat", KivTopLevelWindow::floating},
        {"zoom", "nozoom", juce::ComponentPeer::windowHasMaximiseButton},
        {"close", "noclose", juce::ComponentPeer::windowHasCloseButton},
        {"minimize", "nominimize", juce::ComponentPeer::windowHasMinimiseButton},
        {"hud", "nohud", KivTopLevelWindow::hud},
    };
    for (const Word &word : kWords)
        if (w == S(word.on) || w == S(word.off)) {
            bool on = w == S(word.on);
            set_style(x, word.flag, on);
            // The resize words also reach the owner: "grow" turns both of its scroll bar
            // attributes on and "nogrow" turns both off.
            if (word.flag == juce::ComponentPeer::windowIsResizable && x->owner) {
                object_attr_setchar(x->owner, _sym_hashorizscroll, on);
                object_attr_setchar(x->owner, _sym_hasvertscroll, on);
            }
            return;
        }
    // The toolkit flag means no title bar, so it is "notitle" that switches it on.
    if (w == _sym_title || w == _sym_notitle)
        set_style(x, KivTopLevelWindow::noTitleBar, w == _sym_notitle);
    else if (w == _sym_menu || w == _sym_nomenu)
        x->hasmenu = w == _sym_menu;
    else if (w == S("closeonescape") && x->window)
        x->window->setClosesOnEscape(true);
    else if (w == _sym_maximize && x->window)
        x->window->setFullScreen(true);
    else if (w == _sym_restore && x->window)
        x->window->setFullScreen(false);
}

// Applies what has been collected, first the rectangle and then the words in the order they came.
// Of two opposite words the later one wins. Both stores are emptied afterwards, so a second call
// without new words changes nothing.
void jw_exec(t_jwind *x)
{
    // The rectangle goes to the owner's attribute and not straight to the window: kind 2 sets
    // "windowrect" and kind 1 sets "rect".
    if (x->pendingkind && x->owner)
        object_attr_setvalueof(x->owner, x->pendingkind == 2 ? _sym_windowrect : _sym_rect, 4,
                               x->pending);
    x->pendingkind = 0;
    // The words are applied between beginBatch and endBatch, so the two calls must stay paired
    // around the loop.
    if (x->window)
        x->window->beginBatch();
    for (long i = 0; i < x->queuedcount; ++i)
        apply_word(x, x->queued[i]);
    if (x->window)
        x->window->endBatch();
    x->queuedcount = 0;
}

// The answers to the "get" queries leave through the outlet the
// patcher-control object publishes while it forwards a "window" message.
void answer(long argc, atom *argv)
{
    // The symbol's thing is the address of an outlet pointer, hence the extra dereference below.
    // When nothing is published there the answer is dropped.
    void *out = S("g_thispatcher_out")->thing;
    if (out)
        outlet_anything(*(outlet **)out, _sym_window, argc, argv);
}

// Reads a rectangle attribute of the owner and answers with corners, the form that pend_rect
// accepts: 10 20 300 200 is sent as 10 20 310 220.
void answer_rect(t_jwind *x, const char *attr, const char *word)
{
    long count = 0;
    atom *atoms = nullptr;
    // The attribute call may have allocated atoms even when there are too few of them, so this
    // path frees them too.
    if (!x->owner || object_attr_getvalueof(x->owner, S(attr), &count, &atoms) != 0 || count < 4) {
        if (atoms)
            sysmem_freeptr(atoms);
        return;
    }
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = atom_getfloat(atoms + i);
    sysmem_freeptr(atoms);
    atom a[5];
    atom_setsym(a, S(word));
    atom_setlong(a + 1, (long)r[0]);
    atom_setlong(a + 2, (long)r[1]);
    // The sum is made before the fraction is cut: left 10.6 and width 300.6 give a right edge of
    // 311, not 310.
    atom_setlong(a + 3, (long)(r[0] + r[2]));
    atom_setlong(a + 4, (long)(r[1] + r[3]));
    answer(5, a);
}

// Reads as false without a window, so the queries below then answer with the "no" words.
bool style(t_jwind *x, int flag) { return x->window && x->window->getStyle(flag); }

// Answers with the word "flags" and five state words in a fixed order. They are words that
// jw_flags understands, so an answer can be sent back to restore these styles.
void jw_getflags(t_jwind *x)
{
    atom a[6];
    atom_setsym(a, _sym_flags);
    atom_setsym(a + 1, style(x, juce::ComponentPeer::windowIsResizable) ? _sym_grow : _sym_nogrow);
    atom_setsym(a + 2,
                style(x, juce::ComponentPeer::windowHasCloseButton) ? _sym_close : _sym_noclose);
    atom_setsym(a + 3,
                style(x, juce::ComponentPeer::windowHasMaximiseButton) ? _sym_zoom : _sym_nozoom);
    atom_setsym(a + 4, style(x, KivTopLevelWindow::floating) ? _sym_float : _sym_nofloat);
    atom_setsym(a + 5, style(x, juce::ComponentPeer::windowHasMinimiseButton) ? _sym_minimize
                                                                              : _sym_nominimize);
    answer(6, a);
}
void jw_gettitle(t_jwind *x)
{
    atom a;
    atom_setsym(&a, style(x, KivTopLevelWindow::noTitleBar) ? _sym_notitle : _sym_title);
    answer(1, &a);
}
void jw_getsize(t_jwind *x) { answer_rect(x, "rect", "size"); }
void jw_getwindowrect(t_jwind *x) { answer_rect(x, "windowrect", "windowrect"); }
void jw_getvisiblecanvasrect(t_jwind *x)
{
    answer_rect(x, "visiblecanvasrect", "visiblecanvasrect");
}

// Forwards "window size 0 0 400 300" as the message "jw_size" with the four numbers. A new word
// for the family therefore needs a method whose name begins with "jw_" in jwind_initclass.
void jwind_window(t_jwind *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != ATOM_SYM) {
        object_error((object *)x, "patcher: window: bad arguments");
        return;
    }
    char name[256];
    snprintf(name, sizeof name, "jw_%s", argv[0].value.sym->name);
    object_method_typed(x, S(name), argc - 1, argv + 1, nullptr);
}

// ---- other messages -----------------------------------------------------------

void jwind_vis(t_jwind *x)
{
    if (x->window)
        x->window->makeVisible();
}
void jwind_invis(t_jwind *x)
{
    if (x->window)
        x->window->makeInvisible();
}
void jwind_updatecomponent(t_jwind *x)
{
    if (x->window)
        x->window->updateComponent();
}
void jwind_bringtofront(t_jwind *x)
{
    if (x->window)
        x->window->bringToFront();
}
void jwind_sendtoback(t_jwind *x)
{
    if (x->window)
        x->window->toBack();
}
// A hidden or floating window is left as it is.
void jwind_minimize(t_jwind *x)
{
    if (x->window && x->window->isVisible() && !style(x, KivTopLevelWindow::floating))
        x->window->setMinimised(true);
}
void jwind_restore(t_jwind *x)
{
    if (x->window)
        x->window->setMinimised(false);
}
// Non-zero when there is a window to answer for.
long jwind_getrect(t_jwind *x, double *r)
{
    if (!x->window || !r)
        return 0;
    auto b = x->window->getBounds();
    r[0] = b.getX(), r[1] = b.getY(), r[2] = b.getWidth(), r[3] = b.getHeight();
    return 1;
}
// Works on a copy, because drawbounds_window_on_screen may change the rectangle and the caller's
// is constant. The result is rounded to the nearest whole pixel, not cut.
void jwind_setrect(t_jwind *x, const double *r)
{
    if (!x->window || !r)
        return;
    double shown[4] = {r[0], r[1], r[2], r[3]};
    drawbounds_window_on_screen(shown);
    x->window->setBounds((int)std::lround(shown[0]), (int)std::lround(shown[1]),
                         (int)std::lround(shown[2]), (int)std::lround(shown[3]));
}
// Puts the corner 100 units right of and below the corner of the primary display's usable area;
// the size is kept.
void jwind_movetomainscreen(t_jwind *x)
{
    if (!x->window)
        return;
    if (auto *d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        x->window->setTopLeftPosition(d->userArea.getX() + 100, d->userArea.getY() + 100);
}
void jwind_moveifoffdisplay(t_jwind *x)
{
    if (x->window)
        x->window->moveIfOffDisplay();
}
t_jwind *jwind_getwind(t_jwind *x) { return x; }
// The toolkit window an alert about this window is placed over (null while
// the window is not open).
void *jwind_getsyswind(t_jwind *x) { return (juce::Component *)x->window; }
object *jwind_getowner(t_jwind *x) { return x->owner; }
// The command target starts out as the owner and differs only after the "commandtarget" attribute
// has been set.
object *jwind_getassoc(t_jwind *x) { return x->commandtarget; }
long jwind_canclose(t_jwind *x)
{
    return style(x, juce::ComponentPeer::windowHasCloseButton) ? 1 : 0;
}
// Returns the new count. While it is above zero jwind_close normally hides the window instead of
// closing it.
long jwind_retain(t_jwind *x) { return ++x->refcount; }
// Only counts down: reaching zero neither closes the window nor frees the record.
long jwind_release(t_jwind *x) { return --x->refcount; }
long jwind_close_msg(t_jwind *x, symbol *, long, atom *) { return jwind_close(x); }
long jwind_save_msg(t_jwind *x) { return jwind_save(x); }
long jwind_saveas_msg(t_jwind *x) { return jwind_saveas(x); }
void jwind_repaint_task(t_jwind *x)
{
    if (x->window)
        x->window->repaint();
}
void jwind_repaint(t_jwind *x) { qelem_set((t_qelem *)x->repaint); }

// Receives the owner's notifications, thanks to the attachment made in jwind_new. For a changed
// attribute, data is the attribute object, which is asked for its name; only "dirty" and "title"
// matter to the window.
long jwind_notify(t_jwind *x, symbol *, symbol *msg, object *sender, void *data)
{
    if (msg != _sym_attr_modified || sender != x->owner || !data || !x->window)
        return 0;
    symbol *name = (symbol *)object_method((object *)data, _sym_getname);
    if (name == _sym_dirty)
        x->window->updateDirty();
    else if (name == _sym_title)
        x->window->updateTitle();
    return 0;
}

// The window's description in the old patcher text form, each message
// beginning with the receiver and "window".
void jwind_savewindow_msg(t_jwind *x, void *b, symbol *r) { jwind_savewindow(x, b, r); }

// The class method "iterate" and "closeall" are called directly, without a
// window object.
void *jwind_iterate_class(void *(*fn)(object *, void *, t_jwind *), void *arg)
{
    return jwind_iterate(fn, arg);
}
// Non-null means that some window refused to close, the opposite of a success value.
void *jwind_closeall_class(void *) { return jwind_closeall() ? (void *)1 : nullptr; }

// Makes a record for exactly one argument, the owner object; anything else gives null. The owner
// is borrowed, and jwind_free detaches from it but does not free it.
void *jwind_new(symbol *, long argc, atom *argv)
{
    if (argc != 1 || argv[0].type != ATOM_OBJ || !argv[0].value.obj)
        return nullptr;
    auto *x = (t_jwind *)object_alloc(g_jwind_class);
    if (!x)
        return nullptr;
    object_register(_sym_nobox, symbol_unique(), x);
    x->owner = x->commandtarget = argv[0].value.obj;
    x->refcount = 0;
    x->queuedcount = 0;
    x->pendingkind = 0;
    x->hasmenu = 1;
    x->active = 0;
    std::fill(x->limits, x->limits + 4, 0);
    x->repaint = qelem_new(x, as_method(jwind_repaint_task));
    object_attach_byptr(x, x->owner);
    // The window's constructor receives this record, so the fields above are filled in before it
    // runs.
    x->window = new KivTopLevelWindow(x, x->owner);
    long count = 0;
    atom *atoms = nullptr;
    // An owner without a usable "windowrect" leaves the window at the bounds its constructor gave
    // it.
    if (object_attr_getvalueof(x->owner, _sym_windowrect, &count, &atoms) == 0 && count >= 4) {
        double shown[4];
        for (int i = 0; i < 4; ++i)
            shown[i] = atom_getfloat(atoms + i);
        drawbounds_window_on_screen(shown);
        int r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = (int)std::lround(shown[i]);
        // A left and top of 0 count as no position: 0 0 500 400 sets only the size. The test comes
        // after the on-screen adjustment and rounding.
        if (r[0] == 0 && r[1] == 0)
            x->window->setSize(r[2], r[3]);
        else
            x->window->setBounds(r[0], r[1], r[2], r[3]);
    }
    if (atoms)
        sysmem_freeptr(atoms);
    return x;
}

// Undoes jwind_new and removes the pointers that others hold to this record. The window is deleted
// last, so the steps before it still find it in place.
void jwind_free(t_jwind *x)
{
    // The queue element carries this record as its argument, so a repaint still waiting must be
    // cancelled before the record goes.
    if (x->repaint)
        qelem_free((t_qelem *)x->repaint);
    jmenu_cleartargetwind(x);
    jwind_checkactive(x);
    // The application object holds two window pointers. jwind_checkactive has cleared
    // "activewindow"; this clears the other one, and both only when they point here.
    if (object *kiv = _sym_kiv->thing)
        if ((t_jwind *)object_attr_getobj(kiv, S("activenonfloatingwindow")) == x) {
            atom a;
            atom_setobj(&a, nullptr);
            object_attr_setvalueof(kiv, S("activenonfloatingwindow"), 1, &a);
        }
    object_detach_byptr(x, x->owner);
    delete x->window;
    x->window = nullptr;
}

// ---- attributes computed from the window ---------------------------------------

// The style attributes: each reads and sets one flag of the window.
struct StyleAttr {
    const char *name;
    int flag;
    bool inverted;  // "hastitlebar" is the inverse of the no-title-bar flag
};
// Each row becomes an attribute through the loop in jwind_initclass, and style_get and style_set
// serve them all. A further flag needs only a new row.
constexpr StyleAttr kStyleAttrs[] = {
    {"hasgrow", juce::ComponentPeer::windowIsResizable, false},
    {"hastitlebar", KivTopLevelWindow::noTitleBar, true},
    {"haszoom", juce::ComponentPeer::windowHasMaximiseButton, false},
    {"hasclose", juce::ComponentPeer::windowHasCloseButton, false},
    {"hasminimize", juce::ComponentPeer::windowHasMinimiseButton, false},
    {"floating", KivTopLevelWindow::floating, false},
    {"ishud", KivTopLevelWindow::hud, false},
};

// The accessors are shared, so the attribute's name is what tells them which flag is meant. An
// unknown name or null attribute gives null.
const StyleAttr *style_attr(void *attr)
{
    symbol *name = attr ? (symbol *)object_method((object *)attr, _sym_getname) : nullptr;
    for (const StyleAttr &a : kStyleAttrs)
        if (name == S(a.name))
            return &a;
    return nullptr;
}

long style_get(t_jwind *x, void *attr, long *argc, atom **argv)
{
    const StyleAttr *a = style_attr(attr);
    char alloc = 0;
    if (!a || !x->window || atom_alloc(argc, argv, &alloc))
        return -1;
    // The comparison flips the value for inverted rows: with the no-title-bar flag on,
    // "hastitlebar" compares true with true and reads 0.
    atom_setlong(*argv, style(x, a->flag) != a->inverted ? 1 : 0);
    return 0;
}

// Changing the title bar re-creates the native window; the window that was
// active stays in front.
long style_set(t_jwind *x, void *attr, long argc, atom *argv)
{
    const StyleAttr *a = style_attr(attr);
    if (!a || !x->window || argc < 1 || !argv)
        return -1;
    bool on = atom_getlong(argv) != 0;
    // The same flip for writing: "hastitlebar" 0 compares false with true, which switches the
    // no-title-bar flag on.
    set_style(x, a->flag, on != a->inverted);
    if (a->flag == KivTopLevelWindow::noTitleBar)
        if (object *kiv = _sym_kiv->thing) {
            auto *active = (t_jwind *)object_attr_getobj(kiv, _sym_activewindow);
            // Compared with x, because the window just changed needs no raising when it was the
            // active one.
            if (active && active != x)
                object_method(active, _sym_bringtofront);
        }
    return 0;
}

// Serves both "rect" and "size". The bounds are read as x, y, width and height, and "size" answers
// with the last two.
long rect_get(t_jwind *x, void *attr, long *argc, atom **argv)
{
    if (!x->window)
        return -1;
    bool size = (symbol *)object_method((object *)attr, _sym_getname) == _sym_size;
    double r[4];
    jwind_getrect(x, r);
    char alloc = 0;
    if (atom_alloc_array(size ? 2 : 4, argc, argv, &alloc))
        return -1;
    for (int i = 0; i < (size ? 2 : 4); ++i)
        atom_setfloat(*argv + i, r[size ? i + 2 : i]);
    *argc = size ? 2 : 4;
    return 0;
}

long rect_set(t_jwind *x, void *attr, long argc, atom *argv)
{
    bool size = (symbol *)object_method((object *)attr, _sym_getname) == _sym_size;
    if (!x->window || !argv || argc < (size ? 2 : 4))
        return -1;
    double r[4];
    // The present bounds fill in what "size" does not give: 400 300 for a window at 100 50 becomes
    // 100 50 400 300.
    jwind_getrect(x, r);
    for (int i = 0; i < (size ? 2 : 4); ++i)
        r[size ? i + 2 : i] = atom_getfloat(argv + i);
    // Goes through jwind_setrect, so these attributes get the same on-screen adjustment and
    // rounding as the message.
    jwind_setrect(x, r);
    return 0;
}

// ---- window order, screen mapping and the remaining messages -------------------

// The visible windows front to back (the desktop's stacking order keeps the
// front one last).
std::vector<t_jwind *> front_to_back()
{
    std::vector<t_jwind *> out;
    auto &desktop = juce::Desktop::getInstance();
    // Walked from the end, since the front window is last there; hidden windows and foreign
    // components are left out.
    for (int i = desktop.getNumComponents() - 1; i >= 0; --i)
        if (t_jwind *w = windowof(desktop.getComponent(i)))
            if (w->window && w->window->isVisible())
                out.push_back(w);
    return out;
}

// The window before (step -1) or after (step 1) this one front to back, or
// null at either end.
t_jwind *neighbour(t_jwind *x, int step)
{
    // A hidden window is not in this order and so has no neighbours.
    std::vector<t_jwind *> order = front_to_back();
    auto at = std::find(order.begin(), order.end(), x);
    if (at == order.end())
        return nullptr;
    // With A, B, C front to back, step 1 from B gives C, and from C it gives null. Going round at
    // the ends is left to the callers.
    long i = (long)(at - order.begin()) + step;
    return i >= 0 && i < (long)order.size() ? order[(size_t)i] : nullptr;
}

// Tells our windows from other objects by their class. The pointer must be null or a live object,
// because its class is read from it.
bool is_window(void *o) { return o && g_jwind_class && object_class((object *)o) == g_jwind_class; }

void jwind_refresh(t_jwind *x, symbol *, long, atom *)
{
    if (x->window)
        x->window->sendLookAndFeelChange();
}

void jwind_sendbehind(t_jwind *x, t_jwind *other)
{
    if (x->window && is_window(other) && other != x && other->window)
        x->window->toBehind(other->window);
}

// Raises the window in front of this one. The frontmost has none, so it goes round to the bottom
// window; if that is x itself nothing happens.
void jwind_previouswindow(t_jwind *x, symbol *, long, atom *)
{
    t_jwind *w = neighbour(x, -1);
    if (!w)
        w = jwind_getbottomwindow();
    if (w && w != x)
        object_method(w, _sym_bringtofront);
}

// Sends this window to the back and raises the one behind it, so repeated use steps through the
// visible windows.
void jwind_nextwindow(t_jwind *x, symbol *, long, atom *)
{
    // The neighbour is looked up before the window is sent back, since that call changes the order
    // the lookup depends on.
    t_jwind *w = neighbour(x, 1);
    if (!w)
        w = jwind_gettopwindow();
    jwind_sendtoback(x);
    if (w && w != x)
        object_method(w, _sym_bringtofront);
}

// The window manager's zoom: maximised or back.
void jwind_zoomwindow(t_jwind *x, symbol *, long, atom *)
{
    if (x->window)
        x->window->setFullScreen(!x->window->isFullScreen());
}

// Uses the desktop's kiosk mode, which one component at a time can hold. Switching off therefore
// acts only when this window is the holder, and another window's full screen is left alone.
void jwind_setreallyfullscreen(t_jwind *x, bool on)
{
    if (!x->window)
        return;
    auto &desktop = juce::Desktop::getInstance();
    if (on)
        desktop.setKioskModeComponent(x->window, false);
    else if (desktop.getKioskModeComponent() == x->window)
        desktop.setKioskModeComponent(nullptr);
}

void jwind_fullscreen(t_jwind *x, long flag) { jwind_setreallyfullscreen(x, flag != 0); }

void jwind_topmost(t_jwind *x, long flag)
{
    if (x->window)
        x->window->setAlwaysOnTop(flag != 0);
}

// Takes the canvas point as a point in the window's own coordinates. Without a window the outputs
// are not written, so callers should give them a value first.
void jwind_canvastoscreen(t_jwind *x, double cx, double cy, long *sx, long *sy)
{
    if (!x->window || !sx || !sy)
        return;
    auto p = x->window->localPointToGlobal(juce::Point<float>((float)cx, (float)cy));
    *sx = std::lround(p.x);
    *sy = std::lround(p.y);
}

void jwind_screentocanvas(t_jwind *x, long sx, long sy, double *cx, double *cy)
{
    if (!x->window || !cx || !cy)
        return;
    // A null source component means that the point is given in screen coordinates.
    auto p = x->window->getLocalPoint(nullptr, juce::Point<float>((float)sx, (float)sy));
    *cx = p.x;
    *cy = p.y;
}

// Writes null when there is no window, so the output is set either way.
void jwind_getcomponentpeer(t_jwind *x, void **out)
{
    if (out)
        *out = x->window ? x->window->getPeer() : nullptr;
}

long jwind_one(t_jwind *) { return 1; }

void jwind_scrollto(t_jwind *x, symbol *, long argc, atom *argv)
{
    if (x->owner && has(x->owner, "scrollto"))
        object_method_typed(x->owner, _sym_scrollto, argc, argv, nullptr);
}

// The window whose native window is the handle: the owner's own answer when
// it has "getnativewind", else the window's.
t_jwind *jwind_withnativehandle(void *handle)
{
    // A window without a native window may answer null too, so a null handle would match it.
    if (!handle)
        return nullptr;
    for (long i = 0; i < jwind_getcount(); ++i)
        if (t_jwind *w = jwind_getat(i)) {
            void *native = has(w->owner, "getnativewind")
                               ? object_method(w->owner, S("getnativewind"))
                               : (w->window ? w->window->getWindowHandle() : nullptr);
            if (native == handle)
                return w;
        }
    return nullptr;
}

t_jwind *jwind_withnativehandle_msg(t_jwind *, void *handle)
{
    return jwind_withnativehandle(handle);
}

// The owner's attributes the window answers for ("filepath" is read only).
constexpr const char *kOwnerAttrs[] = {"hashorizscroll", "hasvertscroll", "visible", "title",
                                       "dirty",          "listwindow",    "filepath"};

symbol *attr_name(void *attr)
{
    return attr ? (symbol *)object_method((object *)attr, _sym_getname) : nullptr;
}

// Passes the read on to the owner's attribute of the same name and turns any error into -1.
long owner_get(t_jwind *x, void *attr, long *argc, atom **argv)
{
    if (!x->owner || !attr_name(attr))
        return -1;
    return object_attr_getvalueof(x->owner, attr_name(attr), argc, argv) == 0 ? 0 : -1;
}

long owner_set(t_jwind *x, void *attr, long argc, atom *argv)
{
    symbol *name = attr_name(attr);
    // "filepath" is refused here because the class gives it the same setter as the other owner
    // attributes.
    if (!x->owner || !name || name == _sym_filepath || argc < 1 || !argv)
        return -1;
    return object_attr_setvalueof(x->owner, name, argc, argv) == 0 ? 0 : -1;
}

// The window's states: maximised, minimised, really full screen.
long state_get(t_jwind *x, void *attr, long *argc, atom **argv)
{
    symbol *name = attr_name(attr);
    char alloc = 0;
    if (!x->window || atom_alloc(argc, argv, &alloc))
        return -1;
    // A name that is neither "zoomed" nor "minimized" means "fullscreen", the third attribute
    // registered with these accessors.
    bool on = name == S("zoomed") ? x->window->isFullScreen()
              : name == S("minimized")
                  ? x->window->isMinimised()
                  : juce::Desktop::getInstance().getKioskModeComponent() == x->window;
    atom_setlong(*argv, on ? 1 : 0);
    *argc = 1;
    return 0;
}

long state_set(t_jwind *x, void *attr, long argc, atom *argv)
{
    symbol *name = attr_name(attr);
    if (!x->window || argc < 1 || !argv)
        return -1;
    bool on = atom_getlong(argv) != 0;
    if (name == S("zoomed"))
        x->window->setFullScreen(on);
    else if (name == S("minimized"))
        x->window->setMinimised(on);
    else
        jwind_setreallyfullscreen(x, on);
    return 0;
}

// "next" and "prev": the neighbouring window front to back; none is an
// error.
long order_get(t_jwind *x, void *attr, long *argc, atom **argv)
{
    // Only "next" steps forwards; the other attribute using this getter is "prev". The order is
    // worked out afresh for each read.
    t_jwind *w = neighbour(x, attr_name(attr) == _sym_next ? 1 : -1);
    char alloc = 0;
    if (!w || atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setobj(*argv, w);
    *argc = 1;
    return 0;
}

// Reads 1 whatever the "hasmenu" attribute holds, and does not need a window.
long reallyhasmenu_get(t_jwind *, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setlong(*argv, 1);
    *argc = 1;
    return 0;
}

// Setter for read-only attributes: it reports an error to whoever tries to set them.
long refused_set(t_jwind *, void *, long, atom *) { return -1; }

void add_remaining(kivclass *c);

// The type must fit the function's parameters, because the cast hides a mismatch. ATOM_GIMME
// passes a symbol, a count and atoms, 0 passes no arguments, and the default is for calls from C
// with arguments of their own.
template <typename F> void add(kivclass *c, F fn, const char *name, long type = ATOM_CANT)
{
    class_addmethod(c, as_method(fn), name, type, 0);
}

void add_remaining(kivclass *c)
{
    add(c, jwind_refresh, "refresh", ATOM_GIMME);
    add(c, jwind_sendbehind, "sendbehind");
    add(c, jwind_previouswindow, "previouswindow", ATOM_GIMME);
    add(c, jwind_nextwindow, "nextwindow", ATOM_GIMME);
    add(c, jwind_zoomwindow, "zoomwindow", ATOM_GIMME);
    add(c, jwind_fullscreen, "fullscreen");
    add(c, jwind_topmost, "topmost");
    add(c, jwind_canvastoscreen, "canvastoscreen");
    add(c, jwind_screentocanvas, "screentocanvas");
    add(c, jwind_getcomponentpeer, "getcomponentpeer");
    add(c, jwind_one, "focusonvis", 0);
    add(c, jwind_one, "paintsbackground", 0);
    add(c, jwind_scrollto, "scrollto", ATOM_GIMME);
    add(c, jwind_withnativehandle_msg, "withnativehandle");
    // "title" and "filepath" hold symbols and the rest are chars. Reads and writes both go on to
    // the owner, so the record stores none of these values.
    for (const char *name : kOwnerAttrs)
        class_addattr(c, (object *)attribute_new(name,
                                                 std::strcmp(name, "title") == 0 ||
                                                         std::strcmp(name, "filepath") == 0
                                                     ? _sym_symbol
                                                     : _sym_char,
                                                 0, as_method(owner_get), as_method(owner_set)));
    for (const char *name : {"zoomed", "minimized", "fullscreen"})
        class_addattr(c, (object *)attribute_new(name, _sym_char, 0, as_method(state_get),
                                                 as_method(state_set)));
    for (const char *name : {"next", "prev"})
        class_addattr(c, (object *)attribute_new(name, _sym_object, 0, as_method(order_get),
                                                 as_method(refused_set)));
    class_addattr(c, (object *)attribute_new("reallyhasmenu", _sym_char, 0,
                                             as_method(reallyhasmenu_get), as_method(refused_set)));
}

void jwind_initclass()
{
    // A second call does nothing, so jwind_init may be called again.
    if (g_jwind_class)
        return;
    kivclass *c = class_new("jwind", as_method(jwind_new), as_method(jwind_free), sizeof(t_jwind),
                            nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_jwind, obex));
    add(c, jwind_vis, "vis", 0);
    add(c, jwind_invis, "invis");
    add(c, jwind_updatecomponent, "updatecomponent", 0);
    add(c, jwind_repaint, "repaint", 0);
    add(c, jwind_bringtofront, "bringtofront", 0);
    add(c, jwind_bringtofront, "selectwindow", ATOM_GIMME);
    add(c, jwind_sendtoback, "sendtoback", 0);
    add(c, jwind_sendtoback, "sendwindowtoback", ATOM_GIMME);
    add(c, jwind_minimize, "minimize", ATOM_GIMME);
    add(c, jwind_restore, "restore", ATOM_GIMME);
    add(c, jwind_movetomainscreen, "movetomainscreen", 0);
    add(c, jwind_moveifoffdisplay, "moveifoffdisplay", 0);
    add(c, jwind_getrect, "getrect");
    add(c, jwind_setrect, "setrect");
    add(c, jwind_getwind, "getwind");
    add(c, jwind_getsyswind, "getsyswind");
    add(c, jwind_getowner, "getowner");
    add(c, jwind_getassoc, "getassoc");
    add(c, jwind_canclose, "canclose");
    add(c, jwind_retain, "imbed");
    add(c, jwind_retain, "retain");
    add(c, jwind_release, "release");
    add(c, jwind_close_msg, "close", ATOM_GIMME);
    add(c, jwind_closeall_class, "closeall");
    add(c, jwind_save_msg, "save", 0);
    add(c, jwind_saveas_msg, "saveas", 0);
    add(c, jwind_window, "window", ATOM_GIMME);
    add(c, jwind_savewindow_msg, "savewindow");
    add(c, jwind_iterate_class, "iterate");
    add(c, jwind_notify, "notify");
    add(c, jw_flags, "jw_flags", ATOM_GIMME);
    add(c, jw_title, "jw_title", 0);
    add(c, jw_notitle, "jw_notitle", 0);
    add(c, jw_zoom, "jw_zoom", ATOM_GIMME);
    add(c, jw_menu, "jw_menu", 0);
    add(c, jw_nomenu, "jw_nomenu", 0);
    add(c, jw_size, "jw_size", ATOM_GIMME);
    add(c, jw_windowrect, "jw_windowrect", ATOM_GIMME);
    add(c, jw_constrain, "jw_constrain", ATOM_GIMME);
    add(c, jw_constraincontent, "jw_constraincontent", ATOM_GIMME);
    add(c, jw_exec, "jw_exec", 0);
    add(c, jw_getflags, "jw_getflags", 0);
    add(c, jw_gettitle, "jw_gettitle", 0);
    add(c, jw_getsize, "jw_getsize", 0);
    add(c, jw_getwindowrect, "jw_getwindowrect", 0);
    add(c, jw_getvisiblecanvasrect, "jw_getvisiblecanvasrect", 0);
    add_remaining(c);
    // The attributes made with an offset are read and written straight in the record, without an
    // accessor. Setting "hasmenu" here has the same effect as the queued menu words.
    class_addattr(c, (object *)attr_offset_new("refcount", _sym_long, 0, nullptr, nullptr,
                                               offsetof(t_jwind, refcount)));
    class_addattr(c, (object *)attr_offset_new("active", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_jwind, active)));
    class_addattr(c, (object *)attr_offset_new("hasmenu", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_jwind, hasmenu)));
    class_addattr(c, (object *)attr_offset_new("assoc", _sym_object, ATTR_FLAG_NOUSERSET, nullptr,
                                               nullptr, offsetof(t_jwind, owner)));
    class_addattr(c, (object *)attr_offset_new("commandtarget", _sym_object, 0, nullptr, nullptr,
                                               offsetof(t_jwind, commandtarget)));
    for (const StyleAttr &a : kStyleAttrs)
        class_addattr(c, (object *)attribute_new(a.name, _sym_char, 0, as_method(style_get),
                                                 as_method(style_set)));
    for (const char *name : {"rect", "size"})
        class_addattr(c, (object *)attribute_new(name, _sym_float64, 0, as_method(rect_get),
                                                 as_method(rect_set)));
    class_register(_sym_nobox, c);
    // Set only once the class is complete; until then is_window answers false.
    g_jwind_class = c;
}

// Closes the window's sub-documents' dirty windows first: the windows whose
// owner's patcher lies inside this window's patcher.
bool is_inside(object *patcher, object *top)
{
    // Starts with the patcher itself, so a patcher counts as inside itself. jwind_close rules that
    // case out with a test of its own.
    for (object *p = patcher; p; p = (object *)object_method(p, S("getparent")))
        if (p == top)
            return true;
    return false;
}

object *patcher_of(object *owner)
{
    return owner ? (object *)object_attr_getobj(owner, _sym_patcher) : nullptr;
}

}  // namespace

// Windows can show only when the application is not headless, DISPLAY is set and not empty, and
// the application object exists.
bool jwind_canshow(void)
{
    const char *display = std::getenv("DISPLAY");
    return !kivapplication_isheadless() && display && *display &&
           _sym_kivapplication->thing != nullptr;
}

// Gives null for a null owner, a failed read, an empty value or one that is not a symbol. The
// symbol stays valid after the atoms are freed, since the atoms only point to it.
symbol *jwind_owner_getsym(object *owner, const char *name)
{
    long count = 0;
    atom *atoms = nullptr;
    symbol *s = nullptr;
    if (owner && object_attr_getvalueof(owner, S(name), &count, &atoms) == 0 && count > 0 &&
        atoms[0].type == ATOM_SYM)
        s = atoms[0].value.sym;
    if (atoms)
        sysmem_freeptr(atoms);
    return s;
}

// The name a document is known by: its file's, else its own, else its
// window's title (a window never saved is "Untitled2").
static symbol *owner_docname(object *owner)
{
    // An empty name is passed over like a missing one, so the next attribute gets its turn.
    for (const char *which : {"filename", "name", "title"})
        if (symbol *s = jwind_owner_getsym(owner, which); s && *s->name)
            return s;
    return nullptr;
}

// Returns 0 when there is nothing to read, so an owner without a "dirty" attribute counts as
// unchanged.
long jwind_owner_getlong(object *owner, const char *name)
{
    long count = 0;
    atom *atoms = nullptr;
    long v = 0;
    if (owner && object_attr_getvalueof(owner, S(name), &count, &atoms) == 0 && count > 0)
        v = atom_getlong(atoms);
    if (atoms)
        sysmem_freeptr(atoms);
    return v;
}

KIV_BEGIN_C

KIV_EXPORT void jwind_init(void) { jwind_initclass(); }

// Counts the toolkit's top-level windows of every kind, not just ours. An index below the count
// may therefore still give null from jwind_getat.
KIV_EXPORT long jwind_getcount(void) { return juce::TopLevelWindow::getNumTopLevelWindows(); }

KIV_EXPORT t_jwind *jwind_getat(long index)
{
    if (index < 0 || index >= jwind_getcount())
        return nullptr;
    return windowof(juce::TopLevelWindow::getTopLevelWindow((int)index));
}

KIV_EXPORT t_jwind *jwind_getactive(void)
{
    // Stops at the first active window. If that is not one of ours the answer is null, even though
    // a window is active.
    for (long i = 0; i < jwind_getcount(); ++i) {
        auto *w = juce::TopLevelWindow::getTopLevelWindow((int)i);
        if (w && w->isActiveWindow())
            return windowof(w);
    }
    return nullptr;
}

// Calls fn for each window with an owner and stops at the first result that is not null, which it
// returns. Null means that every call returned null, or that there was none.
KIV_EXPORT void *jwind_iterate(void *(*fn)(object *, void *, t_jwind *), void *arg)
{
    if (!fn)
        return nullptr;
    // Runs from the last window to the first, so a function that closes the window it was given
    // does not make the loop skip the next one.
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *w = jwind_getat(i))
            if (w->owner)
                if (void *r = fn(w->owner, arg, w))
                    return r;
    return nullptr;
}

KIV_EXPORT void jwind_notifyprocessactive(long active)
{
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *w = jwind_getat(i))
            if (has(w->owner, "processactive"))
                object_method(w->owner, S("processactive"), (void *)(intptr_t)active);
}

// Clears the application's "activewindow" when it points at this window, and otherwise changes
// nothing. jwind_free relies on it to leave no pointer to a freed record.
KIV_EXPORT void jwind_checkactive(t_jwind *w)
{
    object *kiv = _sym_kiv->thing;
    if (kiv && w && (t_jwind *)object_attr_getobj(kiv, _sym_activewindow) == w) {
        atom a;
        atom_setobj(&a, nullptr);
        object_attr_setvalueof(kiv, _sym_activewindow, 1, &a);
    }
}

KIV_EXPORT void jwind_close_temporaries(void)
{
    // Without a message manager no popup menu can be open, and asking in this way does not create
    // one.
    if (juce::MessageManager::getInstanceWithoutCreating())
        juce::PopupMenu::dismissAllActiveMenus();
}

KIV_EXPORT t_jwind *jwind_gettopwindow(void)
{
    // The desktop's stacking order, which every raise updates, front last:
    // the list of top-level windows only changes when the window manager
    // reports an activation, and there may be none to do so.
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents() - 1; i >= 0; --i)
        if (t_jwind *w = windowof(desktop.getComponent(i)))
            if (w->window && w->window->isVisible())
                return w;
    return nullptr;
}

KIV_EXPORT t_jwind *jwind_getbottomwindow(void)
{
    // Uses the toolkit's window list and not the desktop's stacking order that jwind_gettopwindow
    // reads; the last visible window in it is taken.
    for (long i = jwind_getcount() - 1; i >= 0; --i)
        if (t_jwind *w = jwind_getat(i))
            if (w->window && w->window->isVisible())
                return w;
    return nullptr;
}

// Returns 0 when the window was closed or merely hidden, and -1 when it stays. The order matters:
// a modal dialog blocks first, then the retain count, then the owner's veto, then the question
// about changes, then dirty nested documents. Only after these does the owner get "close".
KIV_EXPORT long jwind_close(t_jwind *x)
{
    // The one-shot requests of wind_nocancel and wind_advise_disablesave are
    // for this close alone, however it ends.
    struct ClearRequests {
        // A destructor does this because the function returns in many places, and each of them
        // must use the requests up.
        ~ClearRequests()
        {
            wind_nocancel_take();
            wind_disablesave_take();
        }
    } clear_requests;
    if (!x)
        return -1;
    if (x->window && x->window->isCurrentlyBlockedByAnotherModalComponent()) {
        // The attempt is passed to the modal component, which can then draw attention to itself.
        if (auto *modal = juce::Component::getCurrentlyModalComponent())
            modal->inputAttemptWhenModal();
        return -1;
    }
    object *owner = x->owner;
    bool override_ = has(owner, "refcountoverride") && object_method(owner, S("refcountoverride"));
    // Someone still holds the window, so it is hidden with its changes kept and no question asked.
    // An owner whose "refcountoverride" answers non-zero is closed in spite of the count.
    if (x->refcount > 0 && !override_) {
        if (has(owner, "hidewindow"))
            object_method(owner, _sym_hidewindow);
        else if (x->window)
            x->window->makeInvisible();
        return 0;
    }
    if (has(owner, "forbidclose") && object_method(owner, _sym_forbidclose))
        return -1;
    if (jwind_owner_getlong(owner, "dirty")) {
        // Brought forward first, so the user sees which document the question is about.
        if (x->window)
            x->window->toFront(true);
        symbol *name = owner_docname(owner);
        char text[1024];
        sprintf_tr(text, sizeof text, "Save changes to %s before closing?", name ? name->name : "");
        // The owner may put the question itself. Answer 4 keeps the window, 2 gives up the changes
        // and closes, and 3 closes with the dirty flag untouched. Any other answer, including the
        // initial 0, goes on to the standard question.
        if (has(owner, "okclose")) {
            short answer = 0;
            object_method(owner, _sym_okclose, text, &answer);
            if (answer == 4)
                return -1;
            if (answer == 2)
                object_attr_setchar(owner, _sym_dirty, 0);
            if (answer == 2 || answer == 3) {
                object_method(owner, _sym_close);
                return 0;
            }
        }
        // Only the two choices the user makes keep going: Save (1) and Don't
        // Save (2); Cancel and anything else keep the window and its work.
        long button = wind_advise((object *)x, "%s", text);
        if (button == 2)
            object_attr_setchar(owner, _sym_dirty, 0);
        else if (button != 1 || jwind_save(x) != 0)
            return -1;
    }
    object *patcher = patcher_of(owner);
    // Each dirty document nested in this patcher goes through the same close, with its own
    // question, and one refusal keeps this window open as well. Nested closes can shorten the
    // list; jwind_getat then answers null for an index past the end.
    for (long i = jwind_getcount() - 1; patcher && i >= 0; --i) {
        t_jwind *other = jwind_getat(i);
        if (!other || other == x || !jwind_owner_getlong(other->owner, "dirty"))
            continue;
        object *sub = patcher_of(other->owner);
        if (sub && sub != patcher && is_inside(sub, patcher) && jwind_close(other) != 0)
            return -1;
    }
    // The rest is up to the owner: neither the record nor its window is deleted here.
    if (owner)
        object_method(owner, _sym_close);
    return 0;
}

// Stops at the first refusal with -1; windows closed before that stay closed.
KIV_EXPORT long jwind_closeall(void)
{
    for (int pass = 0; pass < 2; ++pass)
        for (long i = jwind_getcount() - 1; i >= 0; --i) {
            t_jwind *w = jwind_getat(i);
            if (!w)
                continue;
            // The first pass takes the windows that have a close button and the second takes
            // whatever is left.
            if (pass == 0 && !jwind_canclose(w))
                continue;
            // The index is then brought back to the list: at 5 with 3 windows left it becomes 3,
            // and the loop's step goes on at 2, the last one. A retained window is only hidden,
            // reports 0 and does not hold up the loop.
            if (jwind_close(w) != 0)
                return -1;
            // Closing may have taken other windows with it.
            i = std::min(i, jwind_getcount());
        }
    return 0;
}

// "saveto" to the owner with the name chosen: a symbol for owners in
// general, a C string for the text editor, whose "saveto" takes one.
static long owner_saveto(object *owner, const char *name, short folder, void *note)
{
    void *given = object_classname(owner) == _sym_jed ? (void *)name : (void *)gensym(name);
    return (long)(intptr_t)object_method(owner, _sym_saveto, given, (void *)(intptr_t)folder, note);
}

// Tries the owner's "rawsave", then its known paths, and asks the user only when these lead
// nowhere. Returns 0 on success for jwind_close, which keeps the window open on anything else.
KIV_EXPORT long jwind_save(t_jwind *x)
{
    if (!x || !x->owner)
        return -1;
    object *owner = x->owner;
    if (has(owner, "rawsave")) {
        // The owner sets this when it has dealt with the save. Otherwise its return value is
        // ignored and the normal path goes on.
        long handled = 0;
        long r = (long)(intptr_t)object_method(owner, S("rawsave"), &handled);
        if (handled)
            return r;
    }
    long note = 0;
    symbol *path = jwind_owner_getsym(owner, "filepath");
    if (!path || !*path->name) {
        path = jwind_owner_getsym(owner, "savefilepath");
        // Tells the owner's "saveto" that the path came from "savefilepath" and not from
        // "filepath".
        note = 1;
    }
    if (path && *path->name) {
        short folder = 0;
        char name[KIV_PATH_MAX] = "";
        // A path that cannot be split into folder and name falls through to the dialog.
        if (path_frompathname(path->name, &folder, name) == 0 && *name)
            return owner_saveto(owner, name, folder, (void *)(intptr_t)note);
    }
    return jwind_saveas(x);
}

namespace {

// What the save dialog offers: the owner's default type, its list of types
// and its default extension, each asked with a place for the answer. An
// owner that does not answer leaves the patcher's defaults.
struct save_choices {
    t_fourcc deftype = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
    std::vector<t_fourcc> types;
    char ext[KIV_PATH_MAX] = ".kivpat";
};

save_choices ask_save_choices(object *owner)
{
    save_choices c;
    if (has(owner, "getdeftype")) {
        t_fourcc type = 0;
        object_method(owner, _sym_getdeftype, &type);
        // A type of 0 counts as no answer and keeps the default.
        if (type)
            c.deftype = type;
    }
    if (has(owner, "gettypelist")) {
        short count = 0;
        t_fourcc *list = nullptr;
        object_method(owner, _sym_gettypelist, &count, &list);
        // The list is copied because it was allocated for the caller, who frees it just below.
        if (list && count > 0)
            c.types.assign(list, list + count);
        if (list)
            sysmem_freeptr(list);
    }
    // The dialog gets at least one type, the default one.
    if (c.types.empty())
        c.types.push_back(c.deftype);
    if (has(owner, "getdefext")) {
        char ext[KIV_PATH_MAX] = "";
        object_method(owner, _sym_getdefext, ext);
        ext[sizeof ext - 1] = 0;
        // Unlike the type, an empty extension is accepted; names proposed for such an owner then
        // get nothing added.
        std::strcpy(c.ext, ext);
    }
    return c;
}

}  // namespace

// Asks for a name and place, then hands them to the owner's "saveto". Returns -1 when the dialog
// is cancelled, and otherwise the owner's answer.
KIV_EXPORT long jwind_saveas(t_jwind *x)
{
    if (!x || !x->owner)
        return -1;
    object *owner = x->owner;
    save_choices choices = ask_save_choices(owner);
    dialog_setkey(choices.deftype == FOUR_CHAR_CODE('a', 'k', 'v', 'd')
                      ? choices.deftype
                      : FOUR_CHAR_CODE('m', 's', 'a', 'v'));
    short folder = 0;
    char name[KIV_PATH_MAX] = "";
    symbol *path = jwind_owner_getsym(owner, "filepath");
    // The dialog starts in the folder the document already lives in. The name found here is
    // replaced below by the proposed one.
    if (path && *path->name && path_frompathname(path->name, &folder, name) == 0)
        saveasdialog_pathset(folder, 1);
    symbol *proposed = owner_docname(owner);
    char suffix[KIV_PATH_MAX] = "";
    if (proposed && *proposed->name)
        fileformat_typesuffix(proposed->name, suffix, choices.types.data(),
                              (long)choices.types.size());
    // Without a usable name the proposal is "Untitled" plus the extension. A name for which no
    // suffix was found, such as "song", becomes "song.kivpat" by default, and one that has a
    // suffix is proposed unchanged.
    if (!proposed || !*proposed->name)
        snprintf(name, sizeof name, "%s%s", jwind_untitledname(), choices.ext);
    else if (!*suffix)
        snprintf(name, sizeof name, "%s%s", proposed->name, choices.ext);
    else
        snprintf(name, sizeof name, "%s", proposed->name);
    t_fourcc type = choices.deftype;
    if (saveasdialog_extended(name, &folder, &type, choices.types.data(),
                              (long)choices.types.size()) != 0)
        return -1;
    return owner_saveto(owner, name, folder, nullptr);
}

// Writes the window as a series of "window" messages that jwind_window can replay. The size is
// written as corners, since that is the form pend_rect reads.
KIV_EXPORT void jwind_savewindow(t_jwind *x, void *b, symbol *r)
{
    if (!x || !b || !r)
        return;
    auto *buf = (t_binbuf *)b;
    auto word = [x](int flag, const char *on, const char *off) {
        return style(x, flag) ? S(on) : S(off);
    };
    binbuf_vinsert(buf, "sssssssss", r, _sym_window, _sym_flags,
                   word(juce::ComponentPeer::windowIsResizable, "grow", "nogrow"),
                   word(juce::ComponentPeer::windowHasCloseButton, "close", "noclose"),
                   word(juce::ComponentPeer::windowHasMaximiseButton, "zoom", "nozoom"),
                   word(KivTopLevelWindow::floating, "float", "nofloat"),
                   x->hasmenu ? _sym_menu : _sym_nomenu,
                   word(juce::ComponentPeer::windowHasMinimiseButton, "minimize", "nominimize"));
    // read_limits keeps every limit at 50 or more, so four zeros can only mean that no content
    // limits were given. Otherwise these take precedence, because the window's own limits then
    // include the frame.
    if (x->limits[0] || x->limits[1] || x->limits[2] || x->limits[3])
        binbuf_vinsert(buf, "sssllll", r, _sym_window, S("constraincontent"), x->limits[0],
                       x->limits[1], x->limits[2], x->limits[3]);
    else if (x->window)
        binbuf_vinsert(buf, "sssllll", r, _sym_window, S("constrain"),
                       (long)x->window->getSizeLimits()[0], (long)x->window->getSizeLimits()[1],
                       (long)x->window->getSizeLimits()[2], (long)x->window->getSizeLimits()[3]);
    double rect[4] = {0, 0, 0, 0};
    long count = 0;
    atom *atoms = nullptr;
    // The owner's rectangle is preferred and the window's bounds stand in for it. With neither,
    // the zeros remain.
    if (x->owner && object_attr_getvalueof(x->owner, _sym_rect, &count, &atoms) == 0 && count >= 4)
        for (int i = 0; i < 4; ++i)
            rect[i] = atom_getfloat(atoms + i);
    else
        jwind_getrect(x, rect);
    if (atoms)
        sysmem_freeptr(atoms);
    // A rectangle of 100 50 400 300 is written as 100 50 500 350, which pend_rect turns back into
    // the same position and size.
    binbuf_vinsert(buf, "sssllll", r, _sym_window, _sym_size, (int)rect[0], (int)rect[1],
                   (int)(rect[0] + rect[2]), (int)(rect[1] + rect[3]));
    binbuf_vinsert(buf, "sss", r, _sym_window,
                   style(x, KivTopLevelWindow::noTitleBar) ? _sym_notitle : _sym_title);
    // Has to come last: when replayed, the flags, size and title words only wait in the record
    // until this one applies them.
    binbuf_vinsert(buf, "sss", r, _sym_window, _sym_exec);
}

// Uses up a number with each call: the first gives "Untitled1" and the next "Untitled2".
KIV_EXPORT symbol *jwind_nextuntitled(void)
{
    char text[64];
    snprintf(text, sizeof text, "%s%ld", jwind_untitledname(), g_untitled++);
    return gensym(text);
}

KIV_EXPORT const char *jwind_untitledname(void) { return "Untitled"; }

KIV_EXPORT void jwind_noteuntitled(long n)
{
    // With 3 due next, noting 5 moves the counter to 6, while noting 2 changes nothing.
    if (g_untitled <= n)
        g_untitled = n + 1;
}

KIV_END_C

object *jwind_newfixedpatcher(t_dictionary *d)
{
    // Takes over the dictionary: it is freed here whether or not a patcher came out of it, so the
    // caller must not use it afterwards. A null dictionary gives null.
    object *patcher = d ? jpatcher_new_fromdictionary(d) : nullptr;
    if (d)
        object_free(d);
    if (!patcher)
        return nullptr;
    // Locked and with scrolling switched off in both directions, which is what makes the patcher
    // fixed.
    object_attr_setlong(patcher, _sym_locked, 1);
    object_attr_setlong(patcher, _sym_enablehscroll, 0);
    object_attr_setlong(patcher, _sym_enablevscroll, 0);
    return patcher;
}
