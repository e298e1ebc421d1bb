// The run-only status bar and its hover-help listener (see
// StatusBarComponent.h).

#include "runtime/editor/StatusBarComponent.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/look/KivLookAndFeel.h"
#include "kiv/method.h"
#include "kiv/attribute_access.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jclue_window.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

namespace {

// "jcluelistener": attached to the one clue object, it hands each new
// "text" to its status bar.
struct t_jcluelistener {
    // The object header has to come first, because the struct is passed around as a plain object
    // pointer.
    object ob;
    // Null when there was no clue object to attach to, or once that object has been freed.
    object *clue;
    // Not owned: the bar frees this listener in its destructor, so the pointer holds for the
    // listener's life.
    StatusBarComponent *bar;
};

// Set only after registration succeeds, so it also tells jcluelistener_initclass whether its work
// is done.
kivclass *g_listener_class = nullptr;

void *listener_new(StatusBarComponent *bar)
{
    auto *x = (t_jcluelistener *)object_alloc(g_listener_class);
    if (!x)
        return nullptr;
    x->bar = bar;
    x->clue = jclue_getinstance();
    if (x->clue)
        object_attach_byptr_register(x, x->clue, _sym_nobox);
    return x;
}

void listener_free(t_jcluelistener *x)
{
    if (x->clue)
        object_detach_byptr(x, x->clue);
}

long listener_notify(t_jcluelistener *x, symbol *, symbol *msg, object *sender, void *data)
{
    // The clue object may go first, as it does when the program quits.
    if (msg == _sym_free && sender == x->clue && x->clue) {
        // Forgetting the clue here keeps listener_free from detaching from an object that no
        // longer exists.
        x->clue = nullptr;
        return 0;
    }
    if (msg != _sym_attr_modified || !x->bar || !data || sender != x->clue)
        return 0;
    // For an attribute change, data is the attribute object, and its name tells a new text from
    // changes to other attributes.
    symbol *name = (symbol *)object_method((object *)data, _sym_getname);
    if (name != _sym_text)
        return 0;
    if (symbol *text = object_attr_getsym(x->clue, _sym_text))
        x->bar->setMessage(juce::String::fromUTF8(text->name));
    return 0;
}

}  // namespace

void jcluelistener_initclass()
{
    if (g_listener_class)
        return;
    kivclass *c = class_new("jcluelistener", as_method(listener_new), as_method(listener_free),
                            sizeof(t_jcluelistener), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(listener_notify), "notify", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    g_listener_class = c;
}

StatusBarComponent::StatusBarComponent()
{
    setBounds(0, 0, 1000, 20);
    font = KivLookAndFeel::systemFont((float)getHeight() - 6.0f, juce::Font::plain);
    jcluelistener_initclass();
    // Without the class the bar has no listener and gets its text only through update.
    if (g_listener_class)
        listener = (object *)listener_new(this);
}

StatusBarComponent::~StatusBarComponent()
{
    stopTimer();
    if (listener)
        object_free(listener);
}

// Text that arrives while the window is inactive is dropped, not kept for later, and the tooltip
// empties with it. Nothing here brings it back on activation; the next text change or update does.
void StatusBarComponent::setMessage(const juce::String &text)
{
    message = KivLookAndFeel::isActive(this) ? text : juce::String();
    repaint();
}

void StatusBarComponent::update()
{
    // JUCE timers repeat, so stopping it here makes each restart lead to a single reading.
    stopTimer();
    object *clue = jclue_getinstance();
    symbol *text = clue ? object_attr_getsym(clue, _sym_text) : nullptr;
    // With no clue object or no text the message is cleared, whereas listener_notify leaves the
    // old one standing when the text is null.
    setMessage(text ? juce::String::fromUTF8(text->name) : juce::String());
}

void StatusBarComponent::timerCallback() { update(); }

void StatusBarComponent::paint(juce::Graphics &g)
{
    auto *look = dynamic_cast<KivLookAndFeel *>(&getLookAndFeel());
    if (!look)
        return;
    look->paintStatusBarBackground(g, getWidth(), getHeight(), false,
                                   KivLookAndFeel::isActive(this));
    g.setColour(juce::Colours::black);
    g.setFont(font);
    // The inset applies at both ends, so a bar 1000 wide leaves 988 for the text; longer text is
    // cut with an ellipsis.
    g.drawText(message, sideInset, 0, getWidth() - 2 * sideInset, getHeight(),
               juce::Justification::centredLeft, true);
}

void StatusBarComponent::resized()
{
    // The font follows the height, leaving 6 pixels spare: a bar 20 high gets a 14 high font.
    font = KivLookAndFeel::systemFont((float)getHeight() - 6.0f, juce::Font::plain);
}
