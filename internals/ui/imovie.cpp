// The movie player box ("imovie"): shows the movie named by its "name"
// attribute (a full path, or a file on the search path) and plays it by a
// clock. The movie is opened on the main thread, which reads only its
// header, so its length ("getdurationms") and frame size ("moviedim") are
// known at once; pictures are decoded on the box's own worker thread, so a
// long seek never holds up the interface: the main thread asks for the
// picture at a time, the worker decodes the latest one asked for and the
// box's queue element shows it. "pos" seeks to a position 0 to 1, "pause"
// and "resume" stop and go on, "getplaystate" tells whether it plays, where
// it is and the time in milliseconds. Reaching the end stops it and sends
// "done". With "autofit" on the picture fills the box keeping its shape.
// Main thread, except the worker, which touches only the shared decoding
// state below under its mutex.

#include "internals/ui/imovie.h"
#include "internals/ui/uiclass.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"
#include "system/moviedecoder.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kTickMs = 40.;  // 25 pictures a second while playing

// What the main thread and the worker share. The worker owns the decoder
// while it runs; the main thread only asks and takes.
struct Decoding {
    std::mutex lock;
    std::condition_variable wake;  // the worker waits here for a request
    std::condition_variable idle;  // and tells here that it has none left
    t_moviedecoder *decoder = nullptr;
    long width = 0, height = 0;
    bool quit = false;
    bool asked = false;  // a time waits to be decoded
    bool busy = false;   // the worker is decoding
    double asked_s = 0.;
    bool ready = false;  // a decoded picture waits to be shown
    std::vector<uint32_t> picture;
    t_qelem *show = nullptr;  // set when a picture is ready
};

struct t_imovie {
    t_jbox box;
    outlet *out;
    symbol *name;
    long moviedim[2];
    char autofit;
    long border;
    double duration_ms;
    double position;  // 0 to 1
    char playing;
    double play_from;      // position when play last began
    double play_began_ms;  // clock_gettime_ms() then
    double shown_asked;    // the time last asked of the worker, -1 for none
    t_clock *clock;
    t_qelem *qelem;
    t_jsurface *surface;
    Decoding *decoding;
    std::thread *worker;
};

kivclass *g_imovie_class;

void worker_run(Decoding *d)
{
    std::unique_lock<std::mutex> hold(d->lock);
    for (;;) {
        d->wake.wait(hold, [d] { return d->quit || d->asked; });
        if (d->quit)
            return;
        const double at = d->asked_s;
        d->asked = false;
        d->busy = true;
        std::vector<uint32_t> picture((size_t)(d->width * d->height), 0u);
        hold.unlock();
        const t_moviedecoder_err err =
            moviedecoder_frameat(d->decoder, at, (uint8_t *)picture.data(), d->width * 4);
        hold.lock();
        d->busy = false;
        if (err == MOVIEDECODER_ERR_NONE) {
            d->picture.swap(picture);
            d->ready = true;
            qelem_set(d->show);
        }
        d->idle.notify_all();
    }
}

void imovie_stop_worker(t_imovie *x)
{
    if (x->worker) {
        {
            std::lock_guard<std::mutex> hold(x->decoding->lock);
            x->decoding->quit = true;
        }
        x->decoding->wake.notify_all();
        x->worker->join();
        delete x->worker;
        x->worker = nullptr;
    }
    if (x->decoding) {
        moviedecoder_close(x->decoding->decoder);
        delete x->decoding;
        x->decoding = nullptr;
    }
}

// The current position, running on from where play began while playing.
double imovie_now(const t_imovie *x)
{
    if (!x->playing || x->duration_ms <= 0.)
        return x->position;
    double p = x->play_from + (clock_gettime_ms() - x->play_began_ms) / x->duration_ms;
    return p > 1. ? 1. : (p < 0. ? 0. : p);
}

void imovie_ask(t_imovie *x, double position)
{
    if (!x->decoding)
        return;
    const double at = position * x->duration_ms / 1000.;
    if (at == x->shown_asked)
        return;
    x->shown_asked = at;
    {
        std::lock_guard<std::mutex> hold(x->decoding->lock);
        x->decoding->asked = true;
        x->decoding->asked_s = at;
    }
    x->decoding->wake.notify_one();
}

