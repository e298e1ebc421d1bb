// The run-only build's web page box "jweb": a page on the system web view
// for each patcher view, shown while the view is locked and replaced by a
// grey placeholder with the address and title while it is unlocked. The box
// keeps the address, the title, a browsing history and a back and forward
// stack of its own (the views' pages keep none), reports loads, titles and
// errors out of its outlet, turns "kiv:" and "kivmessage:" addresses into
// messages under the same trust rule as the main program's box, and offers
// find and the editing commands to the patcher's frame. A dropped file, or
// the first item of a drag that is not a patcher's own kind, loads as a
// page. A failed load puts the address and title back as they were. Main
// thread.

#include "kiv/jweb.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/document/classattr_shown.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/web/kivweb.h"
#include "jpatcherlib/web/webbox.h"
#include "jpatcherlib/web/webscheme.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/sysmem.h"
#include "kiv/pathname.h"
#include "kiv/registry.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/schedule.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Operations applied to every view's page.
enum Operation {
    // The resting value: do_all puts it back once the views have been walked, and jweb_do does
    // nothing for it.
    op_none,
    op_navigate,
    op_back,
    op_forward,
    op_reload,
    op_hide = 6,
    op_findnext,
    op_findprev
};

// One view's page: made when the view is, freed with it.
struct WebComponent {
    // Also the key: component_of and jweb_freepatcherview find a page by comparing this pointer,
    // so there is at most one entry per view.
    object *view;
    KivWeb *web;
    // Whether the page counts as shown. While false, the next paint in a locked view loads or
    // reloads the page before drawing it.
    bool visible;
    std::string searchText;  // the last text searched, to tell a new search
};

// The box must stay the first field: object pointers and the pages' callback contexts are cast
// straight to this struct. Members with constructors are held by pointer, because object_alloc
// hands out raw memory and runs none, so jweb_new and jweb_free create and delete them by hand.
struct t_jweb_webkit {
    t_jbox box;
    outlet *out;
    symbol *url;
    // Compared with url by pointer in jweb_paint, which then chooses between loading an address
    // and reloading the same one.
    symbol *lastshown;  // what the views last navigated to
    symbol *title;
    std::vector<WebComponent> *views;
    char operation;
    char scrollbars, res_report, autosize;
    double margin_width, margin_height;
    t_jweb_historystate history;
    // Null until the first read of a non-empty address; error_callback then falls back to the
    // empty symbol.
    symbol *previous_url, *previous_title;  // restored after a failed load
    // Set by doread when there is no view to load into, and taken once by jweb_patcherview_vis.
    symbol *pending_url;                    // loaded once the first view shows
    char patcher_title;
    symbol *patcher_title_prefix;
    char enablefind;
    // The view whose find bar serves this box, not owned. It is cleared when that view is freed,
    // so a non-null value can still be called.
    object *findview;
    // Owned. Null means there is nothing to search for, and find next and previous then do
    // nothing.
    std::string *findtext;
    // How many entries of allow are in use. The attribute made in jweb_initclass fills both, so
    // the 16 there, here and in allowed_origins must change together.
    long allow_count;
    symbol *allow[16];
};

kivclass *g_class;

// Sends one message out of the outlet, with the selector as its name and the symbol as its only
// argument.
void out_sym(t_jweb_webkit *x, const char *selector, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    outlet_anything(x->out, gensym(selector), 1, &a);
}

void set_patcher_title(t_jweb_webkit *x)
{
    if (x->patcher_title)
        webbox_patcher_title(&x->box.b_ob, x->patcher_title_prefix, x->title);
}

// ---- Callbacks of the views' pages ----

void title_callback(void *context, const char *text)
{
    t_jweb_webkit *x = (t_jweb_webkit *)context;
    // The page chooses the title, so it is cut to 1023 bytes before it becomes a symbol.
    x->title = gensym(std::string(text).substr(0, 1023).c_str());
    out_sym(x, "title", x->title);
    set_patcher_title(x);
}

void history_callback(void *context, const char *text)
{
    t_jweb_webkit *x = (t_jweb_webkit *)context;
    // The entry is stored with the title known at this moment. When no entry comes back, the url
    // stays as it is and nothing is reported.
    t_jweb_history *entry =
        jweb_historystate_add(&x->history, std::string(text).substr(0, 2047).c_str(), x->title);
    if (!entry)
        return;
    x->url = entry->url;
    out_sym(x, "url", x->url);
    jbox_redraw(&x->box);
}

void error_callback(void *context, const char *text)
{
    t_jweb_webkit *x = (t_jweb_webkit *)context;
    // Undoes what doread set in advance. With page A showing, a read of B saves A and makes B the
    // url; if B fails, A is the url again and the placeholder shows it. No page is loaded here.
    x->url = x->previous_url ? x->previous_url : _sym_nothing;
    x->title = x->previous_title ? x->previous_title : _sym_nothing;
    jbox_redraw(&x->box);
    out_sym(x, "error", gensym(text));
}

