// Web pages on the engine module: see webpage.h. The module sits beside the
// kernel library (lib/kivwebkit.so) and is found through the kernel's own
// place on disk; its calls are resolved once.

#include "jpatcherlib/web/webpage.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/web/engine/kivwebkit.h"
#include "jpatcherlib/web/webinput.h"
#include "kiv/console.h"
#include "kiv/jweb.h"

#include <dlfcn.h>

#include <atomic>

#include <string>

namespace {

// The page side of the script bridge: the global `kiv` object of every page.
const char *const page_script =
#include "jpatcherlib/web/webpage_script.js.inc"
    ;

// The engine module's entry points as pointers. Taking each type from the declaration in
// kivwebkit.h keeps a signature change there in step with the calls made here. A new entry needs
// both a field and a line in load(), or its pointer stays null.
struct Engine {
    decltype(&::kivwebkit_init) init;
    decltype(&::kivwebkit_shutdown) shutdown;
    decltype(&::kivwebkit_page_new) page_new;
    decltype(&::kivwebkit_page_free) page_free;
    decltype(&::kivwebkit_page_load) page_load;
    decltype(&::kivwebkit_page_eval) page_eval;
    decltype(&::kivwebkit_page_back) page_back;
    decltype(&::kivwebkit_page_forward) page_forward;
    decltype(&::kivwebkit_page_can_go) page_can_go;
    decltype(&::kivwebkit_page_reload) page_reload;
    decltype(&::kivwebkit_page_edit) page_edit;
    decltype(&::kivwebkit_page_can) page_can;
    decltype(&::kivwebkit_page_find) page_find;
    decltype(&::kivwebkit_page_filter_menu) page_filter_menu;
    decltype(&::kivwebkit_page_print) page_print;
    decltype(&::kivwebkit_page_pixels) page_pixels;
    decltype(&::kivwebkit_pump) pump;
    decltype(&::kivwebkit_page_resize) page_resize;
    decltype(&::kivwebkit_page_mouse) page_mouse;
    decltype(&::kivwebkit_page_wheel) page_wheel;
    decltype(&::kivwebkit_page_key) page_key;
    decltype(&::kivwebkit_page_focus) page_focus;
};

// Beside the kernel library, found through one of its exported functions.
std::string module_path()
{
    // dladdr tells which library holds make_atom and the path it was loaded from. When that fails,
    // the bare file name is returned and dlopen looks for it on its usual search path.
    Dl_info info{};
    if (!dladdr((void *)&make_atom, &info) || !info.dli_fname)
        return "kivwebkit.so";
    std::string path = info.dli_fname;
    // The slash is kept: "/opt/app/lib/kernel.so" gives "/opt/app/lib/kivwebkit.so". A path
    // without a slash gives the bare name.
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           "kivwebkit.so";
}

// Fills the table and starts the engine; true means that every pointer is set and init succeeded.
// The library handle is not closed, so the module stays mapped and the pointers stay valid as long
// as the process runs.
bool load(Engine *e)
{
    void *lib = dlopen(module_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    // The chain stops at the first name that does not resolve, so a module lacking one entry
    // counts as not loaded, and a partly filled table is never handed out by engine().
    const bool found = lib && dynlib_resolve(lib, "kivwebkit_init", &e->init) &&
                       dynlib_resolve(lib, "kivwebkit_shutdown", &e->shutdown) &&
                       dynlib_resolve(lib, "kivwebkit_page_new", &e->page_new) &&
                       dynlib_resolve(lib, "kivwebkit_page_free", &e->page_free) &&
                       dynlib_resolve(lib, "kivwebkit_page_load", &e->page_load) &&
                       dynlib_resolve(lib, "kivwebkit_page_eval", &e->page_eval) &&
                       dynlib_resolve(lib, "kivwebkit_page_back", &e->page_back) &&
                       dynlib_resolve(lib, "kivwebkit_page_forward", &e->page_forward) &&
                       dynlib_resolve(lib, "kivwebkit_page_can_go", &e->page_can_go) &&
                       dynlib_resolve(lib, "kivwebkit_page_reload", &e->page_reload) &&
                       dynlib_resolve(lib, "kivwebkit_page_edit", &e->page_edit) &&
                       dynlib_resolve(lib, "kivwebkit_page_can", &e->page_can) &&
                       dynlib_resolve(lib, "kivwebkit_page_find", &e->page_find) &&
                       dynlib_resolve(lib, "kivwebkit_page_filter_menu", &e->page_filter_menu) &&
                       dynlib_resolve(lib, "kivwebkit_page_print", &e->page_print) &&
                       dynlib_resolve(lib, "kivwebkit_page_pixels", &e->page_pixels) &&
                       dynlib_resolve(lib, "kivwebkit_pump", &e->pump) &&
                       dynlib_resolve(lib, "kivwebkit_page_resize", &e->page_resize) &&
                       dynlib_resolve(lib, "kivwebkit_page_mouse", &e->page_mouse) &&
                       dynlib_resolve(lib, "kivwebkit_page_wheel", &e->page_wheel) &&
                       dynlib_resolve(lib, "kivwebkit_page_key", &e->page_key) &&
                       dynlib_resolve(lib, "kivwebkit_page_focus", &e->page_focus);
    if (!found) {
        error("jweb: the web engine could not be loaded: %s", dlerror());
        return false;
    }
    if (e->init() != 0) {
        error("jweb: no display: web pages cannot be shown");
        return false;
    }
    return true;
}

// Lets refuseNewPages() ask whether the engine is running without calling engine(), which would
// load it just to shut it down.
bool g_loaded = false;

// Loads on the first call and remembers the outcome, failure included: later calls return null
// without another attempt or console line. Once it has returned a table it goes on returning the
// same one, even after shutdown.
const Engine *engine()
{
    static Engine e;
    static const bool loaded = g_loaded = load(&e);
    return loaded ? &e : nullptr;
}

}  // namespace

// The engine's way back into a page: each function gets as ctx the WebPage that create()
// registered. The struct stands outside the unnamed namespace because the friend declaration in
// webpage.h names the global type; inside, it would be another type without access to the private
// members.
struct WebPageCallbacks {
    static void scheme(void *ctx, const char *address)
    {
        WebPage *p = (WebPage *)ctx;
        if (p->onScheme)
            p->onScheme(address);
        else
            web_scheme_request(p->route, address);
    }
    // A bridge call from the page's script, as a JSON object with a string "name" and a list
    // "args". Anything of another shape is dropped without a reply. The dispatch sees bridge.page
    // as last set by address().
    static void message(void *ctx, const char *json)
    {
        WebPage *p = (WebPage *)ctx;
        WebValue call;
        if (!cefvalue_fromjson(json, call) || call.type != WebValue::dictionary)
            return;
        const WebValue *name = call.find("name");
        const WebValue *args = call.find("args");
        if (name && name->type == WebValue::string && args && args->type == WebValue::list)
            web_bridge_dispatch(p->bridge, name->s, *args);
    }
    static void address(void *ctx, const char *address)
    {
        WebPage *p = (WebPage *)ctx;
        // The bridge and the scheme route each hold a copy of the address for their own trust
        // checks, so both must change together. They are set before onAddress runs, so a handler
        // that reads address() gets the new one.
        p->bridge.page = address;
        p->route.page = address;
        if (p->onAddress)
            p->onAddress(address);
    }
    static void title(void *ctx, const char *title)
    {
        WebPage *p = (WebPage *)ctx;
        p->pageTitle = title;
        if (p->onTitle)
            p->onTitle(title);
    }
    static void damage(void *ctx, int x, int y, int w, int h)
    {
        WebPage *p = (WebPage *)ctx;
        // The count runs on for the page's whole life, while the list holds just the rectangles of
        // the copy in progress, until painted() empties it.
        p->dirty += 1;
        p->damage.push_back({x, y, w, h});
    }
    static void painted(void *ctx)
    {
        WebPage *p = (WebPage *)ctx;
        if (p->onPaint)
            p->onPaint();
        // Cleared after the handler, so damaged() is of use only inside onPaint. The page is
        // touched again here, so an onPaint handler must not destroy it.
        p->damage.clear();
    }
    static void started(void *ctx)
    {
        WebPage *p = (WebPage *)ctx;
        if (p->onStarted)
            p->onStarted();
    }
    static void finished(void *ctx)
    {
        WebPage *p = (WebPage *)ctx;
        if (p->onFinished)
            p->onFinished();
    }
    static void failed(void *ctx, int code, const char *description)
    {
        WebPage *p = (WebPage *)ctx;
        if (p->onFailed)
            p->onFailed(code, description);
    }
    static void menu(void *ctx, int items)
    {
        WebPage *p = (WebPage *)ctx;
        if (p->onMenu)
            p->onMenu(items);
    }
    static void resource(void *ctx, int event)
    {
        WebPage *p = (WebPage *)ctx;
        if (p->onResource)
            p->onResource(event);
    }
};

namespace {

// Set at shutdown and not cleared again in this file.
std::atomic<bool> g_refusing{false};

}  // namespace

bool WebPage::engineAvailable() { return engine() != nullptr; }

void WebPage::refuseNewPages()
{
    // Set before the engine shuts down, so that a create() call made while that runs is already
    // refused.
    g_refusing = true;
    // The engine is loaded only once a page was wanted; then it refuses
    // pages too, whoever asks it.
    if (g_loaded)
        engine()->shutdown();
}

// Like engineAvailable(), this loads and starts the engine if nothing has yet. Without an engine
// it returns at once instead of waiting for `ms`.
void WebPage::pump(int ms)
{
    if (const Engine *e = engine())
        e->pump(ms);
}

std::unique_ptr<WebPage> WebPage::create(object *box, void *outlet, int width, int height)
{
    // Tested before engine(), so a page asked for during shutdown does not load the module.
    if (g_refusing)
        return nullptr;
    const Engine *e = engine();
    if (!e)
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<WebPage> p(new WebPage);
    p->bridge.owner = box;
    // The raw pointer stays good because the page lives on the heap, cannot be copied or moved,
    // and owns the bridge that holds this function.
    p->bridge.send = [raw = p.get()](const std::string &name, const WebValue &args) {
        raw->send(name, args);
    };
    p->route.box = box;
    p->route.outlet = outlet;
    // The entries are matched by position to the fields of kivwebkit_callbacks. Several share a
    // signature, such as started, finished and painted, so a swapped pair would still compile.
    kivwebkit_callbacks callbacks{p.get(),
                                  WebPageCallbacks::scheme,
                                  WebPageCallbacks::message,
                                  WebPageCallbacks::address,
                                  WebPageCallbacks::title,
                                  WebPageCallbacks::damage,
                                  WebPageCallbacks::painted,
                                  WebPageCallbacks::started,
                                  WebPageCallbacks::finished,
                                  WebPageCallbacks::failed,
                                  WebPageCallbacks::menu,
                                  WebPageCallbacks::resource};
    p->page = e->page_new(width, height, page_script, &callbacks);
    if (!p->page)
        return nullptr;
    return p;
}

WebPage::~WebPage()
{
    if (const Engine *e = engine())
        e->page_free(page);
}

// This and the methods below use engine() without a null test: create() hands out a page only when
// the engine was there, and that answer does not change.
void WebPage::load(const std::string &address) { engine()->page_load(page, address.c_str()); }

void WebPage::evaluate(const std::string &script) { engine()->page_eval(page, script.c_str()); }

void WebPage::back() { engine()->page_back(page); }

void WebPage::forward() { engine()->page_forward(page); }

bool WebPage::canGoBack() const { return engine()->page_can_go(page, 0) != 0; }

bool WebPage::canGoForward() const { return engine()->page_can_go(page, 1) != 0; }

void WebPage::reload() { engine()->page_reload(page); }

void WebPage::edit(const char *command) { engine()->page_edit(page, command); }

bool WebPage::can(const char *command) { return engine()->page_can(page, command) != 0; }

void WebPage::find(const std::string &text, bool isNew, bool backwards)
{
    engine()->page_find(page, text.c_str(), isNew, backwards);
}

void WebPage::filterMenu(bool on) { engine()->page_filter_menu(page, on ? 1 : 0); }

void WebPage::print(const std::string &pdfFile) { engine()->page_print(page, pdfFile.c_str()); }

void WebPage::setAllowed(const std::vector<std::string> &origins,
                         const std::vector<std::string> &dictionaries)
{
    // Both lists replace the earlier ones. The origins go to the bridge and to the scheme route,
    // which check trust separately; the dictionary names matter to the bridge alone.
    bridge.allowed = origins;
    bridge.dictionaries = dictionaries;
    route.allowed = origins;
}

void WebPage::send(const std::string &name, const WebValue &args)
{
    // The name is wrapped as a value so that it is written as a quoted JSON string. A message
    // reaches the page as script text such as window.__kivReceive("kiv_v8_message", [7, "play",
    // 1]);
    WebValue n;
    n.type = WebValue::string;
    n.s = name;
    const std::string script =
        "window.__kivReceive(" + cefvalue_tojson(n) + ", " + cefvalue_tojson(args) + ");";
    engine()->page_eval(page, script.c_str());
}

void WebPage::sendCall(const char *name, long id, WebValue second, long argc, const atom *argv)
{
    // The list is the id, the second value, then the atoms from index 2 on. The id is cut to 32
    // bits.
    WebValue args = WebValue::make_list();
    args.items.resize(2);
    args.items[0].type = WebValue::integer;
    args.items[0].i = (int32_t)id;
    args.items[1] = std::move(second);
    cefvalue_fromatoms(argc, argv, args, 2);
    send(name, args);
}

void WebPage::callFunction(long id, const std::string &name, long argc, const atom *argv)
{
    WebValue function;
    function.type = WebValue::string;
    function.s = name;
    sendCall("kiv_v8_message", id, std::move(function), argc, argv);
}

void WebPage::callBound(long id, long argc, const atom *argv)
{
    // Replies to the page's own calls use the same message name with true in this place.
    WebValue keep;  // false: a bound name's function stays for later messages
    keep.type = WebValue::boolean;
    sendCall("kiv_v8_callback", id, std::move(keep), argc, argv);
}

const unsigned char *WebPage::pixels(int &width, int &height, int &stride)
{
    return engine()->page_pixels(page, &width, &height, &stride);
}

void WebPage::resize(int width, int height) { engine()->page_resize(page, width, height); }

void WebPage::mouseMove(int x, int y, long modifiers)
{
    // A move names no button and no click count; buttons held during a drag show in the flags,
    // taken from the modifiers and not from heldButtons.
    engine()->page_mouse(page, KIVWEBKIT_MOVE, x, y, 0, 0, web_eventflags(modifiers));
}

void WebPage::mouseLeave(int x, int y, long modifiers)
{
    engine()->page_mouse(page, KIVWEBKIT_LEAVE, x, y, 0, 0, web_eventflags(modifiers));
}

namespace {

// The buttons in the order they go down and up, with the engine's numbers.
const struct {
    // A browser flag, as kept in heldButtons; the engine's button number beside it is a different
    // encoding.
    uint32_t flag;
    int button;
} mouse_buttons[] = {{web_left_button, 1}, {web_middle_button, 2}, {web_right_button, 3}};

}  // namespace

void WebPage::mouseDown(int x, int y, long modifiers)
{
    const uint32_t flags = web_eventflags(modifiers);
    // One call can press several buttons. With left already held, modifiers 16 + 32 give flags 16
    // + 64: left is skipped and right goes down as button 3, with both buttons in its flags.
    for (const auto &b : mouse_buttons)
        if ((flags & b.flag) && !(heldButtons & b.flag)) {
            heldButtons |= b.flag;
            engine()->page_mouse(page, KIVWEBKIT_DOWN, x, y, b.button, 1, flags);
        }
}

void WebPage::mouseUp(int x, int y, long modifiers)
{
    const uint32_t flags = web_eventflags(modifiers);
    // Every held button is released, whatever the modifiers say, since they may no longer name the
    // button that went up. With left and right held and only shift (2) given, button 1 goes up
    // with flags 18, then button 3 with flags 66.
    for (const auto &b : mouse_buttons)
        if (heldButtons & b.flag) {
            heldButtons &= ~b.flag;
            engine()->page_mouse(page, KIVWEBKIT_UP, x, y, b.button, 1, flags | b.flag);
        }
}

void WebPage::mouseWheel(int x, int y, long modifiers, double dx, double dy)
{
    // Each event is cut to a whole delta by itself and no remainder is carried over: 0.25 becomes
    // 2 and 0.05 becomes 0.
    engine()->page_wheel(page, x, y, web_wheeldelta(dx), web_wheeldelta(dy),
                         web_eventflags(modifiers));
}

void WebPage::key(bool press, long keycode, long modifiers, long character)
{
    // The engine takes the character before the flags, the reverse of this method's own order;
    // both are integers, so a mix-up would compile.
    engine()->page_key(page, press ? 1 : 0, keycode, character, web_eventflags(modifiers));
}

void WebPage::focus(bool on) { engine()->page_focus(page, on ? 1 : 0); }
