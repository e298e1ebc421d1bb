// The byte stream under the old binary format: a reader or writer over a
// stdio file, or a reader over a memory copy. See toolfile.h.

#include "core/files/toolfile.h"

#include "kiv/fileops.h"
#include "kiv/path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

// The stream's buffer is the file's own: stdio would look at the file's entry
// for the size of one it made itself.
constexpr size_t kStreamBuffer = 8192;

// A stream is in one of two modes: file set and in_memory false, or in_memory true with the bytes
// in data and file null. Writing streams are always in the first mode, so the write functions use
// file without testing in_memory.
struct toolfile {
    FILE *file = nullptr;
    std::unique_ptr<char[]> buffer;  // outlives the stream
    bool writing = false;
    bool in_memory = false;
    std::vector<char> data;  // memory reading
    // Stays between 0 and data.size(): reads advance it by what they copied and seeks clamp it, so
    // data.size() - cursor can't wrap.
    size_t cursor = 0;
    // Holds the code of the latest failure. Later successes and seeks leave it set, so
    // toolfile_free can still report it.
    long error = 0;
    long version = 0;
};

namespace {

// Set by a failed open and by toolfile_free when it returns a nonzero code. A success doesn't
// reset it, so it means something only after a failure.
long g_lasterror = 0;

}  // namespace

long toolfile_errorcode(int err)
{
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
    case ENOTDIR:
        return TOOLFILE_FNFERR;
    case EACCES:
    case EPERM:
    case EROFS:
        return TOOLFILE_PERMERR;
    case ENOSPC:
        return TOOLFILE_DSKFULERR;
    default:
        return TOOLFILE_IOERR;
    }
}

KIV_EXPORT long toolfile_lasterror(void) { return g_lasterror; }

KIV_EXPORT t_toolfile *toolfile_new(const char *name, short path, uint32_t type)
{
    if (!name || !*name) {
        g_lasterror = TOOLFILE_FNFERR;
        return nullptr;
    }
    // A name in a folder of the path table opens there; path 0 keeps the
    // name as the caller gave it.
    char native[KIV_PATH_MAX];
    // If the path can't be converted, the name is tried as given. The array native is declared
    // outside this test because name may point into it until fopen.
    if (path && path_tonativename(path, name, native, 0) == 0)
        name = native;
    FILE *file = fopen(name, type ? "wb" : "rb");
    if (!file) {
        g_lasterror = toolfile_errorcode(errno);
        return nullptr;
    }
    t_toolfile *f = new toolfile;
    f->buffer.reset(new char[kStreamBuffer]);
    // setvbuf has to come before any other operation on the stream.
    setvbuf(file, f->buffer.get(), _IOFBF, kStreamBuffer);
    f->file = file;
    f->writing = type != 0;
    return f;
}

// Copies the bytes, so the stream doesn't depend on the handle afterwards. A size beyond the
// handle is cut down: 100 asked of a 40-byte handle gives 40.
KIV_EXPORT t_toolfile *toolfile_fromhandle(t_handle h, long size)
{
    if (!h || !*h || size < 0)
        return nullptr;
    if ((t_ptr_size)size > sysmem_handlesize(h))
        size = (long)sysmem_handlesize(h);
    t_toolfile *f = new toolfile;
    f->in_memory = true;
    f->data.assign(*h, *h + size);
    return f;
}

KIV_EXPORT long toolfile_free(t_toolfile *f)
{
    if (!f)
        return 0;
    long code = f->error;
    if (f->file) {
        // Buffered bytes may fail to reach the disk only now. An error already recorded wins over
        // flush and close errors, and the file is closed even when the flush fails.
        if (f->writing && fflush(f->file) != 0 && !code)
            code = toolfile_errorcode(errno);
        if (fclose(f->file) != 0 && !code)
            code = toolfile_errorcode(errno);
    }
    // Comes after fclose, because deleting the record frees the buffer stdio is using.
    delete f;
    if (code)
        g_lasterror = code;
    return code;
}

