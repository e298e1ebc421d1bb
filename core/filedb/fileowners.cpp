// Five categories of files in the file browser that share one shape: the
// plug-in owner (tabs by type description), the Morl DSP and Morl Ravlen
// owners (one "All" tab) and the Plenko and Tovel owners (tabs by clipping
// folder). Each lists files of its kinds by name, with the differences kept
// in one table. Main thread.

#include "kiv/categoryowner.h"

#include "core/filedb/ownerbase.h"
#include "core/filedb/searchterm.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/commonsyms.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The values double as indexes into kOwners and g_classes, so their order must match the order of
// the table's rows. A new kind needs a row at the same position and a larger g_classes.
enum owner_kind { OWNER_PLUGIN, OWNER_MORLDSP, OWNER_PLENKO, OWNER_TOVEL, OWNER_MORLRVL };

struct file_owner_def {
    const char *classname;
    const char *key;
    long rowheight, detailsheight;
    const char *label, *description, *omnistring, *kind;
    char multiselect;
    const char *basequery;  // null: no tabs beyond "All"
};

// Rows are initialised by position. The columns a base query selects, and their order, are a
// contract with owner_baseresult, which reads them by number: the plug-in row needs four, with the
// type third and its description fourth, while the clipping rows need the path first.
const file_owner_def kOwners[] = {
    {"plugin_categoryowner", "browser_plugin", 20, 40, "Plug-ins", "Plug-in files",
     "kind:audioplugin", "", 0,
     "SELECT _filename, _kind, _type, _typedesc FROM _things WHERE (_kind IS 'audioplugin' OR "
     "_kind IS 'kivfortarsk') AND _status = '' "},
    {"morldsp_categoryowner", "browsemorldsp", 20, 40, "Morl DSP", "Morl DSP files", "kind:morldsp",
     "", 0, nullptr},
    {"plenko_categoryowner", "browseplenko", 20, 60, "Plenko", "plenko", "package:plenko",
     "patcher", 1,
     "SELECT _path FROM _things WHERE _status = '' AND  _kind IS 'clipping' AND _package = "
     "'plenko' COLLATE NOCASE"},
    {"tovel_categoryowner", "browsetovel", 20, 60, "Tovel", "Tovel files", "package:tovel",
     "patcher", 1,
     "SELECT _path FROM _things WHERE _status = '' AND _kind IS 'clipping' AND _package = "
     "'Tovel' COLLATE NOCASE AND _filename LIKE 'tvl.%'"},
    {"morlrvl_categoryowner", "browsemorlrvl", 20, 40, "Morl Ravlen", "Morl Ravlen files",
     "kind:morlrvl", "", 0, nullptr},
};

// A clipping folder's condition: the path starts with or holds its name.
std::string folder_condition(const std::string &folder)
{
    // No chosen folder means no condition, so the clippings of all folders stay in the list.
    if (folder.empty())
        return "";
    // SQLite's LIKE has no escape character by default, so the escaped name works only together
    // with the ESCAPE clause that follows.
    std::string e = searchterm_likeescape(folder);
    return "AND (_path LIKE '" + e + "%' ESCAPE '\\' OR _path LIKE '%" + e + "%' ESCAPE '\\')";
}

// One struct serves all five classes, and `which` tells the shared methods apart. The two
// containers are held by pointer because object_alloc knows nothing of C++ constructors. The three
// buffers hold the texts handed out to callers, so an answer lasts only until the next call that
// fills the same buffer.
struct t_file_owner {
    owner_attrs a;
    owner_kind which;
    std::map<std::string, std::string> *found;  // tab name -> payload, in byte order
    std::vector<std::string> *tabs;
    char sql[4096];
    char name[512];
    char details[1024];
};

kivclass *g_classes[5];

// The constructor ignores its arguments, so the template parameter is what tells it which class it
// is making. define_owner must have filled g_classes[K] before the first object is made.
template <owner_kind K> void *owner_new(symbol *, symbol *)
{
    auto *x = (t_file_owner *)object_alloc(g_classes[K]);
    if (!x)
        return nullptr;
    const file_owner_def &d = kOwners[K];
    ownerbase_setattrs(&x->a, d.rowheight, d.detailsheight, d.label, d.description, d.omnistring,
                       d.kind, d.multiselect);
    x->which = K;
    if (K == OWNER_TOVEL)
        x->a.prefix = gensym(".tvl");  // the package's patches start "tvl."
    x->found = new std::map<std::string, std::string>;
    x->tabs = new std::vector<std::string>;
    return x;
}

// Frees just what owner_new allocated with new; the text buffers are part of the object itself.
void owner_free(t_file_owner *x)
{
    delete x->found;
    delete x->tabs;
}

// Answers the one query whose rows yield the tabs: n 0 gives the text, a later n gives null. The
// answer is also null once owner_finalize has run, and for an owner without a base query. The text
// shares x->sql with owner_query, so either call overwrites the other's answer.
void *owner_basequery(t_file_owner *x, long n, char **sql)
{
    const char *text = kOwners[x->which].basequery;
    char *answer =
        !x->a.finalized && n == 0 && text ? ownerbase_copy(x->sql, sizeof x->sql, text) : nullptr;
    if (sql)
        *sql = answer;
    return answer;
}

