// Open collectives as read-only volumes: each gets a positive path id from
// 10 upward, its entries are found by name without regard to case and opened
// as file handles on their byte range, and its patchers load through the
// document loader with the collective's volume as their path. A handle on an
// entry holds a reference on its collective, dropped when the handle closes
// ("fclose"). Externals inside a collective are native code from outside: they
// run only when the user allows it for that file. Main thread only.

#include "core/files/collective.h"
#include "core/files/docloader.h"

#include "core/internal/callcast.h"
#include "system/kivzlib.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/docloader.h"
#include "kiv/errors.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "core/internal/layerhooks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

// Holds one collective in either of two lives. A record being written gets its file and header
// from xpcoll_beginwrite, collects entries as they are appended, and ends in xpcoll_endwrite,
// which writes the directory and frees it. A record opened for reading is built by open_on, listed
// in g_open under its volume id, and lives until its references run out or xpcoll_free is called.
// In both lives the object's free function closes fh, so code that must leave the file to its
// caller clears or withholds that field first.
struct _xpcoll {
    object ob;
    symbol *filename;
    // Owned, with each entry a separate block. Pointers to entries handed out by the lookups and
    // the add functions die with the collective.
    std::vector<t_xpcentry *> *entries;
    short vol;     // 0 while being written
    short folder;  // of the file; 32767 for an open handle
    t_filehandle fh;
    // One for the opener, one for each open entry handle and one for the length of a load.
    long refs;
    long argc;
    atom argv[10];
    bool loading;
    t_xpcoll_clientcallback client;  // takes the patchers a load opens, or null
    void *client_data;
    // Collectives made from named data close themselves a while after their
    // last reference goes: the clock waits, the queue element frees.
    t_clock *closeclock;
    t_qelem *closeqelem;
};

