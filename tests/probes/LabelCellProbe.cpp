// The label cell's editing played for the tests (DataViewProbe.cpp
// hands it the steps that start "edit:"). Each step makes the cell in the
// probe's view and writes what it showed:
//   "window ok TEXT", "window cancel"  the cell's button opens a stand-in
//                for the modal text editor, which answers TEXT or cancels;
//                writes what the editor was given ("caption=", "text=",
//                the client's "modal" during and after) and the label's text
//   "window"     the same through the shell's own editor window, which the
//                caller answers; writes the label's text
//   "record"     opens the label's editor and closes it; writes whether the
//                view recorded the cell as its edit cell each time
//   "commands"   (needs a display) the view in a window, the editor open with
//                "hello" selected: writes whether the text menu has a
//                selection, the editor's text after "clear", then the same
//                for a focused editor outside the view
//   "doubleclick"  a double click on the text; writes whether it opened
//   "destroy TEXT"  TEXT typed into the open editor, then the cell deleted
//   "long"       writes the length of the text the label shows
//   "arrows H X Y"  paints the cell 120 by H; writes the colour at (X, Y)
// and "paint:" steps paint the whole view:
//   "pixel W H X Y [selected]"  the view W by H (the row selected); writes
//                the colour at (X, Y)
//   "png W H PATH"  the view W by H written to PATH as a picture
//   "checkreturn"  the Return key on a check box cell; writes its state
//   "cell H X Y"  paints the cell (of any kind) 120 by H; writes the colour
//                at (X, Y)
//   "dragrows"   writes the description of a drag of the row, or "(none)"
//   "autosize"   writes the width the column's autosizing asks for
//   "cellmenu N"  the (menu) cell's popup answered with item N (0: none);
//                writes the ticked position, then the items, "N:text" each,
//                "*" after the ticked one, "-" for a separator, "[text]"
//                for a header

#include "jpatcherlib/dataview/DataTableComponent.h"
#include "jpatcherlib/dataview/DataViewComponent.h"
#include "jpatcherlib/dataview/dataview_hooks.h"
#include "jpatcherlib/dataview/jdataview_internal.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/jdataview.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct StandIn {
    std::string answer;  // empty: cancel
    std::string seen;
    object *client = nullptr;
};
StandIn *g_standin = nullptr;

bool standin_edit(juce::Component *, const juce::String &text, const juce::String &caption,
                  juce::String &edited)
{
    StandIn &s = *g_standin;
    s.seen = "caption=" + caption.toStdString() + " text=" + text.toStdString() +
             " modal=" + std::to_string(object_attr_getlong(s.client, gensym("modal")));
    if (s.answer.empty())
        return false;
    edited = juce::String::fromUTF8(s.answer.c_str());
    return true;
}

juce::MouseEvent press_on(juce::Component *c, int clicks)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, {}, {}, {},
                            {}, {}, c, c, juce::Time(), {}, juce::Time(), clicks, false);
}

std::string yes(bool b) { return b ? "1" : "0"; }

std::string cell_pixel(juce::Component &cell, int height, int x, int y)
{
    cell.setBounds(0, 0, 120, height);
    juce::Image image(juce::Image::ARGB, 120, height, true);
    juce::Graphics g(image);
    cell.paintEntireComponent(g, false);
    return image.getPixelAt(x, y).toDisplayString(true).toStdString();
}

}  // namespace

long labelcell_probe(DataViewComponent &view, int listRow, int columnId, const std::string &step,
                     std::string &shown)
{
    t_jdataview *dv = view.getModel();
    std::unique_ptr<juce::Component> made(
        view.refreshComponentForCell(listRow, columnId, false, nullptr));
    auto *cell = dynamic_cast<LabelCustomComponent *>(made.get());
    auto *label = cell ? dynamic_cast<juce::Label *>(cell->getChildComponent(0)) : nullptr;
    if (!label)
        return -1;
    const DataViewSink::SectionRow where = view.sectionRowFor(listRow);
    cell->setBounds(0, 0, 120, 18);
    if (step.rfind("window", 0) == 0) {
        auto *button = dynamic_cast<juce::Button *>(cell->getChildComponent(1));
        if (!button || !button->onClick)
            return -1;
        StandIn standin;
        auto saved = g_dataview_shell_hooks.modal_text_edit;
        const bool fake = step != "window";
        if (fake) {
            standin.client = dv->client;
            if (step.rfind("window ok ", 0) == 0)
                standin.answer = step.substr(10);
            g_standin = &standin;
            g_dataview_shell_hooks.modal_text_edit = standin_edit;
        }
        button->onClick();
        g_dataview_shell_hooks.modal_text_edit = saved;
        g_standin = nullptr;
        if (fake)
            shown = standin.seen + " after modal=" +
                    std::to_string(object_attr_getlong(dv->client, gensym("modal"))) + " ";
        shown += "label=" + label->getText().toStdString();
    } else if (step == "record") {
        cell->edit();
        shown = "open=" + yes(label->isBeingEdited()) +
                " recorded=" + yes(view.isEditCell(where, columnId));
        label->hideEditor(true);
        shown += " closed recorded=" + yes(view.isEditCell(where, columnId));
    } else if (step == "commands") {
        view.addToDesktop(0);
        view.setVisible(true);
        view.getListBox()->updateContent();
        // The cell of the list itself: the view looks its editor up there.
        auto *listed = dynamic_cast<LabelCustomComponent *>(
            view.getListBox()->getCellComponent(columnId, listRow));
        auto *listedLabel =
            listed ? dynamic_cast<juce::Label *>(listed->getChildComponent(0)) : nullptr;
        if (!listedLabel)
            return -1;
        listed->edit();
        juce::TextEditor *ed = listedLabel->getCurrentTextEditor();
        if (!ed)
            return -1;
        ed->grabKeyboardFocus();
        ed->setText("hello", false);
        ed->selectAll();
        shown = "focused=" + yes(ed->hasKeyboardFocus(true)) +
                " selected=" + std::to_string(jdataview_iscelltextselected(dv, 0));
        jdataview_cellclear(dv);
        shown += " cleared=" + ed->getText().toStdString();
        listedLabel->hideEditor(true);
        juce::TextEditor outside;
        outside.setBounds(0, 0, 100, 20);
        outside.addToDesktop(0);
        outside.setVisible(true);
        outside.setText("other", false);
        outside.grabKeyboardFocus();
        outside.selectAll();
        shown += " outside focused=" + yes(outside.hasKeyboardFocus(true)) +
                 " selected=" + std::to_string(jdataview_iscelltextselected(dv, 0));
        jdataview_cellclear(dv);
        shown += " kept=" + outside.getText().toStdString();
        view.removeFromDesktop();
    } else if (step == "doubleclick") {
        static_cast<juce::Component *>(label)->mouseDoubleClick(press_on(label, 2));
        shown = "open=" + yes(label->isBeingEdited());
        label->hideEditor(true);
    } else if (step.rfind("destroy ", 0) == 0) {
        cell->edit();
        juce::TextEditor *ed = label->getCurrentTextEditor();
        if (!ed)
            return -1;
        ed->setText(juce::String::fromUTF8(step.c_str() + 8), false);
        made.reset();
        shown = "recorded=" + yes(view.isEditCell(where, columnId));
    } else if (step == "long") {
        cell->setState();
        shown = std::to_string(label->getText().length());
    } else if (step.rfind("arrows ", 0) == 0) {
        int h = 18, x = 0, y = 0;
        if (std::sscanf(step.c_str() + 7, "%d %d %d", &h, &x, &y) != 3 || h <= 0 || h > 200)
            return -1;
        shown = cell_pixel(*cell, h, x, y);
    } else {
        return -1;
    }
    return 0;
}

