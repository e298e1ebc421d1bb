// The "querylist" box (querylist.h). Each section is filled once, when the
// first box is made, from a query kind: the named kind of the explorer's
// query menu whose label the table gives, or a query by file kind where the
// menu has no such question. A row's role is the kind the database gives
// the file, except in the pfft~ and poly~ sections, whose patchers drop as
// those objects. Main thread.

#include "jpatcherlib/explorer/querylist.h"

#include "jpatcherlib/explorer/QueryListComponent.h"

#include "jpatcherlib/browser/CategoryList.h"
#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jdrag.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

kivclass *g_class = nullptr;

// Where a section's rows come from: the label (untranslated) of a kind of
// querykind_init's list, or else the file kind a generic query selects;
// role, when set, replaces every row's kind.
struct SectionSource {
    const char *name;
    const char *label;
    const char *kind;
    const char *role;
};

const SectionSource kSections[] = {
    {"objects", nullptr, "object", nullptr},
    {"abstractions", "Abstractions", nullptr, nullptr},
    {"dsp code generator", "morl~ Patchers", nullptr, nullptr},
    {"ravlen code generator", "rvl.morl Patchers", nullptr, nullptr},
    {"ravlen abstractions", "Ravlen Abstractions", nullptr, nullptr},
    {"velk abstractions", "Audio Abstractions", nullptr, nullptr},
    {"poly abstractions", "poly~ Abstractions", nullptr, "poly_patcher"},
    {"pfft abstractions", "pfft~ Abstractions", nullptr, "pfft_patcher"},
    {"clippings", nullptr, "clipping", nullptr},
    {"patchers", "Patchers", nullptr, nullptr},
    {"tarsk", "Kiv for Tarsk devices", nullptr, nullptr},
    {"midi", "MIDI Abstractions", nullptr, nullptr},
    {"audio", nullptr, "audiofile", nullptr},
};

// Never destroyed: the sections and their rows last as long as the program.
std::vector<QueryListSection *> &sections()
{
    static auto *all = new std::vector<QueryListSection *>;
    return *all;
}

// The explorer's query kinds, made with the sections and kept; null when
// the file database could not be opened.
t_linklist *g_kinds = nullptr;

object *named_kind(const char *label)
{
    symbol *wanted = gensym_tr(label);
    for (long i = 0, n = g_kinds ? linklist_getsize(g_kinds) : 0; i < n; i++) {
        object *kind = (object *)linklist_getindex(g_kinds, i);
        symbol *l = nullptr;
        object_method(kind, gensym("getlabel"), &l);
        if (l == wanted)
            return kind;
    }
    return nullptr;
}

void fill_section(QueryListSection *section, const SectionSource &source)
{
    object *generic = nullptr;
    object *kind = source.label ? named_kind(source.label) : nullptr;
    if (!kind && source.kind) {
        querykind_initclass();
        kind = generic =
            (object *)object_new(_sym_nobox, gensym("querykind"), gensym(source.kind),
                                 gensym(source.kind), (void *)querykind_generic, nullptr);
    }
    long count = 0;
    symbol **names = nullptr, **kinds = nullptr;
    if (kind)
        object_method(kind, _sym_execute, &count, &names, &kinds);
    for (long i = 0; i < count && names; i++) {
        t_objectinfo *r = objectinfo_new(names[i], _sym_box);
        if (!r)
            continue;
        r->dragrole = source.role ? gensym(source.role) : kinds ? kinds[i] : _sym_nothing;
        section->items.push_back(r);
    }
    sysmem_freeptr(names);
    sysmem_freeptr(kinds);
    if (generic)
        object_free(generic);
}

void querylist_init()
{
    if (!sections().empty())
        return;
    objectinfo_initclass();
    querykind_init(&g_kinds);
    for (const SectionSource &s : kSections) {
        auto *section = new QueryListSection;
        section->key = section->label = gensym(s.name);
        // Open, so a new view shows the rows; long sections show their
        // first rows until asked for more.
        section->open = true;
        section->showsAll = false;
        fill_section(section, s);
        sections().push_back(section);
    }
}

bool startswith_test(t_objectinfo *r, const char *text)
{
    return !strncmp(r->name->name, text, strlen(text));
}

bool contains_test(t_objectinfo *r, const char *text)
{
    return strstr(r->name->name, text) != nullptr;
}

