// The system web view wrapper: one engine page for one patcher view of the
// run-only build's web page box, driven through plain functions so the box
// never touches the engine. It decides what a load of a custom scheme does
// (the box gets it as a "kiv URL" call, never a page), turns the engine's
// load events into the box's title, history, error and finish calls,
// passes find, the editing commands and printing on, and keeps out of the
// page's context menu what would open a second window, download or step the
// engine's own history (the box keeps the history). Main thread.
#pragma once

#include "jpatcherlib/web/webpage.h"

#include <memory>
#include <string>

typedef void (*KivWebTextCallback)(void *context, const char *text);
typedef void (*KivWebResourceCallback)(void *context, long count, long completed, long failed);
// isMessage 0 for a "kiv:" address, 1 for "kivmessage:"; the text after it.
typedef void (*KivWebUrlCallback)(void *context, long isMessage, const char *text);
typedef void (*KivWebFinishCallback)(void *context);

struct KivWeb {
    std::unique_ptr<WebPage> page;
    void *context = nullptr;  // the box, handed to every callback
    object *hostWindow = nullptr;
    bool gotTitle = false;  // the current load gave a title of its own
    bool loadFailed = false;
    long resourceCount = 0, resourceCompletedCount = 0, resourceFailedCount = 0;
    KivWebTextCallback titleCallback = nullptr, historyCallback = nullptr, errorCallback = nullptr;
    KivWebResourceCallback resourceCallback = nullptr;
    KivWebUrlCallback kivUrlCallback = nullptr;
    KivWebFinishCallback finishLoadCallback = nullptr;
};

// What a typed address does: a custom scheme (0 "kiv:", 1 "kivmessage:")
// with the text after its prefix left escaped, or a load (-1) of the
// address made whole: the empty text is "about:blank", and a bare word
// without a scheme or a '.' becomes "http://word.com" ("http://" alone
// when it has a '.'); any text with a scheme loads as it stands.
struct KivWebTarget {
    long scheme;
    std::string text;
};
KivWebTarget kivweb_target(const std::string &typed);
// A navigation the page itself starts: true for the two custom schemes,
// with the flag and the text after the prefix, its escapes decoded except
// that of '/', which stays "%2F" so the text's parts stay apart.
bool kivweb_policy(const std::string &address, long &isMessage, std::string &text);

// A wrapper for a page the size of the box (the view becomes its host
// window), or null without an engine.
KivWeb *NewKivWebInstance(object *view, object *box, int width, int height);
void FreeKivWebInstance(KivWeb *web);
bool IsInHostWindow(const KivWeb *web);
void PutInHostWindow(KivWeb *web, object *view);
void RemoveFromHostWindow(KivWeb *web);
void LoadURL(KivWeb *web, const char *text);
void SetScroll(KivWeb *web, double x, double y);
void SetScrollbars(KivWeb *web, bool on);
void Back(KivWeb *web);
void Forward(KivWeb *web);
void Reload(KivWeb *web);
void SetTitleCallback(KivWeb *web, KivWebTextCallback callback);
void SetResourceCallback(KivWeb *web, KivWebResourceCallback callback);
void SetHistoryCallback(KivWeb *web, KivWebTextCallback callback);
void SetErrorCallback(KivWeb *web, KivWebTextCallback callback);
void SetKivUrlCallback(KivWeb *web, KivWebUrlCallback callback);
void SetFinishLoadCallback(KivWeb *web, KivWebFinishCallback callback);
// Case-insensitive, wrapping finds: a new text starts from the top.
void SearchForward(KivWeb *web, const char *text, bool isNew);
void SearchBackward(KivWeb *web, const char *text, bool isNew);
void CopySelected(KivWeb *web);
void CutSelected(KivWeb *web);
void PasteSelected(KivWeb *web);
void SelectAll(KivWeb *web);
// As the engine last answered; select all is always possible.
bool CanCopy(KivWeb *web);
bool CanCut(KivWeb *web);
bool CanPaste(KivWeb *web);
bool CanSelectAll(KivWeb *web);
// Prints the page, backgrounds too, through the print dialog.
void Print(KivWeb *web);