namespace {

constexpr short kHandleFolder = 32767;
constexpr short kFirstVolume = 10;
constexpr double kNamedDataCloseDelay = 60000;  // ms

kivclass *g_xpcoll_class = nullptr;
// Every collective opened for reading, in opening order, which is also the search order. The list
// holds no reference: xpcoll_objfree takes a collective out as it goes.
std::vector<t_xpcoll *> g_open;
short g_next_volume = kFirstVolume;
// Collective files whose externals the user has been asked about, and the
// answer, so that one file asks once.
std::vector<std::pair<std::string, bool>> g_external_answers;

// Reads exactly four characters, so t must hold at least that many.
t_fourcc fourcc(const char *t) { return FOUR_CHAR_CODE(t[0], t[1], t[2], t[3]); }

void free_entries(t_xpcoll *x)
{
    if (!x->entries)
        return;
    for (t_xpcentry *e : *x->entries)
        sysmem_freeptr(e);
    delete x->entries;
    x->entries = nullptr;
}

// The object's free function, reached through object_free. It stops the clock and the queue
// element first, so neither can call back into a record that is half gone.
void xpcoll_objfree(t_xpcoll *x)
{
    if (x->closeclock)
        clock_free(x->closeclock);
    if (x->closeqelem)
        qelem_free(x->closeqelem);
    // Does nothing for a collective that was being written, or one whose opening failed, since
    // neither was put in the list.
    g_open.erase(std::remove(g_open.begin(), g_open.end(), x), g_open.end());
    free_entries(x);
    if (x->fh)
        sysfile_close(x->fh);
    x->fh = nullptr;
}

void xpcoll_fopen(t_xpcoll *x) { xpcoll_reference(x); }
void xpcoll_fclose(t_xpcoll *x) { xpcoll_dereference(x); }

// Does its work once: collective_init and each make_record may call it, and a failed class_new
// leaves the pointer null, so the next call tries again.
void xpcoll_initclass()
{
    if (g_xpcoll_class)
        return;
    kivclass *c =
        class_new("xpcoll", nullptr, as_method(xpcoll_objfree), sizeof(t_xpcoll), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(xpcoll_fopen), "fopen", ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_fclose), "fclose", ATOM_CANT, 0);
    class_addmethod(c, as_method(xpcoll_haslowpriority), "haslowpriority", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_xpcoll_class = c;
}

// The start shared by writing and reading: a name and an empty entry list. The callers add the
// file, and only open_on adds a volume id and puts the record in g_open.
t_xpcoll *make_record(const char *name)
{
    xpcoll_initclass();
    if (!g_xpcoll_class)
        return nullptr;
    t_xpcoll *x = (t_xpcoll *)object_alloc(g_xpcoll_class);
    if (!x)
        return nullptr;
    x->filename = gensym(name ? name : "");
    x->entries = new std::vector<t_xpcentry *>;
    return x;
}

// Makes the key for lookups without regard to case. The result is an interned symbol, so two names
// that differ only in case, such as "Foo.json" and "foo.JSON", give the same pointer and can be
// compared with ==.
symbol *lower(const char *name)
{
    std::string t = name ? name : "";
    for (char &ch : t)
        ch = (char)tolower((unsigned char)ch);
    return gensym(t.c_str());
}

// Makes an entry but does not add it to the list. The caller pushes it once the rest has
// succeeded, or frees it with sysmem_freeptr. Offset and size start at zero because the block is
// cleared.
t_xpcentry *new_entry(t_xpcoll *x, const char *name, t_fourcc type, long flags, long moddate)
{
    auto *e = (t_xpcentry *)sysmem_newptrclear(sizeof(t_xpcentry));
    if (!e)
        return nullptr;
    e->collective = x;
    e->name = gensym(name ? name : "");
    e->lookupname = lower(name);
    e->type = type;
    e->flags = flags;
    e->moddate = moddate;
    e->decryptor = _sym_nothing;
    return e;
}

bool is_external_type(t_fourcc type)
{
    return type == fourcc("iLaX") || type == fourcc("kv64") || type == fourcc("iLaF");
}

// Reads the directory and registers the collective as the next volume.
t_xpcoll *open_on(const char *name, t_filehandle fh, short folder, t_fourcc type,
                  const char *entryname = nullptr)
{
    t_xpcoll *x = make_record(name);
    if (!x) {
        error("%s: error opening file", name);
        return nullptr;
    }
    x->folder = folder;
    // These types carry a directory. For any other type the whole file becomes a single entry: a
    // 300-byte file gives one entry of offset 0 and size 300, flagged open so that xpcoll_load
    // opens it.
    if (type == fourcc("kv@c") || type == fourcc("kivc") || type == fourcc("kvfr")) {
        long err = collective_readdirectory(fh, x, x->entries);
        if (err) {
            error("%s: error %ld making directory", name, err);
            object_free(x);  // the caller keeps its file
            return nullptr;
        }
    } else {
        uint64_t length = 0;
        sysfile_geteof(fh, &length);
        t_xpcentry *e = new_entry(x, entryname ? entryname : name, type, XPCENTRY_FLAG_OPEN, 0);
        // An entry's size is held in 32 bits, so a longer file is refused rather than cut.
        if (!e || length > UINT32_MAX) {
            sysmem_freeptr(e);
            error("%s: error opening file", name);
            object_free(x);
            return nullptr;
        }
        e->size = (uint32_t)length;
        x->entries->push_back(e);
    }
    // Set only now that nothing more can fail. On the earlier exits object_free found no file to
    // close, so the caller still owns fh and may close it.
    x->fh = fh;
    x->refs = 1;  // the opener's, dropped by xpcoll_free or xpcoll_dereference
    // Ids count upward and are not handed back on closing: the first collective gets 10, the
    // second 11, even if the first has gone by then. An id kept too long therefore does not lead
    // to its successor.
    x->vol = g_next_volume++;
    g_open.push_back(x);
    return x;
}

// Runs after open_on because loading finds the entries through the volume id, which needs the
// collective to be in g_open.
void finish_open(t_xpcoll *x, long load, long argc, atom *argv)
{
    if (load)
        xpcoll_load(x, argc, argv);
}

}  // namespace

void collective_init(void)
{
    xpcoll_initclass();
    kivzlib_initclass();
}

// ---- writing ----

KIV_EXPORT long xpcoll_beginwritetofilehandle(const char *filename, short path, t_filehandle fh,
                                              t_xpcoll **out)
{
    (void)path;
    if (out)
        *out = nullptr;
    if (!fh || !out)
        return -1;
    // The file is emptied first, so nothing of an older, longer file is left behind the new one.
    if (sysfile_seteof(fh, 0) != 0 || sysfile_setpos(fh, SYSFILE_FROMSTART, 0) != 0)
        return -1;
    t_xpcoll *x = make_record(filename);
    if (!x)
        return -1;
    x->fh = fh;
    if (collective_writeheader(fh, 0) != 0) {
        // Cleared so that freeing the record does not close a file handle that belongs to the
        // caller.
        x->fh = nullptr;
        object_free(x);
        return -1;
    }
    *out = x;
    return 0;
}