// Main thread: a ready picture goes into the surface; while playing the
// position follows the clock, and the end stops play.
void imovie_qtask(t_imovie *x)
{
    if (x->decoding) {
        std::lock_guard<std::mutex> hold(x->decoding->lock);
        if (x->decoding->ready && x->surface) {
            int stride = 0, pixel = 0;
            unsigned char *rows = jgraphics_image_surface_lockpixels(
                x->surface, 0, 0, (int)x->moviedim[0], (int)x->moviedim[1], &stride, &pixel);
            if (rows) {
                const size_t line = (size_t)x->moviedim[0] * 4;
                for (long y = 0; y < x->moviedim[1]; ++y)
                    std::memcpy(rows + (size_t)y * (size_t)stride,
                                x->decoding->picture.data() + (size_t)(y * x->moviedim[0]), line);
                jgraphics_image_surface_unlockpixels(x->surface, rows);
            }
            x->decoding->ready = false;
            jbox_redraw(&x->box);
        }
    }
    if (!x->playing)
        return;
    x->position = imovie_now(x);
    imovie_ask(x, x->position);
    if (x->position >= 1.) {
        x->playing = 0;
        clock_unset(x->clock);
        outlet_anything(x->out, _sym_done, 0, nullptr);
    }
}

// Scheduler: only re-arms and wakes the main thread.
void imovie_tick(t_imovie *x)
{
    qelem_set(x->qelem);
    if (x->playing)
        clock_fdelay(x->clock, kTickMs);
}

void imovie_close(t_imovie *x)
{
    imovie_stop_worker(x);
    if (x->surface) {
        jgraphics_surface_destroy(x->surface);
        x->surface = nullptr;
    }
    x->moviedim[0] = x->moviedim[1] = 0;
    x->duration_ms = 0.;
    x->position = 0.;
    x->playing = 0;
    x->shown_asked = -1.;
    clock_unset(x->clock);
}

// The native path of a movie name: itself when it is a file, else the file
// of that name on the search path.
std::string imovie_resolve(const char *name)
{
    if (!name || !*name)
        return {};
    if (name[0] == '/')
        return name;
    char file[4096];
    if (std::strlen(name) >= sizeof file)
        return {};
    std::snprintf(file, sizeof file, "%s", name);
    short path = 0;
    t_fourcc type = 0;
    char full[4096];
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0 ||
        path_toabsolutesystempath(path, file, full) != 0)
        return {};
    return full;
}

void imovie_open(t_imovie *x, symbol *name)
{
    imovie_close(x);
    if (!name || !*name->name)
        return;
    const std::string path = imovie_resolve(name->name);
    t_moviedecoder *dec = nullptr;
    const t_moviedecoder_err err =
        moviedecoder_open(path.empty() ? name->name : path.c_str(), &dec);
    if (err != MOVIEDECODER_ERR_NONE) {
        object_error((object *)x, "imovie: %s: %s", name->name, moviedecoder_errortext(err));
        return;
    }
    long w = 0, h = 0;
    moviedecoder_framesize(dec, &w, &h);
    x->moviedim[0] = w;
    x->moviedim[1] = h;
    x->duration_ms = moviedecoder_duration(dec) * 1000.;
    x->surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)w, (int)h);
    x->decoding = new Decoding;
    x->decoding->decoder = dec;
    x->decoding->width = w;
    x->decoding->height = h;
    x->decoding->show = x->qelem;
    x->worker = new std::thread(worker_run, x->decoding);
    imovie_ask(x, 0.);
}

long imovie_name_set(t_imovie *x, void *, long count, atom *atoms)
{
    symbol *s =
        count > 0 && atoms && atom_gettype(atoms) == ATOM_SYM ? atom_getsym(atoms) : _sym_nothing;
    x->name = s;
    imovie_open(x, s);
    jbox_redraw(&x->box);
    return 0;
}

long imovie_moviedim_set(t_imovie *, void *, long, atom *)
{
    return 0;  // the movie's own size: read only
}

void imovie_pos(t_imovie *x, double p)
{
    p = p != p ? 0. : (p < 0. ? 0. : (p > 1. ? 1. : p));
    x->position = p;
    x->play_from = p;
    x->play_began_ms = clock_gettime_ms();
    imovie_ask(x, p);
}

void imovie_pause(t_imovie *x)
{
    if (!x->playing)
        return;
    x->position = imovie_now(x);
    x->playing = 0;
    clock_unset(x->clock);
}

void imovie_resume(t_imovie *x)
{
    if (x->playing || !x->decoding || x->duration_ms <= 0.)
        return;
    x->playing = 1;
    x->play_from = x->position;
    x->play_began_ms = clock_gettime_ms();
    clock_fdelay(x->clock, kTickMs);
}

// "start" plays from the beginning, "stop" pauses and goes back to it.
void imovie_start(t_imovie *x)
{
    imovie_pause(x);
    imovie_pos(x, 0.);
    imovie_resume(x);
}
void imovie_stop(t_imovie *x)
{
    imovie_pause(x);
    imovie_pos(x, 0.);
}

double imovie_getdurationms(t_imovie *x) { return x->duration_ms; }

