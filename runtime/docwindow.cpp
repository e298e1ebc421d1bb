// The documentation window of the run-only build: see docwindow.h. Each
// kind of page ("document", "toc", "tutorial", "reference", "search") keeps
// its own placement, which a window takes when it shows that kind and
// gives back when it closes. The shared window serves every request that
// does not ask for a window of its own. Main thread.

#include "runtime/docwindow.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/commands.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/pathname.h"
#include "kiv/patcher.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/jgraphics.h"
#include "kiv/jpopupmenu.h"
#include "kiv/jsonfile.h"
#include "kiv/locatefile.h"
#include "kiv/preferences.h"
#include "kiv/searchpath.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// One kind of page: where its windows open, kept as the preference named
// here, so a moved window opens there again in a later run.
struct Style {
    const char *name;
    double rect[4];
    const char *preference, *label;
};

// Where each kind of page opens first; every kind has a white background.
Style g_styles[] = {
    {"document", {100, 100, 800, 600}, "docwindow_docrect", "Document Window Location"},
    {"toc", {100, 100, 800, 600}, "docwindow_tocrect", "TOC Window Location"},
    {"tutorial", {600, 100, 800, 600}, "docwindow_tutrect", "Tutorials Window Location"},
    {"reference", {500, 100, 800, 600}, "docwindow_refrect", "Reference Window Location"},
    {"search", {100, 100, 800, 600}, "docwindow_searchrect", "Search Window Location"},
};

Style *style_named(symbol *name)
{
    const char *n = name && *name->name ? name->name : "document";
    for (Style &s : g_styles)
        if (!strcmp(s.name, n))
            return &s;
    return nullptr;
}

long rect_get(Style *s, long *count, atom **atoms)
{
    atom *out = *count >= 4 && *atoms ? *atoms : (atom *)sysmem_newptr(4 * sizeof(atom));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    *atoms = out;
    for (int i = 0; i < 4; ++i)
        atom_setfloat(out + i, s->rect[i]);
    *count = 4;
    return 0;
}

long rect_set(Style *s, long count, atom *atoms)
{
    if (count < 4 || !atoms)
        return KIV_ERR_GENERIC;
    for (int i = 0; i < 4; ++i)
        if (atoms[i].type != ATOM_LONG && atoms[i].type != ATOM_FLOAT)
            return KIV_ERR_GENERIC;
    for (int i = 0; i < 4; ++i)
        s->rect[i] = (float)atom_getfloat(atoms + i);
    return 0;
}

// One pair of accessors per placement.
template <size_t I> long style_get(void *, void *, long *count, atom **atoms)
{
    return rect_get(&g_styles[I], count, atoms);
}
template <size_t I> long style_set(void *, void *, long count, atom *atoms)
{
    return rect_set(&g_styles[I], count, atoms);
}

struct Accessors {
    method get, set;
};
const Accessors kAccessors[] = {
    {as_method(style_get<0>), as_method(style_set<0>)},
    {as_method(style_get<1>), as_method(style_set<1>)},
    {as_method(style_get<2>), as_method(style_set<2>)},
    {as_method(style_get<3>), as_method(style_set<3>)},
    {as_method(style_get<4>), as_method(style_set<4>)},
};
static_assert(sizeof kAccessors / sizeof *kAccessors == sizeof g_styles / sizeof *g_styles);

struct t_docwindow {
    object ob;
    object *patcher;
    object *web;     // the web page box's object
    object *search;  // the search field's object, or none
    object *view;    // the patcher view once it shows, heard for its size
    symbol *url;
    Style *style;
    bool unnamed;  // asked for a kind of page that has no placement of its own
};

kivclass *g_class;
t_docwindow *g_shared;

// A document name without a scheme is a file on the search path.
symbol *address_of(symbol *document)
{
    if (!document || strstr(document->name, "://") || !strncmp(document->name, "kiv:", 4))
        return document ? document : _sym_nothing;
    char name[KIV_PATH_MAX] = "", url[4096] = "";
    strncpy(name, document->name, sizeof name - 1);
    return path_tourl(name, url) == 0 ? gensym(url) : document;
}

// The window's placement goes back to its kind of page. A window opened for
// a kind without a placement of its own keeps its place as a search window.
void keep_rect(t_docwindow *x)
{
    t_rect r{};
    if (x->unnamed) {
        x->style = style_named(_sym_search);
        x->unnamed = false;
    }
    if (x->style && x->patcher && jpatcher_get_rect(x->patcher, &r) == 0 && r.width > 0) {
        x->style->rect[0] = r.x;
        x->style->rect[1] = r.y;
        x->style->rect[2] = r.width;
        x->style->rect[3] = r.height;
    }
}

