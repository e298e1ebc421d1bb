// The "markup" box: styled text with links in the box's tag language, the
// text pane of windows and popups. It keeps the source text, colours, link
// style and the owner's element kinds; each view gets its own component and
// every change lays the text out again into all of them. A clicked link goes
// out of the outlet, to the listener, or, for a ";receiver" target, to the
// object bound to that name; "kiv" only from a page its owner vouches for
// (the program's own pages or a package's installed ones), as its commands
// quit the program and open files and a downloaded text must not reach
// them. Main thread.

#include "jpatcherlib/help/markup.h"

#include "jpatcherlib/help/MarkupComponent.h"
#include "jpatcherlib/reference/atoms_text.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/legacy.h"
#include "kiv/markup.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Keeps a box's source text and style and lays them out into one component for each patcher view.
// Text setters funnel into set_text, which stores the string and runs layout over the components;
// changes to the box's attributes reach layout through markup_notify. For each component,
// markup_layout_into makes a layout object and sends it the sink, the style, the text and then the
// parse, in that order. Clicks come back through markup_action, which picks the listener, the
// outlet or a named receiver. Both classes are set up by markup_initclass, which must run before a
// box is made.
struct t_markup {
    // Stays the first field: the same pointer is used as an object, a t_jbox and a t_markup
    // through plain casts.
    t_jbox box;
    ViewComponents<MarkupComponent> *components;  // owned; one for each view
    void *outlet;
    long border;
    std::string *text;  // owned; null: no text yet
    double textcolor[4], linkcolor[4], bgcolor[4];
    object *listener;
    symbol *listenermessage;
    long justification;
    char linkunderline, linkbold, preservehref, noviewport;
    MarkupElementTable *elements;  // owned
    char trusted;                  // the text is one of the program's or a package's own pages
};

kivclass *g_class = nullptr;

MarkupColour colour_of(const double *c) { return {c[0], c[1], c[2], c[3]}; }

// A box that never had text returns early, so its components are left as they are. Otherwise each
// component gets a parse of its own, because each has its own sink, and relayout follows only when
// its runs are in.
void layout(t_markup *x)
{
    if (!x->text)
        return;
    x->components->forEach([&](MarkupComponent &c) {
        markup_layout_into((object *)x, c.getSink());
        c.getLayout().relayout();
    });
    jbox_redraw(&x->box);
}

std::string text_of(long argc, atom *argv) { return reference_atoms_text(argc, argv); }

void set_text(t_markup *x, const std::string &s)
{
    // The string is made on the first set and reused afterwards. Null therefore means that no text
    // was ever set, while a set to nothing leaves an empty string that is still laid out.
    if (!x->text)
        x->text = new std::string;
    *x->text = s;
    layout(x);
}

void markup_set(t_markup *x, symbol *, long argc, atom *argv) { set_text(x, text_of(argc, argv)); }

void markup_append(t_markup *x, symbol *, long argc, atom *argv)
{
    const std::string t = text_of(argc, argv);
    // Empty input is dropped before a separating space is added, and it causes no new layout.
    if (!t.empty())
        set_text(x, (x->text ? *x->text : std::string()) + " " + t);
}

// The space goes in only when there is old text: prepending "a" to "b" gives "a b", and to nothing
// gives "a". A null pointer counts as an empty string.
void markup_prepend2(t_markup *x, const char *s)
{
    const std::string old = x->text ? *x->text : std::string();
    set_text(x, std::string(s ? s : "") + (old.empty() ? "" : " " + old));
}

void markup_prepend(t_markup *x, symbol *, long argc, atom *argv)
{
    const std::string t = text_of(argc, argv);
    if (!t.empty())
        markup_prepend2(x, t.c_str());
}

void markup_escapedtext(t_markup *, const char *text, char **out)
{
    markup_escapedtext_util(text, out);
}

bool flag_of(const atom *a) { return atom_getlong(a) != 0; }