void resource_callback(void *context, long count, long completed, long failed)
{
    t_jweb_webkit *x = (t_jweb_webkit *)context;
    if (!x->res_report)
        return;
    // The order of the list is part of the message: resources counted, completed, then failed.
    atom a[3];
    atom_setlong(a, count);
    atom_setlong(a + 1, completed);
    atom_setlong(a + 2, failed);
    outlet_anything(x->out, _sym_resource, 3, a);
}

std::vector<std::string> allowed_origins(t_jweb_webkit *x)
{
    std::vector<std::string> out;
    // The count is bounded by the array's size as well, so a larger allow_count cannot read past
    // the 16 slots; null slots are skipped.
    for (long i = 0; i < x->allow_count && i < 16; ++i)
        if (x->allow[i])
            out.push_back(x->allow[i]->name);
    return out;
}

void kivurl_callback(void *context, long isMessage, const char *text)
{
    // Goes through the exported entry point, so addresses from the page get the same class check
    // and length limit as those from other callers.
    jweb_kivurlcallback((object *)context, isMessage, text);
}

void finish_callback(void *context) { jbox_redraw(&((t_jweb_webkit *)context)->box); }

// ---- Operations ----

void doread(t_jweb_webkit *x, symbol *s, long argc, atom *argv);

// Applies the box's current operation to one view. Called only from do_all, which is walking the
// views list, so nothing here may add or remove a view directly.
void jweb_do(t_jweb_webkit *x, WebComponent &c)
{
    switch (x->operation) {
    case op_navigate:
        // An empty address is not loaded; the page keeps what it has.
        if (*x->url->name)
            LoadURL(c.web, x->url->name);
        break;
    case op_back:
    case op_forward:
        // Stepping the history gives the address to read, or null when there is none, and then
        // nothing happens. The address goes through doread like any other read, so url, title and
        // the saved previous values follow along.
        if (symbol *to = x->operation == op_back ? jweb_historystate_back(&x->history)
                                                 : jweb_historystate_forward(&x->history)) {
            atom a;
            atom_setsym(&a, to);
            defer(x, as_method(doread), nullptr, 1, &a);
        }
        break;
    case op_reload:
        Reload(c.web);
        break;
    case op_hide:
        c.visible = false;
        break;
    case op_findnext:
    case op_findprev:
        if (x->findtext) {
            // Remembered per view, since each page has its own place in its search. Searching
            // "cat" twice with two views gives true for both views the first time and false for
            // both the second time; changing the text to "car" starts anew.
            const bool isNew = c.searchText != *x->findtext;
            if (x->operation == op_findnext)
                SearchForward(c.web, x->findtext->c_str(), isNew);
            else
                SearchBackward(c.web, x->findtext->c_str(), isNew);
            c.searchText = *x->findtext;
        }
        break;
    default:
        break;
    }
}

// Runs one operation over the views' pages. The operation travels in the box, not as an argument,
// because jweb_do reads it there. Without views nothing happens, so back and forward do not move
// the history then.
void do_all(t_jweb_webkit *x, char operation)
{
    x->operation = operation;
    // Back and forward step the box's one stack once, not once per view.
    for (WebComponent &c : *x->views) {
        jweb_do(x, c);
        if (operation == op_back || operation == op_forward)
            break;
    }
    x->operation = op_none;
}

// The one place where a new address takes effect; read, readfile, drops, back, forward and the url
// attribute end here. An argument that is missing or not a symbol counts as the empty address,
// which clears url and title but loads nothing.
void doread(t_jweb_webkit *x, symbol *, long argc, atom *argv)
{
    symbol *to = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    if (*to->name) {
        x->history.record = x->operation == op_back || x->operation == op_forward ? 0 : 1;
        // Must come before url and title are overwritten below, or a failed load would have
        // nothing to go back to. An empty address leaves the saved pair alone.
        x->previous_url = x->url;
        x->previous_title = x->title;
    }
    x->url = to;
    x->title = _sym_nothing;
    if (x->views->empty())
        x->pending_url = to;
    else if (*to->name)
        do_all(x, op_navigate);
    jbox_redraw(&x->box);
}

// Hands the read to doread through defer. A null symbol becomes the empty one, as doread looks
// into the name without a null check.
void read_later(t_jweb_webkit *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : _sym_nothing);
    defer(x, as_method(doread), nullptr, 1, &a);
}

void jweb_read(t_jweb_webkit *x, symbol *s) { read_later(x, s); }

