// The browsing history of a web page box: entries of the nobox class
// "jweb_history" (address, title, visits, last visit), most recent first,
// and a back and forward stack of addresses, newest first. The history can
// be listed out of the box's outlet and written to or read from an XML file
// in the user's "Orvane" data folder. Main thread.

#include "kiv/jweb.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Keeps one visited-page record per address in a list, plus a separate stack of address symbols
// for stepping back and forward, both hanging off a state struct the caller owns. A visit puts its
// address in final form, moves or creates its record at the front of the list and, unless the
// record flag is clear, pushes the address on the stack. Stepping changes just the stack index.
// Import runs its entries through the same visit code without pushing, then sorts. The entry class
// must be registered before a record is created, so the add and read calls do that first.
kivclass *g_history_class = nullptr;

void *history_new(void)
{
    t_jweb_history *x = (t_jweb_history *)object_alloc(g_history_class);
    // The count starts at 0 because the code recording a visit adds 1 to new and old entries
    // alike, giving a first visit the count 1.
    if (x) {
        x->url = _sym_nothing;
        x->title = _sym_nothing;
        x->views = 0;
        x->last_access = 0;
    }
    return x;
}

void history_free(t_jweb_history *) {}

// Creates whichever list is still missing, so repeated calls leave existing lists, the index and
// the record flag as they are. If the stack cannot be made, the history list stays and a later
// call tries the stack again.
bool make_lists(t_jweb_historystate *h)
{
    if (!h->history && !(h->history = linklist_new())) {
        error("NO HISTORY!");
        return false;
    }
    if (!h->stack) {
        if (!(h->stack = linklist_new())) {
            error("NO HISTORYSTACK!");
            return false;
        }
        h->stackindex = 0;
        h->record = 1;  // the first page goes on the stack
    }
    return true;
}

// Compares symbol pointers, which works because gensym gives one symbol per text. The address must
// therefore be in its final form, trailing slash included, before the search. Returns -1 when it
// is not in the list.
long index_of_url(t_linklist *list, symbol *url)
{
    const long n = linklist_getsize(list);
    for (long i = 0; i < n; ++i)
        if (((t_jweb_history *)linklist_getindex(list, i))->url == url)
            return i;
    return -1;
}

// Records the visit; `push` says whether it also goes on the stack.
t_jweb_history *add_visit(t_jweb_historystate *h, const char *text, symbol *title, bool push)
{
    if (!text || !make_lists(h))
        return nullptr;
    std::string address = text;
    long slashes = 0;
    for (char c : address)
        slashes += c == '/';
    if (slashes < 3 && (address.empty() || address.back() != '/'))
        address += '/';
    symbol *url = gensym(address.c_str());
    if (url == _sym_nothing)
        return nullptr;
    const long at = index_of_url(h->history, url);
    // Visiting the newest address again is no new visit: the entry comes back with its title,
    // count and time unchanged, and the stack and record flag are not touched either.
    if (at == 0)
        return (t_jweb_history *)linklist_getindex(h->history, 0);
    t_jweb_history *entry = nullptr;
    // An older entry is taken out of the list but not freed, since the same object goes back in at
    // the front below. It keeps its count, so one seen 4 times moves up with 5.
    if (at > 0) {
        entry = (t_jweb_history *)linklist_getindex(h->history, at);
        linklist_chuckindex(h->history, at);
    } else if (!(entry = (t_jweb_history *)object_new(_sym_nobox, _sym_jweb_history)))
        return nullptr;
    entry->url = url;
    entry->title = title ? title : _sym_nothing;
    entry->views += 1;
    entry->last_access = (long)systime_seconds();
    linklist_insertindex(h->history, entry, 0);

    // Index 0 is the newest address, so whatever lies before the current index is what "forward"
    // would reach, and a new visit drops it. With C, B, A on the stack and the index at 2 (page
    // A), visiting D removes C and B, then leaves D, A with the index at 0.
    if (push && h->record == 1) {
        for (; h->stackindex > 0; --h->stackindex)
            linklist_chuckindex(h->stack, 0);
        // The page already on top is not pushed twice, or "back" would lead to the same address.
        if (linklist_getsize(h->stack) == 0 || linklist_getindex(h->stack, 0) != url)
            linklist_insertindex(h->stack, url, 0);
    }
    // A cleared record flag holds for one recorded visit; setting it again here lets the next new
    // page go on the stack.
    h->record = 1;
    return entry;
}

