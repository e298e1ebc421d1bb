// The collective file format: the writer that appends entries and the
// directory, and the reader that rebuilds the entry list from the directory.
// Every size read from a file is checked against what encloses it (a chunk
// smaller than its header, a child larger than its parent and string data
// without a terminator are refused), and every entry's range must lie inside
// the file, so a damaged collective fails to open rather than read astray.
// Used by the collective volumes (collective_volumes.cpp). Main thread only.

#include "core/files/collective.h"

#include "kiv/charset.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kChunkHeader = 8;

t_fourcc fourcc(const char *t) { return FOUR_CHAR_CODE(t[0], t[1], t[2], t[3]); }

void put32(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

uint32_t get32(const unsigned char *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

long write_bytes(t_filehandle fh, const void *data, uint64_t n)
{
    uint64_t count = n;
    long err = sysfile_write(fh, &count, data);
    return err ? err : (count == n ? 0 : KIV_FILEERR_IO);
}

uint64_t position(t_filehandle fh)
{
    uint64_t pos = 0;
    sysfile_getpos(fh, &pos);
    return pos;
}

// Rewrites the size field of the chunk that starts at start, ending at the
// current position, and returns there.
long patch_size(t_filehandle fh, uint64_t start)
{
    uint64_t end = position(fh);
    unsigned char size[4];
    put32(size, (uint32_t)(end - start));
    long err = sysfile_setpos(fh, SYSFILE_FROMSTART, (int64_t)start + 4);
    if (!err)
        err = write_bytes(fh, size, 4);
    if (!err)
        err = sysfile_setpos(fh, SYSFILE_FROMSTART, (int64_t)end);
    return err;
}

// A chunk in memory: its type and its data, read from a parent's data.
struct Chunk {
    t_fourcc type = 0;
    const unsigned char *data = nullptr;
    uint32_t size = 0;  // of the data
};

// The next child of the data range [*pos, end): false when the range is used
// up or the child's size is below its header or beyond the range.
bool next_chunk(const unsigned char *base, uint32_t end, uint32_t *pos, Chunk *out)
{
    if (*pos >= end || end - *pos < kChunkHeader)
        return false;
    const unsigned char *p = base + *pos;
    uint32_t size = get32(p + 4);
    if (size < kChunkHeader || size > end - *pos)
        return false;
    out->type = get32(p);
    out->data = p + kChunkHeader;
    out->size = size - kChunkHeader;
    *pos += size;
    return true;
}

bool chunk_u32(const Chunk &c, uint32_t *v)
{
    if (c.size < 4)
        return false;
    *v = get32(c.data);
    return true;
}

// A string sub-chunk: the text up to its terminator, which must lie inside
// the chunk; the text is brought to one Unicode form so names compare alike.
symbol *chunk_string(const Chunk &c)
{
    const void *zero = memchr(c.data, 0, c.size);
    if (!zero)
        return nullptr;
    long length = (long)((const unsigned char *)zero - c.data);
    char *conformed = nullptr;
    long outsize = 0;
    symbol *s = nullptr;
    if (kivstring_conform((const char *)c.data, length, &conformed, &outsize) != 0 && conformed)
        s = gensym(conformed);
    else
        s = gensym(std::string((const char *)c.data, (size_t)length).c_str());
    sysmem_freeptr(conformed);  // given back on failure too
    return s;
}

symbol *lower(symbol *s)
{
    std::string t = s ? s->name : "";
    for (char &ch : t)
        ch = (char)tolower((unsigned char)ch);
    return gensym(t.c_str());
}

// One "dire" chunk to an entry's fields; false on a sub-chunk that cannot
// hold what its type needs.
bool read_entry(const Chunk &dire, t_xpcentry *e)
{
    uint32_t pos = 0;
    Chunk c;
    while (next_chunk(dire.data, dire.size, &pos, &c)) {
        uint32_t v = 0;
        const bool number = chunk_u32(c, &v);
        switch (c.type) {
        case FOUR_CHAR_CODE('t', 'y', 'p', 'e'):
            if (!number)
                return false;
            e->type =
                v == FOUR_CHAR_CODE('x', 'c', 'f', 'm') ? FOUR_CHAR_CODE('i', 'L', 'a', 'F') : v;
            break;
        case FOUR_CHAR_CODE('f', 'n', 'a', 'm'):
            if (!(e->name = chunk_string(c)))
                return false;
            e->lookupname = lower(e->name);
            break;
        case FOUR_CHAR_CODE('r', 'n', 'a', 'm'):
            if (!(e->rsrcname = chunk_string(c)))
                return false;
            break;
        case FOUR_CHAR_CODE('a', 'u', 't', 'h'):
            if (!(e->author = chunk_string(c)))
                return false;
            break;
        case FOUR_CHAR_CODE('d', 'c', 'p', 't'):
            if (!(e->decryptor = chunk_string(c)))
                return false;
            break;
        default: {
            struct Field {
                t_fourcc type;
                long t_xpcentry::*field;
            };
            static const Field longs[] = {
                {FOUR_CHAR_CODE('v', 'e', 'r', 's'), &t_xpcentry::version},
                {FOUR_CHAR_CODE('r', 's', 'i', 'd'), &t_xpcentry::rsrcid},
                {FOUR_CHAR_CODE('c', 'v', 'r', 's'), &t_xpcentry::creatorversion},
                {FOUR_CHAR_CODE('c', 'o', 'm', 'p'), &t_xpcentry::compression},
                {FOUR_CHAR_CODE('f', 'l', 'a', 'g'), &t_xpcentry::flags},
                {FOUR_CHAR_CODE('m', 'd', 'a', 't'), &t_xpcentry::moddate},
                {FOUR_CHAR_CODE('c', 'k', 's', 'm'), &t_xpcentry::checksum},
            };
            bool known = false;
            for (const Field &f : longs)
                if (f.type == c.type) {
                    if (!number)
                        return false;
                    e->*f.field = (long)v;
                    known = true;
                }
            if (known)
                break;
            if (c.type == FOUR_CHAR_CODE('s', 'z', '3', '2') ||
                c.type == FOUR_CHAR_CODE('o', 'f', '3', '2') ||
                c.type == FOUR_CHAR_CODE('r', 's', 'r', 'c') ||
                c.type == FOUR_CHAR_CODE('c', 'r', 'e', 'a')) {
                if (!number)
                    return false;
                if (c.type == FOUR_CHAR_CODE('s', 'z', '3', '2'))
                    e->size = v;
                else if (c.type == FOUR_CHAR_CODE('o', 'f', '3', '2'))
                    e->offset = v;
                else if (c.type == FOUR_CHAR_CODE('r', 's', 'r', 'c'))
                    e->rsrctype = v;
                else
                    e->creator = v;
            }
            break;  // any other sub-chunk is read past
        }
        }
    }
    return true;
}

}  // namespace

// ---- writing ----

long collective_writeheader(t_filehandle fh, uint64_t offset)
{
    unsigned char h[kHeaderSize];
    put32(h, fourcc("kv@c"));
    put32(h + 4, kHeaderSize);
    put32(h + 8, (uint32_t)(offset >> 32));
    put32(h + 12, (uint32_t)offset);
    return write_bytes(fh, h, sizeof h);
}

long collective_writechunkheader(t_filehandle fh, t_fourcc type, uint32_t size)
{
    unsigned char h[kChunkHeader];
    put32(h, type);
    put32(h + 4, size);
    return write_bytes(fh, h, sizeof h);
}

long collective_write32bitchunk(t_filehandle fh, t_fourcc type, uint32_t value)
{
    unsigned char c[12];
    put32(c, type);
    put32(c + 4, 12);
    put32(c + 8, value);
    return write_bytes(fh, c, sizeof c);
}

long collective_writechunkstring(t_filehandle fh, t_fourcc type, const char *text)
{
    const uint32_t length = (uint32_t)strlen(text ? text : "") + 1;
    const uint32_t padded = (length + 3) & ~3u;
    std::vector<unsigned char> c(kChunkHeader + padded, 0);
    put32(c.data(), type);
    put32(c.data() + 4, kChunkHeader + padded);
    if (text)
        memcpy(c.data() + kChunkHeader, text, length - 1);
    return write_bytes(fh, c.data(), c.size());
}

long collective_writedirectory(t_filehandle fh, const std::vector<t_xpcentry *> &entries)
{
    const uint64_t directory = position(fh);
    long err = sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    if (!err)
        err = collective_writeheader(fh, directory);
    if (!err)
        err = sysfile_setpos(fh, SYSFILE_FROMSTART, (int64_t)directory);
    if (!err)
        err = collective_writechunkheader(fh, fourcc("dlst"), 0);
    for (const t_xpcentry *e : entries) {
        if (err)
            break;
        const uint64_t start = position(fh);
        const bool resource = e->type == fourcc("rsrc");
        err = collective_writechunkheader(fh, fourcc("dire"), 0);
        auto u32 = [&](const char *type, uint32_t v) {
            if (!err)
                err = collective_write32bitchunk(fh, fourcc(type), v);
        };
        auto str = [&](const char *type, symbol *s) {
            if (!err)
                err = collective_writechunkstring(fh, fourcc(type), s->name);
        };
        u32("type", e->type);
        if (e->name && *e->name->name)
            str("fnam", e->name);
        u32("sz32", e->size);
        u32("of32", e->offset);
        u32("vers", (uint32_t)e->version);
        if (resource) {
            u32("rsrc", e->rsrctype);
            u32("rsid", (uint32_t)e->rsrcid);
            if (e->rsrcname && *e->rsrcname->name)
                str("rnam", e->rsrcname);
        }
        if (e->author && *e->author->name)
            str("auth", e->author);
        if (e->creator)
            u32("crea", e->creator);
        if (e->creatorversion)
            u32("cvrs", (uint32_t)e->creatorversion);
        if (e->compression)
            u32("comp", (uint32_t)e->compression);
        if (e->decryptor && *e->decryptor->name)
            str("dcpt", e->decryptor);
        u32("flag", (uint32_t)e->flags);
        u32("mdat", (uint32_t)e->moddate);
        if (!err)
            err = patch_size(fh, start);
    }
    if (!err)
        err = patch_size(fh, directory);
    return err;
}

long collective_appendentry(t_filehandle fh, t_xpcentry *e, const char *data, uint64_t size)
{
    if (size > UINT32_MAX)
        return KIV_FILEERR_IO;  // entries and their offsets stay below 4 GiB
    const uint64_t at = position(fh);
    if (at > UINT32_MAX)
        return KIV_FILEERR_IO;
    long err = size ? write_bytes(fh, data, size) : 0;
    if (err)
        return err;
    e->offset = (uint32_t)at;
    e->size = (uint32_t)size;
    return 0;
}

// ---- reading ----

namespace {
// Set by xpcoll_setdebug (the receiver's "dumpxpcolls"); read by the reader.
bool g_trace_directory = false;
}  // namespace

KIV_EXPORT void xpcoll_setdebug(long on) { g_trace_directory = on != 0; }

long collective_readdirectory(t_filehandle fh, t_xpcoll *owner, std::vector<t_xpcentry *> *out)
{
    uint64_t length = 0;
    if (sysfile_geteof(fh, &length) != 0 || length < kHeaderSize)
        return -1;
    unsigned char header[kHeaderSize];
    uint64_t count = kHeaderSize;
    if (sysfile_setpos(fh, SYSFILE_FROMSTART, 0) != 0 || sysfile_read(fh, &count, header) != 0 ||
        count != kHeaderSize || get32(header + 4) < kHeaderSize)
        return -1;
    const uint64_t directory = (uint64_t)get32(header + 8) << 32 | get32(header + 12);
    if (directory > length || length - directory < kChunkHeader)
        return -1;
    unsigned char dlst[kChunkHeader];
    count = kChunkHeader;
    if (sysfile_setpos(fh, SYSFILE_FROMSTART, (int64_t)directory) != 0 ||
        sysfile_read(fh, &count, dlst) != 0 || count != kChunkHeader)
        return -1;
    if (get32(dlst) != fourcc("dlst"))
        return -1;
    const uint32_t size = get32(dlst + 4);
    if (g_trace_directory)
        cpost("xpcoll: directory at %llu, %u bytes\n", (unsigned long long)directory, size);
    if (size < kChunkHeader || size > length - directory)
        return -1;
    std::vector<unsigned char> data(size - kChunkHeader);
    count = data.size();
    if (count && (sysfile_read(fh, &count, data.data()) != 0 || count != data.size()))
        return -1;
    uint32_t pos = 0;
    Chunk c;
    while (next_chunk(data.data(), (uint32_t)data.size(), &pos, &c)) {
        if (c.type != fourcc("dire"))
            continue;
        auto *e = (t_xpcentry *)sysmem_newptrclear(sizeof(t_xpcentry));
        if (!e)
            return KIV_FILEERR_IO;
        e->collective = owner;
        e->decryptor = _sym_nothing;
        // An entry without an "fnam" sub-chunk keeps the empty name: no
        // lookup by name finds it, and nothing that reads names meets null.
        e->name = e->lookupname = _sym_nothing;
        out->push_back(e);
        if (!read_entry(c, e) || (uint64_t)e->offset + e->size > length)
            return -1;
        if (g_trace_directory) {
            char type[5];
            for (int i = 0; i < 4; i++) {
                char b = (char)(e->type >> (24 - 8 * i));
                type[i] = b >= 32 && b < 127 ? b : '?';
            }
            type[4] = 0;
            cpost("xpcoll: entry %s type '%s' offset %u size %u flags %ld\n",
                  e->name ? e->name->name : "", type, e->offset, e->size, e->flags);
        }
    }
    return pos == data.size() ? 0 : -1;
}
