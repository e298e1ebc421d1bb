// Toolbar item classes of the patcher frame's controls: the transport, the
// calendar, the "Embed Snapshot" box, the output level and the audio power
// button. Each is made by a toolbar item component with (that component, the
// control definition), makes its control component on "createcomponent"
// (owned by the item component, which deletes it before freeing the object,
// so no free method here touches it) and keeps it showing what it watches.
// The transport's refresh clock may fire on the timer thread: it only sets a
// queue element. Everything else runs on the main thread.

#include "jpatcherlib/view/frame/PatcherToolbarComponent.h"
#include "jpatcherlib/view/popups/calendarwindow.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/frame/toolbaritems_internal.h"
#include "jpatcherlib/widgets/ToolbarAudioPowerComponent.h"
#include "jpatcherlib/widgets/ToolbarCalendarComponent.h"
#include "jpatcherlib/widgets/ToolbarEmbedsnapshotComponent.h"
#include "jpatcherlib/widgets/ToolbarMeterSliderComponent.h"
#include "jpatcherlib/widgets/ToolbarTransportComponent.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/itm.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Asks an object for a number through a method that writes to a pointer, as "getstate" and
// "getbeat" do here. The answer is 0 if the method writes nothing.
long call_long(void *x, const char *message)
{
    long v = 0;
    object_method(x, S(message), &v);
    return v;
}

// Names the attribute an attr_modified notification is about. Null data gives null, which equals
// none of the symbols the callers compare it with.
symbol *attribute_name(void *data)
{
    return data ? (symbol *)object_method((object *)data, _sym_getname) : nullptr;
}

// The patcher's audio is its own: the top patcher isolates it or the
// audio-control object keeps it to this patcher.
bool audio_is_local(juce::Component *owner, object *audio)
{
    // Null for an item without a view or patcher; the audio object's own setting is then the only
    // test left.
    object *top = toolbaritem_toppatcher(owner);
    return (top && object_attr_getlong(top, S("isolateaudio")) != 0) ||
           (audio && object_attr_getlong(audio, S("exclusivepatcher")) != 0);
}

// Every item object starts with the toolbar item component that made it and
// the control definition; neither is owned.
template <class T> T *new_item(kivclass *c, juce::Component *owner, void *control)
{
    // T must be the struct whose size the class was registered with, and it must have owner and
    // control fields. Fields not set here are relied on to start as null, since the methods below
    // test them before use.
    auto *x = (T *)object_alloc(c);
    if (x) {
        x->owner = owner;
        x->control = control;
    }
    return x;
}

// ---- "toolbartransport" ----

struct t_toolbartransport {
    object ob;
    juce::Component *owner;
    void *control;
    // Null until "createcomponent" has run; the queued repaint tests it.
    ToolbarTransportComponent *component;
    t_itm *timebase;        // referenced and attached
    t_clock *refreshClock;  // once per beat while the time base runs
    t_qelem *repaintQueue;  // the repaint, on the main thread
};

kivclass *g_transportclass = nullptr;

void transport_repaint(t_toolbartransport *x)
{
    if (x->component)
        x->component->repaint();
}

// Repaints, then waits for the next beat boundary while the time base runs.
void transport_tick(t_toolbartransport *x)
{
    // Queued first, so that the tick which finds the time base stopped still repaints and shows
    // the stopped state.
    qelem_set(x->repaintQueue);
    if (!x->timebase || !itm_getstate(x->timebase))
        return;
    const double ticks = itm_getticks(x->timebase);
    // The length of one beat in ticks, found by converting zero bars and one beat. A length of
    // zero or less ends the chain before the division below.
    double beat = 0;
    itm_barbeatunitstoticks(x->timebase, 0, 1, &beat, 0, 0.0);
    if (beat <= 0)
        return;
    // Ticks left to the next boundary, always a later one. With a beat of 480 ticks, position 1200
    // gives (2 + 1) * 480 - 1200 = 240; exactly on a beat, at 960, it gives a full 480 and not 0.
    const double wait = (std::floor(ticks / beat) + 1) * beat - ticks;
    // At least a millisecond: a wait that rounds down to nothing would fire
    // again at the same time without the position having moved.
    clock_delay(x->refreshClock, std::max(1L, (long)itm_tickstoms(x->timebase, wait)));
}

