// The project object: an object of the nobox class "project" that gathers a
// piece's files as items sorted into categories by file kind, keeps search
// folders of its own (the project folder always first) with a cache of their
// files, and reads and writes its document "NAME.kivproj" in the project
// folder. While an event of a project is handled the file search asks it
// first (project_locatefile_flags). Items are indexed by lower-case name, so
// a lookup in a project of thousands of items costs one hash probe.
// Main thread only.

#include "kiv/project.h"

#include "core/internal/layerhooks.h"
#include "core/internal/files.h"
#include "jpatcherlib/projects/openactions.h"
#include "jpatcherlib/projects/project_record.h"
#include "jpatcherlib/projects/fileusage_eval.h"
#include "jpatcherlib/projects/suffixednames.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/charset.h"
#include "kiv/collective.h"
#include "kiv/dependencylist.h"
#include "kiv/docloader.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/eventcontext.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jdrag.h"
#include "kiv/jsonfile.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/pathname.h"
#include "kiv/recent.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "core/internal/methodtable.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace kivproject {

// ---- Categories ----

// Which kinds each category takes: the accepted kinds (none: any) less the
// excluded ones. A kind's category is the first that takes it.
const Category kCategories[] = {
    {"patchers", {"patcher", "helpfile", "clipping", "snippetfile", "kivfortarsk"}, {}},
    {"media", {"audiofile", "moviefile", "imagefile", "vectorimagefile"}, {}},
    {"code", {"javascript", "shader", "pass", "java", "lua", "morlrvl", "morldsp"}, {}},
    {"data", {"textfile", "xmlfile", "json", "material", "model"}, {}},
    {"externals", {"object"}, {}},
    {"other", {}, {"patcher",    "helpfile",  "morlrvl",    "morldsp",
                   "audiofile",  "moviefile", "imagefile",  "vectorimagefile",
                   "javascript", "shader",    "pass",       "java",
                   "lua",        "textfile",  "xmlfile",    "json",
                   "material",   "model",     "collective", "object"}},
};
// Loops over the table run to kCategoryCount, so a row added without raising the count has to stop
// the build. The order of rows matters too: msg_savecoll and project_add_file take items[0] to be
// the patchers.
static_assert(sizeof kCategories / sizeof kCategories[0] == kCategoryCount);

// No range check is made here. The -1 that category_of and category_named return for "none" must
// be filtered out before it is used as an index.
const char *category_name(long index) { return kCategories[index].name; }

bool listed(const std::vector<const char *> &kinds, const std::string &kind)
{
    for (const char *k : kinds)
        if (kind == k)
            return true;
    return false;
}

// "clipping" is accepted by row 0 and gives 0. "file" is accepted by no earlier row and not
// excluded by the last, so it gives 5, "other". "collective" is accepted nowhere and excluded from
// "other", so it gives -1, and add_item then refuses such an item.
long category_of(const std::string &kind)
{
    for (long i = 0; i < kCategoryCount; i++) {
        const Category &c = kCategories[i];
        if ((c.accepted.empty() || listed(c.accepted, kind)) && !listed(c.excluded, kind))
            return i;
    }
    return -1;
}

// Follows the rule of category_of, but asks the drag for its roles instead of comparing one kind.
// A drag may match several kinds, so an excluded match refuses it even when an accepted kind
// matched as well. A category with an empty accepted list starts out as accepting.
bool category_takes_drag(long index, t_jdrag *drag)
{
    if (index < 0 || index >= kCategoryCount || !drag)
        return false;
    const Category &c = kCategories[index];
    auto matches = [drag](const char *kind) { return jdrag_matchdragrole(drag, S(kind), 0) != 0; };
    bool accepted = c.accepted.empty();
    for (const char *k : c.accepted)
        accepted = accepted || matches(k);
    for (const char *k : c.excluded)
        if (matches(k))
            return false;
    return accepted;
}

// The table's names are lower case, so only the argument is lowered: "Media" gives 1, an unknown
// name -1.
long category_named(const std::string &name)
{
    std::string lower = name;
    for (char &ch : lower)
        ch = (char)tolower((unsigned char)ch);
    for (long i = 0; i < kCategoryCount; i++)
        if (lower == kCategories[i].name)
            return i;
    return -1;
}

// Makes the key of the byname index. Both storing and looking up must go through here, or an item
// is never found again. The key is cut at 511 bytes, so names that differ only beyond that share
// one key.
std::string lowered(const std::string &s)
{
    std::string out = s.substr(0, 511);
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be, hence the cast to unsigned char.
    for (char &ch : out)
        ch = (char)tolower((unsigned char)ch);
    return out;
}

// Folders no walk of a project enters.
bool skipped_folder(const char *name)
{
    // The first three names must match in full, the last two only at their start: "discarded" has
    // 9 letters and "duplicates" 10, so "discarded-2" is skipped as well. The comparison respects
    // case.
    return !strcmp(name, ".git") || !strcmp(name, ".svn") || !strcmp(name, "_DeletedItems") ||
           !strncmp(name, "discarded", 9) || !strncmp(name, "duplicates", 10);
}

// Packs the item's state into one number for callers that see no Item: project_add_file and
// project_itemname_is_unique hand it out through their flags argument.
long Item::flags() const
{
    return (toplevel ? PROJECT_ITEM_TOPLEVEL : 0) | (explicit_ ? PROJECT_ITEM_EXPLICIT : 0) |
           (local ? PROJECT_ITEM_LOCAL : 0) | (missing ? PROJECT_ITEM_MISSING : 0) |
           (changed ? PROJECT_ITEM_CHANGED : 0) | (marked ? PROJECT_ITEM_MARKED : 0);
}

// Also runs for items that add_item refused, which were never given to item_watch, so item_unwatch
// has to accept an item that is not being watched.
Item::~Item() { item_unwatch(this); }

// Null until project_class has registered the class. Until then as_project answers null for any
// object and current_project does not look at the event contexts.
kivclass *g_project_class = nullptr;
// Made at the first call of project_getopenprojects. It holds what project_load and
// project_newatpath made; a project that comes straight from project_new, as in project_clone, is
// not entered here.
t_linklist *g_open_projects = nullptr;

// Exported functions take a bare object pointer and pass it through here. Null, or an object of
// another class, comes out as null, which they treat as "no project".
t_project *as_project(object *x)
{
    return x && g_project_class && object_class(x) == g_project_class ? (t_project *)x : nullptr;
}

// With the default empty name the result is the path of the folder itself. An empty string means
// the folder has no path name, so callers test for that before using it.
std::string full_name(short folder, const char *name = "")
{
    char out[KIV_PATH_MAX] = "";
    if (path_topathname(folder, name, out) != 0)
        return {};
    return out;
}

// The project's changes are written back to its document, except while it
// is being read and for projects made without a document of their own.
void touched(t_project *p)
{
    // Set before the save because project_save clears it on success. When the save fails or is not
    // made, the mark stays, and project_free_method tries once more unless the project is one that
    // is not saved.
    p->state->dirty = true;
    p->state->modificationdate = (int64_t)time(nullptr);
    // While the document is being read the project holds only part of its items. A save at that
    // moment would write that part over the full document.
    if (!p->state->loading && !(p->flags & PROJECT_FLAG_NOSAVE))
        project_save(&p->ob);
}

// ---- Items ----

Item *find_item(t_project *p, const std::string &name)
{
    // The pointer is borrowed: the lists in state->items own the items, and it is dead once
    // free_item has run for that item. "Kick.WAV" and "kick.wav" find the same one.
    auto it = p->state->byname.find(lowered(name));
    return it == p->state->byname.end() ? nullptr : it->second;
}

// An empty list means that any type will do. That is what the kind "file" gets, and also a kind
// for which the registry returns no list.
void typelist_of(const std::string &kind, std::vector<t_fourcc> &types)
{
    types.clear();
    if (kind == "file")
        return;
    long count = 0;
    t_fourcc *list = nullptr;
    char allocated = 0;
    if (filekind_getfiletypes(S(kind.c_str()), &count, &list, &allocated) == 0 && list)
        types.assign(list, list + count);
    // The registry may hand out a list of its own or one allocated for this call. Only the latter
    // may be freed, and only after its contents were copied into the vector.
    if (allocated && list)
        sysmem_freeptr(list);
}

// The system's search (no project) with the application folder as default.
long global_locate(char *name, short *path, t_fourcc *type, const t_fourcc *types, long count,
                   long flags)
{
    // The default path list is shared by the whole program, so it is copied before path_setdefault
    // replaces it and put back whatever the search answered. There is no return between the two
    // steps; one added there would leave the application folder as the default for everybody.
    t_pathlink *saved = nullptr;
    path_copylist(&saved, &g_path_pathlist_default);
    path_setdefault(path_getapppath(), 0);
    long r = locatefile_extended_flags_internal(name, path, type, types, count, flags);
    path_setdefaultlist(&saved);
    path_freelist(&saved);
    return r;
}

// The item's file: 0 with its name and folder, else -1.
long locate_item(t_project *p, Item *item, char *name, short *folder, bool *local)
{
    // The caller's buffer must hold KIV_PATH_MAX bytes, since a search may rewrite the name in it.
    // An embedded item has no file at all and gives -1, and *local is left as it was unless one of
    // the two searches below succeeds.
    snprintf(name, KIV_PATH_MAX, "%s", item->name.c_str());
    *folder = 0;
    if (item->folder == PROJECT_EMBEDDED_FOLDER)
        return -1;
    // An item pinned to a folder is looked for there and nowhere else: if the file is gone the
    // item counts as missing, even when a file of the same name lies on the search path.
    if (item->folder != 0) {
        *folder = item->folder;
        return path_exists(item->folder, name) ? 0 : -1;
    }
    std::vector<t_fourcc> types;
    typelist_of(item->kind, types);
    t_fourcc type = 0;
    // The project's own folders come before the system's search, so a local file hides a global
    // one of the same name. Which of the two answered is reported in *local and can differ from
    // what the item had recorded.
    if (p->state->cache &&
        pathcache_fast_locatefile_noentry(p->state->cache, name, folder, &type, types.data(),
                                          (long)types.size()) == 0) {
        *local = true;
        return 0;
    }
    if (global_locate(name, folder, &type, types.data(), (long)types.size(), 0) == 0) {
        *local = false;
        return 0;
    }
    return -1;
}

Item *init_item(const std::string &name, const char *kind, bool explicit_, bool local,
                bool toplevel, short folder)
{
    // Fills in an item without looking for its file. A kind that was given is kept as it is;
    // otherwise the kind is taken from the file name. The new item belongs to the caller until
    // add_item accepts it.
    auto item = new Item;
    item->name = name;
    item->lname = lowered(name);
    item->explicit_ = explicit_;
    item->local = local;
    item->toplevel = toplevel;
    item->folder = folder;
    if (kind && *kind)
        item->kind = kind;
    else {
        symbol *k = nullptr;
        if (filekind_getname_fromfilename(name.c_str(), 0, &k) == 0 && k && k->name[0])
            item->kind = k->name;
    }
    return item;
}

Item *make_item(t_project *p, const std::string &name, const char *kind, bool explicit_, bool local,
                bool toplevel, short folder)
{
    // Builds the item and then compares it with what the disk holds. The result is never null, as
    // a file that cannot be found gives an item marked missing. It still belongs to the caller,
    // who must pass it to add_item or delete it.
    Item *item = init_item(name, kind, explicit_, local, toplevel, folder);
    char found[KIV_PATH_MAX];
    short where = 0;
    // locate_item writes straight into item->local, so the earlier value has to be kept for the
    // comparison further down.
    bool was_local = item->local;
    if (locate_item(p, item, found, &where, &item->local) != 0) {
        item->missing = true;
    } else {
        if (item->folder != PROJECT_EMBEDDED_FOLDER && item->folder && item->folder != where)
            item->folder = 0;
        // The search may answer with the name as it is on disk, for instance in another case. The
        // item takes that name, and its key is made anew before add_item enters it in the index.
        if (item->name != found) {
            item->name = found;
            item->lname = lowered(found);
        }
        symbol *k = nullptr;
        // Once the file is found, its kind is taken from the file itself and replaces the one
        // guessed from the name, but a kind the caller gave still wins.
        if ((!kind || !*kind) && filekind_getname(found, where, &k) == 0 && k && k->name[0])
            item->kind = k->name;
        // Set when the file was found on the other side than asked for, for example an item
        // entered as local that only the system's search knows.
        item->changed = was_local != item->local;
    }
    return item;
}

