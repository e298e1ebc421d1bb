// The lesson window: the view beside an open lesson's patcher with the
// headline, the demonstration movie, the time line with its range bar and
// scrubber, the step buttons and the step's text. It plays the movie step by
// step (pausing at each step's stop while "autostop" is on), shows each
// step's popup, records the lesson as completed once its last step is
// reached and mutes the patcher's audio while the movie plays. A clock ticks
// every 100 ms on the scheduler and only sets a queue element; all reading
// of the movie and all changes of boxes happen on the main thread.

#include "jpatcherlib/lessons/lessonwindow.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/lessons/lesson_record.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clock.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/docloader.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>

namespace {

// The boxes of the view, in the order the roles below name them.
enum Role {
    kHeadline,
    kRange,
    kScrubber,
    kPrev,
    kNext,
    kPlay,
    kReplay,
    kMovie,
    kStepLabel,
    kStepComment,
    kTime,
    // The number of roles; it sizes both kRoleNames and the window's boxes array.
    kRoles
};
// In the order of Role: lessonwindow_getbox uses the index of the matching name as the index into
// boxes.
const char *const kRoleNames[kRoles] = {"headline",  "range",       "scrubber", "prev",
                                        "next",      "play",        "replay",   "movie",
                                        "steplabel", "stepcomment", "time"};

// The window owns its popup, view and patcher and frees them in lessonwindow_free. The lesson and
// the owner's patcher and view are only referred to.
struct t_lessonwindow {
    object ob;
    t_lesson *lesson;
    object *patcher;  // the view's own patcher, holding the boxes
    object *view;
    // The view's last known x, y, width and height; layout falls back on it while there is no view
    // or the view has no width.
    double rect[4];
    object *holder;
    object *boxes[kRoles];  // the boxes' objects
    // Counted from 0; the label and the popup show it plus one.
    long step;
    char autostop;
    // Both in milliseconds; time follows from the movie's position in poll.
    double time, duration;
    char playing, shownplaying;  // shownplaying -1: the icon was never set
    double showntime;            // -1: the time was never shown
    // wasplaying keeps the play state from the mouse down to the mouse up of a scrub, completed
    // lets the lesson be recorded once per window, and intro stays 1 until Play is first pressed.
    char wasplaying, completed, intro;
    object *ownerpatcher;
    object *ownerview;
    t_clock *clock;
    t_qelem *qelem;
    symbol *drawerviewname;
    object *popup;
};

kivclass *g_class = nullptr;

const char *system_font() { return lesson_systemfont(); }

t_jrgba named_colour(const char *name) { return lesson_colour(name); }

// Recolours the black (white = false) or white parts of an "svgcolor"
// button with a named colour.
void remap(object *button, bool white, const char *colour)
{
    if (!button)
        return;
    const double from = white ? 1 : 0;
    const t_jrgba to = named_colour(colour);
    atom a[8];
    // The message takes two RGBA colours, the one to replace and then its replacement: opaque
    // black is 0 0 0 1, opaque white 1 1 1 1.
    const double v[8] = {from, from, from, 1, to.red, to.green, to.blue, to.alpha};
    for (int i = 0; i < 8; ++i)
        atom_setfloat(a + i, v[i]);
    object_method_typed(button, S("remap_off"), 8, a, nullptr);
}

void set_text(object *box, const char *text) { lesson_settext(box, text); }

void set_rect(object *box, double x, double y, double w, double h)
{
    lesson_setrect(box, x, y, w, h);
}

// Null without a lesson and for a step out of range, which includes step 0 of a lesson with no
// steps; callers must expect it.
const t_lessonstep *current(t_lessonwindow *x)
{
    return x->lesson && x->step >= 0 && x->step < x->lesson->stepcount ? &x->lesson->steps[x->step]
                                                                       : nullptr;
}

double step_start(t_lessonwindow *x)
{
    const t_lessonstep *s = current(x);
    return s ? s->start : 0;
}

// Depends on the duration, so it is meaningful only after start has set that.
double step_stop(t_lessonwindow *x) { return lesson_stepstop(x->lesson, x->step, x->duration); }

// True as well without a lesson or with no steps (0 >= -1), which keeps next_step from moving past
// the end.
bool is_last(t_lessonwindow *x) { return !x->lesson || x->step >= x->lesson->stepcount - 1; }

// ---- making ----

object *make_box(t_lessonwindow *x, const char *format, const char *a = "", const char *b = "")
{
    // Returns the object inside the new box, not the box itself. A format may use a, both or
    // neither of the strings.
    object *box = newobject_sprintf(x->patcher, format, a, b);
    return box ? jbox_get_object(box) : nullptr;
}

// Fails only when the patcher cannot be made. A box that fails leaves a null in its slot, which
// the code using the boxes checks for. The boxes start out of sight at -100 -100 until layout
// places them.
bool make_patcher(t_lessonwindow *x)
{
    const t_jrgba bg = named_colour("browser_background");
    t_dictionary *d = dictionary_sprintf(
        "@defrect 600 100 250 600 @title \"%s\" @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
        "@noedit 1 @toolbarid lessonwindow",
        str_tr("Lesson"), bg.red, bg.green, bg.blue, bg.alpha);
    x->patcher = jpatcher_new_toolwindow(d, (object *)x);
    if (!x->patcher)
        return false;

    const char *font = system_font();
    // Filled in two passes: snprintf puts in size and colour and writes a literal %s for the font,
    // which make_box then replaces. The headline's format becomes @fontsize 14 @fontname "%s"
    // @textcolor 1 1 1 1.
    const char *label = "@kivclass comment @patching_rect -100 -100 50 20 @fontsize %s "
                        "@fontname \"%s\" @textcolor %s";
    const char *button = "@kivclass svgcolor @patching_rect -100 -100 21 21 @draggable 0 "
                         "@filename %s @hint \"%s\"";
    object **b = x->boxes;
    char fmt[256];
    snprintf(fmt, sizeof fmt, label, "14", "%s", "1 1 1 1");
    b[kHeadline] = make_box(x, fmt, font);
    b[kScrubber] = make_box(x, "@kivclass scrubber @patching_rect -100 -100 200 10");
    const t_jrgba range = named_colour("lesson_range");
    // Runs from 0 to 200, which is why show_step multiplies its time fractions by 200. It ignores
    // clicks, as the scrubber lies on the same rectangle and takes them.
    b[kRange] = make_box(x, "@kivclass rslider @patching_rect -100 -100 200 27 @min 0 "
                            "@size 200 @ignoreclick 1");
    if (b[kRange]) {
        const double bgc[4] = {0, 0, 0, 0},
                     col[4] = {range.red, range.green, range.blue, range.alpha};
        object_attr_setdouble_array(b[kRange], _sym_bgcolor, 4, bgc);
        object_attr_setdouble_array(b[kRange], _sym_color, 4, col);
        object_attr_setsym(b[kRange], _sym_hint, gensym(str_tr("Scrub Video")));
    }
    b[kPrev] = make_box(x, button, "rewind.svg", str_tr("Previous Step"));
    b[kNext] = make_box(x, button, "ffwd.svg", str_tr("Next Step"));
    b[kPlay] = make_box(x, button, "roundplay.svg", str_tr("Play / Pause"));
    b[kReplay] = make_box(x, button, "replay.svg", str_tr("Replay"));
    snprintf(fmt, sizeof fmt, label, "12", "%s", "1 1 1 1");
    b[kStepLabel] = make_box(x, fmt, font);
    snprintf(fmt, sizeof fmt, label, "12", "%s", "0.75 0.75 0.75 1");
    b[kStepComment] = make_box(x, fmt, font);
    snprintf(fmt, sizeof fmt, label, "12", "%s", "1 1 1 1");
    b[kTime] = make_box(x, fmt, font);
    if (b[kTime])
        object_attr_setlong(b[kTime], S("textjustification"), 2);
    // A lesson without a movie plays its steps on a time line of its own.
    if (x->lesson && *x->lesson->movie->name) {
        char quoted[2048];
        const char *name = x->lesson->movie->name;
        // Quotes keep a name with spaces together as one value of @name.
        if (std::strchr(name, ' '))
            snprintf(quoted, sizeof quoted, "\"%s\"", name);
        else
            snprintf(quoted, sizeof quoted, "%s", name);
        b[kMovie] = make_box(x,
                             "@kivclass imovie @patching_rect -100 -100 64 48 @border 0 "
                             "@autofit 1 @name %s",
                             quoted);
    }
    // Attaching is what brings the mouse messages of these boxes to lessonwindow_notify.
    for (Role r : {kScrubber, kPrev, kNext, kPlay, kReplay})
        if (b[r])
            object_attach_byptr_register(x, b[r], _sym_box);
    return true;
}

// Stacks the boxes from the top: headline, movie at full width, label and time, then the controls
// and the step's text. With the starting rectangle of 250 by 600 and a 640 by 480 movie, mh is
// 187.5, y1 is 223.5 and y2 is 247.5, so the text starts at 297.5 and gets the remaining 302.5.
void layout(t_lessonwindow *x)
{
    if (x->view) {
        t_rect r{};
        if (patcherview_get_rect(x->view, &r) == 0 && r.width > 0) {
            x->rect[0] = r.x, x->rect[1] = r.y, x->rect[2] = r.width, x->rect[3] = r.height;
        }
    }
    const double w = x->rect[2], h = x->rect[3];
    // Used when there is no movie or it reports no usable size; the movie's space is kept free in
    // that case too.
    long dim[2] = {640, 480};
    if (x->boxes[kMovie]) {
        long got[2] = {0, 0};
        if (object_attr_getlong_array(x->boxes[kMovie], _sym_moviedim, 2, got) == 2 && got[0] > 0 &&
            got[1] > 0)
            dim[0] = got[0], dim[1] = got[1];
    }
    const double mh = (double)dim[1] * w / (double)dim[0];
    const double y1 = mh + 36, y2 = y1 + 24;
    object **b = x->boxes;
    set_rect(b[kHeadline], 0, 0, w, 36);
    set_rect(b[kMovie], 0, 36, w, mh);
    set_rect(b[kStepLabel], 0, y1, w / 2, 24);
    set_rect(b[kTime], w / 2, y1, w / 2, 24);
    // The range bar and the scrubber share this rectangle, so a step's range lines up with the
    // playing position.
    set_rect(b[kRange], 100, y2 + 8, w - 200, 27);
    set_rect(b[kScrubber], 100, y2 + 8, w - 200, 27);
    set_rect(b[kPrev], 14.5, y2 + 11, 21, 21);
    set_rect(b[kNext], w - 85.5, y2 + 11, 21, 21);
    set_rect(b[kReplay], w - 35.5, y2 + 11, 21, 21);
    set_rect(b[kPlay], 50, y2, 42, 42);
    // Clamped at 0, since a low view can end above this line.
    set_rect(b[kStepComment], 0, y2 + 50, w, std::max(0.0, h - (y2 + 50)));
}

// ---- showing ----

void update_time(t_lessonwindow *x)
{
    // Called on each tick, so an unchanged time costs nothing. Setting showntime to -1 forces the
    // next update.
    if (x->time == x->showntime)
        return;
    x->showntime = x->time;
    char text[64];
    lesson_timetext(x->time, x->duration, text, sizeof text);
    set_text(x->boxes[kTime], text);
    if (x->boxes[kScrubber]) {
        atom a;
        atom_setfloat(&a, lesson_timefraction(x->time, x->duration));
        object_method_typed(x->boxes[kScrubber], _sym_set, 1, &a, nullptr);
    }
}

// Marks the button with the "lesson_play" colour while the lesson waits for a press: movie
// stopped, a further step to come, and the time either at the lesson's beginning or at the step's
// stop. In the middle of a step, while playing and at the last step it gets the ordinary text
// colour.
void update_playcolour(t_lessonwindow *x)
{
    object *play = x->boxes[kPlay];
    const bool begun = !(x->step == 0 && x->time <= step_start(x));
    if (begun && x->time < step_stop(x))
        remap(play, true, "patcherbrowser_results_textcolor");
    else if (!is_last(x) && !x->playing)
        remap(play, true, "lesson_play");
    else
        remap(play, true, "patcherbrowser_results_textcolor");
}

// Does its work when the playing state differs from the one last shown, or after shownplaying was
// set to -1.
void update_playicon(t_lessonwindow *x)
{
    if (x->playing == x->shownplaying)
        return;
    x->shownplaying = x->playing;
    if (object *play = x->boxes[kPlay]) {
        object_attr_setsym(play, _sym_filename, S(x->playing ? "roundpause.svg" : "roundplay.svg"));
        atom a;
        // The pulse is on while intro is set, that is until Play is pressed for the first time.
        atom_setlong(&a, x->intro);
        object_method_typed(play, _sym_pulsate, 1, &a, nullptr);
    }
    // The owner view's audio is muted exactly while the movie plays; a pause sends 0.
    if (x->ownerview)
        object_method(x->ownerview, S("audiomute"), (void *)(long)x->playing);
    update_playcolour(x);
}

// A disabled button ignores clicks as well as changing colour, so it sends no mouse up to
// lessonwindow_notify.
void enable_button(object *button, bool enabled)
{
    if (!button)
        return;
    object_attr_setlong(button, _sym_ignoreclick, enabled ? 0 : 1);
    remap(button, false,
          enabled ? "patcherbrowser_results_textcolor" : "patcherbrowser_results_lightrowbg");
}

// Brings the popup, labels, buttons and range bar in line with x->step, x->time and x->playing. It
// does not read the movie, so callers set or poll these first.
void show_step(t_lessonwindow *x)
{
    t_lesson *l = x->lesson;
    const long n = l ? l->stepcount : 0;
    const t_lessonstep *s = current(x);
    char text[64];
    snprintf(text, sizeof text, "%s %ld / %ld", str_tr("Step"), x->step + 1, n);
    set_text(x->boxes[kStepLabel], text);

    // The popup's number is normally the step counted from 1. It is -1 for the first step before
    // Play was pressed, and 1000 with no text during the last 100 ms of the last step: with a
    // duration of 30000, once the time passes 29900.
    long number = x->step + 1;
    const char *desc = s && s->description ? s->description : "";
    if (x->intro && x->step == 0)
        number = -1;
    if (is_last(x) && x->time > x->duration - 100) {
        number = 1000;
        desc = "";
    }
    // -100 is none of the numbers used above, so a missing popup always counts as different and is
    // made.
    long shown = x->popup ? object_attr_getlong(x->popup, S("step")) : -100;
    // Comparing numbers first keeps a popup in place while its step stays the same.
    if (shown != number && x->ownerview) {
        lesson_release(&x->ob, &x->popup);
        long width = 0;
        double defrect[4] = {0, 0, 0, 0};
        if (x->ownerpatcher)
            object_attr_getdouble_array(x->ownerpatcher, _sym_defrect, 4, defrect);
        object_method(x->ownerview, S("getdrawerwidth"), &width);
        // The last argument is the width left for the lesson: the patcher's width less that of the
        // drawer.
        x->popup = lessondesc_new(x->ownerview, &x->ob, number, desc, (long)defrect[2] - width);
        // Attached so that lessonwindow_notify clears the field if the popup goes by itself.
        if (x->popup)
            object_attach_byptr_register(x, x->popup, _sym_nobox);
    }
    // Reaching the last step is enough, its end need not be played; a lesson of one step is
    // recorded as soon as it is shown.
    if (is_last(x) && !x->completed && l) {
        x->completed = 1;
        lesson_addtohistory(l, 1);
    }
    set_text(x->boxes[kStepComment], s && s->comment ? s->comment : "");
    // Previous also works at the first step once its start has passed: it then goes back to that
    // start.
    enable_button(x->boxes[kPrev], !(x->step == 0 && x->time <= step_start(x)));
    enable_button(x->boxes[kNext], !is_last(x));
    // A step starting at a quarter of the duration puts the lower end of the bar at 50 of 200.
    if (x->boxes[kRange] && s) {
        atom a[2];
        atom_setfloat(a, lesson_timefraction(s->start, x->duration) * 200);
        atom_setfloat(a + 1, lesson_timefraction(step_stop(x), x->duration) * 200);
        object_method_typed(x->boxes[kRange], _sym_list, 2, a, nullptr);
    }
    // The icon's colour depends on the step: it is set again even when the
    // playing state did not change.
    x->shownplaying = -1;
    update_playicon(x);
    update_time(x);
}

// Gives show_step the signature a deferred call needs.
void show_step_deferred(t_lessonwindow *x, symbol *, long, atom *) { show_step(x); }

// ---- the movie ----

void movie_send(t_lessonwindow *x, const char *message, double arg = -1)
{
    object *movie = x->boxes[kMovie];
    if (!movie)
        return;
    // A negative arg stands for no argument, so positions sent this way must be 0 or more.
    if (arg >= 0) {
        atom a;
        atom_setfloat(&a, arg);
        object_method_typed(movie, S(message), 1, &a, nullptr);
    } else {
        object_method_typed(movie, S(message), 0, nullptr, nullptr);
    }
}

void poll(t_lessonwindow *x)
{
    char playing = 0;
    double position = 0, ms = 0;
    if (x->boxes[kMovie])
        object_method(x->boxes[kMovie], S("getplaystate"), &playing, &position, &ms);
    // The movie reports its position as a fraction of its length; at 0.25 of 20000 ms the time is
    // 5000.
    x->time = position * x->duration;
    // Replaces whatever press_play or scrub put here in advance, so the movie's own state wins.
    x->playing = playing ? 1 : 0;
    update_playicon(x);
    update_time(x);
}

// p is a fraction of the duration. The step lying at that time becomes the current one; if there
// is none, neither step nor movie changes.
void seek(t_lessonwindow *x, double p)
{
    const long k = lesson_stepat(x->lesson, x->duration * p, x->duration);
    if (k < 0)
        return;
    x->step = k;
    movie_send(x, "pos", p);
    // With a movie the time is left to the next poll, which reads it back from the movie.
    if (!x->boxes[kMovie])
        x->time = x->duration * p;
    show_step(x);
}

// Goes to the start of the current step, so x->step must be set before the call.
void goto_start(t_lessonwindow *x, bool resume)
{
    movie_send(x, "pos", lesson_timefraction(step_start(x), x->duration));
    if (!x->boxes[kMovie])
        x->time = step_start(x);
    // Sent after the position, or the movie would start to play from the old place.
    if (resume)
        movie_send(x, "resume");
}

// Acts while playing, once the step's stop is reached or the last 100 ms of the movie have begun.
// With autostop the movie pauses and the step stays, so the next press of Play goes on to the
// following one. Otherwise the movie is sought to the time it already has, which makes the step at
// that time the current one.
void check_end(t_lessonwindow *x)
{
    if (!x->playing)
        return;
    if (x->time < step_stop(x) && x->time <= x->duration - 100)
        return;
    if (x->autostop && x->boxes[kMovie]) {
        movie_send(x, "pause");
        // Reads the state back after the pause, so that show_step draws the button for a stopped
        // movie.
        poll(x);
        show_step(x);
    } else {
        seek(x, lesson_timefraction(x->time, x->duration));
    }
}

// In this order, since check_end judges by the time and state that poll has just read.
void tick_main(t_lessonwindow *x)
{
    poll(x);
    check_end(x);
}

void tick_clock(t_lessonwindow *x)
{
    // A clock fires once, so each tick sets the next; this goes on until lessonwindow_free unsets
    // the clock.
    clock_fdelay(x->clock, 100);
    qelem_set(x->qelem);
}

// ---- what the user does ----

void next_step(t_lessonwindow *x, bool resume)
{
    if (is_last(x))
        return;
    x->step++;
    show_step(x);
    goto_start(x, resume);
}

// At a step's stop Play moves on and plays the next step; anywhere else, and at the last step, it
// switches between pause and play.
void press_play(t_lessonwindow *x)
{
    // Ends the introduction before show_step runs, so the popup changes from -1 to the step's own
    // number.
    x->intro = 0;
    if (current(x) && x->time >= step_stop(x) && !is_last(x)) {
        next_step(x, true);
        poll(x);
        return;
    }
    const bool was = x->playing;
    // Set ahead of the movie's answer so that show_step already draws the new icon; the next poll
    // corrects it if the movie did not follow.
    x->playing = was ? 0 : 1;
    movie_send(x, was ? "pause" : "resume");
    show_step(x);
}

// Within the first quarter of a step this goes to the step before, later it returns to the step's
// own start. For a step from 4000 to 8000 the border is 5000: at 5500 the step restarts, at 4800
// the previous one is taken. At the first step the early case does nothing.
void press_prev(t_lessonwindow *x)
{
    const t_lessonstep *s = current(x);
    if (!s)
        return;
    if (x->time - 0.25 * (step_stop(x) - s->start) > s->start) {
        show_step(x);
        goto_start(x, false);
    } else if (x->step > 0) {
        x->step--;
        show_step(x);
        goto_start(x, false);
    }
    poll(x);
}

// Plays the current step again from its start; lessonwindow_replay does the same for the whole
// movie.
void press_replay(t_lessonwindow *x)
{
    show_step(x);
    goto_start(x, true);
    poll(x);
}

// Runs for the mouse down, each drag and the mouse up on the scrubber, and seeks every time to the
// scrubber's value.
void scrub(t_lessonwindow *x, symbol *event)
{
    double value = 0;
    object_method(x->boxes[kScrubber], S("getvalue"), &value);
    if (event == _sym_mousedown) {
        // Must be noted before playing is cleared below; the mouse up uses it to decide whether to
        // resume.
        x->wasplaying = x->playing;
        movie_send(x, "pause");
        x->playing = 0;
    }
    seek(x, value);
    if (event == _sym_mouseup && x->wasplaying)
        movie_send(x, "resume");
    poll(x);
}

// ---- messages ----

void lessonwindow_release(t_lessonwindow *x)
{
    // Detached first, so that no further notice of this patcher comes to a window being freed.
    if (x->ownerpatcher)
        object_detach_byptr(x, x->ownerpatcher);
    if (x->lesson) {
        // Cleared before the notice goes out, so that those who hear of the change find the lesson
        // closed.
        x->lesson->patcher = x->lesson->view = x->lesson->window = nullptr;
        object_notify(headmaster_get(), S("lesson_status_changed"), x->lesson);
    }
    x->ownerpatcher = x->ownerview = nullptr;
    object_free(x);
}

void *lessonwindow_notify(t_lessonwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The owner patcher's own going comes without data; with data it tells
    // of a box of it that goes (one the user retypes or deletes).
    if (msg == _sym_free && sender == x->ownerpatcher && !data) {
        // x is gone after this call; the branches must stay exclusive so that nothing below reads
        // it.
        lessonwindow_release(x);
    } else if (msg == _sym_free && sender == x->popup) {
        // The popup is already being freed, so the pointer is dropped without a release, which
        // would free it twice.
        x->popup = nullptr;
    } else if (msg == _sym_free && sender == x->patcher) {
        // The view and the boxes belong to this patcher, so all pointers to them are dropped
        // together.
        x->patcher = x->view = nullptr;
        std::fill(std::begin(x->boxes), std::end(x->boxes), nullptr);
    } else if (msg == _sym_free && sender == x->view) {
        x->view = nullptr;
    } else if (msg == _sym_attr_modified && sender == x->view && data) {
        symbol *name = (symbol *)object_method(data, _sym_getname);
        if (name == _sym_rect || name == _sym_visible)
            layout(x);
    } else if (sender == x->boxes[kScrubber] &&
               (msg == _sym_mousedown || msg == _sym_mousedrag || msg == _sym_mouseup)) {
        scrub(x, msg);
    } else if (msg == _sym_mouseup) {
        // The buttons act when the mouse is released; the scrubber's mouse up was taken by the
        // branch above.
        if (sender == x->boxes[kPlay])
            press_play(x);
        else if (sender == x->boxes[kNext])
            next_step(x, false), poll(x);
        else if (sender == x->boxes[kPrev])
            press_prev(x);
        else if (sender == x->boxes[kReplay])
            press_replay(x);
    }
    return nullptr;
}

// Replaces any earlier view. An embedded view, meant for the owner's drawer, gets a second
// argument; a view of the patcher's own window gets the patcher alone.
void lessonwindow_makepatcherview(t_lessonwindow *x, long embedded)
{
    lesson_release(&x->ob, &x->view);
    atom a[2];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, _sym_nothing);
    x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, embedded ? 2 : 1, a);
    if (!x->view)
        return;
    // Attached for the view's rect and visible changes, which call layout, and for its "free"
    // notice.
    object_attach_byptr_register(x, x->view, _sym_nobox);
    object_attr_setobj(x->view, _sym_owner, &x->ob);
}

