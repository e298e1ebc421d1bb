// The system web view wrapper: see kivweb.h. A load's events reach the box
// in the order a page shows itself: its title and address as soon as the
// page names itself, else its address as the title once it has loaded; a
// failed load reports the engine's text, a stopped one nothing.

#include "jpatcherlib/web/kivweb.h"

#include "jpatcherlib/web/engine/kivwebkit.h"
#include "jpatcherlib/web/weburl.h"

#include <cstdio>

namespace {

// True also when the text is exactly the prefix. A text shorter than the prefix compares unequal,
// so it needs no length check first.
bool starts(const std::string &text, const char *prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Reports the title first, then the address. The address is copied before either callback runs, so
// the history entry still names this page if the title callback starts another load.
void title_and_history(KivWeb *web, const std::string &title)
{
    void *box = web->context;
    const std::string address = web->page->address();
    if (web->titleCallback)
        web->titleCallback(box, title.c_str());
    if (web->historyCallback)
        web->historyCallback(box, address.c_str());
}

// Ends a load that did not fail. A page that gave a title has already sent its history entry
// through onTitle, so only an untitled one reports here, with its address standing in for the
// title.
void finished(KivWeb *web)
{
    if (web->loadFailed)
        return;
    if (!web->gotTitle) {
        const std::string address = web->page->address();
        title_and_history(web, address.empty() ? "Untitled" : address);
    }
    if (web->finishLoadCallback)
        web->finishLoadCallback(web->context);
}

// Sorts the engine's failure codes: a load handed over counts as finished, a cancelled one leaves
// no trace, and the rest are errors. The cancelled case returns before the flag is set, so it does
// not silence a later finish.
void failed(KivWeb *web, int code, const std::string &description)
{
    if (code == KIVWEBKIT_HANDED_OVER) {
        finished(web);
        return;
    }
    if (code == KIVWEBKIT_CANCELLED)
        return;
    // Set before the callback, so that a finish event following this failure is dropped by
    // finished(). The next onStarted clears it.
    web->loadFailed = true;
    if (web->errorCallback)
        web->errorCallback(web->context, description.c_str());
}

}  // namespace

KivWebTarget kivweb_target(const std::string &typed)
{
    if (typed.empty())
        return {-1, "about:blank"};
    // The two prefixes cannot be confused, since "kivmessage:" has an 'm' where "kiv:" has its
    // ':'. Both tests must come before the search for a ':' below, which would take either for a
    // page address.
    if (starts(typed, "kiv:"))
        return {0, typed.substr(4)};
    if (starts(typed, "kivmessage:"))
        return {1, typed.substr(11)};
    if (typed.find(':') != std::string::npos)
        return {-1, typed};
    return {-1, "http://" + typed + (typed.find('.') == std::string::npos ? ".com" : "")};
}

// When the address has neither prefix, isMessage and text are left as the caller set them.
bool kivweb_policy(const std::string &address, long &isMessage, std::string &text)
{
    if (starts(address, "kiv:"))
        isMessage = 0, text = address.substr(4);
    else if (starts(address, "kivmessage:"))
        isMessage = 1, text = address.substr(11);
    else
        return false;
    // Decoding comes after the prefix is cut off: "kiv:a%20b%2Fc" gives "a b%2Fc".
    text = weburl_unescape(text, "/");
    return true;
}

// Creates the page first, so a failure leaves nothing to free. The page's callbacks hold the raw
// KivWeb pointer; that works because the KivWeb owns the page and stays at one heap address until
// FreeKivWebInstance.
KivWeb *NewKivWebInstance(object *view, object *box, int width, int height)
{
    std::unique_ptr<WebPage> page = WebPage::create(box, nullptr, width, height);
    if (!page)
        return nullptr;
    KivWeb *web = new KivWeb;
    web->page = std::move(page);
    web->context = box;
    web->hostWindow = view;
    WebPage *p = web->page.get();
    // A page's own navigation to a custom scheme arrives here. Without a URL callback, or with
    // another scheme, it is ignored.
    p->onScheme = [web](const std::string &address) {
        long isMessage = 0;
        std::string text;
        if (web->kivUrlCallback && kivweb_policy(address, isMessage, text))
            web->kivUrlCallback(web->context, isMessage, text.c_str());
    };
    // Clears what the previous load left behind, so titles, failures and resource counts belong to
    // one load.
    p->onStarted = [web] {
        web->gotTitle = false;
        web->loadFailed = false;
        web->resourceCount = web->resourceCompletedCount = web->resourceFailedCount = 0;
    };
    // An empty title is not counted as one, which leaves finished() to supply the address instead.
    // Each later title change reports title and history again.
    p->onTitle = [web](const std::string &title) {
        if (title.empty())
            return;
        web->gotTitle = true;
        title_and_history(web, title);
    };
    // Event 0 is a resource begun, 1 one completed, and other values count as failed. The running
    // totals go out after each event: 0, 0, 1, 2 ends with 2 begun, 1 completed and 1 failed.
    p->onResource = [web](int event) {
        if (event == 0)
            web->resourceCount++;
        else if (event == 1)
            web->resourceCompletedCount++;
        else
            web->resourceFailedCount++;
        if (web->resourceCallback)
            web->resourceCallback(web->context, web->resourceCount, web->resourceCompletedCount,
                                  web->resourceFailedCount);
    };
    p->filterMenu(true);
    p->onFinished = [web] { finished(web); };
    p->onFailed = [web](int code, const std::string &description) {
        failed(web, code, description);
    };
    return web;
}

// The page goes with the wrapper that owns it; null is allowed.
void FreeKivWebInstance(KivWeb *web) { delete web; }

bool IsInHostWindow(const KivWeb *web) { return web && web->hostWindow; }

// A null view is ignored here; RemoveFromHostWindow is the way to clear it.
void PutInHostWindow(KivWeb *web, object *view)
{
    if (web && view)
        web->hostWindow = view;
}

// Only forgets the view: the page stays loaded and its callbacks stay set.
void RemoveFromHostWindow(KivWeb *web)
{
    if (web)
        web->hostWindow = nullptr;
}

// A custom scheme calls the box back before this returns and leaves the current page as it is.
// Null text is treated as empty.
void LoadURL(KivWeb *web, const char *text)
{
    if (!web)
        return;
    const KivWebTarget target = kivweb_target(text ? text : "");
    if (target.scheme >= 0) {
        if (web->kivUrlCallback)
            web->kivUrlCallback(web->context, target.scheme, target.text.c_str());
        return;
    }
    // Cleared here as well as in onStarted, so the old page's title does not count for the new
    // load in the meantime.
    web->gotTitle = false;
    web->page->load(target.text);
}

// "%.0f" writes whole numbers without a decimal separator, so the script reads the same in any
// locale: 0 and 250.4 give "window.scrollTo(0, 250);".
void SetScroll(KivWeb *web, double x, double y)
{
    if (!web)
        return;
    char script[96];
    snprintf(script, sizeof script, "window.scrollTo(%.0f, %.0f);", x, y);
    web->page->evaluate(script);
}

// Works through an inline style on the root element, so it affects the current document only. The
// empty value removes that style and lets the page's own style sheets decide again.
void SetScrollbars(KivWeb *web, bool on)
{
    if (web)
        web->page->evaluate(on ? "document.documentElement.style.overflow = '';"
                               : "document.documentElement.style.overflow = 'hidden';");
}

void Back(KivWeb *web)
{
    if (web)
        web->page->back();
}

void Forward(KivWeb *web)
{
    if (web)
        web->page->forward();
}

void Reload(KivWeb *web)
{
    if (web)
        web->page->reload();
}

// The setters replace the earlier callback, and null turns that report off, since each callback is
// tested before it is called. Unlike most functions here, they need a non-null web.
void SetTitleCallback(KivWeb *web, KivWebTextCallback callback) { web->titleCallback = callback; }

void SetResourceCallback(KivWeb *web, KivWebResourceCallback callback)
{
    web->resourceCallback = callback;
}

void SetHistoryCallback(KivWeb *web, KivWebTextCallback callback)
{
    web->historyCallback = callback;
}

void SetErrorCallback(KivWeb *web, KivWebTextCallback callback) { web->errorCallback = callback; }

void SetKivUrlCallback(KivWeb *web, KivWebUrlCallback callback) { web->kivUrlCallback = callback; }

void SetFinishLoadCallback(KivWeb *web, KivWebFinishCallback callback)
{
    web->finishLoadCallback = callback;
}

// Forward and backward finds differ only in the last argument; a null text is ignored.
void SearchForward(KivWeb *web, const char *text, bool isNew)
{
    if (web && text)
        web->page->find(text, isNew, false);
}

void SearchBackward(KivWeb *web, const char *text, bool isNew)
{
    if (web && text)
        web->page->find(text, isNew, true);
}

void CopySelected(KivWeb *web)
{
    if (web)
        web->page->edit("Copy");
}

void CutSelected(KivWeb *web)
{
    if (web)
        web->page->edit("Cut");
}

void PasteSelected(KivWeb *web)
{
    if (web)
        web->page->edit("Paste");
}

void SelectAll(KivWeb *web)
{
    if (web)
        web->page->edit("SelectAll");
}

bool CanCopy(KivWeb *web) { return web && web->page->can("Copy"); }

bool CanCut(KivWeb *web) { return web && web->page->can("Cut"); }

bool CanPaste(KivWeb *web) { return web && web->page->can("Paste"); }

// Holds even for a null web, unlike the three tests above.
bool CanSelectAll(KivWeb *) { return true; }

void Print(KivWeb *web)
{
    if (web)
        web->page->print("");
}
