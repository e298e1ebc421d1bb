// Calls the kernel makes into the layers above it: the patcher library, the
// built-in objects and the parameter layer. Each layer fills its entries when
// libkiv.so loads, from its own registration; the kernel calls an entry only
// when it is set and otherwise goes on as if that layer had nothing to do.
// Entries are written before main runs and only read afterwards: no lock.

#pragma once

#include "kiv/types.h"

#include <cstdint>

struct _sysmidiport;

struct layer_hooks {
    // The console window: an object that has posted lines is being released.
    void (*object_freed)(object *x);

    // The parameter layer: the parameter attributes of a box class with
    // "getvalueof" and "setvalueof", the record of a new object of such a
    // class, and the layer's start-up and shutdown.
    void (*class_parameter_init)(kivclass *c);
    void (*object_parameter_alloc)(object *x);
    void (*parameter_init)(void);
    void (*parameter_free)(void);

    // The patcher library's class, made on first use; null when it cannot be.
    kivclass *(*jpatcher_initclass)(void);

    // The built-in objects: a table object from a table document's values,
    // and the queue that holds loadbangs while a document loads.
    void *(*table_fromdocument)(int64_t **values, long count);
    bool (*loadbang_held)(void);
    void (*loadbang_sethold)(bool on);
    void (*loadbang_clearqueue)(void);
    void (*loadbang_dequeue)(void);

    // The MIDI system: its start-up step, its stop when the scheduler
    // closes, and the port listing of the receiver's "midilist".
    void (*midi_init)(void);
    void (*midi_stop)(void);
    void (*midi_listinfo)(void);
    // The MIDI system: one input packet of a port record, at the scheduler
    // time already set.
    void (*midi_dispatch)(struct _sysmidiport *port, const unsigned char *bytes, long size);
    // The patcher library: sends loadbang to a loaded document and its
    // sub-patchers.
    void (*loadbang_patcher)(object *patcher);
    // Remote search-path sync: its class, made with the path table, and the
    // news of a folder added to or removed from the search path.
    void (*pathsync_initclass)(void);
    void (*pathsync_notify)(short pathid, symbol *selector, long subfolders);
    // The drawing layer: an image read from a file (a t_jsurface, null when
    // the file is missing or not an image), for the file kinds' icons.
    void *(*image_fromfile)(const char *name, short path);
    void (*image_free)(void *image);
    // The built-in "opened" boxes: a file handed to the application that it
    // cannot open itself; true when a box took it.
    long (*opened_load)(const char *name, short path, uint32_t type);
    // The patcher library: an obtrusive error's text goes to the error bar
    // of the patcher the object stands in.
    void (*obtrusive_error)(object *x, const char *text);
    // The application shell: the flags of the toolbar registered under the
    // name, or -1 when there is none.
    long (*toolbar_flags)(symbol *name);
};

// The table the upper layers fill; every entry null until they do.
extern layer_hooks g_layer_hooks;
