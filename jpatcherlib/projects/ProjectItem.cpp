/*
 * Paints one file row and passes its clicks, selection and drags on, naming the item to the model
 * by category and index. Nothing else about the item is stored, so each paint and tooltip asks the
 * model again. Drops go through the owning view, which may replace all the rows as a result.
 */
#include "jpatcherlib/projects/ProjectItem.h"

#include "kiv/path.h"
#include "kiv/project.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

namespace {}  // namespace

// The index is fixed for the row's life. When the model's items move, the rows must be rebuilt
// with regenerateTree, or a row would name another item.
ProjectItem::ProjectItem(ProjectViewComponent &o, symbol *c, long i)
    : owner(o), category(c), index(i)
{}

void ProjectItem::paintItem(juce::Graphics &g, int width, int height)
{
    char name[KIV_PATH_MAX] = "";
    char kind[256] = "";
    long flags = 0;
    // When the model refuses the index or gives no name, the row is left unpainted.
    if (!object_method(owner.getModel(), S("getitemincategory"), category, (void *)(intptr_t)index,
                       name, kind, &flags) ||
        !name[0])
        return;
    using PVC = ProjectViewComponent;
    // Selection outranks the stripes; otherwise odd rows are striped, so 1 and 3 differ from 0 and
    // 2.
    juce::Colour back =
        isSelected()  ? PVC::lookColour("inspector_selectedrow", juce::Colour(0xff3d6fa8))
        : (index & 1) ? PVC::lookColour("refbar_stripe2", juce::Colour(0xff333333))
                      : PVC::lookColour("inspector_background", juce::Colour(0xff2b2b2b));
    g.fillAll(back);
    if (flags & PROJECT_ITEM_MARKED) {
        g.setColour(juce::Colours::white);
        g.drawRect(0, 0, width, height, 2);
    }
    juce::Colour text(233, 233, 233);
    // An item that is both changed and missing shows the warning colour, since the change is
    // tested first.
    if (flags & PROJECT_ITEM_CHANGED)
        text = PVC::lookColour("kivinwdow_warningtext", juce::Colour(0xffe8b03c));
    else if (flags & PROJECT_ITEM_MISSING)
        text = PVC::lookColour("kivinwdow_errortext", juce::Colour(0xffff5a5a));
    juce::String label = juce::String::fromUTF8(name);
    // The fade is applied before the mark is drawn, so an implicit item's mark gets both factors:
    // 0.7 times 0.6 is 0.42 of the text's opacity.
    if (!(flags & PROJECT_ITEM_EXPLICIT)) {
        label << " (implicit)";
        text = text.withMultipliedAlpha(0.7f);
    }
    // The kind's mark stands where the kind's icon goes.
    g.setColour(text.withMultipliedAlpha(0.6f));
    // At a row height of 24 the mark is 16 high. The height can be set for all views, so the
    // minimum of 4 keeps the mark visible in rows lower than 12.
    g.fillRoundedRectangle(12.0f, 4.0f, 14.0f, (float)juce::jmax(4, height - 8), 2.0f);
    int style = juce::Font::plain;
    if (flags & PROJECT_ITEM_TOPLEVEL)
        style |= juce::Font::bold;
    if (!(flags & PROJECT_ITEM_LOCAL))
        style |= juce::Font::italic;
    g.setColour(text);
    g.setFont(juce::Font(13.0f, style));
    g.drawText(label, 32, 0, width - 32, height, juce::Justification::centredLeft, true);
}

void ProjectItem::itemClicked(const juce::MouseEvent &e)
{
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        owner.showMenu(category, index, false);
    else
        object_method(owner.getModel(), S("categoryitemclicked"), category,
                      (void *)(intptr_t)index);
}

void ProjectItem::itemDoubleClicked(const juce::MouseEvent &)
{
    object_method(owner.getModel(), S("categoryitemdoubleclicked"), category,
                  (void *)(intptr_t)index);
}

void ProjectItem::itemSelectionChanged(bool isNowSelected)
{
    // Losing the selection sends a null category with index 0. When the selection moves between
    // file rows, the old row reports first and the new one after it, so the model ends with the
    // new item.
    object_method(owner.getModel(), S("categoryitemselected"), isNowSelected ? category : nullptr,
                  (void *)(intptr_t)(isNowSelected ? index : 0));
}

juce::String ProjectItem::getTooltip()
{
    auto *text = (const char *)object_method(owner.getModel(), S("getitempathname"), category,
                                             (void *)(intptr_t)index);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

bool ProjectItem::isInterestedInFileDrag(const juce::StringArray &files)
{
    return owner.modelTakesFiles(category, index, files, false);
}

void ProjectItem::filesDropped(const juce::StringArray &files, int)
{
    // A file row has no rows below it, so the insert position is ignored and the row's own index
    // is the target. An accepted drop deletes this row; keep the call last.
    owner.modelTakesFiles(category, index, files, true);
}

juce::var ProjectItem::getDragSourceDescription() { return owner.dragDescription(category, index); }

bool ProjectItem::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &source)
{
    return owner.modelTakesDrag(category, index, source.description, false);
}

void ProjectItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &source, int)
{
    owner.modelTakesDrag(category, index, source.description, true);
}
