// rvl.lcd's pictures: reading named pictures from image files, drawing them
// scaled or tiled during the replay, and writing the surface to a PNG file.
// Reading, removing and writing run on the main thread, where the replay
// draws: a picture's surface is never released while it is drawn. The
// picture list changes inside the global critical region.

#include "lcd.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/docfile.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/outlet.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include <algorithm>
#include <cstring>

namespace {

bool is_name(const atom *a) { return atom_gettype(a) == ATOM_SYM || atom_gettype(a) == ATOM_LONG; }

// The name must have passed is_name(). Symbols and integers are separate kinds of name: the
// integer 3 and a symbol spelled "3" never match.
bool has_name(const lcd_pict *p, const atom *name)
{
    if (atom_gettype(name) == ATOM_SYM)
        return p->named && p->sname == atom_getsym(name);
    return !p->named && p->iname == atom_getlong(name);
}

// Gives up the list's reference to the surface along with the entry. The entry must already be
// unlinked.
void free_pict(lcd_pict *p)
{
    jgraphics_surface_destroy(p->surface);
    sysmem_freeptr(p);
}

// Sends "pict", the picture's name and at most two more atoms, the room the array has. It does
// nothing until the box has its dump outlet.
void reply(t_rvl_lcd *x, const atom *name, long n, atom *rest)
{
    if (!x->dumpout)
        return;
    atom a[3];
    a[0] = *name;
    for (long i = 0; i < n; i++)
        a[1 + i] = rest[i];
    outlet_anything((outlet *)x->dumpout, gensym("pict"), (short)(n + 1), a);
}

void reply_error(t_rvl_lcd *x, const atom *name)
{
    atom e;
    atom_setsym(&e, gensym("error"));
    reply(x, name, 1, &e);
}

// Unlinks and frees every picture of that name.
void delete_named(t_rvl_lcd *x, const atom *name)
{
    // Removed pictures are gathered on a chain of their own and freed after the critical region,
    // which keeps the surface releases out of it.
    lcd_pict *gone = nullptr;
    critical_enter(0);
    // "at" is the address of the link that leads to the current picture, so removing the first one
    // needs no special case; "prev" is kept only to repair plast.
    lcd_pict **at = &x->pfirst, *prev = nullptr;
    while (*at) {
        lcd_pict *p = *at;
        if (has_name(p, name)) {
            *at = p->next;
            // The tail falls back to the last picture kept, or to null when none was, which
            // do_readpict() relies on when it appends.
            if (x->plast == p)
                x->plast = prev;
            p->next = gone;
            gone = p;
        } else {
            prev = p;
            at = &p->next;
        }
    }
    critical_exit(0);
    lcd_freepicts(gone);
}

// Loads the new picture before removing any old one of that name, so a file that is not found or
// cannot be read leaves the earlier picture in use. Each outcome past the argument check is
// reported through the dump outlet.
void do_readpict(void *box, symbol *, short argc, atom *argv)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x || argc < 2 || !is_name(argv) || atom_gettype(argv + 1) != ATOM_SYM)
        return;
    const char *file = atom_getsym(argv + 1)->name;
    char name[2048];
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc pict = FOUR_CHAR_CODE('P', 'I', 'C', 'T');
    // The length test leaves room for the terminating zero, so both copies below fit the buffer.
    bool found = strlen(file) < sizeof name;
    if (found) {
        // The first search accepts any file type, the second only PICT. The name is copied afresh
        // in between, so the second search starts from the name as given whatever the first left
        // in the buffer.
        strcpy(name, file);
        found = locatefile_extended(name, &path, &type, nullptr, 0) == 0;
        if (!found) {
            strcpy(name, file);
            found = locatefile_extended(name, &path, &type, &pict, 1) == 0;
        }
    }
    if (!found) {
        object_error((object *)box, "lcd: can't find file %s", file);
        reply_error(x, argv);
        return;
    }
    t_jsurface *s = jgraphics_image_surface_create_referenced(name, path);
    if (!s) {
        reply_error(x, argv);
        return;
    }
    // Removing the old pictures first keeps names unique, so the new one can simply go to the end
    // of the list.
    delete_named(x, argv);
    auto *p = (lcd_pict *)sysmem_newptrclear(sizeof(lcd_pict));
    if (!p) {
        object_post((object *)box, "lcd_error: getbytes returned 0 getting Picelem");
        jgraphics_surface_destroy(s);
        // Nothing was stored: the reply must not say a picture was read.
        reply_error(x, argv);
        return;
    }
    // This flag decides which of the two name fields has_name() compares; the other is left zero
    // or null.
    p->named = atom_gettype(argv) == ATOM_SYM;
    p->iname = p->named ? 0 : (long)atom_getlong(argv);
    p->sname = p->named ? atom_getsym(argv) : nullptr;
    p->file = atom_getsym(argv + 1);
    p->surface = s;
    p->path = path;
    critical_enter(0);
    if (x->plast)
        x->plast->next = p;
    else
        x->pfirst = p;
    x->plast = p;
    critical_exit(0);
    // The size is sent after the picture is linked and outside the critical region, so a patch
    // that answers with a drawing message can already use the picture.
    atom size[2];
    atom_setlong(size, jgraphics_image_surface_get_width(s));
    atom_setlong(size + 1, jgraphics_image_surface_get_height(s));
    reply(x, argv, 2, size);
}

