// Message buffers' text files, and whole files read into a handle: the
// file layer's side of binbuf, over the tool files' reads and writes. The
// binary format is binformat.cpp's. Main thread, or one thread per binbuf.

#include "core/files/binformat.h"
#include "core/files/toolfile.h"
#include "core/values/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/console.h"
#include "kiv/sysmem.h"

#include <climits>
#include <memory>
#include <new>

// Returns 0 with a handle the caller must free, or 1 with h and size cleared wherever they were
// given. The data gets no terminating zero, so size is the only record of its end.
KIV_EXPORT long readtohandle(const char *name, short path, char ***h, long *size)
{
    if (h)
        *h = nullptr;
    if (size)
        *size = 0;
    if (!name || !h || !size)
        return 1;
    t_toolfile *f = toolfile_new(name, path, 0);
    if (!f) {
        error("%s: can't open", name);
        return 1;
    }
    int64_t length = toolfile_length(f);
    if (length > LONG_MAX - 1) {
        error("readtohandle: size is being truncated reading %s", name);
        length = LONG_MAX - 1;
    }
    // An empty file still yields a real handle, of one byte, with a size of 0.
    t_handle data = sysmem_newhandle((t_ptr_size)(length > 0 ? length : 1));
    if (!data) {
        error("Not enough memory to open %s", name);
        toolfile_free(f);
        return 1;
    }
    long got = toolfile_fread(f, *data, (long)length);
    // The error state is read before the stream is freed, as it cannot be asked for afterwards. A
    // short read counts as a failure even when no error was recorded.
    bool failed = toolfile_error(f) != 0 || got != (long)length;
    toolfile_free(f);
    if (failed) {
        error("%s: read failed", name);
        sysmem_freehandle(data);
        return 1;
    }
    *h = data;
    *size = (long)length;
    return 0;
}

KIV_EXPORT long binbuf_read(t_binbuf *x, const char *name, short path, short binary)
{
    if (!x || !x->storage || !name)
        return 1;
    // The buffer is emptied before the file is opened, so a failed load leaves it without its old
    // contents.
    binbuf_text(x, nullptr, 0);  // empties it
    if (binary)
        return binformat_readbinbuf(x, name, path);
    t_toolfile *f = toolfile_new(name, path, 0);
    if (!f) {
        error("%s: can't load, error %d", name, (int)toolfile_lasterror());
        return -1;
    }
    int64_t length = toolfile_length(f);
    // A file of 5000000000 bytes is cut to its first 2147483647 and still loaded, with only the
    // message to show for it.
    if (length > INT_MAX) {
        error("%s: too large for binbuf to handle, truncating", name);
        length = INT_MAX;
    }
    std::unique_ptr<char[]> data(new (std::nothrow) char[(size_t)length + 1]);
    if (!data) {
        toolfile_free(f);
        error("%s: can't load, out of memory", name);
        return -1;
    }
    long got = toolfile_fread(f, data.get(), (long)length);
    long code = toolfile_error(f);
    toolfile_free(f);
    if (code || got != (long)length) {
        error("%s: can't load, error %d", name, (int)(code ? code : TOOLFILE_IOERR));
        return -1;
    }
    // binbuf_text takes a pointer to a text pointer, as a handle would give, so the address of
    // this local stands in for one. The array itself stays owned by data.
    char *text = data.get();
    if (binbuf_text(x, &text, (long)length)) {
        error("%s: can't load, out of memory", name);
        return -1;
    }
    return 0;
}

KIV_EXPORT long binbuf_write(t_binbuf *x, const char *name, short path, short binary)
{
    if (!x || !x->storage || !name)
        return 1;
    if (binary)
        return binformat_writebinbuf(x, name, path);
    // The text is complete in memory before the file is opened, so running out of memory here does
    // not touch the file on disk.
    t_handle text = sysmem_newhandle(1);
    long length = 0;
    if (!text || binbuf_totext(x, text, &length)) {
        error("%s: out of memory before writing file", name);
        if (text)
            sysmem_freehandle(text);
        return 1;
    }
    t_toolfile *f = toolfile_new(name, path, TOOLFILE_TYPE_TEXT);
    long code = f ? 0 : toolfile_lasterror();
    if (f) {
        if (toolfile_fwrite(f, *text, length) != length)
            code = toolfile_error(f) ? toolfile_error(f) : TOOLFILE_IOERR;
        // The result of the close counts too, since a write can fail as late as that; an earlier
        // write error takes precedence over it.
        long closed = toolfile_free(f);
        if (!code)
            code = closed;
    }
    sysmem_freehandle(text);
    if (code) {
        error("%s: error %d creating file", name, (int)code);
        return 1;
    }
    return 0;
}