// Files the item's patcher names in its dependency cache become implicit
// items that have it as a parent.
void add_dependencies(t_project *p, Item *item, int depth = 0);

long add_item(t_project *p, Item *item, long index)
{
    // On -1 nothing has been stored and the caller still owns the item and must delete it. On 0
    // the list owns it.
    long c = category_of(item->kind);
    if (c < 0)
        return -1;
    auto &list = p->state->items[c];
    // The item goes behind the one at index, so in a list of three, index 0 puts it at position 1
    // and index 2 at the end. Index -1 and anything from 3 up append.
    if (index < 0 || index >= (long)list.size())
        list.emplace_back(item);
    else
        list.emplace(list.begin() + index + 1, item);
    // Clients are told last, so that one that looks the item up in answer to the notice already
    // finds it listed, indexed and watched.
    p->state->byname[item->lname] = item;
    item_watch(p, item);
    notify_item(p, _sym_add, item);
    return 0;
}

void drop_parent(t_project *p, Item *parent)
{
    // Parents are plain pointers that own nothing. Before an item is freed it must be removed from
    // the parents of the others, or prune_orphans would go on counting an item that no longer
    // exists.
    for (auto &list : p->state->items)
        for (auto &it : list)
            it->parents.erase(std::remove(it->parents.begin(), it->parents.end(), parent),
                              it->parents.end());
}

void embed_item(t_project *p, object *patcher)
{
    // Makes an item for a patcher that lives in memory and has no file. The folder marker keeps
    // locate_item from searching for it and project_serialize_contents from writing it, and being
    // explicit keeps prune_orphans from removing it.
    auto *item = new Item;
    item->name = p->name->name;
    item->lname = lowered(item->name);
    item->kind = "patcher";
    item->explicit_ = item->local = item->toplevel = true;
    item->folder = PROJECT_EMBEDDED_FOLDER;
    item->embedded = patcher;
    if (add_item(p, item, -1) != 0)
        delete item;
}

// Takes the item out of its list and frees it, telling the clients first.
void free_item(t_project *p, Item *item)
{
    // The order counts: the document and the clients are dealt with while the item is still whole
    // and listed, then the pointers and the index entry that lead to it go, and the item itself
    // last.
    item_forgetdocument(p, item);
    notify_item(p, _sym_delete, item);
    drop_parent(p, item);
    p->state->byname.erase(item->lname);
    // Taking the unique_ptr out of the vector destroys the item, perhaps already inside remove_if.
    // The test compares addresses only, and item must not be used after this loop.
    for (auto &list : p->state->items)
        list.erase(
            std::remove_if(list.begin(), list.end(),
                           [&](const std::unique_ptr<Item> &it) { return it.get() == item; }),
            list.end());
}

// Implicit items no item needs any more are removed, until none is left.
void prune_orphans(t_project *p)
{
    // Freeing one item can leave another without parents. If A needs B and B needs C, removing A
    // makes B an orphan, and only when B is gone does C become one, so the lists are gone through
    // again until a pass frees nothing.
    for (bool again = true; again;) {
        again = false;
        for (auto &list : p->state->items)
            for (size_t i = 0; i < list.size(); i++) {
                Item *it = list[i].get();
                if (it->explicit_ || !it->parents.empty())
                    continue;
                // free_item has destroyed the item and shifted the list, so neither the pointer
                // nor the index can be used further. The inner loop is left and another pass is
                // asked for.
                free_item(p, it);
                again = true;
                break;
            }
    }
}

void add_dependencies(t_project *p, Item *item, int depth)
{
    // Only the two kinds of patcher file are opened to read a dependency cache. The depth bound
    // ends a very long chain of files; a circle ends sooner, because an item already known is not
    // walked again.
    if (!p->state->showdependencies || (item->kind != "patcher" && item->kind != "helpfile") ||
        depth > 64)
        return;
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = item->local;
    // A file that cannot be found names no dependencies, so a missing patcher stays in the project
    // without adding anything below it.
    if (locate_item(p, item, name, &folder, &local) != 0)
        return;
    t_dictionary *d = nullptr;
    if (dictionary_read(name, folder, &d) != 0 || !d)
        return;
    object *patcher = nullptr;
    long count = 0;
    atom *cache = nullptr;
    if (dictionary_getdictionary(d, _sym_patcher, &patcher) == 0 && patcher &&
        dictionary_getatoms((t_dictionary *)patcher, S("dependency_cache"), &count, &cache) == 0) {
        for (long i = 0; i < count; i++) {
            // A nested list reads as an atomarray: only a dictionary names a
            // dependency.
            if (!atomisdictionary(cache + i))
                continue;
            t_dictionary *entry = (t_dictionary *)atom_getobj(cache + i);
            symbol *dep = project_dictionary_getconformedsym(entry, _sym_name);
            if (!dep || !dep->name[0])
                continue;
            // If A names B and B names A, A is already in the index when B is read, because
            // callers add an item before they gather its dependencies. A then gains B as a parent
            // and the walk goes no deeper.
            Item *known = find_item(p, dep->name);
            if (!known) {
                // The dependency starts with its parent's local setting, which make_item corrects
                // if the file turns up on the other side. It is not explicit, so it lasts only as
                // long as it has a parent.
                known = make_item(p, dep->name, nullptr, false, item->local, false, 0);
                if (add_item(p, known, -1) != 0) {
                    object_error(&p->ob,
                                 "project: error adding dataspec for %s (invalid data type)",
                                 dep->name);
                    // add_item refused the item and did not take it over, so it is freed here,
                    // before anything could point to it as a parent.
                    delete known;
                    continue;
                }
                known->parents.push_back(item);
                add_dependencies(p, known, depth + 1);
            } else if (std::find(known->parents.begin(), known->parents.end(), item) ==
                       known->parents.end())
                known->parents.push_back(item);
        }
    }
    // The nested patcher dictionary and the cache's atoms were reached through d and are not freed
    // separately, so d has to live until the loop is done with them.
    object_free(d);
}

void gather_dependencies(t_project *p, Item *item) { add_dependencies(p, item); }

// ---- Search folders ----

long slot_add(t_project *p, symbol *path, long recursive, long index, long enabled, symbol *label)
{
    // Resolves the path, then replaces or inserts. A path that names no existing folder returns -1
    // before the list is touched. Neither the document nor the cache is renewed here; that is left
    // to the callers.
    Slot slot;
    slot.recursive = recursive != 0;
    slot.enabled = enabled != 0;
    slot.label = label ? label : _sym_nothing;
    if (!path || path == _sym_nothing || !strcmp(path->name, "<none>")) {
        slot.path = _sym_bracket_none;
    } else {
        char name[KIV_PATH_MAX];
        snprintf(name, sizeof name, "%s", path->name);
        short folder = 0;
        char file[KIV_PATH_MAX] = "";
        // A path name resolves to its folder; a bare name is found as a folder.
        if (path_frompathname(name, &folder, file) != 0)
            return -1;
        // A rest in file means that the path's last part was not taken as a folder. It is accepted
        // only if it does name one, so the path of an ordinary file is refused.
        if (file[0]) {
            short sub = 0;
            if (path_getpath(folder, file, &sub) != 0 || !path_namesfolder(folder, file, 0))
                return -1;
            folder = sub;
        }
        slot.path = path;
        slot.folder = folder;
    }
    auto &slots = p->state->slots;
    // A folder has at most one slot, so adding it again moves it and takes the new settings. The
    // old slot goes first, and index then counts in the shortened list: in own, A, B, adding A at
    // 2 finds two slots left, so A is appended and the order becomes own, B, A.
    for (size_t i = 0; i < slots.size(); i++)
        if (slot.folder && slots[i].folder == slot.folder) {
            slots.erase(slots.begin() + (long)i);
            break;
        }
    // For the project folder itself the arguments for recursion, enabling and position are
    // ignored: its slot is always recursive, enabled and first.
    if (slot.folder && slot.folder == project_getprojectfolder(&p->ob)) {
        slot.own = slot.recursive = slot.enabled = true;
        slots.insert(slots.begin(), slot);
    } else if (index < 0 || index >= (long)slots.size())
        slots.push_back(slot);
    else
        slots.insert(slots.begin() + index, slot);
    return 0;
}

std::vector<short> subfolders(short folder)
{
    // Hidden folders and those named by skipped_folder are left out. A folder that cannot be
    // opened gives an empty list, the same as one without subfolders.
    std::vector<short> subs;
    t_folderstate *state = path_openfolder(folder);
    if (!state)
        return subs;
    char name[KIV_PATH_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(state, &type, name, 1))
        if (type == FOUR_CHAR_CODE('f', 'o', 'l', 'd') && name[0] != '.' && !skipped_folder(name)) {
            short sub = 0;
            if (path_getpath(folder, name, &sub) == 0 && sub)
                subs.push_back(sub);
        }
    path_closefolder(state);
    return subs;
}

std::string native_of(short folder)
{
    // An empty string stands for a folder without a native path; walk_enters does not enter such a
    // folder.
    char native[KIV_PATH_MAX] = "";
    return path_tonativefolder(folder, native, sizeof native) == 0 ? native : "";
}

// What one walk of a slot's folders has seen: each folder once (by device
// and inode, so links back up the tree end), and only inside the slot's
// own folder (a link out of it is not followed).
struct CacheWalk {
    // Device and inode identify the folder itself, whatever path led to it. Paths alone would not
    // do, since several names can lead to one folder.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::string root;  // canonical, no trailing slash
};

bool walk_enters(CacheWalk &w, short folder)
{
    namespace fs = std::filesystem;
    // Has a side effect: the first folder asked about becomes the root, and each folder let in is
    // noted as seen. It must therefore be called once per folder, starting with the slot's own,
    // and with a new CacheWalk for each slot.
    std::error_code ec;
    const std::string native = native_of(folder);
    if (native.empty())
        return false;
    // With the error_code a folder that vanished in the meantime gives false. The overload without
    // it would throw.
    const std::string canonical = fs::canonical(native, ec).string();
    if (ec)
        return false;
    // The slash in the comparison keeps out neighbours whose names merely begin alike. With root
    // "/a/proj", "/a/proj2" differs at the eighth character and is refused, while "/a/proj/media"
    // is let in.
    if (w.root.empty())
        w.root = canonical;
    else if (canonical != w.root && canonical.compare(0, w.root.size() + 1, w.root + "/") != 0)
        return false;
    struct stat st;
    // insert reports in second whether the pair was new, so a folder reached a second time is
    // refused, and its subfolders are not walked again.
    return stat(canonical.c_str(), &st) == 0 && w.seen.insert({st.st_dev, st.st_ino}).second;
}

void cache_folder(t_pathcache_fast *cache, short folder, bool recursive, int depth, CacheWalk &w)
{
    // This check comes first, so a folder that was refused is neither added nor searched for
    // subfolders. The depth bound further down is a second limit beside the record of folders
    // seen.
    if (!walk_enters(w, folder))
        return;
    pathcache_fast_addfolder(cache, folder);
    if (!recursive || depth > 32)
        return;
    for (short sub : subfolders(folder))
        cache_folder(cache, sub, true, depth + 1, w);
}

void rebuild_cache(t_project *p)
{
    // The old cache is dropped and a new one filled from the enabled slots, in slot order. If no
    // new one can be made, the pointer stays null, and locate_item and the other lookups test for
    // that and go on to the next place.
    if (p->state->cache)
        pathcache_fast_free(p->state->cache);
    p->state->cache = pathcache_fast_new();
    if (!p->state->cache)
        return;
    for (const Slot &slot : p->state->slots)
        if (slot.enabled && slot.folder) {
            // A fresh walk for each slot: the root has to be that slot's folder, and folders seen
            // under another slot must not be held against this one.
            CacheWalk walk;
            cache_folder(p->state->cache, slot.folder, slot.recursive, 0, walk);
        }
}