// Marks every row of every section by the test; only this test's marks
// stand afterwards.
void perform_filter(t_querylist *x, bool (*test)(t_objectinfo *, const char *), const char *text)
{
    for (QueryListSection *c : sections()) {
        c->visible = 0;
        for (t_objectinfo *r : c->items) {
            r->marked = test(r, text) ? 1 : 0;
            c->visible += r->marked;
        }
    }
    x->components->forEach([](QueryListComponent &c) { c.contentChanged(); });
}

void store_text(char (&into)[64], symbol *s)
{
    snprintf(into, sizeof into, "%s", s ? s->name : "");
}

void querylist_filter_startswith(t_querylist *x, symbol *s)
{
    store_text(x->startswith, s);
    perform_filter(x, startswith_test, x->startswith);
}

void querylist_filter_contains(t_querylist *x, symbol *s)
{
    store_text(x->contains, s);
    perform_filter(x, contains_test, x->contains);
}

void querylist_getcategories(t_querylist *, long *count, symbol ***names)
{
    const auto &all = sections();
    *count = (long)all.size();
    *names = (symbol **)sysmem_newptr((t_ptr_size)(sizeof(symbol *) * (all.size() + 1)));
    for (size_t i = 0; *names && i < all.size(); i++)
        (*names)[i] = all[i]->key;
}

void querylist_scrolltocategory(t_querylist *x, symbol *name)
{
    for (QueryListSection *c : sections())
        if (c->key == name)
            x->components->forEach([c](QueryListComponent &qc) { qc.scrollToSection(c); });
}

void querylist_newpatcherview(t_querylist *x, object *view)
{
    if (!view)
        return;
    // The view writes its component through the out pointer: a call
    // without one lets it write through whatever the argument words hold.
    juce::Component *viewComponent = nullptr;
    object_method(view, _sym_getcomponent, &viewComponent);
    auto *c = x->components->replace(view, new QueryListComponent(x));
    c->setVisible(true);
    object_method(view, _sym_setcontainedcomponent, (object *)x, (juce::Component *)c);
    querylist_filter_startswith(x, _sym_nothing);
}

// The view's box component owns the component and deletes it with the view;
// the box's safe pointer to it turns null then.
void querylist_viewnothing(t_querylist *, object *) {}

long querylist_notify(t_querylist *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *querylist_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_querylist *)object_alloc(g_class);
    if (!x)
        return nullptr;
    querylist_init();
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->components = new ViewComponents<QueryListComponent>;
    x->contains[0] = x->startswith[0] = 0;
    x->selectedname = _sym_nothing;
    x->fontname = _sym_nothing;
    x->scrollpos = 0;
    // A box typed into a patcher comes without a rectangle: it takes the
    // class's 100 by 100 rather than the bare box's few pixels.
    paletteboxes::default_size(&x->box, d, 100, 100);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void querylist_free(t_querylist *x)
{
    jbox_free(&x->box);
    delete x->components;
}

}  // namespace

const std::vector<QueryListSection *> &querylist_sections(void) { return sections(); }

void querylist_select(t_querylist *x, QueryListSection *section, int row)
{
    if (t_objectinfo *r = refbar_getnthmarked(section, row))
        object_attr_setsym(x, gensym("selectedname"), r->name);
}

void querylist_fakedrag(t_querylist *x, QueryListSection *section, int row)
{
    t_objectinfo *r = refbar_getnthmarked(section, row);
    t_jdrag *drag = r ? jdrag_new() : nullptr;
    if (!drag)
        return;
    jdrag_addsource(drag, &r->ob);
    object_notify(x, gensym("fakedrag"), drag);
}

void querylist_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("querylist", as_method(querylist_new), as_method(querylist_free),
                            sizeof(t_querylist), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(querylist_notify), ATOM_CANT},
        {"newpatcherview", as_method(querylist_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(querylist_viewnothing), ATOM_CANT},
        {"patcherview_vis", as_method(querylist_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(querylist_viewnothing), ATOM_CANT},
        {"perform_filter_startswith", as_method(querylist_filter_startswith), ATOM_DEFSYM},
        {"perform_filter_contains", as_method(querylist_filter_contains), ATOM_DEFSYM},
        {"getcategories", as_method(querylist_getcategories), ATOM_CANT},
        {"scrolltocategory", as_method(querylist_scrolltocategory), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0 0 100 100");
    categorylist_addsavedattr(c, "selectedname", _sym_symbol,
                              (long)offsetof(t_querylist, selectedname));
    categorylist_addsavedattr(c, "fontname", _sym_symbol, (long)offsetof(t_querylist, fontname));
    categorylist_addsavedattr(c, "scrollpos", _sym_float64, (long)offsetof(t_querylist, scrollpos));
    class_register(_sym_box, c);
    g_class = c;
}
