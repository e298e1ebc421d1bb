// The signal chain of the audio framework (kiv/kivaudio.h): objects, their
// signal connections, the compile that orders them and gathers their
// routines, and the tick that runs one vector. Inputs fed by several
// outlets are summed into one vector. A chain is built and compiled on one
// thread; the compiled routine list is read only by ticks.

#include "kiv/kivaudio.h"

#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// Joins two entries of the chain's nodes by index, so nodes are appended and never removed or
// reordered. dspchain_connect checks outlet and inlet before storing a cord, which lets the
// compile index with them unchecked.
struct Cord {
    size_t source;
    long outlet;
    size_t dest;
    long inlet;
};

// The inlet and outlet counts are taken when the object is added. The two index lists are filled
// again by each compile.
struct Node {
    object *x;
    long numins;
    long numouts;
    // Holds 0 for an unconnected inlet, the source's own output vector for one cord, and a
    // separate summing vector for two or more.
    std::vector<size_t> insum;   // for each inlet, its summing vector (index in vectors)
    std::vector<size_t> outvec;  // for each outlet, its vector
};

// A call made by the tick. is64 selects f64 with x, flags and userparam, or f32 with words. node
// is the node being compiled when the routine was added; sorting and running both go by it.
struct Routine {
    bool is64;
    t_perfroutine f32;
    std::vector<intptr_t> words;  // words[0] is unused, as in the 32-bit convention
    t_perfroutine64 f64;
    object *x;
    size_t node;
    long flags;
    void *userparam;
};

// Summing step: dest = sum of the sources, before the node that reads it.
struct Sum {
    size_t dest;
    std::vector<size_t> sources;
};

// A plain static: the program unloads the framework at shutdown, and the
// set must go with it, not stay behind unreachable.
std::mutex s_classes_lock;
// Hands out a bare reference, so callers keep s_classes_lock held for as long as they use the set.
std::unordered_set<kivclass *> &signal_classes()
{
    static std::unordered_set<kivclass *> set;
    return set;
}

// Accepts exactly the classes given to class_dspinit. The cast to t_pxobject in dspchain_addobject
// rests on this test.
bool is_signal_object(object *x)
{
    if (!x)
        return false;
    std::lock_guard<std::mutex> hold(s_classes_lock);
    return signal_classes().count(object_class(x)) != 0;
}

// The chains playing on a device: an object freed while one of them holds
// it stops that device first, so the device thread never runs a freed
// object's routine.
std::mutex s_running_lock;
// The pointers are not owned. dspchain_free goes through dspchain_stopdevice, which erases the
// chain here before it is deleted.
std::unordered_set<t_dspchain *> &running_chains()
{
    static std::unordered_set<t_dspchain *> set;
    return set;
}

// The chain whose compile is running on this thread: dsp_add's target.
thread_local t_dspchain *t_compiling;
// Both dsp_add and dsp_add64 stamp their routine with this index, so they have meaning only when
// called from a dsp method during a compile.
thread_local size_t t_compiling_node;

}  // namespace

// The graph (nodes and cords) is built by the add and connect calls, the compile derives order,
// vectors and routines from it, and starting a device sets the remaining fields. The calls go in
// that order: add, connect, compile, then tick or start.
struct _dspchain {
    std::vector<Node> nodes;
    std::vector<Cord> cords;
    std::vector<size_t> order;
    // One step per node in order: its sums, then its routines.
    std::vector<std::vector<Sum>> sums;
    std::vector<Routine> routines;
    // ins64 and outs64 keep raw pointers into these buffers, as signals does into vectors32, so no
    // buffer may be resized between compiles.
    std::vector<std::vector<double>> vectors64;
    std::vector<std::vector<float>> vectors32;
    std::vector<t_signal> signals;
    // Indexed by node number, not by position in order.
    std::vector<std::vector<double *>> ins64, outs64;
    long vectorsize = 0;
    bool use64 = true;
    // Cleared when an object or cord is added and at the start of a compile; while false, ticks,
    // starts and the output getters refuse.
    bool compiled = false;
    double samplerate = 0;
    object *device = nullptr;
    // Null means the device plays the mix; otherwise one outlet of this object goes to every
    // device channel.
    object *device_source = nullptr;
    long device_outlet = 0;
    std::vector<double> leftover;
    // Next sample to hand to the device; equal to vectorsize when the vector is used up and a new
    // tick is due.
    size_t leftover_at = 0;
    // The chain's own output, one vector per channel: what "dac~" objects
    // add up in a tick. Sized during a compile, cleared at each tick.
    std::vector<std::vector<double>> mix;
    std::vector<std::vector<double>> mix_leftover;
};

