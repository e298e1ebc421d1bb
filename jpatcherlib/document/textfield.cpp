// The box text field: the text of a box in a buffer that only grows, its
// drawing attributes and editor flags, a cached measurement (valid from one
// measurement until the text, a buffer handed out, the margins, wrapping or
// justification change), the layout that paints it, and the announcements
// to the box and its patcher. The field's notifications come back to it, so
// its own "notify" hears when one of its attributes is set. Main thread.

#include "kiv/textfield.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictbinary.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "core/internal/callcast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

struct _textfield {
    object ob;
    object *owner;
    char *text;         // UTF-8, zero-terminated; capacity + 1 bytes; owned
    uint64_t capacity;  // characters the buffer holds without its terminator
    double textcolor[4];
    double bgcolor[4];      // behind the text; transparent black until set
    double textmargins[4];  // left, top, right, bottom
    symbol *emptytext;
    object *editview;
    t_jfont *cached_font;  // null: no valid measurement
    double cached_wrapwidth;
    double cached_width, cached_height;
    long cached_numlines;
    double cached_minwidth, cached_minheight;
    char editwhenunlocked, editonclick, selectallonedit, noactivate, readonly, wordwrap,
        useellipsis, autoscroll, wantsreturn, wantstab, autofixwidth, isediting, underline,
        dontsave, visible, ready, justification, ownertextcolor;
    char cached_flag;               // whether the measurement was for a nonzero flag
    void *extension;                // registration and clients
    struct PaintedLayout *painted;  // the layout the last paint drew; owned, may be null
};

namespace {

constexpr uint64_t kFirstCapacity = 31;
constexpr double kNoWrap = 1000000000.0;

// What a box can show of its text: the lines its height holds and one
// more, each of no more characters than its width holds at an eighth of the
// font's height a character (narrower than any face draws its letters), and
// the line's break. Laying out more only finds glyphs outside the box, and
// a document's text may be hundreds of thousands of characters long.
size_t shown_length(const char *text, t_jfont *font, double width, double height, bool wrap)
{
    double emw = 0, emh = 0;
    jfont_get_em_dimensions(font, &emw, &emh);
    const double line = std::max(emh, 1.0);
    const double lines = wrap ? std::floor(std::max(height, 0.0) / line) + 2 : 1;
    const double perline = std::floor(std::max(width, 0.0) / (line / 8)) + 2;
    const double most = std::min(lines * perline, 1e9);
    size_t characters = 0, at = 0;
    for (; text[at]; ++at)
        if (((unsigned char)text[at] & 0xC0) != 0x80 && (double)++characters > most)
            break;
    return at;
}

}  // namespace

// The text layout a field's last paint drew and what it was laid out from:
// a paint of the same text in the same font and rectangle draws it again.
struct PaintedLayout {
    std::string text;
    t_jfont *font = nullptr;  // a reference
    double width = 0, height = 0;
    long justification = 0, flags = 0;
    t_jtextlayout *layout = nullptr;
    ~PaintedLayout()
    {
        jtextlayout_destroy(layout);
        jfont_destroy(font);
    }
};

namespace {
// Buffers larger than this are refused rather than allocated.
constexpr uint64_t kMaxCapacity = (uint64_t)1 << 40;

kivclass *g_textfield_class = nullptr;

// The text a "frozen_text" object of the owner gives, or null.
const char *frozen_text(t_textfield *x)
{
    if (!x->owner)
        return nullptr;
    auto *frozen = (object *)object_attr_getobj(x->owner, _sym_frozen_text);
    if (!frozen || !my_object_getmethod(frozen, _sym_getptr))
        return nullptr;
    return (const char *)object_method(frozen, _sym_getptr);
}

// Replaces the buffer by one of capacity + 1 bytes holding as much of the
// text as fits, always terminated; the former buffer stays on failure.
long regrow(t_textfield *x, uint64_t capacity)
{
    if (capacity > kMaxCapacity)
        return KIV_ERR_GENERIC;
    char *grown = (char *)sysmem_newptr((t_ptr_size)(capacity + 1));
    if (!grown)
        return KIV_ERR_GENERIC;
    size_t keep = strlen(x->text);
    if (keep > capacity)
        keep = (size_t)capacity;
    memcpy(grown, x->text, keep);
    grown[keep] = 0;
    sysmem_freeptr(x->text);
    x->text = grown;
    x->capacity = capacity;
    return 0;
}

void announce(t_textfield *x) { textfield_notifytextchanged(x); }

// A text that lies in the field's own buffer (a caller passing back what
// getptr gave) is copied first: growing frees that buffer, and copying it
// onto itself overlaps.
bool inside_buffer(const t_textfield *x, const char *text)
{
    const auto at = (uintptr_t)text, start = (uintptr_t)x->text;
    return at >= start && at <= start + x->capacity;
}

}  // namespace

