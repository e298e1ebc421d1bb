// A sequence of component animation steps, run one after another: the run-
// only patcher window grows and shrinks through it when a bar is shown or
// hidden. The sequence only orders the steps; the toolkit's animator moves
// each component and tells the sequence (animseq_stepdone) when it is done.
// Main thread.

#include "kiv/runedit.h"

#include <vector>

struct _animseq {
    void (*animate)(void *ctx, const t_animstep *step);
    void (*changed)(void *ctx);
    void *ctx;
    std::vector<t_animstep> steps;
    size_t next = 0;
    bool animating = false;
};

namespace {

void finish(t_animseq *s)
{
    s->animating = false;
    if (s->changed)
        s->changed(s->ctx);
}

void start_next(t_animseq *s)
{
    if (!s->animating)
        return;
    if (s->next >= s->steps.size()) {
        finish(s);
        return;
    }
    const t_animstep &step = s->steps[s->next++];
    if (s->animate)
        s->animate(s->ctx, &step);
}

}  // namespace

KIV_EXPORT t_animseq *animseq_new(void (*animate)(void *ctx, const t_animstep *step),
                                  void (*changed)(void *ctx), void *ctx)
{
    t_animseq *s = new t_animseq;
    s->animate = animate;
    s->changed = changed;
    s->ctx = ctx;
    return s;
}

KIV_EXPORT void animseq_free(t_animseq *s) { delete s; }

KIV_EXPORT void animseq_addstep(t_animseq *s, const t_animstep *step)
{
    if (s && step)
        s->steps.push_back(*step);
}

KIV_EXPORT void animseq_start(t_animseq *s)
{
    if (!s || s->steps.empty())
        return;
    s->animating = true;
    s->next = 0;
    start_next(s);
}

KIV_EXPORT void animseq_stepdone(t_animseq *s)
{
    if (s)
        start_next(s);
}

KIV_EXPORT void animseq_stop(t_animseq *s)
{
    if (s && s->animating)
        finish(s);
}

KIV_EXPORT void animseq_clear(t_animseq *s)
{
    if (!s)
        return;
    animseq_stop(s);
    s->steps.clear();
    s->next = 0;
}

KIV_EXPORT long animseq_isanimating(const t_animseq *s) { return s && s->animating ? 1 : 0; }

KIV_EXPORT void animseq_destination(const t_animseq *s, t_rect *r)
{
    *r = s && !s->steps.empty() ? s->steps.back().dest : t_rect{0, 0, 0, 0};
}

KIV_EXPORT void windowbar_bounds(const t_rect *start, long top, long show, double height, t_rect *r)
{
    double d = show ? height : -height;
    *r = *start;
    // A bar at the top grows the window upwards so that the content keeps
    // its place on screen; one at the foot grows it downwards.
    if (top)
        r->y -= d;
    r->height += d;
}
