// Layer jpatcherlib/document; uses: kernel, graphics, drawing, sketch.
// The patcher record and the parts of the patcher class the other modules of
// the patcher library share: the record, the cast, the id and name tables and
// the symbols made once. The exported API is include/kiv/jpatcher.h (and the
// traversal calls of include/kiv/patcher.h). Main thread only.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jgraphics.h"
#include "kiv/linklist.h"
#include "kiv/patcher.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct jpatcher_extra;

// A notification held back by a bulk bracket, in two words: a load holds
// one for every box and cord. The kind ("boxnotify", "linenotify" or
// "patchernotify") rides in the low bits of the name's record, which is
// word-aligned.
struct jpatcher_note {
    uintptr_t what_kind;
    object *about;
    bool operator==(const jpatcher_note &) const = default;
};

struct jpatcher_record {
    object ob;
    void *obex;         // the word after the header
    t_linklist *boxes;  // back to front (drawing order); owned
    t_linklist *lines;  // newest first; owned
    t_linklist *views;  // not owned
    object *parent;     // the enclosing patcher, or null
    object *vnewobj;    // the box that holds the patcher, or null
    object *assoc;
    std::unordered_map<symbol *, object *> *names;  // scripting name -> box
    std::unordered_map<symbol *, object *> *ids;    // box id -> box
    t_dictionary *pastemap;  // id changes of a paste (old id -> new id), or null
    std::unordered_map<symbol *, symbol *> *idmap;  // every id and name change recorded
    double offset[2];                               // paste offset
    t_linklist *newobjlog;                          // not owned, or null
    object *lastobject;
    object *lastline;
    char hidenewboxes;
    uint64_t markmask;  // marking levels in use, one bit each
    int marklevel;
    long loadbang_serial;                  // -1 until the first "loadbang"
    long idcounter;                        // last "obj-%ld" number handed out
    object *loadparent;                    // thing of "#P" at creation
    object *loadbox;                       // thing of "#B" at creation
    object *nextloadbang;                  // queue successor
    long bulk;                             // depth of open bulk brackets
    std::vector<jpatcher_note> *deferred;  // held while a bulk bracket is open
    // The held notes by their three words, for coalescing: open addressing
    // over their positions in deferred plus one (0 is a free slot), so a load,
    // which holds two notes per box, pays a few bytes a note.
    std::vector<uint32_t> *deferred_seen;
    // Each box's cords (either end), made when a moved box asks for them
    // and dropped whenever a cord comes, goes or takes a new end; or null.
    std::unordered_map<object *, std::vector<object *>> *cords;
    char importing;
    char oldformat;
    char creating;
    char freeing;
    char freeinglists;
    char freebangdone;
    char locked;
    char visible;
    char dirty;
    // Identity.
    symbol *title;
    symbol *name;
    symbol *filename;
    short path;
    symbol *patcherid;
    symbol *globalpatchername;
    symbol *classnamespace;
    long fileversion;
    t_dictionary *appversion;  // the document's, when read; owned
    // Settings written in the patcher dictionary.
    t_rect rect;  // stored rectangle
    t_rect openrect;
    t_jrgba locked_bgcolor;
    t_jrgba editing_bgcolor;
    char bgcolor_set, editing_bgcolor_set;
    char bglocked;
    char openinpresentation;
    char lockededit;  // a locked view offers a delete button over cords
    double fontsize;
    long fontface;
    symbol *fontname;
    char gridonopen;
    double gridsize[2];
    char gridsnaponopen;
    long objectsnaponopen;
    long statusbarvisible;
    long toolbarvisible;
    long toolbarpins[4];
    long toolbars_unpinned_last_save;
    long tallnewobj;
    long boxanimatetime;
    long enablehscroll, enablevscroll;
    double devicewidth;
    symbol *description, *digest, *tags, *subpatcher_template;
    long showrootpatcherontab;
    long workspacedisabled;
    long isolateaudio;
    symbol *defaultfocusbox;
    char imprint;
    char save_frozen_text;
    double zoomfactor;
    // The patcher's own style colours and text justification: each is what
    // its style attribute answers while it does not inherit, and otherwise
    // keeps the last value set (the patcher's style name lives in its
    // extension). Cords are drawn in patchlinecolor as set, never in an
    // inherited value: the default style's is made for a dark canvas.
    // "bgcolor" is the colour behind boxes, not the canvas (locked_bgcolor);
    // the "bgfillcolor" fill keeps its dictionary in the inheritance record.
    t_jrgba patchlinecolor;
    t_jrgba bgcolor, color, elementcolor, selectioncolor, accentcolor, textcolor, textcolor_inverse,
        clearcolor;
    t_jrgba boguscolor;
    char textjustification;
    char cansave;
    double inlettargetwidth;  // W: the width of an inlet or outlet tab
    double inletscaleratio;   // R
    double inletinset;        // I: the margin at a box's left and right edges
    jpatcher_extra *extra;    // window, file, error and toolbar state; see jpatcher_messages.h
    t_linklist *pvars;        // objects that follow named boxes; not owned
    object *scheduler;        // a top-level patcher's own scheduler, or null; owned
    char loadingcontext;      // while creating: 0 not asked, 1 no, 2 yes
};

