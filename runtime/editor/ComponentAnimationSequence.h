// Layer runtime/editor. ComponentAnimationSequence: the run-only patcher
// window's bar animation, a list of steps that the desktop's component
// animator runs one after another (the order lives in animseq, the moves in
// the toolkit). It broadcasts a change when the sequence ends or is stopped.
// Owned by the frame's window bars; main thread only.

#pragma once

#include "kiv/runedit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ComponentAnimationSequence : public juce::ChangeBroadcaster, private juce::ChangeListener
{
public:
    ComponentAnimationSequence();
    ~ComponentAnimationSequence() override;

    void addAnimationStep(juce::Component *c, juce::Rectangle<int> destination, float alpha,
                          int milliseconds, bool useProxy, double startSpeed, double endSpeed);
    // Does nothing without steps.
    void startAnimating();
    void stopAnimating();
    // Stops and forgets every step.
    void clear();
    bool isAnimating() const { return animseq_isanimating(sequence) != 0; }
    // Where the last step takes its component; empty without steps.
    juce::Rectangle<int> getComponentDestination() const;

private:
    static void animate(void *self, const t_animstep *step);
    static void ended(void *self);
    void changeListenerCallback(juce::ChangeBroadcaster *) override;

    t_animseq *sequence;
    // The steps' components by step index (a step holds its index): a
    // component may go while its turn has not come.
    std::vector<juce::Component::SafePointer<juce::Component>> components;
    juce::Component::SafePointer<juce::Component> current;

    JUCE_DECLARE_NON_COPYABLE(ComponentAnimationSequence)
};
