// The console window (see KivConsoleWindow.h). The rows stay with the post
// queue; the window keeps only which of them it lists (all, or all but the
// posts while only errors are shown) and reads them when it paints, so it
// holds no copy of their text.

#include "jpatcherlib/shell/KivConsoleWindow.h"
#include "jpatcherlib/shell/KivMenuModel.h"

#include "core/internal/files.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/look/DynamicScrollBarManager.h"
#include "jpatcherlib/shell/jwind.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/interface.h"
#include "kiv/method.h"
#include "kiv/jdialog.h"
#include "kiv/path.h"
#include "kiv/preferences.h"
#include "kiv/attribute_access.h"
#include "kiv/object.h"
#include "core/internal/callcast.h"
#include "kiv/reveal.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

std::unique_ptr<KivConsoleWindow> g_console;

constexpr float kDarker = 0.12f;  // alternate rows are this much darker
const juce::String kBullet = juce::String::fromUTF8("  \xe2\x80\xa2  ");

// The row colours, each looked up once by its interface name; the values
// beside the names serve when the interface definition has none.
struct Colours {
    juce::Colour row1, row2, errorbackground, warningtext, bugtext, selection, posttext, objecttext,
        linktext, errortext;
};

juce::Colour named(const char *name, juce::Colour fallback)
{
    juce::Colour c = fallback;
    jcolor_getjucecolor(gensym(name), c);
    return c;
}

const Colours &colours()
{
    static const Colours c = {
        named("inspector_background", juce::Colours::white),
        named("refbar_stripe2", juce::Colour(0xfff2f2f2)),
        named("kivwindow_errorbackground", juce::Colour(0xffffd6d6)),
        named("kivwindow_warningtext", juce::Colour(0xffb05a00)),
        named("kivwindow_bugtext", juce::Colour(0xff6a1b9a)),
        named("kivwindow_selection_background", juce::Colour(0xffb8d4f0)),
        named("kivwindow_posttext", juce::Colours::black),
        named("kivwindow_postobject", juce::Colour(0xff606060)),
        named("toolbar_enabled_on", juce::Colour(0xff1f6fd0)),
        named("kivwindow_errortext", juce::Colour(0xff8a0000)),
    };
    return c;
}

// The console's font and where its window stands: process-wide, so they
// hold before the window is first made and after it goes. They are
// preferences, read at start-up and written when they change.
std::string g_fontname = "Arial";
double g_fontsize = 12.0;
juce::Rectangle<int> g_rect(730, 100, 575, 480);
constexpr int kMinimumSide = 100;

// The toolkit does not substitute faces: without the named face the text
// would fall back to a face that has no bold, so the face made to Arial's
// measures stands in for it.
juce::Font console_font(bool bold)
{
    static const juce::StringArray faces = juce::Font::findAllTypefaceNames();
    juce::String face = juce::String::fromUTF8(g_fontname.c_str());
    if (!faces.contains(face))
        face = "Liberation Sans";
    return juce::Font(face, (float)g_fontsize, bold ? juce::Font::bold : juce::Font::plain);
}

int row_height() { return (int)(console_font(false).getHeight() * 1.5f); }

std::string row_text(const t_console_row &row)
{
    return row.source[0] ? std::string(row.source) + ": " + row.text : std::string(row.text);
}

// The panels shown now: the window's and those in drawers. The console has
// one rows listener, which tells them all.
std::vector<KivConsolePanel *> &panels()
{
    static std::vector<KivConsolePanel *> all;
    return all;
}

void rows_changed(void *) { KivConsolePanel::allRowsChanged(); }

// Only a change is written, so showing an already-shown console saves nothing.
void set_atstartup(long on)
{
    if (preferences_getchar("kivatstartup") != on)
        preferences_setchar("kivatstartup", on);
}

long fill(long *count, atom **atoms, long n)
{
    char alloc = 0;
    return atom_alloc_array(n, count, atoms, &alloc) == 0 && *count >= n ? 0 : KIV_ERR_OUT_OF_MEM;
}

void rect_atoms(juce::Rectangle<int> r, atom *a)
{
    atom_setfloat(a, r.getX());
    atom_setfloat(a + 1, r.getY());
    atom_setfloat(a + 2, r.getWidth());
    atom_setfloat(a + 3, r.getHeight());
}

// Where the console stands: the window's own place while it is shown.
long rect_get(void *, void *, long *count, atom **atoms)
{
    if (fill(count, atoms, 4) != 0)
        return KIV_ERR_OUT_OF_MEM;
    rect_atoms(g_console && g_console->isVisible() ? g_console->getBounds() : g_rect, *atoms);
    *count = 4;
    return 0;
}

