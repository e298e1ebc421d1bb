// The objects category of the file browser: one filter tab per package of
// object classes in the file database, each with sub-entries made from the
// classes' tags; a search by name, package and tag that leaves out operators
// unless its toggle is on; and the "kiv" object's "exportobjects", the same
// list as comma-separated lines. Main thread only.

#include "kiv/categoryowner.h"

#include "core/filedb/ownerbase.h"
#include "core/filedb/searchterm.h"
#include "core/internal/files.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/path.h"
#include "kiv/sysmem.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/translation.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Database rows about object classes become the tabs, sub-entries and searches of a browser
// category in two phases. First, base query 0 gathers package names and the following ones fetch
// each package's tags, until finalize turns both into a tab dictionary and sorted labels. After
// that, the tab and submenu calls read those tables by position, and the search turns a typed text
// and a selection into SQL. The operators toggle reports back through notify, which asks the
// browser to query again. The export stands apart, with its own database handle and query.
struct package_entry {
    symbol *name;
    std::map<std::string, std::string> tags;  // sub-entry label -> tag
    std::vector<std::string> labels;          // sorted, filled by finalize
};

// Positions tie these together: packages are in the order of collected, index maps a name to its
// place in packages, and tab or base query number n means place n - 1. Reordering one of them
// alone would give a package another one's tags.
struct objects_state {
    std::vector<symbol *> collected;  // answers of base query 0
    std::vector<package_entry> packages;
    std::map<symbol *, size_t> index;
};

struct t_objects_owner {
    owner_attrs a;
    symbol *rolename;  // what the browser calls one result
    // 0 hides operators and math objects from searches, 1 shows them; set through the class
    // attribute or by the toggle.
    char operators;
    symbol *current;
    t_dictionary *tabs;
    objects_state *state;
    object *browser;
    object *toggle;
    object *comment;
    // The three buffers back the pointers handed out as answers, so an answer lasts until the next
    // call that fills the same buffer. This one is shared by the base queries and the search.
    char sql[4096];
    char name[512];
    char details[1024];
};

// Packages whose names mark their own families of classes: a tag naming
// one of them belongs to that package only.
const char *const kFamilies[] = {"Velk", "Kiv", "Ravlen"};

std::string quoted(const std::string &text) { return searchterm_sqlquote(text); }

void *owner_new(symbol *, symbol *)
{
    auto *x = (t_objects_owner *)object_alloc(
        class_findbyname(_sym_nobox, gensym("objects_categoryowner")));
    if (!x)
        return nullptr;
    ownerbase_setattrs(&x->a, 22, 60, "Objects", "objects", "kind:object factory:true", "object",
                       0);
    x->rolename = _sym_object;
    // Held by pointer because object_alloc gives storage in which no C++ constructor has run, and
    // the containers need theirs; owner_free deletes it.
    x->state = new objects_state;
    return x;
}

void owner_free(t_objects_owner *x)
{
    cpost("objects_categoryowner_free\n");
    delete x->state;
    if (x->tabs)
        object_free(x->tabs);
}

// Query 0 asks for the packages and query n for the tags of the nth one collected. With three
// packages, 0 to 3 give SQL and 4 gives null; once finalized, every number gives null.
void *owner_basequery(t_objects_owner *x, long n, char **sql)
{
    char *answer = nullptr;
    if (!x->a.finalized) {
        if (n == 0)
            answer = ownerbase_copy(x->sql, sizeof x->sql,
                                    "SELECT DISTINCT _package FROM _things WHERE _status = '' "
                                    "AND _kind = 'object'");
        else if (n >= 1 && n <= (long)x->state->collected.size())
            answer = ownerbase_copy(
                x->sql, sizeof x->sql,
                "SELECT _tags FROM _things WHERE _status = '' AND _kind = 'object' AND "
                "_package = '" +
                    quoted(x->state->collected[(size_t)n - 1]->name) + "' COLLATE NOCASE");
    }
    if (sql)
        *sql = answer;
    return answer;
}

// One tag of an object of package p: its sub-entry label, or empty when the
// tag gives none.
std::string tag_label(const std::string &package, const std::string &tag)
{
    // The first name is a package that gets no sub-entries at all. A tag equal to its package
    // would leave an empty label.
    if (package == "Kiv for Tarsk" || tag == package)
        return "";
    // In package "Velk" the tag "Ravlen Matrix" gives nothing, as it names another family. The
    // search is case-sensitive and finds the name anywhere in the tag.
    for (const char *family : kFamilies)
        if (tag.find(family) != std::string::npos && package != family)
            return "";
    std::string label = tag;
    // Everything up to the end of the package name goes: in "Velk", the tag "Velk filters" leaves
    // " filters", which the steps below make "Filters". A tag without the package name is kept
    // whole.
    size_t at = tag.find(package);
    if (at != std::string::npos)
        label = tag.substr(at + package.size());
    // For a label of spaces alone the search gives npos, and erasing that many characters empties
    // it, which the next test catches.
    label.erase(0, label.find_first_not_of(' '));
    if (label.empty())
        return "";
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold in non-ASCII text.
    label[0] = (char)toupper((unsigned char)label[0]);
    return label;
}

