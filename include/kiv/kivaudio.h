/* The audio framework ("KivAudioAPI", lib/kiv/KivAudioAPI.framework): signal
   objects and the chain that runs them. A signal object's record starts
   with a t_pxobject; its class gets the framework's methods from
   class_dspinit. A chain holds objects and their signal connections; when
   compiled it sorts them so that every object runs after its sources, asks
   each for its routines ("dsp64", or "dsp" for 32-bit chains) and then
   runs them once per vector on whatever thread calls dspchain_tick (the
   audio thread). Chains are built and compiled on one thread; ticks never
   overlap a compile of the same chain. */
#ifndef KIV_KIVAUDIO_H
#define KIV_KIVAUDIO_H

#include <stddef.h>
#include <stdint.h>

#include "kiv/atom.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

typedef struct _pxobject {
  object z_ob;
  long z_in;       /* signal inlets */
  void **z_proxy;  /* the proxies of inlets 1 .. z_in - 1 */
  long z_inletnum; /* the proxies' inlet word */
  long z_disabled; /* routines do nothing while it is non-zero */
  short z_count;
  short z_misc;
} t_pxobject;

#ifdef __cplusplus
static_assert(offsetof(t_pxobject, z_in) == sizeof(object), "the object header comes first");
#endif

typedef struct _dspchain t_dspchain;

/* A 32-bit chain's vector: n samples at s_vec. */
typedef struct _signal {
  long s_n;
  float *s_vec;
  double s_sr;
} t_signal;

/* A 32-bit routine: w[1] ... w[argc] are the words given to dsp_add; it
   answers w + argc + 1. */
typedef intptr_t *(*t_perfroutine)(intptr_t *w);
/* A 64-bit routine: the object's input and output vectors of
   `sampleframes` samples. */
typedef void (*t_perfroutine64)(object *x, t_dspchain *chain, double **ins, long numins,
                                double **outs, long numouts, long sampleframes, long flags,
                                void *userparam);
/* The methods a signal class answers: "dsp64" (x, chain, connection counts
   of its signal inlets, sample rate, maximum vector size, flags) and "dsp"
   (x, vectors of its inputs then outputs, connection counts). */
typedef void (*t_dsp64method)(object *x, t_dspchain *chain, short *count, double samplerate,
                              long maxvectorsize, long flags);
typedef void (*t_dspmethod)(object *x, t_signal **sp, short *count);

/* Marks the class as a signal class (free with z_dsp_free). */
KIV_EXPORT void class_dspinit(kivclass *c);
/* Makes the object's signal inlets: the left one is the object's own, the
   others proxies. */
KIV_EXPORT void z_dsp_setup(t_pxobject *x, long nsignals);
/* Frees what z_dsp_setup made; the class's free routine. */
KIV_EXPORT void z_dsp_free(t_pxobject *x);
/* Adds a 32-bit routine with `argc` words to the chain being compiled (from
   inside a "dsp" method only). */
KIV_EXPORT void dsp_add(t_perfroutine f, long argc, ...);
/* Adds a 64-bit routine for the object (from inside a "dsp64" method). */
KIV_EXPORT void dsp_add64(t_dspchain *chain, object *x, t_perfroutine64 f, long flags,
                          void *userparam);
/* The number at `which`: integers converted, other atoms and missing ones 0. */
KIV_EXPORT double atom_getfloatarg(long which, long argc, const atom *argv);

/* ---- Chains ---- */

/* A new, empty chain; null when memory runs out. */
KIV_EXPORT t_dspchain *dspchain_new(void);
/* Frees the chain (not its objects). */
KIV_EXPORT void dspchain_free(t_dspchain *chain);
/* Adds a signal object (once); 0, or -1 when it is not of a signal class. */
KIV_EXPORT long dspchain_addobject(t_dspchain *chain, object *x);
/* Connects an outlet of one added object to a signal inlet of another; 0,
   or -1 when either is not in the chain or the numbers are out of range. */
KIV_EXPORT long dspchain_connect(t_dspchain *chain, object *source, long outletnum, object *dest,
                                 long inletnum);
/* Adds every signal object of the patcher's boxes and every cord between
   two of them; the number of objects added. */
KIV_EXPORT long dspchain_addpatcher(t_dspchain *chain, object *patcher);
/* Sorts the objects, makes the vectors and asks each object for its
   routines. 0; -1 for a cycle or a vector size below 1 (nothing runs). */
KIV_EXPORT long dspchain_compile(t_dspchain *chain, double samplerate, long vectorsize, long use64);
/* Runs every routine once: one vector. 0, or -1 when not compiled. */
KIV_EXPORT long dspchain_tick(t_dspchain *chain);
/* The vector of samples an outlet of an object wrote in the last tick (a
   64-bit chain's doubles), or null. */
KIV_EXPORT const double *dspchain_getoutput64(t_dspchain *chain, object *x, long outletnum);
/* The same for a 32-bit chain. */
KIV_EXPORT const float *dspchain_getoutput32(t_dspchain *chain, object *x, long outletnum);
/* The compiled vector size, 0 before a compile. */
KIV_EXPORT long dspchain_getvectorsize(t_dspchain *chain);

/* ---- The chain's output ----
   A chain has output channels of its own, summed from whatever objects add
   to them ("dac~"): cleared before each tick. */

/* Most output channels a chain has. */
#define DSPCHAIN_MAXOUTPUTS 64
/* Gives the chain at least `channels` output channels (from inside a
   "dsp64" method; more than DSPCHAIN_MAXOUTPUTS are not made). */
KIV_EXPORT void dspchain_reserveoutputs(t_dspchain *chain, long channels);
/* Adds n samples into output channel `channel` (0-based) during a tick;
   channels the chain does not have are ignored. */
KIV_EXPORT void dspchain_mixoutput(t_dspchain *chain, long channel, const double *samples, long n);
/* An output channel's vector after the last tick, or null. */
KIV_EXPORT const double *dspchain_getmix(t_dspchain *chain, long channel);
/* The number of output channels of the compiled chain. */
KIV_EXPORT long dspchain_getmixchannels(t_dspchain *chain);

/* Runs the compiled chain on the sound device of the audio device wrapper
   ("jaudiowrapper") of that type name (the empty name picks the first that
   works, "dummy" the silent one): the device's callback ticks the chain and
   plays the first output of `x` on every channel, or, with a null `x`, the
   chain's output channels one to one. 0, or -1 when no device starts. */
KIV_EXPORT long dspchain_startdevice(t_dspchain *chain, symbol *type, object *x, long outletnum);
/* Stops the device started for the chain, if any. */
KIV_EXPORT void dspchain_stopdevice(t_dspchain *chain);

KIV_END_C

#endif
