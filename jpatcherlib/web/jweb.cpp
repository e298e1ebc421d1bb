// The web page box "jweb": shows a page of the web engine inside a patcher.
// The "url" attribute and "read" set the address, which loads once a view
// shows the box; page addresses and titles leave the outlet as "url" and
// "title"; the page's script bridge sends out of the box ("v8_outlet") and
// binds names the box passes on; "kivmessage:" links leave the outlet and
// "kiv:" ones reach the "kiv" receiver from trusted pages only ("allow"
// lists further origins, "dictionaries" the names pages may use). The page
// paints into the box; without a page the box paints a grey placeholder with
// the address and title. Main thread.

#include "kiv/jweb.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/document/classattr_shown.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/web/webbox.h"
#include "jpatcherlib/web/webpage.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct t_jweb {
    t_jbox box;
    outlet *out;
    symbol *url;
    symbol *title;
    char patcher_title;
    symbol *patcher_title_prefix;
    long rendermode;  // 0 off screen, 1 on screen; both paint the page's pixels here
    long shown;       // views showing the box
    long load_pending;
    object *owner;
    long allow_count;
    symbol *allow[16];
    long dictionaries_count;
    symbol *dictionaries[16];
    WebPage *page;
    std::map<symbol *, long> *bound;
    object *findview;       // the view whose find bar serves the box
    std::string *findtext;  // the bar's text at its last change
    char findrestart;       // the next return key starts a new search
};

kivclass *g_jweb_class;

std::vector<std::string> texts(long count, symbol *const *names)
{
    std::vector<std::string> out;
    for (long i = 0; i < count && i < 16; ++i)
        if (names[i])
            out.push_back(names[i]->name);
    return out;
}

void set_patcher_title(t_jweb *x)
{
    if (x->patcher_title)
        webbox_patcher_title(&x->box.b_ob, x->patcher_title_prefix, x->title);
}

// The box's page, made on the first load; null without an engine.
WebPage *page_of(t_jweb *x)
{
    if (x->page)
        return x->page;
    t_rect r{0, 0, 320, 240};
    jbox_get_patching_rect(&x->box.b_ob, &r);
    std::unique_ptr<WebPage> page =
        WebPage::create(&x->box.b_ob, x->out, (int)r.width, (int)r.height);
    if (!page)
        return nullptr;
    page->setAllowed(texts(x->allow_count, x->allow),
                     texts(x->dictionaries_count, x->dictionaries));
    // The page's reports reach the box as its own private messages, so that
    // whatever else drives the box (a client of its own) is served the same.
    page->onAddress = [x](const std::string &address) {
        object_method(&x->box.b_ob, gensym("onaddresschange"), (void *)address.c_str());
    };
    page->onPaint = [x] { jbox_redraw(&x->box); };
    page->onTitle = [x](const std::string &title) {
        object_method(&x->box.b_ob, gensym("ontitlechange"), (void *)title.c_str());
    };
    page->onScheme = [x](const std::string &address) {
        // Fewer than two characters after the colon make no request.
        const size_t colon = address.find(':');
        if (colon != std::string::npos && colon + 2 < address.size())
            object_method(&x->box.b_ob, gensym("kivurlcallback"),
                          (void *)address.substr(0, colon).c_str(),
                          (void *)address.substr(colon + 1).c_str());
    };
    x->page = page.release();
    webbox_keep_pumping();
    return x->page;
}

// The page is now at the address (nothing is loaded): "url ADDRESS" out of
// the outlet, and the owner told.
void jweb_onaddresschange(t_jweb *x, const char *address)
{
    x->url = gensym(address ? address : "");
    atom a;
    atom_setsym(&a, x->url);
    outlet_anything(x->out, _sym_url, 1, &a);
    if (x->owner)
        object_method(x->owner, gensym("addresschange"));
}

