// One web page on the engine, off screen, joined to the box that shows it:
// the page's bridge calls go through the box side of the script bridge, its
// custom-scheme loads through the scheme routing, and what it paints is
// counted in dirty rectangles. The engine module is loaded on the first
// page; without a display there is no engine, which is said once on the
// console, and pages are then never made. Main thread.
#pragma once

#include "jpatcherlib/web/webbridge.h"
#include "jpatcherlib/web/webscheme.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

struct kivwebkit_page;

class WebPage
{
public:
    // A page for the box (which gets the bridge's calls and the refusal
    // lines) sending custom-scheme messages out of the outlet; null when
    // there is no engine.
    static std::unique_ptr<WebPage> create(object *box, void *outlet, int width, int height);
    ~WebPage();
    WebPage(const WebPage &) = delete;
    WebPage &operator=(const WebPage &) = delete;

    // Whether the engine runs here (loads the module and starts it once).
    static bool engineAvailable();
    // Runs the engine's loop for about `ms` milliseconds.
    static void pump(int ms);
    // From now on no page is made (the program is shutting down); pages
    // that exist go when their owners free them.
    static void refuseNewPages();

    void load(const std::string &address);
    void back();
    void forward();
    // Whether the page's history has a page before or after this one.
    bool canGoBack() const;
    bool canGoForward() const;
    // Loads the page again when one is loaded and no load is under way.
    void reload();
    // The engine's editing commands ("Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo"),
    // and whether one can run now as the engine last answered.
    void edit(const char *command);
    bool can(const char *command);
    // Finds the text, ignoring case and wrapping: a new search from the
    // top, else the next or previous match.
    void find(const std::string &text, bool isNew, bool backwards);
    // With `on`, the context menu leaves out opening second windows,
    // downloads and the engine's own back and forward (an empty menu does
    // not show); onMenu is told how many items a menu about to show has.
    void filterMenu(bool on);
    std::function<void(int)> onMenu;
    // Prints the page with its backgrounds into the PDF file, or through
    // the print dialog when the name is empty.
    void print(const std::string &pdfFile);
    // Runs script text in the page.
    void evaluate(const std::string &script);
    // Told of each new address and title of the page.
    std::function<void(const std::string &)> onAddress, onTitle;
    // Told when a load of the page starts and finishes, and when one fails
    // (the engine's code, KIVWEBKIT_CANCELLED for a stopped one, and its text).
    std::function<void()> onStarted, onFinished;
    std::function<void(int, const std::string &)> onFailed;
    // Told when a resource of the page is asked for (0), arrives (1) or
    // fails (2).
    std::function<void(int)> onResource;
    // When set, takes every "kiv:" and "kivmessage:" address the page loads
    // (whole) in place of the box's own routing.
    std::function<void(const std::string &)> onScheme;
    // Calls the page's global function `name` with the atoms' values.
    void callFunction(long id, const std::string &name, long argc, const atom *argv);
    // Passes a message the box bound with "bindinlet" to the page.
    void callBound(long id, long argc, const atom *argv);

    const std::string &address() const { return bridge.page; }
    const std::string &title() const { return pageTitle; }
    // Origins (besides the program's own pages) trusted with the bridge's
    // privileged calls, and the dictionary names pages may use.
    void setAllowed(const std::vector<std::string> &origins,
                    const std::vector<std::string> &dictionaries);
    // Rectangles of pixels copied since the page was made: only what
    // changed is copied, the whole page only when its size changes.
    long dirtyRectangles() const { return dirty; }
    // Told after each copy of new pixels; damaged() then lists the
    // rectangles of that copy (x, y, width, height).
    std::function<void()> onPaint;
    const std::vector<std::array<int, 4>> &damaged() const { return damage; }
    // The page's pixels (premultiplied ARGB rows), or null before a paint.
    const unsigned char *pixels(int &width, int &height, int &stride);
    void resize(int width, int height);

    // Input in page pixels, with the system's modifier bits. A button goes
    // down only once until it goes up: a second press of a held button, or
    // a release of one never pressed, sends nothing.
    void mouseMove(int x, int y, long modifiers);
    void mouseLeave(int x, int y, long modifiers);
    void mouseDown(int x, int y, long modifiers);
    void mouseUp(int x, int y, long modifiers);
    void mouseWheel(int x, int y, long modifiers, double dx, double dy);
    void key(bool press, long keycode, long modifiers, long character);
    void focus(bool on);

private:
    WebPage() = default;
    void send(const std::string &name, const WebValue &args);
    // Sends the page a message of the id, one value and the atoms' values.
    void sendCall(const char *name, long id, WebValue second, long argc, const atom *argv);

    kivwebkit_page *page = nullptr;
    WebBridgeClient bridge;
    WebSchemeRoute route;
    std::string pageTitle;
    long dirty = 0;
    std::vector<std::array<int, 4>> damage;  // of the copy being reported
    unsigned heldButtons = 0;                // browser flags of the buttons down

    friend struct WebPageCallbacks;
};
