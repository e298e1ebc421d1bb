// File handles over descriptors, windows of descriptors (subfiles) and memory
// blocks, with the whole-file readers, the spool copy and the text reader and
// writer. A descriptor's own offset is the handle's position; a memory file
// keeps its position in the record. Nothing here posts to the console: every
// failure is a result code (kiv/errors.h, or -1 for the family's own).

#include "core/files/sysfile.h"

#include "kiv/classreg.h"
#include "kiv/commonsyms.h"
#include "kiv/errors.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes one platform read or write moves at most.
constexpr uint64_t kMaxTransfer = 0xFFFFFFFFull;
// Chunk of the text conversion on writing and of copies.
constexpr uint64_t kChunk = 4096;
// Chunk of a text file's reading with its line breaks converted.
constexpr uint64_t kTextChunk = 65536;

bool is_memory(t_filehandle fh) { return fh->mem != nullptr; }
bool is_subfile(t_filehandle fh) { return (fh->flags & SYSFILE_SUBFILE) != 0; }

// Bytes the memory block can hold.
uint64_t mem_capacity(t_filehandle fh)
{
    return (fh->flags & SYSFILE_POINTER_MEMORY) ? fh->cap : sysmem_handlesize(fh->mem);
}

long fd_offset(int fd, uint64_t *out)
{
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0)
        return kiv_errno_to_fileerr(errno);
    *out = (uint64_t)at;
    return 0;
}

// Reads up to *count bytes at the descriptor's offset, retrying short reads;
// a read that ends early answers KIV_FILEERR_EOF with the bytes it got.
long fd_read(t_filehandle fh, uint64_t *count, void *buf, bool nocache)
{
    uint64_t want = std::min(*count, kMaxTransfer);
    *count = 0;
    uint64_t begin = 0;
    if (is_subfile(fh) || nocache) {
        long err = fd_offset(fh->fd, &begin);
        if (err)
            return err;
    }
    if (is_subfile(fh)) {
        uint64_t end = fh->start + fh->size;
        if (begin >= end)
            return KIV_FILEERR_EOF;
        want = std::min(want, end - begin);
    }
    uint64_t got = 0;
    long err = 0;
    while (got < want) {
        ssize_t n = ::read(fh->fd, static_cast<char *>(buf) + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = kiv_errno_to_fileerr(errno);
            break;
        }
        if (n == 0) {
            err = KIV_FILEERR_EOF;
            break;
        }
        got += (uint64_t)n;
    }
    if (nocache && got)
        posix_fadvise(fh->fd, (off_t)begin, (off_t)got, POSIX_FADV_DONTNEED);
    *count = got;
    return err;
}

long fd_write(t_filehandle fh, uint64_t *count, const void *buf, bool nocache)
{
    uint64_t want = std::min(*count, kMaxTransfer);
    *count = 0;
    uint64_t begin = 0;
    if (nocache && fd_offset(fh->fd, &begin))
        nocache = false;
    uint64_t done = 0;
    long err = 0;
    while (done < want) {
        ssize_t n = ::write(fh->fd, static_cast<const char *>(buf) + done, want - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno == EBADF ? (long)KIV_FILEERR_WRITEPERM : kiv_errno_to_fileerr(errno);
            break;
        }
        done += (uint64_t)n;
    }
    if (nocache && done) {
        fdatasync(fh->fd);
        posix_fadvise(fh->fd, (off_t)begin, (off_t)done, POSIX_FADV_DONTNEED);
    }
    *count = done;
    return err;
}

