// The desktop windows as the tests drive them: a clock of the test's own
// for the fades (the "desktopui_clock" test hook), a fade stepped by hand,
// and the window's state and picture.

#include "core/internal/testcontrol.h"
#include "jpatcherlib/graphics/jdesktopui_internal.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include <juce_gui_basics/juce_gui_basics.h>

KIV_BEGIN_C

KIV_EXPORT void jdesktopui_setclock(jdesktopui_clockfn fn)
{
    testcontrol_sethook("desktopui_clock", (void *)fn);
}

KIV_EXPORT void jdesktopui_tick(t_jdesktopui *dui) { jdesktopui_fadestep(dui); }

KIV_EXPORT long jdesktopui_isvisible(t_jdesktopui *dui)
{
    return dui && jdesktopui_component(dui)->isVisible();
}

KIV_EXPORT long jdesktopui_isfading(t_jdesktopui *dui) { return jdesktopui_fading(dui); }

KIV_EXPORT long jdesktopui_writeimage(t_jdesktopui *dui, const char *nativepath)
{
    juce::Component *c = dui ? jdesktopui_component(dui) : nullptr;
    if (!c || !nativepath || c->getWidth() <= 0 || c->getHeight() <= 0)
        return -1;
    juce::Image image(juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
    {
        juce::Graphics g(image);
        c->paintEntireComponent(g, true);
    }
    return probes::write_png(image, nativepath);
}

KIV_END_C
