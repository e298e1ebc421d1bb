// The parameter object ("param_object", name space "nobox"): the parameter
// state of one owner object, its numeric value model and its attributes.
// Only this layer's files include this header; other code reaches a parameter
// through the exported functions of kiv/parameter.h. Attribute setters run on
// the thread that sets them (usually the main thread); value writes into the
// owner are made under `lock`.

#pragma once

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/systhread.h"
#include "kiv/types.h"

#include "parameter/paramlock.h"

#include <atomic>
#include <cstdint>

// Parameter types; the first three carry a number.
enum {
    PARAM_TYPE_FLOAT = 0,
    PARAM_TYPE_INT = 1,
    PARAM_TYPE_ENUM = 2,
    PARAM_TYPE_BLOB = 3,
    PARAM_TYPE_FILE = 4,
};

enum {
    PARAM_UNIT_INT = 0,
    PARAM_UNIT_FLOAT = 1,
    PARAM_UNIT_TIME = 2,
    PARAM_UNIT_HERTZ = 3,
    PARAM_UNIT_DECIBEL = 4,
    PARAM_UNIT_PERCENT = 5,
    PARAM_UNIT_PAN = 6,
    PARAM_UNIT_SEMITONES = 7,
    PARAM_UNIT_MIDI = 8,
    PARAM_UNIT_CUSTOM = 9,
    PARAM_UNIT_NATIVE = 10,
};

enum {
    PARAM_MOD_NONE = 0,
    PARAM_MOD_UNIPOLAR = 1,
    PARAM_MOD_BIPOLAR = 2,
    PARAM_MOD_ADDITIVE = 3,
    PARAM_MOD_ABSOLUTE = 4,
};

enum {
    PARAM_VISIBLE_AUTOMATED = 0,
    PARAM_VISIBLE_STORED = 1,
    PARAM_VISIBLE_HIDDEN = 2,
};

enum { PARAM_TEXT_SIZE = 256 };

// Fields in the order the parameter system describes them; the layout beyond
// that order is ours.
struct t_param_object {
    object ob;
    object *owner;  // observed, not owned
    char enabled;
    int32_t type;
    char type_enable_cache;
    long order;
    long index;  // -1 while the hub has given no place
    char linknames;
    symbol *longname;
    symbol *shortname;
    double mmin;
    double mmax;
    long enum_count;
    atom *enum_items;  // owned; symbol atoms
    double lmin;
    double lmax;
    double lval;
    t_atomarray *blob_value;  // owned
    int32_t modmode;
    double modmin;
    double modmax;
    char initial_enable;
    t_atomarray *initial_value;  // owned
    char initial_taken;
    int32_t unitstyle;
    double exponent;
    long steps;
    double speedlim;
    char defer;
    symbol *units;
    symbol *info;
    object *holder;  // observed
    symbol *registry_name;
    t_qelem *load_qelem;  // owned
    char load_queued;
    int32_t bogus;
    char text_buffer[PARAM_TEXT_SIZE];
    char initialized;
    char focus;
    symbol *annotation_name;
    char invisible;
    char immediate;
    double last_real_value;
    std::atomic<long> output_busy;
    char rename_guard;
    double automation_value;
    double auto_ramp_rate, auto_ramp_time, auto_ramp_remaining;
    double modulation_value;
    double mod_ramp_rate, mod_ramp_time, mod_ramp_remaining;
    int32_t automation_state;
    char ramp_changed;
    char dirty;
    symbol *assignment_text_midi;
    symbol *assignment_text_key;
    symbol *assignment_text_macro;
    long mapping_index;
    int32_t learning_mode;
    symbol *fileref_path;
    symbol *fileref_displaypath;
    symbol *fileref_displayname;
    symbol *saved_boxpath;
    long saved_count;
    atom *saved_value;  // owned
    char readonly;
    char blob_change;
    object *value_attr;
    double last_output_time;
    object *speedlim_clock;  // owned; made at registration
    double speedlim_due;     // the scheduler time speedlim_clock was last set for
    t_qelem *defer_qelem;    // owned
    long autoclient_count;
    char restored;
    t_param_lock lock;  // zeroed free at allocation
    std::atomic<long> defer_pending;
    void *obex;  // holds "#S", the owner's scheduler, for the clock and queue elements
    // The scheduler of "#S", stored with it and never changed: each value
    // change reads its time, and the owner (whose going ends the changes)
    // goes before its patcher's scheduler.
    struct _scheduler *scheduler;
    // The hub of hub_holder as last looked up, trusted while hub_generation
    // is still param_hub_generation(): no hub has been made or freed since,
    // so the pointer is live and still the holder's. 0 is no lookup yet.
    // Read and written under `lock`.
    struct t_param_hub *hub;
    object *hub_holder;
    uint64_t hub_generation;
};

// ---- class (paramobject.cpp) ----

// Makes and registers the class once; run by the first lookup of its name.
void param_object_initclass(void);
// A new parameter object for the owner; null without one.
t_param_object *param_object_new(object *owner);
void param_object_free(t_param_object *p);

// ---- value model (paramvalue.cpp) ----

