// Zipped projects and open actions. An archive comes from outside: it is
// unpacked into a staging folder beside the default projects folder (the zip
// service refuses absolute and ".." entry names), refused when it holds a
// link or no project document, and moved into place only under a name that
// is not taken, so an existing project is never overwritten. The open
// actions ("openactions.txt", messages to named receivers) of a project
// that arrived so run only when the user allows them; with no one to ask
// they are not run and the console says so. Main thread only.

#include "jpatcherlib/projects/openactions.h"

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"

#include <filesystem>
#include <unistd.h>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool g_unpacking = false;  // project_load inside project_unpack: open actions wait

std::string native_folder(short folder)
{
    char out[KIV_PATH_MAX] = "";
    return path_tonativefolder(folder, out, sizeof out) == 0 ? out : "";
}

// The folder inside the staging folder that holds a project document: the
// staging folder itself or its only subfolder; empty when there is none.
fs::path project_root(const fs::path &staging, std::string &docname)
{
    std::error_code ec;
    for (const fs::path &candidate : {staging, fs::path()}) {
        fs::path where = candidate;
        if (where.empty()) {
            fs::path only;
            int count = 0;
            for (const auto &e : fs::directory_iterator(staging, ec))
                if (e.path().filename().string()[0] != '.' && ++count == 1)
                    only = e.path();
            if (count != 1 || !fs::is_directory(only, ec))
                return {};
            where = only;
        }
        for (const auto &e : fs::directory_iterator(where, ec)) {
            std::string name = e.path().filename().string();
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".kivproj") == 0 &&
                fs::is_regular_file(e.symlink_status(ec))) {
                docname = name;
                return where;
            }
        }
    }
    return {};
}

uint32_t le(const unsigned char *p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

// The links an archive file lists (see project_archive_countlinks), read
// from its end record and central directory alone; -1 when unreadable.
long archive_links(const std::string &file)
{
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return -1;
    std::string bytes;
    long result = -1;
    if (fseek(f, 0, SEEK_END) == 0) {
        long size = ftell(f);
        // The end record and its comment lie in the last 64 KiB + 22 bytes.
        long tail = size < 65557 ? size : 65557;
        bytes.resize((size_t)tail);
        if (size >= 22 && fseek(f, size - tail, SEEK_SET) == 0 &&
            fread(bytes.data(), 1, (size_t)tail, f) == (size_t)tail) {
            const unsigned char *t = (const unsigned char *)bytes.data();
            long end = -1;
            for (long i = tail - 22; i >= 0 && end < 0; i--)
                if (le(t + i, 4) == 0x06054b50)
                    end = i;
            if (end >= 0) {
                uint32_t cdsize = le(t + end + 12, 4), cdoffset = le(t + end + 16, 4);
                if ((uint64_t)cdoffset + cdsize <= (uint64_t)size) {
                    std::string cd(cdsize, '\0');
                    if (fseek(f, (long)cdoffset, SEEK_SET) == 0 &&
                        fread(cd.data(), 1, cdsize, f) == cdsize) {
                        // An end record with the directory in front of it.
                        std::string whole = cd + std::string(bytes.data() + end, 22);
                        result = project_archive_countlinks((const unsigned char *)whole.data(),
                                                            (long)whole.size());
                    }
                }
            }
        }
    }
    fclose(f);
    return result;
}

bool holds_links(const fs::path &folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_symlink(ec))
            return true;
    return ec.value() != 0;
}

}  // namespace