// A name meant for the history folder: no folder parts of its own.
bool plain_name(const char *name)
{
    return *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

// The file a "writehistory"/reading message names, as a full path in
// `full`; false when the user cancelled, the name was refused or the
// folder cannot be had.
bool history_file(object *box, long argc, atom *argv, bool saving, std::string &full)
{
    // The buffer is both input and output of the dialogs: the save dialog starts from this default
    // name, and the chosen name comes back in it.
    char name[KIV_PATH_MAX] = "jweb_history.xml";
    short path = 0;
    // Without a symbol as first argument the user picks the file, in whatever folder. A named file
    // goes to the history folder instead, and `saving` then makes no difference.
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        t_fourcc type = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
        const long cancelled = saving ? saveasdialog_extended(name, &path, &type, &type, 1)
                                      : open_dialog(name, &path, &type, nullptr, 0);
        char text[KIV_PATH_MAX];
        if (cancelled || path_tonativename(path, name, text, 0) != 0)
            return false;
        full = text;
        return true;
    }
    const char *given = atom_getsym(argv)->name;
    if (std::strcmp(given, "_default") == 0)
        given = "jweb_history.xml";
    else if (std::strcmp(given, "_documentation") == 0)
        given = "jweb_documentation_history.xml";
    else if (!plain_name(given)) {
        object_error(box, "history file name '%s' may not name a folder", given);
        return false;
    }
    // Asking for the folder also creates it when needed, for reading as well as writing. An id of
    // 0 means it could not be had, and the error is already posted.
    const short folder = jweb_history_getpath();
    char text[KIV_PATH_MAX];
    if (!folder || path_tonativename(folder, given, text, 0) != 0)
        return false;
    full = text;
    return true;
}

}  // namespace

KIV_EXPORT void jweb_history_init(void)
{
    if (g_history_class)
        return;
    kivclass *c = class_new("jweb_history", as_method(history_new), as_method(history_free),
                            (long)sizeof(t_jweb_history), nullptr, 0);
    class_register(_sym_nobox, c);
    g_history_class = c;
    gensym("jweb_history");
    gensym("_default");
    gensym("_documentation");
}

KIV_EXPORT t_jweb_history *jweb_historystate_add(t_jweb_historystate *h, const char *url,
                                                 symbol *title)
{
    jweb_history_init();
    return h ? add_visit(h, url, title, true) : nullptr;
}

// Stepping moves the index only: the box that loads the address there
// clears the record flag for that load, so that a caller who steps and then
// visits a new page drops what lay in front.
KIV_EXPORT symbol *jweb_historystate_back(t_jweb_historystate *h)
{
    // At the oldest address the result is null and the index stays put. With three addresses the
    // index goes from 0 to 1 to 2, and a further call changes nothing.
    if (!h || !h->stack || h->stackindex + 1 >= linklist_getsize(h->stack))
        return nullptr;
    h->stackindex += 1;
    return (symbol *)linklist_getindex(h->stack, h->stackindex);
}

KIV_EXPORT symbol *jweb_historystate_forward(t_jweb_historystate *h)
{
    if (!h || !h->stack || h->stackindex - 1 < 0)
        return nullptr;
    h->stackindex -= 1;
    return (symbol *)linklist_getindex(h->stack, h->stackindex);
}

// Writes 1 or 0 through `out`, which must not be null; a missing state or an empty stack gives 0.
// With three addresses the answer turns 0 at index 2, the same limit at which stepping back
// returns null.
KIV_EXPORT void jweb_historystate_canback(t_jweb_historystate *h, char *out)
{
    *out = h && h->stack && linklist_getsize(h->stack) > 0 &&
           h->stackindex != linklist_getsize(h->stack) - 1;
}