// Creates the file, then hands it to xpcoll_beginwritetofilehandle. On success the record owns the
// file and xpcoll_endwrite closes it; on failure it is closed here.
KIV_EXPORT long xpcoll_beginwrite(const char *filename, short path, t_xpcoll **out)
{
    if (out)
        *out = nullptr;
    t_filehandle fh = nullptr;
    long err = filename ? path_createsysfile(filename, path, fourcc("kv@c"), &fh) : -1;
    if (err || !fh) {
        error("%s: can't create file error %ld", filename ? filename : "", err ? err : -1L);
        return -1;
    }
    if (xpcoll_beginwritetofilehandle(filename, path, fh, out) != 0) {
        sysfile_close(fh);
        return -1;
    }
    return 0;
}

KIV_EXPORT t_xpcentry *xpcoll_addhandle(t_xpcoll *x, t_handle h, const char *name, t_fourcc type,
                                        t_fourcc rsrctype, long rsrcid, long flags, long moddate)
{
    // Only a collective being written has a file and no volume id, so one opened for reading is
    // refused.
    if (!x || !x->fh || x->vol)
        return nullptr;
    // Resource entries are skipped by the lookups by name, so an entry added with a resource type
    // is not found as a file.
    if (rsrctype)
        flags |= XPCENTRY_FLAG_RESOURCE;
    t_xpcentry *e = new_entry(x, name, type, flags, moddate);
    if (!e)
        return nullptr;
    e->rsrctype = rsrctype;
    e->rsrcid = rsrcid;
    const uint64_t size = h ? sysmem_handlesize(h) : 0;
    // The entry is listed only after its bytes are written, so the directory does not name an
    // entry whose data failed. A null handle makes an entry of size 0.
    if (collective_appendentry(x->fh, e, h ? *h : nullptr, size) != 0) {
        sysmem_freeptr(e);
        return nullptr;
    }
    x->entries->push_back(e);
    return e;
}

// Copies the file from its start, whatever its current position, and leaves it open for the
// caller. The bytes go into the collective during the call, so the temporary handle can be freed
// right after.
KIV_EXPORT t_xpcentry *xpcoll_addfilehandle(t_xpcoll *x, const char *name, t_filehandle fh,
                                            t_fourcc type, long moddate, long flags)
{
    if (!x || !fh)
        return nullptr;
    char **h = nullptr;
    if (sysfile_setpos(fh, SYSFILE_FROMSTART, 0) != 0 || sysfile_readtohandle(fh, &h) != 0 || !h)
        return nullptr;
    t_xpcentry *e = xpcoll_addhandle(x, h, name, type, 0, 0, flags, moddate);
    sysmem_freehandle(h);
    return e;
}

KIV_EXPORT long xpcoll_addfile(t_xpcoll *x, const char *filename, const char *entryname, short path,
                               t_fourcc type, long moddate, long flags)
{
    if (!x || !filename)
        return -1;
    // Refused before the file is opened, so nothing has been added when this fails.
    if (type == fourcc("rsrc") || is_external_type(type)) {
        error("%s: %s", filename,
              layer_str_tr("resource forks and externals cannot be added here"));
        return -1;
    }
    t_filehandle fh = nullptr;
    if (path_opensysfile(filename, path, &fh, READ_PERM) != 0 || !fh)
        return -1;
    t_xpcentry *e = xpcoll_addfilehandle(x, entryname && *entryname ? entryname : filename, fh,
                                         type, moddate, flags);
    sysfile_close(fh);
    return e ? 0 : -1;
}

// Ends the writing life: the directory goes in after the last entry, then the file is closed and
// the record freed. Neither x nor the entries returned while adding may be used afterwards.
KIV_EXPORT void xpcoll_endwrite(t_xpcoll *x)
{
    if (!x)
        return;
    if (x->fh) {
        collective_writedirectory(x->fh, *x->entries);
        sysfile_close(x->fh);
        // Cleared so that xpcoll_objfree does not close the file a second time.
        x->fh = nullptr;
    }
    object_free(x);
}

