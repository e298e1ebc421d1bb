// The bounded fifo: a linked list with the newest item at index 0 and a
// capacity. Items are only ever chucked from the list, never freed, so the
// list's ownership flags do not matter to what leaves it. The dictionary
// files of symbol lists are JSON text written and read here.

#include "kiv/commonsyms.h"
#include "kiv/fifo.h"

#include "core/internal/callcast.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/json.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cstring>

namespace {

// Null until the first fifo_new, which registers the class on demand, so no start-up call has to
// come before it.
kivclass *g_fifo_class = nullptr;

// Answers 0 for a null fifo or one without a list, so callers may ask for the count before they
// test x, as the remove functions do.
long item_count(t_fifo *x) { return x && x->items ? linklist_getsize(x->items) : 0; }

void fifo_initclass()
{
    kivclass *c =
        class_new("fifo", as_method(fifo_new), as_method(fifo_free), sizeof(t_fifo), nullptr, 0);
    class_register(_sym_nobox, c);
    g_fifo_class = c;
}

// Snapshots the item pointers into a new block that the caller must free; the items themselves are
// neither copied nor removed.
long getall(t_fifo *x, long *count, void ***items, bool newest_first)
{
    if (!x || !count || !items)
        return KIV_ERR_INVALID_PTR;
    // The count is zeroed before the allocation, so a failed call reports no items. An empty fifo
    // still gets a block of one pointer, so success always hands back a non-null block.
    long n = item_count(x);
    *count = 0;
    *items = (void **)sysmem_newptr((t_ptr_size)(n > 0 ? n : 1) * sizeof(void *));
    if (!*items)
        return KIV_ERR_OUT_OF_MEM;
    // Index 0 is the newest. With n = 3, oldest first reads list indexes 2, 1, 0.
    for (long i = 0; i < n; ++i)
        (*items)[i] = linklist_getindex(x->items, newest_first ? i : n - 1 - i);
    *count = n;
    return 0;
}

// Writes the dictionary's JSON text to the file, replacing what it held.
long write_json_file(t_dictionary *d, const char *filename, short path)
{
    t_jsonwriter *w = jsonwriter_new();
    if (!w)
        return KIV_ERR_OUT_OF_MEM;
    t_handle text = nullptr;
    long rc = jsonwriter_writedictionary(w, d);
    if (rc == 0)
        rc = jsonwriter_getoutput(w, &text);
    t_filehandle fh = nullptr;
    if (rc == 0 && text)
        rc = path_createsysfile(filename, path, FOUR_CHAR_CODE('T', 'E', 'X', 'T'), &fh);
    if (rc == 0 && fh) {
        uint64_t n = strlen(*text);
        rc = sysfile_write(fh, &n, *text);
        // Cuts the file at the bytes just written. Were the file 500 bytes long and the new text
        // 120, the last 380 old bytes would otherwise follow the new JSON.
        if (rc == 0)
            rc = sysfile_seteof(fh, n);
        sysfile_close(fh);
    }
    object_free(w);
    return rc;
}

// The dictionary of a JSON file, or null.
t_dictionary *read_json_file(const char *filename, short path)
{
    t_filehandle fh = nullptr;
    if (path_opensysfile(filename, path, &fh, READ_PERM) != 0)
        return nullptr;
    t_handle text = sysmem_newhandle(0);
    // A failed handle allocation is turned into an error code here rather than an early return, so
    // the file is still closed below.
    long rc = text ? sysfile_readtextfile(fh, text, 0, TEXT_LB_UNIX | TEXT_NULL_TERMINATE) : -1;
    sysfile_close(fh);
    t_dictionary *d = nullptr;
    t_jsonreader *r = rc == 0 ? jsonreader_new() : nullptr;
    if (r) {
        atom value;
        // A value that is no object, so if the parser leaves it untouched neither branch below
        // takes it for a result.
        atom_setsym(&value, _sym_nothing);
        // The length stops at the terminator, or at the handle's size if no terminator is found
        // within it.
        if (jsonreader_parse_len(r, *text, (long)strnlen(*text, sysmem_handlesize(text)), &value) ==
            0) {
            // A dictionary passes to the caller, who must free it. An object of another kind
            // reaches nobody else and is freed here.
            if (atomisdictionary(&value))
                d = (t_dictionary *)value.value.obj;
            else if (value.type == ATOM_OBJ && value.value.obj)
                object_free(value.value.obj);
        }
        object_free(r);
    }
    if (text)
        sysmem_freehandle(text);
    return d;
}

}  // namespace