// An item without a view gets no time base. It still works: the getters then answer with their
// defaults and "setstate" does nothing.
void *transport_new(juce::Component *owner, void *control)
{
    auto *x = new_item<t_toolbartransport>(g_transportclass, owner, control);
    if (!x)
        return nullptr;
    x->refreshClock = clock_new(x, as_method(transport_tick));
    x->repaintQueue = qelem_new(x, as_method(transport_repaint));
    if (object *view = toolbaritem_ownerview(owner)) {
        object *patcher = (object *)object_attr_getobj(view, _sym_patcher);
        x->timebase = itm_getfromarg(patcher, _sym_nothing);
        if (x->timebase) {
            // Balanced by itm_dereference in transport_free, so the time base stays referenced for
            // as long as this object points to it.
            itm_reference(x->timebase);
            object_attach_byptr_register(x, x->timebase, _sym_nobox);
        }
    }
    return x;
}

// Order matters. The clock goes before the queue element because its tick sets that element, and
// the time base is released last because the tick reads it.
void transport_free(t_toolbartransport *x)
{
    if (x->timebase)
        object_detach_byptr(x, x->timebase);
    if (x->refreshClock)
        clock_free(x->refreshClock);
    if (x->repaintQueue)
        qelem_free(x->repaintQueue);
    if (x->timebase)
        itm_dereference(x->timebase);
}

void transport_getstate(t_toolbartransport *x, long *out)
{
    if (out)
        *out = x->timebase ? itm_getstate(x->timebase) : 0;
}

void transport_getnum(t_toolbartransport *x, long *out)
{
    // Shown as four beats to the bar when there is no time base to ask.
    long num = 4, den = 4;
    if (x->timebase)
        itm_gettimesignature(x->timebase, &num, &den);
    if (out)
        *out = num;
}

void transport_getbeat(t_toolbartransport *x, long *out)
{
    // The first beat is the answer without a time base, so the display has a beat to mark even
    // then.
    long bars = 1, beats = 1;
    double units = 0;
    if (x->timebase)
        itm_tickstobarbeatunits(x->timebase, &bars, &beats, &units, 1, itm_getticks(x->timebase));
    if (out)
        *out = beats;
}

// Changes only the time base. The display follows from its "start" notification, which sets the
// refresh clock going.
void transport_setstate(t_toolbartransport *x, long on)
{
    if (!x->timebase)
        return;
    if (on)
        itm_resume(x->timebase);
    else
        itm_pause(x->timebase);
}

// The component's callbacks send messages to x instead of calling the functions above directly.
// They capture x and so need it to outlive the component.
void *transport_createcomponent(t_toolbartransport *x, juce::Component **out)
{
    auto *c = new ToolbarTransportComponent(x->owner, x, x->control);
    x->component = c;
    c->getNum = [x] { return call_long(x, "getnum"); };
    c->getBeat = [x] { return call_long(x, "getbeat"); };
    c->getState = [x] { return call_long(x, "getstate"); };
    c->setState = [x](long on) { object_method(x, S("setstate"), (void *)on); };
    if (out)
        *out = c;
    // A running time base is resumed, which arms the refresh clock.
    object_method(x, S("setstate"), (void *)call_long(x, "getstate"));
    return c;
}

void *transport_notify(t_toolbartransport *x, symbol *, symbol *msg, void *, void *)
{
    // Starts the chain of ticks: a delay of 0 has the clock run transport_tick, which rearms
    // itself for as long as the time base runs. No message is needed to end it, since a tick that
    // finds it stopped does not rearm.
    if (msg == _sym_start)
        clock_delay(x->refreshClock, 0);
    return nullptr;
}

const class_methodentry kTransportMethods[] = {
    {"createcomponent", as_method(transport_createcomponent), ATOM_CANT},
    {"getstate", as_method(transport_getstate), ATOM_CANT},
    {"getnum", as_method(transport_getnum), ATOM_CANT},
    {"getbeat", as_method(transport_getbeat), ATOM_CANT},
    {"setstate", as_method(transport_setstate), ATOM_CANT},
    {"notify", as_method(transport_notify), ATOM_CANT},
};