// Takes one row at a time. The rows of query 0 must all have arrived before the first row of a
// later query, since that row freezes the package list.
void owner_baseresult(t_objects_owner *x, long n, long, long count, char **fields)
{
    objects_state *s = x->state;
    if (count < 1 || !fields)
        return;
    const char *field = fields[0] ? fields[0] : "";
    if (n == 0) {
        // A name left out here gets neither a tag query nor a tab, because both are numbered from
        // this list.
        if (*field && strcmp(field, "testpackage") != 0)
            s->collected.push_back(gensym(field));
        return;
    }
    // Built once, on the first row of tags, in the order the tag queries are numbered by.
    if (s->packages.empty())
        for (symbol *p : s->collected) {
            s->index[p] = s->packages.size();
            s->packages.push_back({p, {}, {}});
        }
    if (n > (long)s->packages.size())
        return;
    package_entry &p = s->packages[(size_t)n - 1];
    for (std::string tag : searchterm_split(field, ",")) {
        // The first tag to give a label keeps it: in "Velk", "Velk Filters" followed by "Filters"
        // leaves one entry "Filters" that stands for the tag "Velk Filters". The full tag is
        // stored because the search needs it, not the label.
        std::string label = tag_label(p.name->name, tag);
        if (!label.empty() && !p.tags.count(label))
            p.tags[label] = tag;
    }
}

// Ends the gathering phase. The labels are copied out of the map into a vector so that a submenu
// number can index them, and the same vectors go into the tab dictionary, which keeps the numbers
// and the shown entries in step.
void owner_finalize(t_objects_owner *x)
{
    objects_state *s = x->state;
    if (!x->tabs) {
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> subs;
        for (package_entry &p : s->packages) {
            p.labels.clear();
            for (const auto &entry : p.tags)
                p.labels.push_back(entry.first);  // the map keeps them in byte order
            names.push_back(p.name->name);
            subs.push_back(p.labels);
        }
        x->tabs = ownerbase_tabs(names, &subs);
    }
    // The packages hold the names from here on, and the flag below stops further base queries.
    s->collected.clear();
    x->a.finalized = 1;
}

void owner_filtertab(t_objects_owner *x, t_dictionary **out)
{
    // The caller gets a clone, so the owner's dictionary survives for the next request. Before
    // finalize there is just the "All" tab.
    if (out)
        *out = x->tabs ? dictionary_clone(x->tabs) : ownerbase_tabs({}, nullptr);
}

void owner_submenucount(t_objects_owner *x, long tab, long *count)
{
    if (!count)
        return;
    *count = 0;
    // Tab 0 is "All" and has no sub-entries; tab 1 is packages[0].
    if (tab >= 1 && tab <= (long)x->state->packages.size())
        *count = (long)x->state->packages[(size_t)tab - 1].labels.size();
}

// Turns tab and submenu numbers into the names that owner_query looks up. Tab 2 with sub 1 gives
// the name of packages[1] and its labels[0]; a sub number outside the list gives "All" as the
// subcategory, and a tab outside it gives "All" as the category with no subcategory.
void owner_oucdictionary(t_objects_owner *x, long tab, long sub, t_dictionary **out)
{
    if (!out)
        return;
    symbol *all = gensym_tr("All");
    *out = dictionary_new();
    if (tab < 1 || tab > (long)x->state->packages.size()) {
        dictionary_appendsym(*out, _sym_category, all);
        return;
    }
    const package_entry &p = x->state->packages[(size_t)tab - 1];
    symbol *label =
        sub >= 1 && sub <= (long)p.labels.size() ? gensym(p.labels[(size_t)sub - 1].c_str()) : all;
    dictionary_appendsym(*out, _sym_category, p.name);
    dictionary_appendsym(*out, gensym("subcategory"), label);
}

