// The parameter hub ("param_hub", name space "nobox"): one per patcher tree,
// owned by the tree's hub holder. It collects the tree's parameter objects
// from the holder's registry, keeps them sorted, numbers the automatable ones
// for a host, saves and restores the "parameters" entry, and answers the host
// integration through direct-call messages. The hub takes no lock: a host
// reads the current record while the next one is built, and the two switch
// only on "swap".
//
// The hub's work is spread over these files:
//   paramhub.cpp        class, records, gather, swap, sort, notify, saving
//   paramregister.cpp   finding or making a holder's hub and registry, and a
//                       parameter object's registration, placeholders, restore
//   paramhost.cpp       the host's counts, names, values and states by index
//   paramrestore.cpp    restore brackets, blobs, JSON/dictionary state,
//                       file references and remotes
//   paramautomation.cpp automation and modulation values, ticks, the host's
//                       parameter buffer events, gestures, device state, focus
//   paramwindow.cpp     the "Parameter Objects" window

#pragma once

#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/linklist.h"
#include "kiv/object.h"
#include "kiv/types.h"
#include "parameter/paramobject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct t_param_hub_data {
    t_linklist *list;        // every parameter object of the registry, sorted
    t_param_object **table;  // the automatable ones by host index
    long count;              // -1 until gathered
    object **remotes;        // the tree's remotes by remote index
    long remote_count;       // -1 until gathered
    t_hashtab *file_hash;    // long name -> active File parameter
    t_linklist *file_list;   // the same, in hash order
    long file_count;         // -1 until gathered
    char attached;
};

// One parameter waiting for the next "tick".
struct t_param_hub_touched {
    t_param_object *param;
    char immediate;
};

struct t_param_hub {
    object ob;
    object *owner;   // the hub holder patcher
    object *window;  // the open "Parameter Objects" window, or null
    t_param_hub_data a;
    t_param_hub_data b;
    t_param_hub_data *current;  // null until the first add or gather
    object *plug_interface;     // the host's parameter buffer provider
    object *plug_device;        // the host's device object
    t_hashtab *restore_table;   // open while a restore bracket is open
    t_hashtab *inrestore_table;
    void *last_blob;  // memory blocks of the blob protocol
    long last_blob_size;
    void *restore_blob;
    long restore_blob_size;
    double samplerate;
    double sampleperiod_ms;
    t_dictionary *cached_params;  // private copy of the loading patcher's "parameters"
    t_param_object *focused;
    char blob_setting;
    uint32_t device_state;
    char owner_gone;
    t_linklist *touched;  // of t_param_hub_touched, owned
    // The list of the record the last swap let go, kept (owned, its items
    // stale and never read) so that the next gather fills its nodes again.
    t_linklist *spare_list;
    char deferred_cleanup;
    // Restore bracket state (paramrestore.cpp): 0 none, 1 open, 2 applying.
    char restore_state;
    char in_endrestorepreset;
};

// ---- paramhub.cpp ----

// Moves whenever a hub is made or freed (never 0): a hub pointer kept while
// it stands still is live. Read on every value change, on any thread.
extern std::atomic<uint64_t> g_param_hub_generation;
inline uint64_t param_hub_generation(void)
{
    return g_param_hub_generation.load(std::memory_order_acquire);
}

// Makes and registers the class once (with the messages of every file
// below); run by parameter_init.
void param_hub_init(void);
t_param_hub *param_hub_new(object *owner);
void param_hub_free(t_param_hub *x);
void param_hub_initialize_data(t_param_hub_data *d);
// Automatable: Float, Int or Enum, active and "Automated and Stored".
long param_hub_is_automatable(const t_param_object *p);
long param_hub_gather(t_param_hub *x, long incremental);
long param_hub_swap_data(t_param_hub *x);
long param_hub_has_gathered(t_param_hub *x);
// The current table's entry at a host index, or null.
t_param_object *param_hub_entry(t_param_hub *x, long index);
// The current table's first entry with that long name, or null.
t_param_object *param_hub_entry_byname(t_param_hub *x, symbol *name);

// Adds the messages of the other files to the class (called by
// param_hub_init).
void param_host_addmethods(kivclass *c);    // paramhost.cpp, paramrestore.cpp, paramautomation.cpp
void param_window_addmethods(kivclass *c);  // paramwindow.cpp

// ---- paramwindow.cpp ----

// Opens the hub's "Parameter Objects" window, or brings it up when it is
// open ("show_window").
void param_hub_show_window(t_param_hub *x);

// ---- paramregister.cpp ----

// The hub of a patcher's hub holder; made with its registry when create is
// set and none exists.
t_param_hub *parameter_get_hub_for_patcher(object *patcher, long create);
// The hub of a parameter object's owner's tree, without making one.
t_param_hub *param_object_gethub(t_param_object *p);
// "__parameter_%p" of the holder; the empty symbol for none.
symbol *param_object_patcher_to_hashtab_name(object *holder);
// The holder's registry (name -> parameter object), or null.
t_hashtab *param_hub_registry(object *holder);

