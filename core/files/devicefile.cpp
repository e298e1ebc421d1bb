// Device files (".akvd"): chunks of a four-character type, a 32-bit
// little-endian size counting the data only, then the data. The loader reads
// the "ampf" chunk (its first four bytes give the device kind) and the
// "ptch" chunk after it, whose data is the device's JSON patcher, and skips
// every other chunk. Sizes are checked against what is left of the file.
// The writer makes those two chunks, replacing the file whole. Main thread.

#include "core/files/docloader.h"
#include "core/internal/files.h"

#include "kiv/atom.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/hashtab.h"
#include "kiv/json.h"
#include "kiv/path.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "core/internal/layerhooks.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct ChunkReader {
    t_filehandle fh;
    uint64_t length;  // of the file
};

uint64_t position(const ChunkReader &r)
{
    uint64_t pos = 0;
    sysfile_getpos(r.fh, &pos);
    return pos;
}

bool read_exact(const ChunkReader &r, void *buf, uint64_t count)
{
    uint64_t got = count;
    long err = sysfile_read(r.fh, &got, buf);
    return (!err || err == KIV_FILEERR_EOF) && got == count;
}

// Reads chunk headers until one of that type; its data size in *size and the
// file positioned at its data. False at the end of the file, on a short
// read or on a size larger than what is left.
bool find_chunk(const ChunkReader &r, const char *type, uint32_t *size)
{
    for (;;) {
        unsigned char header[8];
        if (!read_exact(r, header, 8))
            return false;
        uint32_t n = (uint32_t)header[4] | (uint32_t)header[5] << 8 | (uint32_t)header[6] << 16 |
                     (uint32_t)header[7] << 24;
        if (n > r.length - position(r))
            return false;
        if (!memcmp(header, type, 4)) {
            *size = n;
            return true;
        }
        if (sysfile_setpos(r.fh, SYSFILE_FROMMARK, n) != 0)
            return false;
    }
}

// A collective starts with its header chunk: "kv@c" and the size 16.
bool is_collective(const char *data, long length)
{
    static const unsigned char header[8] = {'k', 'v', '@', 'c', 0, 0, 0, 16};
    return length >= 16 && !memcmp(data, header, sizeof header);
}

// The main entry of a collective held in memory, read whole; the collective
// is freed again, since the device's patcher is read from text.
bool collective_mainentry(const char *label, const char *data, long length, std::string *out)
{
    t_handle h = sysmem_newhandle(length);
    t_filehandle fh = nullptr;
    if (!h)
        return false;
    memcpy(*h, data, (size_t)length);
    if (sysfile_openhandle(h, SYSFILE_FREE_MEMORY, &fh) != 0 || !fh) {
        sysmem_freehandle(h);
        return false;
    }
    t_xpcoll *coll =
        xpcoll_opensysfile(label, FOUR_CHAR_CODE('k', 'v', '@', 'c'), fh, 0, 0, nullptr);
    if (!coll) {
        sysfile_close(fh);
        return false;
    }
    bool ok = false;
    t_filehandle entry = nullptr;
    if (xpcoll_openfile(nullptr, xpcoll_getvol(coll), &entry, READ_PERM) == 0 && entry) {
        char **bytes = nullptr;
        if (sysfile_readtohandle(entry, &bytes) == 0 && bytes) {
            out->assign(*bytes, (size_t)sysmem_handlesize(bytes));
            sysmem_freehandle(bytes);
            ok = true;
        }
        sysfile_close(entry);
    }
    xpcoll_dereference(coll);
    return ok;
}

void put_chunk(std::string &out, const char *type, const char *data, uint32_t size)
{
    out.append(type, 4);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((char)(size >> shift & 0xff));
    out.append(data, size);
}

}  // namespace

