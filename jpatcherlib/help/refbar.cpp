// The "refbar" box (see refbar.h). Every view gets its own component; the
// box forgets a view's component when the view goes, so a filter after that
// never reaches freed memory. Replaced categories free their records.

#include "jpatcherlib/help/refbar.h"

#include "jpatcherlib/help/RefbarComponent.h"

#include "core/internal/callcast.h"
#include "kiv/mess.h"
#include "kiv/registry.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstddef>
#include <cstring>

namespace {

// Holds the categories of reference records behind a list, filters them and refreshes the
// component of each view. refbar_dictionary_categories builds the categories from a dictionary and
// leaves their records unmarked; perform_filter then sets the marks and the visible counts, and
// refbar_getnthmarked turns a visible row back into a record through those marks. Marks, counts
// and filter texts belong to the box, not to a view, so a filter run for one view affects the
// others.
kivclass *g_class = nullptr;

// A category owns its records, so they are freed before it. The vector itself stays, emptied,
// because refbar_dictionary_categories refills it.
void free_categories(t_refbar *x)
{
    for (RefbarCategory *c : *x->categories) {
        for (t_objectinfo *r : c->items)
            object_free(r);
        delete c;
    }
    x->categories->clear();
}

// The caller owns the new category. A key whose value is not a dictionary still gives a category,
// one without records, so there is a category for each key.
RefbarCategory *make_category(t_refbar *x, t_dictionary *all, symbol *key)
{
    auto *c = new RefbarCategory;
    c->key = key;
    c->label = gensym_tr(key->name);
    object *entries = nullptr;
    if (!dictionary_entryisdictionary(all, key) ||
        dictionary_getdictionary(all, key, &entries) != 0 || !entries)
        return c;
    auto *e = (t_dictionary *)entries;
    // Compared by pointer, which relies on a symbol being unique for its text.
    const bool seealsos = key == S("seealsos");
    long count = 0;
    symbol **names = nullptr;
    dictionary_getkeys_ordered(e, &count, &names);
    for (long i = 0; i < count; i++) {
        if (names[i] == S("OBJARG_NAME"))
            continue;
        t_objectinfo *r = objectinfo_new(names[i], x->classnamespace);
        if (!r)
            continue;
        object *item = nullptr;
        symbol *sym = nullptr;
        if (dictionary_entryisdictionary(e, names[i]) &&
            dictionary_getdictionary(e, names[i], &item) == 0 && item &&
            dictionary_getsym((t_dictionary *)item, _sym_digest, &sym) == 0) {
            // Placeholder texts come back as the empty symbol and are dropped here, so a record's
            // digest in this list is either null or has text.
            symbol *digest = objectinfo_usable_digest(sym);
            if (digest && *digest->name)
                r->digest = digest;
        }
        if (seealsos) {
            // A see-also entry that is a plain symbol supplies an alias: objectinfo_title then
            // gives that symbol, while r->name stays the key that the lookup uses.
            if (!dictionary_entryisdictionary(e, names[i]) &&
                dictionary_getsym(e, names[i], &sym) == 0 && sym)
                r->alias = sym;
            objectinfo_getseealso_docinfo(r);
        }
        c->items.push_back(r);
    }
    sysmem_freeptr(names);
    // Whatever the lookup found, a row of the list opens as an object.
    for (t_objectinfo *r : c->items)
        r->dragrole = _sym_object;
    return c;
}

void refbar_dictionary_categories(t_refbar *x, t_dictionary *d)
{
    // The old records go before the new ones are built; a null dictionary therefore just leaves
    // the box without categories.
    free_categories(x);
    long count = 0;
    symbol **keys = nullptr;
    if (d)
        dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count; i++)
        x->categories->push_back(make_category(x, d, keys[i]));
    sysmem_freeptr(keys);
}

