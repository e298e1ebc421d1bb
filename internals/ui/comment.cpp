// The comment box ("comment"): text that explains a patch. It is typed into
// in an unlocked view and saved as the box's "text"; "set" replaces the
// text from a patch. It sends nothing. It paints its "bgcolor" (clear by
// default) under the text, in the box's font and "textcolor". Main thread.

#include "internals/ui/comment.h"
#include "internals/ui/uiclass.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"

#include <cstddef>
#include <cstdio>

namespace {

struct t_comment {
    t_jbox box;
    t_jrgba bgcolor;
};

kivclass *g_comment_class;

void comment_set(t_comment *x, symbol *, long argc, atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (argc > 0 && atom_gettext(argc, argv, &size, &text, 0) != 0)
        return;
    if (auto *tf = (t_textfield *)jbox_get_textfield(&x->box.b_ob))
        textfield_settext(tf, text ? text : "");
    sysmem_freeptr(text);
    jbox_redraw(&x->box);
}

void comment_paint(t_comment *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    const t_jrgba bg = uiclass::colour(x, _sym_bgcolor, x->bgcolor);
    if (bg.alpha > 0.) {
        jgraphics_set_source_jrgba(g, &bg);
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_fill(g);
    }
    uiclass::paint_text(&x->box.b_ob, view, g);
}

void comment_assist(t_comment *, void *, long, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", "set Changes the Text");
}

void *comment_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_comment *)object_alloc(g_comment_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_TEXTFIELD | JBOX_NODRAWBOX, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->bgcolor = {1., 1., 1., 0.};
    if (auto *tf = (t_textfield *)jbox_get_textfield(&x->box.b_ob)) {
        object_attr_setchar(tf, gensym("editwhenunlocked"), 1);
        textfield_set_wantsreturn(tf, 1);
        // A new comment grows with what is typed and ends as wide as its
        // text, as an object box does; one that comes with its text (from
        // a file, pasted) keeps the width it was given, its lines as laid.
        const char *text = jbox_get_text(&x->box.b_ob);
        if (!text || !*text)
            textfield_set_autofixwidth(tf, 1);
    }
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void comment_free(t_comment *x) { jbox_free(&x->box); }

}  // namespace

void comment_initclass(void)
{
    if (g_comment_class)
        return;
    kivclass *c = class_new("comment", as_method(comment_new), as_method(comment_free),
                            sizeof(t_comment), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    // The box's own methods first: the comment's "set" wins.
    jbox_initclass(c, JBOX_TEXTFIELD | JBOX_FONTATTR | JBOX_FIXWIDTH);
    const class_methodentry messages[] = {
        {"set", as_method(comment_set), ATOM_GIMME},
        {"assist", as_method(comment_assist), ATOM_CANT},
        {"paint", as_method(comment_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    t_attr *bg = attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr,
                                       as_method(uiclass::set_colour), 0,
                                       (long)offsetof(t_comment, bgcolor));
    if (bg && class_addattr(c, (object *)bg) != 0)
        object_free(bg);
    class_attr_addattr_parse(c, _sym_bgcolor, "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, _sym_bgcolor, "style", _sym_symbol, 0, "rgba");
    class_attr_addattr_parse(c, _sym_bgcolor, "label", _sym_symbol, 0, "Background Color");
    // A comment's ground is the style's clear colour, its text the text colour.
    uiclass::add_styled(c, "bgcolor", "clearcolor");
    uiclass::add_styled_fonts(c);
    // The common text colour is a colour the format palette offers.
    class_attr_addattr_parse(c, _sym_textcolor, "style", _sym_symbol, 0, "rgba");
    uiclass::add_styled(c, "textcolor", nullptr);
    class_register(_sym_box, c);
    g_comment_class = c;
}