void update_locations(t_project *p)
{
    for (auto &list : p->state->items)
        for (auto &it : list) {
            char name[KIV_PATH_MAX];
            short folder = 0;
            bool local = it->local;
            if (locate_item(p, it.get(), name, &folder, &local) == 0) {
                // Must be compared before the new value is stored. The flag tells whether this
                // check moved the item between local and global, so a second check with the same
                // outcome clears it.
                it->changed = local != it->local;
                it->local = local;
                it->missing = false;
            } else if (it->folder != PROJECT_EMBEDDED_FOLDER)
                it->missing = true;
        }
}

// ---- The document ----

std::string portable(short folder, const char *name = "")
{
    // The first form that comes out non-empty is used: relative to the home folder, then the boot
    // form, then absolute. project_clone compares stored text with the result of this function, so
    // changing the order would keep it from recognising entries in existing documents.
    std::string full = full_name(folder, name);
    if (full.empty())
        return {};
    char out[KIV_PATH_MAX] = "";
    if (path_nameconform(full.c_str(), out, PATH_STYLE_SLASH, PATH_TYPE_TILDE) == 0 && out[0])
        return out;
    if (path_nameconform(full.c_str(), out, PATH_STYLE_SLASH, PATH_TYPE_BOOT) == 0 && out[0])
        return out;
    if (path_nameconform(full.c_str(), out, PATH_STYLE_SLASH, PATH_TYPE_ABSOLUTE) == 0)
        return out;
    return {};
}

// "bootpath" and, when it has one, "projectrelativepath" of a folder.
void put_location(t_project *p, t_dictionary *d, short folder)
{
    // If the folder has no path name, nothing is written at all. The relative path is an extra,
    // written only when the project has a folder to be relative to.
    std::string boot = portable(folder);
    if (boot.empty())
        return;
    dictionary_appendstring(d, S("bootpath"), boot.c_str());
    short own = project_getprojectfolder(&p->ob);
    if (!own)
        return;
    char rel[2048];
    if (path_torelativepath(full_name(own).c_str(), full_name(folder).c_str(), rel) == 0)
        dictionary_appendstring(d, S("projectrelativepath"), rel);
}

// The folder a stored location names: its "bootpath" (or older "path") when
// that is an existing folder, else its "projectrelativepath"; 0 when neither.
short get_location(t_project *p, t_dictionary *d, bool older_key)
{
    // The older "path" key is honoured only when the caller asks for it, as the search path does
    // and the location of a single item does not. The text belongs to this function and is freed
    // after use.
    char *text = older_key && dictionary_hasentry(d, _sym_path)
                     ? project_dictionary_getconformedstring(d, _sym_path)
                     : project_dictionary_getconformedstring(d, S("bootpath"));
    short folder = 0;
    if (text && *text) {
        char file[KIV_PATH_MAX] = "";
        std::string name = text;
        // With a slash at the end the whole text reads as a folder and nothing should be left for
        // the file part. If something is left, the path does not name an existing folder and the
        // relative path gets its turn.
        if (name.back() != '/')
            name += "/";
        if (path_frompathname(name.c_str(), &folder, file) != 0 || file[0])
            folder = 0;
    }
    if (text)
        sysmem_freeptr(text);
    if (folder)
        return folder;
    // Reached only when the stored full path failed, for example after the project was moved
    // together with the files around it. The relative path needs the project's own folder as its
    // start, so without one the answer stays 0.
    short own = project_getprojectfolder(&p->ob);
    char *rel = project_dictionary_getconformedstring(d, S("projectrelativepath"));
    if (own && rel && *rel) {
        char file[KIV_PATH_MAX] = "";
        if (path_fromrelativepath(own, rel, file, &folder) != 0 || file[0])
            folder = 0;
    }
    if (rel)
        sysmem_freeptr(rel);
    return folder;
}

int64_t get_long(t_dictionary *d, const char *key, int64_t fallback)
{
    // Counts on dictionary_getlong leaving v alone when the key is absent, so that the fallback
    // comes through.
    int64_t v = fallback;
    dictionary_getlong(d, S(key), &v);
    return v;
}

// ---- The class ----

void project_free_method(t_project *p)
{
    // The save comes first, while the items and slots it writes still exist. Projects marked as
    // not saved lose their changes here.
    if (p->state && p->state->dirty && !(p->flags & PROJECT_FLAG_NOSAVE))
        project_save(&p->ob);
    if (g_open_projects)
        linklist_chuckobject(g_open_projects, p);
    if (p->state) {
        // Windows, the search window and the file watchers refer to the project's state, so they
        // go before the items and the state do.
        window_close(p);
        searchwindow_free(p);
        filewatchers_free(p);
        // Every item goes, so none is taken out of the others' parents
        // (which for many items would be quadratic).
        for (auto &list : p->state->items)
            while (!list.empty()) {
                // The client is told while the item is alive, then the index entry goes, and
                // pop_back destroys the item through its unique_ptr. Working from the back keeps
                // the rest of the list in place.
                Item *item = list.back().get();
                item_forgetdocument(p, item);
                notify_item(p, _sym_delete, item);
                p->state->byname.erase(item->lname);
                list.pop_back();
            }
        if (p->state->refresh)
            qelem_free(p->state->refresh);
        if (p->state->coverimage)
            jgraphics_surface_destroy(p->state->coverimage);
        if (p->state->cache)
            pathcache_fast_free(p->state->cache);
        delete p->state;
        p->state = nullptr;
    }
    object_unregister(p);
}

void project_freeopen()
{
    if (!g_open_projects)
        return;
    // Each project takes itself off the list as it goes.
    std::vector<object *> open;
    for (long i = 0, n = linklist_getsize(g_open_projects); i < n; i++)
        open.push_back((object *)linklist_getindex(g_open_projects, i));
    for (object *p : open)
        object_free(p);
    // The list has to outlive the projects, because project_free_method looks itself up in it.
    // Clearing the pointer afterwards lets project_getopenprojects start a new list.
    object_free(g_open_projects);
    g_open_projects = nullptr;
}

void *msg_serialize(t_project *p) { return project_serialize(&p->ob); }
void msg_deserialize(t_project *p, t_dictionary *d) { project_deserialize(&p->ob, d); }

long msg_addsearchpath(t_project *p, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return -1;
    // The arguments are path, recursive, index, enabled and label, and only the path is required.
    // A path followed by 1 therefore adds a recursive folder at the end of the list (index -1),
    // enabled and without a label.
    long r = project_searchpath_doadd(
        &p->ob, atom_getsym(argv), argc > 1 ? atom_getlong(argv + 1) : 0,
        argc > 2 ? atom_getlong(argv + 2) : -1, argc > 3 ? atom_getlong(argv + 3) : 1,
        argc > 4 ? atom_getsym(argv + 4) : nullptr);
    if (r == 0)
        update_locations(p);
    return r;
}

void msg_removesearchpath(t_project *p, long index)
{
    auto &slots = p->state->slots;
    // Position 0 is refused and so is the project's own slot wherever it stands, since the project
    // folder must stay on the search path.
    if (index < 1 || index >= (long)slots.size() || slots[index].own)
        return;
    slots.erase(slots.begin() + index);
    update_locations(p);
    touched(p);
}

void msg_listsearchpath(t_project *p)
{
    long i = 0;
    for (const Slot &slot : p->state->slots)
        object_post(&p->ob, "%ld: %s (e: %d, r: %d)", i++, slot.path ? slot.path->name : "",
                    slot.enabled ? 1 : 0, slot.recursive ? 1 : 0);
}

long msg_locatefile(t_project *p, symbol *name, long global)
{
    if (!name)
        return -1;
    char buf[KIV_PATH_MAX];
    snprintf(buf, sizeof buf, "%s", name->name);
    short path = 0;
    t_fourcc type = 0;
    // A number other than 0 for global asks for the system's search first. Name and folder are
    // written to local buffers, so the sender learns only whether the file was found.
    long local = global ? 0 : 1;
    return project_locatefile_flags(&p->ob, buf, &path, &type, nullptr, 0, &local, 0);
}

long msg_add(t_project *p, symbol *name, long folder)
{
    // Gives 0 only when a new item was made. A file that is already in the project gives -1, like
    // one that was refused.
    return name && project_add_file(&p->ob, name->name, (short)folder, -1, nullptr) ? 0 : -1;
}

long msg_filewantsglobal(t_project *p, symbol *name)
{
    Item *item = name ? find_item(p, name->name) : nullptr;
    // An unknown name gives 0, the same answer as a local file.
    return item && !item->local ? 1 : 0;
}

void msg_setfilewantsglobal(t_project *p, symbol *name, long global)
{
    if (Item *item = name ? find_item(p, name->name) : nullptr) {
        // Only the recorded side changes here and the file is not searched again.
        // project_locatefile_flags reads the flag to decide which search to use for this item.
        item->local = !global;
        touched(p);
    }
}

// Builds "NAME.kvf" in the project folder from the dependencies of the
// first top-level patcher: 0, or -1 (reported) when there is none to build.
long msg_savecoll(t_project *p)
{
    short own = project_getprojectfolder(&p->ob);
    Item *main = nullptr;
    // The first patcher stands in until a top-level one turns up, and the first of those then
    // stays. With no top-level patcher the collective is built from the first one in the list.
    for (auto &it : p->state->items[0])
        if (!main || (it->toplevel && !main->toplevel))
            main = it.get();
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = false;
    if (!own || !main || locate_item(p, main, name, &folder, &local) != 0) {
        object_error(&p->ob, "savecoll: the project has no patcher to build a collective of");
        return -1;
    }
    // While this context is in force current_project answers this project, so what the patcher
    // loads by name is looked for in the project first.
    t_eventcontext *context = eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, &p->ob);
    object *patcher = fileload(name, folder);
    long r = -1;
    if (patcher) {
        object_attr_setobj(patcher, S("project"), &p->ob);
        t_dependencylist *list = dependencylist_new(patcher);
        char collname[KIV_PATH_MAX];
        snprintf(collname, sizeof collname, "%s.kvf", p->name->name);
        t_xpcoll *coll = nullptr;
        if (list && xpcoll_beginwrite(collname, own, &coll) == 0) {
            dependencylist_buildcollective(list, coll, 0);
            xpcoll_endwrite(coll);
            r = 0;
        }
        // The dependency list was made from the patcher, so it is freed before the patcher is.
        if (list)
            object_free(list);
        object_free(patcher);
    }
    if (context)
        eventcontext_end();
    return r;
}

// Moves a search folder within the list (the own slot, first, stays);
// a destination below 1 appends it.
void msg_reordersearchpath(t_project *p, long from, long to)
{
    auto &slots = p->state->slots;
    if (from < 1 || from >= (long)slots.size() || slots[(size_t)from].own)
        return;
    // The slot is copied before it is erased, and the destination counts in the list without it.
    // In own, A, B, C, moving 1 to 2 leaves own, B, C and then gives own, B, A, C; moving 1 to 3
    // puts A last.
    Slot moved = slots[(size_t)from];
    slots.erase(slots.begin() + from);
    if (to < 1 || to > (long)slots.size())
        slots.push_back(moved);
    else
        slots.insert(slots.begin() + to, moved);
    p->state->searchedits = true;
    touched(p);
}

Slot *changeable_slot(t_project *p, long index)
{
    // Null for a position outside the list and for the project's own slot, which has to stay
    // enabled and recursive. The pointer goes straight into the vector, so it holds only until a
    // slot is added or removed.
    auto &slots = p->state->slots;
    if (index < 0 || index >= (long)slots.size() || slots[(size_t)index].own)
        return nullptr;
    return &slots[(size_t)index];
}

void msg_recursivesearchpath(t_project *p, long index, long flag)
{
    if (Slot *slot = changeable_slot(p, index)) {
        slot->recursive = flag != 0;
        touched(p);
    }
}

void msg_enablesearchpath(t_project *p, long index, long flag)
{
    if (Slot *slot = changeable_slot(p, index)) {
        slot->enabled = flag != 0;
        touched(p);
    }
}

void collect_folder(std::vector<short> &out, short folder, bool recursive, int depth)
{
    if (!folder || std::find(out.begin(), out.end(), folder) != out.end())
        return;
    out.push_back(folder);
    if (recursive && depth < 32)
        for (short sub : subfolders(folder))
            collect_folder(out, sub, true, depth + 1);
}