// Turns a file path into an address and reads that. Without a name it asks with the open dialog.
// Each failure on the way, a cancelled dialog included, returns before doread, so the current
// page, url and title stay.
void doreadfile(t_jweb_webkit *x, symbol *, long argc, atom *argv)
{
    char name[KIV_PATH_MAX] = "";
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && *atom_getsym(argv)->name) {
        // The buffer starts zeroed and one byte less than its size is copied, so the name stays
        // terminated even when it is cut.
        strncpy(name, atom_getsym(argv)->name, sizeof name - 1);
    } else {
        short path = 0;
        t_fourcc type = 0;
        char file[KIV_PATH_MAX] = "";
        if (open_dialog(file, &path, &type, nullptr, 0) != 0 ||
            path_toabsolutesystempath(path, file, name) != 0)
            return;
    }
    char address[4096] = "";
    if (path_tourl(name, address) != 0)
        return;
    atom a;
    atom_setsym(&a, gensym(address));
    // Called directly, not deferred, since this function is itself reached through defer.
    doread(x, nullptr, 1, &a);
}

void jweb_readfile(t_jweb_webkit *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : _sym_nothing);
    defer(x, as_method(doreadfile), nullptr, 1, &a);
}

void jweb_back(t_jweb_webkit *x) { do_all(x, op_back); }
void jweb_forward(t_jweb_webkit *x) { do_all(x, op_forward); }
void jweb_reload(t_jweb_webkit *x) { do_all(x, op_reload); }
void jweb_gethistory(t_jweb_webkit *x) { jweb_historystate_get(&x->history, x->out); }

void jweb_writehistory(t_jweb_webkit *x, symbol *, long argc, atom *argv)
{
    jweb_historystate_write(&x->history, &x->box.b_ob, argc, argv);
}

void jweb_canback(t_jweb_webkit *x, char *out) { jweb_historystate_canback(&x->history, out); }
void jweb_canforward(t_jweb_webkit *x, char *out)
{
    jweb_historystate_canforward(&x->history, out);
}

// The page that answers for the whole box in questions and editing commands, or null while the box
// has no view.
KivWeb *first_web(t_jweb_webkit *x) { return x->views->empty() ? nullptr : x->views->front().web; }

// One template for the "can" questions, with the page function chosen at compile time. Without a
// view the answer is 0.
template <bool (*query)(KivWeb *)> void jweb_can(t_jweb_webkit *x, char *out)
{
    KivWeb *web = first_web(x);
    *out = web && query(web) ? 1 : 0;
}

// Acts on the same page that jweb_can asks, so the answer and the command concern the same
// selection. Without a view the command is dropped.
template <void (*command)(KivWeb *)> void jweb_edit(t_jweb_webkit *x)
{
    if (KivWeb *web = first_web(x))
        command(web);
}

void jweb_showfind(t_jweb_webkit *x, long *out)
{
    *out = x->enablefind ? 1 : 0;
    // Opening the find bar forgets the old text, so find next does nothing until
    // jweb_findtextchanged brings a new one.
    delete x->findtext;
    x->findtext = nullptr;
}

void jweb_findtextchanged(t_jweb_webkit *x)
{
    // The view answers a copy of its bar's text, which is ours to free.
    char *text = nullptr;
    if (x->findview)
        object_method(x->findview, _sym_getfindtext, &text);
    // The old text goes even when the view answers none, which leaves the search idle. The answer
    // is copied into a string of our own before it is freed below.
    delete x->findtext;
    x->findtext = text ? new std::string(text) : nullptr;
    if (text)
        sysmem_freeptr(text);
}

void jweb_findnext(t_jweb_webkit *x) { do_all(x, op_findnext); }
void jweb_findprev(t_jweb_webkit *x) { do_all(x, op_findprev); }

void jweb_finddone(t_jweb_webkit *x)
{
    if (x->findview)
        object_method(x->findview, _sym_finddoneclicked);
}

long jweb_answer0(t_jweb_webkit *) { return 0; }
long jweb_answer1(t_jweb_webkit *) { return 1; }

long jweb_dropfiles(t_jweb_webkit *x, long argc, atom *argv)
{
    // Exactly one symbol is taken: a drop of two files is refused whole, not cut to the first. The
    // 1 below means that the file was accepted, not that it has loaded.
    if (argc != 1 || atom_gettype(argv) != ATOM_SYM)
        return 0;
    defer(x, as_method(doreadfile), nullptr, 1, argv);
    return 1;
}

