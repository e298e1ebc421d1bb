// Object-name completion: the object box's answers to the completion popup.
// Which word the cursor is in, the box text with its class word replaced,
// and the candidates: the classes of the patcher's own name space, and in
// the "box" name space also the file database (which answers nothing until
// it exists). Class information comes from the reference service, which has
// none in this system, so those answers are empty. Main thread only.

#include "jpatcherlib/document/jpatcher_services.h"
#include "kiv/commonsyms.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/filedb.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Completion stops collecting class names past this many.
constexpr size_t kMaxCandidates = 1024;

// The query texts of the file database; "%s" is the escaped typed text.
const char *const kQueries[] = {
    /* Q1 */ "@_name %s%% @_kind object  @_status \"\"    @select _name _kind    @distinct 1",
    /* Q2 */ "@_name %s%% @_kind patcher @_status \"\" @_tags %%abstraction%% ",
    /* Q3 */ "@_name %%.%s%% @_kind object  @_status \"\"    @select _name _kind    @distinct 1",
    /* Q4 */ "@_name %%.%s%% @_kind object  @_status \"\"    @select _name _kind    @distinct 1",
    /* Q5 */ "@_name %%%s%% @_kind object  @_status \"\"    @select _name _kind    @distinct 1",
    /* Q6 */ "@_desc %%%s%% @_kind object  @_status \"\"",
    /* Q7 */ "@_desc %%%s%% @_kind patcher @_status \"\" @_tags %%abstraction%%",
    /* Q8 */ "@_tags %%%s%% @_kind object  @_status \"\"    @select _name _kind    @distinct 1",
    /* Q9 */ "@_tags %%%s%% %%abstraction%% @_kind patcher @_status \"\"",
    /* Q10 */ "@_name %%%s%% @_kind patcher @_status \"\" @_tags %%abstraction%% ",
};

symbol *box_namespace(object *box)
{
    object *patcher = box ? jbox_get_patcher(box) : nullptr;
    static symbol *const classnamespace = gensym("classnamespace");
    symbol *ns = patcher ? object_attr_getsym(patcher, classnamespace) : nullptr;
    return ns && *ns->name ? ns : _sym_box;
}

// The lists a query collects into, kept between queries so that a key
// press allocates only the two arrays it hands back. A query made while
// another is collecting (nothing does so now) gets lists of its own.
struct Scratch {
    std::vector<symbol *> names, found, kind;
    bool busy = false;
};

class ScratchLease
{
public:
    ScratchLease() : shared(scratch()), lists(shared.busy ? own : shared)
    {
        lists.names.clear();
        lists.found.clear();
        lists.kind.clear();
        leased = !shared.busy;
        shared.busy = true;
    }
    ~ScratchLease()
    {
        if (leased)
            shared.busy = false;
    }
    Scratch *operator->() { return &lists; }

private:
    static Scratch &scratch()
    {
        static Scratch s;
        return s;
    }
    Scratch &shared;
    Scratch own;
    Scratch &lists;
    bool leased;
};

void answer(const std::vector<symbol *> &names, const std::vector<symbol *> &kinds, long *count,
            symbol ***out_names, symbol ***out_kinds)
{
    if (names.empty())
        return;
    symbol **n = (symbol **)sysmem_newptr((long)(names.size() * sizeof(symbol *)));
    symbol **k = (symbol **)sysmem_newptr((long)(kinds.size() * sizeof(symbol *)));
    if (!n || !k) {
        sysmem_freeptr(n);
        sysmem_freeptr(k);
        return;
    }
    std::copy(names.begin(), names.end(), n);
    std::copy(kinds.begin(), kinds.end(), k);
    if (count)
        *count = (long)names.size();
    if (out_names)
        *out_names = n;
    else
        sysmem_freeptr(n);
    if (out_kinds)
        *out_kinds = k;
    else
        sysmem_freeptr(k);
}

// The class names of one name space in byte order, kept between key
// presses: a key asks for a range of it, not for the name space's keys sorted
// anew. The index is made again when a class joined or left a name space
// through the registry since it was made (counting the table on every key
// would cost more than the search), or when a name it offers is no longer
// there (taken out of the table by hand).
// "within" keeps the names holding the last word typed anywhere, so that a
// longer word only narrows it.
struct NameIndex {
    t_hashtab *classes = nullptr;
    long changes = -1;
    std::vector<symbol *> sorted;
    std::string within_word;
    std::vector<symbol *> within;
};

bool name_before(const symbol *a, const char *b) { return strcmp(a->name, b) < 0; }

NameIndex &name_index(symbol *ns, t_hashtab *classes)
{
    static std::unordered_map<symbol *, NameIndex> indexes;
    NameIndex &ix = indexes[ns];
    const long changes = classreg_changes();
    if (ix.classes == classes && ix.changes == changes)
        return ix;
    ix = NameIndex();
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(classes, &n, &keys) != 0)
        return ix;
    ix.sorted.assign(keys, keys + n);
    sysmem_freeptr(keys);
    std::sort(ix.sorted.begin(), ix.sorted.end(),
              [](const symbol *a, const symbol *b) { return strcmp(a->name, b->name) < 0; });
    ix.classes = classes;
    ix.changes = changes;
    return ix;
}