// ---- Creation and freeing ----

KIV_EXPORT t_textfield *textfield_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv)) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    char *text = (char *)sysmem_newptrclear(kFirstCapacity + 1);
    if (!text) {
        error("textfield_new: can't allocate text buffer.");
        return nullptr;
    }
    if (!g_textfield_class)
        textfield_initclass();
    auto *x = g_textfield_class ? (t_textfield *)object_alloc(g_textfield_class) : nullptr;
    if (!x) {
        sysmem_freeptr(text);
        return nullptr;
    }
    x->owner = (object *)atom_getobj(argv);
    x->text = text;
    x->capacity = kFirstCapacity;
    const double black[4] = {0, 0, 0, 1}, margins[4] = {4, 3, 4, 3};
    memcpy(x->textcolor, black, sizeof black);
    memcpy(x->textmargins, margins, sizeof margins);
    memset(x->bgcolor, 0, sizeof x->bgcolor);
    x->emptytext = _sym_nothing;
    x->editview = nullptr;
    x->cached_font = nullptr;
    x->cached_wrapwidth = x->cached_width = x->cached_height = 0;
    x->cached_numlines = 0;
    x->cached_minwidth = x->cached_minheight = 0;
    x->painted = nullptr;
    x->editwhenunlocked = 0;
    x->editonclick = 1;
    x->selectallonedit = 1;
    x->noactivate = 0;
    x->readonly = 0;
    x->wordwrap = 1;
    x->useellipsis = 0;
    x->autoscroll = 0;
    x->wantsreturn = 1;
    x->wantstab = 0;
    x->autofixwidth = 0;
    x->isediting = 0;
    x->underline = 0;
    x->dontsave = 0;
    x->visible = 1;
    x->ready = 0;
    x->justification = 1;
    x->ownertextcolor = 0;
    // Told directly rather than as its own registered client: registering
    // every box's field costs a name, a registry record and two tables.
    object_obex_autostimulate_set(x, 1);
    if (argc > 1 && atomisdictionary(argv + 1)) {
        const char *saved = nullptr;
        if (dictionary_getstring((t_dictionary *)atom_getobj(argv + 1), _sym_text, &saved) == 0 &&
            saved)
            textfield_settext(x, saved);
    }
    return x;
}

KIV_EXPORT void textfield_free(t_textfield *x)
{
    if (!x)
        return;
    textfield_clearlayoutcache(x);
    delete x->painted;
    x->painted = nullptr;
    sysmem_freeptr(x->text);
    x->text = nullptr;
}

// ---- The text ----

KIV_EXPORT long textfield_settext(t_textfield *x, const char *text)
{
    if (!x || !text)
        return KIV_ERR_GENERIC;
    if (inside_buffer(x, text)) {
        const std::string copy = text;
        return textfield_settext(x, copy.c_str());
    }
    if (strcmp(x->text, text) == 0)
        return 0;
    const size_t length = strlen(text);
    if (length > x->capacity) {
        char *grown = length < kMaxCapacity ? (char *)sysmem_newptr(length + 1) : nullptr;
        if (!grown) {
            error("textfield_settext: out of memory\n");
            return KIV_ERR_OUT_OF_MEM;
        }
        sysmem_freeptr(x->text);
        x->text = grown;
        x->capacity = length;
    }
    memcpy(x->text, text, length + 1);
    announce(x);
    return 0;
}

