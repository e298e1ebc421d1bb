// The parameter object's probes (see probes.h): its value model, text
// conversion and note names, and its value output driven with the caller's
// time, reached by name from the tests.

#include "tests/probes/probes.h"

#include "core/internal/callcast.h"
#include "parameter/paramobject.h"
#include "parameter/paramtext.h"

#include "kiv/atomarray.h"
#include "kiv/clock.h"

#include <cmath>
#include <cstring>

// Reaches the parameter object's internal functions and fields by name, so that each probe is a
// chain of string comparisons ending in one call or one field access. The object is cast without a
// check, so callers must pass a real parameter object. Some probes convert values or text, others
// drive the output side, where the caller supplies the time and can set up ramp and limit fields
// beforehand with param_object_field.
double param_object_valueprobe(object *x, const char *op, double v)
{
    auto *p = (t_param_object *)x;
    if (!std::strcmp(op, "clip_and_step"))
        return param_object_clip_and_step(p, v);
    if (!std::strcmp(op, "linear2real"))
        return param_object_linear2real(p, v);
    if (!std::strcmp(op, "real2linear"))
        return param_object_real2linear(p, v);
    if (!std::strcmp(op, "real2distance"))
        return param_object_real2distance(p, v);
    if (!std::strcmp(op, "distance2real"))
        return param_object_distance2real(p, v);
    if (!std::strcmp(op, "do_lval_set"))
        return param_object_parameter_do_lval_set(p, v);
    // NAN marks an unknown op, since any ordinary number could be a real result. It compares
    // unequal to itself, so test for it with isnan.
    return NAN;
}

// Writes the field directly, running no setter or notification, and ignores a name it does not
// know.
void param_object_fieldprobe(object *x, const char *field, double v)
{
    auto *p = (t_param_object *)x;
    if (!std::strcmp(field, "initialized"))
        p->initialized = v != 0;
    else if (!std::strcmp(field, "index"))
        p->index = (long)v;
    else if (!std::strcmp(field, "steps"))
        p->steps = (long)v;
    else if (!std::strcmp(field, "value_attr"))
        p->value_attr = v != 0 ? x : nullptr;
}

// Takes the linear value before the buffer, whereas the function it calls takes it last.
long param_object_textprobe(object *p, double linear, char *buf, long n)
{
    return param_object_parameter_valuetostring((t_param_object *)p, buf, n, linear);
}

// The parsed number goes to out; the return value is the parser's own result code.
long param_object_parseprobe(object *p, const char *text, double *out)
{
    return param_object_parameter_stringtovalue((t_param_object *)p, out, text);
}

// "note2num" reads text and ignores the rest; the other two ops read note and write their text
// into buf, which holds n bytes.
long param_note_probe(const char *op, const char *text, long note, char *buf, long n)
{
    if (!std::strcmp(op, "note2num"))
        return param_object_parameter_note2num(text);
    if (!std::strcmp(op, "num2note"))
        return param_object_parameter_num2note(note, buf, n);
    if (!std::strcmp(op, "cnote2str"))
        return param_object_parameter_cnote2str(note, buf, n, 0);
    return -1;
}

// The meaning of a and b depends on op: "tick" takes a as a flag and b as the time, "finish" takes
// only b, and "automation" and "setblob" take their value from a.
double param_object_outputprobe(object *x, const char *op, double a, double b)
{
    auto *p = (t_param_object *)x;
    if (!std::strcmp(op, "tick"))
        return (double)param_object_tick(p, (char)(a != 0), b);
    if (!std::strcmp(op, "finish"))
        return (double)param_object_tick_finish(p, b);
    if (!std::strcmp(op, "automation"))
        return (double)param_object_set_automation_value(p, a);
    if (!std::strcmp(op, "combined"))
        return param_object_combined_value(p);
    if (!std::strcmp(op, "clock")) {
        // Made only once, so repeating "clock" keeps the existing clock.
        if (!p->speedlim_clock)
            p->speedlim_clock = (object *)clock_new(p, as_method(param_object_slclock));
        return 0;
    }
    if (!std::strcmp(op, "deferq")) {
        param_object_deferq(p);
        return 0;
    }
    if (!std::strcmp(op, "state"))
        return (double)param_get_setting_state(p);
    if (!std::strcmp(op, "stored"))
        return (double)param_object_is_stored_kind(p);
    // -1 tells a missing blob from an empty one, which gives 0.
    if (!std::strcmp(op, "blobsize"))
        return p->blob_value ? (double)atomarray_getsize(p->blob_value) : -1;
    if (!std::strcmp(op, "setblob")) {
        // The blob is set from a list of one float atom.
        atom v;
        atom_setfloat(&v, a);
        param_object_parameter_setblobval(p, 1, &v);
        return 0;
    }
    // An unknown op gives 0 here, not the NAN of param_object_valueprobe.
    return 0;
}

// Reads a field, or with set nonzero writes it first. The return value is read back after the
// write, so it shows what the field really holds after any narrowing.
double param_object_field(object *x, const char *field, long set, double v)
{
    auto *p = (t_param_object *)x;
    // Pairs a name with a pointer to member, so one loop serves all the double fields; another
    // double needs only a row in the table.
    struct Double {
        const char *name;
        double t_param_object::*f;
    };
    static const Double doubles[] = {
        {"automation_value", &t_param_object::automation_value},
        {"modulation_value", &t_param_object::modulation_value},
        {"auto_ramp_rate", &t_param_object::auto_ramp_rate},
        {"auto_ramp_time", &t_param_object::auto_ramp_time},
        {"auto_ramp_remaining", &t_param_object::auto_ramp_remaining},
        {"mod_ramp_rate", &t_param_object::mod_ramp_rate},
        {"last_output_time", &t_param_object::last_output_time},
        {"last_real_value", &t_param_object::last_real_value},
        {"lmin", &t_param_object::lmin},
        {"lmax", &t_param_object::lmax},
        {"speedlim", &t_param_object::speedlim},
        {"lval", &t_param_object::lval},
    };
    for (const Double &d : doubles)
        if (!std::strcmp(field, d.name)) {
            if (set)
                p->*d.f = v;
            return p->*d.f;
        }
    if (!std::strcmp(field, "modmode")) {
        // The fraction is dropped, so 2.9 is stored and returned as 2.
        if (set)
            p->modmode = (int32_t)v;
        return p->modmode;
    }
    // Read only: set is ignored here, as it is for "enabled", "bogus" and "type".
    if (!std::strcmp(field, "defer_pending"))
        return (double)p->defer_pending.load();
    if (!std::strcmp(field, "immediate")) {
        if (set)
            p->immediate = (char)v;
        return p->immediate;
    }
    if (!std::strcmp(field, "defer")) {
        if (set)
            p->defer = (char)v;
        return p->defer;
    }
    if (!std::strcmp(field, "enabled"))
        return p->enabled;
    if (!std::strcmp(field, "bogus"))
        return p->bogus;
    if (!std::strcmp(field, "type"))
        return p->type;
    if (!std::strcmp(field, "invisible")) {
        if (set)
            p->invisible = (char)v;
        return p->invisible;
    }
    return 0;
}