// ---- "toolbarcalendar" ----

struct t_toolbarcalendar {
    object ob;
    juce::Component *owner;
    void *control;
    ToolbarCalendarComponent *component;
};

kivclass *g_calendarclass = nullptr;

// The calendar item attaches to nothing and owns nothing, which is why its class is registered
// without a free method.
void *calendar_new(juce::Component *owner, void *control)
{
    return new_item<t_toolbarcalendar>(g_calendarclass, owner, control);
}

void calendar_clicked(t_toolbarcalendar *x)
{
    // The view is looked up at each click and not stored, so the window is toggled for whichever
    // view the item has then.
    calendarwindow_toggle(toolbaritem_ownerview(x->owner));
}

void *calendar_createcomponent(t_toolbarcalendar *x, juce::Component **out)
{
    auto *c = new ToolbarCalendarComponent(x->owner, x, x->control);
    x->component = c;
    // Read once, as the component is made.
    c->mondayFirst = sysdateformat_firstweekday() == 2;
    c->clicked = [x] { object_method(x, S("clicked")); };
    c->calendarIsOpen = [x] { return calendarwindow_isopen(toolbaritem_ownerview(x->owner)); };
    c->todayState = [] { return (int)calendarwindow_gettodaystate(); };
    if (out)
        *out = c;
    return c;
}

const class_methodentry kCalendarMethods[] = {
    {"createcomponent", as_method(calendar_createcomponent), ATOM_CANT},
    {"clicked", as_method(calendar_clicked), ATOM_CANT},
};

// ---- "toolbarembedsnapshot" ----

struct t_toolbarembedsnapshot {
    object ob;
    juce::Component *owner;
    void *control;
    ToolbarEmbedsnapshotComponent *component;
    // Set by "createcomponent" and cleared when the view is freed.
    object *view;           // attached
    object *snapshotOwner;  // the view's "owner", attached; null until reported
};

kivclass *g_snapshotclass = nullptr;

void *snapshot_new(juce::Component *owner, void *control)
{
    return new_item<t_toolbarembedsnapshot>(g_snapshotclass, owner, control);
}

// Either pointer is null if its object was freed first, as snapshot_notify clears it; only objects
// that still exist are detached from.
void snapshot_free(t_toolbarembedsnapshot *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->snapshotOwner)
        object_detach_byptr(x, x->snapshotOwner);
}

// Copies the owner's state into the box. Any non-zero state counts as checked, and before an owner
// is known the box is left as it is.
void snapshot_update(t_toolbarembedsnapshot *x)
{
    if (!x->snapshotOwner)
        return;
    const long state = (long)object_method(x->snapshotOwner, S("getembedsnapshotstate"));
    if (x->component)
        x->component->setChecked(state != 0);
}

// Passes a click on to the owner. The box is not changed here; snapshot_update does that when the
// owner sends "updateembedsnapshotstate".
void snapshot_setstate(t_toolbarembedsnapshot *x, long on)
{
    if (x->snapshotOwner)
        object_method(x->snapshotOwner, S("setembedsnapshotstate"), (void *)on);
}

void *snapshot_createcomponent(t_toolbarembedsnapshot *x, juce::Component **out)
{
    auto *c = new ToolbarEmbedsnapshotComponent(x->owner, x, x->control);
    x->component = c;
    c->setState = [x](long on) { object_method(x, S("setstate"), (void *)on); };
    // The test of x->view keeps a second "createcomponent" from attaching twice. The owner is not
    // read here, only when the view reports a change of it.
    if (object *view = toolbaritem_ownerview(x->owner); view && !x->view) {
        x->view = view;
        object_attach_byptr_register(x, view, _sym_nobox);
    }
    if (out)
        *out = c;
    return c;
}