namespace {

// Appends the text, or inserts it in front, growing the buffer to exactly
// the joined length when it must.
long join_text(t_textfield *x, const char *text, bool in_front)
{
    if (!x || !text)
        return KIV_ERR_GENERIC;
    if (inside_buffer(x, text)) {
        const std::string copy = text;
        return join_text(x, copy.c_str(), in_front);
    }
    const size_t have = strlen(x->text), add = strlen(text);
    if (have + add > x->capacity)
        if (long err = textfield_resizetextbuffer_huge(x, have + add))
            return err;
    if (in_front) {
        memmove(x->text + add, x->text, have + 1);
        memcpy(x->text, text, add);
    } else {
        memcpy(x->text + have, text, add + 1);
    }
    announce(x);
    return 0;
}

}  // namespace

KIV_EXPORT long textfield_appendtext(t_textfield *x, const char *text)
{
    return join_text(x, text, false);
}

KIV_EXPORT long textfield_prependtext(t_textfield *x, const char *text)
{
    return join_text(x, text, true);
}

KIV_EXPORT long textfield_resizetextbuffer_huge(t_textfield *x, uint64_t capacity)
{
    if (!x)
        return KIV_ERR_GENERIC;
    return regrow(x, capacity);
}

KIV_EXPORT long textfield_resizetextbuffer(t_textfield *x, long capacity)
{
    if (!x || capacity < 0)
        return KIV_ERR_GENERIC;
    return textfield_resizetextbuffer_huge(x, (uint64_t)capacity);
}

KIV_EXPORT long textfield_gettextptr(t_textfield *x, char **text, uint64_t *capacity)
{
    if (!x || !text)
        return KIV_ERR_GENERIC;
    textfield_clearlayoutcache(x);  // the caller may write into the buffer
    *text = x->text;
    if (capacity)
        *capacity = x->capacity;
    return 0;
}

KIV_EXPORT char *textfield_getptr(t_textfield *x)
{
    if (!x)
        return nullptr;
    textfield_clearlayoutcache(x);
    return x->text;
}

KIV_EXPORT char *textfield_getptr_forview(t_textfield *x, object *view)
{
    if (x && view && !patcherview_get_locked(view))
        if (const char *frozen = frozen_text(x))
            return (char *)frozen;
    return textfield_getptr(x);
}

KIV_EXPORT void textfield_seteditview(t_textfield *x, object *view)
{
    if (!x)
        return;
    // While editing, an empty last line is measured too: opening or
    // closing an editor changes the measurement.
    if ((x->isediting != 0) != (view != nullptr))
        textfield_clearlayoutcache(x);
    x->editview = view;
    x->isediting = view ? 1 : 0;
}

KIV_EXPORT void textfield_clearlayoutcache(t_textfield *x)
{
    if (x && x->cached_font) {
        jfont_destroy(x->cached_font);
        x->cached_font = nullptr;
    }
}

KIV_EXPORT void textfield_notifytextchanged(t_textfield *x)
{
    if (!x)
        return;
    textfield_clearlayoutcache(x);
    if (!x->ready)
        return;
    if (object *patcher = jbox_get_patcher(x->owner)) {
        jbox_validaterects(x->owner);
        jpatcher_boxnotify(patcher, x->owner, _sym_textchanged);
    }
    if (x->owner)
        object_method(x->owner, _sym_textchanged);
}