// Frees or releases a memory file's block as its flags say.
void mem_release(t_filehandle fh)
{
    uint32_t f = fh->flags;
    if (f & SYSFILE_KEEP_MEMORY) {
        fh->mem = nullptr;
        return;
    }
    if (f & SYSFILE_GROWS)
        sysmem_resizehandle(fh->mem, fh->start + fh->size);
    // A wrapped pointer is always the caller's: it goes only when asked.
    if (f & SYSFILE_POINTER_MEMORY) {
        if (f & SYSFILE_FREE_MEMORY)
            sysmem_freeptr(*fh->mem);
    } else if ((f & SYSFILE_FREE_MEMORY) || !(f & SYSFILE_CALLER_MEMORY)) {
        sysmem_freehandle(fh->mem);
    }
    // The small block that stands in for a wrapped pointer's handle is ours.
    if (f & SYSFILE_POINTER_MEMORY)
        sysmem_freeptr(fh->mem);
    fh->mem = nullptr;
}

// The line break chosen by text flags.
const char *text_break(long flags)
{
    if (flags & TEXT_LB_NATIVE)
        return "\n";
    if (flags & TEXT_LB_MAC)
        return "\r";
    if (flags & TEXT_LB_PC)
        return "\r\n";
    return "\n";
}

// Hands run() each stretch of text without a line break and brk() each CR,
// LF and CR LF, in order. A CR that ends one piece is held in *pending_cr so
// that an LF at the head of the next piece joins it. What a break is is read
// before brk() runs, so brk() may write over it.
template <typename Run, typename Break>
void each_break(const char *text, uint64_t len, bool *pending_cr, Run run, Break brk)
{
    uint64_t i = 0;
    if (*pending_cr && len) {
        *pending_cr = false;
        if (text[0] == '\n')
            i = 1;
    }
    // Runs without a break are taken whole: a document is mostly such runs.
    // The next CR and LF are each found once, not again for every break.
    auto next = [&](char c, uint64_t from) {
        const void *p = memchr(text + from, c, len - from);
        return p ? (uint64_t)((const char *)p - text) : len;
    };
    uint64_t cr = next('\r', i), lf = next('\n', i);
    while (i < len) {
        if (cr < i)
            cr = next('\r', i);
        if (lf < i)
            lf = next('\n', i);
        uint64_t at = std::min(cr, lf);
        run(text + i, at - i);
        if (at == len)
            break;
        const bool is_cr = text[at] == '\r';
        brk();
        if (is_cr) {
            if (at + 1 == len)
                *pending_cr = true;
            else if (text[at + 1] == '\n')
                ++at;
        }
        i = at + 1;
    }
}

// Appends text to out with every CR, LF and CR LF turned into brk.
void convert_breaks(const char *text, uint64_t len, const char *brk, bool *pending_cr,
                    std::string &out)
{
    each_break(
        text, len, pending_cr, [&](const char *run, uint64_t n) { out.append(run, n); },
        [&] { out += brk; });
}

// The whole text with every CR, LF and CR LF turned into the one character
// brk where it lies: the text only shortens, so what is written never passes
// what is still to read. The new length.
uint64_t convert_breaks_in_place(char *text, uint64_t len, char brk)
{
    bool pending_cr = false;
    uint64_t out = 0;
    each_break(
        text, len, &pending_cr,
        [&](const char *run, uint64_t n) {
            if (run != text + out)
                memmove(text + out, run, n);
            out += n;
        },
        [&] { text[out++] = brk; });
    return out;
}