// Reports 1 for whatever command is asked about.
long lessonwindow_updatecommand(t_lessonwindow *, symbol *, long *) { return 1; }

// Answers for the "lessonbrowser" command only; for others *out is left as it was.
void lessonwindow_caption(t_lessonwindow *, symbol *command, long state, symbol **out)
{
    if (out && command == S("lessonbrowser"))
        *out = gensym(str_tr(state ? "Hide Lesson" : "Show Lesson"));
}

// Tells the command layer the new state too, so that what it shows for "autostop" agrees with the
// window.
void lessonwindow_autostop(t_lessonwindow *x)
{
    x->autostop = x->autostop ? 0 : 1;
    layer_command_setstate(S("autostop"), x->autostop);
}

// Opens the lesson's end patcher by name; a lesson without one does nothing.
void lessonwindow_showanswer(t_lessonwindow *x)
{
    if (!x->lesson || !x->lesson->endpatcher)
        return;
    atom args[10];
    short argc = 0;
    crosshatch(&argc, args);
    nameload_unique(x->lesson->endpatcher->name, argc, args, 1, 1);
}

// Serves both the queue element and the "poll" message, so a tick can also be made by hand without
// waiting for the clock.
void lessonwindow_qtask(t_lessonwindow *x) { tick_main(x); }

