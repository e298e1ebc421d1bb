// The patcher's document settings as attributes: one table of name, type,
// field and count, registered on the patcher class; setters for those whose
// value needs shaping (a one-value grid is square, a colour's missing parts
// are 0 and its alpha 1, rectangles need four values) or whose change the
// views must hear. The style-aware ones (the style colours, the fonts made
// style-aware, "textjustification", "style") are the style module's, added
// through the style hook as the class is made. Main thread only.

#include "jpatcherlib/document/jpatcher_messages.h"
#include "kiv/commonsyms.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatcher_views.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

void viewnotify(jpatcher_record *p, const char *what) { jpatcher_tellviews(&p->ob, gensym(what)); }

long set_gridsize(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    double x = atom_getfloat(argv);
    return jpatcher_setgridsize(&p->ob, x, argc >= 2 ? atom_getfloat(argv + 1) : x);
}

long set_rect4(double *slot, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    for (int i = 0; i < 4; i++)
        slot[i] = atom_getfloat(argv + i);
    return 0;
}

long set_defrect(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_rect4(&p->rect.x, argc, argv);
}

// While the patcher shows, its rectangle is its first view's; the stored
// one follows, so that it still holds once the view has gone.
long get_rect(jpatcher_record *p, void *, long *argc, atom **argv)
{
    t_rect r = p->rect;
    if (object *view = jpatcher_getfirstview(&p->ob))
        patcherview_get_rect(view, &r);
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    const double v[4] = {r.x, r.y, r.width, r.height};
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, v[i]);
    *argc = 4;
    return 0;
}

long set_rect(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (set_rect4(&p->rect.x, argc, argv))
        return -1;
    if (object *view = jpatcher_getfirstview(&p->ob))
        patcherview_set_rect(view, &p->rect);
    return 0;
}

long set_openrect(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (set_rect4(&p->openrect.x, argc, argv))
        return -1;
    if (p->devicewidth != 0)
        p->openrect.width = p->devicewidth;
    if (jpatcher_extra *e = jpatcher_extra_get(p); e->deviceheight != 0)
        p->openrect.height = e->deviceheight;
    viewnotify(p, "redraw");
    return 0;
}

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

// Missing components are 0, a missing alpha is opaque.
long set_locked_bgcolor(jpatcher_record *p, void *, long argc, atom *argv)
{
    double v[4] = {0, 0, 0, 1.0};
    for (long i = 0; i < 4 && argv && i < argc; i++)
        v[i] = atom_getfloat(argv + i);
    jpatcher_setbgcolor(&p->ob, v[0], v[1], v[2], v[3]);
    return 0;
}

long set_editing_bgcolor(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (set_color(&p->editing_bgcolor, &p->editing_bgcolor_set, argc, argv))
        return -1;
    jpatcher_tellviews(&p->ob, _sym_bgcolor);
    return 0;
}

long get_zoomfactor(jpatcher_record *p, void *, long *argc, atom **argv)
{
    object *view = jpatcher_getfirstview(&p->ob);
    return attr_answerfloat(view ? patcherview_get_zoomfactor(view) : p->zoomfactor, argc, argv);
}

long set_zoomfactor(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    jpatcher_setzoomfactor(&p->ob, atom_getfloat(argv));
    return 0;
}

// The dirty state comes from the edit serial numbers and locking from the
// views: a value is taken and nothing changes.
long set_ignored(jpatcher_record *, void *, long, atom *) { return 0; }

long set_devicewidth(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    p->devicewidth = atom_getfloat(argv);
    viewnotify(p, "redraw");
    return 0;
}

long set_openinpresentation(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return 0;
    p->openinpresentation = (char)atom_getlong(argv);
    viewnotify(p, "redraw");
    return 0;
}

long set_flag(long *slot, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    *slot = atom_getlong(argv) ? 1 : 0;
    return 0;
}

// The views hear of it: a window of the run-only program shows or hides
// its status bar.
long set_statusbarvisible(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    p->statusbarvisible = atom_getlong(argv);
    viewnotify(p, "statusbarvisible");
    return 0;
}

long set_enablehscroll(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (set_flag(&p->enablehscroll, argc, argv))
        return -1;
    viewnotify(p, "enablehscroll");
    return 0;
}

long set_enablevscroll(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (set_flag(&p->enablevscroll, argc, argv))
        return -1;
    viewnotify(p, "enablevscroll");
    return 0;
}

