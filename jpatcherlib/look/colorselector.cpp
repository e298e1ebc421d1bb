// The "colorselector" box: a colour selector with the program's swatches
// inside a patcher, its colour kept in the "color" attribute. The box makes
// a selector for each patcher view that shows it and forgets it when that
// view goes; a change in the selector sets "color", which a panel set with
// "setpanel" hears as "colorchanged". Main thread.

#include "jpatcherlib/look/JColourSelector.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

// Keeps one colour the same in the box, its "color" attribute and the selector shown in each
// patcher view. A user's change reaches ColorSelectorListener, which sets the attribute; color_set
// stores the numbers and passes them to the selectors of the other views as well. The box listens
// to itself, so colorselector_notify hears that change and tells the set panel. A "list" goes
// straight to colorselector_setcolor instead.
void colorselector_initclass(void);

namespace {

class ColorSelectorListener;

struct t_colorselector {
    t_jbox box;
    ViewComponents<ColourSelectorWithSwatches> *selectors;  // owned; one for each view
    ColorSelectorListener *listener;                        // owned; null until the first view
    double color[4];
    object *panel;
};

kivclass *g_class = nullptr;

class ColorSelectorListener : public juce::ChangeListener
{
public:
    explicit ColorSelectorListener(t_colorselector *b) : box(b) {}
    void changeListenerCallback(juce::ChangeBroadcaster *source) override
    {
        // One listener serves the selectors of every view, so the source tells which of them
        // changed.
        auto *sel = dynamic_cast<ColourSelectorWithSwatches *>(source);
        if (!sel)
            return;
        const auto c = sel->getCurrentColour();
        atom rgba[4];
        atom_setfloat(rgba, c.getFloatRed());
        atom_setfloat(rgba + 1, c.getFloatGreen());
        atom_setfloat(rgba + 2, c.getFloatBlue());
        atom_setfloat(rgba + 3, c.getFloatAlpha());
        object_attr_setvalueof(box, _sym_color, 4, rgba);
    }

private:
    t_colorselector *box;
};

juce::Colour colour_of(const t_colorselector *x)
{
    // juce::Colour limits each channel to 0 to 1, while x->color keeps the number given: with a
    // red of 1.5 the selectors show 1 and the attribute still reads 1.5.
    return juce::Colour::fromFloatRGBA((float)x->color[0], (float)x->color[1], (float)x->color[2],
                                       (float)x->color[3]);
}

void colorselector_setcolor(t_colorselector *x, double r, double g, double b, double a)
{
    x->color[0] = r;
    x->color[1] = g;
    x->color[2] = b;
    x->color[3] = a;
    x->selectors->forEach(
        [&](ColourSelectorWithSwatches &s) { s.setCurrentColour(colour_of(x), true); });
}

bool four_numbers(long argc, const atom *argv)
{
    // Whole numbers count too, so the list 1 0 0 1 is opaque red. 1 0 0 is refused, as is a symbol
    // among the first four, and a fifth item is ignored.
    if (argc < 4 || !argv)
        return false;
    for (long i = 0; i < 4; ++i)
        if (atom_gettype(argv + i) != ATOM_LONG && atom_gettype(argv + i) != ATOM_FLOAT)
            return false;
    return true;
}

// Fewer than four numbers leave the colour as it is.
long color_set(t_colorselector *x, void *, long argc, atom *argv)
{
    if (four_numbers(argc, argv))
        colorselector_setcolor(x, atom_getfloat(argv), atom_getfloat(argv + 1),
                               atom_getfloat(argv + 2), atom_getfloat(argv + 3));
    return 0;
}

long color_get(t_colorselector *x, void *, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (long i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, x->color[i]);
    *argc = 4;
    return 0;
}

void colorselector_list(t_colorselector *x, symbol *, long argc, atom *argv)
{
    if (four_numbers(argc, argv))
        colorselector_setcolor(x, atom_getfloat(argv), atom_getfloat(argv + 1),
                               atom_getfloat(argv + 2), atom_getfloat(argv + 3));
}

// A contained component stays its box's (the view only shows it), so the
// box deletes the view's selector when that view goes, as it would when freed.
void colorselector_freepatcherview(t_colorselector *x, object *view) { x->selectors->drop(view); }

void colorselector_newpatcherview(t_colorselector *x, object *view)
{
    auto *selector = x->selectors->replace(view, new ColourSelectorWithSwatches(31, 4, 7));
    selector->setBoxMode(true);
    selector->setVisible(true);
    // The argument goes through an untyped call, so the cast to juce::Component has to be made
    // here; the receiver could not adjust the pointer itself.
    if (view)
        object_method(view, _sym_setcontainedcomponent, (object *)x, (juce::Component *)selector);
    if (!x->listener)
        x->listener = new ColorSelectorListener(x);
    selector->setCurrentColour(colour_of(x), true);
    selector->addChangeListener(x->listener);
}

// Selectors are made and dropped with their view, so a view merely showing or hiding asks nothing
// of the box.
void colorselector_nothing(t_colorselector *, object *) {}

// Only the pointer is kept, with no attachment to hear the panel go, so the caller must set null
// before freeing it.
void colorselector_setpanel(t_colorselector *x, object *panel) { x->panel = panel; }

long colorselector_notify(t_colorselector *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // x->color already holds the new colour when this arrives. A colour change told to a panel
    // stops here; another attribute, another sender or no panel goes on to jbox_notify.
    if (msg == _sym_attr_modified && sender == x &&
        (symbol *)object_method(data, _sym_getname) == _sym_color && x->panel) {
        t_jrgba c{x->color[0], x->color[1], x->color[2], x->color[3]};
        object_method(x->panel, gensym("colorchanged"), &c);
        return 0;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *colorselector_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_colorselector *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Must exist before attr_dictionary_process: a saved colour goes through color_set, which
    // walks the selectors without a null test.
    x->selectors = new ViewComponents<ColourSelectorWithSwatches>;
    x->listener = nullptr;
    x->panel = nullptr;
    attr_dictionary_process(x, d);
    // The box hears its own "color" change, which a set panel is told of.
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

void colorselector_free(t_colorselector *x)
{
    jbox_free(&x->box);
    // The selectors go before the listener, because they still hold it in their listener lists.
    delete x->selectors;
    delete x->listener;
}

}  // namespace

void colorselector_initclass(void)
{
    // Keeps a second call from registering the class again. g_class is set last, so after a failed
    // class_new a later call can try once more.
    if (g_class)
        return;
    kivclass *c =
        class_new("colorselector", as_method(colorselector_new), as_method(colorselector_free),
                  sizeof(t_colorselector), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"list", as_method(colorselector_list), ATOM_GIMME},
        {"newpatcherview", as_method(colorselector_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(colorselector_freepatcherview), ATOM_CANT},
        {"patcherview_vis", as_method(colorselector_nothing), ATOM_CANT},
        {"patcherview_invis", as_method(colorselector_nothing), ATOM_CANT},
        {"setpanel", as_method(colorselector_setpanel), ATOM_CANT},
        {"notify", as_method(colorselector_notify), ATOM_CANT},
    };
    class_addmethods(c, messages);
    // The four doubles at this offset are the storage; reads and writes go through color_get and
    // color_set, so a write also updates the selectors.
    t_attr *a =
        attr_offset_array_new("color", _sym_float64, 4, 0, as_method(color_get),
                              as_method(color_set), 0, (long)offsetof(t_colorselector, color));
    // An attribute the class did not accept still belongs to this function, so it is freed here.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
    class_attr_addattr_parse(c, _sym_color, "paint", _sym_long, 0, "1");
    class_attr_addattr_parse(c, _sym_color, "style", _sym_symbol, 0, "rgba");
    class_register(_sym_box, c);
    g_class = c;
}
