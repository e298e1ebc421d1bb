// Category owners that list their rows themselves rather than through SQL:
// the code generator's operators of the DSP and matrix domains (the classes
// of the domain's name space, in the tabs of its operator dictionary) and
// the user's collections (a file list's names, or what a saved search finds
// now). A change to the collections takes effect once the browser closed.
// Main thread only.

#include "kiv/categoryowner.h"

#include "core/filedb/collections.h"
#include "core/filedb/ownerbase.h"
#include "core/filedb/searchterm.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/filedb.h"
#include "kiv/hashtab.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// kind_name reads these rows and compares extension with the end of a lowercased file name, so a
// row with capitals in its extension would not match.
struct kind_row {
    const char *extension, *kind, *type;
};

// The first matching row wins. Where one extension ends with another, the longer has to come
// first: with ".b" ahead of ".a.b", a file "x.a.b" would get the kind of ".b".
const kind_row kKinds[] = {
#include "core/filedb/kinds_table.inc"
};

// These values index both kListOwners and g_classes, so their order has to match the table's, and
// a new value needs a row there and a larger g_classes.
enum list_kind { LIST_OPS_DSP, LIST_OPS_RVL, LIST_COLLECTIONS };

// The domain is the symbol name under which an operator owner finds both its classes and its
// operator dictionary; message prefixes its console error. Collections use neither.
struct list_owner_def {
    const char *classname, *key, *label, *description, *domain, *message;
};

const list_owner_def kListOwners[] = {
    {"morlop_dsp_categoryowner", "browsemorlop_dsp", "Operators", "Morl DSP Operators", "dsp.morl",
     "morlop_dsp"},
    {"morlop_rvl_categoryowner", "browsemorlop_rvl", "Operators", "Morl Ravln Operators",
     "rvl.morl", "morlop_rvl"},
    {"collections_categoryowner", "browsecollections", "Collections", "collections", "", ""},
};

struct list_state {
    // Filled once by owner_finalize and then served to queries that name no known category.
    std::vector<std::string> all;                 // every operator, sorted
    // Positions matter: owner_oucdictionary turns a tab number into an index here, so this order
    // must be the order of the tabs shown.
    std::vector<symbol *> tabs;                   // operator categories, or collection names
    // For collections the two run in step, one path (perhaps empty) for each name. For operators
    // paths stays empty, so it may be indexed only for collections.
    std::vector<std::string> names, paths;        // the current rows
    symbol *text = nullptr, *category = nullptr;  // the current query
    // A collection change seen before closed is set only raises reset_pending; owner_close then
    // carries out the reset.
    bool closed = false, reset_pending = false;
};

// The object comes from object_alloc by a cast, with no C++ constructor run, so the vectors and
// strings live behind state, which owner_new creates and owner_free deletes. The char arrays back
// the text handed to the browser, and the next call of the same method overwrites them.
struct t_list_owner {
    owner_attrs a;
    list_kind which;
    list_state *state;
    char name[512];
    char details[1024];
    char field0[1024];
    char field1[2048];
};

kivclass *g_classes[3];

// A name the query keeps: any for no text; else one that starts with the
// text, or holds it when the text has three characters or more.
bool kept(const std::string &name, const std::string &text)
{
    // The comparison is byte for byte, so a caller that wants case ignored must lowercase both
    // sides. For example, "ab" keeps "abs" but not "slab", while "lab" has three characters and
    // does keep "slab".
    if (text.empty() || name.compare(0, text.size(), text) == 0)
        return true;
    return text.size() >= 3 && name.find(text) != std::string::npos;
}

// Looks the dictionary up anew on each call instead of keeping a pointer. The class check guards
// the cast, since the symbol could be bound to another object. On null the callers go on with no
// tabs or no rows.
t_dictionary *operator_dictionary(t_list_owner *x)
{
    object *thing = gensym(kListOwners[x->which].domain)->thing;
    if (thing && object_classname(thing) == _sym_dictionary)
        return (t_dictionary *)thing;
    error("%s can't get operator dictionary", kListOwners[x->which].message);
    return nullptr;
}