void *snapshot_notify(t_toolbarembedsnapshot *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free) {
        // Both pointers are compared, since either object may go first. Clearing them stops later
        // calls from using or detaching from a freed object.
        if (sender == x->view)
            x->view = nullptr;
        if (sender == x->snapshotOwner)
            x->snapshotOwner = nullptr;
        return nullptr;
    }
    if (msg == _sym_attr_modified && sender == x->view && attribute_name(data) == _sym_owner) {
        // Let go of the old owner before the field is overwritten, or its notifications would go
        // on arriving with nothing left to detach it by.
        if (x->snapshotOwner)
            object_detach_byptr(x, x->snapshotOwner);
        x->snapshotOwner = (object *)object_attr_getobj(x->view, _sym_owner);
        if (x->snapshotOwner)
            object_attach_byptr_register(x, x->snapshotOwner, _sym_nobox);
        // Run even when the new owner is null; snapshot_update then returns and the box keeps its
        // last state.
        snapshot_update(x);
    } else if (msg == S("updateembedsnapshotstate") && sender == x->snapshotOwner) {
        snapshot_update(x);
    }
    return nullptr;
}

const class_methodentry kSnapshotMethods[] = {
    {"createcomponent", as_method(snapshot_createcomponent), ATOM_CANT},
    {"setstate", as_method(snapshot_setstate), ATOM_CANT},
    {"notify", as_method(snapshot_notify), ATOM_CANT},
};

// ---- "toolbarmeterslider" ----

struct t_toolbarmeterslider {
    object ob;
    juce::Component *owner;
    void *control;
    ToolbarMeterSliderComponent *component;
    object *mixerOwner;   // not owned
    object *mixer;        // "mixer_global", owned
    object *gainControl;  // "mixer_gaincontrol", owned and attached
    object *meter;        // "mixer_audiometer", owned
};

kivclass *g_meterclass = nullptr;

// The mixer classes come with the audio extension: a missing one is simply
// not made (no console line each time the knob refreshes).
object *new_mixer_object(const char *cls, long count, atom *atoms)
{
    // Looked up first, so that a missing class gives a quiet null. meter_connect leaves the field
    // null and tries again on its next call.
    if (!class_findbyname(_sym_nobox, S(cls)))
        return nullptr;
    return (object *)object_new_typed(_sym_nobox, S(cls), count, atoms);
}

// Sends the names as the arguments of a "patcher" message. The array holds five atoms, so names
// may have at most five entries; meter_connect passes five in one call and three in the other.
void send_patcher(object *to, std::initializer_list<symbol *> names)
{
    atom a[5];
    long n = 0;
    for (symbol *s : names)
        atom_setsym(a + n++, s);
    object_method_typed(to, _sym_patcher, n, a, nullptr);
}

// Makes whichever of the mixer objects is still missing.
void meter_connect(t_toolbarmeterslider *x)
{
    // Tried again on each call until an owner is found, then kept. The mixer is made only once
    // there is an owner, and the gain control and meter only once there is a mixer, so each call
    // goes as far as it can.
    if (!x->mixerOwner)
        x->mixerOwner = patcherview_getmixerpatcherowner(toolbaritem_ownerview(x->owner));
    symbol *name = x->mixerOwner ? object_attr_getsym(x->mixerOwner, S("uniquename")) : nullptr;
    if (x->mixerOwner && !x->mixer)
        x->mixer = new_mixer_object("mixer_global", 0, nullptr);
    if (x->mixer && !x->gainControl) {
        char gaintext[512];
        // Builds the name that links the gain control to the mixer's output: an owner whose unique
        // name is "u12" gives "u12.OutputGain". snprintf cuts a name that would not fit the
        // buffer.
        std::snprintf(gaintext, sizeof gaintext, "%s.OutputGain", name ? name->name : "");
        symbol *gainName = S(gaintext);
        atom a;
        atom_setsym(&a, gainName);
        x->gainControl = new_mixer_object("mixer_gaincontrol", 1, &a);
        // The same name is given to the new control and sent to the mixer, which ties the two
        // together. Attaching then lets meter_notify hear of gain changes made elsewhere.
        if (x->gainControl) {
            if (name)
                send_patcher(x->mixer,
                             {name, S("audiooutput"), S("Output"), S("gaincontrol"), gainName});
            object_attach_byptr_register(x, x->gainControl, _sym_nobox);
        }
    }
    if (x->mixer && !x->meter) {
        x->meter = new_mixer_object("mixer_audiometer", 0, nullptr);
        if (x->meter)
            send_patcher(x->meter, {name ? name : _sym_nothing, S("audiooutput"), S("Output")});
    }
}