namespace {

// Signal cords carry no messages: the method only tells the outlets that
// the inlets take signals.
void dsp_signal(object *) {}

}  // namespace

KIV_EXPORT void class_dspinit(kivclass *c)
{
    if (!c)
        return;
    class_addmethod(c, (method)(void (*)(void))dsp_signal, "signal", ATOM_CANT, 0);
    std::lock_guard<std::mutex> hold(s_classes_lock);
    signal_classes().insert(c);
}

// Inlet 0 belongs to the object itself, so proxies exist from inlet 1 up and slot 0 stays null.
// With three signals, proxy 2 is made first, then proxy 1. A negative count is taken as 0.
KIV_EXPORT void z_dsp_setup(t_pxobject *x, long nsignals)
{
    if (!x)
        return;
    x->z_in = nsignals < 0 ? 0 : nsignals;
    x->z_disabled = 0;
    x->z_proxy = nullptr;
    if (x->z_in > 1) {
        x->z_proxy = (void **)calloc((size_t)x->z_in, sizeof(void *));
        for (long i = x->z_in - 1; i >= 1; i--)
            x->z_proxy[i] = proxy_new(x, i, &x->z_inletnum);
    }
}

static void stop_chains_holding(object *x);

KIV_EXPORT void z_dsp_free(t_pxobject *x)
{
    if (!x)
        return;
    // Comes before the proxies are freed, so that a chain playing this object is stopped while the
    // object is still whole.
    stop_chains_holding(&x->z_ob);
    if (!x->z_proxy)
        return;
    for (long i = 1; i < x->z_in; i++)
        if (x->z_proxy[i])
            object_free(x->z_proxy[i]);
    free(x->z_proxy);
    x->z_proxy = nullptr;
}

// Gives 0 for an index out of range or an atom that is not a number. dac_new relies on this: a
// symbol argument becomes channel 0, which it rejects because channels count from 1.
KIV_EXPORT double atom_getfloatarg(long which, long argc, const atom *argv)
{
    if (which < 0 || which >= argc || !argv)
        return 0;
    long t = atom_gettype(argv + which);
    return t == ATOM_LONG || t == ATOM_FLOAT ? atom_getfloat(argv + which) : 0;
}

// Outside a compile there is no target chain and the call is dropped. Arguments are read back as
// pointer-sized words, so callers must pass pointers or values cast to intptr_t, never a plain int
// or double.
KIV_EXPORT void dsp_add(t_perfroutine f, long argc, ...)
{
    t_dspchain *c = t_compiling;
    if (!c || !f || argc < 0)
        return;
    Routine r{false, f, {0}, nullptr, nullptr, t_compiling_node, 0, nullptr};
    va_list ap;
    va_start(ap, argc);
    // words already holds one 0, so the first argument lands in words[1]; three arguments make
    // four words.
    for (long i = 0; i < argc; i++)
        r.words.push_back(va_arg(ap, intptr_t));
    va_end(ap);
    c->routines.push_back(std::move(r));
}

KIV_EXPORT void dsp_add64(t_dspchain *chain, object *x, t_perfroutine64 f, long flags,
                          void *userparam)
{
    if (!chain || !f)
        return;
    chain->routines.push_back({true, nullptr, {}, f, x, t_compiling_node, flags, userparam});
}

KIV_EXPORT t_dspchain *dspchain_new(void) { return new (std::nothrow) t_dspchain; }

KIV_EXPORT void dspchain_free(t_dspchain *chain)
{
    if (!chain)
        return;
    // The device callback has the chain as its owner pointer, so the device must go before the
    // delete. The objects in the chain are not freed.
    dspchain_stopdevice(chain);
    delete chain;
}