// ---- opening and references ----

KIV_EXPORT t_xpcoll *xpcoll_open(const char *filename, short path, t_fourcc type, long load,
                                 long argc, atom *argv)
{
    if (!filename)
        return nullptr;
    if (type != fourcc("kv@c")) {
        error("%s: %s", filename,
              layer_str_tr("collectives of the resource-fork form cannot be read"));
        return nullptr;
    }
    t_filehandle fh = nullptr;
    if (path_opensysfile(filename, path, &fh, READ_PERM) != 0 || !fh) {
        error("%s: error opening file", filename);
        return nullptr;
    }
    t_xpcoll *x = open_on(filename, fh, path, type);
    // open_on leaves the file to its caller when it fails, so it is closed here.
    if (!x) {
        sysfile_close(fh);
        return nullptr;
    }
    finish_open(x, load, argc, argv);
    return x;
}

// Takes over fh only on success. When this returns null the file is still the caller's to close.
KIV_EXPORT t_xpcoll *xpcoll_opensysfile(const char *name, t_fourcc type, t_filehandle fh, long load,
                                        long argc, atom *argv)
{
    if (!fh)
        return nullptr;
    t_xpcoll *x = open_on(name ? name : "", fh, kHandleFolder, type);
    if (x)
        finish_open(x, load, argc, argv);
    return x;
}

// Frees at once, whatever the reference count. Code that shares the collective with others drops
// its own reference with xpcoll_dereference instead.
KIV_EXPORT void xpcoll_free(t_xpcoll *x)
{
    if (x)
        object_free(x);
}

// Also calls off a pending timed close, so a collective from named data that is used again within
// the delay stays open.
KIV_EXPORT void xpcoll_reference(t_xpcoll *x)
{
    if (!x)
        return;
    x->refs++;
    if (x->closeclock)
        clock_unset(x->closeclock);
}

KIV_EXPORT void xpcoll_dereference(t_xpcoll *x)
{
    // A call with no reference left is ignored, so the count does not go below zero.
    if (!x || x->refs <= 0)
        return;
    x->refs--;
    // The clock restarts at each drop, even when references remain, and close_later checks the
    // count when it fires. Going from 2 to 1, it fires after 60000 ms and does nothing; going from
    // 1 to 0, it leads to the close. Collectives without a clock are freed as soon as the count
    // reaches 0, so x may be gone after this call.
    if (x->closeclock)
        clock_fdelay(x->closeclock, kNamedDataCloseDelay);
    else if (x->refs == 0)
        xpcoll_free(x);
}

namespace {

// Checks the count again, because a reference may have been taken after close_later queued this:
// xpcoll_reference stops the clock but not the queue element.
void close_now(t_xpcoll *x)
{
    if (x->refs == 0)
        xpcoll_free(x);
}

void close_later(t_xpcoll *x)
{
    if (x->refs == 0)
        qelem_set(x->closeqelem);
}

}  // namespace

// Opens a block of memory as a collective, or returns one already open that has an entry of this
// name. The lookup covers all open collectives, those from files included, and takes no new
// reference for the caller. When one is found, data and size are not looked at.
KIV_EXPORT t_xpcoll *xpcoll_fromnameddata(t_handle data, long size, const char *name)
{
    if (!name || !*name)
        return nullptr;
    for (t_xpcoll *x : g_open)
        if (xpcoll_getnamedentry(x, name))
            return x;
    if (!data || !*data || size < 0)
        return nullptr;
    // Bounded by the real size of the block, so the copy cannot read past it: a size of 500 with a
    // handle of 300 bytes copies 300.
    size = std::min<long>(size, (long)sysmem_handlesize(data));
    // A copy, so the collective does not depend on how long the caller keeps data.
    t_handle copy = sysmem_newhandle(size);
    if (!copy)
        return nullptr;
    if (size > 0)
        memcpy(*copy, *data, (size_t)size);
    t_filehandle fh = nullptr;
    // With SYSFILE_FREE_MEMORY the block belongs to the file handle once this succeeds. From here
    // on closing fh releases it, and only the failure branch frees the copy itself.
    if (sysfile_openhandle(copy, SYSFILE_FREE_MEMORY, &fh) != 0 || !fh) {
        sysmem_freehandle(copy);
        return nullptr;
    }
    char suffix[256] = "";
    fileformat_suffix(name, suffix);
    // The suffix decides whether the bytes are read as a directory or wrapped as one entry. In the
    // second case the entry bears the given name, which is how the search above finds it on the
    // next call.
    t_xpcoll *x =
        open_on(symbol_unique()->name, fh, kHandleFolder, fileformat_suffixtotype(suffix), name);
    if (!x) {
        sysfile_close(fh);
        return nullptr;
    }
    // Created but not started: the first drop of a reference starts the delay.
    x->closeclock = clock_new(x, as_method(close_later));
    x->closeqelem = qelem_new(x, as_method(close_now));
    return x;
}

