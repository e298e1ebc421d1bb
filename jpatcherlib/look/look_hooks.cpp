// What the look's toolkit classes need of the kernel, filled when libkiv.so
// loads: the scroll-bar preference, the system font, the named interface
// colours, and the swatch file's loading, saving and dialogs. Also the
// look's installation as the default look-and-feel at the shell's start-up.

#include "kiv/kivlook.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/look/JColourSelector.h"
#include "jpatcherlib/look/KivLookAndFeel.h"
#include "jpatcherlib/look/KivTypeface.h"
#include "jpatcherlib/look/TrackingTooltipWindow.h"

#include "kiv/filedialog.h"
#include "kiv/preferences.h"
#include "kiv/swatches.h"
#include "kiv/symbol.h"

#include <memory>

namespace {

juce::String system_font_name()
{
    symbol *name = preferences_defaultsystemfontname();
    return name && *name->name ? juce::String(name->name) : juce::String();
}

constexpr t_fourcc kJsonType = 0x4a534f4e;  // 'JSON'

void save_swatches()
{
    char name[512] = "untitled.kivswatches";
    short path = 0;
    t_fourcc type = kJsonType;
    if (saveasdialog_extended(name, &path, &type, &kJsonType, 1) == 0)
        swatches_write(name, path);
}

bool load_swatches()
{
    char name[512] = "";
    short path = 0;
    t_fourcc type = 0;
    return open_dialog(name, &path, &type, &kJsonType, 1) == 0 && swatches_read(name, path) == 0;
}

[[maybe_unused]] const bool g_hooks_registered = [] {
    auto &look = KivLookAndFeel::hooks();
    look.scrollBarPreference = [] { return preferences_getlong("setscrollbarmode"); };
    look.systemFontName = system_font_name;
    look.interfaceColours = [](const char *name, juce::Colour &first, juce::Colour &second) {
        jcolor_getjucecolors(gensym(name), first, second);
        return true;
    };
    look.typeface = KivTypeface::fromToolkit;
    ColourSwatches::loader() = swatches_init;
    ColourSwatches::saver() = save_swatches;
    ColourSwatches::fileLoader() = load_swatches;
    ColourSwatches::systemFontName() = system_font_name;
    return true;
}();

std::unique_ptr<TrackingTooltipWindow> g_tooltips;

// Made right after the toolkit's desktop, so the toolkit's shutdown deletes
// it just before the desktop: once it is gone, the desktop (and the default
// look it held) is gone too, and asking for the default look would only make
// a new desktop, whose making probes the system theme with a child process.
struct DesktopWatch : juce::DeletedAtShutdown {
    ~DesktopWatch() override { g_desktopWatch = nullptr; }
    static inline DesktopWatch *g_desktopWatch = nullptr;
};

}  // namespace

TrackingTooltipWindow *kivlook_tooltipwindow() { return g_tooltips.get(); }

KIV_EXPORT void kivlook_install(long windows)
{
    // Installed before the kernel starts, so the drawing API's choice of the
    // sans-serif face (made on the default look) lands on this one.
    juce::LookAndFeel::setDefaultLookAndFeel(&KivLookAndFeel::getInstance());
    if (!DesktopWatch::g_desktopWatch)
        DesktopWatch::g_desktopWatch = new DesktopWatch();
    if (windows && !g_tooltips)
        g_tooltips = std::make_unique<TrackingTooltipWindow>(nullptr, 700);
}

KIV_EXPORT void kivlook_uninstall(void)
{
    g_tooltips.reset();
    if (DesktopWatch::g_desktopWatch &&
        &juce::LookAndFeel::getDefaultLookAndFeel() == &KivLookAndFeel::getInstance())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