KIV_EXPORT long toolfile_getc(t_toolfile *f)
{
    if (!f || f->writing)
        return -1;
    // The unsigned cast keeps byte 0xFF as 255, apart from the -1 that means no byte.
    if (f->in_memory)
        return f->cursor < f->data.size() ? (unsigned char)f->data[f->cursor++] : -1;
    int c = fgetc(f->file);
    if (c == EOF && ferror(f->file))
        f->error = TOOLFILE_IOERR;
    return c == EOF ? -1 : c;
}

KIV_EXPORT long toolfile_fread(t_toolfile *f, char *buffer, long count)
{
    if (!f || f->writing || !buffer || count <= 0)
        return 0;
    if (f->in_memory) {
        size_t left = f->data.size() - f->cursor;
        // With 10 bytes held and the cursor at 8, a request for 5 copies 2.
        size_t n = (size_t)count < left ? (size_t)count : left;
        memcpy(buffer, f->data.data() + f->cursor, n);
        f->cursor += n;
        return (long)n;
    }
    size_t n = fread(buffer, 1, (size_t)count, f->file);
    if (n < (size_t)count && ferror(f->file))
        f->error = TOOLFILE_IOERR;
    return (long)n;
}

KIV_EXPORT long toolfile_putc(t_toolfile *f, long byte)
{
    if (!f || !f->writing)
        return -1;
    if (fputc((int)(byte & 0xFF), f->file) == EOF) {
        f->error = toolfile_errorcode(errno);
        return -1;
    }
    return 0;
}

KIV_EXPORT long toolfile_fwrite(t_toolfile *f, const char *bytes, long count)
{
    if (!f || !f->writing || !bytes || count <= 0)
        return 0;
    size_t n = fwrite(bytes, 1, (size_t)count, f->file);
    if (n < (size_t)count)
        f->error = toolfile_errorcode(errno);
    return (long)n;
}

// In memory, a position past the end lands on the end. The file branch leaves such a position to
// fseeko.
KIV_EXPORT long toolfile_seek(t_toolfile *f, int64_t position)
{
    if (!f || position < 0)
        return -1;
    if (f->in_memory) {
        f->cursor = (size_t)position < f->data.size() ? (size_t)position : f->data.size();
        return 0;
    }
    if (fseeko(f->file, (off_t)position, SEEK_SET) != 0) {
        f->error = toolfile_errorcode(errno);
        return -1;
    }
    // A stale error flag would make the next short read at end of file look like an I/O failure.
    clearerr(f->file);
    return 0;
}

KIV_EXPORT int64_t toolfile_length(t_toolfile *f)
{
    if (!f)
        return 0;
    if (f->in_memory)
        return (int64_t)f->data.size();
    // A plain file being read is as long as its entry says: seeking to its
    // end and back would cost three calls and a look at the entry anyway.
    struct stat st;
    if (!f->writing && fstat(fileno(f->file), &st) == 0 && S_ISREG(st.st_mode))
        return (int64_t)st.st_size;
    // While writing, the file's entry may lack bytes still in the buffer, so the end is found by
    // seeking and the old position is put back.
    off_t here = ftello(f->file);
    if (here < 0 || fseeko(f->file, 0, SEEK_END) != 0)
        return 0;
    off_t end = ftello(f->file);
    fseeko(f->file, here, SEEK_SET);
    return end < 0 ? 0 : (int64_t)end;
}

KIV_EXPORT long toolfile_error(t_toolfile *f) { return f ? f->error : 0; }

KIV_EXPORT long toolfile_check(t_toolfile *f, long value)
{
    if (f)
        f->version = value;
    return value == 2 || value == 3 ? 0 : 1;
}

// Turns a file reader into a memory reader and closes the file. Reading restarts at byte 0,
// whatever the position was before.
KIV_EXPORT void toolfile_burp(t_toolfile *f)
{
    if (!f || f->in_memory || f->writing)
        return;
    int64_t length = toolfile_length(f);
    f->data.resize((size_t)length);
    fseeko(f->file, 0, SEEK_SET);
    size_t n = fread(f->data.data(), 1, (size_t)length, f->file);
    // Drops the unread tail if the file gave fewer bytes than its length promised.
    f->data.resize(n);
    fclose(f->file);
    f->file = nullptr;
    f->in_memory = true;
    f->cursor = 0;
}
