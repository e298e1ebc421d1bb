// The documentation window's related pages: for each kind of documentation
// folder (tutorials of one package, reference pages of another...) the list
// of its pages by title, read once from the head of each page file, and the
// key that names the folder of the page a window shows. The window's
// "related" menu lists the pages of that key; its "patch" command opens a
// page's example or help patcher. Built at class registration; main thread.

#include "runtime/docwindow.h"

#include "kiv/path.h"
#include "kiv/searchpath.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

struct Folder {
    const char *category, *suffix, *subfolder, *titletag, *patchtag;
    bool helppatch;
};

// The documentation folders that have related pages, and how their pages
// name themselves.
const Folder kFolders[] = {
    {"vignettes", ".kivvig.xml", "intro", "vignette", nullptr, false},
    {"vignettes", ".kivvig.xml", "core", "vignette", nullptr, false},
    {"refpages", ".kivref.xml", "rvl-ref", "oqzobject", nullptr, true},
    {"refpages", ".kivref.xml", "kiv-ref", "oqzobject", nullptr, true},
    {"refpages", ".kivref.xml", "velk-ref", "oqzobject", nullptr, true},
    {"tutorials", ".kivtut.xml", "kiv-tut", "chapter", "openfile", false},
    {"tutorials", ".kivtut.xml", "velk-tut", "chapter", "openfile", false},
    {"tutorials", ".kivtut.xml", "rvl-tut", "chapter", "openfile", false},
};

// Only as much of a page as its opening element needs is read.
const size_t kHeadBytes = 2047;

std::map<std::string, DocRelated> &table()
{
    static std::map<std::string, DocRelated> t;
    return t;
}
bool g_built = false;

// The quoted value of attribute `name` inside the element that starts at
// `at`, before the element's '>'; false when the element has none.
bool attribute(const std::string &head, size_t at, const char *name, std::string *value)
{
    const size_t end = head.find('>', at);
    const std::string key = std::string(name) + "=\"";
    for (size_t p = head.find(key, at); p != std::string::npos && p < end;
         p = head.find(key, p + 1)) {
        const char before = head[p - 1];
        if (before != ' ' && before != '\t' && before != '\n' && before != '\r')
            continue;  // a longer attribute name ending in this one
        const size_t open = p + key.size(), close = head.find('"', open);
        if (close == std::string::npos || close > end)
            return false;
        *value = head.substr(open, close - open);
        return true;
    }
    return false;
}

// The first element with this tag: where it starts, or npos.
size_t element(const std::string &head, const char *tag)
{
    const std::string open = std::string("<") + tag;
    for (size_t p = head.find(open); p != std::string::npos; p = head.find(open, p + 1)) {
        const char next = p + open.size() < head.size() ? head[p + open.size()] : '\0';
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' ||
            next == '/')
            return p;
    }
    return std::string::npos;
}

std::string unescaped(const std::string &text)
{
    long length = (long)text.size();
    char *plain = xmltree_unconvert_entities(text.c_str(), &length);
    if (!plain)
        return text;
    std::string out(plain, (size_t)length);
    sysmem_freeptr(plain);
    return out;
}