KIV_EXPORT long loader_saveakvd(const char *name, short path, t_fourcc kind, const char *patcher,
                                long length)
{
    if (!name || !*name || !patcher || length < 0 || (uint64_t)length > UINT32_MAX - 2 * 8 - 4)
        return -1;
    char native[KIV_PATH_MAX];
    if (path_tonativename(path, name, native, 0) != 0)
        return -1;
    const char code[4] = {(char)(kind >> 24), (char)(kind >> 16), (char)(kind >> 8), (char)kind};
    std::string out;
    out.reserve((size_t)length + 20);
    put_chunk(out, "ampf", code, 4);
    put_chunk(out, "ptch", patcher, (uint32_t)length);
    return replacefile_write(native, out) == 0 ? 0 : -1;
}

KIV_EXPORT long loader_loadakvd_tohandle(const char *name, short path, t_handle *out)
{
    if (!out)
        return -1;
    *out = nullptr;
    t_filehandle fh = nullptr;
    if (!name || path_opensysfile(name, path, &fh, READ_PERM) != 0 || !fh)
        return -1;
    ChunkReader r{fh, 0};
    long result = -1;
    uint32_t size = 0;
    char kind[4];
    if (sysfile_geteof(fh, &r.length) == 0 && find_chunk(r, "ampf", &size) && size >= 4 &&
        read_exact(r, kind, 4) && sysfile_setpos(fh, SYSFILE_FROMMARK, size - 4) == 0 &&
        find_chunk(r, "ptch", &size)) {
        t_handle h = sysmem_newhandle(size);
        if (h && read_exact(r, *h, size)) {
            *out = h;
            result = 0;
        } else if (h) {
            sysmem_freehandle(h);
        }
    }
    sysfile_close(fh);
    return result;
}

KIV_EXPORT object *lowload_jpatcher_fromakvd_data(symbol *name, const char *data, long length,
                                                  void *prototype)
{
    const char *label = name ? name->name : "";
    if (!data || length <= 0)
        return nullptr;
    std::string text;
    if (is_collective(data, length)) {
        if (!collective_mainentry(label, data, length, &text)) {
            error("%s: %s", label, layer_str_tr("the device's collective has no patcher"));
            return nullptr;
        }
    } else {
        text.assign(data, (size_t)length);
    }
    // A device made by a newer major version is opened with a warning.
    if (t_dictionary *d = dictionary_fromjson(text.c_str())) {
        object *P = nullptr, *version = nullptr;
        int64_t major = 5;
        if (dictionary_getdictionary(d, _sym_patcher, &P) == 0 && P &&
            dictionary_getdictionary((t_dictionary *)P, gensym("appversion"), &version) == 0 &&
            version)
            dictionary_getlong((t_dictionary *)version, gensym("major"), &major);
        object_free(d);
        if (object *kiv = _sym_kiv->thing)
            object_method(kiv, gensym("checkpatcherversion"), (void *)(intptr_t)major);
    }
    return lowload_jpatcher_frombuffer_withobexprototype(text.data(), (long)text.size(),
                                                         (object *)prototype);
}

// The patcher is told it is a device and the device's name before its
// boxes are made (it takes its project then), and its file afterwards.
object *loader_loaddevice(const char *name, short path)
{
    t_handle h = nullptr;
    if (loader_loadakvd_tohandle(name, path, &h) != 0 || !h) {
        error("%s: not a device file, or its patcher is missing", name);
        return nullptr;
    }
    t_hashtab *device = hashtab_new(0);
    if (device) {
        hashtab_storelong(device, gensym("##akvd##"), 1);
        hashtab_storesym(device, gensym("##devicename##"), gensym(name));
    }
    object *x =
        lowload_jpatcher_fromakvd_data(gensym(name), *h, (long)sysmem_handlesize(h), device);
    sysmem_freehandle(h);
    if (device)
        hashtab_chuck(device);
    if (x && object_getmethod(x, _sym_filename))
        object_method(x, _sym_filename, name, (void *)(intptr_t)path, (void *)0);
    return x;
}