void *owner_query(t_objects_owner *x, symbol *text, t_dictionary *selection, char **sql)
{
    // This must be the same translated symbol that owner_oucdictionary writes, as the choices are
    // compared by pointer. A selection lacking a key falls back to it and so adds no condition.
    symbol *all = gensym_tr("All");
    char name[1024];
    ownerbase_copy(name, sizeof name, categoryowner_likecondition("_name", text, 1));
    symbol *category = ownerbase_selection(selection, "category", all);
    symbol *subcategory = ownerbase_selection(selection, "subcategory", all);
    std::string package, tag, operators;
    if (category != all)
        package = "AND _package='" + quoted(category->name) + "'";
    auto found = x->state->index.find(category);
    // The label is turned back into the tag it came from; a label the package does not know adds
    // no condition.
    if (subcategory != all && found != x->state->index.end()) {
        const auto &tags = x->state->packages[found->second].tags;
        auto t = tags.find(subcategory->name);
        if (t != tags.end()) {
            std::string e = searchterm_likeescape(t->second);
            // The tags are one comma-separated string, so a tag begins either at the start or
            // after a comma. "Velk Filters" thus matches "Velk Filters,Audio" and "Audio,Velk
            // Filters", and also a longer tag beginning with those words.
            tag = "AND (_tags LIKE '" + e + "%' ESCAPE '\\' OR _tags LIKE '%," + e +
                  "%' ESCAPE '\\')";
        }
    }
    if (!x->operators)
        operators = "AND (_tags NOT LIKE 'Operator%' AND _tags NOT LIKE '%,Operator%' AND _tags "
                    "NOT LIKE 'Math%' AND _tags NOT LIKE '%,Math%')";
    char *answer = ownerbase_copy(x->sql, sizeof x->sql,
                                  "SELECT _name FROM _things WHERE _kind = 'object' AND _status = "
                                  "'' " +
                                      package + " " + name + " " + tag + " " + operators +
                                      " ORDER BY _name COLLATE NOCASE");
    if (sql)
        *sql = answer;
    return answer;
}

void owner_filter(t_objects_owner *x, long, long count, char **fields, t_dictionary *,
                  char **display, char *skip, t_dictionary **, symbol **kind)
{
    if (display)
        *display = ownerbase_copy(x->name, sizeof x->name, count > 0 && fields[0] ? fields[0] : "");
    // No row is skipped here, because the SQL of owner_query has already applied the conditions.
    if (skip)
        *skip = 0;
    if (kind)
        *kind = _sym_object;
}

void owner_makedetails(t_objects_owner *x, t_dictionary *item, char **text, char *mustfree)
{
    symbol *name = ownerbase_selection(item, "filename", nullptr);
    x->current = name;
    // The class's digest comes from its reference page, which the file
    // database does not hold; the line ends after the dash without one.
    std::string details = "<b>" + ownerbase_markupescape(name ? name->name : "") + "</b> - ";
    if (text)
        *text = ownerbase_copy(x->details, sizeof x->details, details);
    // The text lies in the owner's own buffer, so the caller is told not to free it.
    if (mustfree)
        *mustfree = 0;
}

// The toggle must exist; both callers check that first.
void owner_setoperators(t_objects_owner *x)
{
    atom value;
    atom_setlong(&value, x->operators);
    object_setvalueof(x->toggle, 1, &value);
}

void owner_optionlayout(t_objects_owner *x, object *browser, object *patcher, object *,
                        double *rect)
{
    // Stored on every layout, before the early return, because owner_notify sends its query
    // request to this browser.
    x->browser = browser;
    if (x->toggle) {
        owner_setoperators(x);
        return;
    }
    if (!patcher || !rect)
        return;
    // Only the corner of the rectangle is used; the sizes are fixed. With a corner at 10, 40 the
    // toggle lands at 15, 42 and its comment at 33, 42.
    double left = rect[0], top = rect[1];
    x->toggle = newobject_sprintf(patcher,
                                  "@kivclass radiogroup @itemtype 1 @size 1 @patching_rect %.2f "
                                  "%.2f %.2f %.2f @bgcolor 0 0 0 0 @activecolor 0.8 0.8 0.8 1",
                                  left + 5, top + 2, 24., 24.);
    x->comment = newobject_sprintf(
        patcher,
        "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f @fontsize 11 @fontname %s @text "
        "\"%s\" @textcolor 0.8 0.8 0.8 1",
        left + 23, top + 2, 115., 24., "Arial", str_tr("Show Math Operators"));
    if (x->toggle) {
        // The value is set before the owner attaches to the toggle, so this first setting cannot
        // come back as a notification and start a query.
        owner_setoperators(x);
        object_attach_byptr(x, x->toggle);
    }
}