void take_style(t_docwindow *x, symbol *style)
{
    Style *s = style_named(style);
    x->unnamed = !s;
    x->style = s ? s : style_named(nullptr);
}

bool dynamic_docs()
{
    object *kiv = _sym_kiv->thing;
    return kiv && object_attr_getlong(kiv, gensym("usedynamicdocs")) != 0;
}

// The quick-lookup dictionary of listed documents, read once.
t_dictionary *quick_lookup()
{
    static bool read = false;
    static t_dictionary *lookup = nullptr;
    if (read)
        return lookup;
    read = true;
    short folder = 0;
    if (path_sysnameinpath("interfaces", &folder) != 0 ||
        dictionary_read("doc-qlookup.json", folder, &lookup) != 0 || !lookup) {
        lookup = nullptr;
        cpost("no doc-qlookup.json in your interfaces folder\n");
    }
    return lookup;
}

// With dynamic documentation on, a listed page is shown through the
// dynamic documentation page, which takes the page's name after its '#'.
symbol *dynamic_document(symbol *document)
{
    t_dictionary *lookup = quick_lookup();
    if (!document || !lookup || !dynamic_docs())
        return document;
    static const char *const kinds[][2] = {
        {".kivref.xml", "refpages"}, {".kivvig.xml", "vignettes"}, {".kivtut.xml", "tutorials"}};
    const char *name = document->name;
    const char *suffix = nullptr, *category = nullptr;
    for (const auto &k : kinds)
        if ((suffix = strstr(name, k[0]))) {
            category = k[1];
            break;
        }
    if (!category)
        return document;
    t_dictionary *groups = nullptr;
    if (dictionary_getdictionary(lookup, gensym(category), (object **)&groups) != 0 || !groups)
        return document;
    bool listed = false;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys(groups, &count, &keys) == 0) {
        for (long i = 0; i < count && !listed; ++i) {
            t_dictionary *group = nullptr;
            listed = dictionary_getdictionary(groups, keys[i], (object **)&group) == 0 && group &&
                     dictionary_hasentry(group, document);
        }
        dictionary_freekeys(groups, count, keys);
    }
    if (!listed)
        return document;
    const char *base = strstr(name, ":/") ? strrchr(name, '/') + 1 : name;
    const std::string stem(base, (size_t)(suffix > base ? suffix - base : 0));
    char page[KIV_PATH_MAX] = "oqz_docs.html", full[KIV_PATH_MAX] = "", url[4096] = "";
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(page, &path, &type, nullptr, 0) != 0 ||
        path_topathname(path, page, full) != 0 || path_tourl(full, url) != 0)
        return document;
    return gensym((std::string(url) + "#" + stem).c_str());
}

void show(t_docwindow *x, symbol *document)
{
    x->url = address_of(document);
    atom a;
    atom_setsym(&a, x->url);
    if (x->web)
        object_method_typed(x->web, _sym_read, 1, &a, nullptr);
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
    dictionary_appenddictionary(wrapped, _sym_patcher, (object *)d);
    x->patcher = jpatcher_new_fromdictionary(wrapped);
    object_free(wrapped);
    if (!x->patcher)
        return false;
    object_attr_setlong(x->patcher, _sym_locked, 1);
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    // Dynamic documentation brings its own search, so the page fills the window.
    const bool dynamic = dynamic_docs();
    const double top = dynamic ? 0 : 24;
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
    x->search = dynamic ? nullptr : new_box(x->patcher, text);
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
        object_attr_setsym(x->web, _sym_url, x->url);
}

void forget_view(t_docwindow *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
}

// The window is shown: its view is heard from now on, so that the page and
// the search field follow the window's size.
void hear_view(t_docwindow *x)
{
    object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
    if (!view || view == x->view)
        return;
    forget_view(x);
    x->view = view;
    object_attach_byptr_register(x, view, _sym_nobox);
}

void set_box_rect(object *o, double left, double top, double width, double height)
{
    if (object *box = o ? jbox_fromobject(o) : nullptr) {
        const t_rect r{left, top, std::max(1.0, width), std::max(1.0, height)};
        jbox_set_patching_rect(box, &r);
    }
}

// The view's new rectangle is the placement of this kind of page; the page
// fills the window below the search field.
void resized(t_docwindow *x)
{
    double r[4] = {0, 0, 0, 0};
    if (object_attr_getdouble_array(x->view, _sym_rect, 4, r) != 4 || r[2] <= 0 || r[3] <= 0)
        return;
    if (x->style)
        for (int i = 0; i < 4; i++)
            x->style->rect[i] = r[i];
    const double top = x->search ? 24 : 0;
    set_box_rect(x->web, 0, top, r[2], r[3] - top);
    set_box_rect(x->search, 0, 0, r[2], 24);
}

