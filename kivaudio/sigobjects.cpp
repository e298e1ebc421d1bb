// The framework's own signal boxes, registered when the program loads the
// framework (z_sysinit): "noise~" (white noise in -1 .. 1), "cycle~ FREQ"
// (a sine) and "capture~ [SIZE]" (keeps the last SIZE samples of its input
// for "getsamples"); with the file player, sound output and signal sampler
// of their own files. Their routines run on the audio thread; "getsamples"
// must not overlap a tick.

#include "kiv/kivaudio.h"
#include "sigclasses.h"

#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct t_noise {
    t_pxobject ob;
    uint32_t state;
};

struct t_cycle {
    t_pxobject ob;
    double freq;
    double phase;
    double samplerate;
};

struct t_capture {
    t_pxobject ob;
    std::vector<double> *ring;
    size_t at;
    size_t filled;
};

kivclass *s_noise, *s_cycle, *s_capture;

void noise_perform64(object *ox, t_dspchain *, double **, long, double **outs, long, long n, long,
                     void *)
{
    auto *x = (t_noise *)ox;
    uint32_t s = x->state;
    for (long i = 0; i < n; i++) {
        // xorshift32: a fixed sequence, so runs are repeatable.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        outs[0][i] = (double)s / 2147483648.0 - 1.0;
    }
    x->state = s;
}

void noise_dsp64(t_noise *x, t_dspchain *chain, short *, double, long, long)
{
    dsp_add64(chain, (object *)x, noise_perform64, 0, nullptr);
}

void *noise_new(void)
{
    auto *x = (t_noise *)object_alloc(s_noise);
    if (!x)
        return nullptr;
    z_dsp_setup(&x->ob, 0);
    outlet_new(x, "signal");
    x->state = 0x9e3779b9u;
    return x;
}

void cycle_perform64(object *ox, t_dspchain *, double **, long, double **outs, long, long n, long,
                     void *)
{
    auto *x = (t_cycle *)ox;
    const double step = x->samplerate > 0 ? 2 * M_PI * x->freq / x->samplerate : 0;
    for (long i = 0; i < n; i++) {
        outs[0][i] = std::sin(x->phase);
        x->phase = std::fmod(x->phase + step, 2 * M_PI);
    }
}

void cycle_dsp64(t_cycle *x, t_dspchain *chain, short *, double samplerate, long, long)
{
    x->samplerate = samplerate;
    x->phase = 0;
    dsp_add64(chain, (object *)x, cycle_perform64, 0, nullptr);
}

void cycle_float(t_cycle *x, double f) { x->freq = f; }

void *cycle_new(double freq)
{
    auto *x = (t_cycle *)object_alloc(s_cycle);
    if (!x)
        return nullptr;
    z_dsp_setup(&x->ob, 1);
    outlet_new(x, "signal");
    x->freq = freq;
    return x;
}

void capture_perform64(object *ox, t_dspchain *, double **ins, long, double **, long, long n, long,
                       void *)
{
    auto *x = (t_capture *)ox;
    std::vector<double> &ring = *x->ring;
    for (long i = 0; i < n; i++) {
        ring[x->at] = ins[0][i];
        x->at = (x->at + 1) % ring.size();
        if (x->filled < ring.size())
            x->filled++;
    }
}

void capture_dsp64(t_capture *x, t_dspchain *chain, short *, double, long, long)
{
    x->at = x->filled = 0;
    dsp_add64(chain, (object *)x, capture_perform64, 0, nullptr);
}

// The kept samples, oldest first, into the caller's array of `*count`
// places; `*count` becomes the number written.
void capture_getsamples(t_capture *x, double *out, long *count)
{
    if (!out || !count)
        return;
    const std::vector<double> &ring = *x->ring;
    long n = (long)x->filled < *count ? (long)x->filled : *count;
    size_t start = (x->at + ring.size() - x->filled) % ring.size();
    for (long i = 0; i < n; i++)
        out[i] = ring[(start + (size_t)i) % ring.size()];
    *count = n;
}

void *capture_new(long size)
{
    auto *x = (t_capture *)object_alloc(s_capture);
    if (!x)
        return nullptr;
    z_dsp_setup(&x->ob, 1);
    x->ring = new std::vector<double>(size > 0 && size <= (1 << 24) ? (size_t)size : 8192, 0.0);
    return x;
}

void capture_free(t_capture *x)
{
    z_dsp_free(&x->ob);
    delete x->ring;
}

}  // namespace

kivclass *signal_class(const char *name, method nw, method fr, long size, long argtype,
                       std::initializer_list<signal_message> messages)
{
    kivclass *c = class_new(name, nw, fr, size, nullptr, argtype, 0);
    class_dspinit(c);
    for (const signal_message &m : messages)
        class_addmethod(c, m.fn, m.name, m.type, 0);
    class_register(gensym("box"), c);
    return c;
}

KIV_BEGIN_C
// The framework's entry, called once by the program when it loads the
// framework. Answers 0.
KIV_EXPORT long z_sysinit(long)
{
    if (s_noise)
        return 0;
    s_noise =
        signal_class("noise~", as_signalmethod(noise_new), as_signalmethod(z_dsp_free),
                     sizeof(t_noise), 0, {{"dsp64", as_signalmethod(noise_dsp64), ATOM_CANT}});
    s_cycle = signal_class("cycle~", as_signalmethod(cycle_new), as_signalmethod(z_dsp_free),
                           sizeof(t_cycle), ATOM_DEFFLOAT,
                           {{"dsp64", as_signalmethod(cycle_dsp64), ATOM_CANT},
                            {"float", as_signalmethod(cycle_float), ATOM_FLOAT}});
    s_capture = signal_class("capture~", as_signalmethod(capture_new),
                             as_signalmethod(capture_free), sizeof(t_capture), ATOM_DEFLONG,
                             {{"dsp64", as_signalmethod(capture_dsp64), ATOM_CANT},
                              {"getsamples", as_signalmethod(capture_getsamples), ATOM_CANT}});
    sfplay_initclass();
    dac_initclass();
    snapshot_initclass();
    return 0;
}
KIV_END_C
