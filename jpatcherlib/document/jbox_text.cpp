// A text box's size against its text: the size check every rectangle
// change passes, measuring the text in a rectangle, re-lining it to a number
// of lines by changing the width, fitting the width to the text, and the
// line counts its dictionary records. Measuring goes through the box's text
// field. Main thread only, but for the refilling of the text field from the
// box's atoms, which guards the atoms as the scheduler thread changes them.

#include "jpatcherlib/document/jbox_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/atombuf.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/textfield.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Widths a re-lining search may try.
constexpr double kMaxRelineWidth = 1200;
// The width a text may take when no view says how much room there is.
constexpr double kFixWidthWithoutView = 600;

struct Measure {
    double width = 0, height = 0;  // what the text needs
    long lines = 0;
    double minwidth = 0, minheight = 0;
};

t_textfield *field(t_jbox *b) { return jbox_textfield(b); }

Measure measure(t_jbox *b, double width, double height)
{
    Measure m;
    m.width = width;
    m.height = height;
    if (t_textfield *tf = field(b))
        textfield_getlayoutinfo(tf, 1, &m.width, &m.height, &m.lines, &m.minwidth, &m.minheight);
    return m;
}

t_rect rect_of(t_jbox *b, symbol *which)
{
    t_rect r = {0, 0, 0, 0};
    jbox_getrect(&b->b_ob, which, &r);
    return r;
}

// Through the attribute, so that the size check runs.
void set_rect(t_jbox *b, symbol *which, const t_rect &r)
{
    atom a[4];
    atom_setfloat(a, r.x);
    atom_setfloat(a + 1, r.y);
    atom_setfloat(a + 2, r.width);
    atom_setfloat(a + 3, r.height);
    object_attr_setvalueof(b, which, 4, a);
}

void tell(t_jbox *b, const char *what)
{
    if (b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym(what));
}

long msg_measuretext(t_jbox *b, symbol *which, long *lines, double *ratio)
{
    if (!field(b))
        return -1;
    t_rect r = rect_of(b, which);
    Measure m = measure(b, r.width, r.height);
    if (lines)
        *lines = m.lines;
    if (ratio)
        *ratio = r.width > 0 ? m.width / r.width : 0;
    return 0;
}

void msg_reline(t_jbox *b, symbol *which, long n) { jbox_reline(b, which, n); }

void msg_bfixwidth(t_jbox *b, symbol *, long argc, atom *argv)
{
    symbol *which =
        argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_patching_rect;
    jbox_bfixwidth(b, which);
}

void msg_settext(t_jbox *b, symbol *text)
{
    if (t_textfield *tf = field(b)) {
        textfield_settext(tf, text ? text->name : "");
        if (b->b_useimagebuffer)
            jbox_redraw(b);
    }
}

}  // namespace

long jbox_checksize(t_jbox *b, symbol *which, t_rect *r)
{
    if (!b || !r || (b->b_boxstate & JBOX_STATE_LAYOUTPENDING))
        return 0;
    if (which == _sym_presentation_rect && !b->b_presentation && r->width == 0 && r->height == 0)
        return 0;
    if (zgetfn(&b->b_ob, _sym_oksize) && !object_method(&b->b_ob, _sym_oksize, b, r, which))
        return 0;
    static symbol *const s_size = _sym_patching_size, *const s_min = _sym_min,
                         *const s_max = gensym("max");
    for (symbol *limit : {s_min, s_max}) {
        long n = 0;
        atom *v = nullptr;
        if (object_attr_attr_getvalueof(b, s_size, limit, &n, &v) == 0 && n >= 2 && v) {
            double w = atom_getfloat(v), h = atom_getfloat(v + 1);
            r->width = limit == s_min ? std::max(r->width, w) : std::min(r->width, w);
            r->height = limit == s_min ? std::max(r->height, h) : std::min(r->height, h);
        }
        if (v)
            sysmem_freeptr(v);
    }
    if (field(b) && !b->b_growboth) {
        Measure m = measure(b, r->width, r->height);
        if (m.minwidth > r->width) {
            r->width = m.minwidth;
            m = measure(b, r->width, r->height);
        }
        r->height = std::max(m.height, m.minheight);
    }
    return 0;
}