long set_toolbarvisible(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_flag(&p->toolbarvisible, argc, argv);
}

long set_bglocked(jpatcher_record *p, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    jpatcher_setbglocked(&p->ob, atom_getlong(argv) ? 1 : 0);
    return 0;
}

long set_symbol(symbol **slot, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    symbol *s = atom_getsym(argv);
    *slot = s ? s : _sym_nothing;
    return 0;
}

// The title is the atoms as one text, at most 511 characters.
long set_title(jpatcher_record *p, void *, long argc, atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (argc < 1 || !argv || atom_gettext(argc, argv, &size, &text, ATOM_TEXT_BARE) != 0 || !text)
        return -1;
    std::string title = text;
    sysmem_freeptr(text);
    if (title.size() > 511)
        title.resize(511);
    p->title = gensym(title.c_str());
    jpatcher_tellviews(&p->ob, _sym_title);
    return 0;
}

long set_tags(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_symbol(&p->tags, argc, argv);
}

long set_description(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_symbol(&p->description, argc, argv);
}

long set_digest(jpatcher_record *p, void *, long argc, atom *argv)
{
    return set_symbol(&p->digest, argc, argv);
}

long get_arguments(jpatcher_record *p, void *, long *argc, atom **argv)
{
    const std::vector<atom> &args = jpatcher_extra_get(p)->arguments;
    char alloc = 0;
    if (atom_alloc_array(std::max<long>(1, (long)args.size()), argc, argv, &alloc))
        return -1;
    std::copy(args.begin(), args.end(), *argv);
    *argc = (long)args.size();
    return 0;
}

long set_arguments(jpatcher_record *p, void *, long argc, atom *argv)
{
    std::vector<atom> &args = jpatcher_extra_get(p)->arguments;
    args.assign(argv, argv + (argv ? std::max(0L, argc) : 0));
    return 0;
}

enum class Kind { scalar, array };

struct PatcherAttr {
    const char *name;
    const char *type;
    Kind kind;
    long offset;
    long count;
    method set;
    method get = nullptr;
};

#define AT(f) (long)offsetof(jpatcher_record, f)

const PatcherAttr kPatcherAttrs[] = {
    {"rect", "float64", Kind::array, AT(rect), 4, as_method(set_rect), as_method(get_rect)},
    {"defrect", "float64", Kind::array, AT(rect), 4, as_method(set_defrect)},
    {"openrect", "float64", Kind::array, AT(openrect), 4, as_method(set_openrect)},
    {"locked_bgcolor", "float64", Kind::array, AT(locked_bgcolor), 4,
     as_method(set_locked_bgcolor)},
    {"editing_bgcolor", "float64", Kind::array, AT(editing_bgcolor), 4,
     as_method(set_editing_bgcolor)},
    {"gridsize", "float64", Kind::array, AT(gridsize), 2, as_method(set_gridsize)},
    {"bglocked", "char", Kind::scalar, AT(bglocked), 1, as_method(set_bglocked)},
    {"openinpresentation", "char", Kind::scalar, AT(openinpresentation), 1,
     as_method(set_openinpresentation)},
    {"lockededit", "char", Kind::scalar, AT(lockededit), 1, nullptr},
    {"fontname", "symbol", Kind::scalar, AT(fontname), 1, nullptr},
    {"fontsize", "float64", Kind::scalar, AT(fontsize), 1, nullptr},
    {"fontface", "long", Kind::scalar, AT(fontface), 1, nullptr},
    {"boxanimatetime", "long", Kind::scalar, AT(boxanimatetime), 1, nullptr},
    {"statusbarvisible", "long", Kind::scalar, AT(statusbarvisible), 1,
     as_method(set_statusbarvisible)},
    {"toolbarvisible", "long", Kind::scalar, AT(toolbarvisible), 1, as_method(set_toolbarvisible)},
    {"enablehscroll", "long", Kind::scalar, AT(enablehscroll), 1, as_method(set_enablehscroll)},
    {"enablevscroll", "long", Kind::scalar, AT(enablevscroll), 1, as_method(set_enablevscroll)},
    {"tallnewobj", "long", Kind::scalar, AT(tallnewobj), 1, nullptr},
    {"devicewidth", "float64", Kind::scalar, AT(devicewidth), 1, as_method(set_devicewidth)},
    {"description", "symbol", Kind::scalar, AT(description), 1, as_method(set_description)},
    {"digest", "symbol", Kind::scalar, AT(digest), 1, as_method(set_digest)},
    {"tags", "symbol", Kind::scalar, AT(tags), 1, as_method(set_tags)},
    {"subpatcher_template", "symbol", Kind::scalar, AT(subpatcher_template), 1, nullptr},
    {"defaultfocusbox", "symbol", Kind::scalar, AT(defaultfocusbox), 1, nullptr},
    {"title", "symbol", Kind::scalar, AT(title), 1, as_method(set_title)},
    {"name", "symbol", Kind::scalar, AT(name), 1, nullptr},
    {"classnamespace", "symbol", Kind::scalar, AT(classnamespace), 1, nullptr},
    {"imprint", "char", Kind::scalar, AT(imprint), 1, nullptr},
    {"save_frozen_text", "char", Kind::scalar, AT(save_frozen_text), 1, nullptr},
    {"zoomfactor", "float64", Kind::scalar, AT(zoomfactor), 1, as_method(set_zoomfactor),
     as_method(get_zoomfactor)},
    {"inlettargetwidth", "float64", Kind::scalar, AT(inlettargetwidth), 1, nullptr},
    {"inletscaleratio", "float64", Kind::scalar, AT(inletscaleratio), 1, nullptr},
    {"inletinset", "float64", Kind::scalar, AT(inletinset), 1, nullptr},
    {"locked", "char", Kind::scalar, AT(locked), 1, as_method(set_ignored)},
    {"visible", "char", Kind::scalar, AT(visible), 1, nullptr},
    {"dirty", "char", Kind::scalar, AT(dirty), 1, as_method(set_ignored)},
};