KIV_EXPORT void jweb_historystate_canforward(t_jweb_historystate *h, char *out)
{
    *out = h && h->stack && linklist_getsize(h->stack) > 0 && h->stackindex != 0;
}

KIV_EXPORT void jweb_historystate_get(t_jweb_historystate *h, void *out)
{
    if (!h || !h->history || !out)
        return;
    symbol *history = _sym_history;
    const long n = linklist_getsize(h->history);
    for (long i = 0; i < n; ++i) {
        t_jweb_history *e = (t_jweb_history *)linklist_getindex(h->history, i);
        atom a[4];
        atom_setsym(a, e->url);
        atom_setsym(a + 1, e->title);
        atom_setlong(a + 2, e->views);
        atom_setlong(a + 3, e->last_access);
        outlet_anything((outlet *)out, history, 4, a);
    }
    // The closing "history done" tells the receiver that the listing is complete. It is sent for
    // an empty list too, but not when no list has been made yet.
    atom done;
    atom_setsym(&done, _sym_done);
    outlet_anything((outlet *)out, history, 1, &done);
}

KIV_EXPORT long jweb_historystate_write(t_jweb_historystate *h, object *box, long argc, atom *argv)
{
    std::string full;
    // The order matters: with no history list the call fails before a dialog can open. Success
    // gives the result of the document write, the earlier failures -1.
    if (!h || !h->history || !history_file(box, argc, argv, true, full))
        return -1;
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) {
        object_error(box, "could not create new XML document");
        return -1;
    }
    xmltree_document_createheader(doc, _sym_utf_8);
    t_xmltree_element *root = xmltree_document_createelement(doc, _sym_jweb_history);
    xmltree_node_appendchild(&doc->node, &root->node);
    const long n = linklist_getsize(h->history);
    for (long i = 0; i < n; ++i) {
        t_jweb_history *e = (t_jweb_history *)linklist_getindex(h->history, i);
        t_xmltree_element *el = xmltree_document_createelement(doc, _sym_history_entry);
        xmltree_element_setattribute_sym(&el->node, _sym_url, e->url);
        xmltree_element_setattribute_sym(&el->node, _sym_title, e->title);
        xmltree_element_setattribute_long(&el->node, _sym_views, e->views);
        xmltree_element_setattribute_long(&el->node, _sym_last_access, e->last_access);
        xmltree_node_appendchild(&root->node, &el->node);
    }
    atom target;
    atom_setsym(&target, gensym(full.c_str()));
    const long rc = xmltree_document_write(doc, nullptr, 1, &target);
    object_free(doc);
    return rc;
}

namespace {

// Newest first, as the list is kept: a comes before b unless b is newer.
long newest_first(void *a, void *b)
{
    return ((t_jweb_history *)a)->last_access >= ((t_jweb_history *)b)->last_access;
}

// An attribute's text, or empty when the element has none.
std::string attribute_text(t_xmltree_node *el, const char *name)
{
    // The value arrives in a buffer that this function must free, so the text is copied into the
    // string first.
    t_xmltree_attribute *attr = xmltree_element_getattributenode(el, gensym(name));
    if (!attr)
        return {};
    long size = 0;
    char *text = nullptr;
    xmltree_node_getnodevalasstring(&attr->node, &size, &text);
    std::string out = text ? text : "";
    sysmem_freeptr(text);
    return out;
}

}  // namespace

