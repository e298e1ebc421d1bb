// The list box model of a "results" box (see ResultsModel.h).

#include "jpatcherlib/browser/ResultsModel.h"

#include "jpatcherlib/browser/PreviewComponent.h"
#include "jpatcherlib/browser/ResultsRowComponent.h"
#include "jpatcherlib/browser/resultsprotocol.h"
#include "jpatcherlib/dataview/CharacterHeightFont.h"
#include "jpatcherlib/styles/PlayCircleComponent.h"

#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

#include <cstdio>

namespace {

// Answers a list box's questions by sending messages to the box's controller, and keeps no row
// data itself. The controller is fetched anew for each use, and a missing one makes an empty list:
// no rows, no submenus, no visible painting. Row components call back into paintRow, the click
// methods and the drag description, so a row behaves the same whether the list or a component
// shows it.
juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

// Presses this close to a row's left edge open its submenu.
constexpr int kSubmenuEdge = 15;

}  // namespace

symbol *ResultsModel::message(const char *name)
{
    auto found = names.find(name);
    if (found != names.end())
        return found->second;
    // A box without a prefix gives "_count" for "count". Full names longer than 255 characters are
    // cut to fit.
    const char *prefix = box->prefix && box->prefix->name ? box->prefix->name : "";
    char full[256];
    snprintf(full, sizeof full, "%s_%s", prefix, name);
    symbol *s = gensym(full);
    names.emplace(name, s);
    return s;
}

int ResultsModel::getNumRows()
{
    long count = 0;
    if (object *c = controller())
        object_method(c, message("count"), &count);
    // A negative count, or one the controller left untouched, makes an empty list.
    return count > 0 ? (int)count : 0;
}

long ResultsModel::submenuCount(int row)
{
    long count = 0;
    if (object *c = controller())
        object_method(c, message("itemsubmenucount"), (void *)(intptr_t)row, &count);
    return count;
}

void ResultsModel::paintRow(int row, juce::Graphics &g, int width, int height, bool selected,
                            int inset)
{
    object *c = controller();
    // Zeroed so that without a controller the colours are fully transparent and the row shows
    // nothing.
    t_jrgba background = {}, frame = {}, text = {};
    char *itemtext = nullptr;
    char mustfree = 0;
    if (c) {
        object_method(c, message("itemcolors"), (void *)(intptr_t)row, (void *)(intptr_t)selected,
                      &background, &frame, &text);
        object_method(c, message("getitem"), (void *)(intptr_t)row, (void *)(intptr_t)selected,
                      &itemtext, nullptr, nullptr, &mustfree);
    }
    const juce::String shown = resultsprotocol::takeText(itemtext, mustfree);
    g.fillAll(colour_of(background));
    if (frame.alpha != 0) {
        g.setColour(colour_of(frame));
        g.drawRect(juce::Rectangle<float>(0, 0, (float)width, (float)height), 2.0f);
    }
    g.setColour(colour_of(text));
    int offset = 5;
    // The arrows span x from 7 to 13, inside the 15-pixel edge where listBoxItemClicked opens the
    // submenu, and they push the text from 5 to 20.
    if (submenuCount(row) != 0) {
        const float m = height * 0.5f;
        juce::Path arrows;
        arrows.addTriangle(10, m - 6, 7, m - 2, 13, m - 2);
        arrows.addTriangle(10, m + 6, 7, m + 2, 13, m + 2);
        g.fillPath(arrows);
        offset = 20;
    }
    object *b = &box->box.b_ob;
    symbol *fontname = jbox_get_fontname(b);
    const CharacterHeightFont font(juce::String::fromUTF8(fontname ? fontname->name : ""),
                                   (float)jbox_get_fontsize(b), juce::Font::plain);
    g.setFont(font);
    g.drawText(shown, inset + offset, 0, width - inset - offset, height,
               juce::Justification::centredLeft, true);
}

void ResultsModel::paintListBoxItem(int row, juce::Graphics &g, int width, int height,
                                    bool selected)
{
    paintRow(row, g, width, height, selected, 0);
}

juce::Component *ResultsModel::refreshComponentForRow(int row, bool selected,
                                                      juce::Component *existing)
{
    // A reused component keeps its preview and only takes the new row; the controller is asked for
    // a preview just when a component is made.
    if (auto *mine = dynamic_cast<ResultsRowComponent *>(existing)) {
        mine->takeRow(row, selected);
        return mine;
    }
    if (existing || !list)
        return nullptr;
    juce::Component *preview = nullptr;
    if (object *c = controller())
        object_method(c, message("previewcomponent"), (void *)(intptr_t)row, &preview);
    // The row component takes ownership of the preview, and the list box owns the component
    // returned to it.
    auto *made = new ResultsRowComponent(*this, *list, std::unique_ptr<juce::Component>(preview));
    made->takeRow(row, selected);
    return made;
}

void ResultsModel::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    if (e.x < kSubmenuEdge && submenuCount(row) != 0)
        object_method(&box->box.b_ob, gensym("popup"), message("itemsubmenupopup"),
                      (void *)(intptr_t)row);
}

void ResultsModel::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    if (object *c = controller())
        object_method(c, message("itemdblclick"), (void *)(intptr_t)row);
}

void ResultsModel::selectedRowsChanged(int lastRowSelected)
{
    // -1 means that nothing is selected, as after refresh clears the list; the controller is not
    // told.
    if (lastRowSelected == -1)
        return;
    if (object *c = controller())
        object_method(c, message("itemselected"), (void *)(intptr_t)lastRowSelected);
}

juce::var ResultsModel::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    const juce::String text =
        resultsprotocol::dragDescription(controller(), message("getdrag"), rows);
    // A void value tells the list box that there is nothing to drag.
    return text.isEmpty() ? juce::var() : juce::var(text);
}