void title_changed(t_jweb *x, symbol *, long argc, atom *argv)
{
    x->title = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    atom a;
    atom_setsym(&a, x->title);
    outlet_anything(x->out, _sym_title, 1, &a);
    set_patcher_title(x);
    jbox_redraw(&x->box);
}

void jweb_ontitlechange(t_jweb *x, const char *title)
{
    atom a;
    atom_setsym(&a, gensym(title ? title : ""));
    defer(x, as_method(title_changed), nullptr, 1, &a);
}

// Where a custom-scheme address of the page goes: the search or a message,
// judged by the page the box really shows when it has one.
void route_scheme(t_jweb *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || atom_gettype(argv) != ATOM_SYM || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    WebSchemeRoute route;
    route.box = &x->box.b_ob;
    route.outlet = x->out;
    route.page = x->page && !x->page->address().empty() ? x->page->address() : x->url->name;
    route.allowed = texts(x->allow_count, x->allow);
    web_scheme_dispatch(route, std::strcmp(atom_getsym(argv)->name, "kiv") == 0,
                        atom_getsym(argv + 1)->name);
}

void jweb_urlcallback(t_jweb *x, const char *scheme, const char *rest)
{
    if (!scheme || !rest)
        return;
    atom a[2];
    atom_setsym(a, gensym(scheme));
    atom_setsym(a + 1, gensym(rest));
    defer(x, as_method(route_scheme), nullptr, 2, a);
}

void load_current(t_jweb *x)
{
    x->load_pending = 0;
    if (*x->url->name)
        if (WebPage *p = page_of(x))
            p->load(x->url->name);
}

void set_address(t_jweb *x, symbol *s)
{
    x->url = s ? s : _sym_nothing;
    if (x->shown > 0)
        load_current(x);
    else
        x->load_pending = 1;
}

long url_set(t_jweb *x, void *, long argc, atom *argv)
{
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM && *atom_getsym(argv)->name)
        set_address(x, atom_getsym(argv));
    return 0;
}

void jweb_read(t_jweb *x, symbol *s) { set_address(x, s); }

void jweb_back(t_jweb *x)
{
    if (x->page)
        x->page->back();
}

void jweb_forward(t_jweb *x)
{
    if (x->page)
        x->page->forward();
}

void jweb_reload(t_jweb *x)
{
    if (x->page && *x->url->name)
        x->page->load(x->url->name);
}

void jweb_executejavascript(t_jweb *x, symbol *s)
{
    if (x->page && s)
        x->page->evaluate(s->name);
}

void jweb_anything(t_jweb *x, symbol *s, long argc, atom *argv)
{
    if (!x->bound || !x->page)
        return;
    auto found = x->bound->find(s);
    if (found != x->bound->end())
        x->page->callBound(found->second, argc, argv);
}

// A page's outlet call: one atom by its type, more as a list.
void jweb_v8_outlet(t_jweb *x, long argc, atom *argv)
{
    if (argc >= 2)
        outlet_list(x->out, _sym_list, argc, argv);
    else if (argc == 1 && atom_gettype(argv) == ATOM_SYM)
        outlet_anything(x->out, atom_getsym(argv), 0, nullptr);
    else if (argc == 1 && atom_gettype(argv) == ATOM_FLOAT)
        outlet_float(x->out, atom_getfloat(argv));
    else if (argc == 1 && atom_gettype(argv) == ATOM_LONG)
        outlet_int(x->out, atom_getlong(argv));
}

void jweb_bindinlet(t_jweb *x, long id, symbol *name)
{
    if (!x->bound)
        x->bound = new std::map<symbol *, long>;
    (*x->bound)[name] = id;
}

void jweb_send_message(t_jweb *x, long id, symbol *name, long argc, atom *argv)
{
    if (x->page && name)
        x->page->callFunction(id, name->name, argc, argv);
}

// Whether the page can go back or forward; never without a page.
void jweb_canback(t_jweb *x, char *out) { *out = x->page && x->page->canGoBack() ? 1 : 0; }