KIV_EXPORT long jweb_historystate_read(t_jweb_historystate *h, object *box, long argc, atom *argv)
{
    std::string full;
    if (!h || !make_lists(h) || !history_file(box, argc, argv, false, full))
        return -1;
    if (!std::filesystem::exists(full)) {
        object_error(box, "could not find specified history file");
        return -1;
    }
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) {
        object_error(box, "could not create new XML document");
        return -1;
    }
    atom source;
    atom_setsym(&source, gensym(full.c_str()));
    if (xmltree_document_read(doc, nullptr, 1, &source) != 0) {
        object_error(box, "error reading document '%s'", full.c_str());
        object_free(doc);
        return -1;
    }
    // The returned list is a temporary one: chucking it releases the list but not the nodes, so
    // `root` stays usable until the document is freed.
    t_linklist *roots = xmltree_element_getchildrenbytagname(&doc->node, _sym_jweb_history);
    t_xmltree_node *root =
        roots && linklist_getsize(roots) ? (t_xmltree_node *)linklist_getindex(roots, 0) : nullptr;
    if (roots)
        linklist_chuck(roots);
    if (!root) {
        object_error(box, "not a jweb_history file");
        object_free(doc);
        return -1;
    }
    jweb_history_init();
    t_linklist *entries = xmltree_element_getchildrenbytagname(root, _sym_history_entry);
    // These live outside the loop so that a value carries over. If the first entry has views 7 and
    // the second has none, the second gets 7 as well; before the first value is found, both are 0.
    long views = 0, last_access = 0;
    for (long i = 0, n = entries ? linklist_getsize(entries) : 0; i < n; ++i) {
        t_xmltree_node *el = (t_xmltree_node *)linklist_getindex(entries, i);
        // An entry without a count or a time keeps the one before it.
        const std::string v = attribute_text(el, "views");
        const std::string t = attribute_text(el, "last_access");
        if (!v.empty())
            views = std::strtol(v.c_str(), nullptr, 10);
        if (!t.empty())
            last_access = std::strtol(t.c_str(), nullptr, 10);
        std::string url = attribute_text(el, "url");
        // Longer addresses are cut to 1023 bytes, so two that differ only after that point become
        // one entry.
        if (url.size() > 1023)
            url.resize(1023);
        const std::string title = attribute_text(el, "title");
        // Imported pages are history, not places the back button leads to.
        const long record = h->record;
        t_jweb_history *e = add_visit(h, url.c_str(), gensym(title.c_str()), false);
        // Recording a visit sets the flag to 1. Putting the old value back keeps a flag that was
        // cleared for a pending back or forward load.
        h->record = record;
        // The visit has just stamped the entry with the current time and one more view, so the
        // file's values overwrite both. For an address already in the history they replace its
        // count rather than add to it.
        if (e) {
            e->views = views;
            e->last_access = last_access;
        }
    }
    if (entries)
        linklist_chuck(entries);
    // Each import goes in at the front, which reverses the file's order and puts old pages before
    // newer ones already there; sorting by time restores newest first.
    linklist_sort(h->history, newest_first);
    object_free(doc);
    return 0;
}

KIV_EXPORT void jweb_historystate_free(t_jweb_historystate *h)
{
    if (!h)
        return;
    // The history list owns its entry objects, so they are freed before the list. The stack holds
    // shared symbols, so only the list itself goes.
    if (h->history) {
        for (long i = 0, n = linklist_getsize(h->history); i < n; ++i)
            object_free(linklist_getindex(h->history, i));
        linklist_chuck(h->history);
    }
    if (h->stack)
        linklist_chuck(h->stack);
    *h = t_jweb_historystate{};
}

KIV_EXPORT short jweb_history_getpath(void)
{
    const char *data = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    // An empty XDG_DATA_HOME counts as unset, and the folder is then ".local/share" under HOME.
    std::string folder = data && *data ? data : std::string(home ? home : "") + "/.local/share";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is tested rather than the return value, because create_directories also
    // returns false when the folder already exists.
    if (ec) {
        error("jweb: error %d locating user-domain Application Support folder", ec.value());
        return 0;
    }
    folder += "/Orvane";
    std::filesystem::create_directories(folder, ec);
    short id = 0;
    // Either step can fail: the message shows the system's code when creating the folder failed,
    // and -1 when the folder is there but got no path id.
    if (ec || path_fromnativefolder(folder.c_str(), &id) != 0) {
        error("jweb: error %d path_createfolder looking for or creating user-domain Orvane folder",
              ec ? ec.value() : -1);
        return 0;
    }
    return id;
}
