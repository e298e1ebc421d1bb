// The scan of Kiv Runtime's file and documentation database: the update
// thread walks a copy of the search path taken on the calling thread, one
// folder at a time, each inside one transaction; a folder whose signature in
// the kernel's fast path cache is unchanged is confirmed without being read.
// Files get validity 1 when found, 0 while unconfirmed, -1 once gone. JSON
// patchers are harvested for their text and tags, reference pages,
// tutorials and vignettes for their text and description. Locking: runtime/pathcache.h;
// the thread handle is guarded by g_thread_lock.

#include "runtime/pathcache.h"
#include "kiv/dictionary.h"
#include "kiv/jsonfile.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/pathcache.h"
#include "kiv/pathcache_db.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/xmltree.h"
#include "kiv/commonsyms.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Brings the database in line with the folders on disk. pathcache_update starts update_thread,
// which calls scan_folder for each folder; scan_folder hands the items to add_file, which writes
// the file and object rows and passes changed documents to harvest_json or harvest_xml. Those feed
// pathcache_addcontent and pathcache_metadata_push, and the latter attaches rows only to objects
// already filed. Folders added later go through g_pending to folder_thread, which first waits for
// a running update to end. pathcache_finalize closes an update by applying the queued metadata and
// marking as gone whatever was not confirmed.
struct Folder {
    std::string native;
    std::string signature;  // "" when the fast path cache has none
};

std::mutex g_thread_lock;
// Never destroyed: a thread still running at exit ends with the process.
std::thread &g_update = *new std::thread;  // under g_thread_lock
// Set under g_thread_lock when pathcache_update claims the run, before the thread exists, and
// cleared as the last act of update_thread.
bool g_updating = false;
// Folders that joined the search path wait here for the folder thread, which
// takes the whole list under the lock before it scans any of it.
std::vector<Folder> g_pending;             // under g_thread_lock
std::thread &g_folder = *new std::thread;  // under g_thread_lock
// Cleared in the same hold of g_thread_lock that finds g_pending empty, so a folder added
// afterwards sees that a new thread is needed.
bool g_folder_running = false;

// The arguments of one pathcache_addmetadata call, copied because they are used after the caller's
// pointers may be gone. A positive roleid takes precedence over rolename.
struct MetadataEntry {
    std::string objectname, rolename;
    long roleid;
    std::string cls, data;
};
std::vector<MetadataEntry> g_queue;  // under pathcache_lock()

// The kinds the database files by name.
struct Kind {
    const char *suffix;
    const char *kind;
};
// No suffix here is the ending of another, so the order does not matter; if a new one broke this,
// whichever stands first would win. update_thread also defines a role for each kind.
const Kind kKinds[] = {
    {".kivref.xml", "reffile"}, {".kivtut.xml", "tutorial"}, {".kivvig.xml", "vignette"},
    {".kivhelp", "helpfile"},   {".kivpat", "patcher"},      {".kvo", "external"},
};

// The name must be longer than the suffix, so a file called just ".kivpat" has no kind. The
// comparison is case-sensitive.
const Kind *kind_of(const std::string &name)
{
    for (const Kind &k : kKinds) {
        size_t n = strlen(k.suffix);
        if (name.size() > n && name.compare(name.size() - n, n, k.suffix) == 0)
            return &k;
    }
    return nullptr;
}

// Both clocks are read now and their difference is the distance between the epochs: with the
// kernel at 5000 and Unix time at 3000, a file time of 2900 becomes 4900. add_file compares the
// resulting text with the stored one to see whether a file changed.
std::string date_text(time_t unix_seconds)
{
    // The kernel's dates count from its own epoch.
    const int64_t offset = (int64_t)systime_seconds() - (int64_t)std::time(nullptr);
    char text[32];
    pathcache_datetostring((uint64_t)((int64_t)unix_seconds + offset), text);
    return text;
}

// A run of white space becomes one space, written only before a following character, so both ends
// come out trimmed. Double quotes become single ones: two spaces, then say "hi" and a newline give
// say 'hi'.
std::string squeeze(const std::string &s)
{
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
            space = true;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c == '"' ? '\'' : c;
    }
    return out;
}

// What walk_patcher gathers over a whole patcher, subpatchers included. Each piece added to text
// ends in a space; the flags are raised but never lowered, and harvest_json turns them into tags.
struct Harvest {
    std::string text;
    bool abstraction = false, pfft = false, poly = false, audio = false, matrix = false,
         midi = false;
};

bool starts(const std::string &s, const char *p) { return s.rfind(p, 0) == 0; }