void jweb_canforward(t_jweb *x, char *out) { *out = x->page && x->page->canGoForward() ? 1 : 0; }

// Editing is offered whenever asked; the page does nothing when it cannot.
void jweb_canedit(t_jweb *, char *out) { *out = 1; }

template <const char *const *command> void jweb_edit(t_jweb *x)
{
    if (x->page)
        x->page->edit(*command);
}

const char *const cut_command = "Cut", *const copy_command = "Copy", *const paste_command = "Paste",
                  *const undo_command = "Undo", *const redo_command = "Redo",
                  *const selectall_command = "SelectAll";

// The view's find bar serves an on-screen box only.
long jweb_showfind(t_jweb *x, long *out)
{
    const long show = x->rendermode == 1 ? 1 : 0;
    if (out)
        *out = show;
    return show;
}

long jweb_answer0(t_jweb *) { return 0; }

void jweb_nothing(t_jweb *) {}

void jweb_vis(t_jweb *x, object *view)
{
    x->shown += 1;
    if (x->load_pending)
        load_current(x);
    if (x->rendermode == 1 && view) {
        object_attr_setobj(view, _sym_findmaster, &x->box.b_ob);
        x->findview = view;
    }
}

void jweb_freepatcherview(t_jweb *x, object *view)
{
    if (view && view == x->findview)
        x->findview = nullptr;
}

// The find bar's searches, without matching case: an empty text ends the
// search and clears its selection.
void find_text(t_jweb *x, bool forward, bool next)
{
    const std::string text = x->findtext ? *x->findtext : std::string();
    if (text.empty()) {
        x->findrestart = 1;
        if (x->page)
            x->page->evaluate("window.getSelection().removeAllRanges();");
    } else if (x->page)
        x->page->find(text, !next, !forward);
}

void jweb_findnextclicked(t_jweb *x) { find_text(x, true, true); }

void jweb_findprevclicked(t_jweb *x) { find_text(x, false, true); }

void jweb_findreturnkeypressed(t_jweb *x)
{
    find_text(x, true, !x->findrestart);
    x->findrestart = 0;
}

void jweb_findtextchanged(t_jweb *x)
{
    if (!x->findview)
        return;
    // The view answers a copy of its bar's text, which is ours to free.
    char *text = nullptr;
    object_method(x->findview, _sym_getfindtext, &text);
    if (!text)
        return;
    if (!x->findtext)
        x->findtext = new std::string;
    *x->findtext = text;
    sysmem_freeptr(text);
    find_text(x, true, false);
    x->findrestart = 0;
}

void jweb_finddoneclicked(t_jweb *x)
{
    if (!x->findview)
        return;
    object_method(x->findview, _sym_finddoneclicked);
    x->findrestart = 1;
    if (x->page)
        x->page->evaluate("window.getSelection().removeAllRanges();");
}

void jweb_invis(t_jweb *x, object *)
{
    if (x->shown > 0)
        x->shown -= 1;
}

// Input in a view (a locked patcher, or a box played in an unlocked one)
// goes to the page at the point's place on the page.
struct PagePoint {
    WebPage *page;
    int x, y;
};

PagePoint page_point(t_jweb *x, object *view, t_pt pt)
{
    PagePoint p{x->page, 0, 0};
    webbox_page_point(x->page, &x->box.b_ob, view, pt, p.x, p.y);
    return p;
}

// "mousemove", "mousedown" and the other pointer messages, each to its
// page call.
template <void (WebPage::*call)(int, int, long)>
void jweb_mouse(t_jweb *x, object *view, t_pt pt, long modifiers)
{
    if (PagePoint p = page_point(x, view, pt); p.page)
        (p.page->*call)(p.x, p.y, modifiers);
}

void jweb_mousewheel(t_jweb *x, object *view, t_pt pt, long modifiers, double dx, double dy)
{
    if (PagePoint p = page_point(x, view, pt); p.page)
        p.page->mouseWheel(p.x, p.y, modifiers, dx, dy);
}

