// Operations that change a project's folder: the category folders, copying
// and moving files into them, organizing (every file into the folder of its
// category), consolidating (every item's file into the project folder),
// snapshots (a zipped consolidated copy) and the folder watchers that keep
// an organizing project sorted. Nothing here overwrites or deletes a file
// that differs from the one put in its place: a clash in the root goes to a
// dated folder in "duplicates", files that belong to no item go to
// "_DeletedItems", and a clash elsewhere stays where it is, reported. The
// watchers are stopped while files move. Main thread only.

#include "jpatcherlib/projects/project_record.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/filewatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivproject {

namespace {

fs::path native_folder(short folder)
{
    char out[KIV_PATH_MAX] = "";
    return folder && path_tonativefolder(folder, out, sizeof out) == 0 ? fs::path(out) : fs::path();
}

short folder_id(const fs::path &folder)
{
    short id = 0;
    return path_fromnativefolder(folder.c_str(), &id) == 0 ? id : 0;
}

// Names no folder operation moves, enters or removes.
bool untouched(const std::string &name)
{
    return name.empty() || name[0] == '.' || skipped_folder(name.c_str()) ||
           name == "_ConsolidateTemp" || name == "openactions.txt" ||
           name.find(".kivproj") != std::string::npos;
}

long category_of_file(const fs::path &folder, const std::string &name)
{
    symbol *kind = nullptr;
    short id = folder_id(folder);
    if (!id || filekind_getname(name.c_str(), id, &kind) != 0 || !kind || !kind->name[0])
        filekind_getname_fromfilename(name.c_str(), 0, &kind);
    return category_of(kind && kind->name[0] ? kind->name : "file");
}

bool same_file(const fs::path &a, const fs::path &b)
{
    std::error_code ec1, ec2, ec3, ec4;
    auto ta = fs::last_write_time(a, ec1), tb = fs::last_write_time(b, ec2);
    auto sa = fs::file_size(a, ec3), sb = fs::file_size(b, ec4);
    return !ec1 && !ec2 && !ec3 && !ec4 && ta == tb && sa == sb;
}

std::string local_stamp(const char *format)
{
    t_datetime d;
    systime_datetime(&d);
    char out[64];
    std::snprintf(out, sizeof out, format, d.year, d.month, d.day, d.hour, d.minute, d.second);
    return out;
}

// Makes the folder (the project's folder or one below it) where it is
// missing, one component at a time from the project's folder down. A
// component that is a link (a download's "other -> ../../.local/bin") is
// refused with a console line and never entered nor created through, so
// nothing is moved or copied out of the project by way of it.
bool make_folder(t_project *p, const fs::path &folder)
{
    const fs::path root = native_folder(p->folder);
    const fs::path rel = folder.lexically_relative(root);
    if (root.empty() || rel.empty() || *rel.begin() == "..")
        return false;
    int dir = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fs::path walked = root;
    for (const fs::path &part : rel) {
        if (dir < 0 || part == ".")
            continue;
        walked /= part;
        if (mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) {
            close(dir);
            return false;
        }
        int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (next < 0 && fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            object_error(&p->ob, "project: %s is a link: nothing is put into it", walked.c_str());
        close(dir);
        dir = next;
    }
    if (dir < 0)
        return false;
    close(dir);
    return true;
}

// Moves a file or folder; across file systems by copy and removal.
bool move_entry(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    fs::copy(from, to, fs::copy_options::recursive, ec);
    if (ec)
        return false;
    fs::remove_all(from, ec);
    return true;
}

struct Sorting {
    t_project *p;
    fs::path root;
    bool force;
    std::string duplicates;  // the dated folder's name, made once
    bool moved = false;
};

void move_into_category(Sorting &s, const fs::path &file, long category, const std::string &c)
{
    std::string name = file.filename().string();
    Item *item = find_item(s.p, name);
    if (item)
        item_unwatch(item);
    const char *target = category_name(category);
    fs::path folder = s.root / target;
    fs::path dest = folder / name;
    std::error_code ec;
    if (!make_folder(s.p, folder)) {
        object_error(&s.p->ob, "project: could not make the folder %s", target);
    } else if (!fs::exists(dest, ec)) {
        move_entry(file, dest);
    } else if (same_file(file, dest)) {
        warn("Multiple identical files named %s were found in the project folder. Merged to %s.",
             name.c_str(), target);
        fs::rename(file, dest, ec);
    } else if (file.parent_path() == s.root) {
        fs::path dated = s.root / "duplicates" / s.duplicates;
        if (make_folder(s.p, dated) && !fs::exists(dated / name, ec)) {
            move_entry(file, dated / name);
            warn("Multiple files named %s were found in the project folder. The copy in the root "
                 "was disabled to %s.",
                 name.c_str(), s.duplicates.c_str());
        }
    } else {
        bug("Multiple files named %s were found in the project folder (this one in %s). Please "
            "remove or rename any unused copies.",
            name.c_str(), c.c_str());
    }
    if (item)
        item_watch(s.p, item);
}

// Whether the entry is a folder itself, not a link to one. A link in a
// project (one a download brought, "home -> ../..") may lead out of it, so
// no walk that moves files goes through one, and the link stays where it is.
bool own_folder(const fs::path &entry)
{
    std::error_code ec;
    return fs::symlink_status(entry, ec).type() == fs::file_type::directory;
}

bool is_link(const fs::path &entry)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(entry, ec));
}

