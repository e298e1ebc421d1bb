// Real input for window tests: key presses and mouse clicks made by the X
// server's test extension, so they reach whichever window has the X input
// focus, as a user's would. The libraries are opened at run time (the
// program under test loads X itself the same way); ok() is false when they
// or the display are missing.

#pragma once

#include "jpatcherlib/display_support.h"

#include <dlfcn.h>

#include <string>

namespace kivtest {

class XInput
{
public:
    XInput()
    {
        x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return;
        load(x11, "XOpenDisplay", openDisplay);
        load(x11, "XCloseDisplay", closeDisplay);
        load(x11, "XSync", sync);
        load(x11, "XStringToKeysym", stringToKeysym);
        load(x11, "XKeysymToKeycode", keysymToKeycode);
        load(x11, "XKeycodeToKeysym", keycodeToKeysym);
        load(xtst, "XTestFakeKeyEvent", fakeKey);
        load(xtst, "XTestFakeButtonEvent", fakeButton);
        load(xtst, "XTestFakeMotionEvent", fakeMotion);
        if (openDisplay && closeDisplay && sync && stringToKeysym && keysymToKeycode &&
            keycodeToKeysym && fakeKey && fakeButton && fakeMotion)
            display = openDisplay(nullptr);
    }
    ~XInput()
    {
        if (display)
            closeDisplay(display);
        if (xtst)
            dlclose(xtst);
    }
    bool ok() const { return display != nullptr; }

    // One key by its X name ("Return", "Escape", "a", "plus"), with Shift
    // when the keyboard has it on the shifted level; the application's loop
    // runs after it, so the next key comes at a typing pace.
    void key(const std::string &name)
    {
        const unsigned long sym = stringToKeysym(name.c_str());
        const unsigned code = keysymToKeycode(display, sym);
        if (!code)
            return;
        const bool shift = keycodeToKeysym(display, (unsigned char)code, 0) != sym &&
                           keycodeToKeysym(display, (unsigned char)code, 1) == sym;
        const unsigned shiftCode = keysymToKeycode(display, stringToKeysym("Shift_L"));
        if (shift)
            fakeKey(display, shiftCode, 1, 0);
        fakeKey(display, code, 1, 0);
        fakeKey(display, code, 0, 0);
        if (shift)
            fakeKey(display, shiftCode, 0, 0);
        settle();
    }
    // Each character of the text as its own key.
    void type(const std::string &text)
    {
        for (char c : text)
            key(c == ' ' ? "space" : c == '+' ? "plus" : std::string(1, c));
    }
    void moveTo(long x, long y)
    {
        fakeMotion(display, -1, (int)x, (int)y, 0);
        settle();
    }
    // A quick move: the pointer is there at once, but the application's
    // loop does not run before the next input, so the move's events come
    // in one batch with what follows.
    void flick(long x, long y)
    {
        fakeMotion(display, -1, (int)x, (int)y, 0);
        sync(display, 0);
    }
    // Clicks of the left button at a screen point, one or two in a row.
    void click(long x, long y, int count = 1)
    {
        moveTo(x, y);
        // Sent together: the server stamps them within a few milliseconds,
        // and the toolkit counts clicks by those stamps.
        for (int i = 0; i < count; i++) {
            fakeButton(display, 1, 1, 0);
            fakeButton(display, 1, 0, 0);
        }
        settle();
    }

private:
    template <typename F> void load(void *lib, const char *name, F &fn)
    {
        fn = reinterpret_cast<F>(dlsym(lib, name));
    }
    void settle()
    {
        sync(display, 0);
        run_for(60);
    }

    struct Display;
    void *x11 = nullptr, *xtst = nullptr;
    Display *display = nullptr;
    Display *(*openDisplay)(const char *) = nullptr;
    int (*closeDisplay)(Display *) = nullptr;
    int (*sync)(Display *, int) = nullptr;
    unsigned long (*stringToKeysym)(const char *) = nullptr;
    unsigned char (*keysymToKeycode)(Display *, unsigned long) = nullptr;
    unsigned long (*keycodeToKeysym)(Display *, unsigned char, int) = nullptr;
    int (*fakeKey)(Display *, unsigned, int, unsigned long) = nullptr;
    int (*fakeButton)(Display *, unsigned, int, unsigned long) = nullptr;
    int (*fakeMotion)(Display *, int, int, int, unsigned long) = nullptr;
};

}  // namespace kivtest
