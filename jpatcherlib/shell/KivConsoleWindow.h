// Layer jpatcherlib/shell; uses: kernel, graphics, widgets.
// The console window: a desktop window listing the console's rows, one line
// each, the posting object's name (bold, then a bullet) before the text,
// coloured by kind (post, error, warning, internal error). It follows the
// rows as the post queue drains. Its commands copy, cut and remove the
// selected rows, select all, show only errors, reveal the row's object in
// its patcher (also on a double-click), open the inspector for it, clear the
// console and save the listed rows as text. One for the program, made when
// first shown; a panel of the same list can also sit in a sidebar drawer.
// Main thread.

#pragma once

#include "kiv/console.h"
#include "kiv/consolewindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// The console's rows as a list: the window's content, and the console's
// view in a patcher window's sidebar drawer. Every panel follows the rows.
class KivConsolePanel : public juce::Component, private juce::ListBoxModel
{
public:
    KivConsolePanel();
    ~KivConsolePanel() override;

    // New or longer rows: the listed rows are read again and the last shown.
    void rowsChanged();
    // Every panel there is, after a change of the rows or of the font.
    static void allRowsChanged();
    static void allFontChanged();
    juce::ListBox &getList() { return list; }

    // The commands, by name: -1 when unknown or not enabled now.
    long runCommand(const std::string &name);
    long commandEnabled(const std::string &name);

    // The listed rows: indices into the console's rows.
    const std::vector<long> &listed() const { return shown; }
    long saveTo(const char *name, short path);

    void resized() override { list.setBounds(getLocalBounds()); }
    bool keyPressed(const juce::KeyPress &key) override;

private:
    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                          bool selected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent &) override;
    void deleteKeyPressed(int lastRowSelected) override;
    juce::String getTooltipForRow(int row) override;
    // Also told of the mouse over the list, for the hovered name.
    void mouseMove(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;

    std::vector<long> selectedRows() const;
    std::string selectedText() const;
    void relist();
    bool getListedRow(int index, t_console_row &row) const;
    void reveal(bool inspect);

    juce::ListBox list;
    std::vector<long> shown;  // the rows listed, in posting order
    bool errorsonly = false;
    int hovered = -1;              // the listed row whose name is under the mouse
    std::vector<int> prefixwidth;  // painted name widths, by listed row
};

class KivConsoleWindow : public juce::DocumentWindow
{
public:
    KivConsoleWindow();
    ~KivConsoleWindow() override;

    // Opens the console (its queue first) and brings the window to the front;
    // without a display it says so on the console.
    static void show();
    static KivConsoleWindow *getInstance();
    static void shutdown();
    // The console's preferences: its place, its font name and size.
    static void definePreferences();
    // A name (null or empty keeps it) and a size (not above 0 keeps it).
    static void setFont(const char *name, double size);
    // The width and shown state a named column ("object", "message") keeps
    // for the next window; false for no such column.
    static bool getColumn(const char *name, int &width, bool &visible);
    // Also kept inside the display's work area when it would miss it.
    void placeAt(juce::Rectangle<int> r);

    void rowsChanged() { panel.rowsChanged(); }
    juce::ListBox &getList() { return panel.getList(); }
    long runCommand(const std::string &name) { return panel.runCommand(name); }
    long commandEnabled(const std::string &name) { return panel.commandEnabled(name); }
    const std::vector<long> &listed() const { return panel.listed(); }
    long saveTo(const char *name, short path) { return panel.saveTo(name, path); }

    void closeButtonPressed() override;
    // The menus' keys the panel leaves (Ctrl+N, Ctrl+Q ...) run their commands.
    bool keyPressed(const juce::KeyPress &key) override;

private:
    KivConsolePanel panel;
};

// A patcher view for a sidebar drawer whose component is a console panel
// (the view's owner answers "getcomponent" with it); null without a display.
object *jkivwindow_makeview(symbol *name, long indrawer);
