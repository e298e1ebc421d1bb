// Matrices of the matrix framework (kiv/rvlmatrix.h): a description and one
// block of cells, packed in dimension order, each matrix registered under a
// generated name so that boxes can pass it by name. The name registry has a
// mutex; a matrix's own data is guarded by its lock word, which its users
// take and give back (the framework itself never waits on it).

#include "kiv/rvlmatrix.h"

#include "kiv/symbol.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

// Creates, describes, resizes, copies and finds matrices, with one function deciding which
// descriptions are valid. rvl_matrix_info_make works out strides and total size from a type, a
// plane count and dimensions, and both rvl_matrix_new and rvl_matrix_setinfo pass what they are
// given through it, so a matrix's description agrees with its block. rvl_matrix_dim and
// rvl_matrix_frommatrix change a matrix only by way of rvl_matrix_setinfo. The name table holds
// plain pointers without owning them: a matrix enters it last in rvl_matrix_new and leaves it
// first in rvl_matrix_free.
struct _rvl_matrix {
    t_rvl_matrix_info info;
    char *data;
    symbol *name;
    std::atomic<long> locked;
};

namespace {

std::mutex s_names_lock;
std::unordered_map<symbol *, t_rvl_matrix *> &names()
{
    static std::unordered_map<symbol *, t_rvl_matrix *> table;
    return table;
}
// Atomic because names are drawn before s_names_lock is taken; two threads still get different
// numbers.
std::atomic<long> s_next_name{1};

// Cells are bounded so that no description from a message can ask for more
// than this many bytes.
constexpr long kMaxBytes = 1L << 31;

}  // namespace

// Bytes of one plane of a cell; 0 marks a null or unknown type. A "long" element takes 4 bytes
// whatever the size of a C long.
KIV_EXPORT long rvl_matrix_typesize(symbol *type)
{
    if (!type)
        return 0;
    if (!strcmp(type->name, "char"))
        return 1;
    if (!strcmp(type->name, "long") || !strcmp(type->name, "float32"))
        return 4;
    if (!strcmp(type->name, "float64"))
        return 8;
    return 0;
}

KIV_EXPORT long rvl_matrix_info_make(t_rvl_matrix_info *info, symbol *type, long planecount,
                                     long dimcount, const long *dim)
{
    if (!info)
        return RVL_ERR_INVALID_PTR;
    // Entries past dimcount stay zero, which lets rvl_matrix_setinfo compare whole descriptions
    // with memcmp. Since this runs before dim is read, dim must not point into *info.
    memset(info, 0, sizeof *info);
    long elem = rvl_matrix_typesize(type);
    if (!elem || planecount < 1 || planecount > RVL_MATRIX_MAXPLANECOUNT || dimcount < 1 ||
        dimcount > RVL_MATRIX_MAXDIMCOUNT || !dim)
        return RVL_ERR_INVALID_INPUT;
    long stride = elem * planecount;
    for (long k = 0; k < dimcount; k++) {
        // Dividing the limit instead of multiplying the stride tests the product before it can
        // overflow.
        if (dim[k] < 1 || stride > kMaxBytes / dim[k]) {
            memset(info, 0, sizeof *info);
            return RVL_ERR_INVALID_INPUT;
        }
        info->dim[k] = dim[k];
        // The stride is stored before it grows: "char" with 4 planes and dimensions 320 x 240
        // gives strides 4 and 1280, and a size of 307200.
        info->dimstride[k] = stride;
        stride *= dim[k];
    }
    info->type = type;
    info->planecount = planecount;
    info->dimcount = dimcount;
    info->size = stride;
    return 0;
}

KIV_EXPORT t_rvl_matrix *rvl_matrix_new(const t_rvl_matrix_info *info)
{
    if (!info)
        return nullptr;
    t_rvl_matrix_info packed;
    // The caller's strides and size are ignored and worked out again.
    if (rvl_matrix_info_make(&packed, info->type, info->planecount, info->dimcount, info->dim))
        return nullptr;
    char *data = (char *)calloc(1, (size_t)packed.size);
    if (!data)
        return nullptr;
    auto *m = new t_rvl_matrix;
    m->info = packed;
    m->data = data;
    m->locked = 0;
    char name[32];
    snprintf(name, sizeof name, "u%ld", s_next_name++);
    m->name = gensym(name);
    // Entered only once all fields are filled, so a lookup from another thread finds a complete
    // matrix.
    std::lock_guard<std::mutex> hold(s_names_lock);
    names()[m->name] = m;
    return m;
}