// The pfft and poly flags need the box in the outermost patcher; the same text in a subpatcher
// falls through to the midi test. A tilde anywhere counts as audio, so "in~ 1" at the top sets
// both poly and audio.
void note_newobj(Harvest &h, const std::string &text, bool top)
{
    static const char *const kMidi[] = {"bendout", "bendin",   "pgmout",  "pgmin",    "polyin",
                                        "polyout", "rtin",     "sysexin", "touchout", "touchin",
                                        "xbendin", "xbendout", "sxformat"};
    if (top && (starts(text, "fftin~") || starts(text, "fftout~")))
        h.pfft = true;
    else if (top && (starts(text, "in~") || starts(text, "out~")))
        h.poly = true;
    else {
        bool midi =
            text.find("midi") != std::string::npos || text.find("note") != std::string::npos;
        for (const char *name : kMidi)
            midi = midi || text == name;
        h.midi = h.midi || midi;
    }
    h.matrix = h.matrix || starts(text, "rvl.");
    h.audio = h.audio || text.find('~') != std::string::npos;
}

// Calls itself for a box that holds a patcher, with top false so that inner inlets do not make the
// file an abstraction. The depth limit of 64 bounds the recursion.
void walk_patcher(Harvest &h, t_dictionary *patcher, bool top, int depth)
{
    t_atomarray *boxes = nullptr;
    if (!patcher || depth > 64 ||
        dictionary_getatomarray(patcher, _sym_boxes, (object **)&boxes) != 0 || !boxes)
        return;
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(boxes, &n, &av);
    for (long i = 0; i < n; i++) {
        t_dictionary *entry = (t_dictionary *)atom_getobj(av + i), *box = nullptr;
        if (!entry || dictionary_getdictionary(entry, _sym_box, (object **)&box) != 0 || !box)
            continue;
        symbol *cls = nullptr, *text = nullptr;
        dictionary_getsym(box, _sym_kivclass, &cls);
        dictionary_getsym(box, _sym_text, &text);
        std::string c = cls ? cls->name : "", t = text ? text->name : "";
        // Inlets, outlets, newobj, message and comment boxes add just their text, while another
        // class adds its own name first: "metro 500" in a newobj gives "metro 500 ", and a toggle
        // without text gives "toggle ".
        if (c == "inlet" || c == "outlet") {
            if (top)
                h.abstraction = true;
        } else if (c == "newobj")
            note_newobj(h, t, top);
        else if (c != "message" && c != "comment")
            h.text += c + " ";
        if (!t.empty())
            h.text += squeeze(t) + " ";
        t_dictionary *sub = nullptr;
        if (dictionary_getdictionary(box, _sym_patcher, (object **)&sub) == 0 && sub)
            walk_patcher(h, sub, false, depth + 1);
    }
}

// Reads the patcher once for its digest, tags and box texts, and writes nothing when the file
// cannot be read. The digest and tags are pushed under the role patcher even for a help file, so
// they reach a patcher of the same name if one is filed.
void harvest_json(const std::string &native, const std::string &name, const std::string &kind,
                  long objectid, const std::string &objectname)
{
    short folder = 0;
    t_dictionary *d = nullptr;
    Harvest h;
    if (path_fromnativefolder(fs::path(native).c_str(), &folder) == 0 &&
        dictionary_read(name.c_str(), folder, &d) == 0 && d) {
        t_dictionary *patcher = nullptr;
        if (dictionary_getdictionary(d, _sym_patcher, (object **)&patcher) == 0 && patcher) {
            symbol *digest = nullptr, *tags = nullptr;
            if (dictionary_getsym(patcher, _sym_digest, &digest) == 0 && digest)
                pathcache_metadata_push(objectname, "patcher", 0, "description", digest->name);
            if (dictionary_getsym(patcher, _sym_tags, &tags) == 0 && tags) {
                // The added space ends the last word, so the loop needs no case for the tail:
                // "math  random" becomes "math random " and is pushed as two tags. The end > at
                // test drops the empty word of a blank tag list.
                std::string words = squeeze(tags->name) + " ";
                for (size_t at = 0, end; (end = words.find(' ', at)) != std::string::npos;
                     at = end + 1)
                    if (end > at)
                        pathcache_metadata_push(objectname, "patcher", 0, "tag",
                                                words.substr(at, end - at));
            }
            walk_patcher(h, patcher, true, 0);
        }
        object_free(d);
        if (!h.text.empty())
            pathcache_addcontent(objectname.empty() ? name.c_str() : objectname.c_str(),
                                 kind.c_str(), objectid, h.text.c_str());
    }
    auto tag = [&](const char *t) { pathcache_metadata_push(objectname, kind, 0, "tag", t); };
    if (kind == "patcher") {
        // At most one of these three tags is given, pfft before poly before abstraction.
        if (h.pfft)
            tag("pfft");
        else if (h.poly)
            tag("poly");
        else if (h.abstraction)
            tag("abstraction");
        if (h.midi)
            tag("midi");
        if (h.matrix)
            tag("ravlen");
        // velk is left out for pfft and poly patchers, whose in~ or fftin~ boxes raise the audio
        // flag by themselves.
        if (h.audio && !h.pfft && !h.poly)
            tag("velk");
    }
}