KIV_EXPORT short xpcoll_getvol(t_xpcoll *x) { return x ? x->vol : 0; }

// A plain search of the open list. Null means no open collective has that id, which callers use to
// tell a volume from an ordinary path.
KIV_EXPORT t_xpcoll *xpcoll_fromvolid(short vol)
{
    for (t_xpcoll *x : g_open)
        if (x->vol == vol)
            return x;
    return nullptr;
}

// Gives the folder only when it is a negative path id. A collective opened from a handle (32767),
// one whose folder is positive or zero, and an unknown volume all give 0.
short collective_folder(short vol)
{
    t_xpcoll *x = vol > 0 ? xpcoll_fromvolid(vol) : nullptr;
    return x && x->folder < 0 ? x->folder : 0;
}

KIV_EXPORT long xpcoll_voltoname(short vol, char *name)
{
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x || !name)
        return -1;
    // The caller's buffer must hold 2048 bytes; a longer name is cut to 2047 and a terminator.
    snprintf(name, 2048, "%s", x->filename->name);
    return 0;
}

KIV_EXPORT long xpcoll_countentries(t_xpcoll *x) { return x ? (long)x->entries->size() : 0; }

KIV_EXPORT long xpcoll_haslowpriority(t_xpcoll *x)
{
    if (x)
        for (const t_xpcentry *e : *x->entries)
            if (e->flags & XPCENTRY_FLAG_LOWPRIORITY)
                return 1;
    return 0;
}

KIV_EXPORT t_xpcentry *xpcoll_getentry(t_xpcoll *x, long index)
{
    if (!x || index < 0 || index >= (long)x->entries->size())
        return nullptr;
    return (*x->entries)[(size_t)index];
}

// ---- entries ----

KIV_EXPORT t_xpcentry *xpcoll_gettypenamedentry(t_xpcoll *x, const char *name, t_fourcc type)
{
    // With a name, returns the first entry that matches it and, unless type is 0, the type as
    // well. With a null name, returns the first entry flagged as main and ignores type.
    if (!x)
        return nullptr;
    symbol *wanted = name ? lower(name) : nullptr;
    for (t_xpcentry *e : *x->entries) {
        if (e->flags & XPCENTRY_FLAG_RESOURCE)
            continue;
        if (!wanted ? (e->flags & XPCENTRY_FLAG_MAIN) != 0
                    : e->lookupname == wanted && (!type || e->type == type))
            return e;
    }
    return nullptr;
}

KIV_EXPORT t_xpcentry *xpcoll_getnamedentry(t_xpcoll *x, const char *name)
{
    return xpcoll_gettypenamedentry(x, name, 0);
}