// Sorts the folder that stands for category c: 1 when it is empty after.
long sort_folder(Sorting &s, const fs::path &folder, const std::string &c)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
        entries.push_back(e.path());
    std::vector<std::pair<fs::path, long>> recorded;
    for (const fs::path &entry : entries) {
        std::string name = entry.filename().string();
        if (untouched(name) || is_link(entry))
            continue;
        if (own_folder(entry)) {
            sort_folder(s, entry, name);
            continue;
        }
        if (!s.force && project_itemname_is_unique(&s.p->ob, name.c_str(), nullptr))
            continue;
        long category = category_of_file(folder, name);
        if (category >= 0 && lowered(category_name(category)) != lowered(c))
            recorded.emplace_back(entry, category);
    }
    if (!recorded.empty())
        s.moved = true;
    for (const auto &[file, category] : recorded)
        move_into_category(s, file, category, c);
    return fs::is_empty(folder, ec) ? 1 : 0;
}

const char *const kWatchedFolders[kFolderWatcherCount] = {"",     "patchers", "media",
                                                          "data", "code",     "other"};

}  // namespace

void item_watch(t_project *p, Item *item)
{
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = item->local;
    if (item->folder == PROJECT_EMBEDDED_FOLDER || locate_item(p, item, name, &folder, &local) != 0)
        return;
    if (item->watcher && item->watcher->path != folder)
        item_unwatch(item);
    if (!item->watcher)
        item->watcher = filewatcher_new(&p->ob, folder, name);
    if (item->watcher)
        filewatcher_start(item->watcher);
}

void item_unwatch(Item *item)
{
    if (item->watcher)
        object_free(item->watcher);
    item->watcher = nullptr;
}

void filewatchers_start(t_project *p)
{
    fs::path root = native_folder(p->folder);
    if (!p->state->autoorganize || root.empty())
        return;
    for (int i = 0; i < kFolderWatcherCount; i++) {
        t_filewatcher *&w = p->state->watchers[i];
        fs::path folder = *kWatchedFolders[i] ? root / kWatchedFolders[i] : root;
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            if (w)
                object_free(w);
            w = nullptr;
            continue;
        }
        if (!w)
            w = filewatcher_new(&p->ob, folder_id(folder), "");
        if (w && !w->started)
            filewatcher_start(w);
    }
}

void filewatchers_stop(t_project *p)
{
    for (t_filewatcher *w : p->state->watchers)
        if (w)
            filewatcher_stop(w);
}

void filewatchers_free(t_project *p)
{
    for (t_filewatcher *&w : p->state->watchers) {
        if (w)
            object_free(w);
        w = nullptr;
    }
}

}  // namespace kivproject

using namespace kivproject;

KIV_EXPORT short project_getpathforcategory(object *project, const char *category)
{
    t_project *p = as_project(project);
    long c = category ? category_named(category) : -1;
    fs::path root = p ? native_folder(p->folder) : fs::path();
    if (c < 0 || root.empty())
        return 0;
    fs::path folder = root / category_name(c);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        filewatchers_stop(p);
        bool made = make_folder(p, folder);
        filewatchers_start(p);
        if (!made)
            return 0;
    } else if (!own_folder(folder)) {
        object_error(project, "project: %s is a link: nothing is put into it", folder.c_str());
        return 0;
    }
    return folder_id(folder);
}

namespace {

// Copies or moves a file into its category's folder; a file of that name
// already there is kept (-1) unless replace is set.
long put_local_file(object *project, const char *category, const char *name, short source,
                    short *out, bool move, bool replace)
{
    if (out)
        *out = 0;
    t_project *p = as_project(project);
    short folder = p && name ? project_getpathforcategory(project, category) : 0;
    fs::path from = native_folder(source) / name, to = native_folder(folder) / name;
    std::error_code ec;
    if (!folder || !fs::is_regular_file(from, ec))
        return -1;
    if (from == to) {
        if (out)
            *out = folder;
        return 0;
    }
    if (fs::exists(to, ec) && !replace)
        return -1;
    filewatchers_stop(p);
    bool done = move ? move_entry(from, to)
                     : fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    filewatchers_start(p);
    if (!done)
        return -1;
    if (out)
        *out = folder;
    return 0;
}

}  // namespace