#undef AT

}  // namespace

void jpatcher_addattributes(kivclass *c)
{
    for (const PatcherAttr &a : kPatcherAttrs) {
        object *attr =
            a.kind == Kind::array
                ? (object *)attr_offset_array_new(a.name, gensym(a.type), a.count, 0, a.get, a.set,
                                                  0, a.offset)
                : (object *)attr_offset_new(a.name, gensym(a.type), 0, a.get, a.set, a.offset);
        if (attr)
            class_addattr(c, attr);
    }
    if (object *a = (object *)attribute_new("arguments", _sym_atom, 0, as_method(get_arguments),
                                            as_method(set_arguments)))
        class_addattr(c, a);
    jpatcher_addmessages(c);
    jpatcher_adddictmessages(c);
    jpatcher_addviewmessages(c);
}

// Arguments are numbers and names. An array or dictionary nested in a
// damaged document's arguments belongs to the document, which is freed once
// read: kept here it would be handed to each sub-patcher's dictionary, whose
// release frees it under the document, so such arguments are ignored.
void jpatcher_argumentsfromdictionary(jpatcher_record *p, t_dictionary *d)
{
    long n = 0;
    atom *v = nullptr;
    if (p && d && dictionary_getatoms(d, _sym_arguments, &n, &v) == 0 && n > 0 && v &&
        !atoms_holdobject(n, v))
        jpatcher_extra_get(p)->arguments.assign(v, v + n);
}

KIV_EXPORT void jpatcher_setbgcolor(object *patcher, double r, double g, double b, double a)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    p->locked_bgcolor = {r, g, b, a};
    p->bgcolor_set = 1;
    jpatcher_tellviews(patcher, gensym("locked_bgcolor"));
}

// A step of 0 is no grid (nothing drawn, nothing snapped), as a document
// may say; a step between 0 and 1, negative or not a number would snap to
// nothing, so such a value keeps the old step.
KIV_EXPORT long jpatcher_setgridsize(object *patcher, double x, double y)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return -1;
    if (x == p->gridsize[0] && y == p->gridsize[1])
        return 0;
    if (x > 1.0 || x == 0.0)
        p->gridsize[0] = x;
    if (y > 1.0 || y == 0.0)
        p->gridsize[1] = y;
    jpatcher_tellviews(patcher, _sym_snaptogrid);
    return 0;
}

KIV_EXPORT void jpatcher_setbglocked(object *patcher, long locked)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return;
    p->bglocked = locked ? 1 : 0;
    jpatcher_tellviews(patcher, _sym_bglocked);
}