void docwindow_notify(t_docwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (sender && sender == x->view) {
        if (msg == _sym_free)
            forget_view(x);
        else if (msg == _sym_attr_modified && data &&
                 (symbol *)object_method(data, _sym_getname) == _sym_rect)
            resized(x);
        return;
    }
    // The patcher tells of its boxes' going too: only its own has no data.
    if (msg == _sym_free && sender == x->patcher && !data) {
        forget_view(x);
        object_detach_byptr(x, x->patcher);
        if (x->search)
            object_detach_byptr(x, x->search);
        x->patcher = nullptr;
        x->web = x->search = nullptr;
        object_free(x);
    } else if (msg == _sym_free && sender == x->patcher) {
        // One of its boxes went: the window no longer reaches it.
        object *gone = jbox_get_object((object *)data);
        if (gone && gone == x->web)
            x->web = nullptr;
        if (gone && gone == x->search) {
            object_detach_byptr(x, x->search);
            x->search = nullptr;
        }
    } else if (msg == _sym_searchtext && sender == x->search) {
        search(x, (symbol *)data);
    }
}

// Where the online documentation lives; the page's path below "/dynamic"
// is appended to it.
const char kOnlineDocs[] = "https://docs.kiv.example.org";

object *kiv_receiver() { return _sym_kiv->thing; }

// The web page box answers whether it can go back, copy...
bool web_can(t_docwindow *x, const char *query)
{
    char can = 0;
    if (x->web)
        object_method(x->web, gensym(query), &can);
    return can != 0;
}

// A file address's path, or empty for any other address.
std::string file_path(symbol *url)
{
    const char *u = url ? url->name : "";
    return strncmp(u, "file://", 7) ? std::string() : std::string(u + 7);
}

// Chooses one of the related pages of the page shown, from a menu at the
// pointer, and asks for it.
void show_related(t_docwindow *x)
{
    const DocRelated *record = docwindow_related(x->url->name);
    if (!record || record->entries.empty())
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    t_jfont *font = jfont_create(preferences_defaultsystemfontname()->name, 0, 0, 11.5);
    if (font) {
        jpopupmenu_setfont(menu, font);
        jfont_destroy(font);
    }
    for (size_t i = 0; i < record->entries.size(); ++i)
        jpopupmenu_additem(menu, (int)i + 1, record->entries[i].shown().c_str(), nullptr, 0, 0,
                           nullptr);
    int px = 0, py = 0;
    jmouse_getposition_global(&px, &py);
    const int chosen = jpopupmenu_popup(menu, t_pt{(double)px, (double)py}, 0);
    jpopupmenu_destroy(menu);
    // The table may have been rebuilt while the menu was up.
    record = docwindow_related(x->url->name);
    object *kiv = kiv_receiver();
    if (chosen < 1 || !record || (size_t)chosen > record->entries.size() || !kiv)
        return;
    atom a;
    atom_setsym(&a, gensym((record->entries[(size_t)chosen - 1].name + record->suffix).c_str()));
    object_method_typed(kiv, _sym_showdoc, 1, &a, nullptr);
}

void open_patch(t_docwindow *x)
{
    const std::string patch = docwindow_patchfor(x->url->name);
    object *kiv = kiv_receiver();
    if (patch.empty() || !kiv)
        return;
    atom a[3];
    atom_setsym(a, gensym(patch.c_str()));
    atom_setsym(a + 1, gensym(patch.c_str()));
    atom_setlong(a + 2, 0);
    object_method_typed(kiv, gensym("openfilefront"), 3, a, nullptr);
}

// The online version of a dynamic documentation page.
void open_web(t_docwindow *x)
{
    const std::string path = file_path(x->url);
    const size_t dynamic = path.find("/dynamic");
    object *kiv = kiv_receiver();
    if (path.find("docs/dynamic") == std::string::npos || dynamic == std::string::npos || !kiv)
        return;
    const std::string address = std::string(kOnlineDocs) + "/docs/kiv6" + path.substr(dynamic);
    atom a;
    atom_setsym(&a, gensym(address.c_str()));
    object_method_typed(kiv, gensym("launchbrowser"), 1, &a, nullptr);
}