// Opens a handle that covers just the entry's bytes, by one of two ways depending on whether the
// collective's file has a descriptor. On success the new handle holds a reference, so the
// collective outlives its opener's release while entries are being read.
KIV_EXPORT long xpcoll_openentry(t_xpcoll *x, t_xpcentry *e, t_filehandle *fh)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    if (!x || !e || !x->fh)
        return -1;
    t_filehandle f = nullptr;
    // A negative descriptor marks a file without one, as for collectives made from named data, and
    // leads to the copying branch.
    const int fd = sysfile_getfd(x->fh);
    if (fd >= 0) {
        // The collective's own descriptor, duplicated, sees only the entry.
        const int copy = dup(fd);
        if (copy < 0 || sysfile_openfd(copy, 0, &f) != 0 || !f) {
            if (copy >= 0)
                close(copy);
            f = nullptr;
        } else if (sysfile_subfile(f, e->offset, e->size) != 0) {
            sysfile_close(f);
            f = nullptr;
        }
    } else {
        // A collective in memory: the entry's bytes in a block of their own.
        t_handle h = sysmem_newhandle(e->size);
        uint64_t count = e->size;
        // The order matters: the block stays ours until sysfile_openhandle, the last step, takes
        // it, so any earlier failure can free it below. An empty entry skips the read, and a read
        // that returns fewer bytes than the entry's size counts as a failure.
        if (h && sysfile_setpos(x->fh, SYSFILE_FROMSTART, e->offset) == 0 &&
            (count == 0 || sysfile_read(x->fh, &count, *h) == 0) && count == e->size &&
            sysfile_openhandle(h, SYSFILE_FREE_MEMORY, &f) == 0 && f) {
        } else {
            if (h)
                sysmem_freehandle(h);
            f = nullptr;
        }
    }
    // An entry that names a decryptor is refused rather than handed out as stored.
    if (!f || e->decryptor != _sym_nothing) {
        if (f)
            sysfile_close(f);
        error("Unable to open entry %s", e->name->name);
        return -1;
    }
    // Taken only after every check has passed. The handles closed on the failure paths were not
    // yet tied to the collective, so closing them drops no reference.
    xpcoll_reference(x);
    sysfile_setobject(f, &x->ob);
    *fh = f;
    return 0;
}

// When vol is an open collective, opens its entry, with a null name meaning the main entry;
// permission plays no part there. Otherwise vol is ignored and the name is looked up on the search
// path and opened as an ordinary file.
KIV_EXPORT long xpcoll_openfile(const char *name, short vol, t_filehandle *fh, short permission)
{
    if (!fh)
        return -1;
    *fh = nullptr;
    t_xpcoll *x = xpcoll_fromvolid(vol);
    if (!x) {
        if (!name)
            return -1;
        char found[2048];
        snprintf(found, sizeof found, "%s", name);
        short path = 0;
        t_fourcc type = 0;
        if (locatefile_extended(found, &path, &type, nullptr, 0) != 0)
            return -1;
        return path_opensysfile(found, path, fh, permission);
    }
    t_xpcentry *e = xpcoll_getnamedentry(x, name);
    return e ? xpcoll_openentry(x, e, fh) : -1;
}

long collective_opensysfile(const char *name, short vol, t_filehandle *fh)
{
    // These checks rule out both fallbacks of xpcoll_openfile, the search path and the main entry,
    // so this either opens the named entry or fails.
    if (!xpcoll_fromvolid(vol) || !name || !*name)
        return -1;
    return xpcoll_openfile(name, vol, fh, READ_PERM);
}

// Looks in one volume, or in all open collectives when vol is 0, and the first acceptable hit
// wins. A null list or a count of 0 accepts any type. The outputs are written only on success.
KIV_EXPORT long xpcoll_filesearch(const char *name, short vol, short *outvol, t_fourcc *outtype,
                                  const t_fourcc *types, long count, long *lowpriority)
{
    if (!name)
        return -1;
    for (t_xpcoll *x : g_open) {
        if (vol && x->vol != vol)
            continue;
        t_xpcentry *e = xpcoll_getnamedentry(x, name);
        if (!e)
            continue;
        if (count > 0 && types && std::find(types, types + count, e->type) == types + count)
            continue;
        if (outvol)
            *outvol = x->vol;
        if (outtype)
            *outtype = e->type;
        if (lowpriority)
            *lowpriority = (e->flags & XPCENTRY_FLAG_LOWPRIORITY) ? 1 : 0;
        return 0;
    }
    return -1;
}

// ---- loading ----