void do_deletepict(void *box, symbol *, short argc, atom *argv)
{
    t_rvl_lcd *x = lcd_of(box);
    if (x && argc > 0 && is_name(argv))
        delete_named(x, argv);
}

void do_clearpicts(void *box, symbol *, short, atom *)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x)
        return;
    // The list is emptied in one step and its pictures are freed afterwards, outside the region.
    critical_enter(0);
    lcd_pict *all = x->pfirst;
    x->pfirst = x->plast = nullptr;
    critical_exit(0);
    lcd_freepicts(all);
}

// The encoded PNG of the surface as of the last replay on the background
// colour; null when there is no surface or encoding failed.
void *encode_png(t_rvl_lcd *x, size_t *size)
{
    *size = 0;
    // Before the first replay the last size is still zero, and the current size is used instead.
    long w = x->lastwidth > 0 ? x->lastwidth : x->width;
    long h = x->lastheight > 0 ? x->lastheight : x->height;
    t_jsurface *out = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)w, (int)h);
    if (!out)
        return nullptr;
    t_jgraphics *g = jgraphics_create(out);
    void *data = nullptr;
    if (g) {
        // The background goes down first, so translucent pixels and parts the surface does not
        // cover show it instead of staying transparent.
        jgraphics_set_source_jrgba(g, &x->bg);
        jgraphics_rectangle_fill_fast(g, 0, 0, (double)w, (double)h);
        // Copies only what both sizes share. If the last replay was at 200 x 100 and the surface
        // is now 150 x 120, then 150 x 100 is copied and the 50 columns on the right stay
        // background.
        const long cw = std::min<long>(w, x->width), ch = std::min<long>(h, x->height);
        const t_rect r = {0, 0, (double)cw, (double)ch};
        jgraphics_image_surface_draw(g, x->surface, r, r);
        jgraphics_write_image_surface_to_filedata(out, 0, &data, size);
        jgraphics_destroy(g);
    }
    jgraphics_surface_destroy(out);
    // A buffer without a length counts as a failed encoding. Otherwise the buffer passes to the
    // caller, which frees it with sysmem_freeptr().
    if (data && !*size) {
        sysmem_freeptr(data);
        data = nullptr;
    }
    return data;
}

