// The toolkit's list of installed typefaces, built on a worker thread while
// the rest of start-up runs (toolkit_fonts.cpp).
#pragma once

// Starts building the list; once, before anything can use a toolkit font.
// `then`, when given, runs on the worker once the list is built (more font
// work that needs the list and no one waits for); `first` runs on it before
// it builds (a test holds the worker there).
void toolkit_fonts_prefetch(void (*then)(void) = nullptr, void (*first)(void) = nullptr);

// Waits until the list is built; before the first use of a toolkit font
// (a typeface, a font's measures, painting text). At once with no prefetch.
void toolkit_fonts_wait(void);

// Waits until the worker has done all it was given; before the toolkit goes.
void toolkit_fonts_finish(void);

// How many times another thread began the list while the worker was still
// due to build it: each waited for the worker before going on.
long toolkit_fonts_earlyuses(void);

// The FreeType face the toolkit opened last on this thread, if it is still
// open, and forgets it: a typeface of the program's own takes the face the
// toolkit opened for a font (jpatcherlib/look/KivTypeface.cpp). The link
// routes the toolkit's FT_New_Face and FT_Done_Face here.
struct FT_FaceRec_ *toolkit_fonts_takeopenedface(void);