// The names of the index beginning with text, in order.
void prefixed(const NameIndex &ix, const char *text, std::vector<symbol *> &out)
{
    const size_t typed = strlen(text);
    for (auto it = std::lower_bound(ix.sorted.begin(), ix.sorted.end(), text, name_before);
         it != ix.sorted.end() && out.size() < kMaxCandidates && !strncmp((*it)->name, text, typed);
         ++it)
        out.push_back(*it);
}

// The names of the index holding text anywhere but at the start, in order;
// from the names holding a shorter start of text when those are kept.
void holding(NameIndex &ix, const char *text, std::vector<symbol *> &out)
{
    const size_t typed = strlen(text);
    const bool narrows = !ix.within_word.empty() && ix.within_word.size() <= typed &&
                         !strncmp(text, ix.within_word.c_str(), ix.within_word.size());
    std::vector<symbol *> within;
    for (symbol *name : narrows ? ix.within : ix.sorted)
        if (strstr(name->name, text))
            within.push_back(name);
    ix.within = std::move(within);
    ix.within_word = text;
    for (symbol *name : ix.within) {
        if (out.size() >= kMaxCandidates)
            break;
        if (strncmp(name->name, text, typed))
            out.push_back(name);
    }
}

void class_candidates(symbol *ns, const char *text, long mode, std::vector<symbol *> &names,
                      std::vector<symbol *> &found, std::vector<symbol *> &kind)
{
    // Mode 2 matches the class information's digest, which no class has
    // here.
    if (mode != 0 && (mode != 1 || strlen(text) < 2))
        return;
    t_hashtab *classes = class_namespace_fromsym(ns);
    if (!classes)
        return;
    for (int attempt = 0; attempt < 2; attempt++) {
        NameIndex &ix = name_index(ns, classes);
        names.clear();
        if (mode == 0)
            prefixed(ix, text, names);
        else
            holding(ix, text, names);
        object *cls = nullptr;
        const bool current = std::all_of(names.begin(), names.end(), [&](symbol *name) {
            return hashtab_lookup(classes, name, &cls) == 0;
        });
        if (!current && attempt == 0) {
            ix.changes = -1;
            continue;
        }
        if (current) {
            found.insert(found.end(), names.begin(), names.end());
        } else {
            for (symbol *name : names)
                if (hashtab_lookup(classes, name, &cls) == 0)
                    found.push_back(name);
        }
        kind.resize(found.size(), _sym_object);
        return;
    }
}

// The query dictionary of a text with the typed text in place of its "%s".
// The typed text goes into the values after the text is parsed, so that
// spaces, quotes or "@" in it can never add or change keys.
t_dictionary *make_query(const char *format, const char *typed)
{
    const char *marker = "kivcompletiontext";
    t_dictionary *d = dictionary_sprintf(format, marker);
    if (!d)
        return nullptr;
    long n = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    for (long i = 0; i < n; i++) {
        long count = 0;
        atom *values = nullptr;
        if (dictionary_getatoms(d, keys[i], &count, &values) != 0)
            continue;
        std::vector<atom> replaced(values, values + count);
        bool changed = false;
        for (atom &a : replaced) {
            if (atom_gettype(&a) != ATOM_SYM)
                continue;
            std::string text = atom_getsym(&a)->name;
            size_t at = text.find(marker);
            if (at == std::string::npos)
                continue;
            text.replace(at, strlen(marker), typed);
            atom_setsym(&a, gensym(text.c_str()));
            changed = true;
        }
        if (changed) {
            dictionary_deleteentry(d, keys[i]);
            dictionary_appendatoms(d, keys[i], (long)replaced.size(), replaced.data());
        }
    }
    if (keys)
        dictionary_freekeys(d, n, keys);
    return d;
}

std::vector<int> queries_for(long mode, size_t escaped_length)
{
    switch (mode) {
    case 0:
        return {1, 2};
    case 1:
        return {3};
    case 2:
        return {4, 5, 6, 7, 8, 9};
    case 3: {
        std::vector<int> q = escaped_length >= 2 ? std::vector<int>{5, 10} : std::vector<int>{1, 2};
        if (escaped_length > 2)
            q.insert(q.end(), {8, 9, 6, 7});
        return q;
    }
    default:
        return {};
    }
}