// Drags of what the patcher itself makes into boxes or windows are not
// pages; any other item can be loaded, the first one only.
long jweb_acceptsdrag(t_jweb_webkit *x, t_jdrag *drag, object *)
{
    // Refused roles are checked before the item count, so a drag that matches one of them is
    // turned down whatever it holds.
    for (const char *role : {"patcher", "helpfile", "object", "prototype", "clipping"})
        if (jdrag_matchdragrole(drag, gensym(role), 0))
            return 0;
    if (jdrag_itemcount(drag) < 1)
        return 0;
    std::string text = translation_checkedformat("Load %s in web browser");
    // Plain replacement, not printf: a translation without "%s" is shown as it stands, and a '%'
    // in the item's name stays ordinary text.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, jdrag_getitemstring(drag, 0, 0, 0));
    // The last argument is the index of the item, here the first one, which jweb_drag_drag gets
    // back when the drop happens.
    jdrag_add(drag, &x->box.b_ob, gensym("drag_drag"), text.c_str(), (void *)(intptr_t)0);
    return 1;
}

// The drop action: the item of the index is read as a file, with the
// suffix of a tutorial or vignette document added for those roles.
void *jweb_drag_drag(t_jweb_webkit *x, t_jdrag *drag, void *, object *, void *index)
{
    std::string name = jdrag_getitemstring(drag, (long)(intptr_t)index, 0, 0);
    if (name.empty())
        return nullptr;
    // An item "intro" dragged as a tutorial is read as "intro.kivtut.xml". Other roles keep the
    // name unchanged.
    if (jdrag_matchdragrole(drag, _sym_tutorial, 0))
        name += ".kivtut.xml";
    else if (jdrag_matchdragrole(drag, _sym_vignette, 0))
        name += ".kivvig.xml";
    atom a;
    atom_setsym(&a, gensym(name.c_str()));
    defer(x, as_method(doreadfile), nullptr, 1, &a);
    return x;
}

// The box draws no frame of its own and keeps small tabs at its top and
// bottom edges.
void jweb_getdrawparams(t_jweb_webkit *, object *, t_jboxdrawparams *p)
{
    p->d_inletheight = 3;
    p->d_inletoffset = 0;
    p->d_outletheight = 3;
    p->d_outletoffset = 0;
    p->d_cornersize = 0;
    p->d_borderthickness = 0;
    p->d_bordercolor.alpha = 0;
    p->d_boxfillcolor.alpha = 0;
}

// Setting the attribute starts a read instead of storing the value; doread writes the field. Empty
// and non-symbol values are ignored, so the attribute cannot blank the page.
long url_set(t_jweb_webkit *x, void *, long argc, atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && *atom_getsym(argv)->name)
        read_later(x, atom_getsym(argv));
    return 0;
}

// ---- Views ----

WebComponent *component_of(t_jweb_webkit *x, object *view)
{
    // The pointer goes into the vector, so it holds only until a view is added or removed; callers
    // look it up afresh each time.
    for (WebComponent &c : *x->views)
        if (c.view == view)
            return &c;
    return nullptr;
}

bool locked(object *view)
{
    // The lock state is asked of the top view, so a view nested in another follows the outermost
    // one; without a top view it answers for itself.
    object *top = patcherview_get_topview(view);
    return patcherview_get_locked(top ? top : view) != 0;
}

// Autosize keeps the box's right and bottom margins to the view's visible
// canvas, and never makes it smaller than 80 by 60.
void record_margins(t_jweb_webkit *x, object *view)
{
    t_rect box{}, canvas{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &box) != 0)
        return;
    object_method(view, _sym_getvisiblecanvasrect, &canvas);
    // With the canvas at 0, 0 and 800 by 600, a box at 100, 50 of 600 by 400 gets margins of 100
    // and 150. If the box has no rectangle in this view, the earlier margins stay.
    x->margin_width = canvas.width - (box.x + box.width);
    x->margin_height = canvas.height - (box.y + box.height);
}

void box_screen_rect_changed(t_jweb_webkit *x, object *view)
{
    if (!x->autosize)
        return;
    t_rect box{}, canvas{};
    if (jbox_get_rect_for_view(&x->box.b_ob, view, &box) != 0)
        return;
    object_method(view, _sym_getvisiblecanvasrect, &canvas);
    // Continuing those numbers, a canvas grown to 1000 by 700 makes the box 800 by 500. A canvas
    // only 150 wide would give 150 - 100 - 100 = -50, so the lower limit of 80 applies.
    box.width = std::max(80.0, canvas.width - (box.x - canvas.x) - x->margin_width);
    box.height = std::max(60.0, canvas.height - (box.y - canvas.y) - x->margin_height);
    jbox_set_rect_for_view(&x->box.b_ob, view, &box);
}

long autosize_set(t_jweb_webkit *x, void *, long argc, atom *argv)
{
    // Margins are taken at the moment autosize is turned on, so the box keeps its present distance
    // from the edges. There is one pair per box: with several views, the last in the list decides.
    x->autosize = argc > 0 && atom_getlong(argv) != 0;
    if (x->autosize)
        for (WebComponent &c : *x->views)
            record_margins(x, c.view);
    return 0;
}