KIV_EXPORT long project_archive_countlinks(const unsigned char *data, long size)
{
    if (!data || size < 22)
        return -1;
    long end = -1;
    for (long i = size - 22; i >= 0 && i >= size - 65557 && end < 0; i--)
        if (le(data + i, 4) == 0x06054b50)
            end = i;
    if (end < 0)
        return -1;
    uint32_t entries = le(data + end + 10, 2), cdsize = le(data + end + 12, 4);
    // The directory stands right before the end record in the bytes given.
    if (cdsize > (uint64_t)end)
        return -1;
    const unsigned char *p = data + end - cdsize, *stop = data + end;
    long links = 0;
    for (uint32_t i = 0; i < entries; i++) {
        if (stop - p < 46 || le(p, 4) != 0x02014b50)
            return -1;
        uint32_t host = le(p + 4, 2) >> 8, mode = le(p + 38, 4) >> 16;
        uint64_t length = 46ull + le(p + 28, 2) + le(p + 30, 2) + le(p + 32, 2);
        if (length > (uint64_t)(stop - p))
            return -1;
        if (host == 3 && (mode & 0170000) == 0120000)
            links++;
        p += length;
    }
    return links;
}

KIV_EXPORT long project_openactions_read(object *project)
{
    short own = project ? project_getprojectfolder(project) : 0;
    if (!own || !path_exists(own, "openactions.txt"))
        return 0;
    t_binbuf *actions = (t_binbuf *)binbuf_new();
    long r = -1;
    if (actions && binbuf_read(actions, "openactions.txt", own, 0) == 0) {
        binbuf_eval(actions, 0, nullptr, nullptr);
        r = 0;
    }
    if (actions)
        object_free(actions);
    return r;
}

bool project_openactions_allowed() { return !g_unpacking; }

KIV_EXPORT object *project_unpack(const char *filename, short folder)
{
    short parent = project_get_defaultpath(nullptr);
    std::string zip = native_folder(folder);
    std::string into = native_folder(parent);
    if (!filename || zip.empty() || into.empty())
        return nullptr;
    zip += std::string("/") + filename;
    object *zlib = (object *)object_new(_sym_nobox, gensym("kivzlib"));
    if (!zlib) {
        error("project_unpack: no zip service");
        return nullptr;
    }
    long links = archive_links(zip);
    if (links != 0) {
        error(links < 0 ? "project_unpack: %s is no readable zip archive"
                        : "project_unpack: %s holds links, which a project may not bring along",
              filename);
        object_free(zlib);
        return nullptr;
    }
    fs::path staging = fs::path(into) / (".unpack-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    long r = (long)(intptr_t)object_method(zlib, gensym("unzip"), gensym(zip.c_str()),
                                           gensym(staging.c_str()));
    object_free(zlib);
    object *project = nullptr;
    std::string docname;
    fs::path root = r == 0 ? project_root(staging, docname) : fs::path();
    if (r != 0) {
        // the zip service has said why
    } else if (root.empty()) {
        error("project_unpack: %s holds no project document", filename);
    } else if (holds_links(staging)) {
        error("project_unpack: %s holds links, which a project may not bring along", filename);
    } else {
        std::string name = docname.substr(0, docname.size() - 8);
        fs::path target = fs::path(into) / name;
        if (fs::exists(fs::symlink_status(target, ec))) {
            error("project_unpack: the project %s already exists in %s; it was left as it is",
                  name.c_str(), into.c_str());
        } else {
            fs::rename(root, target, ec);
            short where = 0;
            if (ec || path_fromnativefolder(target.c_str(), &where) != 0)
                error("project_unpack: can't move %s into %s", name.c_str(), into.c_str());
            else {
                g_unpacking = true;
                project = project_load(docname.c_str(), where);
                g_unpacking = false;
            }
        }
    }
    fs::remove_all(staging, ec);
    if (project && path_exists(project_getprojectfolder(project), "openactions.txt")) {
        char text[512];
        snprintf(text, sizeof text, "Run the open actions of the project \"%s\"?", docname.c_str());
        long answer = sysalert_advise(nullptr, text,
                                      "The project came from an archive. Its open actions send "
                                      "messages as soon as it opens.",
                                      "Don't Run", "Run", nullptr, 1, 1, 0);
        if (answer == 2)
            project_openactions_read(project);
        else
            object_post(project, "the open actions of %s were not run", docname.c_str());
    }
    return project;
}