void jbox_reline(t_jbox *b, symbol *which, long n)
{
    t_textfield *tf = field(b);
    if (!tf || object_attr_getlong(tf, _sym_useellipsis))
        return;
    t_rect r = rect_of(b, which);
    const double w0 = r.width;
    Measure m = measure(b, w0, r.height);
    double h = std::max(r.height, m.minheight);
    const long want = n ? n : 1;
    if (m.lines == want || m.lines == 0) {
        if (m.width > w0)
            set_rect(b, which, {r.x, r.y, m.width, h});
        return;
    }
    if (!n) {
        if (m.lines == 2) {
            Measure wider = measure(b, 1.2 * w0, h);
            if (wider.lines != 2)
                set_rect(b, which, {r.x, r.y, 1.2 * w0, h});
        }
        return;
    }
    // The widths tried go from the start in steps of 2 (wider when there
    // are too many lines, narrower when too few) and stop past the widest a
    // search may try, or at the first below the text's least width. Lines
    // only drop as the width grows, so the first width of the wanted count
    // is found by halving that run: a measure lays the whole text out, and
    // a long text measured at every step kept the program from answering
    // for minutes.
    const double start = std::max(m.minwidth, w0);
    const bool widen = m.lines > want;
    const double step = widen ? 2 : -2;
    const double least = m.minwidth;
    long last = 0;  // the steps of the run: 1 .. last
    while (true) {
        const double before = start + step * (double)last;
        if (!(before <= kMaxRelineWidth && before > 0))
            break;
        ++last;
        if (!widen && least > before + step)
            break;
    }
    auto width_at = [&](long k) { return start + step * (double)k; };
    // The first step whose line count has reached the wanted one.
    auto reached = [&](const Measure &at) { return widen ? at.lines <= want : at.lines >= want; };
    long lo = 1, hi = last + 1;
    // Most often no width of the run will do (a long text on one line):
    // the run's end tells so at once.
    if (last > 0 && !reached(measure(b, width_at(last), h)))
        lo = hi;
    while (lo < hi) {
        const long mid = lo + (hi - lo) / 2;
        if (reached(measure(b, width_at(mid), h)))
            hi = mid;
        else
            lo = mid + 1;
    }
    double width = start;
    if (lo <= last) {
        Measure at = measure(b, width_at(lo), h);
        if (at.lines == want) {
            width = width_at(lo);
            m = at;
        }
    }
    if (width == start)
        m = measure(b, width, h);
    set_rect(b, which, {r.x, r.y, width, m.height});
    tell(b, "textchanged");
}

void jbox_bfixwidth(t_jbox *b, symbol *which)
{
    t_textfield *tf = field(b);
    if (!tf)
        return;
    if (which != _sym_patching_rect) {
        which = _sym_presentation_rect;
        t_rect pr = rect_of(b, which);
        if (!b->b_presentation && (pr.width <= 0 || pr.height <= 0))
            return;
    }
    const char *text = jbox_get_text(&b->b_ob);
    if (!text || !*text)
        return;
    t_rect r = rect_of(b, which);
    Measure m = measure(b, kFixWidthWithoutView, r.height);
    double height = std::max(r.height, m.minheight);
    double width = std::max(m.width + 2, jbox_iowidth(&b->b_ob));
    set_rect(b, which, {r.x, r.y, width, height});
    tell(b, "textchanged");
}

namespace {

// The rectangles a font change resizes.
std::vector<symbol *> shaped_rects(t_jbox *b)
{
    std::vector<symbol *> which = {_sym_patching_rect};
    if (b->b_presentation)
        which.push_back(_sym_presentation_rect);
    return which;
}

}  // namespace

jbox_textshape jbox_measureshape(t_jbox *b)
{
    jbox_textshape shape;
    if (!b || !field(b) || (b->b_boxstate & JBOX_STATE_LAYOUTPENDING))
        return shape;
    std::vector<symbol *> which = shaped_rects(b);
    for (size_t i = 0; i < which.size(); i++)
        msg_measuretext(b, which[i], &shape.lines[i], &shape.ratio[i]);
    shape.measured = true;
    return shape;
}

// The text takes its old number of lines again, and the width grows or
// shrinks with what the text needs, so that a larger font grows the box
// rather than clipping its text.
void jbox_keepshape(t_jbox *b, const jbox_textshape &shape)
{
    if (!shape.measured || !field(b))
        return;
    std::vector<symbol *> which = shaped_rects(b);
    for (size_t i = 0; i < which.size(); i++) {
        if (shape.lines[i] > 0)
            jbox_reline(b, which[i], shape.lines[i]);
        t_rect r = rect_of(b, which[i]);
        Measure m = measure(b, r.width, r.height);
        if (shape.ratio[i] > 0)
            r.width = std::ceil(m.width / shape.ratio[i]);
        set_rect(b, which[i], r);
    }
    tell(b, "textchanged");
}