// ---- reference pages, tutorials and vignettes ----

t_xmltree_node *first_element(t_xmltree_node *x, symbol *tag, int depth = 0)
{
    // Depth first in document order: a match inside a child comes before that child's later
    // siblings. A null x gives null, and the depth limit of 256 bounds the recursion on a deeply
    // nested page.
    for (t_xmltree_node *c = x ? x->firstchild : nullptr; c && depth < 256; c = c->nextsibling) {
        if (c->type == gensym("element") && c->name == tag)
            return c;
        if (t_xmltree_node *found = first_element(c, tag, depth + 1))
            return found;
    }
    return nullptr;
}

// The text nodes below x in document order, a space between nodes.
void collect_text(t_xmltree_node *x, std::string &out, int depth = 0)
{
    // A null x adds nothing, which lets harvest_xml pass on a description element that was not
    // found.
    for (t_xmltree_node *c = x ? x->firstchild : nullptr; c && depth < 256; c = c->nextsibling) {
        if (c->type == _sym_text || c->type == gensym("cdata")) {
            const char *data = ((t_xmltree_charnode *)c)->data;
            // A page's unwritten places hold "TEXT_HERE", which is no text.
            if (data && *data && std::strcmp(data, "TEXT_HERE") != 0)
                out += std::string(out.empty() ? "" : " ") + data;
        } else
            collect_text(c, out, depth + 1);
    }
}

std::string attribute(t_xmltree_node *x, const char *name)
{
    symbol *s = x ? xmltree_element_getattribute_sym(x, gensym(name)) : nullptr;
    return s ? s->name : "";
}

// One metadata row a page gives: `listed` rows come from its metadata list
// and wait unattached until their object is filed; the others (descriptions)
// go only to objects already filed.
struct PageRow {
    std::string object, role, cls, data;
    bool listed;
};

// The metadata rows of a page: its metadata list's (reference pages only),
// then the description of what it names, then its own description.
std::vector<PageRow> page_rows(t_xmltree_node *root, const std::string &kind,
                               const std::string &objectname, const std::string &description)
{
    // Builds the rows without touching the database, so harvest_xml can write and withdraw_page
    // can delete from the same list.
    std::vector<PageRow> out;
    // The page's metadata (tags, categories ...) belongs to the objects it
    // names, under the role of the page's kind of object.
    std::string described = objectname;
    if (kind == "reffile") {
        const std::string rootname = attribute(root, "name");
        std::string role = attribute(root, "kind");
        if (role.empty())
            role = "object";
        t_xmltree_node *list = first_element(root, _sym_metadatalist);
        for (t_xmltree_node *m = list ? list->firstchild : nullptr; m; m = m->nextsibling) {
            if (m->type != gensym("element") || m->name != _sym_metadata)
                continue;
            // Missing parts get fallbacks: the page's name for the object, "bogus" for the class
            // and "no value" for the data. Without an object from either place the row is dropped.
            std::string object = attribute(m, "object"), cls = attribute(m, "name"), data;
            if (object.empty())
                object = rootname;
            if (cls.empty())
                cls = "bogus";
            for (t_xmltree_node *c = m->firstchild; c && data.empty(); c = c->nextsibling)
                if (c->type == _sym_text || c->type == gensym("cdata"))
                    data = squeeze(((t_xmltree_charnode *)c)->data ? ((t_xmltree_charnode *)c)->data
                                                                   : "");
            if (data.empty())
                data = "no value";
            if (object.empty())
                continue;
            out.push_back({object, role, cls, data, true});
            described = object;
        }
        // By now described is the last object listed: a list naming saw and then cyc gives the
        // page's digest to cyc, unless cyc is also the page's objectname.
        if (!description.empty() && !described.empty() && described != objectname)
            out.push_back({described, role, "description", description, false});
    }
    // A page's own object is described by the page; the page by what it is of.
    if (!description.empty())
        out.push_back({objectname, kind, "description",
                       kind == "reffile" ? attribute(root, "name") + " reference" : description,
                       false});
    return out;
}