// The folders the project searches, each once: those of its located items
// (each category from its last item), then its enabled search folders. The
// caller frees the array.
long msg_getsearchpath(t_project *p, long *count, short **folders)
{
    // Both output pointers are optional, and the number of folders is also the return value.
    // *folders is null for an empty list and when memory runs out, so it must be tested before it
    // is read.
    std::vector<short> out;
    for (auto &list : p->state->items)
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            Item *item = it->get();
            if (item->missing || item->folder == PROJECT_EMBEDDED_FOLDER)
                continue;
            char name[KIV_PATH_MAX];
            short folder = 0;
            bool local = item->local;
            if (locate_item(p, item, name, &folder, &local) == 0)
                collect_folder(out, folder, false, 0);
        }
    for (const Slot &slot : p->state->slots)
        if (slot.enabled)
            collect_folder(out, slot.folder, slot.recursive, 0);
    if (count)
        *count = (long)out.size();
    if (folders) {
        *folders = nullptr;
        if (!out.empty()) {
            *folders = (short *)sysmem_newptr((t_ptr_size)(out.size() * sizeof(short)));
            if (*folders)
                std::copy(out.begin(), out.end(), *folders);
        }
    }
    return (long)out.size();
}

void add_folder(t_project *p, short folder, int depth)
{
    // The names are gathered and the folder closed before anything is added, so that the recursion
    // holds no more than one folder open at a time.
    t_folderstate *state = path_openfolder(folder);
    if (!state)
        return;
    char name[KIV_PATH_MAX];
    t_fourcc type = 0;
    std::vector<std::string> files, folders;
    while (path_foldernextfile(state, &type, name, 1)) {
        if (name[0] == '.')
            continue;
        if (type == FOUR_CHAR_CODE('f', 'o', 'l', 'd')) {
            if (!skipped_folder(name))
                folders.push_back(name);
        } else
            files.push_back(name);
    }
    path_closefolder(state);
    // Files come before subfolders, so a name that occurs at both levels belongs to the upper one.
    // The first patcher added to a project without patchers also becomes its top-level one, which
    // favours the upper level too.
    for (const std::string &file : files)
        project_add_file(&p->ob, file.c_str(), folder, -1, nullptr);
    for (const std::string &sub : folders) {
        short inner = 0;
        // Folders nested too deep are reported by name, as are those that cannot be resolved, and
        // the walk goes on with the next one.
        if (depth < 32 && path_getpath(folder, sub.c_str(), &inner) == 0 && inner)
            add_folder(p, inner, depth + 1);
        else
            post("project_addfolder: could not add path %s\n",
                 full_name(folder, sub.c_str()).c_str());
    }
}

// Every file of the folder and of its subfolders joins the project; a
// folder inside a collective (above 0) is refused as its files would be.
long msg_addfolder(t_project *p, long folder)
{
    // Ordinary folders have negative numbers here and 0 stands for no folder. The answer 1 means
    // that the folder was walked, not that each of its files was accepted.
    if (folder >= 0)
        return 0;
    add_folder(p, (short)folder, 0);
    request_refresh(p);
    return 1;
}

// The file joins as a patcher opened with the project, and opens now.
long msg_addtoplevelpatcher(t_project *p, symbol *name, long folder)
{
    if (!name || !*name->name)
        return 0;
    // The result is not used, because 0 also means that the file was an item already. Whether
    // there is an item to open is settled by the lookup that follows.
    project_add_file(&p->ob, name->name, (short)folder, -1, nullptr);
    Item *item = find_item(p, name->name);
    if (!item)
        return 0;
    item->toplevel = true;
    touched(p);
    item_open(p, item, true);
    request_refresh(p);
    return 1;
}

// The number travels without its sign: folder -3 arrives as 65533, so the receiver has to cast it
// back to a short.
long msg_getdefaultpath(t_project *p) { return (long)(uint16_t)project_get_defaultpath(&p->ob); }

void msg_getfoldername(t_project *p, char *name) { project_getprojectfoldername(&p->ob, name); }

void msg_inspector_title(t_project *, symbol **title)
{
    if (title)
        *title = gensym_tr("Project Inspector");
}

void msg_inspector_customize(t_project *, object *inspector)
{
    if (inspector)
        object_attr_setlong(inspector, _sym_name_width, 260);
}

// Only the size is proposed. The two position arguments are left as the caller set them.
void msg_inspector_rect(t_project *, double *, double *, double *w, double *h)
{
    if (w)
        *w = 400;
    if (h)
        *h = 280;
}

long msg_buildtohandle(t_project *) { return 0; }
void msg_nothing(t_project *) {}
void *msg_getcategoryheadericon(t_project *, void **icon)
{
    if (icon)
        *icon = nullptr;
    return nullptr;
}

// as_method takes away the handlers' types, so nothing checks that a sender's arguments fit.
// Changing a handler's parameters means changing each place that sends the message.
const class_methodentry kFolderMessages[] = {
    {"addfolder", as_method(msg_addfolder), ATOM_CANT},
    {"getdefaultpath", as_method(msg_getdefaultpath), ATOM_CANT},
    {"addtoplevelpatcher", as_method(msg_addtoplevelpatcher), ATOM_CANT},
    {"getsearchpath", as_method(msg_getsearchpath), ATOM_CANT},
    {"inspector_title", as_method(msg_inspector_title), ATOM_CANT},
    {"inspector_customize", as_method(msg_inspector_customize), ATOM_CANT},
    {"inspector_rect", as_method(msg_inspector_rect), ATOM_CANT},
    {"buildtohandle", as_method(msg_buildtohandle), ATOM_CANT},
    {"getfoldername", as_method(msg_getfoldername), ATOM_CANT},
    {"parentpatcher_changed", as_method(msg_nothing), ATOM_CANT},
    {"getcategoryheadericon", as_method(msg_getcategoryheadericon), ATOM_CANT},
};

kivclass *project_class()
{
    // The class is built once, at the first need, and the same pointer is returned afterwards.
    if (g_project_class)
        return g_project_class;
    // The class has no constructor of its own: project_new allocates the object and fills it in.
    // The size covers the bare t_project, while the C++ members live in a State made with new and
    // deleted by project_free_method.
    kivclass *c = class_new("project", nullptr, as_method(project_free_method),
                            (long)sizeof(t_project), nullptr, 0);
    class_addmethod(c, as_method(msg_serialize), "serialize", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_deserialize), "deserialize", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_addsearchpath), "addsearchpath", ATOM_GIMME, 0);
    class_addmethod(c, as_method(msg_removesearchpath), "removesearchpath", ATOM_LONG, 0);
    class_addmethod(c, as_method(msg_listsearchpath), "listsearchpath", 0);
    class_addmethod(c, as_method(msg_locatefile), "locatefile", ATOM_SYM, ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(msg_add), "add", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_filewantsglobal), "filewantsglobal", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_setfilewantsglobal), "setfilewantsglobal", ATOM_CANT, 0);
    class_addmethod(c, as_method(msg_savecoll), "savecoll", ATOM_CANT, 0);
    class_addmethods(c, kFolderMessages);
    class_addmethod(c, as_method(msg_reordersearchpath), "reordersearchpath", ATOM_LONG, ATOM_LONG,
                    0);
    class_addmethod(c, as_method(msg_recursivesearchpath), "recursivesearchpath", ATOM_LONG,
                    ATOM_LONG, 0);
    class_addmethod(c, as_method(msg_enablesearchpath), "enablesearchpath", ATOM_LONG, ATOM_LONG,
                    0);
    project_addmessages(c);
    project_addslotmessages(c);
    project_addattributes(c);
    class_register(_sym_nobox, c);
    // Set before project_cx_class runs, so that a call back into project_class from there returns
    // this class and does not build a second one.
    g_project_class = c;
    project_cx_class();
    return c;
}

// ---- The current project ----

object *project_of_object(object *x)
{
    // Goes from the object to its patcher, from there to the top patcher, and reads the project
    // there. A box deep inside nested sub-patchers thus leads to the project of the file that
    // holds it.
    if (as_project(x))
        return x;
    object *patcher = nullptr;
    if (object_classname_compare(x, _sym_jpatcher))
        patcher = x;
    else if (object_obex_lookup(x, _sym_pound_P, &patcher) != 0)
        patcher = nullptr;
    if (!patcher)
        return nullptr;
    object *top = jpatcher_get_toppatcher(patcher);
    if (!top)
        top = patcher;
    // The project may be stored as an attribute or under the same name in the object's obex, so
    // both are asked. The class test at the end keeps some other object stored there from being
    // taken for a project.
    object *project = (object *)object_attr_getobj(top, S("project"));
    if (!project)
        object_obex_lookup(top, S("project"), &project);
    return as_project(project) ? project : nullptr;
}

object *current_project()
{
    if (!g_project_class)
        return nullptr;  // no project has been made: no context can be one
    // Goes from the innermost event outwards. An event whose object belongs to no project is
    // passed over, and the nearest enclosing one that has a project decides.
    for (t_eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->object)
            if (object *project = project_of_object(c->object))
                return project;
    return nullptr;
}

// Runs while static objects are being set up, before main, so it may do no more than store
// function pointers: no class or symbol need exist yet.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.project_current = current_project;
    g_layer_hooks.project_locatefile = [](object *project, char *name, short *path, t_fourcc *type,
                                          const t_fourcc *types, long count, long flags) {
        // The null in place of local means that the caller states no preference and is not told
        // which side the file came from.
        return project_locatefile_flags(project, name, path, type, types, count, nullptr, flags);
    };
    return true;
}();

}  // namespace kivproject

using namespace kivproject;

// ---- Creation, the registry and the project folder ----

KIV_EXPORT object *project_new(symbol *name, short folder, long flags)
{
    if (folder && folder != PROJECT_EMBEDDED_FOLDER) {
        // The checks come before anything is allocated. They matter because the project's folder
        // is searched with all its subfolders: a project lying directly in the home folder would
        // take in everything below it.
        std::string where = full_name(folder);
        char native[KIV_PATH_MAX] = "";
        if (where.empty() || path_tonativefolder(folder, native, sizeof native) != 0)
            return nullptr;
        std::string n = native;
        const char *home = getenv("HOME");
        std::string h = home ? home : "";
        // "/Users/ann/" becomes "/Users/ann", so that it can equal the native path. A lone "/" is
        // kept.
        while (h.size() > 1 && h.back() == '/')
            h.pop_back();
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
        // the last part.
        std::string last = n.substr(n.find_last_of('/') + 1);
        if (n == h || n.empty() || n.back() == '/' || last == "Desktop") {
            const char *nm = name ? name->name : "";
            error("The project '%s' appears to have been moved to an inappropriate location (%s).",
                  nm, where.c_str());
            error("Please put the %s.kivproj file back in its original enclosing folder and try "
                  "again.",
                  nm);
            return nullptr;
        }
    }
    if (!name || !name->name[0]) {
        warn("a project without a name is like a day without sunshine. fatal.");
        return nullptr;
    }
    t_project *p = (t_project *)object_alloc(project_class());
    if (!p)
        return nullptr;
    char *conformed = nullptr;
    long size = 0;
    // A result other than 0 from kivstring_conform means that a converted string was made. The
    // name is stored in conformed form because project_deserialize compares it, as a symbol, with
    // the document's conformed name.
    p->name =
        kivstring_conform(name->name, (long)strlen(name->name), &conformed, &size) != 0 && conformed
            ? gensym(conformed)
            : name;
    if (conformed)
        sysmem_freeptr(conformed);
    p->folder = folder;
    p->flags = flags;
    p->state = new State;
    p->state->browsertext = _sym_nothing;
    p->state->creationdate = p->state->modificationdate = (int64_t)time(nullptr);
    object_register(_sym_nobox, symbol_unique(), p);
    if (folder != PROJECT_EMBEDDED_FOLDER) {
        // The own slot must exist before the cache is filled, since the cache is built from the
        // slots.
        project_searchpath_addself(&p->ob);
        rebuild_cache(p);
        short own = project_getprojectfolder(&p->ob);
        char docname[KIV_PATH_MAX];
        snprintf(docname, sizeof docname, "%s.kivproj", p->name->name);
        t_dictionary *d = nullptr;
        // A new project has no document yet: that is no error to report.
        if (own && path_exists(own, docname) && dictionary_read(docname, own, &d) == 0 && d) {
            // Replaces the slots and the cache made above with those the document describes. The
            // dictionary stays ours and is freed afterwards.
            project_deserialize(&p->ob, d);
            object_free(d);
            p->state->dirty = false;
            project_organize_setup(&p->ob, 0);
            if (project_openactions_allowed())
                project_openactions_read(&p->ob);
        }
    }
    // Setting up is no change by the user. Left dirty, a project that was merely opened would be
    // written again when it is freed.
    p->state->dirty = false;
    return &p->ob;
}