KIV_EXPORT void xpcoll_load(t_xpcoll *x, long argc, atom *argv)
{
    if (!x)
        return;
    // Held for the whole load, since a patcher opened here may close the handles or references
    // that kept the collective alive.
    xpcoll_reference(x);
    // The record keeps at most ten arguments: of twelve, the last two are dropped, and a negative
    // count becomes 0.
    x->argc = std::clamp<long>(argc, 0, 10);
    for (long i = 0; i < x->argc; i++)
        x->argv[i] = argv[i];
    x->loading = true;
    const t_fourcc text = fourcc("TEXT"), json = fourcc("JSON"), binary = fourcc("kivb");
    // Copied first: loading a patcher may open or close other collectives.
    std::vector<std::pair<symbol *, t_fourcc>> init, flagged;
    for (t_xpcentry *e : *x->entries) {
        if (e->type == text && !strncmp(e->name->name, "init*", 5))
            init.emplace_back(e->name, e->type);
        if ((e->flags & XPCENTRY_FLAG_OPEN) &&
            (e->type == json || e->type == text || e->type == binary))
            flagged.emplace_back(e->name, e->type);
    }
    for (auto *pass : {&init, &flagged})
        for (auto &[name, type] : *pass)
            if (object *patcher = fileload_type(name->name, x->vol, type)) {
                // A client receives each patcher and nothing is shown for it here. Without one,
                // the patcher shows itself through "frontcoll" if it has that method, else it is
                // simply made visible.
                if (x->client)
                    x->client(x->client_data, x, patcher);
                else if (zgetfn(patcher, gensym("frontcoll")))
                    // The patcher keeps its collective (its "collective"
                    // attribute, which the conflicts window reads) and
                    // shows itself; a standalone's top-level patchers are
                    // not set apart here, since Linux has no standalone.
                    object_method(patcher, gensym("frontcoll"), x, (void *)0);
                else
                    object_method(patcher, _sym_vis);
            }
    x->loading = false;
    // Must stay the last use of x, because dropping this reference can free the collective.
    xpcoll_dereference(x);
}

KIV_EXPORT void xpcoll_setclientcallback(t_xpcoll *x, t_xpcoll_clientcallback fn, void *data)
{
    if (!x)
        return;
    x->client = fn;
    // Removing the callback also drops its data, so no stale pointer stays behind.
    x->client_data = fn ? data : nullptr;
}

// ---- externals ----

KIV_EXPORT long xpcoll_extload(const char *name, symbol **classname, short vol)
{
    if (classname)
        *classname = nullptr;
    // The type is part of the lookup, so a patcher of the same name does not count as an external
    // and raises no question.
    t_xpcoll *x = vol > 0 ? xpcoll_fromvolid(vol) : nullptr;
    if (!x || !name || !xpcoll_gettypenamedentry(x, name, fourcc("iLaX")))
        return -1;
    // Asked once per collective file; headless, no one answers and the
    // alert's first button refuses.
    const std::string file = x->filename->name;
    auto known = std::find_if(g_external_answers.begin(), g_external_answers.end(),
                              [&](const auto &a) { return a.first == file; });
    bool allowed = false;
    if (known != g_external_answers.end()) {
        allowed = known->second;
    } else {
        // The first button, the one chosen when no one answers, refuses.
        allowed =
            sysalert_advise(nullptr,
                            layer_str_tr("This collective holds externals (native code). Allow "
                                         "them to run?"),
                            file.c_str(), layer_str_tr("Don't Allow"), layer_str_tr("Allow"),
                            nullptr, 1, 1, 0) == 2;
        // A refusal is kept like a consent, and the list outlives the collective, so closing and
        // reopening the file does not ask again.
        g_external_answers.emplace_back(file, allowed);
    }
    if (!allowed) {
        error("%s: %s %s", file.c_str(), layer_str_tr("external not loaded from collective:"),
              name);
        return -1;
    }
    // Allowed: the bundle must still be unpacked, which needs the zip service.
    error("%s: %s %s", file.c_str(), layer_str_tr("can't unpack external from collective:"), name);
    return -1;
}

// Accepts only relative names whose parts cannot climb out of a folder. Absolute names,
// backslashes, empty parts and the parts "." and ".." give 0.
KIV_EXPORT long xpcoll_entrynameissafe(const char *name)
{
    if (!name || !*name || name[0] == '/' || strchr(name, '\\'))
        return 0;
    const char *p = name;
    while (*p) {
        const char *end = strchr(p, '/');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        // For "a/../b" the first part has length 1 and passes, the second is ".." and ends the
        // check with 0. "a//b" fails on its empty middle part, while "a/..b" passes because the
        // whole part is compared, not its start.
        if (n == 0 || (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.'))
            return 0;
        p += n;
        if (*p == '/')
            p++;
    }
    return 1;
}
