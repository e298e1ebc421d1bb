// CloseButton and the "closebutton" box. The box makes a button for every
// view that shows it and hands it to the view as the box's contained
// component; a click on any of them is announced to the box's clients as
// "mousedown" with no data. Main thread.

#include "jpatcherlib/view/canvas/CloseButton.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/dictionary.h"
#include "kiv/attribute_access.h"
#include "kiv/method.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

CloseButton::CloseButton(const juce::String &name)
    : juce::Button(name), normalColour(juce::Colours::lightgrey.darker(0.2f)),
      overColour(juce::Colours::lightgrey.darker(0.3f)), downColour(juce::Colours::lightgrey)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
}

CloseButton::~CloseButton()
{
    if (boxListener)
        removeListener(boxListener.get());
}

void CloseButton::setOwnedListener(std::unique_ptr<juce::Button::Listener> listener)
{
    if (boxListener)
        removeListener(boxListener.get());
    boxListener = std::move(listener);
    if (boxListener)
        addListener(boxListener.get());
}

void CloseButton::paintButton(juce::Graphics &g, bool isMouseOver, bool isButtonDown)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const float d = w * 0.3f;
    juce::Path circle;
    circle.setUsingNonZeroWinding(false);
    circle.addEllipse(0.0f, 0.0f, w, h);
    g.setColour(isMouseOver && isButtonDown ? downColour : isMouseOver ? overColour : normalColour);
    g.fillPath(circle);
    g.setColour(juce::Colours::white);
    g.drawLine(d, d, w - d, h - d, 1.0f);
    g.drawLine(w - d, d, d, h - d, 1.0f);
}

namespace {

struct t_closebutton {
    // The buttons are not kept here: each view's box component owns its
    // own as the contained component and deletes it with itself.
    t_jbox box;
};

kivclass *g_class = nullptr;

// Reports a click on one view's button to the box it shows.
class CloseButtonBoxListener : public juce::Button::Listener
{
public:
    explicit CloseButtonBoxListener(t_closebutton *b) : box(b) {}
    void buttonClicked(juce::Button *) override { object_method(box, _sym_click); }

private:
    t_closebutton *box;
};

void closebutton_newpatcherview(t_closebutton *x, object *view)
{
    auto button = std::make_unique<CloseButton>(juce::String());
    button->setOwnedListener(std::make_unique<CloseButtonBoxListener>(x));
    button->setVisible(true);
    // The view's box component owns the button once it takes it; a view
    // that refuses (no component for the box) leaves it to be freed here.
    if (view && object_method(view, _sym_setcontainedcomponent, &x->box.b_ob,
                              static_cast<juce::Component *>(button.get())) == nullptr)
        button.release();
}

void closebutton_nothing(t_closebutton *, object *) {}

void closebutton_click(t_closebutton *x) { object_notify(x, _sym_mousedown, nullptr); }

long closebutton_notify(t_closebutton *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *closebutton_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_closebutton *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    attr_dictionary_process(x, d);
    // A new box without a rectangle of its own takes the button's size.
    if (!dictionary_hasentry(d, _sym_patching_rect)) {
        atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, i < 2 ? 0.0 : 13.0);
        object_attr_setvalueof(x, _sym_patching_rect, 4, r);
    }
    jbox_ready(&x->box);
    return x;
}

void closebutton_free(t_closebutton *x) { jbox_free(&x->box); }

}  // namespace

void closebutton_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("closebutton", as_method(closebutton_new), as_method(closebutton_free),
                            sizeof(t_closebutton), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(closebutton_notify), ATOM_CANT},
        {"newpatcherview", as_method(closebutton_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(closebutton_nothing), ATOM_CANT},
        {"patcherview_vis", as_method(closebutton_nothing), ATOM_CANT},
        {"patcherview_invis", as_method(closebutton_nothing), ATOM_CANT},
        {"click", as_method(closebutton_click), 0},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 13. 13.");
    class_register(_sym_box, c);
    g_class = c;
}
