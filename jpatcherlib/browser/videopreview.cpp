// The Videos category's pictures through the movie decoder. A thumbnail is
// read from the cache folder while its record is valid for the movie (the
// cache compares the movie's date), else made: the frame a fifth into the
// movie, shrunk to fit 120 pixels when larger, written as a JPEG. A preview
// is one "moviepreview" object per owner (nobox): it holds the decoder of
// the movie it plays, the time play started or paused at, and a clock that
// asks the grid to repaint 30 times a second; it listens to the grid so that
// a grid freed while a movie plays is forgotten, never sent to. Frames are
// decoded on the main thread as the grid paints: the movies a browser shows
// are small, and a frame of a 120-pixel cell is quick to make.

#include "jpatcherlib/browser/videopreview.h"

#include "core/internal/filedb.h"
#include "core/internal/callcast.h"
#include "system/moviedecoder.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/fileops.h"
#include "kiv/jgraphics.h"
#include "kiv/kivcache.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int kThumbnailSide = 120;
const double kThumbnailAt = 0.2;  // of the movie's length
const double kFrameMs = 33;

struct t_moviepreview {
    object ob;
    t_moviedecoder *decoder;  // of `current`; null while none is open
    std::string *current;     // the full path of the movie the decoder holds
    long width, height;
    double duration;  // seconds
    object *grid;     // attached while known
    long index;       // the grid's item being previewed, -1 for none
    char previewing, paused;
    double startms;   // system time at which the movie's time 0 would have shown
    double pausedat;  // seconds, while paused
    t_clock *clock;
    t_qelem *refresh;
};

kivclass *g_class = nullptr;

std::string full_path(const char *file, short path)
{
    char native[KIV_PATH_MAX] = "";
    if (path_toabsolutesystempath(path, file, native) != 0)
        return "";
    return native;
}

// A surface of the picture at that time, or null when none decodes.
t_jsurface *frame_at(t_moviedecoder *m, long w, long h, double seconds)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, (int)w, (int)h);
    int stride = 0, pixel = 0;
    unsigned char *rows =
        s ? jgraphics_image_surface_lockpixels(s, 0, 0, (int)w, (int)h, &stride, &pixel) : nullptr;
    t_moviedecoder_err err = MOVIEDECODER_ERR_PARAM;
    if (rows) {
        err = moviedecoder_frameat(m, seconds, rows, stride);
        jgraphics_image_surface_unlockpixels(s, rows);
    }
    if (err != MOVIEDECODER_ERR_NONE && s) {
        jgraphics_surface_destroy(s);
        s = nullptr;
    }
    return s;
}

// The frame shrunk so that neither side passes the thumbnail's; the frame
// itself when it fits.
t_jsurface *shrunk(t_jsurface *frame, long w, long h)
{
    if (w <= kThumbnailSide && h <= kThumbnailSide)
        return frame;
    const double scale = (double)kThumbnailSide / (double)(w > h ? w : h);
    const int tw = w > h ? kThumbnailSide : (int)(w * scale),
              th = w > h ? (int)(h * scale) : kThumbnailSide;
    t_jsurface *small =
        jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, tw < 1 ? 1 : tw, th < 1 ? 1 : th);
    if (t_jgraphics *g = small ? jgraphics_create(small) : nullptr) {
        jgraphics_image_surface_draw(g, frame, t_rect{0, 0, (double)w, (double)h},
                                     t_rect{0, 0, (double)tw, (double)th});
        jgraphics_destroy(g);
    }
    jgraphics_surface_destroy(frame);
    return small;
}

t_jsurface *thumbnail(const char *file, short path)
{
    char name[KIV_PATH_MAX];
    videopreview_thumbnailname(file, path, name, sizeof name);
    const short cache = kivcache_getpath();
    if (cache && kivcache_checkfile(name, path, file))
        if (t_jsurface *kept = jgraphics_image_surface_create_referenced(name, cache)) {
            kivcache_usefile(name, path, file);
            return kept;
        }
    const std::string movie = full_path(file, path);
    t_moviedecoder *m = nullptr;
    if (movie.empty() || moviedecoder_open(movie.c_str(), &m) != MOVIEDECODER_ERR_NONE)
        return nullptr;
    long w = 0, h = 0;
    moviedecoder_framesize(m, &w, &h);
    t_jsurface *frame = frame_at(m, w, h, moviedecoder_duration(m) * kThumbnailAt);
    moviedecoder_close(m);
    if (!frame)
        return nullptr;
    frame = shrunk(frame, w, h);
    if (frame && cache && jgraphics_image_surface_writejpeg(frame, name, cache) == 0)
        kivcache_usefile(name, path, file);
    return frame;
}

// ---- The preview ----

void preview_forgetgrid(t_moviepreview *x)
{
    if (x->grid)
        object_detach_byptr(x, x->grid);
    x->grid = nullptr;
}

void preview_closemovie(t_moviepreview *x)
{
    moviedecoder_close(x->decoder);
    x->decoder = nullptr;
    x->current->clear();
}