// The range's bounds: 0 and item count - 1 for an Enum, else mmin and mmax.
double param_object_lo(const t_param_object *p);
double param_object_hi(const t_param_object *p);
// To the range: not above lo (NaN too) gives lo, else at most hi.
double param_object_clip(const t_param_object *p, double v);
// Clips a linear value and moves it onto the nearest step; Blob and File
// values pass unchanged, Enum values are clipped only.
double param_object_clip_and_step(const t_param_object *p, double v);
// Through the exponent curve and back; an exponent of exactly 1 passes the
// clipped value unchanged.
double param_object_linear2real(const t_param_object *p, double linear);
double param_object_real2linear(const t_param_object *p, double real);
// Real value to the normalised position in 0..1 and back (rounded for Int
// and Enum). A range without width is position 0 and value lo.
double param_object_real2distance(const t_param_object *p, double real);
double param_object_distance2real(const t_param_object *p, double distance);
// Clips, steps and, for Int and Enum, rounds; the result becomes the linear
// value. Blob and File leave it alone.
double param_object_parameter_do_lval_set(t_param_object *p, double v);
// Half away from zero.
double param_round(double v);
// The same as an integer: a value past the 64-bit range (a document may
// hold any number) stands at that end of it, NaN at 0, rather than an
// undefined conversion.
int64_t param_round_int(double v);

// ---- through the owner (paramquery.cpp) ----

// The owner's parameter object when its parameter mode is on, else null.
t_param_object *param_object_of(object *x);
// The plug device of the patcher that holds x (for a parameter object, its
// owner's); *device is null without one, untouched for a null x.
void object_parameter_getplugdevice(object *x, object **device);

// While a parameter sets a value it marks the thread with an event context
// of this kind, its object the parameter object and its variant one of the
// setting codes.
enum {
    PARAM_EVENTCONTEXT_KIND = 9,
    PARAM_SETTING_OWNER = 2305,     // a value set from the owner
    PARAM_SETTING_LINEAR = 2306,    // a linear value set
    PARAM_SETTING_TELLING = 2307,   // the owner being told
    PARAM_SETTING_PRESET = 2308,    // a device-wide preset restore; object: the device
    PARAM_SETTING_FILEPATH = 2309,  // a file path set by the hub
};
// True when a preset restore of that device is open on this thread.
long object_parameter_is_in_endrestorepreset(object *device);
// 1, 2 or 3 while p itself sets a value from its owner, a linear value or
// tells its owner; 0 when the change comes from outside.
long param_get_setting_state(t_param_object *p);

// The information code of a parameter object attribute; -1 for none.
long parameter_info_code(symbol *attr);

// ---- the owner side (paramowner.cpp) ----

// After a type change: the disabled states of the owner-side attributes and
// the masks of the modulation modes and visibilities offered.
void param_object_refresh_owner_attrs(t_param_object *p);
// The owner's box (the owner itself for a user-interface object); null
// outside a patcher.
object *param_object_owner_box(t_param_object *p);
// The parameter object named by a "valueof" attribute's "parameter_owner".
t_param_object *object_parameter_getparameter(object *valueof);
// The owner's parameter object; made (and given the owner's waiting
// settings) when create is set and none exists. Null on failure.
t_param_object *object_parameter_lookup(object *x, char create);
// A clone of the box dictionary's saved "valueof" settings, or null; the
// box dictionary itself loses any saved "valueof" value.
t_dictionary *object_parameter_do_dictionary_process(object *x, t_dictionary *boxdict);
// The box's scripting name and the parameter path of the owner's box.
symbol *parameter_scriptname(t_param_object *p);
symbol *parameter_path(t_param_object *p);
// The real, pre and post methods recorded for message s of x's class.
void parameter_get_methods(object *x, symbol *s, char want_prepost, method *real, method *pre,
                           method *post);

// ---- value output (paramoutput.cpp) ----

// Getter and setter of the owner's "valueof" attribute.
long object_valueof_get(object *owner, object *attr, long *argc, atom **argv);
long object_valueof_set(object *owner, object *attr, long argc, atom *argv);
// Writes a linear value into the owner (nothing while p itself is writing
// or telling its owner); the second also tells p's clients.
long param_object_parameter_lval_setter(t_param_object *p, double linear);
void param_object_parameter_setlval(t_param_object *p, double linear);
// A new automation value (clipped and stepped), output at once or through
// the update limit and the defer path; needs an owner with a hub.
long param_object_set_automation_value(t_param_object *p, double linear);
// Advances the ramps at now (ms) and outputs when something changed or
// force is set, within the update limit; the finish outputs at once.
long param_object_tick(t_param_object *p, char force, double now);
long param_object_tick_finish(t_param_object *p, double now);
// The automation value combined with the modulation value by mode.
double param_object_combined_value(const t_param_object *p);
// Tasks of defer_qelem and speedlim_clock.
void param_object_deferq(t_param_object *p);
void param_object_slclock(t_param_object *p);
// True when p keeps its last value atoms as blob value.
long param_object_is_stored_kind(t_param_object *p);
// Replaces p's blob value by a copy of the atoms (stored kinds only).
void param_object_parameter_setblobval(t_param_object *p, long argc, atom *argv);
