// The "obc_objectinfo" record (see objectinfo.h). The see-also lookup asks
// the file database whether a name is a vignette or a tutorial; the name
// goes into the query only as a quoted value, its quotes doubled, so no
// name can change what the query does.

#include "jpatcherlib/help/objectinfo.h"

#include "core/internal/callcast.h"
#include "kiv/mess.h"
#include "kiv/attrtable.h"
#include "kiv/registry.h"
#include "core/internal/methodtable.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/eventcontext.h"
#include "kiv/filedb.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Makes the small records that stand for documentation entries, settles what kind of document each
// one names, and opens that document. objectinfo_getseealsos turns a dictionary into a list of
// records, objectinfo_getseealso_docinfo sets each record's dragrole, and objectinfo_open later
// branches on that role. The class is registered once and kept in g_class, which objectinfo_new
// has filled on first use and objectinfo_cast compares against. The file database handle is shared
// as well, and is opened at the first lookup that needs it.
kivclass *g_class = nullptr;
object *g_db = nullptr;
bool g_db_tried = false;

symbol *objectinfo_getname(t_objectinfo *x, symbol **out)
{
    if (out)
        *out = objectinfo_title(x);
    return objectinfo_title(x);
}

symbol *objectinfo_getmsgname(t_objectinfo *x) { return objectinfo_title(x); }
symbol *objectinfo_refpagename(t_objectinfo *x) { return x->name; }

// A quote inside the text is written twice and the whole is wrapped in quotes, so it's becomes
// 'it''s'. The result already carries its outer quotes, which is why the query in db_has takes it
// with a bare %s.
std::string quoted(const char *text)
{
    std::string q = "'";
    for (const char *p = text; *p; ++p) {
        q += *p;
        if (*p == '\'')
            q += '\'';
    }
    return q + "'";
}

// Needs a non-null g_db. A failed query or a missing result counts as not found; a result that
// gets counted is freed here before returning.
bool db_has(const char *name, const char *kind)
{
    object *result = nullptr;
    if (db_query(g_db, &result, "SELECT _id FROM _things WHERE _name = %s AND _kind = '%s'",
                 quoted(name).c_str(), kind) != 0 ||
        !result)
        return false;
    const bool found = db_result_numrecords(result) > 0;
    object_free(result);
    return found;
}

// Made by name: (name, class name space).
void *objectinfo_classnew(symbol *, long argc, atom *argv)
{
    return objectinfo_new(argc > 0 ? atom_getsym(argv) : nullptr,
                          argc > 1 ? atom_getsym(argv + 1) : nullptr);
}

void add_symbol_attr(kivclass *c, const char *name, long offset)
{
    class_addattr(c, (object *)attr_offset_new(name, _sym_symbol, 0, nullptr, nullptr, offset));
}

}  // namespace