KIV_EXPORT void rvl_matrix_free(t_rvl_matrix *m)
{
    if (!m)
        return;
    {
        std::lock_guard<std::mutex> hold(s_names_lock);
        names().erase(m->name);
    }
    free(m->data);
    delete m;
}

// The mutex is released on return, so the pointer does not keep the matrix alive; its owner may
// still free it.
KIV_EXPORT t_rvl_matrix *rvl_matrix_findbyname(symbol *name)
{
    std::lock_guard<std::mutex> hold(s_names_lock);
    auto it = names().find(name);
    return it == names().end() ? nullptr : it->second;
}

KIV_EXPORT symbol *rvl_matrix_getname(t_rvl_matrix *m) { return m ? m->name : nullptr; }

// Returns the earlier state: the first call with 1 answers 0, and a second answers 1 because the
// matrix was already taken.
KIV_EXPORT long rvl_matrix_lock(t_rvl_matrix *m, long lock)
{
    return m ? m->locked.exchange(lock ? 1 : 0) : 0;
}

KIV_EXPORT long rvl_matrix_getinfo(t_rvl_matrix *m, t_rvl_matrix_info *info)
{
    if (!m || !info)
        return RVL_ERR_INVALID_PTR;
    *info = m->info;
    return 0;
}

KIV_EXPORT long rvl_matrix_setinfo(t_rvl_matrix *m, const t_rvl_matrix_info *info)
{
    if (!m || !info)
        return RVL_ERR_INVALID_PTR;
    t_rvl_matrix_info packed;
    long err =
        rvl_matrix_info_make(&packed, info->type, info->planecount, info->dimcount, info->dim);
    if (err)
        return err;
    // An unchanged description keeps the block and its cells. Any other replaces it with zeroed
    // cells, and pointers from rvl_matrix_getdata go stale.
    if (!memcmp(&packed, &m->info, sizeof packed))
        return 0;
    // Allocated before the old block is freed, so running out of memory leaves the matrix as it
    // was.
    char *data = (char *)calloc(1, (size_t)packed.size);
    if (!data)
        return RVL_ERR_OUT_OF_MEM;
    free(m->data);
    m->data = data;
    m->info = packed;
    return 0;
}

KIV_EXPORT char *rvl_matrix_getdata(t_rvl_matrix *m) { return m ? m->data : nullptr; }

KIV_EXPORT long rvl_matrix_dim(t_rvl_matrix *m, long dimcount, const long *dim)
{
    if (!m)
        return RVL_ERR_INVALID_PTR;
    t_rvl_matrix_info info = m->info;
    if (dimcount < 1 || dimcount > RVL_MATRIX_MAXDIMCOUNT || !dim)
        return RVL_ERR_INVALID_INPUT;
    info.dimcount = dimcount;
    for (long k = 0; k < dimcount; k++)
        info.dim[k] = dim[k];
    return rvl_matrix_setinfo(m, &info);
}

KIV_EXPORT long rvl_matrix_frommatrix(t_rvl_matrix *dst, t_rvl_matrix *src)
{
    if (!dst || !src)
        return RVL_ERR_INVALID_PTR;
    if (dst == src)
        return 0;
    // Gives dst the same size as src, which the memcpy below relies on.
    long err = rvl_matrix_setinfo(dst, &src->info);
    if (err)
        return err;
    memcpy(dst->data, src->data, (size_t)src->info.size);
    return 0;
}

KIV_EXPORT const char *rvl_error_text(long code)
{
    switch (code) {
    case RVL_ERR_NONE:
        return "no error";
    case RVL_ERR_INVALID_PTR:
        return "invalid pointer";
    case RVL_ERR_INVALID_INPUT:
        return "invalid input";
    case RVL_ERR_INVALID_OUTPUT:
        return "invalid output";
    case RVL_ERR_MISMATCH_TYPE:
        return "types do not match";
    case RVL_ERR_MISMATCH_PLANE:
        return "plane counts do not match";
    case RVL_ERR_MISMATCH_DIM:
        return "dimensions do not match";
    case RVL_ERR_OUT_OF_MEM:
        return "out of memory";
    default:
        return "generic error";
    }
}
