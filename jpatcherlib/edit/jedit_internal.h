// Layer jpatcherlib/edit; uses: kernel, graphics, document.
// The edit controller's record and the helpers its operations share
// (jedit.cpp, jedit_ops.cpp, jedit_cordops.cpp, jedit_api.cpp, jundo_log.cpp). Main thread only.

#pragma once

#include "kiv/jedit.h"
#include "kiv/jundo.h"
#include "kiv/linklist.h"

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
    // The state of the box whose text is being edited, taken when editing
    // began: its full state ("savebox") for when typing makes its object
    // anew, its text and rectangles ("savetext") otherwise. Owned, never
    // pushed; savedtextbox is the id of the box they describe.
    t_undoable_command *savebox;
    t_undoable_command *savetext;
    symbol *savedtextbox;
    // Settings a caller gives before it makes boxes, each used by the next
    // boxes made and then cleared: open the text editor on the box, a
    // prototype name, a placement position.
    char autoeditnext;
    char positioned;
    symbol *protoname;
    double position[2];
};

jpatchercontroller_record *jpatchercontroller_cast(object *x);

// Inside an undo or redo replay: operations apply without recording.
bool jedit_replaying(jpatchercontroller_record *c);

inline atom jedit_sym(symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    return a;
}
inline atom jedit_long(int64_t n)
{
    atom a;
    atom_setlong(&a, n);
    return a;
}
inline atom jedit_float(double f)
{
    atom a;
    atom_setfloat(&a, f);
    return a;
}
inline atom jedit_obj(void *o)
{
    atom a;
    atom_setobj(&a, o);
    return a;
}

// The name a transaction key shows: its interface text, else the key.
const char *jedit_keytext(const char *key);

// A recorded invocation to the controller; the atoms pass into it. It goes
// into the group given, else the open group, else the group being
// replayed.
void jedit_record(jpatchercontroller_record *c, bool do_list, symbol *message,
                  std::vector<atom> &args, t_invocation_compare compare = nullptr, long flags = 0);
void jedit_recordinto(jpatchercontroller_record *c, t_undoable_command *group, bool do_list,
                      symbol *message, std::vector<atom> &args,
                      t_invocation_compare compare = nullptr, long flags = 0);
// The monikers of boxes or cords, as object atoms the caller owns.
std::vector<atom> jedit_monikers(jpatchercontroller_record *c,
                                 const std::vector<object *> &objects);
// The full state of boxes ("newobjects" with the flags) and of every cord
// that touches them ("newlines"), recorded so that either list makes the
// boxes before the cords; into null records into the open group.
void jedit_saveboxes(jpatchercontroller_record *c, t_undoable_command *into, bool do_list,
                     long flags, const std::vector<object *> &boxes);
// A box's rectangle ("setboxrect" with flags 1), coalesced per box and
// rectangle; into null records into the open group.
void jedit_saveboxrect(jpatchercontroller_record *c, t_undoable_command *into, bool do_list,
                       symbol *which, object *box);
// "entertext" of the box with its current text, as a string object.
void jedit_savetext(jpatchercontroller_record *c, t_undoable_command *into, bool do_list,
                    object *box);
// The recorded values of an attribute of an object (copies the caller owns).
std::vector<atom> jedit_attrvalues(object *o, symbol *attr);
// "setattr" of each box with the attribute's current value, coalesced.
void jedit_saveattr(jpatchercontroller_record *c, bool do_list, const std::vector<object *> &boxes,
                    symbol *attr);
// A cord's full state ("patchline" dictionary), as an object atom.
atom jedit_linestate(object *line);
// The cords the atoms name (monikers or cord objects).
std::vector<object *> jedit_linesfrom(jpatchercontroller_record *c, long argc, atom *argv);
// "newobjects": boxes made from dictionaries; rv gets the last box made.
long jedit_op_newobjects(object *x, symbol *s, long argc, atom *argv, atom *rv);
// The cord operations (jedit_cordops.cpp).
long jedit_op_newlines(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_op_removelines(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_op_alignlines(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_op_route(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_op_completeconnection(object *x, symbol *s, long argc, atom *argv, atom *rv);
// The controller record of x, or return -1 from the operation.
#define JEDIT_CONTROLLER(x)                                                                        \
    jpatchercontroller_record *c = jpatchercontroller_cast((object *)(x));                         \
    if (!c)                                                                                        \
        return -1;
// Makes a registered operation run with the atoms, as a replay would.
long jedit_call(object *controller, const char *name, std::vector<atom> &args);

// A log of the boxes a patcher makes, of our own: one a caller had started
// is put back afterwards, untouched.
struct jedit_boxlog {
    explicit jedit_boxlog(object *patcher);
    ~jedit_boxlog();
    jedit_boxlog(const jedit_boxlog &) = delete;
    jedit_boxlog &operator=(const jedit_boxlog &) = delete;
    // The boxes made since the log began that still exist, oldest first.
    std::vector<object *> boxes() const;

private:
    object *patcher;
    t_linklist *saved;
    t_linklist *log;
};
// The moniker of a box or cord as an object atom (owned by the atom's
// holder), or a null object atom.
atom jedit_moniker_atom(jpatchercontroller_record *c, object *o);
// The boxes of the array that stand in the controller's patcher.
std::vector<object *> jedit_boxesof(jpatchercontroller_record *c, long nboxes, object **boxes);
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
// Opens a transaction level named by a "transactions" key, or by a name
// as it stands, unless a replay runs; answers whether it did.
bool jedit_open_level(jpatchercontroller_record *c, const char *key);
bool jedit_open_named(jpatchercontroller_record *c, const char *name);
void jedit_close_level(jpatchercontroller_record *c, bool opened);

// Frees a box of the patcher and the cords that touch it (cords first, so
// that none is left pointing at a freed box).
void jedit_freebox(object *patcher, object *box);

// Adds the patcher's editing messages ("script") to its class.
void jpatcher_addeditmethods(kivclass *c);
// The unsaved-work recovery messages, which read and restore the edit
// controller's logs and serial numbers (jpatcher_recovery.cpp).
void jpatcher_addrecoverymessages(kivclass *c);

// The patcher's error and "dirty" messages.
void jedit_addnotifymethods(kivclass *c);

// Registers the operations on the controller class.
void jedit_addoperations(kivclass *c);

// "entertext": a box takes the text typed into it (jedit_text.cpp).
long jedit_entertext(object *x, symbol *s, long argc, atom *argv, atom *rv);

// Edits of the patcher's own dependency list (jedit_depend.cpp).
long jedit_op_adddependency(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_op_removedependency(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_op_setdependency(object *x, symbol *s, long argc, atom *argv, atom *rv);
long jedit_op_restoredependencies(object *x, symbol *s, long argc, atom *argv, atom *rv);
// Frees the saved state of a box being edited.
void jedit_forgettext(jpatchercontroller_record *c);
// With "Import Patches Using Default Values" on, a patcher just read puts
// its boxes back on their defaults as one undoable step.
void jedit_imprintdefaults(object *patcher);
