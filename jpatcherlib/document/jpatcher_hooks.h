// Calls the document model makes into the layers above it: the edit
// controller, the shell's windows and text windows, and the built-in objects'
// loadbang queue and named dictionaries. Each of those layers fills its
// entries when libkiv.so loads; the document calls an entry only when it is
// set and otherwise does without (no controller, no window). Written before
// main runs and only read afterwards: no lock.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/jdrag.h"
#include "kiv/types.h"

struct jpatcher_hooks {
    // ---- The edit controller ----
    // The patcher class's editing and "script" messages, added as the class
    // is made.
    void (*patcher_addeditmethods)(kivclass *c);
    // The patcher's controller, made on first use; null when it cannot be.
    object *(*get_controller)(object *patcher);
    // The box an atom names (its id or the box object) for a controller.
    object *(*controller_boxfromatom)(object *controller, const atom *a);
    // The patcher was saved: its undo history's clean point moves here.
    void (*markclean)(object *patcher);
    // The patcher is being freed: its controller goes with it.
    void (*patcherfreed)(object *patcher);
    // Each box's class defaults become its own attributes, when the
    // preference asks for it.
    void (*imprintdefaults)(object *patcher);
    // Pastes a document dictionary through a controller, as one undo step.
    long (*controller_pastefromdictionary)(object *controller, t_dictionary *d, long flags);

    // ---- The shell ----
    // The patcher's window object, and its closing.
    object *(*patcherwindow_getwind)(object *patcher);
    void (*patcherwindow_close)(object *patcher);
    // The next "UntitledN" title.
    symbol *(*nextuntitled)(void);
    // A text window for an object, and whether one is open.
    object *(*jed_new)(object *owner, long flags);
    long (*jed_haswindow)(object *jed);
    // Whether windows can be shown (a display, not headless, an application).
    bool (*windows_canshow)(void);
    // Registers the window class, which waits for the first window.
    void (*windows_init)(void);
    // The patcher class's window messages ("vis", "resolveconflicts" and the
    // window's own), with the view and window classes they open, added as the
    // patcher class is made.
    void (*patcher_addwindowmethods)(kivclass *c);
    // The flags of the toolbar registered under the name, or -1 when there
    // is none.
    long (*toolbar_flags)(symbol *name);
    // A new watchpoint gets its row in the Watchpoints window, when it is
    // open; the window's rows are redrawn (tracing went on or off).
    void (*tapviewer_addwiretap)(object *tap);
    void (*tapcontroller_redraw)(void);

    // ---- The built-in objects ----
    // The loadbang queue of a loading patcher.
    void (*loadbang_queueobject)(object *x);
    void (*loadbang_deleteobject)(object *x);
    // Named dictionaries: a retained or cloned one by name (null when there
    // is none), and the release of a retained one.
    t_dictionary *(*dictobj_findregistered_retain)(symbol *name);
    t_dictionary *(*dictobj_findregistered_clone)(symbol *name);
    long (*dictobj_release)(t_dictionary *d);

    // ---- Styles ----
    // A new box of a class with a "style" attribute gets its inheritance
    // flags, before the box's saved values are applied.
    void (*box_initstyle)(object *box);
    // A new patcher has no style and its style attributes inherit.
    void (*patcher_initstyle)(object *patcher);
    // The patcher class's style attributes ("style", the style colours,
    // "textjustification", the fonts made style-aware) and style messages,
    // added once its own attributes are there.
    void (*patcher_addstylemethods)(kivclass *c);
    // A patcher being freed takes its local styles (and any style renames
    // recorded for it) with it.
    void (*patcher_dropstyles)(object *patcher);
    // Whether a style-aware attribute still inherits (an inheriting value
    // is a default and is not saved).
    bool (*attr_isinherited)(object *x, symbol *name);
    // The patcher's local styles written into and read from its document
    // dictionary ("styles"). Reading answers true when a style had to take a
    // new name; the renames stay recorded until patcher_clearrenames.
    void (*patcher_stylestodictionary)(object *patcher, t_dictionary *d);
    bool (*patcher_stylesfromdictionary)(object *patcher, t_dictionary *d);
    // The new name recorded for a style while pasting into the patcher, or
    // null; and the end of that record.
    symbol *(*patcher_renamedstyle)(object *patcher, symbol *name);
    void (*patcher_clearrenames)(object *patcher);
    // An object's style took a new name: the object follows it and keeps
    // its own values.
    void (*object_followstyle)(object *x, symbol *name);
    // The patcher's own style colours ("default_bgcolor" ...) written into
    // and read from its document dictionary.
    void (*patcher_stylecolorstodictionary)(object *patcher, t_dictionary *d);
    void (*patcher_stylecolorsfromdictionary)(object *patcher, t_dictionary *d);
    // The cord colour that the patcher's style, or a style it is based on,
    // names while the patcher's own "patchlinecolor" inherits: false when
    // there is none (the default style's is never taken).
    bool (*patcher_stylecordcolor)(object *patcher, t_jrgba *c);
    // Makes a box class's attribute follow each box's style.
    void (*class_styleattr)(kivclass *c, symbol *name);

    // ---- Drops ----
    // Whether the Option key is down now, and the action menu of a drop
    // (the chosen action's index, or -1 when the menu was dismissed).
    bool (*drag_optionkeydown)(void);
    long (*drag_choosemenu)(t_jdrag *drag);
    // Places and makes one box of a drop through the patcher's edit
    // controller (the view may be null).
    object *(*drag_createobject)(t_jdrag *drag, object *patcher, object *view, t_dictionary *box,
                                 long index);
    // Adds a box class's drag-and-drop messages and drop actions (they
    // change the patcher through its edit controller).
    void (*box_adddragmessages)(kivclass *c);

    // ---- Projects ----
    // A device's patcher (its loader stored "##akvd##" on it) gets its
    // project before its boxes are made, so that they find their files
    // through it: made from the document the device stored (null when it
    // stored none) or named after the device.
    void (*device_takeproject)(object *patcher, t_dictionary *document);

    // ---- The run-only program's module mode ----
    // The sub-patcher box class's module handlers, and a box's module state
    // dropped as the box is freed.
    void (*bpatcher_addmodulemethods)(kivclass *c);
    void (*bpatcher_modulefreed)(object *box);
};

// The record the upper layers fill; every entry null until they do.
extern jpatcher_hooks g_jpatcher_hooks;