long dataview_paintprobe(DataViewComponent &view, int listRow, int columnId,
                         const std::string &step, std::string &shown)
{
    if (step == "checkreturn") {
        std::unique_ptr<juce::Component> made(
            view.refreshComponentForCell(listRow, columnId, false, nullptr));
        auto *cell = dynamic_cast<CheckBoxCustomComponent *>(made.get());
        if (!cell)
            return -1;
        const bool used = cell->returnKeyPressed();
        auto *button = dynamic_cast<juce::Button *>(cell->getChildComponent(0));
        shown = std::string(used ? "used" : "unused") + " " +
                (button && button->getToggleState() ? "on" : "off");
        return 0;
    }
    if (step == "autosize") {
        view.updateContent();
        shown = std::to_string(view.getColumnAutoSizeWidth(columnId));
        return 0;
    }
    if (step == "dragrows") {
        view.updateContent();
        juce::SparseSet<int> rows;
        rows.addRange({listRow, listRow + 1});
        const juce::String d = view.getDragSourceDescription(rows).toString();
        shown = d.isEmpty() ? "(none)" : d.toStdString();
        return 0;
    }
    if (step.rfind("cellmenu ", 0) == 0) {
        std::unique_ptr<juce::Component> made(
            view.refreshComponentForCell(listRow, columnId, false, nullptr));
        auto *cell = dynamic_cast<MenuCustomComponent *>(made.get());
        if (!cell)
            return -1;
        std::vector<atom> items;
        int ticked = -1, separators = 0;
        const juce::PopupMenu menu = cell->buildMenu(items, &ticked, &separators);
        shown = std::to_string(ticked) + "/" + std::to_string(separators);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const auto &item = it.getItem();
            shown += item.isSeparator ? std::string(",-")
                     : item.isSectionHeader
                         ? ",[" + item.text.toStdString() + "]"
                         : "," + std::to_string(item.itemID) + ":" + item.text.toStdString() +
                               (item.isTicked ? "*" : "");
        }
        cell->choose(items, std::atoi(step.c_str() + 9));
        return 0;
    }
    if (step.rfind("cell ", 0) == 0) {
        std::unique_ptr<juce::Component> made(
            view.refreshComponentForCell(listRow, columnId, false, nullptr));
        int h = 0, x = 0, y = 0;
        if (!made || std::sscanf(step.c_str() + 5, "%d %d %d", &h, &x, &y) != 3 || h <= 0 ||
            h > 200)
            return -1;
        shown = cell_pixel(*made, h, x, y);
        return 0;
    }
    if (step.rfind("png ", 0) == 0) {
        int w = 0, h = 0, used = 0;
        if (std::sscanf(step.c_str() + 4, "%d %d %n", &w, &h, &used) < 2 || used == 0 || w <= 0 ||
            h <= 0 || w > 2000 || h > 2000)
            return -1;
        view.setSize(w, h);
        view.updateContent();
        return probes::write_component_png(&view, step.c_str() + 4 + used);
    }
    int w = 0, h = 0, x = 0, y = 0;
    char selected[16] = "";
    if (std::sscanf(step.c_str(), "pixel %d %d %d %d %15s", &w, &h, &x, &y, selected) < 4 ||
        w <= 0 || h <= 0 || w > 2000 || h > 2000)
        return -1;
    view.setSize(w, h);
    view.updateContent();
    if (auto *list = view.getListBox(); list && std::string(selected) == "selected")
        list->selectRow(listRow);
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds());
    shown = image.getPixelAt(x, y).toDisplayString(true).toStdString();
    return 0;
}
