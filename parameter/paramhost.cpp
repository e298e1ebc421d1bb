// The host's questions to the hub by host index or long name: counts, names,
// types, ranges, defaults, values as text, mapping indices, assignment texts
// and automation states. Every message is a direct call with native
// arguments; answers go through the caller's pointers, which are reset
// first, and the return value is 0, or -1 for a bad index, no current record
// or a null result pointer. Texts handed out are interned symbols' characters
// and stay valid; a value text is the parameter's own buffer, valid until it
// converts its next value. Main thread, like the host integration that asks.

#include "parameter/paramhub.h"
#include "parameter/paramtext.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdint>

namespace {

// The counts are asked before anything was gathered: gather the whole tree
// and make it current.
void gather_now(t_param_hub *x)
{
    // The gathered data counts only after the swap, so callers read x->current again after this
    // call and still test it for null.
    param_hub_gather(x, 0);
    param_hub_swap_data(x);
}

// A negative count means not gathered yet. A count of 0 is a finished answer for a patcher without
// parameters and does not gather again.
void gather_if_needed(t_param_hub *x)
{
    if (!x->current || x->current->count < 0)
        gather_now(x);
}

t_linklist *current_list(t_param_hub *x) { return x->current ? x->current->list : nullptr; }

// The size is read once before the walk, so f must not add or remove members. A missing list
// counts as empty, and null entries are skipped.
template <typename F> void for_each_member(t_param_hub *x, F f)
{
    t_linklist *list = current_list(x);
    for (long i = 0, n = list ? linklist_getsize(list) : 0; i < n; i++)
        if (auto *p = (t_param_object *)linklist_getindex(list, i))
            f(p);
}

// ---- counts and names ----

long getparamcount(t_param_hub *x, long *count)
{
    // A null pointer answers 0 here, unlike the other two counts, and nothing is gathered for it.
    if (!count)
        return 0;
    gather_if_needed(x);
    *count = x->current && x->current->count > 0 ? x->current->count : 0;
    return 0;
}

// Shared by the long and short name questions. The text is reset before the lookup, so a bad index
// leaves null and not the name from an earlier question.
long answer_name(t_param_hub *x, long index, const char **text, bool longname)
{
    if (!text)
        return -1;
    *text = nullptr;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    *text = (longname ? p->longname : p->shortname)->name;
    return 0;
}

long getparamname(t_param_hub *x, long index, const char **text)
{
    return answer_name(x, index, text, true);
}

long getparamshortname(t_param_hub *x, long index, const char **text)
{
    return answer_name(x, index, text, false);
}

// On a bad index the type reads -1, which matches the return value.
long getparamtype(t_param_hub *x, long index, int32_t *type)
{
    if (!type)
        return -1;
    *type = -1;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    *type = p->type;
    return 0;
}

long getparamvaluerange(t_param_hub *x, long index, float *lo, float *hi)
{
    if (!lo || !hi)
        return -1;
    *lo = *hi = 0;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    // An enum's range is its item positions: 4 items give 0 to 3, whatever mmin and mmax hold.
    if (p->type == PARAM_TYPE_ENUM) {
        *hi = (float)(p->enum_count - 1);
    } else {
        *lo = (float)p->mmin;
        *hi = (float)p->mmax;
    }
    return 0;
}

long getparammodmode(t_param_hub *x, long index, int32_t *mode)
{
    if (!mode)
        return -1;
    *mode = 0;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    // A float parameter reports its mode as it is. An int one reports only the absolute mode, and
    // any other combination keeps the 0 set above.
    if (p->type == PARAM_TYPE_FLOAT)
        *mode = p->modmode;
    else if (p->type == PARAM_TYPE_INT && p->modmode == PARAM_MOD_ABSOLUTE)
        *mode = PARAM_MOD_ABSOLUTE;
    return 0;
}

long getparammodrange(t_param_hub *x, long index, float *lo, float *hi)
{
    if (!lo || !hi)
        return -1;
    *lo = *hi = 0;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    *lo = (float)p->modmin;
    *hi = (float)p->modmax;
    return 0;
}

// The flag is never 0 and the value goes through the real-to-linear mapping
// even when it is the (already linear) present value: hosts were written
// against these answers, so they stay.
long getparamdefault(t_param_hub *x, long index, float *value, int32_t *flag)
{
    if (!value || !flag)
        return -1;
    *value = 0;
    *flag = 0;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    *flag = p->initial_enable ? p->initial_enable : 1;
    // The present value is the fallback when no initial value is enabled, and also when one is
    // enabled but its array is missing or empty.
    double v = p->lval;
    if (p->initial_enable && p->initial_value && atomarray_getsize(p->initial_value) > 0) {
        atom a;
        // Only the first atom counts, even when the initial value is a list.
        atomarray_getindex(p->initial_value, 0, &a);
        v = atom_getfloat(&a);
    }
    *value = (float)param_object_real2linear(p, v);
    return 0;
}

// The text is reset to an empty string and not to null, so a host that ignores the return value
// still has something to print. The linear value is only converted; the parameter keeps its own.
long getparamvaluestring(t_param_hub *x, long index, const char **text, double linear)
{
    if (!text)
        return -1;
    *text = "";
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    *text = param_object_parameter_string_get(p, nullptr, linear);
    return 0;
}

// The reverse of getparamvaluestring: text is turned into a value for the host without setting the
// parameter. A null text is converted as an empty one.
long getstringparamvalue(t_param_hub *x, long index, float *value, const char *text)
{
    if (!value)
        return -1;
    *value = 0;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    *value = (float)param_object_parameter_value_get(p, text ? text : "");
    return 0;
}

// Without owner the answer is left as it was: the host keeps its last value.
long getparamvalue(t_param_hub *x, long index, float *value)
{
    if (!value)
        return -1;
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return -1;
    // A parameter without owner still answers 0, so the return value does not tell whether *value
    // was written. What is read is the automation value, the one that the host's automation moves.
    if (p->owner)
        *value = (float)p->automation_value;
    return 0;
}

// Answers only through out: null for a null name, otherwise whatever the lookup finds. It does not
// gather first, unlike the value questions by name further down.
void getnamedparameter(t_param_hub *x, symbol *name, t_param_object **out)
{
    if (out)
        *out = name ? param_hub_entry_byname(x, name) : nullptr;
}

long getremotecount(t_param_hub *x, long *count)
{
    if (!count)
        return -1;
    *count = 0;
    // The remote count has its own not-gathered mark, a negative number, and is tested apart from
    // the parameter count.
    if (!x->current || x->current->remote_count < 0)
        gather_now(x);
    if (x->current && x->current->remote_count > 0)
        *count = x->current->remote_count;
    return 0;
}

// Does not gather, so without a current record it answers -1. A path that leads to no known remote
// is not an error: the return value is 0 and the index stays -1.
long getremoteindex(t_param_hub *x, symbol *path, long *index)
{
    if (!index)
        return -1;
    *index = -1;
    if (!x->current || !path || !x->owner)
        return -1;
    object *o = jpatcher_resolveobj_boxpath(x->owner, path);
    // A path that resolved to nothing skips the loop, and the first matching remote ends it.
    for (long i = 0; o && i < x->current->remote_count; i++)
        if (x->current->remotes && x->current->remotes[i] == o) {
            *index = i;
            break;
        }
    return 0;
}

long getfilerefcount(t_param_hub *x, long *count)
{
    if (!count)
        return -1;
    *count = 0;
    // As with the remotes, a negative count asks for a gathering and 0 is a valid answer.
    if (!x->current || x->current->file_count < 0)
        gather_now(x);
    if (x->current && x->current->file_count > 0)
        *count = x->current->file_count;
    return 0;
}

// The position counts within the file list and is not a host parameter index. One out of range
// answers 0 with an empty text, so the text has to be looked at, not the return value.
long getfilerefname(t_param_hub *x, long position, const char **text)
{
    if (!text)
        return -1;
    *text = "";
    t_linklist *files = x->current ? x->current->file_list : nullptr;
    if (files && position >= 0 && position < linklist_getsize(files))
        if (auto *p = (t_param_object *)linklist_getindex(files, position))
            *text = p->longname->name;
    return 0;
}

long getmaxautomappingindex(t_param_hub *x, long *out)
{
    if (!out)
        return -1;
    // Starting at 0 means that negative mapping indices never show, and that an answer of 0 can
    // also mean that nothing is mapped.
    long most = 0;
    for_each_member(x, [&](t_param_object *p) { most = std::max(most, p->mapping_index); });
    *out = most;
    return 0;
}

// Answers for the window of mapping indices from first to first + n - 1. With first 8 and n 4, a
// parameter mapped to 10 puts its host index in out[2]. If two parameters share a mapping index,
// the later one in the list wins.
long getautomappingindices(t_param_hub *x, long first, long n, int32_t fill, int32_t *out)
{
    // An empty window is a valid question and writes nothing; only a null buffer is an error.
    if (!out || n <= 0)
        return out ? 0 : -1;
    // Filled before the walk, so slots that no parameter claims hold the caller's own marker.
    std::fill(out, out + n, fill);
    for_each_member(x, [&](t_param_object *p) {
        long m = p->mapping_index;
        // Both tests together keep m - first within 0 to n - 1, the bounds of the caller's buffer.
        if (m >= first && m - first < n)
            out[m - first] = (int32_t)p->index;
    });
    return 0;
}

long automappingindexexists(t_param_hub *x, long mapping, long *out)
{
    if (!out)
        return -1;
    *out = 0;
    for_each_member(x, [&](t_param_object *p) {
        if (p->mapping_index == mapping)
            *out = 1;
    });
    return 0;
}

// ---- values and states ----

long paramautomationstate(t_param_hub *x, long index, long mask, long on)
{
    // Sets or clears just the bits in mask: state 5 with mask 2 on becomes 7, and with mask 4 off
    // becomes 1. A bad index is ignored and still answers 0.
    if (t_param_object *p = param_hub_entry(x, index)) {
        uint32_t bits = (uint32_t)mask, state = (uint32_t)p->automation_state;
        p->automation_state = (int32_t)(on ? (state | bits) : (state & ~bits));
    }
    return 0;
}

// kind picks the attribute, counted from 1: 1 is midi, 2 key, 3 macro. Any other kind does
// nothing. The text is set as an attribute, not written into the field, and a null text sets the
// empty symbol.
long assignment_changed(t_param_hub *x, long index, long kind, const char *text)
{
    static const char *const kAttrs[] = {"parameter_assignment_text_midi",
                                         "parameter_assignment_text_key",
                                         "parameter_assignment_text_macro"};
    t_param_object *p = param_hub_entry(x, index);
    if (p && kind >= 1 && kind <= 3)
        object_attr_setsym(p, S(kAttrs[kind - 1]), text ? gensym(text) : _sym_nothing);
    return 0;
}

// Questions by name may be the first ones a host asks, so they gather when needed; without that
// the lookup would have no record to search.
t_param_object *entry_byname_gathered(t_param_hub *x, symbol *name)
{
    gather_if_needed(x);
    return name ? param_hub_entry_byname(x, name) : nullptr;
}

// The value is handed to the owner object and not stored in the parameter from here, so a
// parameter without owner is refused with -1.
long setparamvaluebyname(t_param_hub *x, symbol *name, double value)
{
    t_param_object *p = entry_byname_gathered(x, name);
    if (!p || !p->owner)
        return -1;
    double normalised = 0;
    return object_parameter_value_set(p->owner, 1, &normalised, &value, 1);
}

// Here *value is not reset: on -1 it keeps what the caller had in it.
long getparamvaluebyname(t_param_hub *x, symbol *name, double *value)
{
    t_param_object *p = entry_byname_gathered(x, name);
    if (!p || !p->owner || !value)
        return -1;
    object_parameter_value_get(p->owner, 0, 2, value);
    return 0;
}

// The maximum is labelled "vav": hosts look for that label.
long getparaminfobyname(t_param_hub *x, symbol *name, long *count, atom **atoms)
{
    // Every failure answers 0, just like success, and leaves *count and *atoms untouched. A caller
    // has to preset them to see whether an answer came.
    t_param_object *p = entry_byname_gathered(x, name);
    if (!p || !p->owner || !count || !atoms)
        return 0;
    // Three pairs of label and value: minimum, maximum and units. The hub keeps no pointer to the
    // array, so it belongs to the caller, who has to free it.
    auto *av = (atom *)sysmem_newptrclear(6 * sizeof(atom));
    if (!av)
        return 0;
    atom_setsym(av, _sym_min);
    atom_setfloat(av + 1, param_object_lo(p));
    atom_setsym(av + 2, S("vav"));
    atom_setfloat(av + 3, param_object_hi(p));
    atom_setsym(av + 4, _sym_units);
    atom_setsym(av + 5, p->units);
    *count = 6;
    *atoms = av;
    return 0;
}

long setsr(t_param_hub *x, double rate)
{
    x->samplerate = rate;
    // The period is in milliseconds: a rate of 48000 gives about 0.0208. A rate of 0 gives a
    // period of 0 and not a division by zero.
    x->sampleperiod_ms = rate != 0 ? 1000.0 / rate : 0;
    return 0;
}

// These entries are called directly with untyped native arguments, so nothing checks a call
// against its function. Changing a parameter list here means changing every caller of that message
// as well.
const class_methodentry kMethods[] = {
    {"getparamcount", as_method(getparamcount), ATOM_CANT},
    {"getparamname", as_method(getparamname), ATOM_CANT},
    {"getparamshortname", as_method(getparamshortname), ATOM_CANT},
    {"getparamtype", as_method(getparamtype), ATOM_CANT},
    {"getparamvaluerange", as_method(getparamvaluerange), ATOM_CANT},
    {"getparammodmode", as_method(getparammodmode), ATOM_CANT},
    {"getparammodrange", as_method(getparammodrange), ATOM_CANT},
    {"getparamdefault", as_method(getparamdefault), ATOM_CANT},
    {"getparamvaluestring", as_method(getparamvaluestring), ATOM_CANT},
    {"getstringparamvalue", as_method(getstringparamvalue), ATOM_CANT},
    {"getparamvalue", as_method(getparamvalue), ATOM_CANT},
    {"getnamedparameter", as_method(getnamedparameter), ATOM_CANT},
    {"getremotecount", as_method(getremotecount), ATOM_CANT},
    {"getremoteindex", as_method(getremoteindex), ATOM_CANT},
    {"getfilerefcount", as_method(getfilerefcount), ATOM_CANT},
    {"getfilerefname", as_method(getfilerefname), ATOM_CANT},
    {"getmaxautomappingindex", as_method(getmaxautomappingindex), ATOM_CANT},
    {"getautomappingindices", as_method(getautomappingindices), ATOM_CANT},
    {"automappingindexexists", as_method(automappingindexexists), ATOM_CANT},
    {"paramautomationstate", as_method(paramautomationstate), ATOM_CANT},
    {"assignment_changed", as_method(assignment_changed), ATOM_CANT},
    {"setparamvaluebyname", as_method(setparamvaluebyname), ATOM_CANT},
    {"getparamvaluebyname", as_method(getparamvaluebyname), ATOM_CANT},
    {"getparaminfobyname", as_method(getparaminfobyname), ATOM_CANT},
    {"setsr", as_method(setsr), ATOM_CANT},
};

}  // namespace

// One call gives the class the messages of this table and those of the restore and automation
// parts, so the hub's class setup need not know the three tables.
void param_host_addmethods(kivclass *c)
{
    class_addmethods(c, kMethods);
    param_restore_addmethods(c);
    param_automation_addmethods(c);
}