// Collects tab names from the base query's rows. Keying the map by name folds repeated rows into
// one tab. The Morl owners, which have no base query, match neither branch.
void owner_baseresult(t_file_owner *x, long, long, long count, char **fields)
{
    if (x->which == OWNER_PLUGIN && count >= 4) {
        // The first row of each type description fixes its tab.
        if (fields[3] && *fields[3] && !x->found->count(fields[3]))
            (*x->found)[fields[3]] = fields[2] ? fields[2] : "";
    } else if ((x->which == OWNER_PLENKO || x->which == OWNER_TOVEL) && count >= 1 && fields[0]) {
        // The tab is the last part of the path: "Root:/a/clippings/delays" gives "delays". A path
        // without a slash, or ending in one, gives no tab. Two folders with the same last part
        // share a tab.
        const char *slash = strrchr(fields[0], '/');
        if (slash && slash[1])
            (*x->found)[slash + 1] = slash + 1;
    }
}

void owner_finalize(t_file_owner *x)
{
    // Copies the map's keys into a vector so that a tab can be found by position. Clearing first
    // keeps a second call from listing the tabs twice. Byte order puts "Zeta" before "alpha".
    x->tabs->clear();
    for (const auto &entry : *x->found)
        x->tabs->push_back(entry.first);
    x->a.finalized = 1;
}

void owner_filtertab(t_file_owner *x, t_dictionary **out)
{
    if (out)
        *out = ownerbase_tabs(*x->tabs, nullptr);
}

void owner_oucdictionary(t_file_owner *x, long tab, long, t_dictionary **out)
{
    if (!out)
        return;
    *out = dictionary_new();
    // Tab numbers start at 1 here: tab 1 is (*tabs)[0]. For 0, or a number past the end, the
    // dictionary stays empty, and a selection without a category makes owner_query list every
    // folder or type.
    if (tab >= 1 && tab <= (long)x->tabs->size())
        dictionary_appendsym(*out, _sym_category, gensym((*x->tabs)[(size_t)tab - 1].c_str()));
}

// Builds the list query from the search text and the chosen category. The plug-in owner compares
// the category with the type description, the clipping owners with the folder, and the Morl owners
// ignore it. owner_filter reads the columns by number, so the file name must stay first, followed
// by the kind for plug-ins or the text for clippings.
void *owner_query(t_file_owner *x, symbol *text, t_dictionary *selection, char **sql)
{
    char name[1024];
    ownerbase_copy(name, sizeof name, categoryowner_likecondition("_filename", text, 0));
    symbol *category = ownerbase_selection(selection, "category", _sym_nothing);
    std::string c = category->name, statement;
    switch (x->which) {
    case OWNER_PLUGIN:
        statement = "SELECT _filename, _kind, _typedesc FROM _things WHERE (_kind IS "
                    "'audioplugin' OR _filename LIKE '%.akvd') " +
                    std::string(name) + " " +
                    (c.empty() ? "" : "AND _typedesc IS '" + searchterm_sqlquote(c) + "'") +
                    " AND _status = '' ORDER BY _filename COLLATE NOCASE";
        break;
    case OWNER_MORLDSP:
        statement = "SELECT _filename FROM _things WHERE _kind IS 'morldsp' " + std::string(name) +
                    " AND _status = '' ORDER BY _filename COLLATE NOCASE";
        break;
    case OWNER_PLENKO:
        statement = "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS "
                    "'clipping' AND _package = 'plenko' " +
                    std::string(name) + " " + folder_condition(c) +
                    " ORDER BY _filename COLLATE NOCASE";
        break;
    case OWNER_TOVEL:
        statement = "SELECT _filename, _text FROM _things WHERE _status = '' AND _kind IS "
                    "'clipping' AND _package = 'Tovel' COLLATE NOCASE " +
                    std::string(name) + " " + folder_condition(c) + " ORDER BY _filename ASC";
        break;
    case OWNER_MORLRVL:
        statement = "SELECT _filename FROM _things WHERE _kind IS 'morlrvl' " + std::string(name) +
                    " AND _status = '' ORDER BY _filename COLLATE NOCASE";
        break;
    }
    char *answer = ownerbase_copy(x->sql, sizeof x->sql, statement);
    if (sql)
        *sql = answer;
    return answer;
}

