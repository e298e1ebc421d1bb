// The "details" box: a description panel whose owner says what it shows
// with "show" (a name, or nothing for the default title, digest and
// description of its attributes); its action links tell the box's clients
// "action". Each view has its own panel. Main thread.

#include "jpatcherlib/browser/DetailsComponent.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/styles/paletteboxes.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/method.h"
#include "kiv/registry.h"

namespace {

// Keeps default texts, buttons and colours as box attributes and mirrors them into one
// DetailsComponent for each patcher view. details_initclass has to run first, because details_new
// allocates from the class it registers. From then on newpatcherview adds panels, show hands a
// name and role to the panels that exist, and a change to the box's own attributes comes back
// through details_notify, which refreshes them. The name on show is held by the panels, not by
// this struct.
struct t_details {
    t_jbox box;
    ViewComponents<DetailsComponent> *components;  // owned; one for each view
    symbol *fontname;
    symbol *deftitle, *defdigest, *defdesc;
    atom button1[2], button2[2], button3[2];
    t_jrgba bgcolor, defaultbgcolor, titlecolor, defaulttitlecolor, textcolor, linkcolor;
};

kivclass *g_class = nullptr;

// Both arguments are optional, and one that is not a symbol counts as _sym_nothing: "show foo 3"
// sets the name foo with no role. With no view open there is no panel to take the name, and
// nothing keeps it for a later one.
void details_show(t_details *x, symbol *, long argc, atom *argv)
{
    symbol *name = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    symbol *role =
        argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : _sym_nothing;
    x->components->forEach([&](DetailsComponent &c) { c.setNameAndRole(name, role); });
}

// Asks each panel in turn, so the last one visited gives the answer; without panels the answer
// stays _sym_nothing. The out pointer must not be null.
void details_getname(t_details *x, symbol **name)
{
    *name = _sym_nothing;
    x->components->forEach([&](DetailsComponent &c) { *name = c.getName(); });
}

void details_newpatcherview(t_details *x, object *view)
{
    if (!view)
        return;
    auto *c = x->components->replace(view, new DetailsComponent(&x->box.b_ob));
    c->update();
    c->setVisible(true);
    // The cast matters: object_method takes untyped arguments, so the pointer has to be adjusted
    // to the juce::Component base before it is passed.
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

// The view's box component owns the panel and deletes it with the view.
void details_viewnothing(t_details *, object *) {}

long details_notify(t_details *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The box hears its own attribute changes only because details_new attached it to itself.
    // Notices from other senders skip the refresh, but they all go on to jbox_notify.
    if (msg == _sym_attr_modified && sender == x)
        x->components->forEach([](DetailsComponent &c) {
            c.update();
            c.resized();
            c.repaint();
        });
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *details_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_details *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->components = new ViewComponents<DetailsComponent>;
    // These defaults must come before attr_dictionary_process, which then overwrites those that
    // the dictionary names; the rest stay valid symbols rather than null.
    x->fontname = x->deftitle = x->defdigest = x->defdesc = _sym_nothing;
    for (atom *b : {x->button1, x->button2, x->button3}) {
        atom_setsym(b, _sym_nothing);
        atom_setsym(b + 1, _sym_nothing);
    }
    attr_dictionary_process(x, d);
    // Makes the object a client of itself, which is what brings attr_modified to details_notify.
    // It comes after the dictionary is read, when the starting values are already in place.
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

void details_free(t_details *x)
{
    // The box part goes first, while components is still valid for any message that reaches this
    // object during jbox_free.
    jbox_free(&x->box);
    delete x->components;
    x->components = nullptr;
}

}  // namespace

void details_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("details", as_method(details_new), as_method(details_free),
                            sizeof(t_details), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // details_new returns null without a dictionary argument, so the class has to be marked as
    // built from one.
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"show", as_method(details_show), ATOM_GIMME},
        {"getname", as_method(details_getname), ATOM_CANT},
        {"notify", as_method(details_notify), ATOM_CANT},
        {"newpatcherview", as_method(details_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(details_viewnothing), ATOM_CANT},
        {"patcherview_vis", as_method(details_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(details_viewnothing), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0 0 100 100");
    using paletteboxes::add_attr;
    // Attributes read and write the struct directly by offset, so each field listed here must stay
    // a plain symbol pointer; a change of type needs another kind of attribute.
    const struct {
        const char *name;
        size_t offset;
    } texts[] = {{"fontname", offsetof(t_details, fontname)},
                 {"deftitle", offsetof(t_details, deftitle)},
                 {"defdigest", offsetof(t_details, defdigest)},
                 {"defdesc", offsetof(t_details, defdesc)}};
    for (const auto &t : texts)
        add_attr(c, attr_offset_new(t.name, _sym_symbol, 0, nullptr, nullptr, (long)t.offset));
    const struct {
        const char *name;
        size_t offset;
    } buttons[] = {{"button1", offsetof(t_details, button1)},
                   {"button2", offsetof(t_details, button2)},
                   {"button3", offsetof(t_details, button3)}};
    // The length 2 must match the atom[2] arrays in t_details, or the attribute would run into the
    // next field.
    for (const auto &b : buttons)
        add_attr(
            c, attr_offset_array_new(b.name, _sym_atom, 2, 0, nullptr, nullptr, 0, (long)b.offset));
    const struct {
        const char *name;
        size_t offset;
    } colours[] = {{"bgcolor", offsetof(t_details, bgcolor)},
                   {"defaultbgcolor", offsetof(t_details, defaultbgcolor)},
                   {"titlecolor", offsetof(t_details, titlecolor)},
                   {"defaulttitlecolor", offsetof(t_details, defaulttitlecolor)},
                   {"textcolor", offsetof(t_details, textcolor)},
                   {"linkcolor", offsetof(t_details, linkcolor)}};
    for (const auto &col : colours)
        paletteboxes::add_colour(c, col.name, (long)col.offset);
    class_register(_sym_box, c);
    // Set last, so a failed class_new leaves it null and a later call can try again.
    g_class = c;
}
