// Calls the kernel (core/, timing/, system/) makes into the layers above it:
// the libraries beside it, remote objects, the MIDI system, the parameter
// layer, the patcher library and its shell, and the built-in objects; the
// calls the rest of the kernel makes into its start-up (core/startup), which
// sits above it; and, inside the kernel, the object layer's calls into the
// scheduler, the file layer and the preferences, and the file layer's into
// the preferences, each of which stands on the layers below it. Each
// layer fills its entries when libkiv.so loads, from its own registration;
// the kernel calls an entry only when it is set and otherwise goes on as if
// that layer had nothing to do. Each layer has one start-up slot, run in its
// place in the kernel's start-up table. Entries are written before main runs
// and only read afterwards: no lock.

#pragma once

#include "kiv/types.h"

#include <cstdint>

struct _sysmidiport;
struct qelem;

struct layer_hooks {
    // ---- Start-up slots, one per layer, in start-up order ----
    void (*remote_startup)(void);      // remote objects: the receiver's messages
    void (*regex_startup)(void);       // regular expressions
    void (*patcherlib_startup)(void);  // the patcher library's classes
    void (*timebase_startup)(void);    // the time base and transport
    void (*midi_init)(void);           // the MIDI system
    void (*shell_startup)(void);       // the interface definition
    void (*internals_startup)(void);   // the built-in objects' classes
    // The resampler's tables (made on first use) are freed at shutdown.
    void (*resampler_shutdown)(void);
    // The API binding into the externals' stub library: the first step of
    // start-up (the program's own waits for its first external), its one
    // console line once the console exists, and the last step of shutdown.
    void (*api_bind)(void);
    void (*api_report)(void);
    void (*api_unbind)(void);

    // ---- Kernel start-up (core/startup) ----
    // The "kiv" object (null before it is made); a handler of the "kiv"
    // class's message replaced (non-zero when the class has no such
    // message); the overdrive lock the message stack holds while the
    // debugger stops; whether alerts and dialogs are suppressed.
    object *(*kiv_object)(void);
    long (*kiv_sethandler)(const char *selector, method handler);
    long (*kiv_sethandler_oftype)(const char *selector, method handler, long type);
    void (*overdrive_lock)(long v);
    void (*overdrive_unlock)(long v);
    long (*dialog_suppress)(void);
    // The safe-mode mark: the package scan skips user content while it is set.
    long (*safe_mode)(void);

    // ---- The scheduler (core/sched), for the object layer ----
    // The object layer's start-up makes the global scheduler and the graph
    // classes in their places among the kernel's classes.
    void (*scheduler_init)(void);
    void (*multigraph_init)(void);
    // Whether a thread other than the main one may be sending messages now
    // (0 without the scheduler: only the main thread runs them).
    long (*threads_possible)(void);
    // An object being freed drops its clocks and its queued work.
    void (*purge_clocks)(object *owner);
    void (*purge_qelems)(object *owner);
    // A queue entry that runs task on the main thread, set to run, and freed.
    struct qelem *(*qelem_new)(void *owner, method task);
    void (*qelem_set)(struct qelem *q);
    void (*qelem_free)(struct qelem *q);

    // ---- The file layer (core/files), for the object layer ----
    // Its classes, made in their places among the kernel's classes.
    void (*obfile_initclass)(void);
    void (*xmltree_init)(void);
    // Loads the external of a class name found on the search path: 0 when
    // it loaded (the class may still not be registered), non-zero otherwise.
    short (*class_load)(symbol *name);

    // ---- Preferences (core/prefs), for the objects and files below ----
    // A class attribute marked "defaultname" joins the defaults; whether an
    // object's attribute has its default's value.
    void (*defaults_register)(kivclass *c, symbol *attrname);
    long (*defaults_comparevalue)(object *x, symbol *attrname);
    // A text in the current interface language (the text itself when none is
    // set), and the language's name.
    const char *(*str_tr)(const char *text);
    symbol *(*translation_current)(void);
    // The "loadlimit" setting within its bounds; 0 when it is not set.
    long (*loadlimit_setting)(void);

    // ---- The thread layer ----
    // A thread the thread layer started is ending: the object layer frees the
    // thread's outlet nesting record.
    void (*thread_exit)(void);

    // ---- The application shell (the main-thread event handler) ----
    // Ask the main thread to run the scheduler's queue, the system tasks, or
    // a poll of the clocks; without the shell only explicit polls run them.
    void (*request_scheduler)(void);
    void (*request_sysqelem)(void);
    void (*request_poll)(void);
    // A menu command's check mark (the debugger's "traceenable").
    long (*command_setstate)(symbol *command, long state);

    // ---- The console window ----
    // One formatted console line (kind CONSOLE_*) goes to the window's queue;
    // without the shell the line goes only to the mirrored log.
    void (*console_line)(object *x, long kind, long flags, const char *text);
    // An object that has posted lines is being released.
    void (*object_freed)(object *x);
    // Shows the console window (the "kivwindow" message, post_show).
    void (*console_show)(void);

    // ---- The parameter layer ----
    // The parameter attributes of a box class with "getvalueof" and
    // "setvalueof", the record of a new object of such a class, and the
    // layer's start-up and shutdown.
    void (*class_parameter_init)(kivclass *c);
    void (*object_parameter_alloc)(object *x);
    void (*parameter_init)(void);
    void (*parameter_free)(void);
    // The first parameter object of the hub of x's patcher tree with that
    // long name (the edit controller's parameter edits); null without one.
    object *(*parameter_find_byname)(object *x, symbol *name);
    // The parameter hub of a hub holder patcher, made (with its registry)
    // when create is set and there is none; the patcher library reaches the
    // hub only through this and the hub's messages.
    object *(*parameter_hub_for_patcher)(object *holder, long create);

