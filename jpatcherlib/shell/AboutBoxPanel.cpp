// The About window's own box, "sysaboutpanel": for every view that shows it
// a component with the version line, the button that copies the support
// report to the clipboard (a click is a bang out of the box's outlet, which
// the window joins to the message that asks the receiver) and the notice
// text, drawn over the picture the window's patcher holds beneath it. Main
// thread.

#include "jpatcherlib/shell/AboutBoxPanel.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysabout.h"

AboutBoxPanel::AboutBoxPanel(const juce::String &versionText, const juce::String &noticeText,
                             std::function<void()> onCopy)
    : version(versionText), notice(noticeText), copyButton(kCopyLabel)
{
    // Clicks reach the button only; elsewhere they fall to the picture.
    setInterceptsMouseClicks(false, true);
    copyButton.setColour(juce::TextButton::buttonColourId,
                         juce::Colour::fromFloatRGBA(0.96f, 0.82f, 0.15f, 1.0f));
    copyButton.setColour(juce::TextButton::buttonOnColourId,
                         juce::Colour::fromFloatRGBA(0.55f, 0.55f, 0.55f, 1.0f));
    copyButton.setColour(juce::TextButton::textColourOffId,
                         juce::Colour::fromFloatRGBA(0.12f, 0.12f, 0.12f, 1.0f));
    copyButton.setWantsKeyboardFocus(false);
    copyButton.onClick = std::move(onCopy);
    addAndMakeVisible(copyButton);
}

void AboutBoxPanel::resized() { copyButton.setBounds(240, 1, 227, 20); }

void AboutBoxPanel::paint(juce::Graphics &g)
{
    const juce::Colour text = juce::Colour::fromFloatRGBA(0.8f, 0.8f, 0.8f, 1.0f);
    g.setColour(text);
    g.setFont(juce::Font(11.0f));
    g.drawFittedText(version, 17, 0, 220, 22, juce::Justification::centredLeft, 1);
    g.drawFittedText(notice, 24, getHeight() - 80, getWidth() - 48, 60,
                     juce::Justification::topLeft, 5);
}

namespace {

const char kNotice[] =
    "Kiv is a visual programming environment for music, audio, video and interactive media. "
    "Copyright the Kiv developers. It is built on the JUCE framework and on libraries of "
    "the Debian system: FreeType, libpng, libjpeg, zlib, FLAC, Ogg Vorbis, ALSA and X11.";

struct t_sysaboutpanel {
    // Each view's box component owns its panel as the contained component.
    t_jbox box;
    void *outlet;  // a bang for each click of the button
};

kivclass *g_class = nullptr;

void panel_newpatcherview(t_sysaboutpanel *x, object *view)
{
    char version[256];
    sysabout_getversion(version, sizeof version);
    auto *panel = new AboutBoxPanel(juce::String::fromUTF8(version), kNotice,
                                    [x] { object_method(x, _sym_click); });
    panel->setVisible(true);
    if (view)
        object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, panel);
}

void panel_nothing(t_sysaboutpanel *, object *) {}

void panel_click(t_sysaboutpanel *x) { outlet_bang((outlet *)x->outlet); }

long panel_notify(t_sysaboutpanel *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *panel_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_sysaboutpanel *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->outlet = outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void panel_free(t_sysaboutpanel *x) { jbox_free(&x->box); }

}  // namespace

void aboutboxpanel_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("sysaboutpanel", as_method(panel_new), as_method(panel_free),
                            sizeof(t_sysaboutpanel), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(panel_notify), ATOM_CANT},
        {"newpatcherview", as_method(panel_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(panel_nothing), ATOM_CANT},
        {"patcherview_vis", as_method(panel_nothing), ATOM_CANT},
        {"patcherview_invis", as_method(panel_nothing), ATOM_CANT},
        {"click", as_method(panel_click), 0},
    };
    class_addmethods(c, messages);
    class_register(_sym_box, c);
    g_class = c;
}
