// The record of the text editor object "jed" and what its files share: the
// object itself (jed.cpp) and its window side (jed_window.cpp: commands,
// rectangles, fonts). Main thread only.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/types.h"

#include <vector>

class JedFrameComponent;
class JedTextEditor;

struct t_jed {
    object ob;
    void *obex;
    object *owner;             // not owned; null for a free-standing editor
    object *wind;              // the "jwind" showing the frame, owned; null without a display
    JedFrameComponent *frame;  // owned; made with the window
    JedTextEditor *editor;     // owned; the text lives here with or without a display
    symbol *filename;
    symbol *title;
    short path;
    double rect[4];
    char dirty;
    char visible;  // all bits set while the window shows; "listwindow" is the same byte
    char scratch;
    symbol *fontname;
    double fontsize;
    char fontface;
    symbol *syntax;  // the syntax the editor stack was last built for
    std::vector<t_dictionary *> *errors;
    bool closing;  // "close" came: the free is on its way
};

// jed_window.cpp
void jed_addwindowclass(kivclass *c);
void jed_setfont(t_jed *x);
void jed_fontdefaults(symbol **name, double *size);