std::vector<symbol *> keys_of(t_dictionary *d)
{
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    // The symbol pointers are copied out first because the key array is given back just below.
    std::vector<symbol *> out(keys, keys + count);
    if (keys)
        dictionary_freekeys(d, count, keys);
    return out;
}

// One instance per kind, because the constructor's arguments don't tell which class is being made;
// K does.
template <list_kind K> void *owner_new(symbol *, symbol *)
{
    auto *x = (t_list_owner *)object_alloc(g_classes[K]);
    if (!x)
        return nullptr;
    ownerbase_setattrs(&x->a, 20, 40, kListOwners[K].label, kListOwners[K].description, "", "", 0);
    x->which = K;
    x->state = new list_state;
    // Attaching to the manager is what lets its changes reach owner_notify. If no manager is bound
    // at this moment, the owner is simply left unattached.
    if (K == LIST_COLLECTIONS)
        if (object *manager = gensym("##collectionmanager##")->thing)
            object_attach_byptr(x, manager);
    return x;
}

void owner_free(t_list_owner *x) { delete x->state; }

// A null statement tells that there is no SQL to run; the rows are built in owner_query and
// fetched through owner_results and owner_nthresult.
void *owner_basequery(t_list_owner *, long, char **sql)
{
    if (sql)
        *sql = nullptr;
    return nullptr;
}

void owner_baseresult(t_list_owner *, long, long, long, char **) {}

// Gathers the slow-changing lists once. The finalized flag makes later calls return at once until
// collections_reset clears it, so owner_query and owner_filtertab depend on this having run.
void owner_finalize(t_list_owner *x)
{
    list_state *s = x->state;
    if (x->a.finalized)
        return;
    if (x->which == LIST_COLLECTIONS) {
        object *names = nullptr;
        s->tabs.clear();
        if (collection_getallnames(&names, 5) == 0 && names) {
            long n = 0;
            atom *atoms = nullptr;
            atomarray_getatoms((t_atomarray *)names, &n, &atoms);
            for (long i = 0; i < n; ++i)
                s->tabs.push_back(atom_getsym(atoms + i));
            // Only the array goes; the symbols taken from it stay in tabs.
            object_free(names);
        }
    } else {
        s->all.clear();
        if (t_hashtab *classes = class_namespace_fromsym(gensym(kListOwners[x->which].domain))) {
            long n = 0;
            symbol **keys = nullptr;
            hashtab_getkeys(classes, &n, &keys);
            for (long i = 0; i < n; ++i)
                if (strcmp(keys[i]->name, "newobj") != 0)
                    s->all.push_back(keys[i]->name);
            if (keys)
                sysmem_freeptr(keys);
        }
        // The hash table gives its keys in no useful order. The sort is by bytes, so capitals come
        // before small letters.
        std::sort(s->all.begin(), s->all.end());
    }
    x->a.finalized = 1;
}

// Builds the tab bar in a new dictionary left to the caller. Collections use the names
// owner_finalize gathered, whereas the operators' categories are read again here on each call.
void owner_filtertab(t_list_owner *x, t_dictionary **out)
{
    if (!out)
        return;
    std::vector<std::string> labels;
    if (x->which == LIST_COLLECTIONS) {
        // One tab a collection, no "All".
        std::vector<atom> tabs;
        for (symbol *name : x->state->tabs) {
            t_dictionary *tab = dictionary_new();
            dictionary_appendsym(tab, _sym_label, name);
            tabs.emplace_back();
            atom_setobj(&tabs.back(), tab);
        }
        *out = dictionary_new();
        dictionary_appendatoms(*out, gensym("tabs"), (long)tabs.size(), tabs.data());
        dictionary_appendlong(*out, gensym("defaultvalue"), 0);
        return;
    }
    x->state->tabs.clear();
    if (t_dictionary *ops = operator_dictionary(x))
        x->state->tabs = keys_of(ops);
    for (symbol *key : x->state->tabs)
        labels.push_back(key->name);
    *out = ownerbase_tabs(labels, nullptr);
}

