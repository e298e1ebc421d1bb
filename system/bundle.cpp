// Bundles of executable code, standing in for the platform's bundle service:
// the folder, its information dictionary read from Contents/Info.plist with
// expat, its version number, and its executable loaded with dlopen. See
// system/bundle.h.

#include "system/bundle.h"
#include "system/ownsymbols.h"

#include "core/internal/layerhooks.h"

#include "core/values/xmldepth.h"

#include <expat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

struct kiv_bundle {
    std::string folder;
    bool hasinfo = false;
    bundle_info info;
    void *handle = nullptr;
};

namespace {

// The parse keeps the stack of open elements and, for the top dictionary
// (depth 2, inside <plist>) and its dictionaries (depth 3), the key waiting
// for its value.
struct Parse {
    bundle_info *out;
    std::vector<std::string> open;
    std::string text;
    std::string top_key;  // key read in the top dictionary
    bool top_key_set = false;
    std::string inner_key;  // key read in a dictionary of the top one
    bool inner_key_set = false;
    bool inner_open = false;  // a dictionary value of the top one is being read
    bool shape_ok = true;
};

void XMLCALL on_start(void *data, const XML_Char *name, const XML_Char **)
{
    Parse *p = (Parse *)data;
    size_t depth = p->open.size();
    if ((depth == 0 && strcmp(name, "plist") != 0) || (depth == 1 && strcmp(name, "dict") != 0))
        p->shape_ok = false;
    if (depth == 2 && strcmp(name, "key") != 0) {
        // A value of the top dictionary: only dictionaries open a scope here.
        if (strcmp(name, "dict") == 0 && p->top_key_set) {
            p->out->dictionaries.emplace_back(p->top_key, bundle_pairs());
            p->inner_open = true;
            p->inner_key_set = false;
        }
    }
    p->open.emplace_back(name);
    p->text.clear();
}

void XMLCALL on_end(void *data, const XML_Char *name)
{
    Parse *p = (Parse *)data;
    if (p->open.empty())
        return;
    size_t depth = p->open.size();  // depth of the closing element, 1 = <plist>
    p->open.pop_back();
    bool key = strcmp(name, "key") == 0;
    bool string = strcmp(name, "string") == 0;
    if (depth == 3) {
        if (key) {
            p->top_key = p->text;
            p->top_key_set = true;
        } else {
            if (string && p->top_key_set)
                p->out->strings.emplace_back(p->top_key, p->text);
            if (strcmp(name, "dict") == 0)
                p->inner_open = false;
            p->top_key_set = false;
        }
    } else if (depth == 4 && p->inner_open) {
        if (key) {
            p->inner_key = p->text;
            p->inner_key_set = true;
        } else {
            if (string && p->inner_key_set)
                p->out->dictionaries.back().second.emplace_back(p->inner_key, p->text);
            p->inner_key_set = false;
        }
    }
    p->text.clear();
}

void XMLCALL on_text(void *data, const XML_Char *s, int len)
{
    Parse *p = (Parse *)data;
    size_t depth = p->open.size();
    if (depth == 3 || depth == 4)
        p->text.append(s, (size_t)len);
}

// Bundles whose executable is loaded, by folder: they stay for the life of
// the process, and opening the folder again gives the same record.
std::map<std::string, kiv_bundle *> &loaded_bundles()
{
    static std::map<std::string, kiv_bundle *> &m = *new std::map<std::string, kiv_bundle *>();
    return m;
}

bool read_file_bounded(const std::string &native, std::string *out)
{
    std::ifstream in(native, std::ios::binary);
    if (!in)
        return false;
    // In pieces: an info file is a few hundred bytes, and a buffer of the
    // whole bound would zero and make resident a megabyte for each bundle.
    out->clear();
    char piece[4096];
    while (out->size() <= kBundleInfoMax) {
        in.read(piece, sizeof piece);
        if (in.gcount() <= 0)
            break;
        out->append(piece, (size_t)in.gcount());
    }
    return out->size() <= kBundleInfoMax;
}

unsigned field(const char *&s)
{
    unsigned v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (unsigned)(*s - '0');
        if (v > 1000)
            v = 1000;
        s++;
    }
    if (*s == '.')
        s++;
    return v;
}

}  // namespace