// Also called by jweb_newpatcherview for a view just made, so it must cope with being run more
// than once for the same view.
void jweb_patcherview_vis(t_jweb_webkit *x, object *view)
{
    if (WebComponent *c = component_of(x, view))
        c->visible = locked(view);
    // Cleared as soon as the read is scheduled, so a second view does not schedule it again.
    // Should no view be left when the read runs, doread stores the address here once more.
    if (x->pending_url) {
        atom a;
        atom_setsym(&a, x->pending_url);
        schedule_defer(x, as_method(doread), 500, nullptr, 1, &a);
        x->pending_url = nullptr;
    }
    if (x->enablefind) {
        // The view is told which box its find bar serves. The view that appeared last wins.
        object_attr_setobj(view, _sym_findmaster, &x->box.b_ob);
        x->findview = view;
    }
}

void jweb_newpatcherview(t_jweb_webkit *x, object *view)
{
    // A second call for the same view is ignored; a second entry would leave one page unreachable
    // by component_of.
    if (component_of(x, view))
        return;
    // The size used when the box has no rectangle in this view yet, the same as the default in
    // jweb_new.
    t_rect r{0, 0, 320, 240};
    jbox_get_rect_for_view(&x->box.b_ob, view, &r);
    KivWeb *web = NewKivWebInstance(view, &x->box.b_ob, (int)r.width, (int)r.height);
    // The view is then not entered in the list, so jweb_paint finds no page for it and draws the
    // placeholder, locked or not.
    if (!web) {
        object_error(&x->box.b_ob, "error loading instance of cocoa bundle");
        return;
    }
    SetTitleCallback(web, title_callback);
    SetResourceCallback(web, resource_callback);
    SetHistoryCallback(web, history_callback);
    SetErrorCallback(web, error_callback);
    SetKivUrlCallback(web, kivurl_callback);
    SetFinishLoadCallback(web, finish_callback);
    SetScrollbars(web, x->scrollbars != 0);
    // The page holds the bare box pointer, so it must not outlive the box; detach_all in jweb_free
    // sees to that.
    web->page->onPaint = [x] { jbox_redraw(&x->box); };
    webbox_keep_pumping();
    // Must come before jweb_patcherview_vis below, which looks the view up in this list.
    x->views->push_back(WebComponent{view, web, locked(view), {}});
    // Locking and unlocking reach the box as the view's notifications.
    object_attach_byptr(&x->box.b_ob, view);
    box_screen_rect_changed(x, view);
    jweb_patcherview_vis(x, view);
}

void free_component(WebComponent &c) { FreeKivWebInstance(c.web); }

// Lets go of each view before freeing its page, then empties the list so that no freed page can be
// found again.
void detach_all(t_jweb_webkit *x)
{
    for (WebComponent &c : *x->views) {
        object_detach_byptr(&x->box.b_ob, c.view);
        free_component(c);
    }
    x->views->clear();
}

void jweb_freepatcherview(t_jweb_webkit *x, object *view)
{
    auto found = std::find_if(x->views->begin(), x->views->end(),
                              [view](const WebComponent &c) { return c.view == view; });
    if (found != x->views->end()) {
        object_detach_byptr(&x->box.b_ob, view);
        // The page is freed before the entry is erased, since erasing invalidates the iterator. A
        // view that was never entered is passed over.
        free_component(*found);
        x->views->erase(found);
    }
    // Otherwise jweb_finddone, jweb_findtextchanged and jweb_free would call into a view that is
    // gone.
    if (x->findview == view)
        x->findview = nullptr;
}

void jweb_patcherview_invis(t_jweb_webkit *x, object *view)
{
    // The next locked paint in this view then loads or reloads the page.
    if (WebComponent *c = component_of(x, view))
        c->visible = false;
}

// Draws the page in a locked view and the placeholder otherwise. It is also where locking takes
// effect: the first paint after unlocking or hiding finds visible false and brings the page up
// again.
void jweb_paint(t_jweb_webkit *x, object *view)
{
    WebComponent *c = component_of(x, view);
    if (c && locked(view)) {
        if (jbox_get_hidden(&x->box.b_ob))
            return;
        if (!c->visible) {
            c->visible = true;
            // Symbols are compared by pointer, which compares the addresses themselves. An address
            // already shown is only reloaded.
            if (x->url != x->lastshown) {
                x->lastshown = x->url;
                LoadURL(c->web, x->url->name);
            } else {
                Reload(c->web);
            }
        }
        // When the page cannot be drawn, control falls through to the placeholder, so the box is
        // not left blank.
        if (webbox_draw_page(c->web->page.get(), &x->box.b_ob, view))
            return;
    } else if (c) {
        // Painting unlocked is what marks the page as not shown, so locking again refreshes it.
        c->visible = false;
    }
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (g && jbox_get_rect_for_view(&x->box.b_ob, view, &r) == 0)
        webbox_placeholder(g, r, x->url, x->title);
}

