// The "rolodex" box: a strip of index tabs ("*", A to Z, "-") for jumping
// through an alphabetical list. The box keeps only "selectedtab", which its
// views' strips set when the user picks a tab (its clients hear the change)
// and "int" picks through the strips; setting the attribute itself only
// stores the number. Each view has its own strip. Main thread.

#include "jpatcherlib/browser/RolodexComponent.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/styles/paletteboxes.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/registry.h"

namespace {

struct t_rolodex {
    t_jbox box;
    ViewComponents<RolodexComponent> *components;  // owned; one for each view
    long selectedtab;
    symbol *fontname;
};

kivclass *g_class = nullptr;

void rolodex_int(t_rolodex *x, long n)
{
    x->components->forEach([n](RolodexComponent &c) { c.setSelectedTab(n); });
}

void rolodex_newpatcherview(t_rolodex *x, object *view)
{
    if (!view)
        return;
    auto *c = x->components->replace(view, new RolodexComponent(&x->box.b_ob));
    c->setVisible(true);
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

// The view's box component owns the strip and deletes it with the view.
void rolodex_viewnothing(t_rolodex *, object *) {}

long rolodex_notify(t_rolodex *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *rolodex_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_rolodex *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->components = new ViewComponents<RolodexComponent>;
    x->fontname = _sym_nothing;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void rolodex_free(t_rolodex *x)
{
    jbox_free(&x->box);
    delete x->components;
    x->components = nullptr;
}

}  // namespace

void rolodex_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("rolodex", as_method(rolodex_new), as_method(rolodex_free),
                            sizeof(t_rolodex), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"int", as_method(rolodex_int), ATOM_LONG},
        {"notify", as_method(rolodex_notify), ATOM_CANT},
        {"newpatcherview", as_method(rolodex_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(rolodex_viewnothing), ATOM_CANT},
        {"patcherview_vis", as_method(rolodex_viewnothing), ATOM_CANT},
        {"patcherview_invis", as_method(rolodex_viewnothing), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0 0 100 100");
    paletteboxes::add_attr(c, attr_offset_new("selectedtab", _sym_long, 0, nullptr, nullptr,
                                              (long)offsetof(t_rolodex, selectedtab)));
    paletteboxes::add_attr(c, attr_offset_new("fontname", _sym_symbol, 0, nullptr, nullptr,
                                              (long)offsetof(t_rolodex, fontname)));
    class_attr_addattr_parse(c, _sym_fontname, "save", _sym_long, 0, "1");
    class_register(_sym_box, c);
    g_class = c;
}