KIV_EXPORT long project_copylocalfile(object *project, const char *category, const char *name,
                                      short source, short *out)
{
    long r = put_local_file(project, category, name, source, out, false, false);
    if (r == 0)
        rebuild_cache(as_project(project));
    return r;
}

KIV_EXPORT long project_movelocalfile(object *project, const char *category, const char *name,
                                      short source, short *out)
{
    return put_local_file(project, category, name, source, out, true, false);
}

long project_replacelocalfile(object *project, const char *category, const char *name, short source,
                              short *out)
{
    long r = put_local_file(project, category, name, source, out, false, true);
    if (r == 0)
        rebuild_cache(as_project(project));
    return r;
}

KIV_EXPORT long project_organize(object *project, long force)
{
    t_project *p = as_project(project);
    fs::path root = p ? native_folder(p->folder) : fs::path();
    if (root.empty())
        return 0;
    filewatchers_stop(p);
    Sorting s{p, root, force != 0, local_stamp("duplicates_%.4u-%.2u-%.2u_%.2u-%.2u-%.2u")};
    sort_folder(s, root, p->name ? p->name->name : "");
    if (s.moved) {
        rebuild_cache(p);
        update_locations(p);
        request_refresh(p);
    }
    filewatchers_start(p);
    return s.moved ? 1 : 0;
}

KIV_EXPORT void project_organize_setup(object *project, long force)
{
    t_project *p = as_project(project);
    if (!p)
        return;
    if (p->state->autoorganize)
        project_organize(project, force);
    else
        filewatchers_free(p);
}

namespace {

// The file of that name anywhere inside the folder, or an empty path.
fs::path find_inside(const fs::path &folder, const std::string &name)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name &&
            it->symlink_status(ec).type() == fs::file_type::regular)
            return it->path();
    return {};
}

// A name in the folder that no entry has: the name, else "name-1", ...
fs::path free_name(const fs::path &folder, const std::string &name)
{
    std::error_code ec;
    fs::path candidate = folder / name;
    for (int i = 1; fs::exists(candidate, ec); i++) {
        fs::path n(name);
        candidate = folder / (n.stem().string() + "-" + std::to_string(i) + n.extension().string());
    }
    return candidate;
}

// Moves what is left of the temporary folder into "_DeletedItems": folders
// are merged into what is there, and a name already taken there gets a
// number, so nothing moved there before is replaced.
void keep_leftovers(t_project *p, const fs::path &from, const fs::path &into)
{
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const auto &e : fs::directory_iterator(from, ec))
        entries.push_back(e.path());
    for (const fs::path &entry : entries) {
        if (!make_folder(p, into))
            return;
        std::string name = entry.filename().string();
        if (own_folder(entry) && own_folder(into / name)) {
            keep_leftovers(p, entry, into / name);
            fs::remove(entry, ec);
        } else if (!(fs::is_directory(entry, ec) && fs::is_empty(entry, ec))) {
            move_entry(entry, free_name(into, name));
        }
    }
}

void consolidate_item(t_project *p, Item *item, const fs::path &root, const fs::path &temp)
{
    char name[KIV_PATH_MAX];
    short folder = 0;
    bool local = item->local;
    if (locate_item(p, item, name, &folder, &local) != 0)
        return;
    long c = category_of(item->kind);
    if (c < 0)
        return;
    fs::path at = native_folder(folder) / name;
    fs::path inside = find_inside(temp, name);
    fs::path dest = root / category_name(c) / name;
    if (!make_folder(p, dest.parent_path()))
        return;
    std::error_code ec;
    if (inside.empty())
        fs::copy_file(at, dest, fs::copy_options::skip_existing, ec);
    else if (!fs::exists(dest, ec))
        move_entry(inside, dest);
    item->local = true;
    item->changed = false;
    item->folder = 0;
}

void deconsolidate_item(t_project *p, Item *item, const fs::path &root, const fs::path &temp)
{
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", item->name.c_str());
    short folder = 0;
    t_fourcc type = 0;
    long local = 0;
    // The project's own folder is out of its cache now: what is found is
    // the global version, or nothing.
    if (project_locatefile_flags(&p->ob, name, &folder, &type, nullptr, 0, &local, 0) == 0 &&
        !local) {
        item->local = false;
    } else if (fs::path inside = find_inside(temp, item->name); !inside.empty()) {
        long c = category_of(item->kind);
        std::error_code ec;
        fs::path dest = root / category_name(c < 0 ? kCategoryCount - 1 : c) / item->name;
        if (make_folder(p, dest.parent_path()) && !fs::exists(dest, ec))
            move_entry(inside, dest);
        item->local = true;
    }
    item->changed = false;
    item->folder = 0;
}

}  // namespace