void jweb_notify(t_jweb_webkit *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_attr_modified && sender) {
        // The data of this notification is the changed attribute, which is asked for its name.
        symbol *name = (symbol *)object_method(data, _sym_getname);
        if (name == _sym_hidden) {
            // Hiding only marks the pages as not shown. Nothing is done when the box is shown
            // again, as its next locked paint refreshes them.
            if (object_attr_getlong(sender, _sym_hidden) && !x->views->empty())
                do_all(x, op_hide);
        } else if (name == _sym_locked) {
            for (WebComponent &c : *x->views)
                box_screen_rect_changed(x, c.view);
            // The redraw is what switches between page and placeholder, since jweb_paint asks for
            // the lock state itself.
            jbox_redraw(&x->box);
        } else if (name == _sym_visiblecanvasrect && locked((object *)sender)) {
            for (WebComponent &c : *x->views)
                box_screen_rect_changed(x, c.view);
        }
    }
    // Reached for every notification, also those handled above, because the box's own base
    // handling needs them too.
    jbox_notify(&x->box, s, msg, sender, data);
}

// Input reaches the view's page as it does in the main program's box.
template <void (WebPage::*call)(int, int, long)>
void jweb_mouse(t_jweb_webkit *x, object *view, t_pt pt, long modifiers)
{
    // The point is turned from the view's coordinates into the page's before the call. The message
    // table routes enter and drag to the same page function as a move.
    if (WebComponent *c = component_of(x, view)) {
        int px = 0, py = 0;
        webbox_page_point(c->web->page.get(), &x->box.b_ob, view, pt, px, py);
        (c->web->page.get()->*call)(px, py, modifiers);
    }
}

void jweb_mousewheel(t_jweb_webkit *x, object *view, t_pt pt, long modifiers, double dx, double dy)
{
    // Apart from jweb_mouse only because the two scroll distances do not fit that template's
    // signature.
    if (WebComponent *c = component_of(x, view)) {
        int px = 0, py = 0;
        webbox_page_point(c->web->page.get(), &x->box.b_ob, view, pt, px, py);
        c->web->page->mouseWheel(px, py, modifiers, dx, dy);
    }
}

template <bool press>
long jweb_key(t_jweb_webkit *x, object *view, long keycode, long modifiers, long character)
{
    // Such keys are answered with 0 and do not reach the page. Other keys are answered with 1,
    // even when the view has no page to take them.
    if (modifiers & 1)
        return 0;
    if (WebComponent *c = component_of(x, view))
        c->web->page->key(press, keycode, modifiers, character);
    return 1;
}

void *jweb_new(symbol *, long argc, atom *argv)
{
    // The box is built from a dictionary only; without one nothing is allocated.
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    t_jweb_webkit *x = (t_jweb_webkit *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // The symbols and the list are needed before the attributes are processed: autosize_set walks
    // the list, and paint and doread look into the names. Fields tested for null but not set here,
    // such as pending_url and findtext, count on object_alloc giving cleared memory.
    x->url = _sym_nothing;
    x->title = _sym_nothing;
    x->views = new std::vector<WebComponent>;
    const long made = jbox_new(&x->box, 323, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->out = (outlet *)outlet_new(x, nullptr);
    x->history.record = 1;
    x->patcher_title_prefix = _sym_nothing;
    // The default size applies only when the patcher gives no rectangle, so a saved size is not
    // overwritten.
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 320., 240.);
    // Comes after the defaults above so that saved values win over them.
    attr_dictionary_process(x, d);
    // Last, since it announces the box as complete; skipped when jbox_new failed.
    if (made == 0)
        jbox_ready(&x->box);
    return x;
}

void jweb_free(t_jweb_webkit *x)
{
    // The views let go of the box while it is whole ("freepatcherview" for
    // each, and a removal fade paints it once more; both read its list of
    // pages), then what they left goes.
    jbox_free(&x->box);
    detach_all(x);
    delete x->views;
    jweb_historystate_free(&x->history);
    // Still set only if its view was not freed through jweb_freepatcherview. That view must forget
    // the box before the box's memory goes.
    if (x->findview)
        object_attr_setobj(x->findview, _sym_findmaster, nullptr);
    delete x->findtext;
}

}  // namespace

namespace {

// The box's routing of its page's custom-scheme addresses, or false for
// another object.
bool route_of(object *box, WebSchemeRoute &route)
{
    // The class check is what makes the cast below valid. It also answers false before
    // jweb_initclass has run, and the route is then left untouched.
    if (!box || !g_class || object_class(box) != g_class)
        return false;
    t_jweb_webkit *x = (t_jweb_webkit *)box;
    route.box = box;
    route.outlet = x->out;
    // Each caller builds a fresh route, so a change of url or of the trusted origins counts from
    // the next address on.
    route.page = x->url->name;
    route.allowed = allowed_origins(x);
    return true;
}

}  // namespace