void imovie_getplaystate(t_imovie *x, char *playing, double *position, double *time_ms)
{
    const double p = imovie_now(x);
    if (playing)
        *playing = x->playing;
    if (position)
        *position = p;
    if (time_ms)
        *time_ms = p * x->duration_ms;
}

// Waits until the worker has decoded everything asked and shows it; for
// callers that need the picture now, such as a picture of the patcher.
void imovie_waitidle(t_imovie *x)
{
    if (!x->decoding)
        return;
    {
        std::unique_lock<std::mutex> hold(x->decoding->lock);
        x->decoding->idle.wait(hold, [x] { return !x->decoding->asked && !x->decoding->busy; });
    }
    imovie_qtask(x);
}

void imovie_paint(t_imovie *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->box.b_ob, view, &r) != 0)
        return;
    jgraphics_set_source_rgba(g, 0., 0., 0., 1.);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_fill(g);
    if (x->surface && x->moviedim[0] > 0 && x->moviedim[1] > 0) {
        const double mw = (double)x->moviedim[0], mh = (double)x->moviedim[1];
        t_rect dest{0, 0, mw, mh};
        if (x->autofit) {
            const double scale = r.width / mw < r.height / mh ? r.width / mw : r.height / mh;
            dest.width = mw * scale;
            dest.height = mh * scale;
            dest.x = (r.width - dest.width) / 2.;
            dest.y = (r.height - dest.height) / 2.;
        }
        jgraphics_image_surface_draw(g, x->surface, t_rect{0, 0, mw, mh}, dest);
    }
    if (x->border > 0) {
        jgraphics_set_source_rgba(g, 0.3, 0.3, 0.3, 1.);
        jgraphics_set_line_width(g, (double)x->border);
        const double in = (double)x->border / 2.;
        jgraphics_rectangle(g, in, in, r.width - 2. * in, r.height - 2. * in);
        jgraphics_stroke(g);
    }
}

void imovie_assist(t_imovie *, void *, long kind, long, char *out)
{
    if (out)
        snprintf(out, 512, "%s", kind == 1 ? "Messages to the Movie" : "Done at the End");
}

void *imovie_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_imovie *)object_alloc(g_imovie_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->name = _sym_nothing;
    x->border = 1;
    x->shown_asked = -1.;
    x->clock = clock_new(x, as_method(imovie_tick));
    x->qelem = qelem_new(x, as_method(imovie_qtask));
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&x->box.b_ob, 320., 240.);
    x->out = (outlet *)outlet_new(x, nullptr);
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void imovie_free(t_imovie *x)
{
    // The worker is stopped first: it may be about to set the queue element.
    imovie_close(x);
    clock_unset(x->clock);
    object_free(x->clock);
    qelem_free(x->qelem);
    jbox_free(&x->box);
}

using uiclass::add_attr;
using uiclass::add_saved;

}  // namespace

void imovie_initclass(void)
{
    if (g_imovie_class)
        return;
    kivclass *c = class_new("imovie", as_method(imovie_new), as_method(imovie_free),
                            sizeof(t_imovie), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"pos", as_method(imovie_pos), ATOM_FLOAT},
        {"pause", as_method(imovie_pause), ATOM_NONE},
        {"resume", as_method(imovie_resume), ATOM_NONE},
        {"start", as_method(imovie_start), ATOM_NONE},
        {"stop", as_method(imovie_stop), ATOM_NONE},
        {"getdurationms", as_method(imovie_getdurationms), ATOM_CANT},
        {"getplaystate", as_method(imovie_getplaystate), ATOM_CANT},
        {"waitidle", as_method(imovie_waitidle), ATOM_CANT},
        {"assist", as_method(imovie_assist), ATOM_CANT},
        {"paint", as_method(imovie_paint), ATOM_CANT},
    };
    class_addmethods(c, messages);
    add_attr(c, attr_offset_new("name", _sym_symbol, 0, nullptr, as_method(imovie_name_set),
                                (long)offsetof(t_imovie, name)));
    add_attr(c, attr_offset_array_new("moviedim", _sym_long, 2, 0, nullptr,
                                      as_method(imovie_moviedim_set), 0,
                                      (long)offsetof(t_imovie, moviedim)));
    add_attr(c, attr_offset_new("autofit", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_imovie, autofit)));
    add_attr(c, attr_offset_new("border", _sym_long, 0, nullptr, nullptr,
                                (long)offsetof(t_imovie, border)));
    add_saved(c, "name", "Movie", nullptr);
    add_saved(c, "autofit", "Fit Movie to Box", "onoff");
    add_saved(c, "border", "Border Size", nullptr);
    class_register(_sym_box, c);
    g_imovie_class = c;
}
