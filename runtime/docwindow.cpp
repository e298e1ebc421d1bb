// The documentation window of the run-only build: see docwindow.h. Each
// kind of page ("document", "toc", "tutorial", "reference", "search") keeps
// its own placement, which a window takes when it shows that kind and
// gives back when it closes. The shared window serves every request that
// does not ask for a window of its own. Main thread.

#include "runtime/docwindow.h"

#include "core/objects/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/pathname.h"
#include "kiv/patcher.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cstring>
#include <string>

namespace {

struct Style {
    const char *name;
    double rect[4];
};

// Where each kind of page opens first; every kind has a white background.
Style g_styles[] = {
    {"document", {100, 100, 800, 600}}, {"toc", {100, 100, 800, 600}},
    {"tutorial", {600, 100, 800, 600}}, {"reference", {500, 100, 800, 600}},
    {"search", {100, 100, 800, 600}},
};

Style *style_named(symbol *name)
{
    const char *n = name && *name->name ? name->name : "document";
    for (Style &s : g_styles)
        if (!strcmp(s.name, n))
            return &s;
    return nullptr;
}

struct t_docwindow {
    object ob;
    object *patcher;
    object *web;     // the web page box's object
    object *search;  // the search field's object, or none
    symbol *url;
    Style *style;
};

kivclass *g_class;
t_docwindow *g_shared;

// A document name without a scheme is a file on the search path.
symbol *address_of(symbol *document)
{
    if (!document || strstr(document->name, "://") || !strncmp(document->name, "kiv:", 4))
        return document ? document : gensym("");
    char name[KIV_PATH_MAX] = "", url[4096] = "";
    strncpy(name, document->name, sizeof name - 1);
    return path_tourl(name, url) == 0 ? gensym(url) : document;
}

// The window's placement goes back to its kind of page.
void keep_rect(t_docwindow *x)
{
    t_rect r{};
    if (x->style && x->patcher && jpatcher_get_rect(x->patcher, &r) == 0 && r.width > 0) {
        x->style->rect[0] = r.x;
        x->style->rect[1] = r.y;
        x->style->rect[2] = r.width;
        x->style->rect[3] = r.height;
    }
}

void show(t_docwindow *x, symbol *document)
{
    x->url = address_of(document);
    atom a;
    atom_setsym(&a, x->url);
    if (x->web)
        object_method_typed(x->web, gensym("read"), 1, &a, nullptr);
}

object *new_box(object *patcher, const std::string &text)
{
    t_dictionary *box = dictionary_sprintf("%s", text.c_str());
    if (!box)
        return nullptr;
    t_dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, _sym_box, (object *)box);
    object *made = newobject_fromdictionary(patcher, d);
    object_free(d);
    return made ? jbox_get_object(made) : nullptr;
}

// A title or other text as one atom of an attribute text.
std::string quoted(const char *text)
{
    std::string q = "\"";
    for (const char *c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            q += '\\';
        q += *c;
    }
    return q + '"';
}

bool make_window(t_docwindow *x)
{
    const double *r = x->style->rect;
    const std::string title = quoted(gensym_tr("Documentation")->name);
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor 1. 1. 1. 1. @presentation 0 "
        "@toolbarid docwindow",
        r[0], r[1], r[2], r[3], title.c_str());
    t_dictionary *wrapped = dictionary_new();
    dictionary_appenddictionary(wrapped, gensym("patcher"), (object *)d);
    x->patcher = jpatcher_new_fromdictionary(wrapped);
    object_free(wrapped);
    if (!x->patcher)
        return false;
    object_attr_setlong(x->patcher, gensym("locked"), 1);
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    const double top = 24;
    char text[2048];
    snprintf(text, sizeof text,
             "@kivclass jweb @url %s @patching_rect %.2f %.2f %.2f %.2f @scrollbars 1 "
             "@patcher_title 1 @patcher_title_prefix %s @enablefind 1",
             quoted(x->url->name).c_str(), 0., top, r[2], r[3] - top, title.c_str());
    x->web = new_box(x->patcher, text);
    snprintf(text, sizeof text,
             "@kivclass searchentry @emptytext %s @patching_rect %.6f %.6f %.6f %.6f "
             "@fontsize 11.6 @output_on_keypress 0 @repetitious 1",
             quoted(gensym_tr("Search Documentation")->name).c_str(), 1., 1., r[2] - 2, 22.);
    x->search = new_box(x->patcher, text);
    if (x->search)
        object_attach_byptr(x, x->search);
    return true;
}

void search(t_docwindow *x, symbol *text)
{
    if (!text || !*text->name)
        return;
    char page[4096] = "";
    if (docwindow_generate_result_page(text->name, page, sizeof page) != 0)
        return;
    x->url = gensym(page);
    if (x->web)
        object_attr_setsym(x->web, gensym("url"), x->url);
}

void docwindow_notify(t_docwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender == x->patcher) {
        object_detach_byptr(x, x->patcher);
        if (x->search)
            object_detach_byptr(x, x->search);
        x->patcher = nullptr;
        x->web = x->search = nullptr;
        object_free(x);
    } else if (msg == gensym("searchtext") && sender == x->search) {
        search(x, (symbol *)data);
    }
}

void *docwindow_new(symbol *document, symbol *style, void *separate)
{
    Style *s = style_named(style);
    if (g_shared && !separate) {
        keep_rect(g_shared);
        g_shared->style = s ? s : style_named(gensym("search"));
        show(g_shared, document);
        if (g_shared->patcher)
            object_method(g_shared->patcher, gensym("vis"));
        return g_shared;
    }
    t_docwindow *x = (t_docwindow *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->style = s ? s : style_named(nullptr);
    x->url = address_of(document);
    if (!make_window(x)) {
        object_free(x);
        return nullptr;
    }
    if (!separate)
        g_shared = x;
    object_method(x->patcher, gensym("vis"));
    return x;
}

void docwindow_free(t_docwindow *x)
{
    keep_rect(x);
    if (g_shared == x)
        g_shared = nullptr;
    if (x->patcher) {
        object_detach_byptr(x, x->patcher);
        object *p = x->patcher;
        x->patcher = nullptr;
        object_free(p);
    }
}

}  // namespace

KIV_EXPORT void docwindow_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("docwindow", as_method(docwindow_new), as_method(docwindow_free),
                            sizeof(t_docwindow), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(docwindow_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_class = c;
}