// A window smaller than this could not show a row or be grabbed again.
long rect_set(void *, void *, long count, atom *atoms)
{
    if (count < 4 || !atoms)
        return KIV_ERR_GENERIC;
    g_rect = juce::Rectangle<int>((int)atom_getfloat(atoms), (int)atom_getfloat(atoms + 1),
                                  std::max(kMinimumSide, (int)atom_getfloat(atoms + 2)),
                                  std::max(kMinimumSide, (int)atom_getfloat(atoms + 3)));
    if (g_console)
        g_console->placeAt(g_rect);
    return 0;
}

long fontname_get(void *, void *, long *count, atom **atoms)
{
    if (fill(count, atoms, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*atoms, gensym(g_fontname.c_str()));
    *count = 1;
    return 0;
}

long fontname_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms || atom_gettype(atoms) != ATOM_SYM)
        return KIV_ERR_GENERIC;
    KivConsoleWindow::setFont(atom_getsym(atoms)->name, -1);
    return 0;
}

long fontsize_get(void *, void *, long *count, atom **atoms)
{
    if (fill(count, atoms, 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    atom_setfloat(*atoms, g_fontsize);
    *count = 1;
    return 0;
}

long fontsize_set(void *, void *, long count, atom *atoms)
{
    if (count < 1 || !atoms)
        return KIV_ERR_GENERIC;
    KivConsoleWindow::setFont(nullptr, atom_getfloat(atoms));
    return 0;
}

void store_rect(juce::Rectangle<int> r)
{
    atom a[4];
    rect_atoms(r, a);
    preferences_setatoms("kivwindow_rect", 4, a);
}

// The console's columns: the posting object's name, hidden until the user
// shows it, and the message, whose cell also leads with the name. Their
// widths and visibility outlive the run in "kivwindow.kivpref", one entry
// a column: its width, 0 while it is hidden. The list has no header row,
// so the labels are only the columns' names for the user.
struct ConsoleColumn {
    const char *name, *label;
    int width, minimum, maximum;
    bool visible;
};
constexpr ConsoleColumn kColumns[] = {
    {"object", "Object", 50, 35, 500, false},
    {"message", "Message", 250, 35, 2000, true},
};
constexpr const char *kColumnsFile = "kivwindow.kivpref";

std::vector<ConsoleColumn> &columns()
{
    static std::vector<ConsoleColumn> c(std::begin(kColumns), std::end(kColumns));
    return c;
}

// What the file had, or what the window last showed when it was hidden;
// written at shutdown when there is one.
t_dictionary *g_widths = nullptr;

void restore_columns(t_dictionary *d)
{
    for (ConsoleColumn &c : columns()) {
        int64_t width = 0;
        if (!d || dictionary_getlong(d, gensym(c.name), &width) != 0)
            continue;
        c.visible = width != 0;
        if (width)
            c.width = (int)std::clamp<int64_t>(width, c.minimum, c.maximum);
    }
}

t_dictionary *save_columns()
{
    t_dictionary *d = dictionary_new();
    if (d)
        for (const ConsoleColumn &c : columns())
            dictionary_appendlong(d, gensym(c.name), c.visible ? c.width : 0);
    return d;
}

void replace_widths(t_dictionary *d)
{
    if (g_widths)
        object_free(g_widths);
    g_widths = d;
}

const ConsoleColumn *object_column()
{
    const ConsoleColumn &c = columns().front();
    return c.visible ? &c : nullptr;
}

// Where the message cell starts in a row.
int message_left() { return object_column() ? object_column()->width : 0; }

}  // namespace

KivConsolePanel::KivConsolePanel()
{
    list.setModel(this);
    list.setRowHeight(row_height());
    list.setColour(juce::ListBox::backgroundColourId, colours().row1);
    list.setMultipleSelectionEnabled(true);
    list.addMouseListener(this, true);
    attachDynamicScrollBars(*list.getViewport());
    addAndMakeVisible(list);
    setWantsKeyboardFocus(false);
    if (panels().empty())
        console_setrowslistener(rows_changed, nullptr);
    panels().push_back(this);
    relist();
    list.updateContent();
}

KivConsolePanel::~KivConsolePanel()
{
    std::erase(panels(), this);
    if (panels().empty())
        console_setrowslistener(nullptr, nullptr);
    list.removeMouseListener(this);
}

void KivConsolePanel::allRowsChanged()
{
    for (KivConsolePanel *p : panels())
        p->rowsChanged();
}

void KivConsolePanel::allFontChanged()
{
    for (KivConsolePanel *p : panels()) {
        p->list.setRowHeight(row_height());
        p->list.repaint();
    }
}

KivConsoleWindow::KivConsoleWindow()
    : juce::DocumentWindow("Kiv Console", juce::Colours::white, juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(false);
    setContentNonOwned(&panel, false);
    setResizable(true, false);
    placeAt(g_rect);
    t_dictionary *d = nullptr;
    if (preferences_readdictionary(kColumnsFile, &d) == 0 && d) {
        restore_columns(d);
        replace_widths(d);
    }
}

KivConsoleWindow::~KivConsoleWindow() { clearContentComponent(); }

void KivConsoleWindow::show()
{
    if (!jwind_canshow()) {
        post("kivwindow: there is no display; the console is standard output");
        return;
    }
    console_open();
    if (!g_console)
        g_console = std::make_unique<KivConsoleWindow>();
    console_drain();
    g_console->rowsChanged();
    g_console->setVisible(true);
    g_console->toFront(true);
    set_atstartup(1);
}

KivConsoleWindow *KivConsoleWindow::getInstance() { return g_console.get(); }

bool KivConsoleWindow::getColumn(const char *name, int &width, bool &visible)
{
    for (const ConsoleColumn &c : columns())
        if (name && !std::strcmp(c.name, name)) {
            width = c.width;
            visible = c.visible;
            return true;
        }
    return false;
}

// The place the window had is kept for the preferences written at exit,
// its columns for their own file.
void KivConsoleWindow::shutdown()
{
    // Still shown at the exit, the window goes as if hidden: what it shows
    // is what the next run shows.
    if (g_console && g_console->isVisible()) {
        g_rect = g_console->getBounds();
        replace_widths(save_columns());
    }
    g_console.reset();
    if (g_widths) {
        preferences_writedictionary(g_widths, kColumnsFile);
        replace_widths(nullptr);
    }
}

void KivConsoleWindow::placeAt(juce::Rectangle<int> r)
{
    // A place stored on a larger screen would leave the window out of reach.
    if (const auto *d = juce::Desktop::getInstance().getDisplays().getDisplayForRect(r))
        if (!d->userArea.intersects(r))
            r = r.constrainedWithin(d->userArea);
    setBounds(r);
}

void KivConsoleWindow::setFont(const char *name, double size)
{
    if (name && *name)
        g_fontname = name;
    if (size > 0)
        g_fontsize = size;
    KivConsolePanel::allFontChanged();
}

void KivConsoleWindow::definePreferences()
{
    preferences_define("kivwindow_rect", "atom", "Kiv Window Location", "rect", "Windows", 0,
                       as_method(rect_get), as_method(rect_set), 0);
    preferences_define("kivwindow_fontname", "symbol", "Kiv Window Font Name", "font", "Windows", 0,
                       as_method(fontname_get), as_method(fontname_set), 0);
    preferences_define("kivwindow_fontsize", "long", "Kiv Window Font Size", nullptr, "Windows", 0,
                       as_method(fontsize_get), as_method(fontsize_set), 0);
}

void KivConsolePanel::relist()
{
    shown.clear();
    long n = console_rowcount();
    t_console_row row;
    for (long i = 0; i < n; ++i)
        if (!errorsonly || (console_getrow(i, &row) == 0 && row.kind != CONSOLE_POST))
            shown.push_back(i);
    prefixwidth.assign(shown.size(), -1);
    hovered = -1;
}

void KivConsolePanel::rowsChanged()
{
    relist();
    list.updateContent();
    if (int n = getNumRows(); n > 0)
        list.scrollToEnsureRowIsOnscreen(n - 1);
    list.repaint();
}

// Hidden, the console is remembered where it stood, and it stays hidden at
// the next start-up unless it is the quit that closes it.
bool KivConsoleWindow::keyPressed(const juce::KeyPress &key)
{
    return KivMenuModel::processKey(key, nullptr) || juce::DocumentWindow::keyPressed(key);
}

void KivConsoleWindow::closeButtonPressed()
{
    store_rect(getBounds());
    replace_widths(save_columns());
    setVisible(false);
    object *kiv = _sym_kiv->thing;
    if (!kiv || !object_attr_getlong(kiv, _sym_quitting))
        set_atstartup(0);
}

int KivConsolePanel::getNumRows() { return (int)shown.size(); }

bool KivConsolePanel::getListedRow(int index, t_console_row &row) const
{
    return index >= 0 && index < (int)shown.size() &&
           console_getrow(shown[(size_t)index], &row) == 0;
}

void KivConsolePanel::paintListBoxItem(int index, juce::Graphics &g, int width, int height,
                                       bool selected)
{
    t_console_row row;
    if (!getListedRow(index, row))
        return;
    const Colours &c = colours();
    const bool alternate = (index & 1) != 0;
    const float darker = alternate ? kDarker : 0.0f;
    juce::Colour background = selected ? c.selection.darker(darker) : alternate ? c.row2 : c.row1;
    juce::Colour text = c.posttext, prefix = c.objecttext;
    switch (row.kind) {
    case CONSOLE_ERROR:
        if (selected)
            text = c.errortext;
        else
            background = c.errorbackground.darker(darker);
        prefix = text;
        break;
    case CONSOLE_WARNING:
        text = prefix = c.warningtext;
        break;
    case CONSOLE_BUG:
        text = prefix = c.bugtext;
        break;
    default:
        break;
    }
    g.fillAll(background);
    int x0 = height / 2;
    if (const int left = message_left()) {
        g.setFont(console_font(false));
        g.setColour(prefix);
        g.drawText(juce::String::fromUTF8(row.source), x0, 0, std::max(0, left - x0), height,
                   juce::Justification::centredLeft, true);
        x0 += left;
    }
    int w = 0;
    if (row.source[0]) {
        juce::String name = juce::String::fromUTF8(row.source) + kBullet;
        g.setFont(console_font(true));
        g.setColour(index == hovered ? c.linktext : prefix);
        w = g.getCurrentFont().getStringWidth(name);
        g.drawText(name, x0, 0, std::min(w, width - x0), height, juce::Justification::centredLeft,
                   false);
    }
    if ((size_t)index < prefixwidth.size())
        prefixwidth[(size_t)index] = w;
    g.setFont(console_font(false));
    g.setColour(text);
    g.drawText(juce::String::fromUTF8(row.text), x0 + w, 0, std::max(0, width - x0 - w), height,
               juce::Justification::centredLeft, true);
}

juce::String KivConsolePanel::getTooltipForRow(int index)
{
    t_console_row row;
    if (!getListedRow(index, row))
        return {};
    // Only a text cut short by its cell needs the whole of it as a tooltip.
    juce::String text = juce::String::fromUTF8(row.text);
    int prefix = (size_t)index < prefixwidth.size() ? std::max(0, prefixwidth[(size_t)index]) : 0;
    int cell = list.getVisibleRowWidth() - message_left() - list.getRowHeight() / 2 - prefix;
    return console_font(false).getStringWidth(text) > cell - 4 ? text : juce::String();
}

void KivConsolePanel::mouseMove(const juce::MouseEvent &e)
{
    juce::MouseEvent m = e.getEventRelativeTo(&list);
    int index = list.getRowContainingPosition(m.x, m.y);
    int now = -1;
    const float x = m.position.x - (float)message_left();
    if (index >= 0 && (size_t)index < prefixwidth.size() && x > 2.0f &&
        x < (float)prefixwidth[(size_t)index])
        now = index;
    if (now != hovered) {
        int old = hovered;
        hovered = now;
        list.repaintRow(old);
        list.repaintRow(now);
    }
}

void KivConsolePanel::mouseExit(const juce::MouseEvent &)
{
    if (hovered >= 0) {
        int old = hovered;
        hovered = -1;
        list.repaintRow(old);
    }
}

void KivConsolePanel::listBoxItemDoubleClicked(int, const juce::MouseEvent &) { reveal(false); }

void KivConsolePanel::deleteKeyPressed(int) { runCommand("clr"); }

bool KivConsolePanel::keyPressed(const juce::KeyPress &key)
{
    const bool command = key.getModifiers().isCommandDown();
    const int code = key.getKeyCode();
    if (command && (code == 'C' || code == 'c'))
        return runCommand("copy") == 0;
    if (command && (code == 'X' || code == 'x'))
        return runCommand("cut") == 0;
    if (command && (code == 'A' || code == 'a'))
        return runCommand("selectall") == 0;
    return juce::Component::keyPressed(key);
}

std::vector<long> KivConsolePanel::selectedRows() const
{
    std::vector<long> out;
    juce::SparseSet<int> selection = list.getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        if (int r = selection[i]; r >= 0 && (size_t)r < shown.size())
            out.push_back(shown[(size_t)r]);
    return out;
}

std::string KivConsolePanel::selectedText() const
{
    std::string text;
    t_console_row row;
    for (long i : selectedRows())
        if (console_getrow(i, &row) == 0)
            text += row_text(row) + "\n";
    return text;
}

void KivConsolePanel::reveal(bool inspect)
{
    std::vector<long> rows = selectedRows();
    t_console_row row;
    if (rows.size() != 1 || console_getrow(rows[0], &row) != 0 || !row.x)
        return;
    if (inspect) {
        object_inspect(1, &row.x);
    } else {
        atom text;
        atom_setsym(&text, gensym(row.text));
        object_show(1, &row.x, &text);
    }
}

long KivConsolePanel::commandEnabled(const std::string &name)
{
    const std::vector<long> rows = selectedRows();
    if (name == "copy" || name == "cut" || name == "clr")
        return rows.empty() ? 0 : 1;
    if (name == "reveal" || name == "dialog") {
        t_console_row row;
        return rows.size() == 1 && console_getrow(rows[0], &row) == 0 && row.x ? 1 : 0;
    }
    if (name == "selectall" || name == "sortbytime" || name == "showonlyerrors" ||
        name == "kivclearall" || name == "windsave" || name == "windsaveas")
        return 1;
    return -1;
}

long KivConsolePanel::runCommand(const std::string &name)
{
    // The run-only program copies through the clipboard object, and a copy
    // of nothing still succeeds.
    if (name == "copy" && kiv_isrunonly()) {
        const std::string text = selectedText();
        if (!text.empty())
            if (object *clip = (object *)object_new(_sym_nobox, _sym_clipboard)) {
                object_method(clip, _sym_setdata, (void *)(intptr_t)text.size(),
                              (void *)(intptr_t)1, text.c_str());
                object_free(clip);
            }
        return 0;
    }
    if (commandEnabled(name) != 1)
        return -1;
    if (name == "copy" || name == "cut") {
        std::string text = selectedText();
        systemclip_puttext(text.c_str(), (long)text.size());
        if (name == "cut")
            runCommand("clr");
    } else if (name == "clr") {
        std::vector<long> rows = selectedRows();
        console_removerows(rows.data(), (long)rows.size());
        list.deselectAllRows();
        rowsChanged();
    } else if (name == "selectall") {
        list.selectRangeOfRows(0, getNumRows() - 1, true);
    } else if (name == "sortbytime") {
        // The rows are listed in posting order whatever was done to them.
        rowsChanged();
    } else if (name == "showonlyerrors") {
        errorsonly = !errorsonly;
        list.deselectAllRows();
        rowsChanged();
    } else if (name == "reveal" || name == "dialog") {
        reveal(name == "dialog");
    } else if (name == "kivclearall") {
        console_clearrows();
        list.deselectAllRows();
        rowsChanged();
    } else if (name == "windsave" || name == "windsaveas") {
        char filename[KIV_PATH_MAX] = "Kiv Console.txt";
        short path = 0;
        t_fourcc type = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
        const t_fourcc types[1] = {type};
        if (jdialog_savefile(filename, &path, &type, types, 1, 0, filename, nullptr, nullptr, 1) ==
            0)
            saveTo(filename, path);
    }
    return 0;
}

long KivConsolePanel::saveTo(const char *name, short path)
{
    std::string text;
    t_console_row row;
    for (long i : shown)
        if (console_getrow(i, &row) == 0)
            text += row_text(row) + "\n";
    char native[KIV_PATH_MAX];
    if (text.empty() || !name || path_tonativename(path, name, native, 0) != 0)
        return -1;
    return replacefile_write(native, text) == 0 ? 0 : -1;
}

KIV_BEGIN_C

KIV_EXPORT long console_window_isvisible(void)
{
    return g_console && g_console->isVisible() ? 1 : 0;
}

KIV_EXPORT long console_window_command(const char *name)
{
    return g_console && name ? g_console->runCommand(name) : -1;
}

KIV_EXPORT long console_window_commandenabled(const char *name)
{
    return g_console && name ? g_console->commandEnabled(name) : -1;
}

KIV_EXPORT long console_window_rowcount(void)
{
    return g_console ? (long)g_console->listed().size() : 0;
}

KIV_EXPORT long console_window_getrow(long index, t_console_row *row)
{
    if (!g_console || !row || index < 0 || index >= (long)g_console->listed().size())
        return -1;
    return console_getrow(g_console->listed()[(size_t)index], row);
}

KIV_EXPORT void console_window_selectrows(long first, long count)
{
    if (!g_console)
        return;
    juce::ListBox &list = g_console->getList();
    list.deselectAllRows();
    if (count > 0)
        list.selectRangeOfRows((int)first, (int)(first + count - 1), true);
}

KIV_EXPORT long console_window_saveto(const char *name, short path)
{
    return g_console ? g_console->saveTo(name, path) : -1;
}

KIV_END_C