void owner_oucdictionary(t_list_owner *x, long tab, long, t_dictionary **out)
{
    if (!out)
        return;
    *out = dictionary_new();
    // The collections' tabs count from 0; the operators' from 1, after "All".
    long index = x->which == LIST_COLLECTIONS ? tab : tab - 1;
    // For operators, tab 0 gives index -1 and the dictionary stays empty, which means no category;
    // tab 1 gives index 0, the first category. A tab past the end also adds nothing.
    if (index >= 0 && index < (long)x->state->tabs.size())
        dictionary_appendstring(*out, _sym_category, x->state->tabs[(size_t)index]->name);
}

// Fills names and paths from the chosen collection. With no category or no such collection it
// returns early, leaving the rows as owner_query cleared them: empty.
void collection_rows(t_list_owner *x)
{
    list_state *s = x->state;
    object *c = s->category ? collection_getnamed(s->category, 5) : nullptr;
    if (!c)
        return;
    symbol *type = (symbol *)object_method(c, _sym_gettype);
    auto *contents = (t_atomarray *)object_method(c, gensym("getcontents"));
    long n = 0;
    atom *atoms = nullptr;
    if (contents)
        atomarray_getatoms(contents, &n, &atoms);
    // Text and names are both lowercased and cut to 511 bytes before kept compares them, so case
    // doesn't count here.
    std::string text =
        searchterm_lowercase(std::string(s->text ? s->text->name : "").substr(0, 511));
    // Only the comparison uses the lowercased name; the row keeps its own spelling. Both vectors
    // grow together here, with an empty string for a null path, which keeps their indexes matched.
    auto add = [&](const char *name, const char *path) {
        if (kept(searchterm_lowercase(std::string(name).substr(0, 511)), text)) {
            s->names.push_back(name);
            s->paths.push_back(path ? path : "");
        }
    };
    // A file list may hold names as symbols or as string objects; other atoms are skipped. The
    // path is left empty, so opening such a row goes straight to the search by name.
    if (type == gensym("filelist")) {
        for (long i = 0; i < n; ++i) {
            if (atom_gettype(atoms + i) == ATOM_SYM)
                add(atom_getsym(atoms + i)->name, "");
            else if (atom_gettype(atoms + i) == ATOM_OBJ && atom_getobj(atoms + i) &&
                     object_classname(atom_getobj(atoms + i)) == _sym_string)
                add(string_getptr((t_string *)atom_getobj(atoms + i)), "");
        }
    } else if (type == _sym_query) {
        // A saved search is run again for each query, and its hits pass through the same text
        // filter by way of add.
        collection_searchrows(n, atoms, add);
    }
    // The rows hold their own copies of the text by now, so the contents and the collection can
    // both be released.
    if (contents)
        object_free(contents);
    object_free(c);
}

void *owner_query(t_list_owner *x, symbol *text, t_dictionary *selection, char **sql)
{
    list_state *s = x->state;
    s->text = text;
    // The category is dereferenced below without a null check, so the fallback has to be a real
    // symbol.
    s->category = ownerbase_selection(selection, "category", _sym_nothing);
    s->names.clear();
    s->paths.clear();
    if (x->which == LIST_COLLECTIONS) {
        collection_rows(x);
    } else if (t_dictionary *ops = operator_dictionary(x)) {
        std::vector<std::string> candidates;
        // A category the dictionary doesn't know is treated like none and lists all operators. A
        // known one keeps the dictionary's order instead of the sorted one.
        if (*s->category->name && dictionary_hasentry(ops, s->category)) {
            object *members = nullptr;
            if (dictionary_getdictionary(ops, s->category, &members) == 0 && members)
                for (symbol *key : keys_of((t_dictionary *)members))
                    candidates.push_back(key->name);
        } else {
            candidates = s->all;
        }
        // Operator names are compared as written, so unlike in collections, case counts.
        for (const std::string &name : candidates)
            if (kept(name, text ? text->name : ""))
                s->names.push_back(name);
    }
    if (sql)
        *sql = nullptr;
    return nullptr;
}