KIV_EXPORT void textfield_notify(t_textfield *x, symbol *, symbol *message, void *sender,
                                 void *data)
{
    if (!x)
        return;
    if (!x->ready) {
        textfield_clearlayoutcache(x);
        return;
    }
    if (message != _sym_attr_modified || sender != x || !data)
        return;
    auto *name = (symbol *)object_method(data, _sym_getname);
    if (!name)
        return;
    object *patcher = jbox_get_patcher(x->owner);
    if (!patcher) {
        error("textfield_notify: no patcher.");
        return;
    }
    static const char *const kLayout[] = {"textmargins", "wordwrap", "useellipsis",
                                          "justification"};
    static const char *const kLook[] = {"textcolor",   "noactivate", "readonly",  "autoscroll",
                                        "wantsreturn", "wantstab",   "underline", "editonclick"};
    for (const char *n : kLayout)
        if (!strcmp(name->name, n)) {
            textfield_clearlayoutcache(x);
            jpatcher_boxnotify(patcher, x->owner, name);
            return;
        }
    for (const char *n : kLook)
        if (!strcmp(name->name, n)) {
            jpatcher_boxnotify(patcher, x->owner, name);
            return;
        }
}

// ---- Measuring, layout and painting ----

KIV_EXPORT t_jfont *textfield_createfont(t_textfield *x)
{
    if (!x)
        return nullptr;
    t_jfont *font = jbox_createfont(x->owner);
    if (font && x->underline)
        jfont_set_underline(font, 1);
    return font;
}