KIV_EXPORT t_linklist *project_getopenprojects(void)
{
    if (!g_open_projects) {
        g_open_projects = linklist_new();
        linklist_flags(g_open_projects, 1);  // the projects free themselves
    }
    return g_open_projects;
}

KIV_EXPORT object *project_load(const char *filename, short folder)
{
    if (!filename)
        return nullptr;
    t_linklist *open = project_getopenprojects();
    for (long i = 0, n = linklist_getsize(open); i < n; i++) {
        // The same document in the same folder is opened only once; the object already open is
        // returned. The file name is compared exactly, case included.
        t_project *p = (t_project *)linklist_getindex(open, i);
        char docname[KIV_PATH_MAX];
        snprintf(docname, sizeof docname, "%s.kivproj", p->name->name);
        if (!strcmp(docname, filename) && project_getprojectfolder(&p->ob) == folder) {
            // Shown again once the project has a window to show.
            if (zgetfn(&p->ob, _sym_vis))
                object_method(p, _sym_vis);
            return &p->ob;
        }
    }
    std::string name = filename;
    // "Echo.kivproj" is cut to "Echo", and a name without the suffix is used whole.
    size_t dot = name.rfind(".kivproj");
    if (dot != std::string::npos)
        name.resize(dot);
    // project_new refuses some places and names. Only a project that was really made is entered in
    // the list.
    object *p = project_new(gensym(name.c_str()), folder, 0);
    if (p)
        linklist_append(open, p);
    return p;
}

// The answer 0 means that there is no folder to use, and project_save, project_reload and
// project_clone then do nothing. A project without a stored folder is looked up by name at each
// call, so its answer can change when that folder is created or removed.
KIV_EXPORT short project_getprojectfolder(object *project)
{
    t_project *p = as_project(project);
    if (!p)
        return 0;
    if (!p->name || !p->name->name[0]) {
        warn("project has invalid name (project_getprojectfolder()): what went wrong?");
        return 0;
    }
    // The default folder itself is never a project's folder: it holds them.
    const short holder = project_get_defaultpath(project);
    if (p->folder && p->folder != PROJECT_EMBEDDED_FOLDER)
        return p->folder != holder ? p->folder : 0;
    // A project without a folder of its own (a device's) may have one in
    // the default folder, named after it.
    char name[KIV_PATH_MAX];
    project_getprojectfoldername(project, name);
    short found = 0;
    if (!holder || !name[0] || path_getpath(holder, name, &found) != 0 || !found)
        return 0;
    return found != holder ? found : 0;
}

KIV_EXPORT long project_has_path(object *project)
{
    t_project *p = as_project(project);
    if (!p || !p->name || !p->name->name[0]) {
        warn("project has invalid name (project_has_path()): what went wrong?");
        return 0;
    }
    // Looks only at the stored folder. A project whose folder is found by name in the default
    // folder has a project folder but still gets 0 here.
    return p->folder && p->folder != PROJECT_EMBEDDED_FOLDER ? 1 : 0;
}

KIV_EXPORT void project_getprojectfoldername(object *project, char *name)
{
    if (!name)
        return;
    t_project *p = as_project(project);
    std::string folder = p && p->name ? p->name->name : "";
    // A device's project folder: "Echo.akvd" goes in "Echo Project".
    if (p && project_is_device(project)) {
        const std::string suffix = ".akvd";
        // The name must be longer than the suffix, so one that consists of ".akvd" alone is not
        // cut down to nothing.
        if (folder.size() > suffix.size() &&
            folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0)
            folder.resize(folder.size() - suffix.size());
        folder += " Project";
    }
    // The caller's buffer must hold KIV_PATH_MAX bytes. An object that is no project gives an
    // empty string, for which project_getprojectfolder tests.
    snprintf(name, KIV_PATH_MAX, "%s", folder.c_str());
}

// ---- The document ----

KIV_EXPORT char *project_dictionary_getconformedstring(t_dictionary *d, symbol *key)
{
    const char *text = nullptr;
    symbol *sym = nullptr;
    if (!d || !key)
        return nullptr;
    // The value may be stored as a string or as a symbol. The result is a new block that the
    // caller frees with sysmem_freeptr, or null when the key is missing or memory runs out.
    if (dictionary_getstring(d, key, &text) != 0 || !text) {
        if (dictionary_getsym(d, key, &sym) != 0 || !sym)
            return nullptr;
        text = sym->name;
    }
    char *out = nullptr;
    long size = 0;
    // If no converted string was made, the text is copied as it stands, so the caller can free the
    // result in either case.
    if (kivstring_conform(text, (long)strlen(text), &out, &size) != 0 && out)
        return out;
    size_t n = strlen(text) + 1;
    out = (char *)sysmem_newptr((t_ptr_size)n);
    if (out)
        memcpy(out, text, n);
    return out;
}

KIV_EXPORT symbol *project_dictionary_getconformedsym(t_dictionary *d, symbol *key)
{
    char *text = project_dictionary_getconformedstring(d, key);
    if (!text)
        return nullptr;
    symbol *s = gensym(text);
    sysmem_freeptr(text);
    return s;
}

KIV_EXPORT t_dictionary *project_serialize_contents(object *project, long deviceexport)
{
    t_project *p = as_project(project);
    t_dictionary *contents = dictionary_new();
    // For an object that is no project the dictionary comes back empty, not null. The caller owns
    // it.
    if (!p || !contents)
        return contents;
    for (long c = 0; c < kCategoryCount; c++) {
        if (p->state->items[c].empty())
            continue;
        t_dictionary *cat = dictionary_new();
        for (auto &it : p->state->items[c]) {
            // Implicit items are not written because add_dependencies finds them again when the
            // document is read. With deviceexport the top-level items are left out too.
            if (!it->explicit_ || it->folder == PROJECT_EMBEDDED_FOLDER ||
                (deviceexport && it->toplevel))
                continue;
            t_dictionary *one = dictionary_new();
            dictionary_appendsym(one, _sym_kind, S(it->kind.c_str()));
            // These two keys are written only when true. Reading takes a missing one as 0, so the
            // two sides have to agree on that.
            if (it->local)
                dictionary_appendlong(one, _sym_local, 1);
            if (it->toplevel)
                dictionary_appendlong(one, S("toplevel"), 1);
            // Only a pinned item carries a location. The others are searched for again on reading,
            // so they can move about within the search path.
            if (it->folder) {
                t_dictionary *singleton = dictionary_new();
                put_location(p, singleton, it->folder);
                dictionary_appenddictionary(one, S("singleton"), (object *)singleton);
            }
            dictionary_appenddictionary(cat, S(it->name.c_str()), (object *)one);
        }
        dictionary_appenddictionary(contents, S(kCategories[c].name), (object *)cat);
    }
    return contents;
}

KIV_EXPORT t_dictionary *project_serialize_searchpath(object *project)
{
    t_project *p = as_project(project);
    t_dictionary *d = dictionary_new();
    if (!p || !d)
        return d;
    long counter = 0;
    for (const Slot &slot : p->state->slots) {
        // The own slot is not written: project_searchpath_addself adds it again after reading,
        // from wherever the project then lies.
        if (slot.own || !slot.folder)
            continue;
        t_dictionary *one = dictionary_new();
        put_location(p, one, slot.folder);
        dictionary_appendsym(one, _sym_label, slot.label ? slot.label : _sym_nothing);
        dictionary_appendlong(one, S("recursive"), slot.recursive);
        dictionary_appendlong(one, S("enabled"), slot.enabled);
        char key[32];
        // The counter runs only over slots that are written, so the keys have no gaps: own, A, a
        // slot without a folder and B give A the key 0 and B the key 1. Reading in key order
        // restores the order of the slots.
        snprintf(key, sizeof key, "%ld", counter++);
        dictionary_appenddictionary(d, S(key), (object *)one);
    }
    return d;
}

KIV_EXPORT t_dictionary *project_serialize(object *project)
{
    t_project *p = as_project(project);
    if (!p)
        return nullptr;
    State &s = *p->state;
    t_dictionary *d = dictionary_new();
    // A device's document has no name: the device's own stands for it.
    if (!project_is_device(project))
        dictionary_appendsym(d, _sym_name, p->name);
    dictionary_appendlong(d, _sym_version, 1);
    dictionary_appendlong(d, S("creationdate"), s.creationdate);
    dictionary_appendlong(d, S("modificationdate"), s.modificationdate);
    atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(rect + i, s.viewrect[(size_t)i]);
    dictionary_appendatoms(d, S("viewrect"), 4, rect);
    dictionary_appendlong(d, S("autoorganize"), s.autoorganize);
    dictionary_appendlong(d, S("hideprojectwindow"), s.hideprojectwindow);
    dictionary_appendlong(d, S("showdependencies"), s.showdependencies);
    dictionary_appendlong(d, S("autolocalize"), s.autolocalize);
    if (s.browsertext && s.browsertext != _sym_nothing)
        dictionary_appendsym(d, S("browsertext"), s.browsertext);
    dictionary_appenddictionary(d, S("contents"), (object *)project_serialize_contents(project, 0));
    // This entry is always written empty, and project_deserialize does not read it.
    dictionary_appenddictionary(d, S("layout"), (object *)dictionary_new());
    dictionary_appenddictionary(d, S("searchpath"),
                                (object *)project_serialize_searchpath(project));
    dictionary_appendlong(d, S("detailsvisible"), s.detailsvisible);
    dictionary_appendlong(d, S("akvdtype"), (long)devicetype_code(s.akvdtype));
    dictionary_appendlong(d, _sym_readonly, s.readonly);
    if (s.coverimage) {
        char *text = nullptr;
        long size = 0;
        // The picture is stored in the document as text. The text is allocated for us, so it is
        // freed even when its size makes it not worth storing.
        jgraphics_write_image_surface_to_base64(s.coverimage, 0, &text, &size);
        if (text && size > 0)
            dictionary_appendstring(d, S("coverimage"), text);
        if (text)
            sysmem_freeptr(text);
    }
    return d;
}

KIV_EXPORT void project_deserialize_searchpath(object *project, t_dictionary *d)
{
    t_project *p = as_project(project);
    if (!p || !d)
        return;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &count, &keys);
    for (long i = 0; i < count; i++) {
        object *value = nullptr;
        if (dictionary_getdictionary(d, keys[i], &value) != 0 || !value)
            continue;
        t_dictionary *one = (t_dictionary *)value;
        short folder = get_location(p, one, true);
        if (!folder)
            continue;  // neither the path nor the relative text names a folder
        symbol *label = nullptr;
        dictionary_getsym(one, _sym_label, &label);
        // Calls slot_add and not project_searchpath_doadd, because reading is no change to be
        // saved. Index -1 appends and so keeps the document's order; without the keys a folder is
        // enabled but not recursive.
        slot_add(p, gensym(full_name(folder).c_str()), get_long(one, "recursive", 0), -1,
                 get_long(one, "enabled", 1), label);
    }
    if (keys)
        sysmem_freeptr(keys);
}