KIV_EXPORT t_fifo *fifo_new(long length)
{
    if (!g_fifo_class)
        fifo_initclass();
    auto *x = (t_fifo *)object_alloc(g_fifo_class);
    if (!x)
        return nullptr;
    x->items = linklist_new();
    x->length = length;
    return x;
}

KIV_EXPORT void fifo_free(t_fifo *x)
{
    if (!x)
        return;
    // Clearing first detaches the items by swapping in an empty list, so freeing the list below
    // cannot free items that belong to others.
    fifo_clear(x);
    if (x->items)
        object_free(x->items);
    x->items = nullptr;
}

KIV_EXPORT void fifo_clear(t_fifo *x)
{
    if (!x)
        return;
    if (x->items)
        linklist_chuck(x->items);
    x->items = linklist_new();
}

// Changes only the capacity and drops nothing: items beyond a lowered length stay in the list,
// though the index getters refuse indexes at or above it.
KIV_EXPORT void fifo_setlength(t_fifo *x, long length)
{
    if (x)
        x->length = length;
}

// Returns the item pushed out, which the caller now has to deal with, or null when there was room.
// With length 3 and c, b, a held, adding d makes four items, and a at index 3 is chucked and
// returned. With length 0 the new item itself comes straight back.
KIV_EXPORT void *fifo_add(t_fifo *x, void *item)
{
    if (!x || !x->items)
        return nullptr;
    linklist_insertindex(x->items, item, 0);
    long n = linklist_getsize(x->items);
    if (n <= x->length)
        return nullptr;
    void *dropped = linklist_getindex(x->items, n - 1);
    linklist_chuckindex(x->items, n - 1);
    return dropped;
}

KIV_EXPORT void *fifo_add_unique(t_fifo *x, void *item)
{
    if (!x || !x->items)
        return nullptr;
    // Compares pointers, not contents. An item already newest stays put; one further back is taken
    // out first, so adding it again moves it to the front without raising the count.
    long at = linklist_objptr2index(x->items, item);
    if (at == 0)
        return nullptr;
    if (at > 0)
        linklist_chuckindex(x->items, at);
    return fifo_add(x, item);
}

// Wraps the atoms in a new atomarray and adds that as one item. A returned atomarray is the one
// pushed out, and it is not freed here.
KIV_EXPORT void *fifo_addatoms(t_fifo *x, long count, const atom *atoms)
{
    if (!x)
        return nullptr;
    return fifo_add(x, atomarray_new(count, atoms));
}

KIV_EXPORT long fifo_contains(t_fifo *x, void *item)
{
    return x && x->items && linklist_objptr2index(x->items, item) >= 0 ? 1 : 0;
}

KIV_EXPORT long fifo_getitemcount(t_fifo *x) { return item_count(x); }

KIV_EXPORT long fifo_getlength(t_fifo *x) { return x ? (long)x->length : 0; }

// Goes negative when the length was lowered below the count: 5 items with length 3 give -2.
KIV_EXPORT long fifo_getavailablespace(t_fifo *x)
{
    return x ? (long)x->length - item_count(x) : 0;
}

KIV_EXPORT void *fifo_getindex_newestfirst(t_fifo *x, long index)
{
    if (!x || index < 0 || index >= x->length || index >= item_count(x))
        return nullptr;
    return linklist_getindex(x->items, index);
}

KIV_EXPORT void *fifo_getindex_oldestfirst(t_fifo *x, long index)
{
    // Taken before the null test on x, which item_count allows.
    long n = item_count(x);
    if (!x || index < 0 || index >= x->length || index >= n)
        return nullptr;
    return linklist_getindex(x->items, n - 1 - index);
}

KIV_EXPORT void *fifo_getnewest(t_fifo *x) { return fifo_getindex_newestfirst(x, 0); }

KIV_EXPORT void *fifo_getoldest(t_fifo *x) { return fifo_getindex_oldestfirst(x, 0); }

