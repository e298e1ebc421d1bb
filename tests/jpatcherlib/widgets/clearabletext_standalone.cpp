// The clearable text field: where its editor sits between the icon and the
// clear button, and the clear button that shows with text and empties the
// field on a press and release inside it; a field leaves the desktop's
// pointer poll at rest.

#include "jpatcherlib/widgets/ClearableTextEditor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

juce::MouseEvent at(juce::Component *c, float x, float y)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, c, c, juce::Time(), {x, y}, juce::Time(), 1,
                            false);
}

TEST(ClearableText, TheEditorSitsBetweenTheIconAndTheClearButton)
{
    struct Case {
        int width;
        bool icon, clear;
        int x, editorWidth;
    } cases[] = {{200, false, false, 0, 200}, {200, true, false, 18, 182},
                 {200, false, true, 0, 182},  {200, true, true, 18, 164},
                 {10, true, true, 10, 0},     {25, true, true, 18, 0}};
    for (const Case &c : cases) {
        ClearableTextEditor field;
        field.setShowsSearchIcon(c.icon);
        field.setShowsClearButton(c.clear);
        field.setSize(c.width, 22);
        EXPECT_EQ(field.getTextEditor().getX(), c.x) << c.width << c.icon << c.clear;
        EXPECT_EQ(field.getTextEditor().getWidth(), c.editorWidth) << c.width << c.icon << c.clear;
    }
}

// The editor tells its listeners of a change through the message queue:
// serve the queue until the answer comes (a bounded number of rounds).
bool eventually(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    return condition();
}

TEST(ClearableText, TheClearButtonShowsWithTextAndEmptiesTheField)
{
    ClearableTextEditor field;
    field.setShowsClearButton(true);
    field.setSize(200, 22);
    EXPECT_FALSE(field.isClearButtonShown());
    field.getTextEditor().setText("m", true);
    EXPECT_TRUE(eventually([&] { return field.isClearButtonShown(); }));
    field.mouseDown(at(&field, 188, 11));
    field.mouseUp(at(&field, 100, 11));
    EXPECT_EQ(field.getTextEditor().getText(), "m") << "released outside the button";
    field.mouseDown(at(&field, 188, 11));
    field.mouseUp(at(&field, 186, 12));
    EXPECT_EQ(field.getTextEditor().getText(), "");
    EXPECT_TRUE(eventually([&] { return !field.isClearButtonShown(); }));
}

// The desktop polls the pointer while any desktop-wide mouse listener is
// registered; the toolkit's editor registers one of its own.
bool desktopPollsThePointer()
{
    // The desktop's timer is a private base: a C-style cast reaches it.
    return ((juce::Timer &)juce::Desktop::getInstance()).isTimerRunning();
}

TEST(ClearableText, AFieldLeavesTheDesktopsPointerPollAtRest)
{
    ASSERT_FALSE(desktopPollsThePointer());
    {
        juce::TextEditor plain;
        EXPECT_TRUE(desktopPollsThePointer()) << "the toolkit's editor alone polls";
        stopDesktopMouseWatch(plain);
        EXPECT_FALSE(desktopPollsThePointer());
    }
    ClearableTextEditor field, unfocused(true);
    EXPECT_FALSE(desktopPollsThePointer());
    // Other desktop-wide listeners still start the poll.
    struct Listener : juce::MouseListener {
    } other;
    juce::Desktop::getInstance().addGlobalMouseListener(&other);
    EXPECT_TRUE(desktopPollsThePointer());
    juce::Desktop::getInstance().removeGlobalMouseListener(&other);
    EXPECT_FALSE(desktopPollsThePointer());
}

}  // namespace