bool command_enabled(t_docwindow *x, symbol *command)
{
    const char *c = command->name;
    if (!strcmp(c, "find"))
        return true;
    if (!strcmp(c, "browser_home"))
        return x->web != nullptr;
    if (!strcmp(c, "browser_related"))
        return x->web && docwindow_hasrelatedtable();
    if (!strcmp(c, "browser_patch"))
        return !docwindow_patchfor(x->url->name).empty();
    if (!strcmp(c, "browser_web"))
        return !file_path(x->url).empty();
    return false;
}

// The commands the web page box carries out, with the question that
// enables each.
struct WebCommand {
    const char *command, *query, *message;
};
const WebCommand kWebCommands[] = {
    {"browser_fwd", "canforward", "forward"},
    {"browser_back", "canback", "back"},
    {"cut", "cancut", "bcut"},
    {"copy", "cancopy", "bcopy"},
    {"paste", "canpaste", "bpaste"},
    {"selectall", "canselectall", "selectall"},
};

const WebCommand *web_command(symbol *command)
{
    for (const WebCommand &w : kWebCommands)
        if (!strcmp(w.command, command->name))
            return &w;
    return nullptr;
}

const char *const kOwnCommands[] = {"find", "browser_home", "browser_related", "browser_patch",
                                    "browser_web"};

bool own_command(symbol *command)
{
    for (const char *c : kOwnCommands)
        if (!strcmp(c, command->name))
            return true;
    return false;
}

long docwindow_updatecommand(t_docwindow *x, symbol *command, long *handled)
{
    if (!command)
        return 0;
    bool enabled = false;
    if (const WebCommand *w = web_command(command))
        enabled = web_can(x, w->query);
    else if (own_command(command))
        enabled = command_enabled(x, command);
    else
        return object_commandenabled(x, command);
    if (handled)
        *handled = 1;
    return enabled ? 1 : 0;
}

void docwindow_command(t_docwindow *x, symbol *s, long argc, atom *argv)
{
    if (const WebCommand *w = web_command(s)) {
        if (x->web)
            object_method(x->web, gensym(w->message), nullptr);
        return;
    }
    if (!command_enabled(x, s))
        return;
    if (s == _sym_find) {
        object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
        if (x->web && view)
            object_method_typed(view, _sym_rawfind, argc, argv, nullptr);
    } else if (s == gensym("browser_home")) {
        if (object *kiv = kiv_receiver())
            object_method(kiv, gensym("docintro"));
    } else if (s == gensym("browser_related")) {
        show_related(x);
    } else if (s == gensym("browser_patch")) {
        open_patch(x);
    } else if (s == gensym("browser_web")) {
        open_web(x);
    }
}

// "view": the window's patcher view, once it shows.
long view_get(t_docwindow *x, void *, long *argc, atom **argv)
{
    return attr_answerobj(x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr, argc, argv);
}

void *docwindow_new(symbol *document, symbol *style, void *separate)
{
    quick_lookup();
    document = dynamic_document(document);
    if (g_shared && !separate) {
        keep_rect(g_shared);
        take_style(g_shared, style);
        // The shared window moves to where this kind of page opens.
        const double *r = g_shared->style->rect;
        const t_rect place{r[0], r[1], r[2], r[3]};
        if (g_shared->patcher)
            jpatcher_set_rect(g_shared->patcher, &place);
        show(g_shared, document);
        if (g_shared->patcher)
            object_method(g_shared->patcher, _sym_vis);
        hear_view(g_shared);
        return g_shared;
    }
    t_docwindow *x = (t_docwindow *)object_alloc(g_class);
    if (!x)
        return nullptr;
    take_style(x, style);
    x->url = address_of(document);
    if (!make_window(x)) {
        object_free(x);
        return nullptr;
    }
    if (!separate)
        g_shared = x;
    object_method(x->patcher, _sym_vis);
    hear_view(x);
    return x;
}

void docwindow_free(t_docwindow *x)
{
    keep_rect(x);
    forget_view(x);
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
    class_addmethod(c, as_method(docwindow_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_new("view", _sym_object, 0, as_method(view_get),
                                               as_method(attr_setreadonly), 0));
    for (const WebCommand &w : kWebCommands)
        class_addmethod(c, as_method(docwindow_command), w.command, ATOM_GIMME, 0);
    for (const char *command : kOwnCommands)
        class_addmethod(c, as_method(docwindow_command), command, ATOM_GIMME, 0);
    class_register(_sym_nobox, c);
    g_class = c;
    for (size_t i = 0; i < sizeof g_styles / sizeof *g_styles; ++i)
        preferences_define(g_styles[i].preference, "atom", g_styles[i].label, "rect", nullptr, 0,
                           kAccessors[i].get, kAccessors[i].set, 0);
    docwindow_buildrelated(nullptr);
}