void owner_results(t_list_owner *x, long *count, long *fields)
{
    if (count)
        *count = (long)x->state->names.size();
    // A collection row has two fields, name and path; an operator row has the name alone.
    // owner_nthresult must fill just as many.
    if (fields)
        *fields = x->which == LIST_COLLECTIONS ? 2 : 1;
}

void owner_nthresult(t_list_owner *x, long row, char **fields)
{
    list_state *s = x->state;
    // A row out of range leaves the caller's fields untouched.
    if (row < 0 || row >= (long)s->names.size() || !fields)
        return;
    fields[0] = ownerbase_copy(x->field0, sizeof x->field0, s->names[(size_t)row]);
    if (x->which == LIST_COLLECTIONS)
        fields[1] = ownerbase_copy(x->field1, sizeof x->field1, s->paths[(size_t)row]);
}

const char *kind_name(const char *file)
{
    std::string name = searchterm_lowercase(file ? file : "");
    for (const kind_row &row : kKinds) {
        size_t n = strlen(row.extension);
        // The name must be longer than the extension, so a file called just ".abc" doesn't match
        // ".abc". With a name of 10 characters and an extension of 4, the comparison starts at
        // position 6.
        if (name.size() > n && name.compare(name.size() - n, n, row.extension) == 0)
            return row.kind;
    }
    return "textfile";
}

void owner_filter(t_list_owner *x, long, long count, char **fields, t_dictionary *, char **display,
                  char *skip, t_dictionary **metadata, symbol **kind)
{
    const char *file = count > 0 && fields[0] ? fields[0] : "";
    bool collections = x->which == LIST_COLLECTIONS;
    if (display)
        *display = ownerbase_copy(x->name, sizeof x->name,
                                  collections ? std::string(file) : ownerbase_withoutsuffix(file));
    // No row is dropped at this stage, as owner_query has already applied the text filter.
    if (skip)
        *skip = 0;
    if (kind)
        *kind = gensym(collections ? kind_name(file) : "object");
    if (metadata) {
        *metadata = dictionary_new();
        if (collections)
            dictionary_appendstring(*metadata, _sym_path, count > 1 && fields[1] ? fields[1] : "");
    }
}

void owner_makedetails(t_list_owner *x, t_dictionary *item, char **text, char *mustfree)
{
    symbol *file = ownerbase_selection(item, "filename", _sym_nothing);
    // The details are markup, so the file name is escaped to keep characters such as "<" from
    // being read as tags.
    std::string details = "<b>" + ownerbase_markupescape(file->name) + "</b><br />";
    if (x->which == LIST_COLLECTIONS)
        details += kind_name(file->name);
    if (text)
        *text = ownerbase_copy(x->details, sizeof x->details, details);
    // The text lies in the owner's own buffer, so the caller must not free it.
    if (mustfree)
        *mustfree = 0;
}

void owner_getname(t_list_owner *, object *, long, symbol *file, symbol **out)
{
    if (out)
        *out = file;
}

// A collection row's menu has one item, Open: the file opens as File > Open
// opens it (a patcher in its window), found where the row says it lies, else
// by name on the search path.
void collections_getcontextmenu(t_list_owner *x, long row, long *count, symbol ***items)
{
    // Set before the checks, so a row that is refused gives an empty menu instead of a stale
    // count.
    if (count)
        *count = 0;
    if (!count || !items || row < 0 || row >= (long)x->state->names.size())
        return;
    *items = (symbol **)sysmem_newptr(sizeof(symbol *));
    (*items)[0] = gensym(str_tr("Open"));
    *count = 1;
}

