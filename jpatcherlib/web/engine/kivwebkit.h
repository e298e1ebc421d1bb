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
    /* Rectangles of the off-screen window that changed. */
    void (*damage)(void *ctx, int x, int y, int width, int height);
} kivwebkit_callbacks;

/* Starts GTK and the engine's context once: 0, or -1 when there is no
   display (nothing else works then). */
KIVWEBKIT_API int kivwebkit_init(void);
/* A page of the size; `script` runs in every page before its own scripts. */
KIVWEBKIT_API kivwebkit_page *kivwebkit_page_new(int width, int height, const char *script,
                                                 const kivwebkit_callbacks *callbacks);
KIVWEBKIT_API void kivwebkit_page_free(kivwebkit_page *page);
KIVWEBKIT_API void kivwebkit_page_load(kivwebkit_page *page, const char *address);
KIVWEBKIT_API void kivwebkit_page_eval(kivwebkit_page *page, const char *script);
KIVWEBKIT_API void kivwebkit_page_back(kivwebkit_page *page);
KIVWEBKIT_API void kivwebkit_page_forward(kivwebkit_page *page);
/* The page's current pixels as 32-bit ARGB rows (premultiplied, stride in
   bytes), valid until the next call for this page; null before the first
   paint. */
KIVWEBKIT_API const unsigned char *kivwebkit_page_pixels(kivwebkit_page *page, int *width,
                                                         int *height, int *stride);
/* Runs what the GTK loop has ready, waiting at most `ms` for the first event. */
KIVWEBKIT_API void kivwebkit_pump(int ms);

#ifdef __cplusplus
}
#endif

#endif