bool valid_utf8(const unsigned char *s, uint64_t len)
{
    uint64_t i = 0;
    while (i < len) {
        // Eight plain ASCII bytes at a time.
        if (i + 8 <= len) {
            uint64_t word;
            memcpy(&word, s + i, 8);
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        unsigned char c = s[i];
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= len)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t min_of[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < min_of[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// The character set of a text: "utf-16le"/"utf-16be" for a byte-order mark
// or zeros in every other byte, "binary" for other zeros, "utf-8" for valid
// UTF-8, "macroman" otherwise.
const char *guess_encoding(const unsigned char *s, uint64_t len)
{
    if (len >= 2 && s[0] == 0xFF && s[1] == 0xFE)
        return "utf-16le";
    if (len >= 2 && s[0] == 0xFE && s[1] == 0xFF)
        return "utf-16be";
    bool zero_even = false, zero_odd = false;
    if (memchr(s, 0, len))
        for (uint64_t i = 0; i < len; ++i)
            if (!s[i])
                (i & 1 ? zero_odd : zero_even) = true;
    if (zero_even || zero_odd) {
        if (len % 2 == 0 && zero_odd && !zero_even)
            return "utf-16le";
        if (len % 2 == 0 && zero_even && !zero_odd)
            return "utf-16be";
        return "binary";
    }
    return valid_utf8(s, len) ? "utf-8" : "macroman";
}

// Converts text from a character set to UTF-8: through the kernel's
// "charset_converter" class when it is registered, else through iconv.
bool convert_to_utf8(const char *charset, const char *text, uint64_t len, std::string &out)
{
    symbol *nobox = _sym_nobox;
    if (class_findbyname_casefree(nobox, _sym_charset_converter)) {
        void *conv = object_new(nobox, _sym_charset_converter, gensym(charset), _sym_utf_8);
        if (!conv)
            return false;
        char *block = nullptr;
        long outlen = 0;
        typedef long (*convert_fn)(void *, const char *, long, char **, long *);
        method m = object_getmethod(conv, _sym_convert);
        long err = m ? reinterpret_cast<convert_fn>(reinterpret_cast<void (*)(void)>(m))(
                           conv, text, (long)len, &block, &outlen)
                     : -1;
        object_free(conv);
        if (err || !block)
            return false;
        out.assign(block, (size_t)outlen);
        sysmem_freeptr(block);
        return true;
    }
    const char *from = !strcmp(charset, "macroman")   ? "MACINTOSH"
                       : !strcmp(charset, "utf-16le") ? "UTF-16LE"
                       : !strcmp(charset, "utf-16be") ? "UTF-16BE"
                                                      : charset;
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == (iconv_t)-1)
        return false;
    out.clear();
    char *in = const_cast<char *>(text);
    size_t inleft = (size_t)len;
    char buf[4096];
    bool ok = true;
    while (inleft) {
        char *o = buf;
        size_t oleft = sizeof buf;
        size_t r = iconv(cd, &in, &inleft, &o, &oleft);
        out.append(buf, sizeof buf - oleft);
        if (r == (size_t)-1 && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// Replaces the handle's content with bytes (and a zero byte when asked); null
// bytes keep the first len bytes already in the handle.
long handle_fill(char **h, const char *bytes, uint64_t len, bool terminate)
{
    if (sysmem_resizehandle(h, len + (terminate ? 1 : 0)))
        return -1;
    if (len && bytes)
        memcpy(*h, bytes, len);
    if (terminate)
        (*h)[len] = 0;
    return 0;
}

bool has_utf8_bom(const char *s, uint64_t len)
{
    return len > 2 && (unsigned char)s[0] == 0xEF && (unsigned char)s[1] == 0xBB &&
           (unsigned char)s[2] == 0xBF;
}

}  // namespace

t_filehandle sysfile_newrecord(void)
{
    t_filehandle fh = reinterpret_cast<t_filehandle>(sysmem_newptrclear(sizeof(t_sysfile)));
    if (fh)
        fh->fd = -1;
    return fh;
}

// ---- memory files and ownership ----

long sysfile_openhandle(char **h, long flags, t_filehandle *fh)
{
    t_filehandle f = sysfile_newrecord();
    *fh = f;
    if (!f)
        return -1;
    f->flags = (uint32_t)flags | SYSFILE_CALLER_MEMORY;
    f->mem = h;
    f->size = sysmem_handlesize(h);
    return 0;
}

long sysfile_openptrsize(char *p, uint64_t length, long flags, t_filehandle *fh)
{
    *fh = nullptr;
    // A wrapped pointer cannot be resized, so it cannot grow.
    if (flags & SYSFILE_GROWS)
        return -1;
    t_filehandle f = sysfile_newrecord();
    char **slot = reinterpret_cast<char **>(sysmem_newptr(sizeof(char *)));
    if (!f || !slot) {
        sysmem_freeptr(f);
        sysmem_freeptr(slot);
        return -1;
    }
    *slot = p;
    f->flags = (uint32_t)flags | SYSFILE_POINTER_MEMORY;
    f->mem = slot;
    f->size = length;
    f->cap = length;
    *fh = f;
    return 0;
}

long sysfile_subfile(t_filehandle fh, uint64_t start, uint64_t size)
{
    if (!fh || is_memory(fh))
        return -1;
    fh->flags |= SYSFILE_SUBFILE;
    fh->start = start;
    fh->size = size;
    if (lseek(fh->fd, (off_t)start, SEEK_SET) < 0)
        return kiv_errno_to_fileerr(errno);
    return 0;
}

long sysfile_setobject(t_filehandle fh, object *owner)
{
    if (!fh)
        return -1;
    fh->owner = owner;
    return 0;
}

// ---- raw access ----

long sysfile_read(t_filehandle fh, uint64_t *count, void *buf)
{
    if (!fh || !count)
        return -1;
    if (is_memory(fh)) {
        uint64_t left = fh->size > fh->pos ? fh->size - fh->pos : 0;
        uint64_t n = std::min(*count, left);
        if (n)
            memcpy(buf, *fh->mem + fh->start + fh->pos, n);
        fh->pos += n;
        *count = n;
        return 0;
    }
    return fd_read(fh, count, buf, false);
}

long sysfile_write(t_filehandle fh, uint64_t *count, const void *buf)
{
    if (!fh || !count)
        return -1;
    if (!is_memory(fh)) {
        if (is_subfile(fh))
            return -1;
        return fd_write(fh, count, buf, false);
    }
    if (!(fh->flags & SYSFILE_WRITABLE))
        return -1;
    uint64_t n = *count;
    if (fh->pos + n > fh->size) {
        if (!(fh->flags & SYSFILE_GROWS)) {
            n = fh->size > fh->pos ? fh->size - fh->pos : 0;
        } else {
            uint64_t newsize = fh->pos + n;
            if (fh->start + newsize > mem_capacity(fh) &&
                sysmem_resizehandle(fh->mem, 2 * (fh->start + newsize)))
                return -1;
            fh->size = newsize;
        }
    }
    if (n)
        memcpy(*fh->mem + fh->start + fh->pos, buf, n);
    fh->pos += n;
    *count = n;
    return 0;
}

long sysfile_getpos(t_filehandle fh, uint64_t *pos)
{
    if (!fh || !pos)
        return -1;
    if (is_memory(fh)) {
        *pos = fh->pos;
        return 0;
    }
    uint64_t at;
    long err = fd_offset(fh->fd, &at);
    if (err)
        return err;
    *pos = is_subfile(fh) ? (at > fh->start ? at - fh->start : 0) : at;
    return 0;
}

long sysfile_setpos(t_filehandle fh, long mode, int64_t offset)
{
    if (!fh)
        return -1;
    if (!is_memory(fh) && !is_subfile(fh)) {
        if (mode == SYSFILE_ATMARK)
            return 0;
        int whence = mode == SYSFILE_FROMLEOF   ? SEEK_END
                     : mode == SYSFILE_FROMMARK ? SEEK_CUR
                                                : SEEK_SET;
        if (lseek(fh->fd, (off_t)offset, whence) < 0)
            return errno == EINVAL ? (long)KIV_FILEERR_POSITION : kiv_errno_to_fileerr(errno);
        return 0;
    }
    // A memory file or a window: positions are held inside start..start+size.
    uint64_t start = fh->start, end = fh->start + fh->size;
    uint64_t raw;
    if (is_memory(fh)) {
        raw = fh->start + fh->pos;
    } else {
        long err = fd_offset(fh->fd, &raw);
        if (err)
            return err;
    }
    uint64_t target;
    switch (mode) {
    case SYSFILE_FROMSTART:
        target = offset < 0 ? start : (uint64_t)offset > fh->size ? end : start + (uint64_t)offset;
        break;
    case SYSFILE_FROMLEOF:
        target = offset < 0 && (uint64_t)(-offset) <= fh->size ? end - (uint64_t)(-offset)
                 : offset < 0                                  ? start
                                                               : end;
        break;
    case SYSFILE_FROMMARK:
        if (raw >= end)
            return 0;
        if (offset < 0)
            target = (uint64_t)(-offset) > raw - start ? start : raw - (uint64_t)(-offset);
        else
            target = (uint64_t)offset > end - raw ? end : raw + (uint64_t)offset;
        break;
    default:
        return 0;
    }
    if (is_memory(fh)) {
        fh->pos = target - fh->start;
        return 0;
    }
    if (lseek(fh->fd, (off_t)target, SEEK_SET) < 0)
        return kiv_errno_to_fileerr(errno);
    return 0;
}

long sysfile_geteof(t_filehandle fh, uint64_t *length)
{
    if (!length)
        return -1;
    *length = 0;
    if (!fh)
        return -1;
    if (is_memory(fh) || is_subfile(fh)) {
        *length = fh->size;
        return 0;
    }
    struct stat st;
    if (fstat(fh->fd, &st))
        return kiv_errno_to_fileerr(errno);
    *length = (uint64_t)st.st_size;
    return 0;
}

long sysfile_seteof(t_filehandle fh, uint64_t length)
{
    if (!fh)
        return -1;
    if (is_memory(fh)) {
        if (mem_capacity(fh) < fh->start + length)
            return -1;
        fh->size = length;
        if (fh->pos > length)
            fh->pos = length;
        return 0;
    }
    // Windows are opened for reading only.
    if (is_subfile(fh))
        return KIV_FILEERR_WRITEPERM;
    if (ftruncate(fh->fd, (off_t)length))
        return errno == EBADF || errno == EINVAL ? (long)KIV_FILEERR_WRITEPERM
                                                 : kiv_errno_to_fileerr(errno);
    return 0;
}

long sysfile_close(t_filehandle fh)
{
    if (!fh)
        return -1;
    long err = 0;
    if (is_memory(fh)) {
        mem_release(fh);
    } else if (!(fh->flags & (SYSFILE_BORROWED | SYSFILE_RESOURCE_FILE)) && fh->fd >= 0) {
        if (::close(fh->fd))
            err = kiv_errno_to_fileerr(errno);
    }
    if (fh->owner)
        object_method(fh->owner, gensym("fclose"));
    sysmem_freeptr(fh);
    return err;
}

long sysfile_readnocache(t_filehandle fh, uint64_t *count, void *buf)
{
    if (!fh || !count)
        return -1;
    if (is_memory(fh))
        return sysfile_read(fh, count, buf);
    return fd_read(fh, count, buf, true);
}

long sysfile_writenocache(t_filehandle fh, uint64_t *count, const void *buf)
{
    if (!fh || !count)
        return -1;
    if (is_memory(fh) || is_subfile(fh))
        return sysfile_write(fh, count, buf);
    return fd_write(fh, count, buf, true);
}

// ---- whole files and copies ----

long sysfile_readtoptr(t_filehandle fh, char **ptr)
{
    if (!fh || !ptr)
        return -1;
    *ptr = nullptr;
    uint64_t len;
    long err = sysfile_geteof(fh, &len);
    if (err)
        return err;
    char *p = sysmem_newptr(len ? len : 1);
    if (!p)
        return -1;
    err = sysfile_read(fh, &len, p);
    if (err) {
        sysmem_freeptr(p);
        return err;
    }
    *ptr = p;
    return 0;
}

long sysfile_readtohandle(t_filehandle fh, char ***h)
{
    if (!fh || !h)
        return -1;
    *h = nullptr;
    uint64_t len;
    long err = sysfile_geteof(fh, &len);
    if (err)
        return err;
    char **handle = sysmem_newhandle(len);
    if (!handle)
        return -1;
    long was = sysmem_lockhandle(handle, 1);
    err = sysfile_read(fh, &len, *handle);
    sysmem_lockhandle(handle, was);
    if (err) {
        sysmem_freehandle(handle);
        return err;
    }
    *h = handle;
    return 0;
}

long sysfile_spoolcopy(t_filehandle src, t_filehandle dst, uint64_t count)
{
    if (!src || !dst)
        return -1;
    if (!count) {
        long err = sysfile_geteof(src, &count);
        if (err)
            return err;
    }
    char buf[kChunk];
    long result = 0;
    uint64_t copied = 0;
    while (copied < count) {
        uint64_t n = std::min(kChunk, count - copied);
        long err = sysfile_read(src, &n, buf);
        if (err && err != KIV_FILEERR_EOF) {
            result = err;
            break;
        }
        if (n) {
            uint64_t wrote = n;
            long werr = sysfile_write(dst, &wrote, buf);
            if (werr || wrote < n) {
                result = werr ? werr : (long)KIV_FILEERR_DISKFULL;
                break;
            }
            copied += n;
        }
        if (err == KIV_FILEERR_EOF || !n)
            break;
    }
    uint64_t at;
    if (!sysfile_getpos(dst, &at)) {
        long err = sysfile_seteof(dst, at);
        if (!result && err)
            result = err;
    }
    return result;
}

// ---- text ----

long sysfile_readtextfile(t_filehandle fh, char **h, uint64_t maxlen, long flags)
{
    if (!fh || !h)
        return 0;
    bool terminate = (flags & TEXT_NULL_TERMINATE) != 0;
    uint64_t len = 0;
    if (sysfile_geteof(fh, &len))
        len = 0;
    if (maxlen && maxlen < len)
        len = maxlen;
    long was = sysmem_lockhandle(h, 1);
    long result = 0;
    if (!(flags & TEXT_LB_MASK)) {
        if (sysmem_resizehandle(h, len + (terminate ? 1 : 0))) {
            result = -1;
        } else {
            uint64_t got = len;
            long err = sysfile_read(fh, &got, *h);
            if (err && err != KIV_FILEERR_EOF)
                result = -1;
            else if (handle_fill(h, nullptr, got, terminate))
                result = -1;
        }
    } else if (const char *brk = text_break(flags); brk[0] && !brk[1]) {
        // A break of one character never lengthens the text: the whole file
        // is read into the handle and its breaks converted there, without a
        // second copy of a document of megabytes. The maximum only sizes the
        // start; one byte more finds the end of a file of that length.
        uint64_t room = len + 1, have = 0;
        bool failed = sysmem_resizehandle(h, room) != 0;
        while (!failed) {
            if (have == room) {
                room *= 2;
                if ((failed = sysmem_resizehandle(h, room) != 0))
                    break;
            }
            uint64_t n = std::min(kTextChunk, room - have);
            long err = sysfile_read(fh, &n, *h + have);
            if (!n || (err && err != KIV_FILEERR_EOF))
                break;
            have += n;
        }
        if (failed || handle_fill(h, nullptr, convert_breaks_in_place(*h, have, brk[0]), terminate))
            result = -1;
    } else {
        // The whole file is read in chunks; the maximum only sizes the start.
        std::string out;
        out.reserve(len);
        bool pending_cr = false;
        // Read in large pieces: a document of megabytes then takes tens of
        // reads rather than hundreds.
        std::vector<char> chunk(kTextChunk);
        for (;;) {
            uint64_t n = kTextChunk;
            long err = sysfile_read(fh, &n, chunk.data());
            if (!n || (err && err != KIV_FILEERR_EOF))
                break;
            convert_breaks(chunk.data(), n, brk, &pending_cr, out);
        }
        if (handle_fill(h, out.data(), out.size(), terminate))
            result = -1;
    }
    if (!result && !(flags & TEXT_ENCODING_USE_FILE)) {
        uint64_t textlen = sysmem_handlesize(h) - (terminate ? 1 : 0);
        const char *set = guess_encoding(reinterpret_cast<unsigned char *>(*h), textlen);
        if (!strcmp(set, "binary")) {
            result = -1;
        } else if (!strcmp(set, "utf-8")) {
            if (has_utf8_bom(*h, textlen)) {
                memmove(*h, *h + 3, textlen - 3);
                if (handle_fill(h, nullptr, textlen - 3, terminate))
                    result = -1;
            }
        } else {
            std::string converted;
            if (!convert_to_utf8(set, *h, textlen, converted)) {
                result = -1;
            } else {
                size_t skip = has_utf8_bom(converted.data(), converted.size()) ? 3 : 0;
                if (handle_fill(h, converted.data() + skip, converted.size() - skip, terminate))
                    result = -1;
            }
        }
    }
    sysmem_lockhandle(h, was);
    return result;
}

long sysfile_writetextfile(t_filehandle fh, char **h, long flags)
{
    if (!fh || !h || !*h)
        return 0;
    uint64_t len = sysmem_handlesize(h);
    if (len && (*h)[len - 1] == 0)
        --len;
    if (!flags) {
        uint64_t n = len;
        if (sysfile_write(fh, &n, *h) || n != len)
            return -1;
    } else {
        const char *brk = text_break(flags);
        bool pending_cr = false;
        std::string out;
        uint64_t i = 0;
        while (i < len) {
            uint64_t piece = std::min<uint64_t>(kChunk, len - i);
            convert_breaks(*h + i, piece, brk, &pending_cr, out);
            i += piece;
            if (out.size() >= kChunk || i == len) {
                uint64_t n = out.size();
                if (sysfile_write(fh, &n, out.data()) || n != out.size())
                    return -1;
                out.clear();
            }
        }
    }
    uint64_t at;
    if (!sysfile_getpos(fh, &at))
        sysfile_seteof(fh, at);
    return 0;
}

// ---- native paths ----

long sysfile_openfd(int fd, long flags, t_filehandle *fh)
{
    t_filehandle f = sysfile_newrecord();
    *fh = f;
    if (!f)
        return -1;
    f->fd = fd;
    f->flags = (uint32_t)flags & ~(uint32_t)SYSFILE_SUBFILE;
    return 0;
}

static long open_native(const char *posixpath, int oflags, t_filehandle *fh)
{
    *fh = nullptr;
    if (!posixpath || !*posixpath)
        return KIV_FILEERR_NOTFOUND;
    int fd = ::open(posixpath, oflags | O_CLOEXEC, 0666);
    if (fd < 0)
        return kiv_errno_to_fileerr(errno);
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kiv_errno_to_fileerr(EISDIR);
    }
    if (sysfile_openfd(fd, 0, fh)) {
        ::close(fd);
        return -1;
    }
    return 0;
}

long sysfile_opennative(const char *posixpath, short permission, t_filehandle *fh)
{
    int oflags = permission == WRITE_PERM       ? O_WRONLY
                 : permission == READWRITE_PERM ? O_RDWR
                                                : (int)O_RDONLY;
    return open_native(posixpath, oflags, fh);
}

long sysfile_createnative(const char *posixpath, t_filehandle *fh)
{
    return open_native(posixpath, O_RDWR | O_CREAT, fh);
}

int sysfile_getfd(t_filehandle fh) { return fh && !is_memory(fh) ? fh->fd : -1; }