// The number a text ends in after its last space, with the text before it.
bool numbered(const std::string &text, std::string *prefix, long *number)
{
    const size_t space = text.rfind(' ');
    const std::string tail = space == std::string::npos ? text : text.substr(space + 1);
    if (tail.empty() ||
        !std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    *prefix = space == std::string::npos ? std::string() : text.substr(0, space);
    *number = std::strtol(tail.c_str(), nullptr, 10);
    return true;
}

// The folder of one of the system's documentation folders, or empty.
std::string docs_folder()
{
    short docs = 0;
    char native[KIV_PATH_MAX] = "";
    if (path_sysnameinpath("docs", &docs) != 0 || !docs ||
        path_tonativefolder(docs, native, sizeof native) != 0)
        return {};
    return native;
}

// The name of the entry a page's file name stands for: up to its first '.'.
std::string stem(const std::string &filename) { return filename.substr(0, filename.find('.')); }

std::string lastname(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool docwindow_readentry(const std::string &head, const char *titletag, const char *patchtag,
                         DocEntry *entry)
{
    if (titletag) {
        const size_t at = element(head, titletag);
        if (at != std::string::npos) {
            std::string value;
            if (attribute(head, at, "private", &value) && std::strtol(value.c_str(), nullptr, 10))
                return false;
            if (attribute(head, at, "name", &value))
                entry->title = unescaped(value);
        }
    }
    if (patchtag) {
        const size_t at = element(head, patchtag);
        std::string value;
        if (at != std::string::npos && attribute(head, at, "name", &value))
            entry->patch = unescaped(value);
    }
    return true;
}

bool docwindow_titlebefore(const std::string &a, const std::string &b)
{
    const size_t ca = a.find(':'), cb = b.find(':');
    if (ca != std::string::npos && cb != std::string::npos) {
        std::string pa, pb;
        long na = 0, nb = 0;
        if (numbered(a.substr(0, ca), &pa, &na) && numbered(b.substr(0, cb), &pb, &nb) &&
            pa == pb && na != nb)
            return na < nb;
    }
    return a < b;
}

long docwindow_buildrelated(const char *docs)
{
    table().clear();
    g_built = false;
    const std::string root = docs ? std::string(docs) : docs_folder();
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec))
        return -1;
    for (const Folder &f : kFolders) {
        const fs::path folder = fs::path(root) / f.category / f.subfolder;
        if (!fs::is_directory(folder, ec))
            continue;
        DocRelated record;
        record.suffix = f.suffix;
        record.helppatch = f.helppatch;
        for (const fs::directory_entry &item : fs::directory_iterator(folder, ec)) {
            const std::string name = item.path().filename().string();
            const size_t at = name.find(f.suffix);
            if (at == std::string::npos || !item.is_regular_file(ec))
                continue;
            DocEntry entry{name.substr(0, at), {}, {}};
            if (f.titletag || f.patchtag) {
                std::ifstream in(item.path(), std::ios::binary);
                std::string head(kHeadBytes, '\0');
                in.read(&head[0], (std::streamsize)kHeadBytes);
                head.resize((size_t)in.gcount());
                if (!docwindow_readentry(head, f.titletag, f.patchtag, &entry))
                    continue;
            }
            if (!entry.patch.empty())
                record.haspatches = true;
            record.entries.push_back(entry);
        }
        std::stable_sort(record.entries.begin(), record.entries.end(),
                         [](const DocEntry &a, const DocEntry &b) {
                             return docwindow_titlebefore(a.shown(), b.shown());
                         });
        table()[std::string(f.category) + "|" + f.subfolder] = std::move(record);
    }
    g_built = true;
    return 0;
}

const DocRelated *docwindow_related(const std::string &url)
{
    if (!g_built)
        return nullptr;
    auto it = table().find(docwindow_relatedkey(url));
    return it == table().end() ? nullptr : &it->second;
}

bool docwindow_hasrelatedtable() { return g_built; }

std::string docwindow_relatedkey(const std::string &url)
{
    if (url.find(".xml") == std::string::npos)
        return {};
    const size_t file = url.find_last_of('/');
    if (file == std::string::npos || file == 0)
        return {};
    const size_t holder = url.find_last_of('/', file - 1);
    if (holder == std::string::npos || holder == 0)
        return {};
    const size_t above = url.find_last_of('/', holder - 1);
    const size_t from = above == std::string::npos ? 0 : above + 1;
    return url.substr(from, holder - from) + "|" + url.substr(holder + 1, file - holder - 1);
}

std::string docwindow_patchfor(const std::string &url)
{
    const DocRelated *record = docwindow_related(url);
    if (!record)
        return {};
    std::string name = lastname(url);
    if (const size_t query = name.find_first_of("#?"); query != std::string::npos)
        name.resize(query);
    if (record->helppatch) {
        // The page's file name without its last two suffixes.
        for (int i = 0; i < 2; ++i)
            if (const size_t dot = name.rfind('.'); dot != std::string::npos)
                name.resize(dot);
        return name.empty() ? std::string() : name + ".kivhelp";
    }
    if (!record->haspatches)
        return {};
    const std::string wanted = stem(name);
    for (const DocEntry &e : record->entries)
        if (e.name == wanted)
            return e.patch;
    return {};
}