object *lessonwindow_getbox(t_lessonwindow *x, const char *role)
{
    for (int r = 0; role && r < kRoles; ++r)
        if (std::strcmp(kRoleNames[r], role) == 0)
            return x->boxes[r];
    return nullptr;
}

// Writes through all four pointers unchecked, so none may be null. The popup handed out stays the
// window's own.
void lessonwindow_getstate(t_lessonwindow *x, long *step, double *time, double *duration,
                           object **popup)
{
    *step = x->step;
    *time = x->time;
    *duration = x->duration;
    *popup = x->popup;
}

// The completion panel's Replay: the movie from its beginning.
void lessonwindow_replay(t_lessonwindow *x)
{
    // Selects the step at time 0; goto_start then moves to that step's start and plays.
    seek(x, 0);
    goto_start(x, true);
    poll(x);
}

// Also runs for a window that lessonwindow_new gave up half made, so each field may still be null.
void lessonwindow_free(t_lessonwindow *x)
{
    lesson_release(&x->ob, &x->popup);
    // The clock goes before the queue element, because tick_clock sets that element.
    if (x->clock) {
        clock_unset(x->clock);
        clock_free(x->clock);
    }
    if (x->qelem)
        qelem_free(x->qelem);
    // The view goes before the patcher it shows.
    lesson_release(&x->ob, &x->view);
    lesson_release(&x->ob, &x->patcher);
}

