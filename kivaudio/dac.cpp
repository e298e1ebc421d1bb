// "dac~ [CHANNELS...]": the sound output. Each signal inlet is added into
// one of the chain's output channels (numbered from 1; "1 2" without
// arguments). "1" builds a chain of every signal box of its patcher and
// runs it on the sound device, "0" stops it. Messages on the main thread;
// the routine on the audio thread.

#include "sigclasses.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/itm.h"
#include "kiv/console.h"
#include "kiv/kivaudio.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr long kVectorSize = 64;

struct t_dac {
    t_pxobject ob;
    std::vector<long> *channels;  // 0-based output channel of each inlet
    t_dspchain *running;          // the chain on the device, while it plays
};

kivclass *s_dac;

void dac_perform64(object *ox, t_dspchain *chain, double **ins, long numins, double **, long,
                   long n, long, void *)
{
    auto *x = (t_dac *)ox;
    const std::vector<long> &channels = *x->channels;
    for (long i = 0; i < numins && i < (long)channels.size(); i++)
        dspchain_mixoutput(chain, channels[(size_t)i], ins[i], n);
}

void dac_dsp64(t_dac *x, t_dspchain *chain, short *, double, long, long)
{
    long most = 0;
    for (long c : *x->channels)
        most = std::max(most, c + 1);
    dspchain_reserveoutputs(chain, most);
    dsp_add64(chain, (object *)x, dac_perform64, 0, nullptr);
}

void dac_stop(t_dac *x)
{
    if (!x->running)
        return;
    dspchain_free(x->running);  // stops the device first
    x->running = nullptr;
}

void dac_int(t_dac *x, int64_t on)
{
    dac_stop(x);
    object *patcher = jbox_get_patcher((object *)x);
    if (!on || !patcher)
        return;
    t_dspchain *chain = dspchain_new();
    if (!chain)
        return;
    dspchain_addpatcher(chain, patcher);
    if (dspchain_compile(chain, itm_getsr(itm_getglobal()), kVectorSize, 1) != 0 ||
        dspchain_startdevice(chain, gensym(""), nullptr, 0) != 0) {
        object_error((object *)x, "dac~: no sound device started");
        dspchain_free(chain);
        return;
    }
    x->running = chain;
}

void *dac_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_dac *)object_alloc(s_dac);
    if (!x)
        return nullptr;
    x->channels = new std::vector<long>;
    for (long i = 0; i < argc; i++) {
        long c = (long)atom_getfloatarg(i, argc, argv);
        if (c >= 1 && c <= DSPCHAIN_MAXOUTPUTS)
            x->channels->push_back(c - 1);
        else
            object_error((object *)x, "dac~: no output channel %ld", c);
    }
    if (argc == 0)
        *x->channels = {0, 1};
    z_dsp_setup(&x->ob, std::max(1L, (long)x->channels->size()));
    x->running = nullptr;
    return x;
}

void dac_free(t_dac *x)
{
    dac_stop(x);
    z_dsp_free(&x->ob);
    delete x->channels;
}

}  // namespace

void dac_initclass(void)
{
    s_dac = signal_class("dac~", as_signalmethod(dac_new), as_signalmethod(dac_free), sizeof(t_dac),
                         ATOM_GIMME,
                         {{"dsp64", as_signalmethod(dac_dsp64), ATOM_CANT},
                          {"int", as_signalmethod(dac_int), ATOM_LONG}});
}
