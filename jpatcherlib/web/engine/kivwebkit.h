/* The web engine module (lib/kivwebkit.so): pages of WebKit2GTK in off-screen
   GTK windows, loaded by the kernel with dlopen on the first page, so a
   program that shows no web page never loads GTK or the engine. Every call
   belongs to the main thread, which also runs the GTK loop (kivwebkit_pump). */
#ifndef KIV_WEBKIT_MODULE_H
#define KIV_WEBKIT_MODULE_H

#ifdef __cplusplus
extern "C" {
#endif

#define KIVWEBKIT_API __attribute__((visibility("default")))

typedef struct kivwebkit_page kivwebkit_page;

/* What a page reports; ctx is the creator's. The texts live for the call. */
typedef struct kivwebkit_callbacks {
    void *ctx;
    /* A load of "kiv:" or "kivmessage:" (never shown): the whole address. */
    void (*scheme)(void *ctx, const char *address);
    /* A message the page script posted to the "kiv" handler (JSON text). */
    void (*message)(void *ctx, const char *json);
    /* The page's address changed (main frame only). */
    void (*address)(void *ctx, const char *address);
    /* The title changed. */
    void (*title)(void *ctx, const char *title);
    /* A rectangle of the page's pixels that changed since the last copy. */
    void (*damage)(void *ctx, int x, int y, int width, int height);
    /* A copy of the pixels is complete (after its damage calls). */
    void (*painted)(void *ctx);
    /* A load of the main frame started, or finished (after its failure too). */
    void (*started)(void *ctx);
    void (*finished)(void *ctx);
    /* A load of the main frame failed: KIVWEBKIT_CANCELLED when it was
       stopped (a new load, say), KIVWEBKIT_HANDED_OVER when a plug-in took
       it, else the engine's code; and the engine's description. */
    void (*failed)(void *ctx, int code, const char *description);
    /* The page's context menu is about to show with this many items (after
       the filter, when it is on); with 0 no menu shows. */
    void (*menu)(void *ctx, int items);
    /* A resource of the page was asked for (0), arrived (1) or failed (2). */
    void (*resource)(void *ctx, int event);
} kivwebkit_callbacks;

enum { KIVWEBKIT_CANCELLED = -999, KIVWEBKIT_HANDED_OVER = 204 };

/* Starts GTK and the engine's context once: 0, or -1 when there is no
   display (nothing else works then). */
KIVWEBKIT_API int kivwebkit_init(void);
/* From now on no page is made (the program is shutting down); pages that
   exist stay until freed. */
KIVWEBKIT_API void kivwebkit_shutdown(void);
/* A page of the size; `script` runs in every page before its own scripts. */
KIVWEBKIT_API kivwebkit_page *kivwebkit_page_new(int width, int height, const char *script,
                                                 const kivwebkit_callbacks *callbacks);
KIVWEBKIT_API void kivwebkit_page_free(kivwebkit_page *page);
KIVWEBKIT_API void kivwebkit_page_load(kivwebkit_page *page, const char *address);
KIVWEBKIT_API void kivwebkit_page_eval(kivwebkit_page *page, const char *script);
KIVWEBKIT_API void kivwebkit_page_back(kivwebkit_page *page);
KIVWEBKIT_API void kivwebkit_page_forward(kivwebkit_page *page);
/* Whether the page's history has a page before (forward 0) or after it. */
KIVWEBKIT_API int kivwebkit_page_can_go(kivwebkit_page *page, int forward);
/* Loads the page again, only when one is loaded and no load is under way. */
KIVWEBKIT_API void kivwebkit_page_reload(kivwebkit_page *page);
/* The engine's editing commands: "Copy", "Cut", "Paste", "SelectAll", "Undo", "Redo". */
KIVWEBKIT_API void kivwebkit_page_edit(kivwebkit_page *page, const char *command);
/* Whether the command can run now, as the engine last answered (the answer
   comes back later, so each call also asks again); 0 before any answer. */
KIVWEBKIT_API int kivwebkit_page_can(kivwebkit_page *page, const char *command);
/* With `on`, the context menu leaves out what would open a second window,
   download or step the engine's own history; a menu left empty is not shown. */
KIVWEBKIT_API void kivwebkit_page_filter_menu(kivwebkit_page *page, int on);
/* Prints the page with its backgrounds: into the PDF file when one is
   named (no dialog), else through the print dialog. */
KIVWEBKIT_API void kivwebkit_page_print(kivwebkit_page *page, const char *pdf_file);
/* Finds the text in the page, ignoring case and wrapping around: a new
   search from the top, else the next or previous match. */
KIVWEBKIT_API void kivwebkit_page_find(kivwebkit_page *page, const char *text, int is_new,
                                       int backwards);
/* The page's pixels as 32-bit ARGB rows (premultiplied, stride in bytes),
   valid until the next pump; null before the first copy. The engine draws
   on its own, so the module takes snapshots of the page (after loads,
   input and changes of the window, and twice a second for what moves by
   itself) and copies only the tiles that differ from the last copy. */
KIVWEBKIT_API const unsigned char *kivwebkit_page_pixels(kivwebkit_page *page, int *width,
                                                         int *height, int *stride);
KIVWEBKIT_API void kivwebkit_page_resize(kivwebkit_page *page, int width, int height);

/* Input, in page pixels. `flags` are the browser event flags (shift 2,
   control 4, alt 8, buttons 16 left, 32 middle, 64 right, command 128,
   caps lock 1). */
enum { KIVWEBKIT_MOVE, KIVWEBKIT_DOWN, KIVWEBKIT_UP, KIVWEBKIT_LEAVE };
/* `button` 1 left, 2 middle, 3 right for a down or up; `clicks` 1 or 2. */
KIVWEBKIT_API void kivwebkit_page_mouse(kivwebkit_page *page, int kind, int x, int y, int button,
                                        int clicks, unsigned flags);
/* Scroll deltas, ten to a wheel step, positive up and left. */
KIVWEBKIT_API void kivwebkit_page_wheel(kivwebkit_page *page, int x, int y, int dx, int dy,
                                        unsigned flags);
/* A key going down (press 1) or up: the system's key code (13 return, 9
   tab, 27 escape, 8 backspace, 127 delete, 28-31 left, right, up, down, 1
   home, 4 end, 11 page up, 12 page down; else the character) and the text
   character. */
KIVWEBKIT_API void kivwebkit_page_key(kivwebkit_page *page, int press, long keycode, long character,
                                      unsigned flags);
KIVWEBKIT_API void kivwebkit_page_focus(kivwebkit_page *page, int on);

/* Runs what the GTK loop has ready, waiting at most `ms` for the first event. */
KIVWEBKIT_API void kivwebkit_pump(int ms);

#ifdef __cplusplus
}
#endif

#endif