void owner_notify(t_objects_owner *x, symbol *, symbol *message, object *sender, void *)
{
    if (message != _sym_modified || !sender || sender != x->toggle)
        return;
    long argc = 0;
    atom *argv = nullptr;
    object_getvalueof(sender, &argc, &argv);
    if (argc > 0)
        x->operators = atom_getlong(argv) ? 1 : 0;
    // The value array was allocated by the call above and belongs to this function.
    if (argv)
        sysmem_freeptr(argv);
    // Comes after the new value is stored, since the query it leads to reads operators.
    if (x->browser)
        object_method(x->browser, gensym("sendquery"));
}

void owner_close(t_objects_owner *x)
{
    // The comment goes with its toggle, so a later layout makes one of each.
    for (object **box : {&x->toggle, &x->comment})
        if (*box) {
            object_free(*box);
            *box = nullptr;
        }
}

// A file "exportobjects" wrote: lines of at least five fields apart by
// commas (the empty ones included).
bool is_object_list(const std::string &, const std::string &content)
{
    // Four commas make five fields, so "name,,,package,tags" passes, while an empty line between
    // others fails. Empty content passes, and the last line may lack its newline.
    size_t from = 0;
    while (from < content.size()) {
        size_t end = content.find('\n', from);
        std::string line = content.substr(from, end == std::string::npos ? end : end - from);
        if (std::count(line.begin(), line.end(), ',') < 4 || line.find('\0') != std::string::npos)
            return false;
        from = end == std::string::npos ? content.size() : end + 1;
    }
    return true;
}

// "exportobjects": every object class as "name,category,digest,package,tags"
// lines, into the named file or, without a name, onto the console. A message
// names the file, so it is written under the writers' rule, inside the
// default folder.
void export_objects(object *, symbol *, long argc, atom *argv)
{
    // The handle is kept for later exports; a failed open leaves it null, so the next message
    // tries again.
    static object *db = nullptr;
    if (!db && db_open(gensym("__kivdb__"), nullptr, &db) != 0)
        return;
    symbol *name = argc > 0 ? atom_getsym(argv) : _sym_nothing;
    object *result = nullptr;
    if (db_query_direct(db, &result,
                        "SELECT _name, _package, _tags FROM _things WHERE _kind = 'object' AND "
                        "_status = '' ORDER BY _name COLLATE NOCASE") != 0 ||
        !result)
        return;
    const bool to_file = name && *name->name;
    std::string text;
    for (long r = 0, n = db_result_numrecords(result); r < n; ++r) {
        auto field = [&](long f) {
            const char *t = db_result_string(result, r, f);
            return std::string(t ? t : "");
        };
        // Category and digest stay empty. The tags bring their own commas, so "Velk" with the tags
        // "Filters,Audio" ends in "Velk,Filters,Audio" and the line has six fields, which is why
        // the check above asks for at least four commas.
        std::string line = field(0) + ",,," + field(1) + "," + field(2);
        if (to_file)
            text += line + "\n";
        else
            post("%s", line.c_str());  // the console gives each post a line of its own
    }
    object_free(result);
    if (to_file) {
        static const char *const kAnyName[] = {nullptr};
        const ownfile_kind kind{"class list", kAnyName, is_object_list};
        ownfile_write(nullptr, name->name, path_getdefault(), kind,
                      [&text](const std::string &, std::string *out) {
                          *out = text;
                          return true;
                      });
    }
}

}  // namespace

void objects_categoryowner_init(long (*sethandler)(const char *, method))
{
    // The class name must match the one owner_new looks up. The functions are passed as untyped
    // methods, so a changed parameter list must be matched by whoever sends that message.
    ownerbase_makeclass("objects_categoryowner", sizeof(t_objects_owner), as_method(owner_new),
                        as_method(owner_free),
                        {{"makedetails", as_method(owner_makedetails)},
                         {"filtertab", as_method(owner_filtertab)},
                         {"ouc_dictionary", as_method(owner_oucdictionary)},
                         {"submenucount", as_method(owner_submenucount)},
                         {"basequery", as_method(owner_basequery)},
                         {"baseresult", as_method(owner_baseresult)},
                         {"finalize", as_method(owner_finalize)},
                         {"option_layout", as_method(owner_optionlayout)},
                         {"notify", as_method(owner_notify)},
                         {"close", as_method(owner_close)},
                         {"query", as_method(owner_query)},
                         {"filter", as_method(owner_filter)}},
                        "browser_objects",
                        {{"rolename", "symbol", (long)offsetof(t_objects_owner, rolename)},
                         {"operators", "char", (long)offsetof(t_objects_owner, operators)}});
    objects_categoryowner_sethandler(sethandler);
}

void objects_categoryowner_sethandler(long (*sethandler)(const char *, method))
{
    if (sethandler)
        sethandler("exportobjects", as_method(export_objects));
}