// Makes the patcher class (and the classes of the library) on first call;
// the class or null.
kivclass *jpatcher_initclass(void);

// The old-format box messages ("newex", "user" ...) and the class
// factory class; one box from an old-format line, or null.
void jpatcher_registerinternals(kivclass *c);
object *jpatcher_newinstance(jpatcher_record *p, symbol *s, long argc, atom *argv);

// jpatcher_newobject of an element given as the box's own dictionary (what
// the element holds under "box").
long jpatcher_newobject_box(object *patcher, t_dictionary *box, atom *result);

// Registers the patcher's attributes on its class.
void jpatcher_addattributes(kivclass *c);
// The further settings, the global name and the read-only state views.
void jpatcher_addstateattributes(kivclass *c);

// The record when x is a patcher, else null.
jpatcher_record *jpatcher_cast(object *x);

// Symbols the library compares against that the common-symbol table does
// not hold, made once.
struct jpatcher_symbols {
    symbol *PD, *loadmess, *patcherargs, *numinlets, *numoutlets, *outlettype, *appversion,
        *textjustification, *patchlineupdate, *getnextloadbang, *setnextloadbang, *clean,
        *aftersnapshotrestore;
};
const jpatcher_symbols &jpatcher_syms(void);

// The ids of every patcher that exists, oldest first.
std::vector<symbol *> jpatcher_allids(void);

// The members of a list, in order (linklist_getindex walks the list).
std::vector<object *> jpatcher_items(t_linklist *list);

// Box bookkeeping of the patcher: the patcher owns the box from now on.
void jpatcher_linkbox(jpatcher_record *p, object *box);
void jpatcher_unlinkbox(jpatcher_record *p, object *box);
// The id the box takes: `wanted` when no other box has it, else a new
// "obj-%ld" (the change is recorded in the paste map and the id map).
symbol *jpatcher_claimid(jpatcher_record *p, object *box, symbol *wanted);
void jpatcher_releaseid(jpatcher_record *p, object *box, symbol *id);
// Scripting names: the name the box takes (made unique with "[n]").
symbol *jpatcher_claimname(jpatcher_record *p, object *box, symbol *wanted);
void jpatcher_releasename(jpatcher_record *p, object *box, symbol *name);

// Cords of the patcher.
void jpatcher_addline(jpatcher_record *p, object *line);
void jpatcher_removeline(jpatcher_record *p, object *line);
// The cords with the box at either end, newest first.
std::vector<object *> jpatcher_cordsof(jpatcher_record *p, object *box);
// A cord of the patcher was given a new end.
void jpatcher_cordsmoved(jpatcher_record *p);

// Views and clients hear a change: deferred, and coalesced inside a bulk
// bracket.
void jpatcher_notifyviews(object *patcher, symbol *kind, symbol *what, object *about);

// The patcher's paste map (old id -> new id) while a paste runs, or null.
t_dictionary *jpatcher_pastemap(jpatcher_record *p);

// Reads a patcher dictionary into a patcher that was just made.
void jpatcher_fromdictionary(jpatcher_record *p, t_dictionary *d);
// Adds "boxes" and "lines"; with marked_only, only the marked ones.
long jpatcher_doappendboxes(jpatcher_record *p, t_dictionary *d, long marked_only);
long jpatcher_doappendlines(jpatcher_record *p, t_dictionary *d, long marked_only);
// Drops held notifications about an object that goes away.
void jpatcher_forget(jpatcher_record *p, object *about);

// The patcher's "connect", "fasten", "hidden", "lcolor", "objectname" and
// "freelinesconnectedto".
void jpatcher_addconnectmethods(kivclass *c);
// The global patcher-name table ("__pattr_marker_tab" in "nobox"), made on
// first use; patchers are entered while their name is not empty.
t_hashtab *jpatcher_globalnames(void);
void jpatcher_setglobalname(jpatcher_record *p, symbol *name);

// The patcher's loadbang passes; shared with the sub-patcher walk.
void jpatcher_loadbang(jpatcher_record *p);
// A box leaves its patcher: loadbang passes under way skip it.
void jpatcher_walk_forget(object *box);