// A page made private since it was filed takes back what it gave: its
// searchable text and the metadata rows it wrote, and the objects those rows
// tagged or described are summed up again without them.
void withdraw_page(long objectid, const std::string &kind, const std::vector<PageRow> &rows)
{
    PcTransaction txn;
    pc_exec("DELETE FROM docs WHERE object_id_ext = ? AND doc_type = ?", {objectid, kind});
    std::vector<long> touched{objectid};
    for (const PageRow &r : rows) {
        long roleid = pathcache_role(r.role).id;
        if (!roleid)
            continue;
        PcRows owners;
        // The owners are read before the rows are deleted, since afterwards nothing tells which
        // objects carried them. Object id 0 is a row still waiting and has no summary.
        pc_exec("SELECT DISTINCT object_id_ext FROM metadata WHERE object_name = ? AND "
                "object_role_id_ext = ? AND class = ? AND data = ? AND object_id_ext != 0",
                {r.object, roleid, r.cls, r.data}, &owners);
        for (const PcRow &o : owners)
            touched.push_back(std::atol(o[0].c_str()));
        pc_exec("DELETE FROM metadata WHERE object_name = ? AND object_role_id_ext = ? AND "
                "class = ? AND data = ?",
                {r.object, roleid, r.cls, r.data});
    }
    pc_exec("DELETE FROM metadata WHERE object_id_ext = ?", {objectid});
    // Several rows can share an owner: {7, 3, 7} becomes {3, 7} and each summary is rebuilt once,
    // after the last deletion.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (long id : touched)
        pathcache_update_metadata_summary(id);
}

// Parses the page, then files its text and its metadata rows. When a page cannot be opened or
// parsed, that is reported and what was filed for it before stays.
void harvest_xml(const std::string &native, const std::string &name, const std::string &kind,
                 long objectid, const std::string &objectname)
{
    std::ifstream in(native + "/" + name, std::ios::binary);
    if (!in) {
        error("pathcache: could not open file %s", name.c_str());
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) {
        error("pathcache: could not create xmltree doc");
        return;
    }
    if (xmltree_document_read_frombuffer(doc, text.data(), (long)text.size()) != 0) {
        error("pathcache: could not parse xml document %s", name.c_str());
        object_free(doc);
        return;
    }
    const char *roottag = kind == "reffile"    ? "oqzobject"
                          : kind == "tutorial" ? "chapter"
                                               : "vignette";
    t_xmltree_node *root = first_element(&doc->node, gensym(roottag));
    const char *descriptiontag = kind == "reffile"    ? "digest"
                                 : kind == "tutorial" ? "header"
                                                      : "header1";
    std::string description;
    collect_text(first_element(&doc->node, gensym(descriptiontag)), description);
    description = squeeze(description).substr(0, 511);
    // Without the expected root element nothing is filed or withdrawn; a private page with a known
    // object has its earlier rows taken back.
    if (!root || xmltree_element_getattribute_long(root, gensym("private")) != 0) {
        if (root && objectid > 0)
            withdraw_page(objectid, kind, page_rows(root, kind, objectname, description));
        object_free(doc);
        return;
    }
    // The page's name is its title, with " Reference" added for a reference page, as in "cyc
    // Reference"; a page without a name goes by its file name.
    std::string title = attribute(root, "name");
    if (kind == "reffile" && !title.empty())
        title = (title + " Reference").substr(0, 255);
    if (title.empty())
        title = name;
    std::string all;
    collect_text(&doc->node, all);
    all = squeeze(all);
    if (!all.empty())
        pathcache_addcontent(title.c_str(), kind.c_str(), objectid, all.c_str());
    // A listed row for an object not filed yet waits with no object of its own.
    for (const PageRow &r : page_rows(root, kind, objectname, description)) {
        // A listed row is first set down with object id 0, replacing any copy, attached ones
        // included. The push below then finds no attached row, so it goes on to replace the
        // waiting one for an object that is filed; when none is, the waiting row stays.
        if (r.listed) {
            long roleid = pathcache_role(r.role).id;
            if (!roleid)
                continue;
            pc_exec("DELETE FROM metadata WHERE object_name = ? AND object_role_id_ext = ? AND "
                    "class = ? AND data = ?",
                    {r.object, roleid, r.cls, r.data});
            pc_exec("INSERT INTO metadata (object_id_ext, class, data, object_name, "
                    "object_role_id_ext) VALUES (0, ?, ?, ?, ?)",
                    {r.cls, r.data, r.object, roleid});
        }
        pathcache_metadata_push(r.object, r.role, 0, r.cls, r.data);
    }
    object_free(doc);
}

}  // namespace

// Harvests one page outside a folder scan, whether or not it changed. It does nothing without a
// database, a file name or a kind; a null objectname counts as empty.
KIV_EXPORT void pathcache_harvest_xml(const char *filename, short path, long objectid,
                                      const char *objectname, const char *kind)
{
    char native[KIV_PATH_MAX];
    if (filename && *filename && kind && pathcache_hasdb() &&
        path_tonativefolder(path, native, sizeof native) == 0)
        harvest_xml(native, filename, kind, objectid, objectname ? objectname : "");
}

KIV_EXPORT void pathcache_harvest_json(const char *filename, short path, long objectid,
                                       const char *objectname, const char *kind)
{
    char native[KIV_PATH_MAX];
    if (filename && *filename && kind && pathcache_hasdb() &&
        path_tonativefolder(path, native, sizeof native) == 0)
        harvest_json(native, filename, kind, objectid, objectname ? objectname : "");
}