KIV_EXPORT void project_deserialize_contents(object *project, t_dictionary *d)
{
    t_project *p = as_project(project);
    if (!p || !d)
        return;
    long ncat = 0;
    symbol **cats = nullptr;
    dictionary_getkeys_ordered(d, &ncat, &cats);
    // A document of a few megabytes can name hundreds of thousands of items,
    // each located on the search path: the load takes at most the bound's
    // number and stops at a quit asked by a signal.
    const long most = loadlimit_projectitems();
    long taken = 0;
    bool refused = false;
    // Each begin needs its end. That is why a refusal sets a flag that ends both loops, where a
    // return would skip the end of the batch and the freeing of the keys.
    locatefile_batchbegin();
    for (long c = 0; c < ncat && !refused; c++) {
        // An unknown heading only brings a warning and its items are still read, because add_item
        // sorts by the item's kind and not by the heading it stood under.
        if (category_named(cats[c]->name) < 0)
            object_warn(&p->ob, "invalid category %s in project %s", cats[c]->name, p->name->name);
        object *value = nullptr;
        if (dictionary_getdictionary(d, cats[c], &value) != 0 || !value)
            continue;
        t_dictionary *cat = (t_dictionary *)value;
        long nitems = 0;
        symbol **names = nullptr;
        dictionary_getkeys_ordered(cat, &nitems, &names);
        for (long i = 0; i < nitems && !refused; i++) {
            object *entry = nullptr;
            if (dictionary_getdictionary(cat, names[i], &entry) != 0 || !entry)
                continue;
            // The quit is looked at for each entry, so even one very long category can be
            // interrupted. Entries that are not dictionaries were passed over above and do not
            // count: with a bound of 3, the fourth real entry makes taken 4 and stops the load
            // with three taken.
            if (quitrequest_pending())
                refused = true;
            else if (++taken > most) {
                object_error(&p->ob,
                             "project %s: holds more than %ld items; the rest are not loaded",
                             p->name->name, most);
                refused = true;
            }
            if (refused)
                break;
            t_dictionary *one = (t_dictionary *)entry;
            char *conformed = nullptr;
            long size = 0;
            std::string name = kivstring_conform(names[i]->name, (long)strlen(names[i]->name),
                                                 &conformed, &size) != 0 &&
                                       conformed
                                   ? conformed
                                   : names[i]->name;
            if (conformed)
                sysmem_freeptr(conformed);
            bool local = get_long(one, "local", 0) != 0;
            bool toplevel = get_long(one, "toplevel", 0) != 0;
            symbol *kind = nullptr;
            dictionary_getsym(one, _sym_kind, &kind);
            short folder = 0;
            object *singleton = nullptr;
            if (dictionary_getdictionary(one, S("singleton"), &singleton) == 0 && singleton)
                folder = get_location(p, (t_dictionary *)singleton, false);
            // An earlier item may have brought this one in already as a dependency. If its file
            // was found, it becomes explicit and takes the document's settings; a second item of
            // the same name would take its place in the index.
            if (Item *existing = find_item(p, name)) {
                if (!existing->missing) {
                    existing->explicit_ = true;
                    existing->local = local;
                    existing->toplevel = toplevel;
                    continue;
                }
                // The missing item was made without the location this entry may give, so it is
                // taken out and made anew. While the document is being read, the touched() in
                // there does not write it.
                project_remove_item(project, existing->name.c_str());
            }
            Item *item =
                make_item(p, name, kind ? kind->name : nullptr, true, local, toplevel, folder);
            if (add_item(p, item, -1) != 0) {
                object_error(&p->ob, "project: error adding dataspec for %s (invalid data type)",
                             name.c_str());
                delete item;
                continue;
            }
            // Comes after add_item, so that a dependency that names this item in turn finds it in
            // the index.
            add_dependencies(p, item);
        }
        if (names)
            sysmem_freeptr(names);
    }
    locatefile_batchend();
    if (cats)
        sysmem_freeptr(cats);
}

KIV_EXPORT void project_deserialize(object *project, t_dictionary *d)
{
    t_project *p = as_project(project);
    if (!p || !d)
        return;
    symbol *name = project_dictionary_getconformedsym(d, _sym_name);
    // Both names are conformed and symbols are unique, so comparing pointers is enough. A device's
    // document has no name and passes. On a mismatch nothing of the project has been changed yet.
    if (name && name != p->name) {
        object_error(&p->ob, "wrong name");
        return;
    }
    State &s = *p->state;
    // From here until the end touched() only marks the project and does not save it, so a return
    // added in between would have to clear this flag again.
    s.loading = true;
    if (get_long(d, "version", 1) >= 2)
        object_warn(&p->ob, "project %s created with a newer version of Kiv", p->name->name);
    // Each setting falls back to the value the project already has, so a key absent from the
    // document leaves that setting unchanged.
    s.creationdate = get_long(d, "creationdate", s.creationdate);
    s.modificationdate = get_long(d, "modificationdate", s.modificationdate);
    long n = 0;
    atom *rect = nullptr;
    if (dictionary_getatoms(d, S("viewrect"), &n, &rect) == 0 && n >= 4)
        for (int i = 0; i < 4; i++)
            s.viewrect[(size_t)i] = atom_getfloat(rect + i);
    s.autoorganize = get_long(d, "autoorganize", s.autoorganize) != 0;
    s.preferlocal = get_long(d, "preferlocal", s.preferlocal) != 0;
    s.hideprojectwindow = get_long(d, "hideprojectwindow", s.hideprojectwindow) != 0;
    s.showdependencies = get_long(d, "showdependencies", s.showdependencies) != 0;
    s.autolocalize = get_long(d, "autolocalize", s.autolocalize) != 0;
    s.detailsvisible = get_long(d, "detailsvisible", s.detailsvisible) != 0;
    symbol *text = project_dictionary_getconformedsym(d, S("browsertext"));
    s.browsertext = text ? text : _sym_nothing;
    // The document holds the type's four-character code; documents written
    // by earlier builds held its index (1 to 3), which no code equals.
    const int64_t type = get_long(d, "akvdtype", 0);
    s.akvdtype = type >= 1 && type <= 3 ? (long)type : devicetype_index((t_fourcc)type);
    // A document without the key makes a read-only device, as older ones were.
    s.readonly = get_long(d, "readonly", 1) != 0;
    const char *cover = nullptr;
    if (dictionary_getstring(d, S("coverimage"), &cover) == 0 && cover && *cover)
        if (t_jsurface *image =
                jgraphics_image_surface_create_from_base64(cover, (long)strlen(cover))) {
            // The old picture is released only after the new one was decoded, so text that cannot
            // be read leaves the old picture in place.
            if (s.coverimage)
                jgraphics_surface_destroy(s.coverimage);
            s.coverimage = image;
        }
    // The order from here on is needed: the stored folders first, then the project folder put in
    // front of them, then the cache made from both, and the contents last, because each item is
    // located through that cache.
    s.slots.clear();
    object *part = nullptr;
    if (dictionary_getdictionary(d, S("searchpath"), &part) == 0 && part)
        project_deserialize_searchpath(project, (t_dictionary *)part);
    project_searchpath_addself(project);
    rebuild_cache(p);
    if (dictionary_getdictionary(d, S("contents"), &part) == 0 && part)
        project_deserialize_contents(project, (t_dictionary *)part);
    s.loading = false;
}

KIV_EXPORT long project_save(object *project)
{
    t_project *p = as_project(project);
    // Without a project folder there is nowhere to write, and the answer is -1.
    // PROJECT_FLAG_NOSAVE is not looked at here: touched() and project_free_method test it, and a
    // direct call, as in project_clone, writes the document regardless.
    short own = p ? project_getprojectfolder(project) : 0;
    if (!own)
        return -1;
    t_dictionary *d = project_serialize(project);
    char docname[KIV_PATH_MAX];
    snprintf(docname, sizeof docname, "%s.kivproj", p->name->name);
    long r = d ? dictionary_write(d, docname, own) : -1;
    if (d)
        object_free(d);
    if (r == 0) {
        p->state->dirty = false;
        // A saved project is one the user may want back from Open Recent.
        recent_add(docname, own, FOUR_CHAR_CODE('m', 'P', 'r', 'j'));
    }
    return r == 0 ? 0 : -1;
}

// ---- Items ----

KIV_EXPORT long project_add_file(object *project, const char *name, short folder, long index,
                                 long *flags)
{
    t_project *p = as_project(project);
    // Returns 1 only when a new item was made. 0 covers a refusal as well as a file that was there
    // already; flags is filled only in the second of these. Folder numbers above 0 mean a place
    // inside a collective and are refused.
    if (!p || !name || !*name || folder > 0)
        return 0;
    symbol *kind = nullptr;
    // The file itself is asked for its kind first, then its name. If neither tells, the kind is
    // "file", which category_of sorts under "other".
    if (filekind_getname(name, folder, &kind) != 0 || !kind || !kind->name[0])
        filekind_getname_fromfilename(name, 0, &kind);
    std::string k = kind && kind->name[0] ? kind->name : "file";
    long c = category_of(k);
    if (c < 0)
        return 0;
    if (Item *existing = find_item(p, name)) {
        if (!existing->missing) {
            // An item known only as a dependency is now wanted for itself. Being explicit, it is
            // written to the document and stays when its parents go.
            if (!existing->explicit_) {
                existing->explicit_ = true;
                touched(p);
            }
            if (flags)
                *flags = existing->flags();
            return 0;
        }
        project_remove_item(project, existing->name.c_str());
    }
    // Global when the system's search finds this very file; local (and
    // pinned unless the project's own folders hold it) otherwise.
    bool local = true;
    short pinned = folder;
    char buf[KIV_PATH_MAX];
    snprintf(buf, sizeof buf, "%s", name);
    short where = 0;
    t_fourcc type = 0;
    // The folder must be the same one: a file of that name found elsewhere is another file, and
    // the item would then stand for the wrong one.
    if (global_locate(buf, &where, &type, nullptr, 0, 0) == 0 && where == folder) {
        local = false;
        pinned = 0;
    } else {
        // The first search may have rewritten the buffer, so the second starts again from the name
        // given. A file inside the project's folders ends up local and not pinned; one that
        // neither search finds in this folder stays pinned to it.
        snprintf(buf, sizeof buf, "%s", name);
        if (p->state->cache &&
            pathcache_fast_locatefile_noentry(p->state->cache, buf, &where, &type, nullptr, 0) ==
                0 &&
            where == folder)
            pinned = 0;
    }
    if (pinned && !path_exists(pinned, name))
        return 0;
    // The first patcher to join a project without patchers becomes its top-level one.
    bool toplevel = k == "patcher" && p->state->items[0].empty();
    Item *item = make_item(p, name, k.c_str(), true, local, toplevel, pinned);
    if (add_item(p, item, index) != 0) {
        delete item;
        return 0;
    }
    add_dependencies(p, item);
    if (flags)
        *flags = item->flags();
    touched(p);
    return 1;
}

KIV_EXPORT long project_itemname_is_unique(object *project, const char *name, long *flags)
{
    t_project *p = as_project(project);
    Item *item = p && name ? find_item(p, name) : nullptr;
    // The answer 1 means that the name is free, and flags is then left untouched. Case makes no
    // difference, as in find_item.
    if (!item)
        return 1;
    if (flags)
        *flags = item->flags();
    return 0;
}

KIV_EXPORT long project_remove_item(object *project, const char *name)
{
    t_project *p = as_project(project);
    // The name may point into the item itself, as it does when project_add_file calls here, so it
    // must not be read again once the item has been freed.
    Item *item = p && name ? find_item(p, name) : nullptr;
    if (!item)
        return -1;
    // An explicit item that others depend on is only turned into an implicit one and stays listed;
    // it goes when its last parent does.
    bool needed = !item->parents.empty();
    if (needed && item->explicit_)
        item->explicit_ = false;  // another item still needs it
    else
        free_item(p, item);
    // The item removed may have been the last parent of others, which go with it here.
    prune_orphans(p);
    touched(p);
    request_refresh(p);
    return 0;
}

KIV_EXPORT long project_getitemcount(object *project)
{
    t_project *p = as_project(project);
    long n = 0;
    if (p)
        for (auto &list : p->state->items)
            n += (long)list.size();
    return n;
}

// ---- Search folders ----

KIV_EXPORT long project_searchpath_doadd(object *project, symbol *path, long recursive, long index,
                                         long enabled, symbol *label)
{
    t_project *p = as_project(project);
    if (!p)
        return -1;
    long r = slot_add(p, path, recursive, index, enabled, label);
    if (r == 0)
        touched(p);
    return r;
}