namespace {

// fixwidth, linecount, presentation_linecount as the dictionary gave them.
bool kept_textinfo(t_jbox *b, long out[3])
{
    if (!b->b_textinfo)
        return false;
    out[0] = (b->b_textinfo & 2) ? 1 : 0;
    out[1] = b->b_textinfo_linecount;
    out[2] = b->b_textinfo_presentation_linecount;
    return true;
}

int32_t count_of(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

}  // namespace

// Three integers a box holds until its first layout: plain fields, not an
// attribute of its own, which would cost the box a table, an attribute
// object and its attributes for every box loaded.
void jbox_keeptextinfo(t_jbox *b, t_dictionary *d)
{
    int64_t v[3] = {0, 1, 1};
    dictionary_getlong(d, _sym_fixwidth, &v[0]);
    dictionary_getlong(d, _sym_linecount, &v[1]);
    dictionary_getlong(d, _sym_presentation_linecount, &v[2]);
    b->b_textinfo = v[0] ? 3 : 1;
    b->b_textinfo_linecount = count_of(v[1]);
    b->b_textinfo_presentation_linecount = count_of(v[2]);
}

// Until the box is first laid out in a view its text has no lines of its
// own: the counts it was loaded with stand.
long jbox_linecount(t_jbox *b, symbol *which)
{
    if (!jbox_hastextfield(b))
        return 0;
    long kept[3];
    if ((b->b_boxstate & JBOX_STATE_LAYOUTPENDING) && kept_textinfo(b, kept))
        return which == _sym_patching_rect ? kept[1] : kept[2];
    t_rect r = rect_of(b, which);
    if (r.width <= 0 || r.height <= 0)
        return 0;
    return measure(b, r.width, r.height).lines;
}

void jbox_firstlayout(t_jbox *b)
{
    if (!b || !(b->b_boxstate & JBOX_STATE_LAYOUTPENDING))
        return;
    long kept[3] = {0, 0, 0};
    const bool had = kept_textinfo(b, kept);
    b->b_boxstate &= ~JBOX_STATE_LAYOUTPENDING;
    b->b_textinfo = 0;
    if (had && field(b)) {
        if (kept[0])
            jbox_bfixwidth(b, _sym_patching_rect);
        symbol *cls = object_classname(&b->b_ob);
        if (cls == _sym_newobj || cls == _sym_comment || cls == _sym_message) {
            if (!b->b_growboth && kept[1] >= 1)
                jbox_reline(b, _sym_patching_rect, kept[1]);
            if (b->b_presentation && kept[2] >= 1)
                jbox_reline(b, _sym_presentation_rect, kept[2]);
        }
    }
    // Now the size check runs: the object's limits apply to what was loaded.
    jbox_validaterects(&b->b_ob);
}

void jbox_addtextmessages(kivclass *c, long flags)
{
    if (flags & JBOX_TEXTFIELD) {
        class_addmethod(c, as_method(msg_measuretext), "measuretext", ATOM_CANT, 0);
        class_addmethod(c, as_method(msg_reline), "reline", ATOM_CANT, 0);
        class_addmethod(c, as_method(msg_settext), "settext", ATOM_SYM, 0);
    }
    if ((flags & JBOX_TEXTFIELD) && (flags & JBOX_FIXWIDTH))
        class_addmethod(c, as_method(msg_bfixwidth), "bfixwidth", ATOM_GIMME, 0);
}

// ---- Refilling the text field from the box's atoms ----

namespace {

// Object boxes read their text with the options that keep commas and
// semicolons as ordinary characters; other boxes with none.
constexpr long kNewobjTextOptions = 3;

enum class Guard { none, scheduler, mutex };

void updatetextfield(object *box, Guard guard, t_systhread_mutex mutex)
{
    t_jbox *b = jbox_cast(box);
    if (!b || !b->b_boxatoms || !field(b))
        return;
    t_handle h = sysmem_newhandle(0);
    if (!h)
        return;
    long length = 0;
    // Objects change their atoms on the scheduler thread: the conversion
    // holds what guards them there.
    if (guard == Guard::mutex)
        systhread_mutex_lock(mutex);
    else if (guard == Guard::scheduler)
        critical_enter(0);
    long err = atombuf_totext_flags((t_atombuf *)b->b_boxatoms, h, &length,
                                    b->b_newobjtext ? kNewobjTextOptions : 0);
    if (guard == Guard::mutex)
        systhread_mutex_unlock(mutex);
    else if (guard == Guard::scheduler)
        critical_exit(0);
    if (err == 0) {
        std::string text(*h, (size_t)length);
        textfield_settext(field(b), text.c_str());
    }
    sysmem_freehandle(h);
}

}  // namespace

KIV_EXPORT void jbox_updatetextfield(object *box) { updatetextfield(box, Guard::none, nullptr); }

KIV_EXPORT void jbox_updatetextfield_safe(object *box, long lock)
{
    updatetextfield(box, lock ? Guard::scheduler : Guard::none, nullptr);
}

KIV_EXPORT void jbox_updatetextfield_lockmutex(object *box, void *mutex)
{
    updatetextfield(box, mutex ? Guard::mutex : Guard::scheduler, (t_systhread_mutex)mutex);
}