KIV_EXPORT void textfield_getlayoutinfo(t_textfield *x, long flag, double *width, double *height,
                                        long *numlines, double *minwidth, double *minheight)
{
    if (!x || !width || !height)
        return;
    t_jfont *font = textfield_createfont(x);
    if (!font)
        return;
    std::string text = x->text;
    if (const char *frozen = frozen_text(x); frozen && strlen(frozen) > text.size()) {
        text = frozen;
        textfield_clearlayoutcache(x);
    }
    // While editing, an empty last line still takes its height.
    if (x->isediting && !text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text += 'M';
    double emw = 0, emh = 0;
    jfont_get_em_dimensions(font, &emw, &emh);
    const double em_width = std::ceil(emw - 0.0001), em_height = std::ceil(emh - 0.0001);
    if (*width < em_width)
        *width = em_width;
    if (*height < em_height)
        *height = em_height;
    const double *m = x->textmargins;
    const double wrap = x->wordwrap ? *width - m[0] - m[2] : kNoWrap;
    if (x->cached_font && (flag != 0) == (x->cached_flag != 0) &&
        jfont_isequalto(font, x->cached_font) && wrap == x->cached_wrapwidth) {
        jfont_destroy(font);
    } else {
        textfield_clearlayoutcache(x);
        double w = 0, h = 0;
        long lines = 0;
        jfont_text_measuretext_wrapped(font, text.c_str(), wrap, flag, &w, &h, &lines);
        x->cached_width = std::ceil(w - 0.0001) + m[0] + m[2];
        x->cached_height = std::ceil(h - 0.0001) + m[1] + m[3];
        x->cached_numlines = lines;
        x->cached_minwidth = em_width + m[0] + m[2];
        x->cached_minheight = em_height + m[1] + m[3];
        x->cached_wrapwidth = wrap;
        x->cached_flag = flag != 0;
        x->cached_font = font;
    }
    *width = x->cached_width;
    *height = x->cached_height;
    if (numlines)
        *numlines = x->cached_numlines;
    if (minwidth)
        *minwidth = x->cached_minwidth;
    if (minheight)
        *minheight = x->cached_minheight;
}

namespace {

// What a layout of the field for the view is made from; false when the
// view has no context or the font cannot be made.
struct LayoutInput {
    const char *text = "";
    size_t length = 0;        // of text, what the box can show
    t_jfont *font = nullptr;  // owned by the caller
    double width = 0, height = 0;
    long justification = 0, flags = 0;
};

bool layout_input(t_textfield *x, object *view, LayoutInput &in)
{
    const char *text = nullptr;
    if (x->owner && my_object_getmethod(x->owner, _sym_getptr_forview))
        text = (const char *)object_method(x->owner, _sym_getptr_forview, x, view);
    else
        text = textfield_getptr_forview(x, view);
    if (!text || !*text)
        text = x->emptytext ? x->emptytext->name : "";
    in.font = textfield_createfont(x);
    if (!in.font)
        return false;
    t_rect r = {0, 0, 0, 0};
    if (object_attr_getchar(x->owner, _sym_presentation))
        jbox_get_rect_for_view(x->owner, view, &r);
    else
        jbox_get_patching_rect(x->owner, &r);
    const double *m = x->textmargins;
    in.flags = x->useellipsis ? JGRAPHICS_TEXTLAYOUT_USEELLIPSIS : 0;
    if (!x->wordwrap)
        in.flags |= JGRAPHICS_TEXTLAYOUT_NOWRAP;
    in.width = r.width - m[0] - m[2];
    in.height = r.height - m[1] - m[3];
    in.justification = x->justification;
    in.text = text;
    in.length = shown_length(text, in.font, in.width, in.height, x->wordwrap != 0);
    return true;
}

void lay_out(t_jtextlayout *tl, const LayoutInput &in)
{
    const std::string shown(in.text, in.length);
    jtextlayout_set(tl, shown.c_str(), in.font, 0, 0, in.width, in.height, in.justification,
                    in.flags);
}

bool same_input(const PaintedLayout &p, const LayoutInput &in)
{
    return p.layout && p.width == in.width && p.height == in.height &&
           p.justification == in.justification && p.flags == in.flags &&
           jfont_isequalto(p.font, in.font) && p.text.size() == in.length &&
           memcmp(p.text.data(), in.text, in.length) == 0;
}

}  // namespace

KIV_EXPORT long textfield_newtextlayout(t_textfield *x, object *view, t_jtextlayout **layout)
{
    if (!x || !layout)
        return KIV_ERR_GENERIC;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_jtextlayout *tl = jtextlayout_withbgcolor(g, nullptr);
    LayoutInput in;
    if (!tl || !layout_input(x, view, in)) {
        jfont_destroy(in.font);
        *layout = tl;
        return KIV_ERR_GENERIC;
    }
    lay_out(tl, in);
    jfont_destroy(in.font);
    *layout = tl;
    return 0;
}

KIV_EXPORT void textfield_paint(t_textfield *x, object *view)
{
    if (!x || view == x->editview)
        return;
    t_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return;
    LayoutInput in;
    if (!layout_input(x, view, in)) {
        jfont_destroy(in.font);
        return;
    }
    // Repaints of an unchanged box (scrolling, a cord drawn over it) draw
    // the glyphs laid out before.
    if (!x->painted || !same_input(*x->painted, in)) {
        delete x->painted;
        x->painted = nullptr;
        t_jtextlayout *tl = jtextlayout_withbgcolor(g, nullptr);
        if (!tl) {
            jfont_destroy(in.font);
            return;
        }
        lay_out(tl, in);
        auto *made = new (std::nothrow) PaintedLayout;
        if (!made) {
            jtextlayout_destroy(tl);
            jfont_destroy(in.font);
            return;
        }
        made->text.assign(in.text, in.length);
        made->font = jfont_reference(in.font);
        made->width = in.width;
        made->height = in.height;
        made->justification = in.justification;
        made->flags = in.flags;
        made->layout = tl;
        x->painted = made;
    }
    jfont_destroy(in.font);
    t_jrgba color = {0.5, 0.5, 0.5, 1};
    double owned[4];
    if (x->text[0] && object_attr_getdouble_array(x->owner, _sym_textcolor, 4, owned) == 4)
        color = {owned[0], owned[1], owned[2], owned[3]};
    else if (x->text[0])
        color = {0, 0, 0, 1};
    jtextlayout_settextcolor(x->painted->layout, &color);
    jtextlayout_draw(x->painted->layout, g);
}

KIV_EXPORT void textfield_appendtodictionary(t_textfield *x, t_dictionary *d)
{
    if (x && d)
        dictionary_appendstring(d, _sym_text, x->text);
}

// ---- The class ----

namespace {

struct CharAttr {
    const char *name;
    long offset;
    long flags;
};

#define TF_CHAR(field, flags)                                                                      \
    {                                                                                              \
#field, (long)offsetof(t_textfield, field), flags                                          \
    }
const CharAttr kCharAttrs[] = {
    TF_CHAR(ready, 514),         TF_CHAR(editwhenunlocked, 0), TF_CHAR(editonclick, 0),
    TF_CHAR(selectallonedit, 0), TF_CHAR(noactivate, 0),       TF_CHAR(readonly, 0),
    TF_CHAR(wordwrap, 0),        TF_CHAR(useellipsis, 0),      TF_CHAR(autoscroll, 0),
    TF_CHAR(wantsreturn, 0),     TF_CHAR(wantstab, 0),         TF_CHAR(autofixwidth, 0),
    TF_CHAR(isediting, 0),       TF_CHAR(dontsave, 0),         TF_CHAR(visible, 0),
    TF_CHAR(underline, 0),       TF_CHAR(justification, 0),    TF_CHAR(ownertextcolor, 0),
};
#undef TF_CHAR

void add_attr(kivclass *c, t_attr *a)
{
    if (a)
        class_addattr(c, (object *)a);
}

}  // namespace

KIV_EXPORT void textfield_initclass(void)
{
    if (g_textfield_class)
        return;
    kivclass *c = class_new("textfield", as_method(textfield_new), as_method(textfield_free),
                            (long)sizeof(t_textfield), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_obexoffset_set(c, (long)offsetof(t_textfield, extension));
    const class_methodentry methods[] = {
        {"settext", as_method(textfield_settext), ATOM_CANT},
        {"appendtext", as_method(textfield_appendtext), ATOM_CANT},
        {"prependtext", as_method(textfield_prependtext), ATOM_CANT},
        {"gettextptr", as_method(textfield_gettextptr), ATOM_CANT},
        {"getptr", as_method(textfield_getptr), ATOM_CANT},
        {"getptr_forview", as_method(textfield_getptr_forview), ATOM_CANT},
        {"resizetextbuffer", as_method(textfield_resizetextbuffer), ATOM_CANT},
        {"seteditview", as_method(textfield_seteditview), ATOM_CANT},
        {"textchanged", as_method(textfield_notifytextchanged), ATOM_CANT},
        {"notify", as_method(textfield_notify), ATOM_CANT},
        {"getlayoutinfo", as_method(textfield_getlayoutinfo), ATOM_CANT},
        {"newtextlayout", as_method(textfield_newtextlayout), ATOM_CANT},
        {"createfont", as_method(textfield_createfont), ATOM_CANT},
        {"paint", as_method(textfield_paint), ATOM_CANT},
        {"appendtodictionary", as_method(textfield_appendtodictionary), ATOM_CANT},
    };
    class_addmethods(c, methods);
    symbol *s_object = _sym_object, *s_float64 = _sym_float64, *s_char = _sym_char,
           *s_symbol = _sym_symbol;
    add_attr(c, attr_offset_new("owner", s_object, ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET, nullptr,
                                nullptr, (long)offsetof(t_textfield, owner)));
    add_attr(c, attr_offset_array_new("textcolor", s_float64, 4, 0, nullptr, nullptr, 0,
                                      (long)offsetof(t_textfield, textcolor)));
    add_attr(c, attr_offset_array_new("bgcolor", s_float64, 4, 0, nullptr, nullptr, 0,
                                      (long)offsetof(t_textfield, bgcolor)));
    add_attr(c, attr_offset_array_new("textmargins", s_float64, 4, 0, nullptr, nullptr, 0,
                                      (long)offsetof(t_textfield, textmargins)));
    add_attr(c, attr_offset_new("editview", s_object, ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET,
                                nullptr, nullptr, (long)offsetof(t_textfield, editview)));
    add_attr(c, attr_offset_new("emptytext", s_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_textfield, emptytext)));
    for (const CharAttr &a : kCharAttrs)
        add_attr(c, attr_offset_new(a.name, s_char, a.flags, nullptr, nullptr, a.offset));
    class_register(_sym_nobox, c);
    g_textfield_class = c;
}