void database_candidates(const char *text, long mode, std::vector<symbol *> &found,
                         std::vector<symbol *> &kind)
{
    // Without a database handle every query answers nothing; making the
    // query dictionaries would cost a key press more than the class search.
    if (!kivdb_getdb())
        return;
    char *escaped = sql_escapelike(text);
    if (!escaped)
        return;
    std::vector<int> which = queries_for(mode, strlen(escaped));
    for (int q : which) {
        t_dictionary *query = make_query(kQueries[q - 1], escaped);
        if (!query)
            continue;
        t_dictionary *result = nullptr;
        long err = mode == 1 ? kivdb_search(query, &result)
                             : kivdb_querydictionary(query, (void **)&result);
        object_free(query);
        if (err || !result)
            continue;
        long n = 0;
        atom *rows = nullptr;
        dictionary_getatoms(result, gensym("results"), &n, &rows);
        for (long i = 0; i < n; i++) {
            if (atom_gettype(rows + i) != ATOM_OBJ)
                continue;
            t_dictionary *row = (t_dictionary *)atom_getobj(rows + i);
            symbol *name = nullptr, *k = nullptr;
            if (dictionary_getsym(row, gensym("_name"), &name) != 0 ||
                dictionary_getsym(row, gensym("_kind"), &k) != 0)
                continue;
            if (mode != 0 && !strncmp(name->name, text, strlen(text)))
                continue;
            if (std::find(found.begin(), found.end(), name) != found.end())
                continue;
            found.push_back(name);
            kind.push_back(k);
        }
        object_free(result);
    }
    sysmem_freeptr(escaped);
}

long tokenmode_msg(object *box, const char *text, long cursor, long *start)
{
    return jnewobj_tokenmode(box, text, cursor, start);
}

void replacenametext_msg(object *box, symbol *name, const char *text, long ignored, char **newtext,
                         long *selstart, long *selend)
{
    jnewobj_replacenametext(box, name, text, ignored, newtext, selstart, selend);
}

void query_msg(object *box, const char *text, long mode, long *count, symbol ***names,
               symbol ***kinds, t_hashtab **history)
{
    jnewobj_autocompletion_query(box, text, mode, count, names, kinds, history);
}

void getdescription_msg(object *, symbol *, long, char **text)
{
    if (text)
        *text = nullptr;
}

void getnametextandicon_msg(object *, symbol *, symbol *, char **digest, void **icon)
{
    if (digest)
        *digest = nullptr;
    if (icon)
        *icon = nullptr;
}

void getinfo_msg(object *, symbol *, long *count, void **records)
{
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
}

}  // namespace

void jpatcher_complete_initclass(kivclass *c)
{
    class_addmethod(c, as_method(tokenmode_msg), "tokenmode", ATOM_CANT, 0);
    class_addmethod(c, as_method(replacenametext_msg), "replacenametext", ATOM_CANT, 0);
    class_addmethod(c, as_method(query_msg), "autocompletion_query", ATOM_CANT, 0);
    class_addmethod(c, as_method(getdescription_msg), "getdescription", ATOM_CANT, 0);
    class_addmethod(c, as_method(getnametextandicon_msg), "getnametextandicon", ATOM_CANT, 0);
    class_addmethod(c, as_method(getinfo_msg), "getargumentinfo", ATOM_CANT, 0);
    class_addmethod(c, as_method(getinfo_msg), "getattributeinfo", ATOM_CANT, 0);
}

KIV_EXPORT long jnewobj_tokenmode(object *, const char *text, long cursor, long *tokenstart)
{
    if (!text)
        text = "";
    long start = 0;
    while (text[start] == ' ')
        start++;
    if (tokenstart)
        *tokenstart = start;
    const char *space = strchr(text + start, ' ');
    if (!space || space - text > cursor)
        return 0;
    for (const char *word = space; *word;) {
        while (*word == ' ')
            word++;
        if (*word == '@')
            return 2;
        while (*word && *word != ' ')
            word++;
    }
    return 1;
}

KIV_EXPORT void jnewobj_replacenametext(object *, symbol *name, const char *text, long,
                                        char **newtext, long *selstart, long *selend)
{
    std::string result = name ? name->name : "";
    long length = (long)result.size();
    if (text) {
        const char *rest = text;
        while (*rest == ' ')
            rest++;
        if (const char *space = strchr(rest, ' '))
            result += space;
    }
    if (newtext) {
        *newtext = (char *)sysmem_newptr((long)result.size() + 1);
        if (*newtext)
            memcpy(*newtext, result.c_str(), result.size() + 1);
    }
    if (selstart)
        *selstart = length;
    if (selend)
        *selend = length;
}

KIV_EXPORT void jnewobj_autocompletion_query(object *box, const char *text, long mode, long *count,
                                             symbol ***names, symbol ***kinds, t_hashtab **history)
{
    if (history)
        *history = nullptr;
    if (count)
        *count = 0;
    // The classes the system knows come first; in the "box" name space the
    // file database adds its abstractions and descriptions after them.
    symbol *ns = box_namespace(box);
    ScratchLease lists;
    class_candidates(ns, text ? text : "", mode, lists->names, lists->found, lists->kind);
    if (ns == _sym_box)
        database_candidates(text ? text : "", mode, lists->found, lists->kind);
    answer(lists->found, lists->kind, count, names, kinds);
}
