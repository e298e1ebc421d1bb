// The message box ("message"): its text is message text. A bang, or any
// value arriving at its inlet, sends the text out of its outlet with $1 ...
// replaced by the incoming atoms; a segment after ";" goes to the receiver
// its first symbol names. "set" replaces the text without sending. The text
// is kept as a message buffer, which is what the box is saved as, beside its
// ready form (core/internal/files.h) when it is one plain message. Main
// thread or the box's scheduler.

#include "internals/ui/message.h"
#include "internals/ui/uiclass.h"
#include "kiv/commonsyms.h"

#include "core/internal/files.h"

#include "internals/control/ctlsupport.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatchline.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"
#include "kiv/textfield.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/quickref.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct t_message {
    t_jbox box;  // untouched (zero) unless the message stands in a patcher
    outlet *out;
    t_binbuf *text;
    msgform *form;  // null: the text is not one plain message
    char inbox;
    t_jrgba bgcolor;
};

kivclass *g_message_class;

// Every change of the text the box makes itself goes through here.
void message_compile(t_message *x)
{
    msgform_free(x->form);
    x->form = msgform_new(x->text);
}

// Evaluates the text with the atoms as its dollar arguments, for a text
// without a ready form or whose form no longer matches it (changed through
// the buffer handed out for saving), which is made again first. The
// evaluation buffer is sized to the text (no message in it is longer), so
// boxes that trigger one another nest as deep as their messages allow
// rather than a fixed frame per box.
__attribute__((noinline)) void message_send_text(t_message *x, long argc, atom *argv)
{
    if (x->form) {
        message_compile(x);
        if (x->form) {
            msgform_send_sized(x->form, argc, argv, x->out);
            return;
        }
    }
    long count = x->text ? (long)x->text->count : 0;
    if (count > 0)
        binbuf_eval_dynamic(x->text, (short)(argc > 32767 ? 32767 : argc), argv, x->out, count);
}

// The send of a text whose form is not known to match it as it stands
// (some buffer changed since it last matched): the bytes are compared, and
// it goes from its form or through the evaluation.
__attribute__((noinline)) void message_send_checked(t_message *x, long argc, atom *argv)
{
    if (x->form && msgform_recheck(x->form, x->text)) {
        msgform_send_sized(x->form, argc, argv, x->out);
        return;
    }
    message_send_text(x, argc, argv);
}

// Sends the text with the atoms as its dollar arguments; the first message
// goes out of the outlet. A plain message whose text is as it was goes from
// its ready form, here, with no call in between; whatever else is asked
// apart, so this way keeps nothing across a call but the form's atoms.
__attribute__((always_inline)) inline void message_send(t_message *x, long argc, atom *argv)
{
    msgform *f = x->form;
    if (__builtin_expect(msgform_current(f), 1)) {
        msgform_send(f, argc, argv, x->out);
        return;
    }
    message_send_checked(x, argc, argv);
}

void message_bang(t_message *x) { message_send(x, 0, nullptr); }
void message_int(t_message *x, int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    message_send(x, 1, &a);
}
void message_float(t_message *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    message_send(x, 1, &a);
}
void message_list(t_message *x, symbol *, long argc, atom *argv) { message_send(x, argc, argv); }
// A message of any other selector: the selector is $1, its atoms follow.
// Short messages are gathered on the stack: no allocation per message.
void message_anything(t_message *x, symbol *s, long argc, atom *argv)
{
    atom fixed[MSGFORM_MAX];
    std::vector<atom> more;
    atom *all = fixed;
    if (argc + 1 > MSGFORM_MAX) {
        more.resize((size_t)argc + 1);
        all = more.data();
    }
    atom_setsym(&all[0], s);
    for (long k = 0; k < argc; k++)
        all[k + 1] = argv[k];
    message_send(x, argc + 1, all);
}
void message_set(t_message *x, symbol *, long argc, atom *argv)
{
    binbuf_clear(x->text);
    if (argc > 0)
        binbuf_insq(x->text, argc, argv, 1, 0);
    message_compile(x);
    if (!x->inbox)
        return;
    long size = 0;
    char *text = nullptr;
    if (atom_gettext(argc, argv, &size, &text, 0) == 0)
        textfield_settext((t_textfield *)jbox_get_textfield(&x->box.b_ob), text ? text : "");
    sysmem_freeptr(text);
}

