// Layer jpatcherlib/shell; uses: kernel, widgets.
// The console window: a desktop window listing the console's rows, one line
// each, the posting object's name before the text, coloured by kind (post,
// error, warning, internal error). It follows the rows as the post queue
// drains. One for the program, made when first shown. Main thread.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KivConsoleWindow : public juce::DocumentWindow, private juce::ListBoxModel
{
public:
    KivConsoleWindow();
    ~KivConsoleWindow() override;

    // Opens the console (its queue first) and brings the window to the front;
    // without a display it says so on the console.
    static void show();
    static KivConsoleWindow *getInstance();
    static void shutdown();

    // New or longer rows: the list is read again and the last row shown.
    void rowsChanged();
    juce::ListBox &getList() { return list; }

    void closeButtonPressed() override;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                          bool selected) override;

    juce::ListBox list;
};