KIV_EXPORT void project_searchpath_addself(object *project)
{
    t_project *p = as_project(project);
    short own = p ? project_getprojectfolder(project) : 0;
    if (!own)
        return;
    auto &slots = p->state->slots;
    // slot_add alone would replace a slot of the same folder only. If the project's folder has
    // changed, the slot marked as its own names the old one, so it is removed first.
    slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot &s) { return s.own; }),
                slots.end());
    // Goes past touched() on purpose of order: project_new calls this before it has read the
    // document, and a save at that point would overwrite it with an empty project.
    slot_add(p, gensym(full_name(own).c_str()), 1, 0, 1, nullptr);
}

KIV_EXPORT void project_searchpath_rebuild(object *project)
{
    if (t_project *p = as_project(project))
        rebuild_cache(p);
}

// ---- Lookup ----

namespace {

bool type_ok(const char *name, short folder, const t_fourcc *types, long count)
{
    // Without a list of types any file is accepted, and the file is not looked at.
    if (!types || count <= 0)
        return true;
    t_fourcc type = 0;
    // The registry answers non-zero when it knows the file's type.
    return fileformat_filetype(name, folder, &type, types, count, 1) != 0 &&
           typelist_included(type, types, count);
}

// The item of that name, or of the name with a suffix of one of the types.
Item *item_for(t_project *p, char *name, const t_fourcc *types, long count)
{
    // The name as given wins over the names with a suffix, which are tried in the order
    // suffixed_names gives them. The item returned is borrowed from the project.
    if (Item *item = find_item(p, name))
        return item;
    for (const std::string &candidate : suffixed_names(name, types, count))
        if (Item *item = find_item(p, candidate))
            return item;
    return nullptr;
}

// Where the project itself finds a file by the name as it stands: a frozen
// device in its collective first, every project in its own folders, a
// device beside its device file last. The cache may answer the file's own
// name (its case, or its suffix for a bare name): the name becomes it.
long resolve_as_named(t_project *p, char *name, short *path, t_fourcc *type, const t_fourcc *types,
                      long count, long nocoll)
{
    // A caller that wants nothing from collectives skips this step and goes straight to the
    // folders.
    if (!nocoll && device_locate_frozen(p, name, path, type, types, count) == 0)
        return 0;
    if (p->state->cache &&
        pathcache_fast_locatefile_noentry(p->state->cache, name, path, type, types, count) == 0)
        return 0;
    return device_locate_beside(p, name, path);
}

// The name as it stands, then under the names it may have on disk: a ".pat"
// or ".help" name with its newer suffix first and its own after, a name
// without a suffix of the types (an abstraction named by its box) with each
// of their suffixes. A hit rewrites the name.
long resolve_in_project(t_project *p, char *name, short *path, t_fourcc *type,
                        const t_fourcc *types, long count, long nocoll)
{
    if (resolve_as_named(p, name, path, type, types, count, nocoll) == 0)
        return 0;
    std::vector<std::string> candidates;
    const std::string n = name;
    const std::pair<const char *, const char *> older[] = {{".pat", ".kivpat"},
                                                           {".help", ".kivhelp"}};
    for (auto &[old, newer] : older) {
        // "osc.pat" has 7 characters and the suffix 4, so "osc" is kept and "osc.kivpat" is tried.
        // A name that is nothing but the suffix is left alone.
        size_t len = strlen(old);
        if (n.size() > len && n.compare(n.size() - len, len, old) == 0)
            candidates.push_back(n.substr(0, n.size() - len) + newer);
    }
    // Suffixes of the wanted types are added only if the name had none of the old suffixes.
    if (candidates.empty())
        candidates = suffixed_names(name, types, count);
    for (const std::string &candidate : candidates) {
        // Each candidate is tried in a buffer of its own, since the lookup may rewrite it. The
        // caller's name changes only when one is found.
        char buf[KIV_PATH_MAX];
        snprintf(buf, sizeof buf, "%s", candidate.c_str());
        if (resolve_as_named(p, buf, path, type, types, count, nocoll) == 0) {
            snprintf(name, KIV_PATH_MAX, "%s", buf);
            return 0;
        }
    }
    return -1;
}

}  // namespace

KIV_EXPORT long project_locatefile_flags(object *project, char *name, short *path, t_fourcc *type,
                                         const t_fourcc *types, long count, long *local, long flags)
{
    // There are three ways to ask: a null local takes the file from either side, *local of 0 tries
    // the system's search first, and any other value prefers the project. On success name, path
    // and *local describe what was found.
    t_project *p = as_project(project);
    if (!p || !name || !*name || !path)
        return -1;
    t_fourcc ignored = 0;
    if (!type)
        type = &ignored;
    char saved[KIV_PATH_MAX];
    snprintf(saved, sizeof saved, "%s", name);
    char folderpart[KIV_PATH_MAX] = "", filepart[KIV_PATH_MAX] = "";
    // Without a separator the whole name comes back as the folder part.
    bool has_folder = path_splitnames(name, folderpart, filepart) > 0;
    bool globalfirst = local && *local == 0;
    long nocoll = flags & LOCATEFILE_NOCOLLECTIVES;
    long dummy = 0;
    long *l = local ? local : &dummy;
    // A name that came with a folder is first tried as it was given. Only if that fails is the
    // folder part dropped and the bare file name looked for in the project.
    if ((globalfirst || has_folder) && global_locate(name, path, type, types, count, nocoll) == 0) {
        *l = 0;
        return 0;
    }
    if (has_folder)
        snprintf(name, KIV_PATH_MAX, "%s", filepart);
    if (Item *item = item_for(p, name, types, count)) {
        bool wanted_local = !globalfirst;
        // A caller with a preference skips an item recorded on the other side; the searches below
        // then decide without it.
        if (!local || item->local == wanted_local) {
            snprintf(name, KIV_PATH_MAX, "%s", item->name.c_str());
            short where = 0;
            long r = -1;
            // The item's own record says where to look: a global item in the system's search, a
            // pinned one in its folder only, any other in the project's folders. The project's
            // folders cannot therefore replace a file that was marked global.
            if (!item->local)
                r = global_locate(name, &where, type, types, count, nocoll);
            else if (item->folder && item->folder != PROJECT_EMBEDDED_FOLDER)
                r = path_exists(item->folder, name) ? (where = item->folder, 0) : -1;
            else
                r = resolve_in_project(p, name, &where, type, types, count, nocoll);
            if (r == 0 && type_ok(name, where, types, count)) {
                *path = where;
                *l = item->local;
                return 0;
            }
        }
    }
    // Files in the project's folders are found even when they are not items.
    if (resolve_in_project(p, name, path, type, types, count, nocoll) == 0 &&
        type_ok(name, *path, types, count)) {
        *l = 1;
        return 0;
    }
    *l = 0;
    // Skipped when the system's search had its turn at the start.
    if (!globalfirst && global_locate(name, path, type, types, count, nocoll) == 0)
        return 0;
    // The last resort is the current default folder, and what is found there counts as local. A
    // default folder with a positive number lies in a collective and is left out when the caller
    // wants none.
    short def = path_getdefault();
    short where = 0;
    if (def && (!nocoll || def < 0) && path_resolvefile(name, def, &where) == 0 &&
        type_ok(name, where, types, count)) {
        *path = where;
        *l = 1;
        return 0;
    }
    // The name may have been cut to its file part on the way, so a caller that goes on searching
    // gets back what it passed in.
    snprintf(name, KIV_PATH_MAX, "%s", saved);
    return -1;
}

// ---- New folders and copies ----