KIV_EXPORT void jweb_kivurlcallback(object *box, long isMessage, const char *text)
{
    WebSchemeRoute route;
    // The flag is handed on inverted: a non-zero isMessage arrives as false. The text is cut to
    // 1023 bytes; null text or a foreign object does nothing.
    if (text && route_of(box, route))
        web_scheme_dispatch(route, isMessage == 0, std::string(text).substr(0, 1023));
}

KIV_EXPORT void jweb_refwindowsearch(object *box, const char *request)
{
    WebSchemeRoute route;
    if (request && route_of(box, route))
        jweb_dorefwindowsearch(box, route.page.c_str(), request);
}

KIV_EXPORT void jweb_kivmessage(object *box, long isMessage, const char *text)
{
    WebSchemeRoute route;
    // Unlike jweb_kivurlcallback, this passes the text at its full length and sends it directly
    // instead of dispatching it.
    if (text && route_of(box, route))
        web_scheme_send(route, isMessage == 0, text);
}

// ---- The history of a box, by the box ----

namespace {

// The checked cast behind the exported history functions. It gives null for other objects, which
// they turn into null, -1 or no action.
t_jweb_webkit *webkit_of(object *box)
{
    return box && g_class && object_class(box) == g_class ? (t_jweb_webkit *)box : nullptr;
}

}  // namespace

KIV_EXPORT t_jweb_history *jweb_history_add(object *box, const char *url, symbol *title)
{
    t_jweb_webkit *x = webkit_of(box);
    return x && url ? jweb_historystate_add(&x->history, url, title) : nullptr;
}

// Only steps the history and answers the address; it loads nothing, unlike the "back" message.
KIV_EXPORT symbol *jweb_history_back(object *box)
{
    t_jweb_webkit *x = webkit_of(box);
    return x ? jweb_historystate_back(&x->history) : nullptr;
}

KIV_EXPORT symbol *jweb_history_forward(object *box)
{
    t_jweb_webkit *x = webkit_of(box);
    return x ? jweb_historystate_forward(&x->history) : nullptr;
}

KIV_EXPORT void jweb_history_canback(object *box, char *out)
{
    if (!out)
        return;
    t_jweb_webkit *x = webkit_of(box);
    *out = 0;
    // The answer was set to 0 first, so the caller gets a defined value for an object of another
    // class too.
    if (x)
        jweb_historystate_canback(&x->history, out);
}

KIV_EXPORT void jweb_history_canforward(object *box, char *out)
{
    if (!out)
        return;
    t_jweb_webkit *x = webkit_of(box);
    *out = 0;
    if (x)
        jweb_historystate_canforward(&x->history, out);
}

KIV_EXPORT void jweb_history_get(object *box)
{
    if (t_jweb_webkit *x = webkit_of(box))
        jweb_historystate_get(&x->history, x->out);
}

KIV_EXPORT long jweb_history_write(object *box, symbol *, long argc, atom *argv)
{
    t_jweb_webkit *x = webkit_of(box);
    return x ? jweb_historystate_write(&x->history, box, argc, argv) : -1;
}

KIV_EXPORT long jweb_history_read(object *box, symbol *, long argc, atom *argv)
{
    t_jweb_webkit *x = webkit_of(box);
    return x ? jweb_historystate_read(&x->history, box, argc, argv) : -1;
}