// Keys with the command modifier stay with the program's menus and
// shortcuts; every other key is the page's, with or without a page.
// "key" (press) and "keyup".
template <bool press>
long jweb_key(t_jweb *x, object *, long keycode, long modifiers, long character)
{
    if (modifiers & 1)
        return 0;
    if (x->page)
        x->page->key(press, keycode, modifiers, character);
    return 1;
}

void jweb_focusgained(t_jweb *x, object *)
{
    if (x->page)
        x->page->focus(true);
}

void jweb_focuslost(t_jweb *x, object *)
{
    if (x->page)
        x->page->focus(false);
}

void jweb_paint(t_jweb *x, object *view)
{
    if (*x->url->name && webbox_draw_page(x->page, &x->box.b_ob, view))
        return;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (g && jbox_get_rect_for_view(&x->box.b_ob, view, &r) == 0)
        webbox_placeholder(g, r, x->url, x->title);
}

void *jweb_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    t_jweb *x = (t_jweb *)object_alloc(g_jweb_class);
    if (!x)
        return nullptr;
    const long made = jbox_new(&x->box, 323, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->out = (outlet *)outlet_new(x, nullptr);
    x->url = _sym_nothing;
    x->title = _sym_nothing;
    x->patcher_title_prefix = _sym_nothing;
    x->findrestart = 1;
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 320., 240.);
    attr_dictionary_process(x, d);
    if (made == 0)
        jbox_ready(&x->box);
    return x;
}

void jweb_free(t_jweb *x)
{
    // The views let go of the box (a removal fade paints it once more) while
    // its page is still there; then the page goes.
    jbox_free(&x->box);
    delete x->page;
    x->page = nullptr;
    delete x->bound;
    x->bound = nullptr;
    if (x->findview)
        object_attr_setobj(x->findview, _sym_findmaster, nullptr);
    delete x->findtext;
    x->findtext = nullptr;
}

void add_attr(kivclass *c, t_attr *a, const char *label, bool saved)
{
    class_addattr_shown(c, a, label, nullptr, saved);
}

}  // namespace

