// The project object's record, shared by the files of the project module
// (the object, its folder operations, its window's protocol). Nothing
// outside jpatcherlib/projects/ includes this; others use kiv/project.h.
// Main thread only.
#ifndef KIV_JPATCHERLIB_PROJECTS_PROJECT_RECORD_H
#define KIV_JPATCHERLIB_PROJECTS_PROJECT_RECORD_H

#include "kiv/defer.h"
#include "kiv/filewatcher.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/pathcache.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kivproject {

// "patchers", "media", "code", "data", "externals", "other", in this order.
constexpr long kCategoryCount = 6;

struct Category {
    const char *name;
    std::vector<const char *> accepted;
    std::vector<const char *> excluded;
};

struct Item {
    std::string name;
    std::string kind = "file";
    bool toplevel = false;
    bool explicit_ = false;
    bool local = false;
    bool missing = false;
    bool changed = false;
    bool marked = false;  // a parent of the item the view asked about
    short folder = 0;     // 0: found by search; PROJECT_EMBEDDED_FOLDER: in memory
    std::vector<Item *> parents;
    std::string lname;
    t_filewatcher *watcher = nullptr;  // on the item's own file, while started
    object *embedded = nullptr;        // the device patcher a device's own item stands for
    object *opendoc = nullptr;         // its document opened through the project, heard
    bool reopen = false;               // closed by a folder operation, opened again after

    Item() = default;
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;
    ~Item();
    long flags() const;
};

struct Slot {
    symbol *path = nullptr;  // as given, or "<none>"
    short folder = 0;
    bool recursive = false;
    bool enabled = true;
    bool own = false;  // the project folder: first, recursive, enabled, fixed
    symbol *label = nullptr;
};

// The project folder and its subfolders "patchers", "media", "data", "code"
// and "other" are watched, in this order, while the project organizes itself.
constexpr int kFolderWatcherCount = 6;

struct State {
    std::vector<std::unique_ptr<Item>> items[kCategoryCount];
    std::unordered_map<std::string, Item *> byname;  // lower-case name -> item
    std::vector<Slot> slots;
    t_pathcache_fast *cache = nullptr;
    std::vector<double> viewrect = {100, 100, 400, 500};
    symbol *browsertext = nullptr;
    int64_t creationdate = 0, modificationdate = 0;
    long akvdtype = 0;
    bool autoorganize = false, hideprojectwindow = false, showdependencies = true,
         autolocalize = false, detailsvisible = false, readonly = false, preferlocal = false;
    bool loading = false;  // applying the document: no write-back
    bool dirty = false;
    t_filewatcher *watchers[kFolderWatcherCount] = {};
    object *window = nullptr;          // the project window's patcher, heard
    object *devicepatcher = nullptr;   // a device's patcher, which owns the project
    object *view = nullptr;            // its "projectview" box's object
    object *viewbox = nullptr;         // that box
    object *divider = nullptr;         // the line above the details box
    object *details = nullptr;         // the details box ("markup")
    object *firstview = nullptr;       // the window's first view, heard for its size
    std::string selected;              // the item the view's rebuild keeps selected
    std::string pathname_answer;       // "getitempathname"'s text, valid until the next call
    t_qelem *refresh = nullptr;        // sends the view "refresh" on the main thread's queue
    object *searchwindow = nullptr;    // the search-folder window's owner object, heard
    bool searchedits = false;          // search folders edited there since the cache was built
    long opendocs = 0;                 // item documents opened through the project, still open
    long reopening = 0;                // item documents waiting on the queue to be opened again
    t_jsurface *coverimage = nullptr;  // a device's cover, owned
    short pluginvol = 0;               // the host's plug-in volume; no host sets it here
};

struct t_project {
    object ob;
    symbol *name;
    short folder;
    long flags;
    State *state;
};

t_project *as_project(object *x);
const char *category_name(long index);
long category_of(const std::string &kind);
long category_named(const std::string &name);
// True when the category takes what is dragged: its role is one of the
// category's kinds (any for a category without a list) and none it excludes.
bool category_takes_drag(long index, t_jdrag *drag);
// A new item record, not located and in no list; a kind that is null or
// empty is taken from the name, else "file".
Item *init_item(const std::string &name, const char *kind, bool explicit_, bool local,
                bool toplevel, short folder);
// A new item, located at once (missing when not found); added to its
// category's list after the index (-1: at the end), 0, or -1 for a kind no
// category takes.
Item *make_item(t_project *p, const std::string &name, const char *kind, bool explicit_, bool local,
                bool toplevel, short folder);
