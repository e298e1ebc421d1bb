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

#include "core/objects/callcast.h"
#include "core/objects/classattr_shown.h"
#include "core/objects/methodtable.h"
#include "jpatcherlib/web/webpage.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/patcherview.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"

#include <juce_events/juce_events.h>

#include <cstddef>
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
};

kivclass *g_jweb_class;

// Runs the engine's loop from the message thread while pages exist.
class EnginePump : public juce::Timer
{
public:
    void timerCallback() override { WebPage::pump(0); }
};

void keep_pumping()
{
    static EnginePump *pump = nullptr;
    if (!pump && juce::MessageManager::getInstanceWithoutCreating()) {
        pump = new EnginePump;
        pump->startTimer(10);
    }
}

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
    if (!x->patcher_title)
        return;
    object *patcher = jbox_get_patcher(&x->box.b_ob);
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    if (!patcher || !view)
        return;
    std::string text = x->title->name;
    if (x->patcher_title_prefix && *x->patcher_title_prefix->name)
        text = std::string(x->patcher_title_prefix->name) + ": " + text;
    jpatcher_set_title(patcher, gensym(text.c_str()));
    object_attr_setsym(view, gensym("title"), gensym(text.c_str()));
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
    page->onAddress = [x](const std::string &address) {
        x->url = gensym(address.c_str());
        atom a;
        atom_setsym(&a, x->url);
        outlet_anything(x->out, gensym("url"), 1, &a);
        if (x->owner)
            object_method(x->owner, gensym("addresschange"));
    };
    page->onPaint = [x] { jbox_redraw(&x->box); };
    page->onTitle = [x](const std::string &title) {
        x->title = gensym(title.c_str());
        atom a;
        atom_setsym(&a, x->title);
        outlet_anything(x->out, gensym("title"), 1, &a);
        set_patcher_title(x);
        jbox_redraw(&x->box);
    };
    x->page = page.release();
    keep_pumping();
    return x->page;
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
    x->url = s ? s : gensym("");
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
        outlet_list(x->out, gensym("list"), argc, argv);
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

void jweb_canback(t_jweb *x, char *out)
{
    *out = 0;
    (void)x;
}

void jweb_vis(t_jweb *x, object *)
{
    x->shown += 1;
    if (x->load_pending)
        load_current(x);
}

void jweb_invis(t_jweb *x, object *)
{
    if (x->shown > 0)
        x->shown -= 1;
}

// Input in a view (a locked patcher, or a box played in an unlocked one)
// goes to the page at the point's place on the page, which is drawn scaled
// to the box until it follows the box's new size.
struct PagePoint {
    WebPage *page;
    int x, y;
};

PagePoint page_point(t_jweb *x, object *view, t_pt pt)
{
    PagePoint p{x->page, (int)pt.x, (int)pt.y};
    int w = 0, h = 0, stride = 0;
    t_rect r{};
    if (p.page && p.page->pixels(w, h, stride) &&
        jbox_get_rect_for_view(&x->box.b_ob, view, &r) == 0 && r.width > 0 && r.height > 0) {
        p.x = (int)(pt.x * w / r.width);
        p.y = (int)(pt.y * h / r.height);
    }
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

void placeholder(t_jweb *x, t_jgraphics *g, const t_rect &r)
{
    const double grey = 0.8666666746139526;
    jgraphics_rectangle(g, 1, 1, r.width - 2, r.height - 2);
    jgraphics_set_source_rgba(g, grey, grey, grey, 1);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0, 0, 0, 1);
    jgraphics_set_font_size(g, 10);
    jgraphics_move_to(g, 4, 14);
    jgraphics_show_text(g, *x->url->name ? x->url->name : "jweb");
    if (*x->title->name) {
        jgraphics_move_to(g, 4, 26);
        jgraphics_show_text(g, x->title->name);
    }
}

void jweb_paint(t_jweb *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    int w = 0, h = 0, stride = 0;
    const unsigned char *pixels = x->page ? x->page->pixels(w, h, stride) : nullptr;
    t_jsurface *s = pixels ? jgraphics_image_surface_create_for_data((unsigned char *)pixels,
                                                                     JGRAPHICS_FORMAT_ARGB32, w, h,
                                                                     stride, nullptr, nullptr)
                           : nullptr;
    if (!s || !*x->url->name) {
        if (s)
            jgraphics_surface_destroy(s);
        placeholder(x, g, r);
        return;
    }
    jgraphics_image_surface_draw(g, s, t_rect{0, 0, (double)w, (double)h},
                                 t_rect{0, 0, r.width, r.height});
    jgraphics_surface_destroy(s);
    // The page follows the box's size; it is drawn scaled until it has.
    if ((int)r.width != w || (int)r.height != h)
        x->page->resize((int)r.width, (int)r.height);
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
    x->url = gensym("");
    x->title = gensym("");
    x->patcher_title_prefix = gensym("");
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 320., 240.);
    attr_dictionary_process(x, d);
    if (made == 0)
        jbox_ready(&x->box);
    return x;
}

void jweb_free(t_jweb *x)
{
    delete x->page;
    x->page = nullptr;
    delete x->bound;
    jbox_free(&x->box);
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
        {"canforward", as_method(jweb_canback), ATOM_CANT},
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
}
