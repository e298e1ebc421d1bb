// Memory: plain blocks carry a two-word header (the requested size, then the
// tag LARG while in use and 0 after release) so that a bad free is caught and
// ignored; handles are records of the data pointer, size and lock flag, handed
// out as the address of the data pointer. No locks of its own.

#include "core/base/sysmem.h"

#include "kiv/console.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr uint64_t kTagLarge = 0x4C415247;  // 'LARG': a block in use
constexpr uint64_t kTagSmall = 0x534D414C;  // 'SMAL': accepted by free, never made

struct BlockHeader {
    uint64_t size;
    uint64_t tag;
};
static_assert(sizeof(BlockHeader) == 16, "the header is two 64-bit words");

// The handle is &record->data, so the record is found from the handle by
// address; data is never null (an empty handle holds one spare byte) so that
// callers may always pass *h to the memory functions.
struct HandleRecord {
    char *data;
    size_t size;
    bool locked;
};
static_assert(offsetof(HandleRecord, data) == 0, "a handle points at its data pointer");

BlockHeader *header_of(void *ptr) { return static_cast<BlockHeader *>(ptr) - 1; }

bool header_is_tagged(const BlockHeader *h) { return h->tag == kTagLarge || h->tag == kTagSmall; }

// Sizes above this would wrap when the header is added.
constexpr t_ptr_size kMaxBlock = SIZE_MAX - sizeof(BlockHeader);

t_ptr block_finish(void *raw, t_ptr_size size)
{
    BlockHeader *h = static_cast<BlockHeader *>(raw);
    h->size = size;
    h->tag = kTagLarge;
    return reinterpret_cast<t_ptr>(h + 1);
}

t_ptr block_new(t_ptr_size size, bool clear)
{
    if (size == 0)
        return nullptr;
    void *raw = nullptr;
    if (size <= kMaxBlock)
        raw = clear ? calloc(1, size + sizeof(BlockHeader)) : malloc(size + sizeof(BlockHeader));
    if (!raw) {
        cpost("sysmem_newptr: unable to allocate block of size %lld!\n", (long long)size);
        return nullptr;
    }
    return block_finish(raw, size);
}

HandleRecord *record_of(t_handle handle) { return reinterpret_cast<HandleRecord *>(handle); }

// Changes the handle's size keeping the common prefix; the handle is unchanged
// when the memory cannot be had.
t_max_err handle_setsize(HandleRecord *r, size_t newsize)
{
    char *data = static_cast<char *>(realloc(r->data, newsize ? newsize : 1));
    if (!data)
        return KIV_ERR_OUT_OF_MEM;
    r->data = data;
    r->size = newsize;
    return 0;
}

}  // namespace

// ---- plain blocks ----

KIV_EXPORT t_ptr sysmem_newptr(t_ptr_size size) { return block_new(size, false); }

KIV_EXPORT t_ptr sysmem_newptrclear(t_ptr_size size) { return block_new(size, true); }

void *sysmem_newpages(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker reads heap blocks for pointers, not mapped pages:
    // what only such a table points at would be reported as lost.
    __lsan_register_root_region(block, bytes);
#endif
    return block;
}

void sysmem_freepages(void *block, size_t bytes)
{
    if (!block)
        return;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(block, bytes);
#endif
    munmap(block, bytes);
}

KIV_EXPORT t_ptr_size sysmem_ptrsize(void *ptr) { return ptr ? header_of(ptr)->size : 0; }

KIV_EXPORT void sysmem_freeptr(void *ptr)
{
    if (!ptr)
        return;
    BlockHeader *h = header_of(ptr);
    if (!header_is_tagged(h)) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", ptr);
        return;
    }
    h->tag = 0;
    free(h);
}

KIV_EXPORT t_ptr sysmem_resizeptr(void *ptr, t_ptr_size newsize)
{
    t_ptr fresh = sysmem_newptr(newsize);
    if (fresh && ptr) {
        t_ptr_size keep = sysmem_ptrsize(ptr);
        memcpy(fresh, ptr, keep < newsize ? keep : newsize);
    }
    // Released even when the new block could not be made: callers that replace
    // their pointer with the result must treat null as empty.
    sysmem_freeptr(ptr);
    return fresh;
}

KIV_EXPORT t_ptr sysmem_resizeptrclear(void *ptr, t_ptr_size newsize)
{
    t_ptr_size oldsize = sysmem_ptrsize(ptr);
    t_ptr fresh = sysmem_resizeptr(ptr, newsize);
    if (fresh && newsize > oldsize)
        memset(fresh + oldsize, 0, newsize - oldsize);
    return fresh;
}

KIV_EXPORT void sysmem_copyptr(const void *src, void *dst, t_ptr_int bytes)
{
    if (src && dst && bytes > 0)
        memmove(dst, src, (size_t)bytes);
}

t_ptr sysmem_reallocptr(void *ptr, t_ptr_size newsize)
{
    if (!ptr)
        return sysmem_newptr(newsize);
    BlockHeader *h = header_of(ptr);
    if (!header_is_tagged(h)) {
        cpost("sysmem_freeptr: trying to free bad ptr %p\n", ptr);
        return nullptr;
    }
    if (newsize == 0 || newsize > kMaxBlock)
        return nullptr;
    void *raw = realloc(h, newsize + sizeof(BlockHeader));
    if (!raw) {
        cpost("sysmem_newptr: unable to allocate block of size %lld!\n", (long long)newsize);
        return nullptr;
    }
    return block_finish(raw, newsize);
}