void collections_contextmenu(t_list_owner *x, long row, long item)
{
    list_state *s = x->state;
    if (item != 0 || row < 0 || row >= (long)s->names.size())
        return;
    const std::string &file = s->names[(size_t)row], &folder = s->paths[(size_t)row];
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    bool found = false;
    if (!folder.empty()) {
        // The slash is added only where missing: "/a/b" and "/a/b/" both give "/a/b/x" for a file
        // "x".
        std::string full = folder + (folder.back() == '/' ? "" : "/") + file;
        found = path_frompathname(full.c_str(), &path, name) == 0 && path;
    }
    if (!found) {
        t_fourcc type = 0;
        // The name is copied afresh because the attempt above may have written to the buffer. If
        // the search finds nothing either, the call ends without opening anything.
        snprintf(name, sizeof name, "%s", file.c_str());
        found = locatefile_extended(name, &path, &type, nullptr, 0) == 0;
    }
    if (found)
        dropload(name, path);
}

// A double click on a document's row (a patcher, a help file, a project)
// opens it, as the row's Open does; `handled` stays 0 for any other row,
// which the browser places in the patcher instead.
void collections_itemdblclick(t_list_owner *x, long row, long *handled)
{
    if (handled)
        *handled = 0;
    if (row < 0 || row >= (long)x->state->names.size())
        return;
    const std::string kind = kind_name(x->state->names[(size_t)row].c_str());
    if (kind != "patcher" && kind != "helpfile" && kind != "project")
        return;
    // Item 0 is Open, the menu's one item, so both ways of opening share the same lookup.
    collections_contextmenu(x, row, 0);
    if (handled)
        *handled = 1;
}

// Clearing finalized makes the next owner_finalize read the collection names again. The rows of
// the last query are left as they are.
void collections_reset(t_list_owner *x)
{
    x->state->tabs.clear();
    x->state->reset_pending = false;
    x->a.finalized = 0;
}

void owner_close(t_list_owner *x)
{
    x->state->closed = true;
    if (x->state->reset_pending)
        collections_reset(x);
}

void owner_notify(t_list_owner *x, symbol *, symbol *, object *sender, void *data)
{
    // Notices from other senders, and those without data, are ignored.
    if (!sender || object_classname(sender) != gensym("collectionmanager") || !data)
        return;
    if (x->state->closed)
        collections_reset(x);
    else
        x->state->reset_pending = true;
}

template <list_kind K> void define_owner(void)
{
    std::vector<owner_message> messages = {{"makedetails", as_method(owner_makedetails)},
                                           {"filtertab", as_method(owner_filtertab)},
                                           {"ouc_dictionary", as_method(owner_oucdictionary)},
                                           {"basequery", as_method(owner_basequery)},
                                           {"baseresult", as_method(owner_baseresult)},
                                           {"finalize", as_method(owner_finalize)},
                                           {"query", as_method(owner_query)},
                                           {"results", as_method(owner_results)},
                                           {"nthresult", as_method(owner_nthresult)},
                                           {"filter", as_method(owner_filter)}};
    // Only collections get close and notify, so an operator owner keeps the list from its first
    // owner_finalize for as long as it lives.
    if (K == LIST_COLLECTIONS)
        messages.insert(messages.end(), {{"getname", as_method(owner_getname)},
                                         {"getcontextmenu", as_method(collections_getcontextmenu)},
                                         {"contextmenu", as_method(collections_contextmenu)},
                                         {"itemdblclick", as_method(collections_itemdblclick)},
                                         {"close", as_method(owner_close)},
                                         {"notify", as_method(owner_notify)}});
    g_classes[K] =
        ownerbase_makeclass(kListOwners[K].classname, sizeof(t_list_owner), as_method(owner_new<K>),
                            as_method(owner_free), messages, kListOwners[K].key);
}

}  // namespace

// Each call fills its own slot of g_classes, which owner_new reads, so this has to run before an
// owner of that kind is made.
void listowners_init(void)
{
    define_owner<LIST_OPS_DSP>();
    define_owner<LIST_OPS_RVL>();
    define_owner<LIST_COLLECTIONS>();
}
