// "sfplay~ [CHANNELS [BUFFERMS ...]]": plays one sound file. "open FILE"
// decodes the file through the sound-file reader ("jsoundfile") on the
// calling (main) thread into memory, so the audio thread never touches a
// file; "1" plays from the start, "0" stops, "pause" and "resume" hold and
// go on. Outlets, left to right: one signal per channel, the play position
// in milliseconds as a signal, and a bang when a file has played to its
// end. Frames play at the chain's rate, one file frame per sample.
//
// Locking: the sound and the transport are guarded by one mutex; the main
// thread holds it only to swap a pointer or change a flag, and the audio
// thread only tries it (a vector it cannot take is silent). The end of play
// crosses threads through an atomic flag that a main-thread clock polls.

#include "sigclasses.h"

#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/kivaudio.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/symbol.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A file's bytes are read whole by the reader, and its samples are kept
// decoded as floats: both are bounded so a huge file cannot take all memory.
// Past the sample bound a file plays its first part only.
constexpr long long kMaxFileBytes = 256LL << 20;
constexpr size_t kMaxSamples = (size_t)1 << 25;  // 128 MiB of floats
constexpr long kMaxChannels = 64;
constexpr long kReadFrames = 65536;  // decoded per call, so no second copy is made
constexpr double kEndPollMs = 20;

struct Sound {
    std::vector<float> samples;  // interleaved
    long frames = 0;
    long channels = 0;
};

struct t_sfplay {
    t_pxobject ob;
    long channels;
    outlet *end;
    std::mutex *lock;
    Sound *sound;   // null until a file opens
    long position;  // frames played
    bool playing;
    double samplerate;
    std::atomic<bool> *ended;
    t_clock *poll;
};

kivclass *s_sfplay;

// The file named by a full path or found by name on the search path: its
// folder and name for the reader, or false.
bool find_file(const char *text, short *path, char *name, std::string *native)
{
    char full[KIV_PATH_MAX];
    struct stat st;
    if (strchr(text, '/')) {
        if (path_frompathname(text, path, name) != 0) {
            // A native path the path layer does not know: the reader takes it as it is.
            if (text[0] != '/' || stat(text, &st) != 0 || strlen(text) >= KIV_PATH_MAX)
                return false;
            *path = -1;
            snprintf(name, KIV_PATH_MAX, "%s", text);
            *native = text;
            return true;
        }
    } else {
        snprintf(name, KIV_PATH_MAX, "%s", text);
        t_fourcc type = 0;
        if (locatefile_extended(name, path, &type, nullptr, 0) != 0)
            return false;
    }
    if (path_toabsolutesystempath(*path, name, full) != 0)
        return false;
    *native = full;
    return true;
}

// The file decoded, or null after a console line that says why.
Sound *decode(t_sfplay *x, const char *text)
{
    short path = 0;
    char name[KIV_PATH_MAX];
    std::string native;
    if (!find_file(text, &path, name, &native)) {
        object_error((object *)x, "sfplay~: can't find file %s", text);
        return nullptr;
    }
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || (long long)st.st_size > kMaxFileBytes) {
        object_error((object *)x, "sfplay~: %s: file too large to play", text);
        return nullptr;
    }
    object *reader = (object *)object_new(gensym("nobox"), gensym("jsoundfile"));
    if (!reader || object_method(reader, gensym("open"), (void *)(intptr_t)path, (void *)name,
                                 (void *)(intptr_t)-1, nullptr) != nullptr) {
        object_error((object *)x, "sfplay~: %s: not a sound file it can read", text);
        if (reader)
            object_free(reader);
        return nullptr;
    }
    auto ask = [&](const char *m) { return (long)(intptr_t)object_method(reader, gensym(m)); };
    auto *s = new Sound;
    s->channels = std::min(ask("getchannelcount"), kMaxChannels);
    long frames = ask("getlength");
    long most = (long)(kMaxSamples / (size_t)std::max(1L, s->channels));
    if (frames > most) {
        object_warn((object *)x, "sfplay~: %s: plays only its first %ld frames", text, most);
        frames = most;
    }
    s->frames = std::max(0L, frames);
    s->samples.assign((size_t)s->frames * (size_t)s->channels, 0.0f);
    for (long at = 0; at < s->frames; at += kReadFrames) {
        long n = std::min(kReadFrames, s->frames - at);
        object_method(reader, gensym("readfloats"),
                      (void *)(s->samples.data() + (size_t)at * (size_t)s->channels),
                      (void *)(intptr_t)at, (void *)(intptr_t)n, (void *)(intptr_t)s->channels);
    }
    object_free(reader);
    return s;
}