namespace {

// Files one item of a folder; 0.
long add_file(const fs::directory_entry &e, long pathid, const std::string &native,
              std::map<std::string, std::pair<long, std::string>> &known, const PcFilter &filter)
{
    const std::string name = e.path().filename().string();
    const Kind *k = e.is_directory() ? nullptr : kind_of(name);
    const std::string kind = e.is_directory() ? "folder" : k ? k->kind : "file";
    // A skipped item is not confirmed: a row it has from before, if still at validity 0, is set to
    // -1 when scan_folder finishes.
    if (pathcache_filter_skips(filter, kind))
        return 0;
    PcRole role = pathcache_role(kind);
    std::string base = k ? name.substr(0, name.size() - strlen(k->suffix)) : name;
    std::string suffix = k ? k->suffix : "";
    struct stat st {
    };
    // An item that vanished or cannot be examined is passed over with 0, because another result
    // would end the folder's scan.
    if (stat(e.path().c_str(), &st) != 0)
        return 0;
    const std::string modified = date_text(st.st_mtime), created = date_text(st.st_ctime);
    t_fourcc type = 0;
    short folder = 0;
    if (path_fromnativefolder(native.c_str(), &folder) == 0)
        path_getkivfiletype(name.c_str(), folder, &type);
    // The code is unpacked from its high byte down: 0x4A534F4E gives JSON.
    char fcc[5] = {(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type, 0};
    if (!type || e.is_directory())
        strcpy(fcc, e.is_directory() ? "fold" : "    ");
    long typeid_ = pathcache_gettypekey(fcc, suffix.c_str(), "");
    const bool xml = kind == "reffile" || kind == "tutorial" || kind == "vignette";
    // Externals, folders and plain files are filed without a harvest of their content.
    const bool harvest = k && (xml || kind == "patcher" || kind == "helpfile");
    long fileid = 0;
    bool changed = true;
    // During the first build known is not consulted, so the item is inserted and counts as
    // changed.
    auto it = pathcache_initialbuild() ? known.end() : known.find(name);
    if (it != known.end()) {
        fileid = it->second.first;
        changed = it->second.second != modified;
        pc_exec("UPDATE files SET date_modified = ?, date_created = ?, size = ?, validity = 1 "
                "WHERE file_id = ?",
                {modified, created, (long long)st.st_size, (long long)fileid});
    } else {
        pc_exec("INSERT INTO files (filename, path_id_ext, type_id_ext, date_modified, "
                "date_created, size, validity) VALUES (?, ?, ?, ?, ?, ?, 1)",
                {name, pathid, typeid_, modified, created, (long long)st.st_size});
        // Read straight after the insert: the id is that of the connection's last insert, and the
        // lock held by scan_folder's transaction keeps other threads from inserting in between.
        fileid = (long)pc_lastid();
    }
    long objectid = 0;
    // With showsuffix 0, "cyc.kivpat" becomes the object "cyc"; otherwise the object carries the
    // full file name.
    std::string objectname = role.showsuffix ? name : base;
    // An object already filed for this file is kept, and with it its id and usage count; of
    // several the newest is taken.
    if (!pathcache_initialbuild())
        objectid = (long)pc_int("SELECT object_id FROM objects WHERE file_id_ext = ? ORDER BY "
                                "object_id DESC LIMIT 1",
                                {fileid});
    if (!objectid) {
        pc_exec("INSERT INTO objects (name, file_id_ext, typed_usage_count, flags, tags, "
                "role_id_ext, description) VALUES (?, ?, 0, 1, '', ?, '')",
                {objectname, fileid, role.id});
        objectid = (long)pc_lastid();
    }
    // Comes after the object row exists, since pathcache_metadata_push finds its objects by name
    // and role.
    if (harvest && changed && xml)
        harvest_xml(native, name, kind, objectid, objectname);
    else if (harvest && changed)
        harvest_json(native, name, kind, objectid, objectname);
    return 0;
}

// Returns 0 when the folder was read, found unchanged or hidden, and -1 when it cannot be opened
// or the database is not ready for a scan outside the update. Subfolders are filed as items but
// not entered.
long scan_folder(const Folder &f, long force, bool fromupdate)
{
    if (!pathcache_hasdb() || (!fromupdate && !pathcache_ready()))
        return -1;
    std::error_code ec;
    fs::directory_iterator it(f.native, ec);
    if (ec)
        return -1;
    const std::string foldername = fs::path(f.native).filename().string();
    if (!foldername.empty() && foldername[0] == '.')
        return 0;
    PcTransaction txn;
    char now[32];
    pathcache_datetostring(systime_seconds(), now);
    long pathid = (long)pc_int("SELECT path_id FROM paths WHERE fullpath = ?", {f.native});
    if (pathid) {
        // The old signature has to be read before the next statement replaces it.
        std::string stored = pc_text("SELECT signature FROM paths WHERE path_id = ?", {pathid});
        pc_exec("UPDATE paths SET signature = ? WHERE path_id = ?", {f.signature, pathid});
        // A folder the fast path cache knows no signature of is always read.
        if (!f.signature.empty() && stored == f.signature && !force) {
            // The files count as still there, so those at 0 go back to 1; rows at -1 stay as they
            // are. A nonzero force goes past this shortcut.
            pc_exec("UPDATE files SET validity = 1 WHERE path_id_ext = ? AND validity = 0",
                    {pathid});
            return 0;
        }
    } else {
        pc_exec("INSERT INTO paths (pathname, fullpath, date_modified, signature) VALUES (?, ?, "
                "?, ?)",
                {foldername, f.native, now, f.signature});
        pathid = (long)pc_lastid();
    }
    std::map<std::string, std::pair<long, std::string>> known;
    PcRows rows;
    pc_exec("SELECT file_id, filename, date_modified FROM files WHERE path_id_ext = ?", {pathid},
            &rows);
    for (const PcRow &r : rows)
        known[r[1]] = {std::atol(r[0].c_str()), r[2]};
    const PcFilter filter = pathcache_folderfilter(f.native);
    long result = 0;
    for (const fs::directory_entry &e : it) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        if ((result = add_file(e, pathid, f.native, known, filter)) != 0)
            break;
    }
    // add_file set the files it filed to 1, so what remains at 0 in this folder was not found or
    // was passed over.
    pc_exec("UPDATE files SET validity = -1 WHERE path_id_ext = ? AND validity = 0", {pathid});
    return result;
}

Folder folder_of(short path, const char *signature)
{
    Folder f;
    char native[KIV_PATH_MAX];
    if (path_tonativefolder(path, native, sizeof native) == 0)
        f.native = native;
    // paths.fullpath is looked up by equality, so one folder must be spelled one way.
    while (f.native.size() > 1 && f.native.back() == '/')
        f.native.pop_back();
    if (signature && strcmp(signature, "<null>") != 0)
        f.signature = signature;
    return f;
}

// The folder's signature in the kernel's fast path cache, "" when it has none.
std::string fast_signature(short path)
{
    char *signature = nullptr;
    pathcache_fast_getfoldersignature(path_getcache(), path, &signature);
    std::string s = signature ? signature : "";
    if (signature)
        sysmem_freeptr(signature);
    return s;
}

// The thread owns its folder list, so the search path may change during the scan. Roles are
// defined first because add_file looks one up for each item it files, and pathcache_finalize runs
// after the scans because it marks as gone what none of them confirmed.
void update_thread(std::vector<Folder> folders)
{
    // The kinds the scan files get roles of their own, named without suffix.
    for (const Kind &k : kKinds)
        pathcache_role_define(k.kind, 0);
    pathcache_replay_roles();
    for (size_t i = 0; i < folders.size(); i++) {
        scan_folder(folders[i], 0, true);
        // A pause after the third, sixth and ninth folder and so on, taken with no transaction
        // open, lets other threads get the database lock.
        if (i % 3 == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pathcache_object_addvirtual_qfn();
    pathcache_finalize();
    cpost("Kiv: db update complete\n");
    // Nothing after this takes a lock, which is what lets pathcache_update join the thread while
    // holding g_thread_lock.
    std::lock_guard<std::mutex> guard(g_thread_lock);
    g_updating = false;
}

// Scans the pending folders once the update has finished, until none wait.
void folder_thread()
{
    while (pathcache_isupdating())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (;;) {
        std::vector<Folder> folders;
        {
            std::lock_guard<std::mutex> guard(g_thread_lock);
            // Taking the list in one swap leaves the lock free during the scans, so
            // pathcache_addfolder does not wait for them.
            folders.swap(g_pending);
            if (folders.empty()) {
                g_folder_running = false;
                return;
            }
        }
        for (const Folder &f : folders)
            scan_folder(f, 0, false);
    }
}

}  // namespace

// Only queues the folder; the scan happens on folder_thread, which is started when none is
// running. The signature is fetched here, on the calling thread.
KIV_EXPORT long pathcache_addfolder(short path, long)
{
    if (!pathcache_hasdb())
        return 0;
    Folder f = folder_of(path, nullptr);
    f.signature = fast_signature(path);
    std::lock_guard<std::mutex> guard(g_thread_lock);
    g_pending.push_back(std::move(f));
    if (!g_folder_running) {
        // A std::thread that has ended is still joinable, and assigning over it would end the
        // program. The join is short: the cleared flag shows that the thread has stopped taking
        // folders.
        if (g_folder.joinable())
            g_folder.join();
        g_folder_running = true;
        g_folder = std::thread(folder_thread);
    }
    return 0;
}

// Returns without waiting for the scan; pathcache_isupdating tells whether it still runs and
// pathcache_update_wait waits for it. A call during a running update is ignored, and the result is
// 0 in every case.
KIV_EXPORT long pathcache_update(void *)
{
    if (!pathcache_hasdb())
        return 0;
    {
        // The update is claimed first; the schema pass takes the database's
        // lock, which is never taken inside this one (the database's is
        // held around this call when the database is made).
        std::lock_guard<std::mutex> guard(g_thread_lock);
        if (g_updating)
            return 0;
        g_updating = true;
    }
    cpost("Kiv: starting db update (schema version %s)\n", "6.1.0");
    pathcache_create_schema();
    std::vector<Folder> folders;
    for (t_pathlink *link = g_path_pathlist_search; link; link = link->next) {
        folders.push_back(folder_of(link->id, nullptr));
        folders.back().signature = fast_signature(link->id);
    }
    std::lock_guard<std::mutex> guard(g_thread_lock);
    // A thread still held here has cleared the flag: it is ending.
    if (g_update.joinable())
        g_update.join();
    // Started while g_thread_lock is held, so the handle is stored before pathcache_update_wait
    // can look for it.
    g_update = std::thread(update_thread, std::move(folders));
    return 0;
}

KIV_EXPORT long pathcache_isupdating(void)
{
    std::lock_guard<std::mutex> guard(g_thread_lock);
    return g_updating ? 1 : 0;
}

// The handles are moved out under the lock and joined without it, because both threads take
// g_thread_lock before they end. The caller must not hold pathcache_lock(), which the scans need,
// or the wait would not end.
KIV_EXPORT void pathcache_update_wait(void)
{
    std::thread update, folder;
    {
        std::lock_guard<std::mutex> guard(g_thread_lock);
        update = std::move(g_update);
        folder = std::move(g_folder);
    }
    if (update.joinable())
        update.join();
    if (folder.joinable())
        folder.join();
}

// Scans on the calling thread. *done becomes 1 also for a hidden or unchanged folder, as both
// count as success.
KIV_EXPORT long pathcache_addfolder_do(short path, long force, long fromupdate, long *done,
                                       const char *signature)
{
    if (done)
        *done = 0;
    long result = scan_folder(folder_of(path, signature), force, fromupdate != 0);
    if (done)
        *done = result == 0;
    return result;
}

// Marks the folder's files as gone but leaves their rows, which pathcache_flushorphans deletes.
KIV_EXPORT void pathcache_removefolder(short path)
{
    if (!pathcache_hasdb())
        return;
    Folder f = folder_of(path, nullptr);
    if (f.native.empty()) {
        cpost("path_topotentialname failed in pathcache_removefolder_do()\n");
        return;
    }
    PcTransaction txn;
    long pathid = (long)pc_int("SELECT path_id FROM paths WHERE fullpath = ?", {f.native});
    if (pathid)
        pc_exec("UPDATE files SET validity = -1 WHERE path_id_ext = ?", {pathid});
}

KIV_EXPORT void pathcache_addcontent(const char *title, const char *doctype, long objectid,
                                     const char *text)
{
    if (!pathcache_hasdb() || !title || !doctype || !text)
        return;
    // Title, type and object together name a document, so a second harvest under the same title
    // replaces the text instead of adding a row. The transaction keeps another thread from
    // inserting between the lookup and the write.
    PcTransaction txn;
    long docid = (long)pc_int("SELECT doc_id FROM docs WHERE doc_title = ? AND doc_type = ? AND "
                              "object_id_ext = ?",
                              {title, doctype, objectid});
    if (docid)
        pc_exec("UPDATE docs SET doc_content = ? WHERE doc_id = ?", {text, docid});
    else
        pc_exec("INSERT INTO docs (doc_title, doc_type, doc_content, object_id_ext) VALUES (?, ?, "
                "?, ?)",
                {title, doctype, text, objectid});
}

// Writes nothing when the role is unknown or no object of that name and role is filed. For a
// single object 42, the copy waiting with object id 0 is deleted, a row with 42 is inserted and
// the summary of 42 is rebuilt.
void pathcache_metadata_push(const std::string &objectname, const std::string &rolename,
                             long roleid, const std::string &cls, const std::string &data)
{
    long role = roleid > 0 ? roleid : pathcache_role(rolename).id;
    if (!role)
        return;
    PcTransaction txn;
    // A row already attached ends the call, which keeps a replay of the queue from adding it
    // again.
    if (pc_int("SELECT COUNT(*) FROM metadata WHERE class = ? AND data = ? AND object_name = ? AND "
               "object_role_id_ext = ? AND object_id_ext != 0",
               {cls, data, objectname, role}) > 0)
        return;
    PcRows objects;
    pc_exec("SELECT object_id FROM objects WHERE name = ? AND role_id_ext = ?", {objectname, role},
            &objects);
    for (const PcRow &o : objects) {
        pc_exec("DELETE FROM metadata WHERE class = ? AND data = ? AND object_name = ? AND "
                "object_role_id_ext = ?",
                {cls, data, objectname, role});
        pc_exec("INSERT INTO metadata (object_id_ext, class, data, object_name, "
                "object_role_id_ext) VALUES (?, ?, ?, ?, ?)",
                {std::atoll(o[0].c_str()), cls, data, objectname, role});
        pathcache_update_metadata_summary(std::atol(o[0].c_str()));
    }
}

// Rebuilds both columns from the metadata rows, so it has to run after a change to them. Tags join
// as "math, random"; the description is the row of its class with the lowest id, or empty when
// none is left.
KIV_EXPORT void pathcache_update_metadata_summary(long objectid)
{
    if (!pathcache_hasdb())
        return;
    PcTransaction txn;
    PcRows tags;
    pc_exec("SELECT DISTINCT data FROM metadata WHERE object_id_ext = ? AND class = 'tag' ORDER "
            "BY metadata_id",
            {objectid}, &tags);
    std::string joined;
    // The 2 makes room for the separator and the sum stays below 4096: after 4090 bytes a 3-byte
    // tag fits (4095) and a 4-byte one does not. A tag too long is passed over, and shorter ones
    // after it can still join.
    for (const PcRow &t : tags)
        if (joined.size() + t[0].size() + 2 < 4096)
            joined += (joined.empty() ? "" : ", ") + t[0];
    std::string description = pc_text("SELECT data FROM metadata WHERE object_id_ext = ? AND "
                                      "class = 'description' ORDER BY metadata_id LIMIT 1",
                                      {objectid});
    pc_exec("UPDATE objects SET tags = ?, description = ? WHERE object_id = ?",
            {joined, description, objectid});
}

KIV_EXPORT void pathcache_addmetadata(const char *objectname, const char *rolename, long roleid,
                                      const char *cls, const char *data)
{
    if (!objectname || !cls || !data)
        return;
    // The lock covers both the test and g_queue. It is recursive, so the push below can take it
    // again in its own transaction.
    std::lock_guard<std::recursive_mutex> guard(pathcache_lock());
    if (!pathcache_hasdb() || !pathcache_ready()) {
        g_queue.push_back({objectname, rolename ? rolename : "", roleid, cls, data});
        return;
    }
    pathcache_metadata_push(objectname, rolename ? rolename : "", roleid, cls, data);
}

void pathcache_apply_queue()
{
    std::lock_guard<std::recursive_mutex> guard(pathcache_lock());
    // The queue is kept: every later update applies the same entries again.
    for (const MetadataEntry &m : std::vector(g_queue))
        pathcache_metadata_push(m.objectname, m.rolename, m.roleid, m.cls, m.data);
}

void pathcache_finalize()
{
    if (!pathcache_hasdb())
        return;
    {
        PcTransaction txn;
        // The queue is applied after the scans, when the objects they found have been filed.
        pathcache_apply_queue();
        // This reaches folders the update did not scan, such as those that left the search path,
        // where a file can still be at 0.
        pc_exec("UPDATE files SET validity = -1 WHERE validity = 0");
    }
    pathcache_finished_update();
}

// The object box passes its text: the class is its first word.
KIV_EXPORT long pathcache_object_typed(void *, const char *text)
{
    if (!text || !pathcache_hasdb())
        return 0;
    std::string name(text);
    // Without a space find gives npos and the whole text is the name; "metro 500" gives "metro".
    name = name.substr(0, name.find(' '));
    pc_exec("UPDATE objects SET typed_usage_count = typed_usage_count + 1 WHERE name = ? AND "
            "(role_id_ext = 3 OR role_id_ext = ?)",
            {name, pathcache_role("patcher").id});
    return 0;
}

// The order matters: metadata is found through objects and objects through files, so the files go
// last. Validity 0 is removed as well as -1, so files an update has not confirmed yet are deleted
// too.
KIV_EXPORT void pathcache_flushorphans(void)
{
    if (!pathcache_hasdb())
        return;
    PcTransaction txn;
    pc_exec("DELETE FROM metadata WHERE object_id_ext IN (SELECT object_id FROM objects JOIN files "
            "ON objects.file_id_ext = files.file_id WHERE files.validity < 1)");
    pc_exec("DELETE FROM objects WHERE file_id_ext IN (SELECT file_id FROM files WHERE validity "
            "< 1)");
    pc_exec("DELETE FROM files WHERE validity < 1");
}
