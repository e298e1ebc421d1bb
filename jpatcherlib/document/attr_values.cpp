// Rectangles, points, sizes and colours moved between attributes, atoms and
// dictionaries, and the colour-index conversions of older documents. The
// accessor families of boxes, patchers, cords and text fields are built on
// these. Attribute values are float atoms (full doubles, so a value set is
// the value read back). Main thread, like the attributes they reach.

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/boxcolor.h"
#include "kiv/dictionary.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/sysmem.h"

namespace {

// Reads exactly n numbers of the attribute into out; -1 (out untouched)
// for another count, the attribute layer's error when it has none.
long get_exactly(void *x, symbol *name, long n, double *out)
{
    if (!x || !name || !out)
        return -1;
    long count = 0;
    atom *values = nullptr;
    // The call hands back a block in values that belongs to this function, so each path after it
    // frees the block, the error path included.
    long err = object_attr_getvalueof(x, name, &count, &values);
    if (err != 0) {
        sysmem_freeptr(values);
        return err;
    }
    // The count must match exactly: five numbers do not pass as a rectangle, although
    // dict_get_atleast would accept them.
    if (count == n && values)
        for (long i = 0; i < n; i++)
            out[i] = atom_getfloat(values + i);
    sysmem_freeptr(values);
    return count == n ? 0 : -1;
}

// n must not exceed 4, the size of the local array. All numbers go in with one call, so the
// attribute is set as a whole rather than member by member.
long set_numbers(void *x, symbol *name, long n, const double *in)
{
    if (!x || !name || !in)
        return -1;
    atom values[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(values + i, in[i]);
    return object_attr_setvalueof(x, name, n, values);
}

// Reads the first n numbers of the key; the lookup's error when it is
// missing, KIV_ERR_GENERIC when it holds fewer.
long dict_get_atleast(t_dictionary *d, symbol *key, long n, double *out)
{
    if (!d || !key || !out)
        return KIV_ERR_INVALID_PTR;
    long count = 0;
    atom *v = nullptr;
    long err = dictionary_getatoms(d, key, &count, &v);
    if (err)
        return err;
    // Extra numbers are ignored and too few leave out untouched. The atoms are only read here and
    // not freed, unlike those in get_exactly.
    if (count < n || !v)
        return KIV_ERR_GENERIC;
    for (long i = 0; i < n; i++)
        out[i] = atom_getfloat(v + i);
    return 0;
}

// Holds at most 4 numbers, like set_numbers, and stores them as floats in the order given, which
// is the order the dictionary readers expect.
long append_numbers(t_dictionary *d, symbol *key, long n, const double *in)
{
    if (!d || !key || !in)
        return KIV_ERR_INVALID_PTR;
    atom values[4];
    for (long i = 0; i < n; i++)
        atom_setfloat(values + i, in[i]);
    return dictionary_appendatoms(d, key, n, values);
}

}  // namespace

// Reads into a local array first, so *r changes only on success and a caller's default survives
// any error. The point, size and colour getters work the same way.
KIV_EXPORT long object_attr_get_rect(void *x, symbol *name, t_rect *r)
{
    double v[4];
    long err = r ? get_exactly(x, name, 4, v) : -1;
    if (err == 0)
        *r = {v[0], v[1], v[2], v[3]};
    return err;
}

// The order x, y, width, height is the stored form and must stay the same as in
// object_attr_get_rect.
KIV_EXPORT long object_attr_set_rect(void *x, symbol *name, const t_rect *r)
{
    if (!r)
        return -1;
    const double v[4] = {r->x, r->y, r->width, r->height};
    return set_numbers(x, name, 4, v);
}

KIV_EXPORT long object_attr_set_xywh(void *x, symbol *name, double left, double top, double width,
                                     double height)
{
    const t_rect r = {left, top, width, height};
    return object_attr_set_rect(x, name, &r);
}

// Needs exactly two numbers, x then y. A null pt gives -1 without the attribute being read.
KIV_EXPORT long object_attr_getpt(void *x, symbol *name, t_pt *pt)
{
    double v[2];
    long err = pt ? get_exactly(x, name, 2, v) : -1;
    if (err == 0)
        *pt = {v[0], v[1]};
    return err;
}

KIV_EXPORT long object_attr_setpt(void *x, symbol *name, const t_pt *pt)
{
    if (!pt)
        return -1;
    const double v[2] = {pt->x, pt->y};
    return set_numbers(x, name, 2, v);
}

// Width comes first, then height. The stored form is the same pair of floats as a point's, so only
// the accessor chosen tells them apart.
KIV_EXPORT long object_attr_getsize(void *x, symbol *name, t_size *size)
{
    double v[2];
    long err = size ? get_exactly(x, name, 2, v) : -1;
    if (err == 0)
        *size = {v[0], v[1]};
    return err;
}

KIV_EXPORT long object_attr_setsize(void *x, symbol *name, const t_size *size)
{
    if (!size)
        return -1;
    const double v[2] = {size->width, size->height};
    return set_numbers(x, name, 2, v);
}

// All four components are required here: an attribute with just red, green and blue gives -1,
// whereas atomstojrgba would fill in the alpha.
KIV_EXPORT long object_attr_getcolor(void *x, symbol *name, t_jrgba *c)
{
    double v[4];
    long err = c ? get_exactly(x, name, 4, v) : -1;
    if (err == 0)
        *c = {v[0], v[1], v[2], v[3]};
    return err;
}

KIV_EXPORT long object_attr_setcolor(void *x, symbol *name, const t_jrgba *c)
{
    if (!c)
        return -1;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return set_numbers(x, name, 4, v);
}

KIV_EXPORT void jrgbatoatoms(const t_jrgba *c, atom *atoms) { jrgba_to_atoms(c, atoms); }

KIV_EXPORT void atomstojrgba(long argc, const atom *argv, t_jrgba *c)
{
    if (!c)
        return;
    // Missing components fall back to opaque black: atoms 1, 0.5 and 0 give alpha 1, and an empty
    // or null list gives 0, 0, 0, 1. Atoms after the fourth are ignored, and values are not
    // limited to 0 to 1.
    double v[4] = {0, 0, 0, 1};
    for (long i = 0; i < argc && i < 4 && argv; i++)
        v[i] = atom_getfloat(argv + i);
    *c = {v[0], v[1], v[2], v[3]};
}

KIV_EXPORT long dictionary_appendtpt(t_dictionary *d, symbol *key, const t_pt *pt)
{
    if (!pt)
        return KIV_ERR_INVALID_PTR;
    const double v[2] = {pt->x, pt->y};
    return append_numbers(d, key, 2, v);
}

// The counterpart of dictionary_appendtpt. *pt is written only when the key holds at least two
// numbers.
KIV_EXPORT long dictionary_gettpt(t_dictionary *d, symbol *key, t_pt *pt)
{
    double v[2];
    long err = pt ? dict_get_atleast(d, key, 2, v) : (long)KIV_ERR_INVALID_PTR;
    if (err == 0)
        *pt = {v[0], v[1]};
    return err;
}

// Null arguments give KIV_ERR_INVALID_PTR here, while the attribute accessors answer -1, so
// callers should test for nonzero rather than for one code.
KIV_EXPORT long dictionary_gettrect(t_dictionary *d, symbol *key, t_rect *r)
{
    double v[4];
    long err = r ? dict_get_atleast(d, key, 4, v) : (long)KIV_ERR_INVALID_PTR;
    if (err == 0)
        *r = {v[0], v[1], v[2], v[3]};
    return err;
}

KIV_EXPORT long dictionary_appendtrect(t_dictionary *d, symbol *key, const t_rect *r)
{
    if (!r)
        return KIV_ERR_INVALID_PTR;
    const double v[4] = {r->x, r->y, r->width, r->height};
    return append_numbers(d, key, 4, v);
}

// Alpha is always written, so a colour stored here reads back with all four components.
KIV_EXPORT long dictionary_appendjrgba(t_dictionary *d, symbol *key, const t_jrgba *c)
{
    if (!c)
        return KIV_ERR_INVALID_PTR;
    const double v[4] = {c->red, c->green, c->blue, c->alpha};
    return append_numbers(d, key, 4, v);
}

// The default is used when the lookup fails, yet the lookup's error is still returned, so a
// nonzero result can come with a usable colour. Without a default, *c is then left as it was. Null
// arguments return before the default is applied.
KIV_EXPORT long dictionary_getdefjrgba(t_dictionary *d, symbol *key, t_jrgba *c,
                                       const t_jrgba *deflt)
{
    if (!d || !key || !c)
        return KIV_ERR_INVALID_PTR;
    long n = 0;
    atom *v = nullptr;
    long err = dictionary_getatoms(d, key, &n, &v);
    // A key that exists but holds fewer than four numbers counts as found: atomstojrgba completes
    // the colour and deflt is not consulted.
    if (err == 0)
        atomstojrgba(n, v, c);
    else if (deflt)
        *c = *deflt;
    return err;
}

KIV_EXPORT void set_jrgba_from_palette_index(long index, t_jrgba *c)
{
    if (!c)
        return;
    // Starts as black, which is what remains if the palette call writes nothing.
    t_rgbcolor rgb = {0, 0, 0};
    palette_getcolor(nullptr, index, &rgb);
    *c = {rgb.red / 65535.0, rgb.green / 65535.0, rgb.blue / 65535.0, 1.0};
}

// Alpha plays no part in the lookup, so a transparent colour gets the same index as its opaque
// form.
KIV_EXPORT long get_boxcolor_index_from_jrgba(const t_jrgba *c)
{
    if (!c)
        return -1;
    // Components outside 0 to 1 are taken at the nearest end: no colour of
    // the table lies beyond them.
    auto scale = [](double v) {
        // The limits keep the product within an unsigned short, and adding 0.5 rounds to the
        // nearest step: 0.5 becomes 32768, and 1 becomes 65535.5, cut to 65535. A component made
        // by set_jrgba_from_palette_index thus returns to its original 16-bit value.
        return (unsigned short)((v < 0 ? 0 : v > 1 ? 1 : v) * 65535.0 + 0.5);
    };
    const t_rgbcolor rgb = {scale(c->red), scale(c->green), scale(c->blue)};
    return boxcolor_rgb2index(&rgb);
}
