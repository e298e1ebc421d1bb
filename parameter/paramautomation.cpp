// Values between a device patcher and its host: automation and modulation
// values from the host are parked per parameter on the touched list and
// handed to the parameter objects at the next "tick"; changes the patch made
// go back to the host's parameter buffer as 40-byte events; gestures, device
// state, focus and device selection are relayed to the host's device
// object. "setautomationvalue", "setmodulationvalue" and "tick"
// run on the hub's scheduler thread and take no lock: the touched list is
// taken out of the hub before it is walked. The rest runs on the main thread.

#include "parameter/paramhub.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstring>

// The parameter object's ramp step and output (paramobject side).
long param_object_tick(t_param_object *p, char force, double now);

namespace {

bool valid(const void *x) { return x && ((const object *)x)->magic == OBJECT_MAGIC; }

bool is_tarsk_class(object *device)
{
    if (!device)
        return false;
    symbol *name = object_classname(device);
    return name == S("kitf_device") || name == S("tarskowner");
}

void put_le(unsigned char *out, uint64_t bits, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out[i] = (unsigned char)(bits >> (8 * i));
}

// A typed message to the plug device with the atoms given; the integer it
// answers in *answer when asked.
long device_send(object *device, const char *msg, long argc, atom *argv, atom *answer = nullptr)
{
    if (!device)
        return -1;
    atom result{};
    long err = object_method_typed(device, S(msg), argc, argv, &result);
    if (answer)
        *answer = result;
    return err;
}

long device_send_long(object *device, const char *msg, long v)
{
    atom a;
    atom_setlong(&a, v);
    return device_send(device, msg, 1, &a);
}

// ---- touched list ----

void param_hub_schedule_param_change(t_param_hub *x, t_param_object *p)
{
    if (!x->touched) {
        x->touched = linklist_new();
        linklist_flags(x->touched, CONTAINER_FLAG_MEMORY);
    }
    for (long i = 0, n = linklist_getsize(x->touched); i < n; i++) {
        auto *e = (t_param_hub_touched *)linklist_getindex(x->touched, i);
        if (e && e->param == p)
            return;
    }
    auto *e = (t_param_hub_touched *)sysmem_newptrclear(sizeof(t_param_hub_touched));
    if (!e)
        return;
    e->param = p;
    e->immediate = p->immediate;
    linklist_append(x->touched, e);
}

// List order of the entries' parameters: order, then long name byte-wise.
long touched_compare(void *a, void *b)
{
    const t_param_object *p = ((t_param_hub_touched *)a)->param;
    const t_param_object *q = ((t_param_hub_touched *)b)->param;
    if (p->order != q->order)
        return p->order < q->order;
    return std::strcmp(p->longname->name, q->longname->name) <= 0;
}

enum class Channel { automation, modulation };

// The part of "setautomationvalue" and "setmodulationvalue" they share once
// the value is known: the ramp towards it, an at-once tick, the clients and
// the touched list.
void take_value(t_param_hub *x, t_param_object *p, Channel ch, long index, double value,
                double time, double ramp, double extra, double now)
{
    bool automation = ch == Channel::automation;
    double current = automation ? p->automation_value : p->modulation_value;
    double delta = value - current;
    double rate = delta == 0 ? 0 : (ramp != 0 ? delta / ramp : delta);
    if (automation) {
        p->auto_ramp_remaining = ramp;
        p->auto_ramp_rate = rate;
        p->auto_ramp_time = time;
    } else {
        p->mod_ramp_remaining = ramp;
        p->mod_ramp_rate = rate;
        p->mod_ramp_time = time;
    }
    if (ramp == 0 && time >= now)
        param_object_tick(p, 0, time);
    if (p->autoclient_count != 0) {
        t_param_automation_notice n{time, index, (float)value, ramp, extra};
        object_method(p, S(automation ? "param_automate" : "param_modulate"), &n);
    }
    param_hub_schedule_param_change(x, p);
}

// The scheduler time of p, for a value that came without the caller's own
// reading of it.
double time_of(t_param_object *p)
{
    double now = 0;
    object_getftime(&p->ob, &now);
    return now;
}

// A value for the host's index; `now` is p's scheduler time when the caller
// read it already, else the entry's own time is read.
long set_automation(t_param_hub *x, long index, double value, double time, double ramp,
                    double extra, const double *now)
{
    t_param_object *p = param_hub_entry(x, index);
    if (!p)
        return 0;
    double clipped = param_object_clip_and_step(p, value);
    if (param_hub_restore_open(x)) {
        atom a;
        atom_setfloat(&a, clipped);
        param_hub_restore_store(x, p->longname, 1, &a);
        return 0;
    }
    take_value(x, p, Channel::automation, index, clipped, time, ramp, extra,
               now ? *now : time_of(p));
    return 0;
}

// ---- messages ----

long hub_setautomationvalue(t_param_hub *x, long index, double value, double time, double ramp,
                            double extra)
{
    return set_automation(x, index, value, time, ramp, extra, nullptr);
}

// Modulation is not clipped (it is an offset the output clips) and is not
// parked during a restore: a restore carries no modulation.
long hub_setmodulationvalue(t_param_hub *x, long index, double value, double time, double ramp,
                            double extra)
{
    if (param_hub_restore_open(x))
        return 0;
    t_param_object *p = param_hub_entry(x, index);
    if (p)
        take_value(x, p, Channel::modulation, index, value, time, ramp, extra, time_of(p));
    return 0;
}

long hub_tick(t_param_hub *x)
{
    if (!x->current || x->current->count <= 0 || !x->touched || !linklist_getsize(x->touched))
        return 0;
    // Changes scheduled from here on go into a new list for the next tick.
    t_linklist *taken = x->touched;
    x->touched = nullptr;
    linklist_readonly(taken, 1);
    linklist_sort(taken, touched_compare);
    double now = 0;
    for (long i = 0, n = linklist_getsize(taken); i < n; i++) {
        auto *e = (t_param_hub_touched *)linklist_getindex(taken, i);
        t_param_object *p = e ? e->param : nullptr;
        if (!valid(p))
            continue;
        char saved = p->immediate;
        p->immediate = e->immediate;
        if (now == 0)
            object_getftime(&p->ob, &now);
        param_object_tick(p, 0, now);
        if (p->auto_ramp_rate != 0 || p->mod_ramp_rate != 0)
            param_hub_schedule_param_change(x, p);
        p->immediate = saved;
    }
    object_free(taken);
    return 0;
}

long gesture(t_param_hub *x, float value)
{
    if (!x->plug_interface || !param_hub_is_tarsk_device(x))
        return 0;
    param_hub_write_param_automation(x, PARAM_GESTURE_INDEX, value);
    return 0;
}

long hub_begingesture(t_param_hub *x) { return gesture(x, 1.0f); }
long hub_endgesture(t_param_hub *x) { return gesture(x, 0.0f); }

void param_hub_device_state_changed(t_param_hub *x)
{
    if (!x->current || !x->current->list)
        return;
    for (long i = 0, n = linklist_getsize(x->current->list); i < n; i++) {
        auto *p = (t_param_object *)linklist_getindex(x->current->list, i);
        if (valid(p))
            object_notify(p, S("devicestatechanged"), (void *)(uintptr_t)x->device_state);
    }
}

long hub_devicestate(t_param_hub *x, long mask, long on)
{
    uint32_t bits = (uint32_t)mask;
    uint32_t next = on ? (x->device_state | bits) : (x->device_state & ~bits);
    if (next != x->device_state) {
        x->device_state = next;
        param_hub_device_state_changed(x);
    }
    return 0;
}

long hub_getdevicestate(t_param_hub *x)
{
    if (x->plug_device) {
        atom answer{};
        if (device_send(x->plug_device, "getdevicestate", 0, nullptr, &answer) == 0 &&
            atom_gettype(&answer) == ATOM_LONG)
            x->device_state = (uint32_t)atom_getlong(&answer);
    }
    return (long)(int32_t)x->device_state;
}

void set_focus_flag(t_param_object *p, long on)
{
    if (valid(p))
        object_attr_setlong(p, S("parameter_focus"), on);
}

long hub_wantsfocus(t_param_hub *x, t_param_object *p)
{
    param_hub_unselect_selected_parameter(x);
    if (!valid(p))
        return 0;
    set_focus_flag(p, 1);
    x->focused = p;
    if (x->plug_device) {
        if (p->index < 0)
            device_send(x->plug_device, "deviceselected", 0, nullptr);
        else
            device_send_long(x->plug_device, "focus", p->index);
    }
    return 0;
}

long hub_boxclicked(t_param_hub *x, object *box)
{
    object *o = box ? jbox_get_object(box) : nullptr;
    if (o) {
        bool takes_focus = class_is_ui(object_class(o)) && object_getmethod(o, _sym_focusgained) &&
                           object_parameter_is_parameter(o);
        // Such an object asks for the focus itself through "wantsfocus".
        if (takes_focus)
            return 0;
    }
    param_hub_unselect_selected_parameter(x);
    if (o && !object_getmethod(o, _sym_focusgained)) {
        object *patcher = nullptr;
        object_obex_lookup(o, _sym_pound_P, &patcher);
        if (object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr)
            object_method(view, _sym_select);
    }
    device_send(x->plug_device, "deviceselected", 0, nullptr);
    return 0;
}

long hub_unselectdevice(t_param_hub *x)
{
    param_hub_unselect_selected_parameter(x);
    return 0;
}

const class_methodentry kMethods[] = {
    {"setautomationvalue", as_method(hub_setautomationvalue), ATOM_CANT},
    {"setmodulationvalue", as_method(hub_setmodulationvalue), ATOM_CANT},
    {"tick", as_method(hub_tick), ATOM_CANT},
    {"begingesture", as_method(hub_begingesture), ATOM_CANT},
    {"endgesture", as_method(hub_endgesture), ATOM_CANT},
    {"devicestate", as_method(hub_devicestate), ATOM_CANT},
    {"getdevicestate", as_method(hub_getdevicestate), ATOM_CANT},
    {"wantsfocus", as_method(hub_wantsfocus), ATOM_CANT},
    {"boxclicked", as_method(hub_boxclicked), ATOM_CANT},
    {"unselectdevice", as_method(hub_unselectdevice), ATOM_CANT},
};

}  // namespace