// The message a box's text holds.
void message_parse(t_message *x, const char *text)
{
    long length = (long)strlen(text);
    t_handle h = sysmem_newhandle(length);
    if (!h)
        return;
    memcpy(*h, text, (size_t)length);
    binbuf_text(x->text, h, length);
    sysmem_freehandle(h);
}
// Typing ends: the message becomes what was typed.
void message_enter(t_message *x)
{
    const char *text = jbox_get_text(&x->box.b_ob);
    binbuf_clear(x->text);
    if (text && *text)
        message_parse(x, text);
    message_compile(x);
}

// The box's text, for saving.
void *message_getbinbuf(t_message *x) { return x->text; }

// A click in a locked view sends the message, as a bang would.
long message_mousedown(t_message *x, object *, t_pt, long)
{
    message_bang(x);
    return 1;
}

// The rounded grey box of a message, in the colours the box shows now.
void message_paint(t_message *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0 || r.width <= 0 || r.height <= 0)
        return;
    const t_jrgba bg = uiclass::colour(x, _sym_bgcolor, x->bgcolor);
    jgraphics_rectangle_rounded(g, 0.5, 0.5, r.width - 1, r.height - 1, 8, 8);
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_fill_preserve(g);
    jgraphics_set_source_rgba(g, 0.33, 0.33, 0.33, 1);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
    uiclass::paint_text(&x->box.b_ob, view, g);
}

void message_assist(t_message *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "bang Sends Message, set Changes It" : "Message");
}

void *message_new(symbol *, long argc, atom *argv)
{
    t_message *x = (t_message *)object_alloc(g_message_class);
    if (!x)
        return nullptr;
    x->bgcolor = {0.86, 0.86, 0.86, 1.};
    x->text = (t_binbuf *)binbuf_new();
    if (!x->text) {
        object_free(x);
        return nullptr;
    }
    // A patcher makes the box from (patcher, dictionary); anything else is
    // the message's own atoms.
    t_dictionary *d = argc == 2 && atom_gettype(argv) == ATOM_OBJ
                          ? (t_dictionary *)object_dictionaryarg(1, argv + 1)
                          : nullptr;
    if (d) {
        jbox_new(&x->box, JBOX_TEXTFIELD | JBOX_BINBUF | JBOX_DRAWBACKGROUND, argc, argv);
        x->box.b_object = &x->box.b_ob;
        x->inbox = 1;
        // Typed into in an unlocked patcher (a click plays it in a locked
        // one); Return ends the typing. The box grows with what is typed,
        // as an object box does, rather than wrapping a short message.
        if (auto *tf = (t_textfield *)jbox_get_textfield(&x->box.b_ob)) {
            object_attr_setchar(tf, gensym("editwhenunlocked"), 1);
            textfield_set_autofixwidth(tf, 1);
            textfield_set_editonclick(tf, 0);
            textfield_set_wantsreturn(tf, 0);
        }
        if (const char *text = jbox_get_text(&x->box.b_ob); text && *text)
            message_parse(x, text);
    } else {
        // Connections reach a box class through the object it holds.
        x->box.b_object = &x->box.b_ob;
        if (argc > 0)
            binbuf_insq(x->text, argc, argv, 1, 0);
    }
    message_compile(x);
    x->out = (outlet *)outlet_new(x, nullptr);
    if (d) {
        attr_dictionary_process(x, d);
        jbox_ready(&x->box);
    }
    return x;
}

void message_free(t_message *x)
{
    if (x->inbox)
        jbox_free(&x->box);
    if (x->text)
        object_free(x->text);
    msgform_free(x->form);
}

// Completion: while the first word of a message is typed, the popup offers
// the messages that the boxes this one sends to understand, so a selector is
// spelled as its receiver knows it. Speaking the completion protocol makes
// the box its own provider; the popup shows such a provider's names in one
// section.

long message_tokenmode(t_message *x, const char *text, long cursor, long *start)
{
    return jnewobj_tokenmode((object *)x, text, cursor, start);
}

void message_replacenametext(t_message *x, symbol *name, const char *text, long ignored,
                             char **newtext, long *selstart, long *selend)
{
    jnewobj_replacenametext((object *)x, name, text, ignored, newtext, selstart, selend);
}