// ---- handles ----

KIV_EXPORT t_handle sysmem_newhandle(t_ptr_size size)
{
    HandleRecord *r = static_cast<HandleRecord *>(malloc(sizeof(HandleRecord)));
    char *data = r && size < SIZE_MAX ? static_cast<char *>(malloc(size ? size : 1)) : nullptr;
    if (!data) {
        free(r);
        cpost("sysmem_newhandle: allocsize %lld is not equal to requested size %lld\n", 0LL,
              (long long)size);
        return nullptr;
    }
    r->data = data;
    r->size = size;
    r->locked = false;
    return &r->data;
}

KIV_EXPORT t_handle sysmem_newhandleclear(t_ptr_size size)
{
    t_handle h = sysmem_newhandle(size);
    if (h) {
        sysmem_hlock(h);
        memset(*h, 0, size);
        sysmem_hunlock(h);
    }
    return h;
}

KIV_EXPORT t_ptr_size sysmem_handlesize(t_handle handle)
{
    return handle ? record_of(handle)->size : 0;
}

KIV_EXPORT t_max_err sysmem_resizehandle(t_handle handle, t_ptr_size newsize)
{
    if (!handle)
        return KIV_ERR_INVALID_PTR;
    HandleRecord *r = record_of(handle);
    t_max_err err = newsize < SIZE_MAX ? handle_setsize(r, newsize) : (t_max_err)KIV_ERR_OUT_OF_MEM;
    if (r->size != newsize)
        cpost("sysmem_resizehandle: allocsize %lld is not equal to requested size %lld\n",
              (long long)r->size, (long long)newsize);
    return err;
}

KIV_EXPORT long sysmem_lockhandle(t_handle handle, long lock)
{
    if (!handle)
        return 0;
    HandleRecord *r = record_of(handle);
    long was = r->locked ? SYSMEM_HANDLE_WAS_LOCKED : 0;
    r->locked = lock != 0;
    return was;
}

KIV_EXPORT void sysmem_hlock(t_handle handle) { sysmem_lockhandle(handle, 1); }

KIV_EXPORT void sysmem_hunlock(t_handle handle) { sysmem_lockhandle(handle, 0); }

KIV_EXPORT void sysmem_freehandle(t_handle handle)
{
    if (!handle)
        return;
    HandleRecord *r = record_of(handle);
    free(r->data);
    free(r);
}

KIV_EXPORT t_max_err sysmem_nullterminatehandle(t_handle handle)
{
    if (!handle)
        return -1;
    HandleRecord *r = record_of(handle);
    if (r->size == 0 || r->data[r->size - 1] != 0) {
        size_t at = r->size;
        if (sysmem_resizehandle(handle, at + 1) == 0)
            r->data[at] = 0;
    }
    return 0;
}

KIV_EXPORT t_max_err sysmem_appendtextptrtohand(const char *text, t_handle handle)
{
    if (!text || !handle)
        return -1;
    HandleRecord *r = record_of(handle);
    // A trailing zero byte is replaced by the text; otherwise the text follows
    // the last byte. Either way the handle ends with the text's zero byte.
    size_t at = (r->size > 0 && r->data[r->size - 1] == 0) ? r->size - 1 : r->size;
    size_t len = strlen(text) + 1;
    // The text may lie inside the handle's own data, which the resize can move.
    const char *base = r->data;
    bool inside = text >= base && text < base + r->size;
    size_t offset = inside ? (size_t)(text - base) : 0;
    t_max_err err = sysmem_resizehandle(handle, at + len);
    if (err)
        return err;
    memmove(r->data + at, inside ? r->data + offset : text, len);
    return 0;
}

namespace {

// Grows the handle by count bytes and copies src into the gap at `front` (the
// start) or at the end. The source may lie inside the handle's own data.
t_max_err handle_insert(const void *src, t_handle handle, t_ptr_size count, bool front)
{
    if (!src || !handle || count == 0)
        return -1;
    HandleRecord *r = record_of(handle);
    size_t oldsize = r->size;
    if (count >= SIZE_MAX - oldsize)
        return KIV_ERR_OUT_OF_MEM;
    const char *s = static_cast<const char *>(src);
    bool inside = s >= r->data && s < r->data + oldsize;
    size_t offset = inside ? (size_t)(s - r->data) : 0;
    t_max_err err = sysmem_resizehandle(handle, oldsize + count);
    if (err)
        return err;
    long wasLocked = sysmem_lockhandle(handle, 1);
    if (front) {
        memmove(r->data + count, r->data, oldsize);
        // A source inside the old data moved up with it.
        memmove(r->data, inside ? r->data + count + offset : s, count);
    } else {
        memmove(r->data + oldsize, inside ? r->data + offset : s, count);
    }
    sysmem_lockhandle(handle, wasLocked);
    return 0;
}

}  // namespace

KIV_EXPORT t_max_err sysmem_ptrandhand(const void *src, t_handle handle, t_ptr_size count)
{
    return handle_insert(src, handle, count, false);
}

KIV_EXPORT t_max_err sysmem_ptrbeforehand(const void *src, t_handle handle, t_ptr_size count)
{
    return handle_insert(src, handle, count, true);
}