// Hands the item to the caller without freeing it; null when the fifo is empty.
KIV_EXPORT void *fifo_remove_newest(t_fifo *x)
{
    if (item_count(x) == 0)
        return nullptr;
    void *item = linklist_getindex(x->items, 0);
    linklist_chuckindex(x->items, 0);
    return item;
}

KIV_EXPORT void *fifo_remove_oldest(t_fifo *x)
{
    long n = item_count(x);
    if (n == 0)
        return nullptr;
    void *item = linklist_getindex(x->items, n - 1);
    linklist_chuckindex(x->items, n - 1);
    return item;
}

KIV_EXPORT long fifo_getall_newestfirst(t_fifo *x, long *count, void ***items)
{
    return getall(x, count, items, true);
}

KIV_EXPORT long fifo_getall_oldestfirst(t_fifo *x, long *count, void ***items)
{
    return getall(x, count, items, false);
}

// On success with items, the caller owns the atom block. An empty fifo returns 0 and leaves both
// outputs untouched, so callers must preset them.
KIV_EXPORT long fifo_symbols_toatoms_newestfirst(t_fifo *x, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return KIV_ERR_INVALID_PTR;
    long n = item_count(x);
    if (n == 0)
        return 0;
    atom *out = (atom *)sysmem_newptr((t_ptr_size)n * sizeof(atom));
    if (!out)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < n; ++i)
        atom_setsym(out + i, (symbol *)linklist_getindex(x->items, i));
    *count = n;
    *atoms = out;
    return 0;
}

KIV_EXPORT long fifo_symbols_fromatoms(t_fifo *x, long count, const atom *atoms, long flags)
{
    if (!x || !atoms || count <= 0)
        return -1;
    long result = -1;
    bool forward = (flags & FIFO_FLAG_FORWARD) != 0;
    for (long k = 0; k < count; ++k) {
        // Without the forward flag the atoms are taken from last to first, because each add goes
        // to the front. Atoms c, b, a are added as a, b, c, leaving c newest again, which restores
        // the order fifo_symbols_writedictionary saves. With the flag, the last atom ends up
        // newest.
        const atom *a = atoms + (forward ? k : count - 1 - k);
        symbol *s = atom_getsym(a);
        void *dropped = (flags & FIFO_FLAG_UNIQUE) ? fifo_add_unique(x, s) : fifo_add(x, s);
        result = (long)(intptr_t)dropped;
    }
    return result;
}

KIV_EXPORT long fifo_symbols_writedictionary(t_fifo *x, symbol *key, const char *filename,
                                             short path)
{
    if (!x || !key || !filename)
        return KIV_ERR_INVALID_PTR;
    // Preset because the call below does not set them for an empty fifo. In that case no file is
    // written and an existing one keeps its contents.
    long count = 0;
    atom *atoms = nullptr;
    if (fifo_symbols_toatoms_newestfirst(x, &count, &atoms) != 0 || count == 0)
        return 0;
    t_dictionary *d = dictionary_new();
    long rc = d ? dictionary_appendatoms(d, key, count, atoms) : (long)KIV_ERR_OUT_OF_MEM;
    if (rc == 0)
        rc = write_json_file(d, filename, path);
    if (d)
        object_free(d);
    sysmem_freeptr(atoms);
    return rc;
}

KIV_EXPORT long fifo_symbols_readdictionary(t_fifo *x, symbol *key, const char *filename,
                                            short path, long flags)
{
    if (!x || !key || !filename)
        return KIV_ERR_INVALID_PTR;
    // Read before the fifo is cleared, so an unreadable file or one that holds no dictionary
    // leaves the items as they were. A dictionary without the key is found out only after the
    // clearing.
    t_dictionary *d = read_json_file(filename, path);
    if (!d)
        return KIV_ERR_GENERIC;
    if (!(flags & FIFO_FLAG_KEEP))
        fifo_clear(x);
    long count = 0;
    atom *atoms = nullptr;
    long rc = dictionary_getatoms(d, key, &count, &atoms);
    if (rc == 0)
        rc = fifo_symbols_fromatoms(x, count, atoms, flags);
    // Freed only after the atoms obtained from it have been added.
    object_free(d);
    return rc;
}