void markup_define_element(t_markup *x, symbol *, long argc, atom *argv)
{
    // Six atoms are required: tag, format and the flags for link, bold, italic and underline. A
    // seventh, the colour, is optional.
    if (argc < 6) {
        object_error((object *)x, "not enough arguments for define_element");
        return;
    }
    // The table is indexed by tag, so defining a tag again replaces its earlier entry. Text
    // already shown is not laid out again by this message; the new element counts from the next
    // layout.
    MarkupElement e;
    e.tag = atom_getsym(argv)->name;
    e.format = atom_getsym(argv + 1)->name;
    e.link = flag_of(argv + 2);
    e.bold = flag_of(argv + 3);
    e.italic = flag_of(argv + 4);
    e.underline = flag_of(argv + 5);
    if (argc > 6) {
        // Just one atom is read as the colour, so it has to arrive as a single symbol or number;
        // atoms after it are ignored.
        e.colour = markup_parse_colour(text_of(1, argv + 6).c_str());
        // A colour that comes out as zero counts as not given.
        e.hasColour = !e.colour.isZero();
    }
    (*x->elements)[e.tag] = e;
}

void markup_undefine_element(t_markup *x, symbol *tag) { x->elements->erase(tag->name); }

// Only the owner that loaded the text knows where it came from; a document
// cannot send this private message.
void markup_trustedpage(t_markup *x, long on) { x->trusted = on ? 1 : 0; }

void markup_action(t_markup *x, const char *target)
{
    if (!target)
        return;
    // With preservehref the target goes out unparsed: "foo 1 2" stays one symbol instead of
    // becoming three atoms, and a leading semicolon addresses no receiver. The listener's method
    // then gets a C string in place of a count and atoms, so it has to match the flag.
    if (x->preservehref) {
        if (x->listener)
            object_method(x->listener, x->listenermessage, target);
        else
            outlet_anything((outlet *)x->outlet, gensym(target), 0, nullptr);
        return;
    }
    long argc = 0;
    atom *argv = nullptr;
    atom_setparse(&argc, &argv, target);
    if (argc <= 0) {
        sysmem_freeptr(argv);
        return;
    }
    // No leading semicolon means plain output; a listener, when there is one, replaces the outlet
    // instead of adding to it.
    if (argv[0].type != ATOM_SEMI) {
        if (x->listener)
            object_method(x->listener, x->listenermessage, argc, argv);
        else
            outlet_atoms(x->outlet, (short)argc, argv);
    } else if (argc >= 3) {
        // The atoms are the semicolon, the receiver, the message and its arguments: "; foo bar 1
        // 2" has five, so bar goes to foo with 5 - 3 = 2 arguments. Fewer than three atoms, an
        // unbound name or a message that is not a symbol ends in nothing being sent.
        symbol *receiver = atom_getsym(argv + 1);
        if (receiver == _sym_kiv && !x->trusted)
            object_error((object *)x, "link to receiver %s refused", receiver->name);
        else if (object *to = receiver->thing; to && argv[2].type == ATOM_SYM)
            object_method_typed(to, atom_getsym(argv + 2), argc - 3, argv + 3, nullptr);
    }
    // The parsed atoms are released here, after every branch is done with them, so a receiver must
    // copy what it wants to keep.
    sysmem_freeptr(argv);
}

void markup_assist(t_markup *, void *, long io, long index, char *s)
{
    if (io == 1)
        strncpy(s, "Messages to Set or Modify Text", 511);
    else if (index == 0)
        strncpy(s, "Output When Link Clicked", 511);
}

long markup_notify(t_markup *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Only the box's own attribute changes lead to a layout. Every message still goes on to
    // jbox_notify, whose answer is returned.
    if (msg == _sym_attr_modified && sender == x)
        layout(x);
    return jbox_notify(&x->box, s, msg, sender, data);
}

void markup_newpatcherview(t_markup *x, object *view)
{
    if (!view)
        return;
    // The noviewport flag is read only here, so changing it affects views opened later and not
    // those already showing.
    auto *c = x->components->replace(view, new MarkupComponent((object *)x, !x->noviewport));
    c->setVisible(true);
    // The border may have been set before this view existed, and a new component starts with its
    // own default.
    c->setBorderSize((int)x->border);
    // The component has two base classes, so the pointer is converted to juce::Component here; a
    // message sent by name cannot know which type the receiver expects.
    object_method(view, _sym_setcontainedcomponent, (object *)x, (juce::Component *)c);
    // Text loaded before the view opened appears now. This lays out the box's other views again
    // too.
    if (x->text)
        layout(x);
}