// paramregister.cpp (continued): the registry's name space, lookups by
// object, and one parameter object's registration and notifications.
symbol *param_registry_namespace(void);
// The hub of x's tree (x a patcher, or an object in one), never made.
t_param_hub *object_parameter_get_hub(object *x);
// The first parameter object of x's hub's current list with that long name.
t_param_object *object_parameter_find_byname(object *x, symbol *name);
// Registration: the task of load_qelem, also run at "loadbang_parameter".
void param_object_loadfn(t_param_object *p);
// The hub holder of the owner's patcher; fills registry_name when empty.
object *param_object_toplevelpatcher(t_param_object *p);
symbol *param_object_get_boxpath(t_param_object *p);
long param_object_determine_readonly(t_param_object *p);
void param_object_get_automation_state(t_param_object *p);
// The owner went: p keeps its names, box path and value as a placeholder.
void param_object_bogusify(t_param_object *p, object *from);
// Placeholder q's settings into its successor p.
void param_object_copy(t_param_object *q, t_param_object *p);
// String objects become symbols, dictionaries are cloned in place.
void parameter_atom_fix_objects(long argc, atom *argv);
long param_object_notify(t_param_object *p, symbol *s, symbol *msg, void *sender, void *data);
// Takes p out of its registry and reverse table (its free path).
void param_object_unregister(t_param_object *p);

// paramhub.cpp (continued)
// The first object of the current list with that long name, or null.
t_param_object *param_hub_find_byname(t_param_hub *x, symbol *name);
// Order, then long name byte-wise.
long param_hub_param_sort_byorder(void *a, void *b);

// ---- paramtester.cpp ----

// The "param_tester" box class; made on its first lookup (the built-in
// classes' table of classes registered on first use).
void param_tester_init(void);

// ---- paramautomation.cpp ----

// The hub takes an automation value for the host (index, linear value, time
// in ms, ramp in ms).
long param_hub_set_automation_value(t_param_hub *x, long index, double value, double time,
                                    double ramp);
// The same without a ramp for a value of the parameter's own, at the
// scheduler time `now` its caller has just read: applied at once.
long param_hub_take_automation_value(t_param_hub *x, long index, double value, double now);
// The same for a parameter whose output already waits for its update
// limit's clock and which ramps nowhere: the value becomes the automation
// value that output carries, without a reading of the time. False, and
// nothing changed, when the hub would do more with it (p has no place in
// its table, a restore parks values, or p's clients are told of each value).
bool param_hub_merge_automation_value(t_param_hub *x, t_param_object *p, double value);
// Writes a change of p's value into the host's parameter buffer.
long param_hub_create_param_automation(t_param_hub *x, t_param_object *p);
// The plug device's gesture around a value set from outside a setting state.
void object_parameter_tarsk_gesture_begin(object *device, t_param_object *p);

// ---- paramhost.cpp, paramrestore.cpp, paramautomation.cpp (host side) ----

// The record a parameter's "param_automate" and "param_modulate" clients
// receive by address.
struct t_param_automation_notice {
    double time;
    long index;
    float value;
    double ramp;
    double extra;
};

// The host's parameter buffer takes events of exactly this layout (a wire
// format: little-endian, 40 bytes); index 999999 marks a gesture.
enum { PARAM_EVENT_SIZE = 40, PARAM_GESTURE_INDEX = 999999 };
struct t_param_buffer_event {
    double time;
    int64_t index;
    float value;
    uint32_t pad;
    int64_t zero1;
    int64_t zero2;
};
static_assert(sizeof(t_param_buffer_event) == PARAM_EVENT_SIZE, "parameter buffer event size");
static_assert(offsetof(t_param_buffer_event, index) == 8, "event.index");
static_assert(offsetof(t_param_buffer_event, value) == 16, "event.value");
static_assert(offsetof(t_param_buffer_event, zero1) == 24, "event.zero1");
static_assert(offsetof(t_param_buffer_event, zero2) == 32, "event.zero2");
// The event's bytes, little-endian whatever the machine.
void param_event_encode(unsigned char out[PARAM_EVENT_SIZE], double time, int64_t index,
                        float value);

// True while a restore bracket is open (values are parked, not applied).
long param_hub_restore_open(const t_param_hub *x);
// Parks atoms under a long name in the open restore table (a copy).
void param_hub_restore_store(t_param_hub *x, symbol *longname, long argc, atom *argv);

// Blob dictionary of the stored kinds' values: null when none contributed.
t_dictionary *param_hub_getblob_dictionary(t_param_hub *x);
long param_hub_saveblobtodictionary(t_param_hub *x, t_dictionary *d);
long param_hub_setblob_dictionary(t_param_hub *x, t_dictionary *b);
long param_hub_restoreblobfromdictionary(t_param_hub *x, t_dictionary *d);

// Called by a File parameter when its file changed: tells the plug device.
long param_hub_fileref_changed(t_param_hub *x, symbol *name, symbol *path);

// The host's gesture start, on the main thread.
void object_parameter_tarsk_gesture_begin_def(object *device);
// The owner patcher's plug device is a Tarsk device.
long param_hub_is_tarsk_device(t_param_hub *x);
// Writes one event into the host's parameter buffer: 0, -1 without buffer
// or when it is full.
long param_hub_write_param_automation(t_param_hub *x, long index, float value);
void param_hub_unselect_selected_parameter(t_param_hub *x);

// The messages of each file, added by param_host_addmethods.
void param_restore_addmethods(kivclass *c);
void param_automation_addmethods(kivclass *c);