// Needs the boxes to exist. It finds the duration, resets what was shown and leaves the first full
// display to a deferred call.
void start(t_lessonwindow *x)
{
    // The first tick only queues a poll for the main thread, so it does not run in the middle of
    // this function.
    clock_fdelay(x->clock, 0);
    x->duration = 100;
    if (object *movie = x->boxes[kMovie]) {
        // The method returns a double, which object_method cannot hand back, so the function is
        // fetched and called with its true type.
        auto fn = reinterpret_cast<double (*)(object *)>(reinterpret_cast<void (*)()>(
            object_method_direct_getmethod(movie, S("getdurationms"))));
        const double d = fn ? fn(movie) : 0;
        // A movie that did not open plays like none.
        if (d > 0)
            x->duration = d;
    }
    // Both reset so that the poll below sets icon and time whatever they were.
    x->shownplaying = -1;
    x->showntime = -1;
    t_lesson *l = x->lesson;
    // A negative stop of the last step means that it runs to the end. It is written into the
    // lesson itself: with a duration of 30000 the stop becomes 29999.
    if (l && l->stepcount > 0 && l->steps[l->stepcount - 1].stop < 0)
        l->steps[l->stepcount - 1].stop = x->duration - 1;
    poll(x);
    set_text(x->boxes[kHeadline], l ? l->description : "");
    remap(x->boxes[kReplay], false, "patcherbrowser_results_textcolor");
    // Colours the black parts, the button's background; the white parts are left to
    // update_playcolour.
    remap(x->boxes[kPlay], false, "lesson_button_background");
    x->step = 0;
    // Runs from the low priority queue, so the popup is made after lessonwindow_new has returned.
    defer_low(x, as_method(show_step_deferred), nullptr, 0, nullptr);
}

}  // namespace

