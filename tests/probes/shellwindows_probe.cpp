// Pictures of the shell's windows and the console window's columns, read
// through the windows' own accessors.

#include "jpatcherlib/shell/KivConsoleWindow.h"
#include "jpatcherlib/shell/KivTopLevelWindow.h"
#include "jpatcherlib/shell/jwind.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include <string>

KIV_BEGIN_C

// The window's picture as it is painted now, menu bar and content.
KIV_EXPORT long jwind_writeimage(t_jwind *x, const char *nativepath)
{
    return x ? probes::write_component_png(x->window, nativepath) : -1;
}

KIV_EXPORT long console_window_writeimage(const char *nativepath)
{
    KivConsoleWindow *console = KivConsoleWindow::getInstance();
    return console ? probes::write_component_png(console, nativepath) : -1;
}

KIV_EXPORT long console_window_paint(void)
{
    KivConsoleWindow *console = KivConsoleWindow::getInstance();
    if (!console || console->getWidth() <= 0 || console->getHeight() <= 0)
        return -1;
    juce::Image image(juce::Image::ARGB, console->getWidth(), console->getHeight(), true);
    juce::Graphics g(image);
    console->paintEntireComponent(g, true);
    return 0;
}

// "shutdown" ends the console as the program's exit does (0); "width NAME"
// and "visible NAME" read a column (-1 for no such column).
KIV_EXPORT long console_window_columnprobe(const char *what, const char *name)
{
    const std::string w = what ? what : "";
    if (w == "shutdown") {
        KivConsoleWindow::shutdown();
        return 0;
    }
    int width = 0;
    bool visible = false;
    if (!KivConsoleWindow::getColumn(name, width, visible))
        return -1;
    return w == "width" ? width : w == "visible" ? (long)visible : -1;
}

KIV_END_C