namespace {

// Linear search by pointer; -1 means absent. Null is never found, since addobject refuses it.
long node_of(t_dspchain *c, object *x)
{
    for (size_t i = 0; i < c->nodes.size(); i++)
        if (c->nodes[i].x == x)
            return (long)i;
    return -1;
}

}  // namespace

// Adding an object twice succeeds without making a second node. The inlet count comes from z_in,
// so z_dsp_setup must have run on the object before.
KIV_EXPORT long dspchain_addobject(t_dspchain *chain, object *x)
{
    if (!chain || !is_signal_object(x))
        return -1;
    if (node_of(chain, x) >= 0)
        return 0;
    auto *px = (t_pxobject *)x;
    chain->nodes.push_back({x, px->z_in, outlet_count(x), {}, {}});
    chain->compiled = false;
    return 0;
}

// Both objects must already be in the chain. A cord given twice is stored twice and its signal is
// then summed twice.
KIV_EXPORT long dspchain_connect(t_dspchain *chain, object *source, long outletnum, object *dest,
                                 long inletnum)
{
    if (!chain)
        return -1;
    long s = node_of(chain, source), d = node_of(chain, dest);
    if (s < 0 || d < 0 || outletnum < 0 || outletnum >= chain->nodes[s].numouts || inletnum < 0 ||
        inletnum >= chain->nodes[d].numins)
        return -1;
    chain->cords.push_back({(size_t)s, outletnum, (size_t)d, inletnum});
    chain->compiled = false;
    return 0;
}

KIV_EXPORT long dspchain_addpatcher(t_dspchain *chain, object *patcher)
{
    if (!chain || !patcher)
        return 0;
    long added = 0;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        object *x = jbox_get_object(box);
        if (node_of(chain, x) < 0 && dspchain_addobject(chain, x) == 0)
            added++;
    }
    // Runs after the boxes because connecting looks up existing nodes. Failures are ignored on
    // purpose of the lookup: a line touching an object that is not in the chain is simply passed
    // over.
    for (object *line = jpatcher_get_firstline(patcher); line; line = jpatchline_get_nextline(line))
        dspchain_connect(chain, jbox_get_object(jpatchline_get_box1(line)),
                         jpatchline_get_outletnum(line), jbox_get_object(jpatchline_get_box2(line)),
                         jpatchline_get_inletnum(line));
    return added;
}