void param_event_encode(unsigned char out[PARAM_EVENT_SIZE], double time, int64_t index,
                        float value)
{
    std::memset(out, 0, PARAM_EVENT_SIZE);
    uint64_t t;
    std::memcpy(&t, &time, sizeof t);
    uint32_t v;
    std::memcpy(&v, &value, sizeof v);
    put_le(out + offsetof(t_param_buffer_event, time), t, 8);
    put_le(out + offsetof(t_param_buffer_event, index), (uint64_t)index, 8);
    put_le(out + offsetof(t_param_buffer_event, value), v, 4);
}

long param_hub_set_automation_value(t_param_hub *x, long index, double value, double time,
                                    double ramp)
{
    return x ? set_automation(x, index, value, time, ramp, 0, nullptr) : 0;
}

long param_hub_take_automation_value(t_param_hub *x, long index, double value, double now)
{
    return x ? set_automation(x, index, value, now, 0, 0, &now) : 0;
}

bool param_hub_merge_automation_value(t_param_hub *x, t_param_object *p, double value)
{
    // The clients' record carries the time; a parked value waits for the
    // restore instead.
    if (!x || param_hub_entry(x, p->index) != p || param_hub_restore_open(x) ||
        p->autoclient_count != 0)
        return false;
    // What a ramp of 0 ends in, as the at-once tick leaves it: the value
    // moved by its difference to the new one (the same sum to the last
    // bit), no ramp left, the change noted for the waiting output.
    double clipped = param_object_clip_and_step(p, value);
    p->automation_value += clipped - p->automation_value;
    p->auto_ramp_rate = 0;
    p->auto_ramp_remaining = 0;
    p->ramp_changed = 1;
    param_hub_schedule_param_change(x, p);
    return true;
}