bool bundle_parseinfo(const char *text, size_t length, bundle_info *out)
{
    *out = bundle_info();
    if (!text || length > kBundleInfoMax)
        return false;
    // expat expands chained entities one call deeper each: a chain too long
    // for its stack is refused first.
    if (xmldepth_check(text, length, LONG_MAX) == XMLDEPTH_TOO_DEEP)
        return false;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return false;
    Parse p{out, {}, {}, {}, false, {}, false, false, true};
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    bool ok = XML_Parse(parser, text, (int)length, 1) == XML_STATUS_OK && p.shape_ok;
    XML_ParserFree(parser);
    if (!ok)
        *out = bundle_info();
    return ok;
}

kiv_bundle *bundle_open(const std::string &folder)
{
    struct stat st;
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    auto known = loaded_bundles().find(folder);
    if (known != loaded_bundles().end())
        return known->second;
    kiv_bundle *b = new kiv_bundle;
    b->folder = folder;
    std::string text;
    if (read_file_bounded(folder + "/Contents/Info.plist", &text))
        b->hasinfo = bundle_parseinfo(text.data(), text.size(), &b->info);
    return b;
}

void bundle_release(kiv_bundle *b)
{
    // A loaded executable stays: code of it may be running or registered.
    if (b && !b->handle)
        delete b;
}

const std::string &bundle_folder(const kiv_bundle *b) { return b->folder; }

bool bundle_hasinfo(const kiv_bundle *b) { return b->hasinfo; }

const std::string *bundle_infostring(const kiv_bundle *b, const char *key)
{
    for (const auto &kv : b->info.strings)
        if (kv.first == key)
            return &kv.second;
    return nullptr;
}

const bundle_pairs *bundle_infodictionary(const kiv_bundle *b, const char *key)
{
    for (const auto &kv : b->info.dictionaries)
        if (kv.first == key)
            return &kv.second;
    return nullptr;
}

uint32_t bundle_versionnumber(const kiv_bundle *b)
{
    const std::string *v = bundle_infostring(b, "CFBundleVersion");
    if (!v || v->empty() || (*v)[0] < '0' || (*v)[0] > '9')
        return 0;
    const char *s = v->c_str();
    unsigned major = field(s), minor = field(s), bugfix = field(s);
    if (major > 255)
        major = 255;
    if (minor > 15)
        minor = 15;
    if (bugfix > 15)
        bugfix = 15;
    return (uint32_t)major << 24 | (uint32_t)minor << 20 | (uint32_t)bugfix << 16;
}

std::string bundle_executablepath(const kiv_bundle *b)
{
    std::string name;
    if (const std::string *e = bundle_infostring(b, "CFBundleExecutable"))
        name = *e;
    else
        name = std::filesystem::path(b->folder).stem().string();
    // The executable lives in the bundle: a name that walks out is refused.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return std::string();
    return b->folder + "/Contents/Linux/" + name;
}

bool bundle_loadexecutable(kiv_bundle *b, std::string *why)
{
    if (b->handle)
        return true;
    std::string path = bundle_executablepath(b);
    if (path.empty()) {
        if (why)
            *why = "the executable's name leaves the bundle";
        return false;
    }
    // An executable built against the externals' stub library must find it
    // loaded and bound: the first load binds it.
    if (g_layer_hooks.api_bind)
        g_layer_hooks.api_bind();
    // Its own functions come first for its own calls: an external that
    // defines a helper of the same name as a kernel export runs its own.
    dlerror();
    b->handle = ownsymbols_open(path.c_str());
    if (!b->handle) {
        const char *reason = dlerror();
        if (why)
            *why = reason ? reason : "unknown error";
        return false;
    }
    loaded_bundles()[b->folder] = b;
    return true;
}

void *bundle_getfunction(const kiv_bundle *b, const char *name)
{
    if (!b->handle || !name)
        return nullptr;
    void *f = dlsym(b->handle, name);
    if (!f)
        return nullptr;
    // dlsym also searches the libraries the executable links; only the
    // executable's own definitions count.
    struct link_map *map = nullptr;
    Dl_info where;
    if (dlinfo(b->handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !dladdr(f, &where) ||
        !where.dli_fname || strcmp(where.dli_fname, map->l_name) != 0)
        return nullptr;
    return f;
}
