// The patcher's document settings as attributes: one table of name, type,
// field and count, registered on the patcher class; setters for the few
// whose value needs shaping (a one-value grid is square, a three-value
// colour gets alpha 1, rectangles need four values). Main thread only.

#include "jpatcherlib/jpatcher.h"
#include "core/objects/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/symbol.h"

#include <cstddef>

namespace {

// One value 15 gives a grid of 15 by 15, and 15 20 gives 15 by 20. Further values are ignored, and
// an empty list is refused with the old grid kept.
long set_gridsize(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    p->gridsize[0] = atom_getfloat(argv);
    p->gridsize[1] = argc >= 2 ? atom_getfloat(argv + 1) : p->gridsize[0];
    return 0;
}

// The slot is the first of four doubles in a row, so the callers' rectangles must keep x and the
// three fields after it adjacent and of type double. Short lists are refused before the first
// write, so a rectangle is never half changed.
long set_rect4(double *slot, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    for (int i = 0; i < 4; i++)
        slot[i] = atom_getfloat(argv + i);
    return 0;
}

long set_rect(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_rect4(&p->rect.x, argc, argv);
}

long set_openrect(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_rect4(&p->openrect.x, argc, argv);
}

// The values 0.2 0.4 0.6 are stored with alpha 1, and a fourth value replaces that alpha. Two
// values or fewer change neither colour nor flag. Components are stored as given, without
// clamping. The optional flag records that a colour was set through this setter.
long set_color(t_jrgba *c, char *flag, long argc, atom *argv)
{
    if (argc < 3 || !argv)
        return -1;
    *c = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
          argc >= 4 ? atom_getfloat(argv + 3) : 1.0};
    if (flag)
        *flag = 1;
    return 0;
}

long set_locked_bgcolor(jpatcher_record *p, void *, long argc, atom *argv)
{
    // The flag for the locked colour is named bgcolor_set; the editing colour has a separate one,
    // so setting one does not mark the other.
    return set_color(&p->locked_bgcolor, &p->bgcolor_set, argc, argv);
}

long set_editing_bgcolor(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_color(&p->editing_bgcolor, &p->editing_bgcolor_set, argc, argv);
}

long set_patchlinecolor(jpatcher_record *p, void *, long argc, atom *argv)
{
    // No flag is kept for the cord colour, hence the null.
    return set_color(&p->patchlinecolor, nullptr, argc, argv);
}

// Refuses every value and writes nothing. The table gives it to the attributes that can be read
// but not set from outside.
long set_readonly(jpatcher_record *, void *, long, atom *) { return -1; }

// Decides which constructor jpatcher_addattributes uses for a row.
enum class Kind { scalar, array };

// The offset is in bytes from the start of jpatcher_record, and the type must describe the field
// that lies there, because nothing checks the two against each other. The count is used for arrays
// only. A null set means the row brings no setter of its own.
struct PatcherAttr {
    const char *name;
    const char *type;
    Kind kind;
    long offset;
    long count;
    method set;
};

// Taking the offset from the field name keeps the table right when fields of the record are moved.
#define AT(f) (long)offsetof(jpatcher_record, f)