KIV_EXPORT long dspchain_compile(t_dspchain *chain, double samplerate, long vectorsize, long use64)
{
    if (!chain)
        return -1;
    // Cleared before the checks, so a compile that returns early leaves a chain that refuses to
    // tick.
    chain->compiled = false;
    chain->routines.clear();
    if (vectorsize < 1)
        return -1;
    const size_t n = chain->nodes.size();
    // Sources first (Kahn's order); a cycle leaves nodes unplaced.
    std::vector<size_t> indegree(n, 0);
    // Counts cords, not source nodes: two cords from A to B give B a count of 2, and the walk
    // below takes off one per cord, so B is placed once.
    for (const Cord &k : chain->cords)
        indegree[k.dest]++;
    std::vector<size_t> order;
    for (size_t i = 0; i < n; i++)
        if (!indegree[i])
            order.push_back(i);
    // order is also the work queue and grows while it is walked. For A to B to C it starts as A;
    // visiting A appends B, and visiting B appends C.
    for (size_t at = 0; at < order.size(); at++)
        for (const Cord &k : chain->cords)
            if (k.source == order[at] && --indegree[k.dest] == 0)
                order.push_back(k.dest);
    // If A and B feed each other, both keep a count of 1 and neither is placed, so order has 0 of
    // 2 nodes.
    if (order.size() != n) {
        error("dsp: the signal connections form a loop");
        return -1;
    }
    chain->order = order;
    chain->vectorsize = vectorsize;
    chain->samplerate = samplerate;
    chain->use64 = use64 != 0;
    // Vector 0 stays silent: unconnected inlets read it.
    size_t count = 1;
    // Outlets of all nodes are numbered before any inlet is resolved, since an inlet may read a
    // node with a higher index. Nodes with 1 and 2 outlets get vector 1 and vectors 2 and 3;
    // summing vectors then start at 4.
    for (Node &node : chain->nodes) {
        node.insum.assign((size_t)node.numins, 0);
        node.outvec.clear();
        for (long o = 0; o < node.numouts; o++)
            node.outvec.push_back(count++);
    }
    chain->sums.assign(n, {});
    for (size_t i = 0; i < n; i++) {
        Node &node = chain->nodes[i];
        for (long in = 0; in < node.numins; in++) {
            Sum sum{0, {}};
            for (const Cord &k : chain->cords)
                if (k.dest == i && k.inlet == in)
                    sum.sources.push_back(chain->nodes[k.source].outvec[(size_t)k.outlet]);
            // A lone source is read straight from its output vector, with no copy and no summing
            // step.
            if (sum.sources.size() == 1) {
                node.insum[(size_t)in] = sum.sources[0];
            } else if (sum.sources.size() > 1) {
                sum.dest = count++;
                node.insum[(size_t)in] = sum.dest;
                chain->sums[i].push_back(sum);
            }
        }
    }
    // Allocated once count is final, because the pointers taken below must stay valid while the
    // chain runs.
    chain->vectors64.assign(count, std::vector<double>((size_t)vectorsize, 0.0));
    chain->vectors32.assign(count, std::vector<float>((size_t)vectorsize, 0.0f));
    chain->signals.assign(count, t_signal{vectorsize, nullptr, samplerate});
    for (size_t v = 0; v < count; v++)
        chain->signals[v].s_vec = chain->vectors32[v].data();
    chain->ins64.assign(n, {});
    chain->outs64.assign(n, {});
    // Emptied so that the dsp methods called below reserve the channels afresh.
    chain->mix.clear();
    t_dspchain *outer = t_compiling;
    t_compiling = chain;
    for (size_t i : order) {
        Node &node = chain->nodes[i];
        // Number of cords at each inlet, so two cords into inlet 0 give 2 there. The extra element
        // keeps the array non-empty for a node without inlets.
        std::vector<short> connected((size_t)node.numins + 1, 0);
        for (const Cord &k : chain->cords)
            if (k.dest == i)
                connected[(size_t)k.inlet]++;
        for (long in = 0; in < node.numins; in++)
            chain->ins64[i].push_back(chain->vectors64[node.insum[(size_t)in]].data());
        for (long o = 0; o < node.numouts; o++)
            chain->outs64[i].push_back(chain->vectors64[node.outvec[(size_t)o]].data());
        t_compiling_node = i;
        if (chain->use64) {
            // Called directly: the sample rate is a double, which a call
            // through pointer-sized words would not carry.
            if (method m = object_getmethod(node.x, gensym("dsp64")))
                ((t_dsp64method)(void (*)(void))m)(node.x, chain, connected.data(), samplerate,
                                                   vectorsize, 0);
        } else {
            // Inlets come first, then outlets: with two inlets and one outlet, sp[2] is the
            // output. The array ends with this call, but the t_signal entries it points to stay in
            // the chain.
            std::vector<t_signal *> sp;
            for (long in = 0; in < node.numins; in++)
                sp.push_back(&chain->signals[node.insum[(size_t)in]]);
            for (long o = 0; o < node.numouts; o++)
                sp.push_back(&chain->signals[node.outvec[(size_t)o]]);
            if (method m = object_getmethod(node.x, gensym("dsp")))
                ((t_dspmethod)(void (*)(void))m)(node.x, sp.data(), connected.data());
        }
    }
    t_compiling = outer;
    // The channel count is known only after the dsp methods have run; reserving made empty
    // vectors, which get their length here.
    for (std::vector<double> &channel : chain->mix)
        channel.assign((size_t)vectorsize, 0.0);
    // The routines run in node order, whatever order their objects added them.
    std::stable_sort(chain->routines.begin(), chain->routines.end(),
                     [&](const Routine &a, const Routine &b) {
                         // Compares positions in order, not node numbers. The stable sort keeps
                         // several routines of one object in the order they were added.
                         auto pos = [&](size_t node) {
                             return std::find(order.begin(), order.end(), node) - order.begin();
                         };
                         return pos(a.node) < pos(b.node);
                     });
    chain->compiled = true;
    return 0;
}

