// The edit controller's record and the helpers its operations share
// (jedit.cpp, jedit_ops.cpp, jundo_log.cpp). Main thread only.

#pragma once

#include "kiv/jedit.h"
#include "kiv/jundo.h"

#include <cstdint>
#include <string>
#include <vector>

struct jpatchercontroller_record {
    object ob;
    void *obex;
    object *patcher;  // never null
    t_undomanager *undo;
    t_undoable_command *open;  // the open transaction's group, owned
    int64_t nesting;
    object *view;  // not owned
    double pasteoffset[2];
    long offsetdisabled;
    long keepnewobjects;
    int64_t savedserial;  // the serial number of the state last saved
    short logpath;        // 0: no log file yet
    char logname[512];
    std::vector<object *> *selboxes;  // the view's selection, copied for auto-connection
    std::vector<object *> *sellines;
};

jpatchercontroller_record *jpatchercontroller_cast(object *x);

// Inside an undo or redo replay: operations apply without recording.
bool jedit_replaying(jpatchercontroller_record *c);

// A recorded invocation to the controller; the atoms pass into it.
void jedit_record(jpatchercontroller_record *c, bool do_list, symbol *message,
                  std::vector<atom> &args, t_invocation_compare compare = nullptr, long flags = 0);
// The moniker of a box or cord as an object atom (owned by the atom's
// holder), or a null object atom.
atom jedit_moniker_atom(jpatchercontroller_record *c, object *o);
// Boxes named by atoms (pointers, monikers, ids); unresolved ones dropped.
std::vector<object *> jedit_boxes(jpatchercontroller_record *c, long argc, atom *argv);

// What happens to boxes just made, after the flag word of "newobjects":
// brought to the front (1), moved to the paste point (4), moved clear of
// other boxes (32), put at the placement position (256), connected to the
// selection (1024).
void jedit_processnewobjects(jpatchercontroller_record *c, const std::vector<object *> &made,
                             long flags);
// Records the creation of boxes into the open group: their removal to undo
// it, their state (and the cords between them) to redo it.
void jedit_recordnewboxes(jpatchercontroller_record *c, const std::vector<object *> &made,
                          long flags);
// The arranging operations (registered as controller messages).
long jedit_alignboxes(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_alignboxes_specific(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_distribute(object *x, symbol *s, long argc, atom *argv, atom *rv);
// Helpers the arranging code shares with the operations.
bool jedit_open_level(jpatchercontroller_record *c, const char *key);
void jedit_close_level(jpatchercontroller_record *c, bool opened);

// Frees a box of the patcher and the cords that touch it (cords first, so
// that none is left pointing at a freed box).
void jedit_freebox(object *patcher, object *box);

// Adds the patcher's editing messages ("script") to its class.
void jpatcher_addeditmethods(kivclass *c);

// The patcher's error and "dirty" messages, and its listed errors freed
// with it.
void jedit_addnotifymethods(kivclass *c);
void jedit_forgeterrors(object *patcher);

// Registers the operations on the controller class.
void jedit_addoperations(kivclass *c);