void preview_stop(t_moviepreview *x)
{
    x->previewing = 0;
    clock_unset(x->clock);
}

double now_ms() { return (double)systime_ms(); }

// Seconds into the movie that show now.
double preview_time(const t_moviepreview *x)
{
    return x->paused ? x->pausedat : (now_ms() - x->startms) / 1000.;
}

void preview_tick(t_moviepreview *x)
{
    if (!x->previewing)
        return;
    qelem_set(x->refresh);
    clock_fdelay(x->clock, kFrameMs);
}

void preview_refresh(t_moviepreview *x)
{
    if (x->previewing && x->grid)
        object_method(x->grid, gensym("refreshpreview"));
}

void *preview_notify(t_moviepreview *x, symbol *, symbol *message, object *sender, void *)
{
    if (sender == x->grid && message == _sym_free) {
        preview_forgetgrid(x);
        preview_stop(x);
    }
    return nullptr;
}

void *preview_new()
{
    auto *x = (t_moviepreview *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->current = new std::string;
    x->index = -1;
    x->clock = clock_new(x, as_method(preview_tick));
    x->refresh = qelem_new(x, as_method(preview_refresh));
    return x;
}

void preview_free(t_moviepreview *x)
{
    preview_forgetgrid(x);
    if (x->clock)
        object_free(x->clock);
    if (x->refresh)
        qelem_free(x->refresh);
    moviedecoder_close(x->decoder);
    delete x->current;
}

t_moviepreview *state_of(void **state)
{
    if (!*state)
        *state = preview_new();
    return (t_moviepreview *)*state;
}

void preview_play(t_moviepreview *x, object *grid, long index, const char *file, short path,
                  long play)
{
    if (grid != x->grid) {
        preview_forgetgrid(x);
        if (grid && object_attach_byptr_register(x, grid, _sym_box) == 0)
            x->grid = grid;
    }
    x->index = index;
    const std::string movie = full_path(file, path);
    const bool same = !movie.empty() && movie == *x->current && x->decoder;
    if (!play) {
        if (same && !x->paused) {
            x->pausedat = preview_time(x);
            x->paused = 1;
        }
        preview_stop(x);
        return;
    }
    if (same) {
        // Ended or never started: from the start; paused: on from there.
        const double from = x->paused && x->pausedat < x->duration ? x->pausedat : 0;
        x->startms = now_ms() - from * 1000.;
    } else {
        preview_closemovie(x);
        if (movie.empty() ||
            moviedecoder_open(movie.c_str(), &x->decoder) != MOVIEDECODER_ERR_NONE) {
            x->decoder = nullptr;
            preview_stop(x);
            return;
        }
        *x->current = movie;
        moviedecoder_framesize(x->decoder, &x->width, &x->height);
        x->duration = moviedecoder_duration(x->decoder);
        x->startms = now_ms();
    }
    x->paused = 0;
    x->previewing = 1;
    if (x->grid)
        object_attr_setlong(x->grid, gensym("readpending"), 0);
    clock_fdelay(x->clock, 0);
}

// The frame showing now in the previewed cell; the end of the movie ends the
// preview and shows no frame.
t_jsurface *preview_frame(t_moviepreview *x)
{
    if (!x->previewing || !x->decoder)
        return nullptr;
    const double t = preview_time(x);
    if (x->duration > 0 && t >= x->duration) {
        preview_stop(x);
        x->paused = 0;
        return nullptr;
    }
    return frame_at(x->decoder, x->width, x->height, t);
}

// ---- The owner's hooks ----

void *hook_supplyimage(void **state, long index, const char *file, short path)
{
    t_moviepreview *x = *state ? (t_moviepreview *)*state : nullptr;
    if (x && x->previewing && index == x->index)
        return preview_frame(x);
    return thumbnail(file, path);
}

void hook_playpreview(void **state, object *grid, long index, const char *file, short path,
                      long play)
{
    if (t_moviepreview *x = state_of(state))
        preview_play(x, grid, index, file, path, play);
}

void hook_release(void *state)
{
    if (state)
        object_free((object *)state);
}

}  // namespace

void videopreview_thumbnailname(const char *file, short path, char *name, long size)
{
    // FNV-1a of the full path: the same movie always gets the same name.
    const std::string full = full_path(file, path);
    uint32_t h = 2166136261u;
    for (unsigned char c : full.empty() ? std::string(file) : full)
        h = (h ^ c) * 16777619u;
    std::snprintf(name, (size_t)size, "%s-%08x.jpg", file, (unsigned)h);
}

void videopreview_init(void)
{
    if (!g_class) {
        g_class = class_new("moviepreview", as_method(preview_new), as_method(preview_free),
                            sizeof(t_moviepreview), nullptr, 0);
        class_addmethod(g_class, as_method(preview_notify), "notify", ATOM_CANT, 0);
        class_register(_sym_nobox, g_class);
    }
    static const moviepreview_hooks hooks = {hook_supplyimage, hook_playpreview, hook_release};
    video_setpreviewhooks(&hooks);
}