long add_item(t_project *p, Item *item, long index);
// Takes the item out of its list and frees it, telling the clients first.
void free_item(t_project *p, Item *item);
std::string lowered(const std::string &s);
bool skipped_folder(const char *name);
// The folder's subfolders, in its order, without hidden and skipped ones.
std::vector<short> subfolders(short folder);
Item *find_item(t_project *p, const std::string &name);
long locate_item(t_project *p, Item *item, char *name, short *folder, bool *local);
// The system's search without the project.
long global_locate(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                   long flags);
// The file types of a kind (none for "file", which takes any).
void typelist_of(const std::string &kind, std::vector<t_fourcc> &types);
void rebuild_cache(t_project *p);
void update_locations(t_project *p);
void touched(t_project *p);
// The item's dependencies become implicit items (a patcher item's only).
void gather_dependencies(t_project *p, Item *item);
// Implicit items no item needs any more are removed, until none is left.
void prune_orphans(t_project *p);
// Every item forgets the parent.
void drop_parent(t_project *p, Item *parent);

// Notifies the project's clients with the item's location ("add", "delete",
// "modified") and asks the view for a refresh.
void notify_item(t_project *p, symbol *what, Item *item);
void request_refresh(t_project *p);

// The folder watchers (started only while the project organizes itself).
void filewatchers_start(t_project *p);
void filewatchers_stop(t_project *p);
void filewatchers_free(t_project *p);
void item_watch(t_project *p, Item *item);
void item_unwatch(Item *item);

// The project window: shown (made on first need), forgotten when its
// patcher goes, closed with the project.
void window_show(t_project *p);
void window_forget(t_project *p, object *sender);
void window_close(t_project *p);
// The tree fills the window, less the details pane when it is shown.
void window_layout(t_project *p);
// True when the notice came from the window's view (a new size is laid out).
bool window_resized(t_project *p, void *sender, symbol *msg, void *data);
// The details pane shows the item, or the category's name without an item.
void project_setdetails(t_project *p, long category, Item *item);

// Item documents (itemdocs.cpp). Opening brings an open document to the
// front or loads the item's file, shown when asked, and keeps it as the
// item's document until it goes. Closing for a folder operation closes
// every item's document but the device's own patcher, marking each to be
// reopened; false, with the documents closed so far staying closed, when a
// document refuses to close. Reopening runs on the low-priority queue.
object *item_open(t_project *p, Item *item, bool show);
bool item_documentfreed(t_project *p, object *sender);
bool items_closedocuments(t_project *p);
void item_reopenlater(t_project *p, Item *item);
// The item's document is let go (the item is being freed).
void item_forgetdocument(t_project *p, Item *item);
// A project with no window, no open item document and none waiting to be
// reopened frees itself, on the low-priority queue so that the notice that
// told it returns first; the queued call looks again before freeing.
void project_freewhenunused(t_project *p);
// At quit: frees every open project, after the windows have gone (so none
// of them is freed twice) and before the default folders are tidied.
void project_freeopen();

// Adds the device patcher's own item (embedded, top-level, explicit).
void embed_item(t_project *p, object *patcher);

// Devices (device.cpp). A frozen device's collective, and the folder of the
// device file: 0 with the file's folder (and type), else -1.
long device_locate_frozen(t_project *p, const char *name, short *path, t_fourcc *type,
                          const t_fourcc *types, long count);
long device_locate_beside(t_project *p, char *name, short *path);
// The device type ('aaaa', 'mmmm', 'iiii' or 0; the project keeps the
// "akvdtype" index) and the cover image.
t_fourcc devicetype_code(long index);
long devicetype_index(t_fourcc code);
void msg_setakvdtype(t_project *p, long code);
long msg_getakvdtype(t_project *p);
t_jsurface *msg_getcoverimage(t_project *p);
long do_choosecoverimage(t_project *p, symbol *s, long argc, atom *argv, atom *rv);
long coverimage_enabled(t_project *p, symbol *s);
// "exportakvd": the one top-level patcher written as a device file with a
// device project made from this one; the result atom is set to 1, the
// answer is -1 for a project that cannot be exported.
long do_exportakvd(t_project *p, symbol *s, long argc, atom *argv, atom *rv);
long exportakvd_enabled(t_project *p, symbol *s);
long msg_exportakvd_internal(t_project *p);
long msg_exportakvdenable_internal(t_project *p);

// Adds a search folder (Slot) at the index (-1: at the end); the project
// folder always goes first. 0, or -1 when the path names no folder.
long slot_add(t_project *p, symbol *path, long recursive, long index, long enabled, symbol *label);

// The search-folder window: shown (made on first need), its close heard
// (true when the sender was it), freed with the project.
void searchwindow_show(t_project *p);
bool searchwindow_closed(t_project *p, void *sender, symbol *msg);
void searchwindow_free(t_project *p);
void project_addslotmessages(kivclass *c);

// Adds the watchers' message, the commands and the window's protocol.
void project_addmessages(kivclass *c);
// The class "project_cx": made with (owner, dependency list), it passes the
// file-usage reports it is sent on to the list.
kivclass *project_cx_class();
// Adds the attributes (projectattrs.cpp).
void project_addattributes(kivclass *c);
// Frees every implicit item (dependencies no one listed).
void remove_implicit_items(t_project *p);

}  // namespace kivproject

// Copies a file into the category's folder over a copy of that name there.
long project_replacelocalfile(object *project, const char *category, const char *name, short source,
                              short *out);

#endif
