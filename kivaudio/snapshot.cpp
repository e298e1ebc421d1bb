// "snapshot~ [MS]": the value of a signal as a float. The routine keeps
// the last sample of each vector; every MS milliseconds a clock of the
// scheduler outputs it, when a vector ran since the last output, so the
// outlet is never called on the audio thread. "bang" outputs it at once.

#include "sigclasses.h"

#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/kivaudio.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <atomic>
#include <cstdint>

namespace {

struct t_snapshot {
    t_pxobject ob;
    outlet *out;
    double interval;             // ms; 0: only on bang
    std::atomic<double> *value;  // written by the audio thread
    std::atomic<uint64_t> *vectors;
    uint64_t reported;  // vectors at the last clocked output
    t_clock *clock;
};

kivclass *s_snapshot;

void snapshot_perform64(object *ox, t_dspchain *, double **ins, long, double **, long, long n, long,
                        void *)
{
    auto *x = (t_snapshot *)ox;
    if (n > 0)
        x->value->store(ins[0][n - 1]);
    x->vectors->fetch_add(1);
}

void snapshot_dsp64(t_snapshot *x, t_dspchain *chain, short *, double, long, long)
{
    dsp_add64(chain, (object *)x, snapshot_perform64, 0, nullptr);
}

void snapshot_bang(t_snapshot *x) { outlet_float(x->out, x->value->load()); }

void snapshot_tick(t_snapshot *x)
{
    uint64_t now = x->vectors->load();
    if (now != x->reported) {
        x->reported = now;
        snapshot_bang(x);
    }
    clock_fdelay(x->clock, x->interval);
}

void *snapshot_new(long ms)
{
    auto *x = (t_snapshot *)object_alloc(s_snapshot);
    if (!x)
        return nullptr;
    z_dsp_setup(&x->ob, 1);
    x->out = (outlet *)outlet_new(x, "float");
    x->interval = ms > 0 ? (double)ms : 0;
    x->value = new std::atomic<double>(0);
    x->vectors = new std::atomic<uint64_t>(0);
    x->reported = 0;
    x->clock = clock_new(x, as_signalmethod(snapshot_tick));
    if (x->interval > 0)
        clock_fdelay(x->clock, x->interval);
    return x;
}

void snapshot_free(t_snapshot *x)
{
    clock_free(x->clock);
    z_dsp_free(&x->ob);
    delete x->value;
    delete x->vectors;
}

}  // namespace

void snapshot_initclass(void)
{
    s_snapshot = signal_class("snapshot~", as_signalmethod(snapshot_new),
                              as_signalmethod(snapshot_free), sizeof(t_snapshot), ATOM_DEFLONG,
                              {{"dsp64", as_signalmethod(snapshot_dsp64), ATOM_CANT},
                               {"bang", as_signalmethod(snapshot_bang), 0}});
}
