/*
 * Paints a header row and turns clicks, selections and drops on it into messages to the model or
 * calls on the owning view. It keeps no copy of the name, which is asked for on every paint.
 * Hovers and drops share the view's modelTakesFiles and modelTakesDrag, where a flag tells a
 * question from a real drop.
 */
#include "jpatcherlib/projects/ProjectCategoryHeaderItem.h"

#include "kiv/charset.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>

namespace {

// Dropped names in the composed form the project keeps its names in.
juce::StringArray composed(const juce::StringArray &files)
{
    juce::StringArray out;
    for (const juce::String &f : files) {
        char *conformed = nullptr;
        long size = 0;
        const char *raw = f.toRawUTF8();
        // The result counts only when the call returns nonzero and sets a buffer. Otherwise the
        // name is kept as it was dropped, so the list keeps its length and order.
        if (kivstring_conform(raw, (long)std::strlen(raw), &conformed, &size) != 0 && conformed)
            out.add(juce::String::fromUTF8(conformed));
        else
            out.add(f);
        // Freed outside the branches, so a buffer set by a call that returned 0 is released too.
        if (conformed)
            sysmem_freeptr(conformed);
    }
    return out;
}

}  // namespace

ProjectCategoryHeaderItem::ProjectCategoryHeaderItem(ProjectViewComponent &o, symbol *c,
                                                     bool isRoot)
    : owner(o), category(c), root(isRoot)
{}

void ProjectCategoryHeaderItem::paintItem(juce::Graphics &g, int width, int height)
{
    using PVC = ProjectViewComponent;
    const juce::Colour top =
        PVC::lookColour("refbar_stripe2", juce::Colour(0xff333333)).brighter(0.1f);
    const juce::Colour bottom =
        PVC::lookColour("inspector_background", juce::Colour(0xff2b2b2b)).darker(0.1f);
    g.setGradientFill(juce::ColourGradient(top, 0, 0, bottom, 0, (float)height, false));
    g.fillRect(0, 0, width, height);
    char name[256] = "";
    object_method(owner.getModel(), S("getcategoryheadername"), category, name);
    g.setColour(juce::Colour(233, 233, 233));
    g.setFont(juce::Font(15.0f, juce::Font::bold));
    // The name stands right of the open/close triangle.
    g.drawText(juce::String::fromUTF8(name), 24, 0, width - 24, height - 1,
               juce::Justification::centredLeft, true);
}

void ProjectCategoryHeaderItem::paintOpenCloseButton(juce::Graphics &g,
                                                     const juce::Rectangle<float> &area,
                                                     juce::Colour, bool)
{
    const float m = area.getCentreY();
    juce::Path p;
    // Only the centre height comes from the area; the x positions are fixed and stay left of the
    // name at 24. With m at 12, the open triangle points down from 8 to 16 and the closed one
    // points right from x 10 to 17.
    if (isOpen())
        p.addTriangle(9.0f, m - 4.0f, 13.5f, m + 4.0f, 18.0f, m - 4.0f);
    else
        p.addTriangle(10.0f, m - 4.5f, 17.0f, m, 10.0f, m + 4.5f);
    g.setColour(juce::Colour(233, 233, 233));
    g.fillPath(p);
}

void ProjectCategoryHeaderItem::itemClicked(const juce::MouseEvent &e)
{
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        owner.showMenu(category, 0, true);
    else
        object_method(owner.getModel(), S("headeritemclicked"), category);
}

void ProjectCategoryHeaderItem::itemSelectionChanged(bool isNowSelected)
{
    // Losing the selection is not reported here, while a file row reports it with a null category.
    if (isNowSelected)
        object_method(owner.getModel(), S("headeritemselected"), category);
}

bool ProjectCategoryHeaderItem::isInterestedInFileDrag(const juce::StringArray &files)
{
    // A hover brings no insert position, so a plain header asks with 0; the drop itself passes the
    // real one.
    return owner.modelTakesFiles(category, root ? -1 : 0, composed(files), false);
}

void ProjectCategoryHeaderItem::filesDropped(const juce::StringArray &files, int insertIndex)
{
    // An accepted drop rebuilds the tree, which deletes this row unless it is the root, so nothing
    // may use the members after this call.
    owner.modelTakesFiles(category, root ? -1 : insertIndex, composed(files), true);
}

// A header is no file: it cannot be dragged.
juce::var ProjectCategoryHeaderItem::getDragSourceDescription() { return {}; }

bool ProjectCategoryHeaderItem::isInterestedInDragSource(
    const juce::DragAndDropTarget::SourceDetails &source)
{
    return owner.modelTakesDrag(category, root ? -1 : 0, source.description, false);
}

void ProjectCategoryHeaderItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &source,
                                            int insertIndex)
{
    owner.modelTakesDrag(category, root ? -1 : insertIndex, source.description, true);
}