// The rows rect and defrect name the same field and setter, so setting either one changes both. A
// new setting needs its field in the record and one row here; a setter is needed only when the
// value has to be checked or shaped.
const PatcherAttr kPatcherAttrs[] = {
    {"rect", "float64", Kind::array, AT(rect), 4, as_method(set_rect)},
    {"defrect", "float64", Kind::array, AT(rect), 4, as_method(set_rect)},
    {"openrect", "float64", Kind::array, AT(openrect), 4, as_method(set_openrect)},
    {"locked_bgcolor", "float64", Kind::array, AT(locked_bgcolor), 4,
     as_method(set_locked_bgcolor)},
    {"editing_bgcolor", "float64", Kind::array, AT(editing_bgcolor), 4,
     as_method(set_editing_bgcolor)},
    {"patchlinecolor", "float64", Kind::array, AT(patchlinecolor), 4,
     as_method(set_patchlinecolor)},
    {"gridsize", "float64", Kind::array, AT(gridsize), 2, as_method(set_gridsize)},
    {"bglocked", "char", Kind::scalar, AT(bglocked), 1, nullptr},
    {"openinpresentation", "char", Kind::scalar, AT(openinpresentation), 1, nullptr},
    {"fontname", "symbol", Kind::scalar, AT(fontname), 1, nullptr},
    {"fontsize", "float64", Kind::scalar, AT(fontsize), 1, nullptr},
    {"fontface", "long", Kind::scalar, AT(fontface), 1, nullptr},
    {"boxanimatetime", "long", Kind::scalar, AT(boxanimatetime), 1, nullptr},
    {"statusbarvisible", "long", Kind::scalar, AT(statusbarvisible), 1, nullptr},
    {"toolbarvisible", "long", Kind::scalar, AT(toolbarvisible), 1, nullptr},
    {"enablehscroll", "long", Kind::scalar, AT(enablehscroll), 1, nullptr},
    {"enablevscroll", "long", Kind::scalar, AT(enablevscroll), 1, nullptr},
    {"tallnewobj", "long", Kind::scalar, AT(tallnewobj), 1, nullptr},
    {"devicewidth", "float64", Kind::scalar, AT(devicewidth), 1, nullptr},
    {"description", "symbol", Kind::scalar, AT(description), 1, nullptr},
    {"digest", "symbol", Kind::scalar, AT(digest), 1, nullptr},
    {"tags", "symbol", Kind::scalar, AT(tags), 1, nullptr},
    {"style", "symbol", Kind::scalar, AT(style), 1, nullptr},
    {"subpatcher_template", "symbol", Kind::scalar, AT(subpatcher_template), 1, nullptr},
    {"defaultfocusbox", "symbol", Kind::scalar, AT(defaultfocusbox), 1, nullptr},
    {"title", "symbol", Kind::scalar, AT(title), 1, nullptr},
    {"name", "symbol", Kind::scalar, AT(name), 1, nullptr},
    {"filename", "symbol", Kind::scalar, AT(filename), 1, as_method(set_readonly)},
    {"classnamespace", "symbol", Kind::scalar, AT(classnamespace), 1, nullptr},
    {"imprint", "char", Kind::scalar, AT(imprint), 1, nullptr},
    {"save_frozen_text", "char", Kind::scalar, AT(save_frozen_text), 1, nullptr},
    {"zoomfactor", "float64", Kind::scalar, AT(zoomfactor), 1, nullptr},
    {"inlettargetwidth", "float64", Kind::scalar, AT(inlettargetwidth), 1, nullptr},
    {"inletscaleratio", "float64", Kind::scalar, AT(inletscaleratio), 1, nullptr},
    {"inletinset", "float64", Kind::scalar, AT(inletinset), 1, nullptr},
    {"locked", "char", Kind::scalar, AT(locked), 1, as_method(set_readonly)},
    {"visible", "char", Kind::scalar, AT(visible), 1, nullptr},
    {"dirty", "char", Kind::scalar, AT(dirty), 1, as_method(set_readonly)},
};

#undef AT

}  // namespace

void jpatcher_addattributes(kivclass *c)
{
    for (const PatcherAttr &a : kPatcherAttrs) {
        // An array row passes its element count, for example 4 for a colour, while a scalar row
        // has no place for one. Both hand over the setter and the offset.
        object *attr =
            a.kind == Kind::array
                ? (object *)attr_offset_array_new(a.name, gensym(a.type), a.count, 0, nullptr,
                                                  a.set, 0, a.offset)
                : (object *)attr_offset_new(a.name, gensym(a.type), 0, nullptr, a.set, a.offset);
        // An attribute that could not be made is skipped, and the remaining rows are still added.
        if (attr)
            class_addattr(c, attr);
    }
}