// An empty text matches everything. Otherwise the name or the digest must contain it,
// case-sensitively; the alias is not searched.
bool contains_test(t_objectinfo *r, const std::string &text)
{
    return text.empty() || strstr(r->name->name, text.c_str()) ||
           (r->digest && strstr(r->digest->name, text.c_str()));
}

// Only the name is tested. With an empty text strncmp compares zero characters and returns 0, so
// every record passes.
bool startswith_test(t_objectinfo *r, const std::string &text)
{
    return !strncmp(r->name->name, text.c_str(), text.size());
}

// Each run overwrites the earlier marks instead of narrowing them, so the two filters do not
// combine. Marks of 1, 0, 1 give a visible count of 2. The lists are refreshed only after all
// marks are set, so they do not read a half-updated state.
void perform_filter(t_refbar *x, bool (*test)(t_objectinfo *, const std::string &),
                    const std::string &text)
{
    for (RefbarCategory *c : *x->categories) {
        c->visible = 0;
        for (t_objectinfo *r : c->items) {
            r->marked = test(r, text) ? 1 : 0;
            c->visible += r->marked;
        }
    }
    x->components->forEach([](RefbarComponent &c) { c.getListBox().updateContent(); });
}

// A missing argument, or an atom that yields no symbol, becomes the empty text, which both tests
// accept for every record.
std::string filter_text(long argc, atom *argv)
{
    symbol *s = argc > 0 && argv ? atom_getsym(argv) : _sym_nothing;
    return s ? s->name : "";
}

void refbar_filter_contains(t_refbar *x, symbol *, long argc, atom *argv)
{
    *x->contains = filter_text(argc, argv);
    perform_filter(x, contains_test, *x->contains);
}

void refbar_filter_startswith(t_refbar *x, symbol *, long argc, atom *argv)
{
    *x->startswith = filter_text(argc, argv);
    perform_filter(x, startswith_test, *x->startswith);
}

// The array is allocated here and left to the caller. The one extra slot keeps the request above
// zero bytes when there are no categories. After a failed allocation *keys is null although *count
// is set, so the pointer is what tells of failure.
void refbar_getcategories(t_refbar *x, long *count, symbol ***keys)
{
    *count = (long)x->categories->size();
    *keys = (symbol **)sysmem_newptr((t_ptr_size)(sizeof(symbol *) * (size_t)(*count + 1)));
    for (long i = 0; *keys && i < *count; i++)
        (*keys)[i] = (*x->categories)[(size_t)i]->key;
}

void refbar_scrolltocategory(t_refbar *x, symbol *key)
{
    for (RefbarCategory *c : *x->categories)
        if (c->key == key)
            x->components->forEach(
                [c](RefbarComponent &rc) { rc.getListBox().scrollToSectionHeader(c); });
}

void refbar_newpatcherview(t_refbar *x, object *view)
{
    if (!view)
        return;
    auto *c = x->components->replace(view, new RefbarComponent(x));
    c->setVisible(true);
    object_method(view, _sym_setcontainedcomponent, (object *)x, (juce::Component *)c);
    atom empty;
    atom_setsym(&empty, _sym_nothing);
    // An empty prefix marks every record and refreshes the lists, so a new view starts unfiltered.
    // The marks being shared, this also resets the filtering in views already open.
    refbar_filter_startswith(x, nullptr, 1, &empty);
}

// The view's box component owns the component and deletes it with the view;
// the box's safe pointer to it turns null then.
void refbar_viewnothing(t_refbar *, object *) {}

long refbar_notify(t_refbar *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *refbar_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_refbar *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->components = new ViewComponents<RefbarComponent>;
    x->contains = new std::string;
    x->startswith = new std::string;
    x->categories = new std::vector<RefbarCategory *>;
    // These defaults have to be in place before attr_dictionary_process, which lets the
    // dictionary's values replace them; set afterwards, they would wipe what was loaded.
    x->selectedname = _sym_nothing;
    x->fontname = _sym_nothing;
    x->scrollpos = 0;
    x->objectname = _sym_nothing;
    x->classnamespace = nullptr;
    atom_setsym(x->selecteditem, _sym_nothing);
    atom_setsym(x->selecteditem + 1, _sym_nothing);
    attr_dictionary_process(x, d);
    // Decided only after the dictionary is read. make_category hands this name space to every
    // record it creates.
    if (!x->classnamespace || !*x->classnamespace->name)
        x->classnamespace = _sym_box;
    jbox_ready(&x->box);
    return x;
}