    // ---- The patcher library ----
    // Its class, made on first use; null when it cannot be.
    kivclass *(*jpatcher_initclass)(void);
    // The patcher a box stands in, a patcher's parent and its outermost
    // patcher; null when there is none.
    object *(*box_patcher)(object *box);
    object *(*patcher_parent)(object *patcher);
    object *(*patcher_top)(object *patcher);
    // Sends loadbang to a loaded document and its sub-patchers.
    void (*loadbang_patcher)(object *patcher);
    // An obtrusive error's text goes to the error bar of the patcher the
    // object stands in.
    void (*obtrusive_error)(object *x, const char *text);
    // The drawing layer: an image read from a file (a t_jsurface, null when
    // the file is missing or not an image), for the file kinds' icons.
    void *(*image_fromfile)(const char *name, short path);
    void (*image_free)(void *image);
    // The message debugger's views: the number a watchpoint shows, the
    // redraw of the watchpoint badges and list, and the reveal of a box in its
    // patcher window (which waits for the patcher view: no layer sets it yet).
    long (*wiretap_id)(object *wiretap);
    void (*wiretap_redraw)(void);
    void (*object_reveal)(object *x, long flag);
    // The MIDI Setup window: opened or brought up, and redrawn when the
    // ports' letters and offsets change.
    void (*midisetup_show)(void);
    void (*midisetup_invalidate)(void);
    // The File Preferences window follows the user search-folder table.
    void (*filepreferences_update)(void);

    // ---- The built-in objects ----
    // A table object from a table document's values, and the queue that holds
    // loadbangs while a document loads.
    void *(*table_fromdocument)(int64_t **values, long count);
    bool (*loadbang_held)(void);
    void (*loadbang_sethold)(bool on);
    void (*loadbang_clearqueue)(void);
    void (*loadbang_dequeue)(void);
    // The "opened" boxes: a file handed to the application that it cannot
    // open itself; true when a box took it.
    long (*opened_load)(const char *name, short path, uint32_t type);

    // ---- The MIDI system ----
    // Its stop when the scheduler closes, and the port listing of the
    // receiver's "midilist".
    void (*midi_stop)(void);
    void (*midi_listinfo)(void);
    // One input packet of a port record, at the scheduler time already set.
    void (*midi_dispatch)(struct _sysmidiport *port, const unsigned char *bytes, long size);

    // ---- Remote objects ----
    // Search-path sync: its class, made with the path table, and the news of
    // a folder added to or removed from the search path.
    void (*pathsync_initclass)(void);
    void (*pathsync_notify)(short pathid, symbol *selector, long subfolders);

    // ---- Projects ----
    // The project of the current event (null when none), and the lookup of
    // a file through a project, which the file search hands over to it.
    object *(*project_current)(void);
    long (*project_locatefile)(object *project, char *name, short *path, uint32_t *type,
                               const uint32_t *types, long count, long flags);
    // Opens the project of a ".kivproj" document and shows its window: 1,
    // or 0 when it cannot be opened.
    long (*project_open)(const char *name, short path);
    // The projects' last step at quit.
    void (*project_shutdown)(void);
    // The full path name of the folder new projects (devices 0) or device
    // projects (1) go to, made or not (asking makes nothing): 0 when known;
    // and the folder the user names for them: 0, or -1 when the text names
    // no place and nothing changed.
    long (*project_getdefaultfolder)(char *name, long devices);
    long (*project_setdefaultfolder)(const char *text, long devices);

    // ---- History ----
    // Remembers a file the user opened in the calendar history under today:
    // its full path, the name its menus show, its type and the kind of
    // opening ("document", "project" or "helpfile").
    void (*history_add)(const char *pathname, const char *name, symbol *type, symbol *kind);

    // ---- Web views ----
    // The application's first step at quit: the web engine stops.
    long (*web_shutdown)(void);
};

// The table the upper layers fill; every entry null until they do.
extern layer_hooks g_layer_hooks;

// A menu command's check mark, set by code below the shell that owns the
// menus; nothing without the shell.
inline void layer_command_setstate(symbol *command, long state)
{
    if (command && g_layer_hooks.command_setstate)
        g_layer_hooks.command_setstate(command, state);
}

// A text in the current interface language, for the kernel below the
// preferences; the text itself without them.
inline const char *layer_str_tr(const char *text)
{
    return g_layer_hooks.str_tr ? g_layer_hooks.str_tr(text) : text;
}

// Whether the "kiv" object's options suppress alerts and dialogs; never
// before start-up has filled the table.
inline bool layer_dialog_suppress()
{
    return g_layer_hooks.dialog_suppress && g_layer_hooks.dialog_suppress() != 0;
}

// Whether a thread other than the main one may be sending messages now.
inline bool layer_threads_possible()
{
    return g_layer_hooks.threads_possible && g_layer_hooks.threads_possible() != 0;
}

// The seam through which posted errors reach the error-listening objects:
// it receives every error line with the object it is attributed to (or null),
// after the line has gone to the console and before the error is counted.
// Null (the default, while no error listener exists) stops the dispatch. Set
// once, by the start-up of the built-in objects, before errors are posted;
// any thread may post.
typedef void (*console_errordispatch_fn)(object *x, const char *text);
void console_seterrordispatch(console_errordispatch_fn fn);