KIV_EXPORT long dspchain_tick(t_dspchain *chain)
{
    if (!chain || !chain->compiled)
        return -1;
    const size_t n = (size_t)chain->vectorsize;
    // Mixing adds to these channels, so without the clearing each tick would pile onto the last.
    for (std::vector<double> &channel : chain->mix)
        std::fill(channel.begin(), channel.end(), 0.0);
    size_t r = 0;
    for (size_t i : chain->order) {
        // Every source node stands earlier in order, so its vector already holds this tick's
        // samples.
        for (const Sum &sum : chain->sums[i]) {
            if (chain->use64) {
                double *d = chain->vectors64[sum.dest].data();
                std::fill(d, d + n, 0.0);
                for (size_t s : sum.sources)
                    for (size_t k = 0; k < n; k++)
                        d[k] += chain->vectors64[s][k];
            } else {
                float *d = chain->vectors32[sum.dest].data();
                std::fill(d, d + n, 0.0f);
                for (size_t s : sum.sources)
                    for (size_t k = 0; k < n; k++)
                        d[k] += chain->vectors32[s][k];
            }
        }
        // r moves forward once through the whole list, which works because routines are sorted by
        // the same order. A node without routines leaves it where it is.
        for (; r < chain->routines.size() && chain->routines[r].node == i; r++) {
            Routine &rt = chain->routines[r];
            if (rt.is64)
                rt.f64(rt.x, chain, chain->ins64[i].data(), (long)chain->ins64[i].size(),
                       chain->outs64[i].data(), (long)chain->outs64[i].size(), chain->vectorsize,
                       rt.flags, rt.userparam);
            else
                rt.f32(rt.words.data());
        }
    }
    return 0;
}

// Points into the chain's own buffer: the next tick overwrites it and a recompile may invalidate
// it. Null for a chain compiled in 32-bit mode.
KIV_EXPORT const double *dspchain_getoutput64(t_dspchain *chain, object *x, long outletnum)
{
    long i = chain ? node_of(chain, x) : -1;
    if (i < 0 || !chain->compiled || !chain->use64 || outletnum < 0 ||
        outletnum >= chain->nodes[(size_t)i].numouts)
        return nullptr;
    return chain->vectors64[chain->nodes[(size_t)i].outvec[(size_t)outletnum]].data();
}

KIV_EXPORT const float *dspchain_getoutput32(t_dspchain *chain, object *x, long outletnum)
{
    long i = chain ? node_of(chain, x) : -1;
    if (i < 0 || !chain->compiled || chain->use64 || outletnum < 0 ||
        outletnum >= chain->nodes[(size_t)i].numouts)
        return nullptr;
    return chain->vectors32[chain->nodes[(size_t)i].outvec[(size_t)outletnum]].data();
}

KIV_EXPORT long dspchain_getvectorsize(t_dspchain *chain)
{
    return chain && chain->compiled ? chain->vectorsize : 0;
}

// Grows the mix and never shrinks it: requests for 2 and then 4 channels leave 4. A request above
// DSPCHAIN_MAXOUTPUTS is ignored, not cut down. Called from a dsp method, between the compile's
// clearing of the mix and its sizing.
KIV_EXPORT void dspchain_reserveoutputs(t_dspchain *chain, long channels)
{
    if (chain && channels > (long)chain->mix.size() && channels <= DSPCHAIN_MAXOUTPUTS)
        chain->mix.resize((size_t)channels);
}

KIV_EXPORT void dspchain_mixoutput(t_dspchain *chain, long channel, const double *samples, long n)
{
    if (!chain || !samples || channel < 0 || channel >= (long)chain->mix.size())
        return;
    std::vector<double> &out = chain->mix[(size_t)channel];
    // A negative n counts as 0, and samples beyond the chain's vector length are dropped.
    const size_t count = std::min(out.size(), (size_t)std::max(0L, n));
    for (size_t k = 0; k < count; k++)
        out[k] += samples[k];
}

KIV_EXPORT const double *dspchain_getmix(t_dspchain *chain, long channel)
{
    if (!chain || !chain->compiled || channel < 0 || channel >= (long)chain->mix.size())
        return nullptr;
    return chain->mix[(size_t)channel].data();
}

KIV_EXPORT long dspchain_getmixchannels(t_dspchain *chain)
{
    return chain && chain->compiled ? (long)chain->mix.size() : 0;
}

// ---- The sound device ----