void *meter_new(juce::Component *owner, void *control)
{
    return new_item<t_toolbarmeterslider>(g_meterclass, owner, control);
}

// Detaches before freeing the gain control, so that its end is not reported back to x. The mixer
// goes last, after the two objects that were made for it.
void meter_free(t_toolbarmeterslider *x)
{
    if (x->gainControl) {
        object_detach_byptr(x, x->gainControl);
        object_free(x->gainControl);
    }
    if (x->meter)
        object_free(x->meter);
    if (x->mixer)
        object_free(x->mixer);
}

void *meter_createcomponent(t_toolbarmeterslider *x, juce::Component **out)
{
    auto *c = new ToolbarMeterSliderComponent(x->owner, x, x->control);
    x->component = c;
    // Connects lazily: each read of the knob first makes whatever is still missing. False means
    // there is no gain control yet and leaves gain untouched.
    c->readGain = [x](double &gain) {
        meter_connect(x);
        if (!x->gainControl)
            return false;
        gain = object_attr_getfloat(x->gainControl, S("gain"));
        return true;
    };
    // Never connects by itself, so a value written before a successful readGain is dropped.
    c->writeGain = [x](double gain) {
        if (x->gainControl)
            object_attr_setfloat(x->gainControl, S("gain"), gain);
    };
    // One value per atom of "peakvalue"; without a meter, or when the read fails, the list is
    // empty.
    c->readPeaks = [x] {
        std::vector<double> peaks;
        long n = 0;
        atom *a = nullptr;
        if (x->meter && object_attr_getvalueof(x->meter, S("peakvalue"), &n, &a) == 0)
            for (long i = 0; i < n; i++)
                peaks.push_back(atom_getfloat(a + i));
        sysmem_freeptr(a);
        return peaks;
    };
    c->hasMixerOwner = [x] { return x->mixerOwner != nullptr; };
    c->isLocalAudio = [x] { return audio_is_local(x->owner, x->mixerOwner); };
    // The component read the knob before it could reach the mixer.
    if (c->isEnabled())
        c->refreshKnob();
    if (out)
        *out = c;
    return c;
}

void *meter_notify(t_toolbarmeterslider *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Cleared so that the next readGain makes a new gain control and meter_free does not free the
    // old one again.
    if (msg == _sym_free && sender == x->gainControl)
        x->gainControl = nullptr;
    else if (msg == _sym_attr_modified && attribute_name(data) == S("gain") && x->component)
        x->component->refreshKnob();
    return nullptr;
}

const class_methodentry kMeterMethods[] = {
    {"createcomponent", as_method(meter_createcomponent), ATOM_CANT},
    {"notify", as_method(meter_notify), ATOM_CANT},
};

// ---- "toolbaraudiopower" ----

struct t_toolbaraudiopower {
    object ob;
    juce::Component *owner;
    void *control;
    ToolbarAudioPowerComponent *component;
    object *audio;  // the audio-control object, found lazily and attached
};

kivclass *g_audiopowerclass = nullptr;

// Looks for the audio object again on each call until one is found, then attaches once and keeps
// it. After audiopower_notify has cleared the field, the next call searches anew.
object *audiopower_find(t_toolbaraudiopower *x)
{
    if (!x->audio) {
        x->audio = patcherview_getmixerpatcherowner(toolbaritem_ownerview(x->owner));
        if (x->audio)
            object_attach_byptr_register(x, x->audio, _sym_nobox);
    }
    return x->audio;
}

void *audiopower_new(juce::Component *owner, void *control)
{
    return new_item<t_toolbaraudiopower>(g_audiopowerclass, owner, control);
}

// x->audio is detached but not freed, because this item does not own it.
void audiopower_free(t_toolbaraudiopower *x)
{
    if (x->audio)
        object_detach_byptr(x, x->audio);
}

