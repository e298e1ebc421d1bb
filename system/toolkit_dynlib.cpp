// When the toolkit's desktop is made, its window system loads the X client
// libraries (libX11 and five more), then tries to open a display and, with
// none, closes them again. With DISPLAY unset or empty no display can be
// opened, so those loads are refused at once and the window system stands
// without X from the start, the state that failure leaves it in. With a
// display named, everything loads as before. The link routes the toolkit's
// DynamicLibrary::open(const String&) here (cmake/kiv_kernel.cmake); a member
// function takes its object first.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {

bool namesADisplay()
{
    const char *display = std::getenv("DISPLAY");
    return display && *display;
}

bool isXClientLibrary(const juce::String &name)
{
    static const char *const kLibraries[] = {"libX11.so.6",     "libXext.so.6",
                                             "libXcursor.so.1", "libXinerama.so.1",
                                             "libXrender.so.1", "libXrandr.so.2"};
    for (const char *library : kLibraries)
        if (name == library)
            return true;
    return false;
}

}  // namespace

extern "C" bool __real__ZN4juce14DynamicLibrary4openERKNS_6StringE(juce::DynamicLibrary *self,
                                                                   const juce::String &name);

extern "C" bool __wrap__ZN4juce14DynamicLibrary4openERKNS_6StringE(juce::DynamicLibrary *self,
                                                                   const juce::String &name)
{
    if (!namesADisplay() && isXClientLibrary(name)) {
        self->close();
        return false;
    }
    const bool opened = __real__ZN4juce14DynamicLibrary4openERKNS_6StringE(self, name);
    // Xlib, once loaded, stays for the life of the process, as it did when
    // the kernel linked it: what it keeps for a display (its locale and
    // resource databases) outlives the toolkit's handle, which closes at the
    // toolkit's shutdown while a host may still hold a display.
    if (opened && name == "libX11.so.6")
        dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return opened;
}