KIV_EXPORT void project_consolidate_files(object *project, long consolidate)
{
    t_project *p = as_project(project);
    fs::path root = p ? native_folder(p->folder) : fs::path();
    if (root.empty())
        return;
    State &s = *p->state;
    // Nothing moves while a document that refuses to close still uses a file.
    if (!items_closedocuments(p))
        return;
    bool organizing = s.autoorganize;
    for (auto &list : s.items)
        for (auto &it : list)
            item_unwatch(it.get());
    s.autoorganize = false;
    filewatchers_free(p);

    fs::path temp = root / "_ConsolidateTemp";
    if (!make_folder(p, temp)) {
        object_error(project, "project: could not make the folder %s", temp.c_str());
        s.autoorganize = organizing;
        return;
    }
    std::error_code ec;
    std::vector<fs::path> entries;
    for (const auto &e : fs::directory_iterator(root, ec))
        if (!untouched(e.path().filename().string()))
            entries.push_back(e.path());
    for (const fs::path &entry : entries)
        move_entry(entry, temp / entry.filename());

    Slot *own = nullptr;
    for (Slot &slot : s.slots)
        if (slot.own)
            own = &slot;
    if (!consolidate && own)
        own->enabled = false;
    rebuild_cache(p);
    for (auto &list : s.items)
        for (auto &it : list)
            if (it->folder != PROJECT_EMBEDDED_FOLDER) {
                if (consolidate)
                    consolidate_item(p, it.get(), root, temp);
                else
                    deconsolidate_item(p, it.get(), root, temp);
                item_reopenlater(p, it.get());
            }
    if (own)
        own->enabled = true;

    keep_leftovers(p, temp, root / "_DeletedItems");
    fs::remove_all(temp, ec);
    rebuild_cache(p);
    update_locations(p);
    for (auto &list : s.items)
        for (auto &it : list)
            item_watch(p, it.get());
    if (organizing) {
        s.autoorganize = true;
        project_organize_setup(project, 0);
    }
    touched(p);
    request_refresh(p);
}

KIV_EXPORT long project_snapshot_tofile(object *project, const char *filename, short folder)
{
    t_project *p = as_project(project);
    fs::path into = native_folder(folder);
    if (!p || !p->folder || !filename || !*filename || into.empty())
        return -1;
    std::string file = filename;
    if (fs::path(file).extension() != ".kivzip")
        file += ".kivzip";
    std::string base = fs::path(file).stem().string();
    char temp[KIV_PATH_MAX] = "";
    short tempfolder = 0;
    const char *tmp = getenv("TMPDIR");
    std::snprintf(temp, sizeof temp, "%s", tmp && *tmp ? tmp : "/tmp");
    if (path_fromnativefolder(temp, &tempfolder) != 0)
        return -1;
    object *clone = project_clone(project, gensym(base.c_str()), tempfolder);
    if (!clone) {
        object_error(project, "snapshot: could not copy the project to %s", temp);
        return -1;
    }
    fs::path clonefolder = native_folder(project_getprojectfolder(clone));
    project_consolidate_files(clone, 1);
    project_save(clone);
    object_free(clone);
    object *zlib = (object *)object_new(_sym_nobox, gensym("kivzlib"));
    long r = zlib ? (long)(intptr_t)object_method(zlib, gensym("zip"), gensym(clonefolder.c_str()),
                                                  gensym((into / file).c_str()))
                  : -1;
    if (zlib)
        object_free(zlib);
    else
        object_error(project, "snapshot: no zip service");
    // A failed snapshot leaves the copy in the temporary folder to be looked at.
    if (r == 0) {
        std::error_code ec;
        fs::remove_all(clonefolder, ec);
    }
    return r == 0 ? 0 : -1;
}

KIV_EXPORT void project_snapshot_name(object *project, char *name, long size)
{
    t_project *p = as_project(project);
    std::string stamp = local_stamp("_%4u%02u%02u_%02u%02u%02u");
    std::snprintf(name, (size_t)size, "%s%s.kivzip", p && p->name ? p->name->name : "",
                  stamp.c_str());
}

KIV_EXPORT void project_consolidate(object *project, long consolidate, long snapshot)
{
    if (!snapshot) {
        project_consolidate_files(project, consolidate);
        return;
    }
    if (!project_has_path(project))
        return;
    char name[KIV_PATH_MAX];
    project_snapshot_name(project, name, sizeof name);
    short folder = 0;
    t_fourcc type = FOUR_CHAR_CODE('m', 'Z', 'i', 'p');
    dialog_setkey(FOUR_CHAR_CODE('p', 'Z', 'I', 'P'));
    if (saveasdialog_extended(name, &folder, &type, &type, 1) != 0)
        return;
    project_snapshot_tofile(project, name, folder);
}