// The view's box component owns the component and deletes it with the view;
// the safe pointers forget it.
void markup_viewnothing(t_markup *, object *) {}

long markup_text_get(t_markup *x, void *, long *count, atom **atoms)
{
    char alloc = 0;
    if (atom_alloc(count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // A box without text answers an empty string object, so the reader gets one atom in either
    // case.
    atom_setobj(*atoms, string_new(x->text ? x->text->c_str() : ""));
    *count = 1;
    return 0;
}

long markup_text_set(t_markup *x, void *, long count, atom *atoms)
{
    // A lone string object or symbol is taken character for character, so its own spacing
    // survives; anything else is first turned into text by text_of.
    if (count == 1 && atoms[0].type == ATOM_OBJ && atoms[0].value.obj &&
        object_classname(atoms[0].value.obj) == _sym_string)
        set_text(x, string_getptr((t_string *)atoms[0].value.obj));
    else if (count == 1 && atoms[0].type == ATOM_SYM)
        set_text(x, atom_getsym(atoms)->name);
    else
        set_text(x, text_of(count, atoms));
    return 0;
}

long markup_border_set(t_markup *x, void *, long count, atom *atoms)
{
    x->border = count ? (long)atom_getlong(atoms) : 0;
    // Each component keeps a copy of the border, so storing the field alone would leave open views
    // unchanged. No atoms at all means a border of 0.
    x->components->forEach([&](MarkupComponent &c) { c.setBorderSize((int)x->border); });
    return 0;
}

void *markup_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    // The box is built from a dictionary only; without one no object is made.
    if (!d)
        return nullptr;
    auto *x = (t_markup *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67 | JBOX_FONTATTR, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // The table has to exist before the attributes are read, as the border and text setters both
    // walk it.
    x->components = new ViewComponents<MarkupComponent>;
    x->outlet = outlet_new(x, nullptr);
    x->border = 0;
    x->text = nullptr;
    // These defaults come before the dictionary is processed, so saved values overwrite them and
    // not the reverse.
    const double black[4] = {0, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    memcpy(x->textcolor, black, sizeof black);
    memcpy(x->linkcolor, blue, sizeof blue);
    memset(x->bgcolor, 0, sizeof x->bgcolor);
    x->listener = nullptr;
    x->listenermessage = _sym_nothing;
    x->justification = 0;
    x->linkunderline = 1;
    x->linkbold = x->preservehref = x->noviewport = 0;
    x->elements = new MarkupElementTable;
    x->trusted = 0;
    attr_dictionary_process(x, d);
    // The box registers under its own address and attaches to itself, which is how markup_notify
    // comes to see it as the sender.
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

void markup_free(t_markup *x)
{
    // Attachment to itself ends first, before the fields that a notification would use are gone.
    // The component table is deleted only after jbox_free, so it is still there while the box part
    // is torn down.
    object_detach_byptr(x, x);
    jbox_free(&x->box);
    delete x->components;
    delete x->text;
    delete x->elements;
    x->components = nullptr;
    x->text = nullptr;
    x->elements = nullptr;
}

void add_attr(kivclass *c, t_attr *a, const char *label, const char *category)
{
    if (!a)
        return;
    // The name is taken while the attribute is still the caller's; the properties below are then
    // set on the class by name. If the class refuses the attribute, it is freed here.
    symbol *name = a->name;
    if (class_addattr(c, (object *)a) != 0) {
        object_free(a);
        return;
    }
    if (label)
        class_attr_addattr_parse(c, name, "label", _sym_symbol, 0, label);
    if (category)
        class_attr_addattr_parse(c, name, "category", _sym_symbol, 0, category);
}

void add_colour(kivclass *c, const char *name, const char *label, long offset, const char *dflt)
{
    // The offset must point at four doubles in a row, as the colour fields of t_markup are. The
    // properties that follow look the attribute up by name, so this comes first.
    add_attr(c, attr_offset_array_new(name, _sym_float64, 4, 0, nullptr, nullptr, 0, offset), label,
             "Color");
    class_attr_addattr_parse(c, S(name), "style", _sym_symbol, 0, "rgba");
    class_attr_addattr_parse(c, S(name), "basic", _sym_long, 0, "1");
    class_attr_addattr_parse(c, S(name), "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, S(name), "default", _sym_float64, 0, dflt);
}

void add_flag(kivclass *c, const char *name, const char *label, long offset, const char *dflt)
{
    // The flags are single chars lying side by side, so the type must be char: a wider write at
    // this offset would spill into the neighbouring flags. A null label also leaves out category,
    // style and saving, as for noviewport.
    add_attr(c, attr_offset_new(name, _sym_char, 0, nullptr, nullptr, offset), label,
             label ? "Text" : nullptr);
    if (label) {
        class_attr_addattr_parse(c, S(name), "style", _sym_symbol, 0, "onoff");
        class_attr_addattr_parse(c, S(name), "save", _sym_long, 0, "1");
    }
    class_attr_addattr_parse(c, S(name), "default", _sym_char, 0, dflt);
}

// The layout: one pass over a box's text, made for the pass and freed after
// it. It carries the box's style to the parse and reports a fault as the
// box's own.
struct t_layout {
    // Stays first, since the layout is passed as an object and cast back.
    object ob;
    object *owner;       // the box whose text this is; faults are reported for it
    MarkupSink *sink;    // the component's runs
    MarkupStyle *style;  // owned
    std::string *text;   // owned; null until "initparsing"
    // Borrowed from the box, so the table must live until the parse is over.
    const MarkupElementTable *elements;
};

kivclass *g_layoutclass = nullptr;

// The one atom a box passes is itself; made with none, faults are the
// layout's own.
void *layout_new(symbol *, long argc, atom *argv)
{
    object *owner = argc > 0 && argv[0].type == ATOM_OBJ ? (object *)atom_getobj(argv) : nullptr;
    auto *l = (t_layout *)object_alloc(g_layoutclass);
    if (!l)
        return nullptr;
    l->owner = owner;
    l->sink = nullptr;
    l->style = new MarkupStyle;
    l->text = nullptr;
    l->elements = nullptr;
    return l;
}

void layout_free(t_layout *l)
{
    delete l->style;
    delete l->text;
}

// The sink is borrowed and must be set before the others: without it justification and background
// are dropped and the parse answers 0.
void layout_setcomponent(t_layout *l, MarkupSink *sink) { l->sink = sink; }

void layout_setjustification(t_layout *l, long justification)
{
    if (l->sink)
        l->sink->setJustification(justification);
}

void layout_setbgcolor(t_layout *l, const double *colour)
{
    if (l->sink && colour)
        l->sink->setBackground(colour_of(colour));
}

void layout_setinitialfont(t_layout *l, symbol *face, long size, const double *colour)
{
    // A null face becomes an empty name, which the component's sink turns into the system font.
    l->style->face = face ? face->name : "";
    l->style->size = (int)size;
    if (colour)
        l->style->text = colour_of(colour);
}

void layout_setlinkstyle(t_layout *l, long bold, long underline, const double *colour)
{
    l->style->linkBold = bold != 0;
    l->style->linkUnderline = underline != 0;
    if (colour)
        l->style->link = colour_of(colour);
}

void layout_initparsing(t_layout *l, const char *text, const MarkupElementTable *elements)
{
    // Freeing any earlier text lets one layout be started again. The text is copied, while the
    // element table is kept by pointer.
    delete l->text;
    l->text = new std::string(text ? text : "");
    l->elements = elements;
    // The old runs go before new ones are appended; otherwise each pass would add to the last.
    if (l->sink) {
        l->sink->scrollToTop();
        l->sink->clear();
    }
}

// Answers 1 when the whole text parsed, 0 otherwise (the runs before the
// fault stay).
long layout_parse(t_layout *l)
{
    // Missing sink or text answers 0 without reporting an error.
    if (!l->sink || !l->text)
        return 0;
    // An empty table stands in when none was given, so the parser can take a reference in both
    // cases.
    static const MarkupElementTable none;
    long line = 0;
    std::string message;
    if (markup_layout_text(l->text->c_str(), *l->style, l->elements ? *l->elements : none, *l->sink,
                           &line, &message))
        return 1;
    // The fault is posted under the box when one was passed, so the user sees which box holds the
    // bad text.
    object_error(l->owner ? l->owner : (object *)l, "parsing error at line %ld: %s", line,
                 message.c_str());
    post("text: <foo>%s</foo>", l->text->c_str());
    return 0;
}

void layout_initclass()
{
    if (g_layoutclass)
        return;
    kivclass *c = class_new("layout", as_method(layout_new), as_method(layout_free),
                            sizeof(t_layout), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // These messages take raw pointers and C numbers, which atoms could not carry, so they are
    // called from code only.
    const class_methodentry messages[] = {
        {"setcomponent", as_method(layout_setcomponent), ATOM_CANT},
        {"setjustification", as_method(layout_setjustification), ATOM_CANT},
        {"setbgcolor", as_method(layout_setbgcolor), ATOM_CANT},
        {"setinitialfont", as_method(layout_setinitialfont), ATOM_CANT},
        {"setlinkstyle", as_method(layout_setlinkstyle), ATOM_CANT},
        {"initparsing", as_method(layout_initparsing), ATOM_CANT},
        {"parse", as_method(layout_parse), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    // Set last, so a class that could not be made leaves this null and a later call tries again.
    g_layoutclass = c;
}

}  // namespace

bool markup_layout_into(object *box, MarkupSink &sink)
{
    auto *x = (t_markup *)box;
    // With no text there is nothing to parse: the sink is emptied and the pass counts as a
    // success.
    if (!x->text) {
        sink.clear();
        return true;
    }
    atom owner;
    atom_setobj(&owner, box);
    object *l = (object *)object_new_typed(_sym_nobox, gensym("layout"), 1, &owner);
    // Without a layout object the sink is untouched, so the old runs stay on show.
    if (!l)
        return false;
    symbol *face = jbox_get_fontname(box);
    // The sink goes first because the background and justification messages act on it at once
    // instead of being stored.
    object_method(l, gensym("setcomponent"), &sink);
    object_method(l, gensym("setbgcolor"), x->bgcolor);
    object_method(l, gensym("setjustification"), (t_ptr_int)x->justification);
    // The layout takes whole sizes, so the font size is rounded, halves away from zero: 12.5
    // becomes 13. The casts give each number the width that an argument of an untyped message is
    // read with.
    object_method(l, gensym("setinitialfont"), face ? face : _sym_nothing,
                  (t_ptr_int)std::lround(jbox_get_fontsize(box)), x->textcolor);
    object_method(l, gensym("setlinkstyle"), (t_ptr_int)x->linkbold, (t_ptr_int)x->linkunderline,
                  x->linkcolor);
    object_method(l, gensym("initparsing"), x->text->c_str(), x->elements);
    const bool ok = (t_ptr_int)object_method(l, _sym_parse) != 0;
    // The runs already sit in the component, so the layout can go as soon as its answer has been
    // read.
    object_free(l);
    return ok;
}

KIV_EXPORT void markup_escapedtext_util(const char *text, char **out)
{
    std::string s;
    // One pass over the source means that the ampersands added below are not escaped in turn:
    // "a<b" becomes "a&#0060;b", 60 being the code of the less-than sign. Bytes of longer UTF-8
    // characters match no case and are copied as they are.
    for (const char *p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&':
            s += "&#0038;";
            break;
        case '<':
            s += "&#0060;";
            break;
        case '>':
            s += "&#0062;";
            break;
        default:
            s += *p;
        }
    }
    *out = (char *)sysmem_newptr((t_ptr_size)s.size() + 1);
    // The extra byte carries the terminating zero. If memory ran out, *out is null; otherwise the
    // caller owns the block and releases it with sysmem_freeptr.
    if (*out)
        memcpy(*out, s.c_str(), s.size() + 1);
}

std::string markup_escaped(const char *text)
{
    char *out = nullptr;
    markup_escapedtext_util(text, &out);
    // A failed allocation gives an empty string, not a null one to construct from.
    std::string s = out ? out : "";
    sysmem_freeptr(out);
    return s;
}

void markup_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("markup", as_method(markup_new), as_method(markup_free),
                            sizeof(t_markup), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // This flag goes with markup_new, which refuses to build a box without a dictionary.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_FONTATTR);
    const class_methodentry messages[] = {
        {"set", as_method(markup_set), ATOM_GIMME},
        {"append", as_method(markup_append), ATOM_GIMME},
        {"prepend", as_method(markup_prepend), ATOM_GIMME},
        {"prepend2", as_method(markup_prepend2), ATOM_CANT},
        {"escapedtext", as_method(markup_escapedtext), ATOM_CANT},
        {"define_element", as_method(markup_define_element), ATOM_GIMME},
        {"undefine_element", as_method(markup_undefine_element), ATOM_SYM},
        {"trustedpage", as_method(markup_trustedpage), ATOM_CANT},
        {"action", as_method(markup_action), ATOM_CANT},
        {"assist", as_method(markup_assist), ATOM_CANT},
        {"notify", as_method(markup_notify), ATOM_CANT},
        {"newpatcherview", as_method(markup_newpatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(markup_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(markup_viewnothing), ATOM_CANT},
        {"freepatcherview", as_method(markup_viewnothing), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    // The setter replaces the plain write into the field, because open components must be told of
    // the new border.
    add_attr(c,
             attr_offset_new("border", _sym_long, 0, nullptr, as_method(markup_border_set),
                             (long)offsetof(t_markup, border)),
             "Border Size", "Appearance");
    // The text is held as a pointer to a C++ string, which no attribute type can read by offset,
    // so it goes through a getter and a setter.
    add_attr(
        c,
        attribute_new("text", _sym_atom, 0, as_method(markup_text_get), as_method(markup_text_set)),
        "Source Text", "Text");
    class_attr_addattr_parse(c, _sym_text, "style", _sym_symbol, 0, "text_large_stringobject");
    class_attr_addattr_parse(c, _sym_text, "basic", _sym_long, 0, "1");
    class_attr_addattr_parse(c, _sym_text, "save", _sym_long, 0, "1");
    add_colour(c, "bgcolor", "Background Color", (long)offsetof(t_markup, bgcolor), "0. 0. 0. 0.");
    add_colour(c, "textcolor", "Text Color", (long)offsetof(t_markup, textcolor), "0. 0. 0. 1.");
    add_colour(c, "linkcolor", "Link Color", (long)offsetof(t_markup, linkcolor), "0. 0. 1. 1.");
    // Listener and message have neither label nor category, and are not marked for saving as the
    // text and colours are.
    add_attr(c,
             attr_offset_new("listener", _sym_object, 0, nullptr, nullptr,
                             (long)offsetof(t_markup, listener)),
             nullptr, nullptr);
    add_attr(c,
             attr_offset_new("listenermessage", _sym_symbol, 0, nullptr, nullptr,
                             (long)offsetof(t_markup, listenermessage)),
             nullptr, nullptr);
    add_flag(c, "linkunderline", "Underline Links", (long)offsetof(t_markup, linkunderline), "1");
    add_flag(c, "linkbold", "Links in Boldface", (long)offsetof(t_markup, linkbold), "0");
    add_flag(c, "preservehref", "Output HREFs as Symbols", (long)offsetof(t_markup, preservehref),
             "0");
    add_flag(c, "noviewport", nullptr, (long)offsetof(t_markup, noviewport), "0");
    add_attr(c,
             attr_offset_new("justification", _sym_long, 0, nullptr, nullptr,
                             (long)offsetof(t_markup, justification)),
             "Justification", "Text");
    // The attribute stores the position in this list: left is 0, center 1 and right 2, the numbers
    // that the sink's setJustification tests for. Reordering the names would break that match.
    class_attr_addattr_parse(c, S("justification"), "style", _sym_symbol, 0, "enumindex");
    class_attr_addattr_parse(c, S("justification"), "enumvals", _sym_atom, 0, "left center right");
    for (const char *paint : {"border", "text", "bgcolor", "textcolor", "linkcolor",
                              "linkunderline", "linkbold", "preservehref", "justification"})
        class_attr_addattr_parse(c, S(paint), "paint", _sym_long, 0, "1");
    class_register(_sym_box, c);
    g_class = c;
    // Each layout pass makes its object by the name "layout", so that class is set up together
    // with the box's.
    layout_initclass();
}