namespace {

// The device thread's callback: as many ticks as the buffer needs, the
// samples of a vector left over kept for the next buffer.
void device_io(void *owner, const float *const *, int32_t, float *const *outputs,
               int32_t numoutputs, int32_t frames)
{
    auto *chain = (t_dspchain *)owner;
    // With vectors of 64 and a buffer of 100 frames, ticks happen at frames 0 and 64, and 28
    // samples remain for the next buffer, which ticks again at its frame 28.
    for (int32_t f = 0; f < frames; f++) {
        if (chain->leftover_at >= (size_t)chain->vectorsize) {
            dspchain_tick(chain);
            if (chain->device_source) {
                const double *v =
                    dspchain_getoutput64(chain, chain->device_source, chain->device_outlet);
                std::copy(v, v + chain->vectorsize, chain->leftover.begin());
            } else {
                for (size_t c = 0; c < chain->mix.size(); c++)
                    std::copy(chain->mix[c].begin(), chain->mix[c].end(),
                              chain->mix_leftover[c].begin());
            }
            chain->leftover_at = 0;
        }
        // Advances once per frame, so all channels of a frame read the same sample position.
        const size_t at = chain->leftover_at++;
        for (int32_t c = 0; c < numoutputs; c++) {
            if (!outputs[c])
                continue;
            if (chain->device_source)
                outputs[c][f] = (float)chain->leftover[at];
            else
                outputs[c][f] = c < (int32_t)chain->mix_leftover.size()
                                    ? (float)chain->mix_leftover[(size_t)c][at]
                                    : 0.0f;
        }
    }
}

}  // namespace

// Needs a chain compiled in 64-bit mode. A null x plays the mix, as dac_int does; otherwise the
// outlet must exist. A device already playing this chain is stopped first.
KIV_EXPORT long dspchain_startdevice(t_dspchain *chain, symbol *type, object *x, long outletnum)
{
    if (!chain || !chain->compiled || !chain->use64 ||
        (x && !dspchain_getoutput64(chain, x, outletnum)))
        return -1;
    dspchain_stopdevice(chain);
    object *w = (object *)object_new(gensym("nobox"), gensym("jaudiowrapper"), chain,
                                     type ? type : gensym(""));
    if (!w)
        return -1;
    // These fields and buffers are set before the start message, since the callback may run as
    // soon as the device starts.
    chain->device_source = x;
    chain->device_outlet = outletnum;
    // The device thread copies into these and never resizes them.
    chain->leftover.assign((size_t)chain->vectorsize, 0.0);
    chain->mix_leftover.assign(chain->mix.size(), std::vector<double>((size_t)chain->vectorsize));
    // Marks the kept vector as used up, so the first frame runs a tick instead of playing the
    // zeros.
    chain->leftover_at = (size_t)chain->vectorsize;
    // The wrapper made the type's default device; its buffers are the
    // chain's vectors where the device allows.
    object_method(w, gensym("setvectorsize"), (void *)(intptr_t)chain->vectorsize);
    object_method(w, gensym("setsamplerate"), (void *)(intptr_t)chain->samplerate);
    object_method(w, gensym("setiocallback"), (void *)&device_io);
    object_method(w, gensym("start"));
    chain->device = w;
    std::lock_guard<std::mutex> hold(s_running_lock);
    running_chains().insert(chain);
    return 0;
}

static void stop_chains_holding(object *x)
{
    // Chains are collected under the lock and stopped after it is released: dspchain_stopdevice
    // takes the same non-recursive mutex and erases from the set being walked.
    std::vector<t_dspchain *> holding;
    {
        std::lock_guard<std::mutex> hold(s_running_lock);
        for (t_dspchain *chain : running_chains())
            if (node_of(chain, x) >= 0)
                holding.push_back(chain);
    }
    for (t_dspchain *chain : holding)
        dspchain_stopdevice(chain);
}

KIV_EXPORT void dspchain_stopdevice(t_dspchain *chain)
{
    // Without a device this does nothing, so freeing and starting can call it unconditionally.
    if (!chain || !chain->device)
        return;
    {
        std::lock_guard<std::mutex> hold(s_running_lock);
        running_chains().erase(chain);
    }
    object_method(chain->device, gensym("stop"));
    object_free(chain->device);
    chain->device = nullptr;
}
