// The "playcircle" box: a play button whose ring fills in 15 seconds while
// playing. "int" non-zero starts (from the start again after a full turn),
// 0 stops and keeps the progress. The clock advances the progress on the
// scheduler in 150 steps of 100 ms; the queue element hands it to the
// components on the main thread, the only thread that touches them.

#include "jpatcherlib/styles/PlayCircleComponent.h"
#include "jpatcherlib/styles/paletteboxes.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/systhread.h"

#include <atomic>
#include <new>

namespace {

// A full turn in ticks; counting whole ticks makes the 150th tick land on
// exactly 1, where adding a fraction 150 times could stop just below it.
constexpr long kTurn = 150;
constexpr double kTickMs = 100;

struct t_playcircle {
    t_jbox box;
    object *view;  // the view attached to, or null
    t_clock *clock;
    t_qelem *qelem;
    std::atomic<long> ticks;    // progress = ticks / kTurn; written by the clock
    std::atomic<bool> playing;  // what the components are to show
    ViewComponents<PlayCircleComponent> *components;  // owned; one for each view
};

kivclass *g_class = nullptr;

double progress_of(const t_playcircle *x) { return (double)x->ticks.load() / kTurn; }

// Main thread.
void show(t_playcircle *x)
{
    const double p = progress_of(x);
    const int on = x->playing.load() ? 1 : 0;
    x->components->forEach([&](PlayCircleComponent &c) {
        c.setProgress(p);
        c.setPlaying(on);
    });
}

void stop(t_playcircle *x)
{
    x->playing = false;
    clock_unset(x->clock);
}

void playcircle_int(t_playcircle *x, long n)
{
    if (n) {
        if (x->ticks.load() >= kTurn)
            x->ticks = 0;
        x->playing = true;
        clock_fdelay(x->clock, kTickMs);
    } else {
        stop(x);
    }
    if (systhread_ismainthread())
        show(x);
    else
        qelem_set(x->qelem);
}

// Scheduler.
void playcircle_tick(t_playcircle *x)
{
    const long now = x->ticks.load() + 1;
    x->ticks = now;
    qelem_set(x->qelem);
    if (now < kTurn)
        clock_fdelay(x->clock, kTickMs);
}

// Main thread.
void playcircle_qtask(t_playcircle *x)
{
    if (x->ticks.load() >= kTurn)
        stop(x);
    show(x);
}

void playcircle_vis(t_playcircle *x, object *view)
{
    if (x->view && x->view != view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view)
        object_attach_byptr_register(x, view, _sym_nobox);
}

void playcircle_invis(t_playcircle *x, object *view)
{
    if (view && view == x->view) {
        object_detach_byptr(x, view);
        x->view = nullptr;
    }
}

void playcircle_newpatcherview(t_playcircle *x, object *view)
{
    if (!view)
        return;
    auto *c = x->components->replace(view, new PlayCircleComponent(&x->box.b_ob));
    c->setVisible(true);
    object_method(view, _sym_setcontainedcomponent, (object *)x, (juce::Component *)c);
    c->setPlaying(0);
    c->setProgress(0);
}

// A view freed while attached takes its leave through "free".
long playcircle_notify(t_playcircle *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender && sender == x->view)
        x->view = nullptr;
    return jbox_notify(&x->box, s, msg, sender, data);
}

// The view's box component owns the component and deletes it with the view.
void playcircle_freepatcherview(t_playcircle *, object *) {}

void *playcircle_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_playcircle *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_GROWBOTH | JBOX_NODRAWBOX | JBOX_DRAWFIRSTIN, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->view = nullptr;
    new (&x->ticks) std::atomic<long>(0);
    new (&x->playing) std::atomic<bool>(false);
    x->clock = clock_new(x, as_method(playcircle_tick));
    x->qelem = qelem_new(x, as_method(playcircle_qtask));
    x->components = new ViewComponents<PlayCircleComponent>;
    paletteboxes::default_size(&x->box, d, 22, 22);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void playcircle_free(t_playcircle *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    clock_unset(x->clock);
    clock_free(x->clock);
    qelem_free(x->qelem);
    jbox_free(&x->box);
    delete x->components;
    x->components = nullptr;
}

}  // namespace

void playcircle_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("playcircle", as_method(playcircle_new), as_method(playcircle_free),
                            sizeof(t_playcircle), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"int", as_method(playcircle_int), ATOM_LONG},
        {"notify", as_method(playcircle_notify), ATOM_CANT},
        {"patcherview_vis", as_method(playcircle_vis), ATOM_CANT},
        {"patcherview_invis", as_method(playcircle_invis), ATOM_CANT},
        {"newpatcherview", as_method(playcircle_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(playcircle_freepatcherview), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 22. 22.");
    class_register(_sym_box, c);
    g_class = c;
    previewcircle_register();
}