void sfplay_open(t_sfplay *x, symbol *file)
{
    if (!file || !*file->name) {
        object_error((object *)x, "sfplay~: open needs a file name");
        return;
    }
    Sound *s = decode(x, file->name);
    if (!s)
        return;
    Sound *old;
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        old = x->sound;
        x->sound = s;
        x->position = 0;
        x->playing = false;
    }
    x->ended->store(false);
    delete old;
}

// Watches for the audio thread's end of play while a file plays.
void sfplay_poll(t_sfplay *x)
{
    if (x->ended->exchange(false)) {
        outlet_bang(x->end);
        return;
    }
    std::lock_guard<std::mutex> hold(*x->lock);
    if (x->playing)
        clock_fdelay(x->poll, kEndPollMs);
}

void sfplay_transport(t_sfplay *x, bool play, bool rewind)
{
    {
        std::lock_guard<std::mutex> hold(*x->lock);
        if (play && !x->sound) {
            object_error((object *)x, "sfplay~: no file open");
            return;
        }
        if (rewind)
            x->position = 0;
        x->playing = play && x->position < x->sound->frames;
    }
    x->ended->store(false);
    if (play)
        clock_fdelay(x->poll, kEndPollMs);
    else
        clock_unset(x->poll);
}

void sfplay_int(t_sfplay *x, int64_t n) { sfplay_transport(x, n != 0, true); }
void sfplay_pause(t_sfplay *x) { sfplay_transport(x, false, false); }
void sfplay_resume(t_sfplay *x) { sfplay_transport(x, true, false); }

void sfplay_perform64(object *ox, t_dspchain *, double **, long, double **outs, long numouts,
                      long n, long, void *)
{
    auto *x = (t_sfplay *)ox;
    const long channels = std::min(x->channels, numouts - 1);
    std::unique_lock<std::mutex> hold(*x->lock, std::try_to_lock);
    if (!hold.owns_lock() || !x->sound) {
        for (long c = 0; c <= channels; c++)
            std::fill(outs[c], outs[c] + n, 0.0);
        return;
    }
    const Sound &s = *x->sound;
    for (long i = 0; i < n; i++) {
        const bool sounding = x->playing && x->position < s.frames;
        for (long c = 0; c < channels; c++) {
            // A mono file sounds on every channel; channels the file lacks are silent.
            long from = s.channels == 1 ? 0 : c;
            outs[c][i] = sounding && from < s.channels
                             ? s.samples[(size_t)x->position * (size_t)s.channels + (size_t)from]
                             : 0.0;
        }
        if (sounding && ++x->position >= s.frames) {
            x->playing = false;
            x->ended->store(true);
        }
        outs[channels][i] = x->samplerate > 0 ? x->position * 1000.0 / x->samplerate : 0.0;
    }
}

void sfplay_dsp64(t_sfplay *x, t_dspchain *chain, short *, double samplerate, long, long)
{
    x->samplerate = samplerate;
    dsp_add64(chain, (object *)x, sfplay_perform64, 0, nullptr);
}

void *sfplay_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_sfplay *)object_alloc(s_sfplay);
    if (!x)
        return nullptr;
    long channels = argc > 0 ? (long)atom_getfloatarg(0, argc, argv) : 1;
    x->channels = std::clamp(channels, 1L, kMaxChannels);
    z_dsp_setup(&x->ob, 1);
    // Outlets are made right to left.
    x->end = (outlet *)outlet_new(x, nullptr);
    outlet_new(x, "signal");
    for (long c = 0; c < x->channels; c++)
        outlet_new(x, "signal");
    x->lock = new std::mutex;
    x->sound = nullptr;
    x->position = 0;
    x->playing = false;
    x->samplerate = 0;
    x->ended = new std::atomic<bool>(false);
    x->poll = clock_new(x, as_signalmethod(sfplay_poll));
    return x;
}

void sfplay_free(t_sfplay *x)
{
    clock_free(x->poll);
    z_dsp_free(&x->ob);
    delete x->sound;
    delete x->lock;
    delete x->ended;
}

}  // namespace

void sfplay_initclass(void)
{
    s_sfplay = signal_class("sfplay~", as_signalmethod(sfplay_new), as_signalmethod(sfplay_free),
                            sizeof(t_sfplay), ATOM_GIMME,
                            {{"dsp64", as_signalmethod(sfplay_dsp64), ATOM_CANT},
                             {"open", as_signalmethod(sfplay_open), ATOM_DEFSYM},
                             {"int", as_signalmethod(sfplay_int), ATOM_LONG},
                             {"pause", as_signalmethod(sfplay_pause), 0},
                             {"resume", as_signalmethod(sfplay_resume), 0}});
}