// The first words of the message lists of every box that outlet 0 reaches,
// sorted and each once, that begin with the typed word.
std::vector<std::string> message_receiver_selectors(t_message *x, const char *word)
{
    std::vector<std::string> out;
    object *patcher = jbox_get_patcher((object *)x);
    if (!patcher)
        return out;
    const size_t n = strlen(word);
    for (object *line = jpatcher_get_firstline(patcher); line;
         line = jpatchline_get_nextline(line)) {
        if (jpatchline_get_box1(line) != (object *)x || jpatchline_get_outletnum(line) != 0)
            continue;
        long count = 0;
        symbol **items = nullptr;
        jbox_quickref_enumerate_messages(jpatchline_get_box2(line), &count, &items, 0);
        for (long i = 0; i < count; i++) {
            const char *t = items[i]->name;
            std::string name(t, strcspn(t, " "));
            if (!name.empty() && name.compare(0, n, word) == 0)
                out.push_back(name);
        }
        sysmem_freeptr(items);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void message_autocompletion_query(t_message *x, const char *text, long type, long *count,
                                  symbol ***names, symbol ***kinds, t_hashtab **history)
{
    if (count)
        *count = 0;
    if (names)
        *names = nullptr;
    if (kinds)
        *kinds = nullptr;
    if (history)
        *history = nullptr;
    // Only names that begin with the word: the other queries fill a section
    // this provider's popup does not show.
    if (type != 0 || !text || !*text || !count || !names)
        return;
    std::vector<std::string> found = message_receiver_selectors(x, text);
    if (found.empty())
        return;
    const long n = (long)found.size();
    *names = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
    if (kinds)
        *kinds = (symbol **)sysmem_newptr(n * (long)sizeof(symbol *));
    if (!*names)
        return;
    for (long i = 0; i < n; i++) {
        (*names)[i] = gensym(found[(size_t)i].c_str());
        if (kinds && *kinds)
            (*kinds)[i] = _sym_message;
    }
    *count = n;
}

void message_nodescription(t_message *, symbol *, long, char **text)
{
    if (text)
        *text = nullptr;
}

void message_nonametext(t_message *, symbol *, symbol *, char **digest, void **icon)
{
    if (digest)
        *digest = nullptr;
    if (icon)
        *icon = nullptr;
}

void message_noinfo(t_message *, symbol *, long *count, void **records)
{
    if (count)
        *count = 0;
    if (records)
        *records = nullptr;
}

}  // namespace

void message_initclass(void)
{
    if (g_message_class)
        return;
    kivclass *c = class_new("message", as_method(message_new), as_method(message_free),
                            sizeof(t_message), nullptr, ATOM_GIMME, 0);
    // The box's own methods first: the message's "set" and "getbinbuf" win.
    jbox_initclass(c, JBOX_TEXTFIELD | JBOX_FONTATTR | JBOX_COLOR);
    class_addmethod(c, as_method(message_bang), "bang", 0);
    class_addmethod(c, as_method(message_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(message_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(message_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, as_method(message_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(message_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, as_method(message_enter), "enter", 0);
    class_addmethod(c, as_method(message_getbinbuf), "getbinbuf", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_mousedown), "mousedown", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_paint), "paint", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_tokenmode), "tokenmode", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_replacenametext), "replacenametext", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_autocompletion_query), "autocompletion_query", ATOM_CANT,
                    0);
    class_addmethod(c, as_method(message_nodescription), "getdescription", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_nonametext), "getnametextandicon", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_noinfo), "getargumentinfo", ATOM_CANT, 0);
    class_addmethod(c, as_method(message_noinfo), "getattributeinfo", ATOM_CANT, 0);
    uiclass::add_attr(c, attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr,
                                               as_method(uiclass::set_colour), 0,
                                               (long)offsetof(t_message, bgcolor)));
    uiclass::add_saved(c, "bgcolor", "Background Color", "rgba");
    uiclass::add_styled(c, "bgcolor", nullptr);
    uiclass::add_styled_fonts(c);
    // The common text colour is a colour the format palette offers.
    class_attr_addattr_parse(c, _sym_textcolor, "style", _sym_symbol, 0, "rgba");
    uiclass::add_styled(c, "textcolor", nullptr);
    class_register(_sym_box, c);
    g_message_class = c;
}