void refbar_free(t_refbar *x)
{
    jbox_free(&x->box);
    delete x->components;
    // Walks x->categories, so it must run before that vector is deleted.
    free_categories(x);
    delete x->categories;
    delete x->contains;
    delete x->startswith;
}

// A non-zero size makes a fixed array attribute, such as selecteditem with its two atoms; zero
// makes a single value. An attribute the class does not accept is freed here.
void add(kivclass *c, const char *name, symbol *type, long offset, long size = 0)
{
    t_attr *a = size ? attr_offset_array_new(name, type, size, 0, nullptr, nullptr, 0, offset)
                     : attr_offset_new(name, type, 0, nullptr, nullptr, offset);
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

}  // namespace

t_objectinfo *refbar_getnthmarked(RefbarCategory *category, int row)
{
    if (!category || row < 0)
        return nullptr;
    // row-- runs only for a marked record, because && stops at an unmarked one. With marks 1, 0, 1
    // and row 1, the first record lowers row to 0, the second is passed over and the third is
    // returned. A row past the last mark falls through to null.
    for (t_objectinfo *r : category->items)
        if (r->marked && row-- == 0)
            return r;
    return nullptr;
}

void refbar_select(t_refbar *x, RefbarCategory *category, int row)
{
    t_objectinfo *r = refbar_getnthmarked(category, row);
    // This also covers a null category, so category->key can be read below.
    if (!r)
        return;
    object_attr_setsym(x, S("selectedname"), r->name);
    atom item[2];
    atom_setsym(item, category->key);
    atom_setsym(item + 1, r->name);
    // Pairs the category's key with the name, which tells apart equal names in two categories
    // where selectedname alone cannot.
    object_attr_setvalueof(x, S("selecteditem"), 2, item);
}

void refbar_initclass()
{
    if (g_class)
        return;
    objectinfo_initclass();
    kivclass *c = class_new("refbar", as_method(refbar_new), as_method(refbar_free),
                            sizeof(t_refbar), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Goes with refbar_new, which takes its attributes from a dictionary argument and returns null
    // without one.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(refbar_notify), ATOM_CANT},
        {"dictionary_categories", as_method(refbar_dictionary_categories), ATOM_CANT},
        {"newpatcherview", as_method(refbar_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(refbar_viewnothing), ATOM_CANT},
        {"patcherview_vis", as_method(refbar_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(refbar_viewnothing), ATOM_CANT},
        {"perform_filter_contains", as_method(refbar_filter_contains), ATOM_GIMME},
        {"perform_filter_startswith", as_method(refbar_filter_startswith), ATOM_GIMME},
        {"getcategories", as_method(refbar_getcategories), ATOM_CANT},
        {"scrolltocategory", as_method(refbar_scrolltocategory), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 100. 100.");
    add(c, "fontname", _sym_symbol, (long)offsetof(t_refbar, fontname));
    add(c, "selectedname", _sym_symbol, (long)offsetof(t_refbar, selectedname));
    add(c, "selecteditem", _sym_atom, (long)offsetof(t_refbar, selecteditem), 2);
    add(c, "scrollpos", _sym_float64, (long)offsetof(t_refbar, scrollpos));
    add(c, "objectname", _sym_symbol, (long)offsetof(t_refbar, objectname));
    add(c, "classnamespace", _sym_symbol, (long)offsetof(t_refbar, classnamespace));
    class_register(_sym_box, c);
    g_class = c;
}
