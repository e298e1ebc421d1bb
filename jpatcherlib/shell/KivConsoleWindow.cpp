// The console window (see KivConsoleWindow.h). The rows stay with the post
// queue; the list reads them when it paints, so the window holds no copy.

#include "jpatcherlib/shell/KivConsoleWindow.h"

#include "jpatcherlib/shell/jwind.h"
#include "kiv/console.h"

#include <memory>

namespace {

std::unique_ptr<KivConsoleWindow> g_console;

constexpr int kRowHeight = 18;

void rows_changed(void *)
{
    if (g_console)
        g_console->rowsChanged();
}

}  // namespace

KivConsoleWindow::KivConsoleWindow()
    : juce::DocumentWindow("Kiv Console", juce::Colours::white, juce::DocumentWindow::allButtons)
{
    list.setModel(this);
    list.setRowHeight(kRowHeight);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
    list.setMultipleSelectionEnabled(true);
    setUsingNativeTitleBar(false);
    setContentNonOwned(&list, false);
    setResizable(true, false);
    setSize(520, 360);
    setTopLeftPosition(40, 60);
    console_setrowslistener(rows_changed, nullptr);
}

KivConsoleWindow::~KivConsoleWindow()
{
    console_setrowslistener(nullptr, nullptr);
    clearContentComponent();
}

void KivConsoleWindow::show()
{
    if (!jwind_canshow()) {
        post("kivwindow: there is no display; the console is standard output");
        return;
    }
    console_open();
    if (!g_console)
        g_console = std::make_unique<KivConsoleWindow>();
    console_drain();
    g_console->rowsChanged();
    g_console->setVisible(true);
    g_console->toFront(true);
}

KivConsoleWindow *KivConsoleWindow::getInstance() { return g_console.get(); }

void KivConsoleWindow::shutdown() { g_console.reset(); }

void KivConsoleWindow::rowsChanged()
{
    list.updateContent();
    if (int n = getNumRows(); n > 0)
        list.scrollToEnsureRowIsOnscreen(n - 1);
    list.repaint();
}

void KivConsoleWindow::closeButtonPressed() { setVisible(false); }

int KivConsoleWindow::getNumRows() { return (int)console_rowcount(); }

void KivConsoleWindow::paintListBoxItem(int index, juce::Graphics &g, int width, int height,
                                        bool selected)
{
    t_console_row row;
    if (console_getrow(index, &row) != 0)
        return;
    juce::Colour background = (index & 1) ? juce::Colour(0xfff2f2f2) : juce::Colours::white;
    juce::Colour text = juce::Colours::black;
    juce::Colour source = juce::Colour(0xff606060);
    switch (row.kind) {
    case CONSOLE_ERROR:
        background = juce::Colour(0xffffd6d6).darker((index & 1) ? 0.12f : 0.0f);
        text = source = juce::Colour(0xff8a0000);
        break;
    case CONSOLE_WARNING:
        text = source = juce::Colour(0xffb05a00);
        break;
    case CONSOLE_BUG:
        text = source = juce::Colour(0xff6a1b9a);
        break;
    default:
        break;
    }
    if (selected)
        background = juce::Colour(0xffb8d4f0);
    g.fillAll(background);
    g.setFont(juce::Font(13.0f));
    int x = 4;
    if (row.source[0]) {
        juce::String prefix = juce::String::fromUTF8(row.source) + ": ";
        g.setColour(source);
        int w = g.getCurrentFont().getStringWidth(prefix);
        g.drawText(prefix, x, 0, w, height, juce::Justification::centredLeft, false);
        x += w;
    }
    g.setColour(text);
    g.drawText(juce::String::fromUTF8(row.text), x, 0, width - x - 4, height,
               juce::Justification::centredLeft, true);
}

KIV_BEGIN_C

KIV_EXPORT long console_window_isvisible(void)
{
    return g_console && g_console->isVisible() ? 1 : 0;
}

KIV_EXPORT long console_window_writeimage(const char *nativepath)
{
    return g_console ? jwind_writecomponentimage(g_console.get(), nativepath) : -1;
}

KIV_END_C