void lesson_release(object *owner, object **field)
{
    object *o = *field;
    if (!o)
        return;
    *field = nullptr;
    // Detached before it is freed, so the owner is not told of an end it has caused itself.
    object_detach_byptr(owner, o);
    object_free(o);
}

void lesson_settext(object *box, const char *text)
{
    // The text goes in as it stands: a "set" with one symbol would show a
    // text with spaces in quotes.
    auto *field = box ? (t_textfield *)jbox_get_textfield(box) : nullptr;
    if (!field)
        return;
    textfield_settext(field, text ? text : "");
    // The text went directly into the field, so the box has to be redrawn by hand.
    jbox_redraw((t_jbox *)box);
}

void lesson_setrect(object *box, double x, double y, double w, double h)
{
    if (!box)
        return;
    const double r[4] = {x, y, w, h};
    object_attr_setdouble_array(box, _sym_patching_rect, 4, r);
}

const char *lesson_systemfont()
{
    symbol *s = preferences_defaultsystemfontname();
    // An empty name counts as none, as a font cannot be made from it.
    return s && *s->name ? s->name : "Arial";
}

t_jrgba lesson_colour(const char *name)
{
    juce::Colour c;
    if (!jcolor_getjucecolor(gensym(name), c))
        return {0.9, 0.9, 0.9, 1};
    return {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
}

juce::Colour lesson_jucecolour(const char *name)
{
    const t_jrgba c = lesson_colour(name);
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

juce::Font lesson_jucefont(float size, bool bold)
{
    return juce::Font(lesson_systemfont(), size, bold ? juce::Font::bold : juce::Font::plain);
}

// Repeated calls do nothing. The class has no constructor function: lessonwindow_new allocates the
// object and fills it itself.
void lessonwindow_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("lessonwindow", nullptr, as_method(lessonwindow_free),
                            sizeof(t_lessonwindow), nullptr, 0);
    class_addmethod(c, as_method(lessonwindow_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonwindow_makepatcherview), "makepatcherview", ATOM_LONG, 0);
    class_addmethod(c, as_method(lessonwindow_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonwindow_caption), "caption", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonwindow_autostop), "autostop", 0);
    class_addmethod(c, as_method(lessonwindow_showanswer), "showanswer", 0);
    class_addmethod(c, as_method(lessonwindow_qtask), "poll", 0);
    class_addmethod(c, as_method(lessonwindow_replay), "replay", 0);
    class_addmethod(c, as_method(lessonwindow_getbox), "getbox", ATOM_CANT, 0);
    class_addmethod(c, as_method(lessonwindow_getstate), "getstate", ATOM_CANT, 0);
    // Plain attributes on the struct's fields, read and written without a getter or setter.
    const struct {
        const char *name;
        symbol *type;
        long offset;
    } attrs[] = {{"view", _sym_object, (long)offsetof(t_lessonwindow, view)},
                 {"ownerpatcherview", _sym_object, (long)offsetof(t_lessonwindow, ownerview)},
                 {"drawerviewname", _sym_symbol, (long)offsetof(t_lessonwindow, drawerviewname)}};
    for (const auto &a : attrs)
        class_addattr(c, (object *)attr_offset_new(a.name, a.type, 0, nullptr, nullptr, a.offset));
    class_register(_sym_nobox, c);
    g_class = c;
    // Registered here so that make_patcher can create a "scrubber" box and show_step a popup.
    scrubber_initclass();
    lessondesc_initclass();
}