namespace {

// What project_newatpath finds under a name it would use.
struct FolderLook {
    bool realfolder = false;  // a folder, not a link to one
    bool project = false;     // holds a project document
    std::vector<std::string> entries;
    bool onlydocument(const std::string &name) const
    {
        // True for an empty folder and for one whose single entry is this project's document: for
        // "Echo" that is "Echo.kivproj". One more entry of whatever kind makes it false.
        return entries.empty() || (entries.size() == 1 && entries[0] == name + ".kivproj");
    }
};

bool plain_name(const std::string &name)
{
    // A name with a slash, "." or ".." would lead to a folder other than one directly inside the
    // parent, and project_newatpath may delete the folder it is given.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

FolderLook look_at(short parent, const std::string &name)
{
    FolderLook look;
    char native[KIV_PATH_MAX] = "";
    if (path_tonativefolder(parent, native, sizeof native) != 0)
        return look;
    std::error_code ec;
    // symlink_status looks at the link itself and not at its target, so a link to a folder is not
    // taken for a real folder and is never deleted or reused.
    auto status = std::filesystem::symlink_status(std::filesystem::path(native) / name, ec);
    look.realfolder = !ec && std::filesystem::is_directory(status);
    short folder = 0;
    if (!look.realfolder || path_getpath(parent, name.c_str(), &folder) != 0 || !folder) {
        look.realfolder = false;
        return look;
    }
    t_folderstate *state = path_openfolder(folder);
    char entry[KIV_PATH_MAX];
    uint32_t type = 0;
    while (state && path_foldernextfile(state, &type, entry, 0)) {
        look.entries.push_back(entry);
        // The text may stand anywhere in the name, so "Echo.kivproj.old" also marks the folder as
        // a project's and keeps it from being deleted.
        if (std::strstr(entry, ".kivproj"))
            look.project = true;
    }
    if (state)
        path_closefolder(state);
    return look;
}

}  // namespace

KIV_EXPORT object *project_newatpath(char *name, short parent, long flags, long replace)
{
    if (!name || !name[0] || !parent)
        return nullptr;
    std::string use(name, strnlen(name, KIV_PATH_MAX - 1));
    // With replace, an existing folder of that name goes first, but only a
    // real folder directly inside the parent that holds no other project:
    // a folder holding just this project's own document is used as it is,
    // and a link, a name reaching elsewhere or another project's folder
    // gets the next free name instead.
    if (path_exists(parent, use.c_str())) {
        // There are three outcomes: the folder is reused as it is, it is deleted and made again,
        // or it stays and another name is used. A deletion that fails leads to the third.
        bool reusable = false, deleted = false;
        if (replace && plain_name(use)) {
            FolderLook look = look_at(parent, use);
            if (look.realfolder && look.onlydocument(use))
                reusable = true;
            else if (look.realfolder && !look.project)
                deleted = path_deletefolder(parent, use.c_str()) == 0;
        }
        if (!reusable && !deleted) {
            std::string old = use;
            // The number is always put after the original name, so if "Echo" and "Echo-1" exist
            // the result is "Echo-2" and not "Echo-1-1".
            for (long n = 1; path_exists(parent, use.c_str()); n++)
                use = old + "-" + std::to_string(n);
            warn("The project %s already exists. Using the name %s instead", old.c_str(),
                 use.c_str());
        }
    }
    short folder = 0;
    // A folder that is being reused still exists, so it is not created; its number is then looked
    // up in the next step.
    if (!path_exists(parent, use.c_str()) && path_createfolder(parent, use.c_str(), &folder) != 0)
        return nullptr;
    if (!folder && path_getpath(parent, use.c_str(), &folder) != 0)
        return nullptr;
    // Hands the name really used back to the caller, whose buffer must hold KIV_PATH_MAX bytes.
    // project_newfrompatcher builds its file name from it afterwards.
    snprintf(name, KIV_PATH_MAX, "%s", use.c_str());
    object *p = project_new(gensym(use.c_str()), folder, flags);
    if (p)
        linklist_append(project_getopenprojects(), p);
    return p;
}

KIV_EXPORT object *project_clone(object *project, symbol *newname, short destination)
{
    t_project *p = as_project(project);
    short own = p ? project_getprojectfolder(project) : 0;
    if (!own || !newname || !newname->name[0])
        return nullptr;
    if (!destination)
        destination = project_get_defaultpath(nullptr);
    char ownname[KIV_PATH_MAX] = "";
    short ownparent = 0;
    if (!destination || path_getname(own, ownname, &ownparent) != 0 ||
        path_exists(destination, newname->name))
        return nullptr;
    // The copy is made from the files on disk, so changes not yet written have to be saved first.
    project_save(project);
    short copy = 0;
    if (path_copyfolder(own, destination, newname->name, 1, &copy) != 0 || !copy)
        return nullptr;
    char olddoc[KIV_PATH_MAX], newdoc[KIV_PATH_MAX];
    snprintf(olddoc, sizeof olddoc, "%s.kivproj", p->name->name);
    snprintf(newdoc, sizeof newdoc, "%s.kivproj", newname->name);
    t_dictionary *d = nullptr;
    if (dictionary_read(olddoc, copy, &d) == 0 && d) {
        // project_deserialize refuses a document whose name is not the project's, so the copied
        // document has to carry the new name.
        dictionary_appendsym(d, _sym_name, newname);
        // Only an entry naming the old project folder is dropped: the
        // project's own folder is never written, so every entry there is one
        // the user added and the copy keeps it.
        object *value = nullptr;
        if (dictionary_getdictionary(d, S("searchpath"), &value) == 0 && value) {
            t_dictionary *search = (t_dictionary *)value;
            long n = 0;
            symbol **keys = nullptr;
            // The keys are fetched before the loop, so entries can be deleted from the dictionary
            // while the list is gone through.
            dictionary_getkeys_ordered(search, &n, &keys);
            std::string oldfolder = portable(own);
            for (long i = 0; i < n; i++) {
                object *entry = nullptr;
                const char *boot = nullptr;
                if (dictionary_getdictionary(search, keys[i], &entry) == 0 && entry &&
                    dictionary_getstring((t_dictionary *)entry, S("bootpath"), &boot) == 0 &&
                    boot && oldfolder == boot)
                    dictionary_deleteentry(search, keys[i]);
            }
            if (keys)
                sysmem_freeptr(keys);
        }
        dictionary_write(d, newdoc, copy);
        object_free(d);
        path_deletefile(olddoc, copy);
    }
    // With these flags touched() and the freeing of the copy do not write its document. The copy
    // is not entered among the open projects.
    return project_new(newname, copy, PROJECT_FLAG_NOAUTOOPEN | PROJECT_FLAG_NOSAVE);
}

// ---- New from the menu, reloading ----

namespace {

// Asks where a new project goes, starting from the name given (KIV_PATH_MAX
// bytes) in the default projects folder: false when the user cancelled.
bool ask_new_project(char *name, short *parent)
{
    short folder = project_get_defaultpath(nullptr);
    t_fourcc types[] = {FOUR_CHAR_CODE('f', 'o', 'l', 'd')};
    t_fourcc type = types[0];
    dialog_setkey(FOUR_CHAR_CODE('p', 's', 'p', 'j'));
    if (folder)
        saveasdialog_pathset(folder, 1);
    if (saveasdialog_extended(name, &folder, &type, types, 1) != 0 || !folder)
        return false;
    // An empty name means that the user chose a folder and typed nothing. Choosing "/work/Echo"
    // gives the name "Echo" and the parent "/work".
    if (!name[0]) {
        // The chosen folder itself names the project, made beside it.
        short above = 0;
        if (path_getname(folder, name, &above) != 0 || !above || !name[0])
            return false;
        folder = above;
    }
    *parent = folder;
    return true;
}

// A sub-patcher and the name it goes by: its own, else the one its box
// gives it ("p NAME"), else its file's without the suffix.
struct Subpatcher {
    // Borrowed: the patcher belongs to the box that holds it, so the entry is good only while that
    // box exists.
    object *patcher;
    std::string name;
};

std::string subpatcher_name(object *box, object *sub)
{
    if (symbol *own = jpatcher_get_name(sub); own && own->name[0])
        return own->name;
    std::string text;
    if (const char *t = jbox_get_text(box))
        text = t;
    size_t first = text.find_first_of(" \t");
    std::string word = text.substr(0, first);
    // For "p filter 2" the first space is at 1, the name starts at 2 and the next space is at 8,
    // so the 6 characters "filter" are taken. A box with just "p" has no second word and falls
    // through to the file name.
    if ((word == "p" || word == "patcher") && first != std::string::npos) {
        size_t from = text.find_first_not_of(" \t", first);
        if (from != std::string::npos)
            return text.substr(from, text.find_first_of(" \t", from) - from);
    }
    if (symbol *file = jpatcher_get_filename(sub); file && file->name[0]) {
        std::string name = file->name;
        // Without a dot rfind gives npos, and substr then returns the whole name.
        return name.substr(0, name.rfind('.'));
    }
    return "";
}

// Every sub-patcher of the patcher, depth first: the ones boxes hold
// (an abstraction's box holds the patcher itself) and theirs in turn.
void collect_subpatchers(object *patcher, std::vector<Subpatcher> &out, int depth = 0)
{
    if (!patcher || depth > 64)
        return;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        object *o = jbox_get_object(box);
        if (!o)
            continue;
        std::vector<object *> subs;
        // An object can be a patcher itself and also be reported by object_subpatcher, so each one
        // is entered once per box; a second entry would repeat everything below it.
        if (ispatcher(o))
            subs.push_back(o);
        long index = 0;
        while (object *sub = object_subpatcher(o, &index, nullptr))
            if (std::find(subs.begin(), subs.end(), sub) == subs.end())
                subs.push_back(sub);
        for (object *sub : subs) {
            // A patcher is listed before the ones inside it, and the depth bound at the top ends a
            // very deep nesting.
            out.push_back({sub, subpatcher_name(box, sub)});
            collect_subpatchers(sub, out, depth + 1);
        }
    }
}

// Each named sub-patcher of the box name space gets a file of its own in the
// folder; a file of that name already there is kept as it is.
void save_subpatchers(object *patcher, short folder)
{
    std::vector<Subpatcher> subs;
    collect_subpatchers(patcher, subs);
    for (const Subpatcher &sub : subs) {
        // Sub-patchers of another name space, and those for which no name could be found, get no
        // file. Of two with the same name the first in the walk is written, since the second then
        // finds the file there.
        if (jpatcher_get_classnamespace(sub.patcher) != _sym_box || sub.name.empty())
            continue;
        std::string file = sub.name + ".kivpat";
        if (!path_exists(folder, file.c_str()))
            jpatcher_saveto(sub.patcher, nullptr, file.c_str(), folder, 0);
    }
}

// The files the boxes report through "fileusage", down through sub-patchers
// and abstractions, evaluated with "#CX" naming the project: each is copied
// into its category's folder (unless its report keeps it where it is) and
// becomes an item.
void add_reported_files(object *project, object *patcher, int depth)
{
    constexpr int kMaxDepth = 64;
    if (!patcher || depth > kMaxDepth)
        return;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        object *o = jbox_get_object(box);
        if (!o)
            continue;
        // The object reports its own files first, then the patchers inside it are walked in the
        // same way.
        fileusage_evaluate(project, o);
        if (ispatcher(o))
            add_reported_files(project, o, depth + 1);
        long index = 0;
        while (object *sub = object_subpatcher(o, &index, nullptr))
            add_reported_files(project, sub, depth + 1);
    }
}

// Every file the patcher uses: first what its boxes report, copied in; then
// the rest of its dependencies (abstractions, externals) as items where they
// lie; files that cannot be found stay out. A reported file is an item by
// then and is not added twice.
void add_used_files(object *project, object *patcher)
{
    add_reported_files(project, patcher, 0);
    t_dependencylist *list = dependencylist_new(patcher);
    for (long i = 0, n = list ? dependencylist_getsize(list) : 0; i < n; i++) {
        t_dependency *d = dependencylist_getindex(list, i);
        // Entries for folders, entries without a folder number and files that no longer exist are
        // left out. A file from inside a collective is refused by project_add_file itself.
        if (d && d->name && d->path && d->type != FOUR_CHAR_CODE('f', 'o', 'l', 'd') &&
            path_exists(d->path, d->name->name))
            project_add_file(project, d->name->name, d->path, -1, nullptr);
    }
    if (list)
        object_free(list);
}

}  // namespace

KIV_EXPORT object *project_newfrommenu(void)
{
    char name[KIV_PATH_MAX] = "New Project";
    short folder = 0;
    if (!ask_new_project(name, &folder))
        return nullptr;
    // The last argument allows an existing folder of that name to be reused or replaced, within
    // the limits that project_newatpath sets.
    object *project = project_newatpath(name, folder, 0, 1);
    if (t_project *p = as_project(project))
        window_show(p);
    return project;
}

KIV_EXPORT object *project_newfrompatcher(object *patcher)
{
    if (!patcher || !object_classname_compare(patcher, _sym_jpatcher))
        return nullptr;
    char name[KIV_PATH_MAX] = "New Project";
    // If the patcher already belongs to a project, that project's name is the one suggested in the
    // dialog.
    if (t_project *current = as_project(project_of_object(patcher)))
        snprintf(name, sizeof name, "%s", current->name->name);
    short parent = 0;
    if (!ask_new_project(name, &parent))
        return nullptr;
    object *project = project_newatpath(name, parent, PROJECT_FLAG_NOAUTOOPEN, 1);
    t_project *p = as_project(project);
    if (!p)
        return nullptr;
    short patchers = project_getpathforcategory(project, "patchers");
    // Uses name after project_newatpath, which may have changed it: if "Echo" became "Echo-1", the
    // patcher is saved as "Echo-1.kivpat".
    std::string file = std::string(name) + ".kivpat";
    long saved = -1;
    if (patchers) {
        // Saved as the new project's, so that what the patcher looks up
        // while it is written and walked is found project first.
        t_eventcontext *context = eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, 0, project);
        saved = jpatcher_saveto(patcher, nullptr, file.c_str(), patchers, 0);
        if (saved == 0) {
            save_subpatchers(patcher, patchers);
            add_used_files(project, patcher);
        }
        if (context)
            eventcontext_end();
    }
    if (saved != 0) {
        // The patcher stays the user's, open as it was: a project without
        // it is not what was asked for.
        object_error(&p->ob, "could not save the patcher into the new project %s", name);
        // The folder and whatever was written in it stay on disk; only the project object goes.
        object_free(project);
        return nullptr;
    }
    // From here on the caller's pointer to the patcher is dead. It is freed only after the save
    // succeeded, so the user's work exists in the file by then.
    object_free(patcher);
    // The cache was filled before these files were written. Renewed now, it lets project_add_file
    // find the patcher in the project's own folders and leave it unpinned.
    rebuild_cache(p);
    project_add_file(project, file.c_str(), patchers, -1, nullptr);
    // Looked up again because project_add_file also returns 0 for a file that is an item already,
    // for instance one found as a dependency. That item is made explicit and top-level here.
    if (Item *item = find_item(p, file)) {
        item->explicit_ = item->toplevel = true;
        touched(p);
        // Opened from the queue, as top-level patchers are: the caller may
        // still be inside the patcher just freed.
        item->reopen = true;
        item_reopenlater(p, item);
    }
    return project;
}

namespace {

// The project is found again by its document and folder when the call
// comes: it may have gone meanwhile.
void reload_task(void *, symbol *doc, long argc, atom *argv)
{
    short folder = argc > 0 ? (short)atom_getlong(argv) : 0;
    t_linklist *open = project_getopenprojects();
    for (long i = 0, n = linklist_getsize(open); i < n; i++) {
        t_project *p = (t_project *)linklist_getindex(open, i);
        if (std::string(p->name->name) + ".kivproj" != doc->name ||
            project_getprojectfolder(&p->ob) != folder)
            continue;
        // Must be read before the project is freed. Freeing also writes unsaved changes unless the
        // project is one that is not saved, so the document read back contains them.
        bool shown = p->state->window != nullptr;
        object_free(&p->ob);
        if (t_project *q = as_project(project_load(doc->name, folder)); q && shown)
            window_show(q);
        // The list has changed under the loop, as one project was taken off and perhaps another
        // added, so the count and the index no longer hold.
        return;
    }
}

}  // namespace

KIV_EXPORT void project_reload(object *project)
{
    t_project *p = as_project(project);
    short folder = p ? project_getprojectfolder(project) : 0;
    if (!folder)
        return;
    // What is passed on is the document's name and the folder number, not the pointer. The project
    // is not freed during this call, so one of its own handlers can ask for the reload.
    atom where;
    atom_setlong(&where, folder);
    std::string doc = std::string(p->name->name) + ".kivproj";
    defer_low(nullptr, as_method(reload_task), gensym(doc.c_str()), 1, &where);
}

KIV_EXPORT void project_init(void) { kivproject::project_class(); }