// Turns one row of owner_query into what the browser shows: a display name, a kind, and for
// clippings the metadata that owner_makedetails later looks in for a description.
void owner_filter(t_file_owner *x, long, long count, char **fields, t_dictionary *, char **display,
                  char *skip, t_dictionary **metadata, symbol **kind)
{
    const char *file = count > 0 && fields[0] ? fields[0] : "";
    std::string shown = ownerbase_withoutsuffix(file);
    // This default holds for the two Morl owners; the branches below replace it for plug-ins and
    // clippings.
    symbol *k = gensym(x->which == OWNER_MORLRVL ? "morlrvl" : "morldsp");
    bool clipping = x->which == OWNER_PLENKO || x->which == OWNER_TOVEL;
    if (x->which == OWNER_PLUGIN) {
        k = gensym(count > 1 && fields[1] ? fields[1] : "");
    } else if (clipping) {
        shown = file;
        if (x->which == OWNER_TOVEL) {
            // Only the package's own "tvl." patches, shown without the mark.
            size_t mark = shown.find("tvl.");
            if (mark == std::string::npos) {
                // A skipped row returns here with only the skip flag written; display, kind and
                // metadata keep whatever the caller had in them.
                if (skip)
                    *skip = 1;
                return;
            }
            // The mark is cut only at the very start: "tvl.delay.kivpat" loses four characters and
            // ends as "delay" after the suffix is cut below. In "my.tvl.x.kivpat" the mark is at
            // 3, so nothing is erased here and "my.tvl.x" is shown.
            shown.erase(0, mark == 0 ? 4 : 0);
        }
        size_t at = shown.find(".kivpat");
        if (at != std::string::npos)
            shown.erase(at);
        k = _sym_clipping;
    }
    // The name lives in the object and is overwritten by the next row, so a caller that keeps it
    // must copy it first.
    if (display)
        *display = ownerbase_copy(x->name, sizeof x->name, shown);
    if (skip)
        *skip = 0;
    if (kind)
        *kind = k;
    // A new dictionary is made for each accepted row and passed to the caller; the owner keeps no
    // pointer to it. It stays empty for owners other than the two clipping ones.
    if (metadata) {
        *metadata = dictionary_new();
        if (clipping && count > 1)
            categoryowner_hashdescription(fields[1], *metadata);
    }
}

void owner_makedetails(t_file_owner *x, t_dictionary *item, char **text, char *mustfree)
{
    symbol *file = ownerbase_selection(item, "filename", _sym_nothing);
    // File names and descriptions come from the files; the pane reads markup.
    std::string details;
    if (x->which == OWNER_PLENKO) {
        std::string name = file->name;
        // Only the last suffix goes: "a.b.kivpat" shows as "a.b". A name whose only dot comes
        // first is kept whole, since cutting it would leave nothing.
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0)
            name.erase(dot);
        details = "<b>" + ownerbase_markupescape(name.c_str()) + "</b>";
        object *metadata = nullptr;
        const char *description = nullptr;
        // The chain stops at the first missing piece, so an item without metadata or a description
        // still shows its name.
        if (item && dictionary_getdictionary(item, _sym_metadata, &metadata) == 0 && metadata &&
            dictionary_getstring((t_dictionary *)metadata, _sym_description, &description) == 0 &&
            description)
            details += " - " + ownerbase_markupescape(description);
    } else {
        details = "<b>" + ownerbase_markupescape(file->name) + "</b><br />";
        object *metadata = nullptr;
        const char *description = nullptr;
        // A Tovel patch's marked description stands in place of its name.
        if (x->which == OWNER_TOVEL && item &&
            dictionary_getdictionary(item, _sym_metadata, &metadata) == 0 && metadata &&
            dictionary_getstring((t_dictionary *)metadata, _sym_description, &description) == 0 &&
            description)
            details = ownerbase_markupescape(description);
    }
    if (text)
        *text = ownerbase_copy(x->details, sizeof x->details, details);
    // The text sits in x->details, so the caller is told not to free it; the next call overwrites
    // it.
    if (mustfree)
        *mustfree = 0;
}

// Registers one class from its table row. The methods are the same for all five kinds; just the
// constructor is instantiated per kind, and the message names here are what callers reach the
// methods by.
template <owner_kind K> void define_owner(void)
{
    g_classes[K] = ownerbase_makeclass(kOwners[K].classname, sizeof(t_file_owner),
                                       as_method(owner_new<K>), as_method(owner_free),
                                       {{"makedetails", as_method(owner_makedetails)},
                                        {"filtertab", as_method(owner_filtertab)},
                                        {"ouc_dictionary", as_method(owner_oucdictionary)},
                                        {"basequery", as_method(owner_basequery)},
                                        {"baseresult", as_method(owner_baseresult)},
                                        {"finalize", as_method(owner_finalize)},
                                        {"query", as_method(owner_query)},
                                        {"filter", as_method(owner_filter)}},
                                       kOwners[K].key);
}

}  // namespace

// These plain functions are the way in from outside, as the template and the table are local to
// the unnamed namespace. Each fills its own slot of g_classes.
void plenko_categoryowner_init(void) { define_owner<OWNER_PLENKO>(); }

void plugin_categoryowner_init(void) { define_owner<OWNER_PLUGIN>(); }

void morldsp_categoryowner_init(void) { define_owner<OWNER_MORLDSP>(); }

void tovel_categoryowner_init(void) { define_owner<OWNER_TOVEL>(); }

void morlrvl_categoryowner_init(void) { define_owner<OWNER_MORLRVL>(); }