void *audiopower_createcomponent(t_toolbaraudiopower *x, juce::Component **out)
{
    auto *c = new ToolbarAudioPowerComponent(
        x->owner, x, x->control,
        PatcherToolbarItemComponent::createDrawableForIcon("audiopower.svg"));
    x->component = c;
    // The one callback that searches. The other three use x->audio as it stands: until hasAudio
    // has found it, isStarted is false and setAudio does nothing.
    c->hasAudio = [x] { return audiopower_find(x) != nullptr; };
    c->isStarted = [x] { return x->audio && object_attr_getlong(x->audio, S("started")) != 0; };
    c->isLocal = [x] { return audio_is_local(x->owner, x->audio); };
    c->setAudio = [x](long on) {
        atom a, result;
        atom_setlong(&a, on);
        if (x->audio)
            object_handlecommand(x->audio, S("audiopower"), 1, &a, &result);
    };
    // The item's own icon rectangle, or else a 16 by 16 square centred in the component: bounds of
    // 40 by 30 put it at (12, 7).
    c->iconArea = [x, c] {
        auto *item = dynamic_cast<PatcherToolbarItemComponent *>(x->owner);
        return item ? item->getIconRect(0, 0)
                    : juce::Rectangle<float>(16.0f, 16.0f)
                          .withCentre(c->getLocalBounds().toFloat().getCentre());
    };
    if (out)
        *out = c;
    return c;
}

void *audiopower_notify(t_toolbaraudiopower *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Past this test a free can only mean the audio object itself, so the field may be cleared
    // without another check.
    if (sender != x->audio)
        return nullptr;
    if (msg == _sym_free)
        x->audio = nullptr;
    else if (msg == _sym_attr_modified && attribute_name(data) == S("started") && x->component)
        x->component->repaint();
    return nullptr;
}

const class_methodentry kAudioPowerMethods[] = {
    {"createcomponent", as_method(audiopower_createcomponent), ATOM_CANT},
    {"notify", as_method(audiopower_notify), ATOM_CANT},
};

// ---- Registration ----

struct ItemClass {
    const char *name;
    // release is null for a class with nothing to clean up.
    method make, release;
    long size;
    // Only refers to the method table, which must outlive the entry; the tables used here are
    // constants of the whole program.
    std::span<const class_methodentry> methods;
    // Where the registered class is stored. The constructors allocate from it, and a non-null
    // value marks the class as done.
    kivclass **slot;
};

}  // namespace

// Registers the five item classes from one table. A further call changes nothing, since filled
// slots are skipped, so a new class needs only its struct, its methods, its slot and a row here.
void toolbaritems_controls_initclasses()
{
    const ItemClass classes[] = {
        {"toolbartransport", as_method(transport_new), as_method(transport_free),
         sizeof(t_toolbartransport), kTransportMethods, &g_transportclass},
        {"toolbarcalendar", as_method(calendar_new), nullptr, sizeof(t_toolbarcalendar),
         kCalendarMethods, &g_calendarclass},
        {"toolbarembedsnapshot", as_method(snapshot_new), as_method(snapshot_free),
         sizeof(t_toolbarembedsnapshot), kSnapshotMethods, &g_snapshotclass},
        {"toolbarmeterslider", as_method(meter_new), as_method(meter_free),
         sizeof(t_toolbarmeterslider), kMeterMethods, &g_meterclass},
        {"toolbaraudiopower", as_method(audiopower_new), as_method(audiopower_free),
         sizeof(t_toolbaraudiopower), kAudioPowerMethods, &g_audiopowerclass},
    };
    for (const ItemClass &k : classes) {
        if (*k.slot)
            continue;
        // ATOM_CANT declares that the constructor takes raw pointers, the item component and the
        // control definition, and not atoms; such an object has to be made from C++ code.
        kivclass *c = class_new(k.name, k.make, k.release, k.size, nullptr, ATOM_CANT, 0);
        class_addmethods(c, k.methods);
        class_register(_sym_nobox, c);
        *k.slot = c;
    }
}