KIV_EXPORT void jweb_initclass(void)
{
    // A second call leaves the registered class alone.
    if (g_class)
        return;
    kivclass *c = class_new("jweb", as_method(jweb_new), as_method(jweb_free),
                            sizeof(t_jweb_webkit), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Matches jweb_new, which refuses to build a box without a dictionary.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0x102800);
    const class_methodentry messages[] = {
        {"read", as_method(jweb_read), ATOM_DEFSYM},
        {"readfile", as_method(jweb_readfile), ATOM_DEFSYM},
        {"back", as_method(jweb_back), 0},
        {"forward", as_method(jweb_forward), 0},
        {"reload", as_method(jweb_reload), 0},
        {"gethistory", as_method(jweb_gethistory), 0},
        {"writehistory", as_method(jweb_writehistory), ATOM_GIMME},
        {"canback", as_method(jweb_canback), ATOM_CANT},
        {"canforward", as_method(jweb_canforward), ATOM_CANT},
        {"cancut", as_method(jweb_can<CanCut>), ATOM_CANT},
        {"cancopy", as_method(jweb_can<CanCopy>), ATOM_CANT},
        {"canpaste", as_method(jweb_can<CanPaste>), ATOM_CANT},
        {"canselectall", as_method(jweb_can<CanSelectAll>), ATOM_CANT},
        {"bcut", as_method(jweb_edit<CutSelected>), ATOM_CANT},
        {"bcopy", as_method(jweb_edit<CopySelected>), ATOM_CANT},
        {"bpaste", as_method(jweb_edit<PasteSelected>), ATOM_CANT},
        {"selectall", as_method(jweb_edit<SelectAll>), ATOM_CANT},
        {"showfind", as_method(jweb_showfind), ATOM_CANT},
        {"findtextchanged", as_method(jweb_findtextchanged), ATOM_CANT},
        {"findnextclicked", as_method(jweb_findnext), ATOM_CANT},
        {"findreturnkeypressed", as_method(jweb_findnext), ATOM_CANT},
        {"findprevclicked", as_method(jweb_findprev), ATOM_CANT},
        {"finddoneclicked", as_method(jweb_finddone), ATOM_CANT},
        {"find_enableselectall", as_method(jweb_answer0), ATOM_CANT},
        {"candropfiles", as_method(jweb_answer1), ATOM_CANT},
        {"dropfiles", as_method(jweb_dropfiles), ATOM_CANT},
        {"acceptsdrag_locked", as_method(jweb_acceptsdrag), ATOM_CANT},
        {"acceptsdrag_unlocked", as_method(jweb_acceptsdrag), ATOM_CANT},
        {"drag_drag", as_method(jweb_drag_drag), ATOM_CANT},
        {"getdrawparams", as_method(jweb_getdrawparams), ATOM_CANT},
        {"notify", as_method(jweb_notify), ATOM_CANT},
        {"paint", as_method(jweb_paint), ATOM_CANT},
        {"newpatcherview", as_method(jweb_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(jweb_freepatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(jweb_patcherview_vis), ATOM_CANT},
        {"patcherview_invis", as_method(jweb_patcherview_invis), ATOM_CANT},
        {"mousemove", as_method(jweb_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mouseenter", as_method(jweb_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mousedrag", as_method(jweb_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mouseleave", as_method(jweb_mouse<&WebPage::mouseLeave>), ATOM_CANT},
        {"mousedown", as_method(jweb_mouse<&WebPage::mouseDown>), ATOM_CANT},
        {"mouseup", as_method(jweb_mouse<&WebPage::mouseUp>), ATOM_CANT},
        {"mousewheel", as_method(jweb_mousewheel), ATOM_CANT},
        {"key", as_method(jweb_key<true>), ATOM_CANT},
        {"keyup", as_method(jweb_key<false>), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // One row per attribute. With a null setter the value goes straight to the field at the
    // offset, so the type must match the field: a char attribute for a char, a symbol attribute
    // for a symbol pointer.
    struct Attr {
        const char *name;
        symbol *type;
        method setter;
        size_t offset;
        const char *label;
        const char *style;
        bool saved;
    };
    const Attr attrs[] = {
        {"autosize", _sym_char, as_method(autosize_set), offsetof(t_jweb_webkit, autosize),
         "Autosize to Containing View", "onoff", true},
        {"scrollbars", _sym_char, nullptr, offsetof(t_jweb_webkit, scrollbars), "Enable Scrollbars",
         "onoff", true},
        {"patcher_title", _sym_char, nullptr, offsetof(t_jweb_webkit, patcher_title), nullptr,
         nullptr, false},
        {"patcher_title_prefix", _sym_symbol, nullptr,
         offsetof(t_jweb_webkit, patcher_title_prefix), nullptr, nullptr, false},
        {"res_report", _sym_char, nullptr, offsetof(t_jweb_webkit, res_report),
         "Report Resource Loading", "onoff", true},
        {"enablefind", _sym_char, nullptr, offsetof(t_jweb_webkit, enablefind), nullptr, nullptr,
         false},
        {"url", _sym_symbol, as_method(url_set), offsetof(t_jweb_webkit, url), "Current URL",
         nullptr, true},
    };
    for (const Attr &a : attrs)
        class_addattr_shown(c,
                            attr_offset_new(a.name, a.type, 0, nullptr, a.setter, (long)a.offset),
                            a.label, a.style, a.saved);
    // Made apart from the table because it is an array: it needs the offset of its count besides
    // that of its values.
    class_addattr_shown(c,
                        attr_offset_array_new("allow", _sym_symbol, 16, 0, nullptr, nullptr,
                                              (long)offsetof(t_jweb_webkit, allow_count),
                                              (long)offsetof(t_jweb_webkit, allow)),
                        "Trusted Origins", nullptr, true);
    class_register(_sym_box, c);
    jweb_history_init();
    // Set last, once the class is registered and the history is ready. Until then route_of and
    // webkit_of treat every object as foreign.
    g_class = c;
}