// Order matters: boxes first, then the view that shows them, then layout, then start, which reads
// the movie box. The lesson is kept by pointer and must outlive the window or its notices.
object *lessonwindow_new(t_lesson *lesson, object *ownerview)
{
    lessonwindow_initclass();
    // Fields not set below, such as step, popup and boxes, are relied on to start as zero.
    auto *x = (t_lessonwindow *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->lesson = lesson;
    // The same rectangle as the patcher's @defrect, so layout has a size to work with before a
    // view reports one.
    const double r[4] = {600, 100, 250, 600};
    std::copy(r, r + 4, x->rect);
    x->autostop = 1;
    x->shownplaying = -1;
    x->showntime = -1;
    x->intro = 1;
    x->drawerviewname = gensym(str_tr("Lesson"));
    x->clock = clock_new(x, as_method(tick_clock));
    x->qelem = qelem_new(x, as_method(lessonwindow_qtask));
    x->ownerview = ownerview;
    x->ownerpatcher = ownerview ? patcherview_get_patcher(ownerview) : nullptr;
    // Brings the owner patcher's "free" notice, on which the window closes itself.
    if (x->ownerpatcher)
        object_attach_byptr_register(x, x->ownerpatcher, _sym_nobox);
    if (!make_patcher(x)) {
        // Frees through lessonwindow_free, which takes back the clock and queue element made
        // above.
        object_free(x);
        return nullptr;
    }
    if (ownerview) {
        // The view shows in the owner window's drawer; an owner view
        // without a window (no display) has none to show it in.
        void *frame = nullptr;
        object_method(ownerview, S("getframecomponent"), &frame);
        if (frame) {
            lessonwindow_makepatcherview(x, 1);
            object_method(ownerview, _sym_getholder, &x->holder);
            object_method(ownerview, S("opendrawerwithpatcherview"), x->view);
        }
        // Directs the owner view's caption questions to lessonwindow_caption.
        object_attr_setobj(ownerview, S("captionowner"), &x->ob);
    } else {
        // Without an owner view the lesson opens in a window of its own.
        lessonwindow_makepatcherview(x, 0);
        object_method(x->patcher, _sym_vis);
    }
    layout(x);
    start(x);
    return &x->ob;
}