// Whether a file already at a name a document gave is a PNG picture, the
// only kind "writepict" replaces.
long is_png(object *, const char *content, long size)
{
    // Compares the eight signature bytes that open every PNG file; shorter content cannot be one.
    return size >= 8 && memcmp(content, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// Takes one of two routes: a name in the message is written through docfile_write(), while no
// name, or an empty one, asks the user with a save dialog and writes to the chosen place.
void do_writepict(void *box, symbol *, short argc, atom *argv)
{
    t_rvl_lcd *x = lcd_of(box);
    if (!x || !x->surface)
        return;
    // The name the save dialog starts with; it is replaced by the user's choice.
    char name[256] = "lcd.png";
    short path = 0;
    const t_fourcc png = FOUR_CHAR_CODE('P', 'N', 'G', ' ');
    symbol *given = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    // A name cut to the buffer would be another file: refuse it.
    if (given && strlen(given->name) >= sizeof name) {
        object_error((object *)box, "lcd: can't make file %s, err %d", given->name, -1);
        return;
    }
    t_fourcc type = png;
    if (!(given && *given->name) && saveasdialog_extended(name, &path, &type, &png, 1) != 0)
        return;
    // Encoded first, so that a failure leaves an existing file as it was.
    size_t size = 0;
    void *data = encode_png(x, &size);
    if (!data)
        return;
    if (given && *given->name) {
        // A name from a message is the document's: it writes only where the
        // rule every writing object follows lets it.
        if (docfile_write((object *)box, given->name, 0, "PNG picture", nullptr, is_png,
                          (const char *)data, (long)size, nullptr, 0) != 0)
            object_error((object *)box, "lcd: can't make file %s, err %d", given->name, -1);
        sysmem_freeptr(data);
        return;
    }
    t_filehandle fh = nullptr;
    long err = path_createsysfile(name, path, png, &fh);
    if (err) {
        object_error((object *)box, "lcd: can't make file %s, err %d", name, (int)err);
    } else if (fh) {
        uint64_t count = size;
        sysfile_write(fh, &count, data);
        sysfile_close(fh);
    }
    sysmem_freeptr(data);
}

// Hands the work to do_readpict() on the main thread. The count travels as a short there, hence
// the cut at 32767.
void readpict(void *box, symbol *s, long argc, atom *argv)
{
    defer_medium(box, as_method(do_readpict), s, (short)std::min<long>(argc, 32767), argv);
}
void deletepict(void *box, symbol *s, long argc, atom *argv)
{
    defer_medium(box, as_method(do_deletepict), s, (short)std::min<long>(argc, 32767), argv);
}
void clearpicts(void *box)
{
    defer_medium(box, as_method(do_clearpicts), gensym("clearpicts"), 0, nullptr);
}
void writepict(void *box, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    // An empty name is passed on as no argument at all, which makes do_writepict() open the save
    // dialog.
    defer_medium(box, as_method(do_writepict), gensym("writepict"), s && *s->name ? 1 : 0, &a);
}

// Finds pictures named by a symbol only; those named by an integer are passed over. The list is
// walked without the critical region, which relies on running on the main thread, where pictures
// are added and removed.
const lcd_pict *find_symbol(t_rvl_lcd *x, symbol *name)
{
    for (const lcd_pict *p = x->pfirst; p; p = p->next)
        if (p->named && p->sname == name)
            return p->surface ? p : nullptr;
    return nullptr;
}

// Zero means the same as not given, so a message can skip a size with 0 and still set a later
// value.
double value_or(const lcd_elem *e, long k, double otherwise)
{
    return e->argc > k && e->argv[k] != 0 ? e->argv[k] : otherwise;
}

}  // namespace

void lcd_freepicts(lcd_pict *p)
{
    // The chain must be out of the object's list by now. The link is read before its entry is
    // freed.
    while (p) {
        lcd_pict *next = p->next;
        free_pict(p);
        p = next;
    }
}

void lcd_drawpict(t_rvl_lcd *x, const lcd_elem *e)
{
    const lcd_pict *p = find_symbol(x, e->sym);
    if (!p)
        return;
    const double pw = (double)jgraphics_image_surface_get_width(p->surface);
    const double ph = (double)jgraphics_image_surface_get_height(p->surface);
    // Values 4 to 7 are the source and 0 to 3 the destination. The source comes first because its
    // size is the destination's default: "10 20 0 0 5 5 50 40" draws the 50 x 40 part at 5, 5
    // unscaled at 10, 20. Differing sizes scale the picture.
    t_rect src = {e->argc > 4 ? e->argv[4] : 0.0, e->argc > 5 ? e->argv[5] : 0.0,
                  value_or(e, 6, pw), value_or(e, 7, ph)};
    t_rect dst = {e->argc > 0 ? e->argv[0] : 0.0, e->argc > 1 ? e->argv[1] : 0.0,
                  value_or(e, 2, src.width), value_or(e, 3, src.height)};
    jgraphics_image_surface_draw(x->g, p->surface, src, dst);
}

void lcd_tilepict(t_rvl_lcd *x, const lcd_elem *e, const t_rect *bounds)
{
    const lcd_pict *p = find_symbol(x, e->sym);
    if (!p)
        return;
    const double pw = (double)jgraphics_image_surface_get_width(p->surface);
    const double ph = (double)jgraphics_image_surface_get_height(p->surface);
    const double ax = e->argc > 0 ? e->argv[0] : 0, ay = e->argc > 1 ? e->argv[1] : 0;
    const double aw = value_or(e, 2, bounds->width), ah = value_or(e, 3, bounds->height);
    const double sx = e->argc > 4 ? e->argv[4] : 0, sy = e->argc > 5 ? e->argv[5] : 0;
    const double tw = value_or(e, 6, pw), th = value_or(e, 7, ph);
    // A tile size of zero or less would keep the loops below from ever reaching their end.
    if (aw <= 0 || ah <= 0 || tw <= 0 || th <= 0)
        return;
    const double right = ax + aw, bottom = ay + ah;
    for (double cx = ax; cx < right; cx += tw)
        for (double cy = ay; cy < bottom; cy += th) {
            // Tiles at the right and bottom edges are cut, not squeezed, since source and
            // destination share one size. An area 250 wide with tiles of 100 gets columns at 0,
            // 100 and 200, the last 50 wide.
            const double w = std::min(tw, right - cx), h = std::min(th, bottom - cy);
            const t_rect src = {sx, sy, w, h}, dst = {cx, cy, w, h};
            jgraphics_image_surface_draw(x->g, p->surface, src, dst);
        }
}

void lcd_addpictmessages(kivclass *c)
{
    class_addmethod(c, as_method(readpict), "readpict", ATOM_GIMME, 0);
    class_addmethod(c, as_method(clearpicts), "clearpicts", 0);
    class_addmethod(c, as_method(deletepict), "deletepict", ATOM_GIMME, 0);
    class_addmethod(c, as_method(writepict), "writepict", ATOM_DEFSYM, 0);
}
