// The run-only window bars' animation sequence (see
// ComponentAnimationSequence.h).

#include "runtime/editor/ComponentAnimationSequence.h"

#include <cstdint>

// Runs queued component moves one at a time by joining two parts: animseq keeps the order and
// calls back into animate, which hands the move to the desktop animator. The animator's change
// messages arrive in changeListenerCallback, which reports the step done and so brings on the next
// animate call. When the steps run out or the sequence is stopped, ended broadcasts to this
// object's own listeners. The step list and the components vector must stay in step, since a step
// finds its component by index.
ComponentAnimationSequence::ComponentAnimationSequence()
    : sequence(animseq_new(&ComponentAnimationSequence::animate, &ComponentAnimationSequence::ended,
                           this))
{
    juce::Desktop::getInstance().getAnimator().addChangeListener(this);
}

ComponentAnimationSequence::~ComponentAnimationSequence()
{
    juce::Desktop::getInstance().getAnimator().removeChangeListener(this);
    animseq_free(sequence);
}

void ComponentAnimationSequence::addAnimationStep(juce::Component *c,
                                                  juce::Rectangle<int> destination, float alpha,
                                                  int milliseconds, bool useProxy,
                                                  double startSpeed, double endSpeed)
{
    t_animstep step{};
    // The index is taken before the component is appended, so the third step stores 2 and finds
    // components[2].
    step.component = (void *)(intptr_t)components.size();
    step.dest = {double(destination.getX()), double(destination.getY()),
                 double(destination.getWidth()), double(destination.getHeight())};
    step.alpha = alpha;
    step.ms = milliseconds;
    step.proxy = useProxy;
    step.startspeed = startSpeed;
    step.endspeed = endSpeed;
    components.emplace_back(c);
    animseq_addstep(sequence, &step);
}

void ComponentAnimationSequence::startAnimating() { animseq_start(sequence); }

void ComponentAnimationSequence::stopAnimating() { animseq_stop(sequence); }

void ComponentAnimationSequence::clear()
{
    // Clearing a running sequence stops it first, which calls ended and queues a change message.
    // That message arrives later, when new steps may already be running, so listeners have to
    // check isAnimating.
    animseq_clear(sequence);
    components.clear();
    current = nullptr;
}

juce::Rectangle<int> ComponentAnimationSequence::getComponentDestination() const
{
    t_rect r{};
    animseq_destination(sequence, &r);
    return {(int)r.x, (int)r.y, (int)r.width, (int)r.height};
}

void ComponentAnimationSequence::animate(void *self, const t_animstep *step)
{
    auto *s = static_cast<ComponentAnimationSequence *>(self);
    const auto index = (size_t)(intptr_t)step->component;
    s->current = index < s->components.size() ? s->components[index] : nullptr;
    // Reporting the step done calls animate again for the next step from inside this call; if this
    // was the last step, ended runs instead.
    if (!s->current) {
        // Its component went before its turn: on to the next step.
        animseq_stepdone(s->sequence);
        return;
    }
    const juce::Rectangle<int> to{(int)step->dest.x, (int)step->dest.y, (int)step->dest.width,
                                  (int)step->dest.height};
    juce::Desktop::getInstance().getAnimator().animateComponent(
        s->current.getComponent(), to, (float)step->alpha, (int)step->ms, step->proxy != 0,
        step->startspeed, step->endspeed);
}

void ComponentAnimationSequence::ended(void *self)
{
    auto *s = static_cast<ComponentAnimationSequence *>(self);
    s->current = nullptr;
    s->sendChangeMessage();
}

void ComponentAnimationSequence::changeListenerCallback(juce::ChangeBroadcaster *)
{
    if (!isAnimating())
        return;
    // The desktop animator is shared, so its message may concern another component; the sequence
    // moves on only when its own component has stopped moving or has been deleted.
    if (!current || !juce::Desktop::getInstance().getAnimator().isAnimating(current))
        animseq_stepdone(sequence);
}