void objectinfo_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("obc_objectinfo", as_method(objectinfo_classnew), nullptr,
                            sizeof(t_objectinfo), nullptr, ATOM_GIMME, 0);
    const class_methodentry messages[] = {
        {"getname", as_method(objectinfo_getname), ATOM_CANT},
        {"getmsgname", as_method(objectinfo_getmsgname), ATOM_CANT},
        {"refpagename", as_method(objectinfo_refpagename), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_symbol_attr(c, "name", (long)offsetof(t_objectinfo, name));
    add_symbol_attr(c, "dragrole", (long)offsetof(t_objectinfo, dragrole));
    add_symbol_attr(c, "digest", (long)offsetof(t_objectinfo, digest));
    add_symbol_attr(c, "alias", (long)offsetof(t_objectinfo, alias));
    class_register(_sym_nobox, c);
    // Set last, after registration; once it is non-null, later calls return at once.
    g_class = c;
}

t_objectinfo *objectinfo_new(symbol *name, symbol *classnamespace)
{
    if (!g_class)
        objectinfo_initclass();  // the class joins on first use
    auto *x = g_class ? (t_objectinfo *)object_alloc(g_class) : nullptr;
    if (!x)
        return nullptr;
    // The name is never left null, because objectinfo_getseealso_docinfo and objectinfo_open read
    // name->name without a test. An empty name space falls back to box just as a null one does.
    x->name = name ? name : _sym_nothing;
    x->classnamespace = classnamespace && *classnamespace->name ? classnamespace : _sym_box;
    x->dragrole = _sym_nothing;
    x->digest = nullptr;
    x->alias = nullptr;
    x->marked = 0;
    return x;
}

t_objectinfo *objectinfo_cast(object *o)
{
    // Before the class is registered nothing passes. o must be null or a live object, since its
    // class is read.
    return o && g_class && object_class(o) == g_class ? (t_objectinfo *)o : nullptr;
}

symbol *objectinfo_title(t_objectinfo *x) { return x->alias ? x->alias : x->name; }

// Null means there was no digest, the empty symbol that it was one of the two placeholders. The
// whole string has to match, so a longer text containing TEXT HERE comes back unchanged.
symbol *objectinfo_usable_digest(symbol *digest)
{
    if (!digest)
        return nullptr;
    if (!strcmp(digest->name, "TEXT HERE") || !strcmp(digest->name, "TEXT_HERE"))
        return _sym_nothing;
    return digest;
}

void objectinfo_getseealso_docinfo(t_objectinfo *x)
{
    // The match is case-sensitive and skips the database: chapter2 is a tutorial at once, Chapter2
    // goes on to the lookup.
    if (strstr(x->name->name, "chapter")) {
        x->dragrole = _sym_tutorial;
        return;
    }
    if (!g_db_tried) {
        // Set before the open, so a database that fails to open is not tried again for every
        // record.
        g_db_tried = true;
        if (db_open(S("__kivdb__"), nullptr, &g_db) != 0)
            g_db = nullptr;
    }
    // Without a database the role is the empty symbol, for which objectinfo_open does nothing.
    // Otherwise vignette is asked first, so a name stored under both kinds is a vignette and one
    // stored under neither is an object.
    if (!g_db)
        x->dragrole = _sym_nothing;
    else if (db_has(x->name->name, "vignette"))
        x->dragrole = _sym_vignette;
    else
        x->dragrole = db_has(x->name->name, "tutorial") ? _sym_tutorial : _sym_object;
}

t_linklist *objectinfo_getseealsos(t_dictionary *seealsos)
{
    long count = 0;
    symbol **keys = nullptr;
    if (!seealsos || dictionary_getkeys_ordered(seealsos, &count, &keys) != 0 || count == 0) {
        sysmem_freeptr(keys);
        return nullptr;
    }
    t_linklist *list = linklist_new();
    for (long i = 0; i < count; i++) {
        t_objectinfo *record = objectinfo_new(keys[i], _sym_box);
        if (!record)
            continue;
        object *entry = nullptr;
        symbol *sym = nullptr;
        if (dictionary_entryisdictionary(seealsos, keys[i]) &&
            dictionary_getdictionary(seealsos, keys[i], &entry) == 0) {
            dictionary_getsym((t_dictionary *)entry, _sym_digest, &sym);
            record->digest = objectinfo_usable_digest(sym);
        } else if (dictionary_getsym(seealsos, keys[i], &sym) == 0 && sym) {
            record->alias = sym;
        }
        objectinfo_getseealso_docinfo(record);
        linklist_append(list, record);
    }
    sysmem_freeptr(keys);
    return list;
}

void objectinfo_open(t_objectinfo *x)
{
    if (!x)
        return;
    // A null role reads as an empty kind, which matches no branch.
    const std::string kind = x->dragrole ? x->dragrole->name : "";
    if (kind == "tutorial" || kind == "vignette") {
        // The name is cut to 511 bytes before the suffix is added; a tutorial named intro gives
        // intro.kivtut.xml.
        std::string file = std::string(x->name->name).substr(0, 511);
        file += kind == "tutorial" ? ".kivtut.xml" : ".kivvig.xml";
        if (object *kiv = _sym_kiv->thing) {
            atom a;
            atom_setsym(&a, S(file.c_str()));
            object_method_typed(kiv, _sym_showdoc, 1, &a, nullptr);
        }
    } else if (kind == "object") {
        // Only a context that did begin is ended, keeping the calls paired. The title is used
        // here, so an alias decides which help opens, whereas the branch above goes by the
        // record's name.
        const bool context = eventcontext_begin(EVENTCONTEXT_CLASS_REFERENCE, 0, 0, &x->ob);
        classname_openhelp(objectinfo_title(x)->name);
        if (context)
            eventcontext_end();
    }
}
