// The platform alert as a toolkit alert window (see alertwindow.h). The
// window runs its own modal loop; the answer is the button's place, 1 to 3
// from the left, as the platform alert defines it.

#include "jpatcherlib/shell/alertwindow.h"

#include "kiv/translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

bool g_installed = false;

juce::KeyPress shortcut_of(const t_sysalert *alert, int index, long first)
{
    const char *title = alert->buttons[index];
    if (index + 1 == first)
        return juce::KeyPress(juce::KeyPress::returnKey);
    if (std::strcmp(title, "Don't Save") == 0 || std::strcmp(title, str_tr("Don't Save")) == 0)
        return juce::KeyPress('d', juce::ModifierKeys::commandModifier, 0);
    return {};
}

}  // namespace

long alertwindow_answer(void *, const t_sysalert *alert)
{
    long cancel = sysalert_cancelbutton(alert);
    auto *over = (juce::Component *)alert->window;
    juce::AlertWindow window("", juce::String::fromUTF8(alert->text),
                             juce::MessageBoxIconType::WarningIcon, over);
    if (*alert->explanation)
        window.addTextBlock(juce::String::fromUTF8(alert->explanation));
    long first = 0;
    for (int i = 0; i < 3; i++)
        if (alert->enabled[i] && !first)
            first = i + 1;
    for (int i = 0; i < 3; i++)
        if (alert->buttons[i])
            window.addButton(juce::String::fromUTF8(alert->buttons[i]), i + 1,
                             alert->enabled[i] ? shortcut_of(alert, i, first) : juce::KeyPress());
    // A disabled button is shown greyed; each button answers its place.
    for (juce::Component *child : window.getChildren())
        if (auto *b = dynamic_cast<juce::Button *>(child);
            b && b->getCommandID() >= 1 && b->getCommandID() <= 3)
            b->setEnabled(alert->enabled[b->getCommandID() - 1] != 0);
    window.setEscapeKeyCancels(true);
    int result = window.runModalLoop();
    return result >= 1 && result <= 3 ? result : cancel;
}

void alertwindow_install(void)
{
    sysalert_setanswerer(alertwindow_answer, nullptr);
    g_installed = true;
}

void alertwindow_uninstall(void)
{
    if (g_installed)
        sysalert_setanswerer(nullptr, nullptr);
    g_installed = false;
}