KIV_EXPORT void jweb_cef_initclass(void)
{
    if (g_jweb_class)
        return;
    kivclass *c = class_new("jweb", as_method(jweb_new), as_method(jweb_free), sizeof(t_jweb),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0x102000);
    const class_methodentry messages[] = {
        {"read", as_method(jweb_read), ATOM_DEFSYM},
        {"back", as_method(jweb_back), 0},
        {"forward", as_method(jweb_forward), 0},
        {"reload", as_method(jweb_reload), 0},
        {"executejavascript", as_method(jweb_executejavascript), ATOM_SYM},
        {"anything", as_method(jweb_anything), ATOM_GIMME},
        {"v8_outlet", as_method(jweb_v8_outlet), ATOM_CANT},
        {"bindinlet", as_method(jweb_bindinlet), ATOM_CANT},
        {"send_message", as_method(jweb_send_message), ATOM_CANT},
        {"canback", as_method(jweb_canback), ATOM_CANT},
        {"canforward", as_method(jweb_canforward), ATOM_CANT},
        {"cancut", as_method(jweb_canedit), ATOM_CANT},
        {"cancopy", as_method(jweb_canedit), ATOM_CANT},
        {"canpaste", as_method(jweb_canedit), ATOM_CANT},
        {"canselectall", as_method(jweb_canedit), ATOM_CANT},
        {"bcut", as_method(jweb_edit<&cut_command>), ATOM_CANT},
        {"bcopy", as_method(jweb_edit<&copy_command>), ATOM_CANT},
        {"bpaste", as_method(jweb_edit<&paste_command>), ATOM_CANT},
        {"bundo", as_method(jweb_edit<&undo_command>), ATOM_CANT},
        {"bredo", as_method(jweb_edit<&redo_command>), ATOM_CANT},
        {"selectall", as_method(jweb_edit<&selectall_command>), ATOM_CANT},
        {"onaddresschange", as_method(jweb_onaddresschange), ATOM_CANT},
        {"ontitlechange", as_method(jweb_ontitlechange), ATOM_CANT},
        {"onloadingstatechange", as_method(jweb_nothing), ATOM_CANT},
        {"kivurlcallback", as_method(jweb_urlcallback), ATOM_CANT},
        {"showfind", as_method(jweb_showfind), ATOM_CANT},
        {"find_enableselectall", as_method(jweb_answer0), ATOM_CANT},
        {"findnextclicked", as_method(jweb_findnextclicked), ATOM_CANT},
        {"findprevclicked", as_method(jweb_findprevclicked), ATOM_CANT},
        {"findreturnkeypressed", as_method(jweb_findreturnkeypressed), ATOM_CANT},
        {"findtextchanged", as_method(jweb_findtextchanged), ATOM_CANT},
        {"finddoneclicked", as_method(jweb_finddoneclicked), ATOM_CANT},
        {"freepatcherview", as_method(jweb_freepatcherview), ATOM_CANT},
        {"paint", as_method(jweb_paint), ATOM_CANT},
        {"patcherview_vis", as_method(jweb_vis), ATOM_CANT},
        {"patcherview_invis", as_method(jweb_invis), ATOM_CANT},
        {"mousemove", as_method(jweb_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mouseenter", as_method(jweb_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mousedrag", as_method(jweb_mouse<&WebPage::mouseMove>), ATOM_CANT},
        {"mouseleave", as_method(jweb_mouse<&WebPage::mouseLeave>), ATOM_CANT},
        {"mousedown", as_method(jweb_mouse<&WebPage::mouseDown>), ATOM_CANT},
        {"mouseup", as_method(jweb_mouse<&WebPage::mouseUp>), ATOM_CANT},
        {"mousewheel", as_method(jweb_mousewheel), ATOM_CANT},
        {"key", as_method(jweb_key<true>), ATOM_CANT},
        {"keyup", as_method(jweb_key<false>), ATOM_CANT},
        {"focusgained", as_method(jweb_focusgained), ATOM_CANT},
        {"focuslost", as_method(jweb_focuslost), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c,
             attr_offset_new("url", _sym_symbol, 0, nullptr, as_method(url_set),
                             (long)offsetof(t_jweb, url)),
             "Current URL", true);
    add_attr(c,
             attr_offset_new("patcher_title", _sym_char, 0, nullptr, nullptr,
                             (long)offsetof(t_jweb, patcher_title)),
             nullptr, false);
    add_attr(c,
             attr_offset_new("patcher_title_prefix", _sym_symbol, 0, nullptr, nullptr,
                             (long)offsetof(t_jweb, patcher_title_prefix)),
             nullptr, false);
    add_attr(c,
             attr_offset_new("rendermode", _sym_long, 0, nullptr, nullptr,
                             (long)offsetof(t_jweb, rendermode)),
             "Render Mode", true);
    add_attr(
        c,
        attr_offset_new("owner", _sym_object, 768, nullptr, nullptr, (long)offsetof(t_jweb, owner)),
        nullptr, false);
    add_attr(c,
             attr_offset_array_new("allow", _sym_symbol, 16, 0, nullptr, nullptr,
                                   (long)offsetof(t_jweb, allow_count),
                                   (long)offsetof(t_jweb, allow)),
             "Trusted Origins", true);
    add_attr(c,
             attr_offset_array_new("dictionaries", _sym_symbol, 16, 0, nullptr, nullptr,
                                   (long)offsetof(t_jweb, dictionaries_count),
                                   (long)offsetof(t_jweb, dictionaries)),
             "Dictionaries Pages May Use", true);
    class_register(_sym_box, c);
    g_jweb_class = c;
    g_layer_hooks.web_shutdown = jweb_cef_shutdown;
}
