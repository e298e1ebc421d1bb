// The toolkit's list of installed typefaces, built on a worker thread while
// the rest of start-up runs (toolkit_fonts.cpp).
#pragma once

#include <string>
#include <vector>

// Starts building the list; once, before anything can use a toolkit font.
// `then`, when given, runs on the worker once the list is built (more font
// work that needs the list and no one waits for); `first` runs on it before
// it builds, once the helpers have started (a test holds the worker there);
// `files`, when given, names on the worker the font files the toolkit will
// scan, in its order, which helper threads then open ahead of it: as many
// as the machine has cores idle, up to three, or `helpers` when that is 0
// or more (a test).
void toolkit_fonts_prefetch(void (*then)(void) = nullptr, void (*first)(void) = nullptr,
                            std::vector<std::string> (*files)(void) = nullptr, long helpers = -1);

// Waits until the list is built; before the first use of a toolkit font
// (a typeface, a font's measures, painting text). At once with no prefetch.
void toolkit_fonts_wait(void);

// Waits until the worker has done all it was given; before the toolkit goes.
void toolkit_fonts_finish(void);

// How many times another thread began the list while the worker was still
// due to build it: each waited for the worker before going on.
long toolkit_fonts_earlyuses(void);

// How many faces the toolkit's scan was handed that a helper had opened, and
// how many files the helpers have opened (or found would not open).
long toolkit_fonts_aheaduses(void);
long toolkit_fonts_aheadopened(void);

// What the toolkit's scan read of one face of a file.
struct toolkit_scannedface {
    bool opened = false;  // false: the face would not open
    long faces = 0;       // how many faces the file holds, as its first says
    bool scalable = false;
    long em = 0, ascender = 0, descender = 0;
    bool named = false;  // the face has a family name
    std::string family, style;
};

// The faces of that file, by index, as the toolkit's scan opened them, once
// the list is built; false for a file it did not scan. Any thread.
bool toolkit_fonts_scannedfile(const std::string &path, std::vector<toolkit_scannedface> *faces);

// The FreeType face the toolkit opened last on this thread, if it is still
// open, and forgets it: a typeface of the program's own takes the face the
// toolkit opened for a font (jpatcherlib/look/KivTypeface.cpp). The link
// routes the toolkit's FT_New_Face and FT_Done_Face here.
struct FT_FaceRec_ *toolkit_fonts_takeopenedface(void);