long param_hub_write_param_automation(t_param_hub *x, long index, float value)
{
    object *buffer = x && x->plug_interface
                         ? (object *)object_method(x->plug_interface, S("automationoutput"))
                         : nullptr;
    if (!buffer)
        return -1;
    double time = 0;
    if (object *audio = (object *)object_method(x->plug_interface, S("audiobuffer")))
        object_method(audio, S("server_getschedtime"), &time);
    unsigned char record[PARAM_EVENT_SIZE];
    param_event_encode(record, time, index, value);
    if (!object_method(buffer, _sym_write, (void *)1, (void *)1, record)) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

long param_hub_create_param_automation(t_param_hub *x, t_param_object *p)
{
    if (!x || !p || !x->current || p->index < 0 || p->index >= x->current->count ||
        !x->plug_interface)
        return -1;
    return param_hub_write_param_automation(x, p->index, (float)p->automation_value);
}

long param_hub_is_tarsk_device(t_param_hub *x)
{
    object *device = nullptr;
    if (x && x->owner)
        object_method(x->owner, S("getplugdevice"), &device);
    return is_tarsk_class(device);
}

void object_parameter_tarsk_gesture_begin_def(object *device)
{
    if (valid(device))
        device_send(device, "begingesture", 0, nullptr);
}

namespace {
void gesture_begin_task(object *device, symbol *, short, atom *)
{
    object_parameter_tarsk_gesture_begin_def(device);
}
}  // namespace

void object_parameter_tarsk_gesture_begin(object *device, t_param_object *)
{
    if (is_tarsk_class(device))
        defer(device, as_method(gesture_begin_task), nullptr, 0, nullptr);
}

void param_hub_unselect_selected_parameter(t_param_hub *x)
{
    if (!x || !x->focused)
        return;
    t_param_object *p = x->focused;
    x->focused = nullptr;
    if (valid(p) && p->focus)
        set_focus_flag(p, 0);
}

void param_automation_addmethods(kivclass *c) { class_addmethods(c, kMethods); }
