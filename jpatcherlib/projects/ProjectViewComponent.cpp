/*
 * Builds the tree of header and file rows from the model's answers and carries the user's actions
 * back as messages. A rebuild deletes every row below the root, so the selection is first cached
 * in the model as category and index and restored once the new rows exist. Drops of files and of
 * dragged rows run the same course: cache, ask the model, then rebuild or just restore. Rows hold
 * a reference to this component and call back into it, so it must outlive them.
 */
#include "jpatcherlib/projects/ProjectViewComponent.h"

#include "jpatcherlib/projects/ProjectCategoryHeaderItem.h"
#include "jpatcherlib/projects/ProjectItem.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/jdrag.h"
#include "kiv/atom.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <vector>

int ProjectViewComponent::itemHeight = 24;

namespace {

long ask(object *model, const char *message)
{
    // A null model answers 0, so regenerateTree then finds no categories and sends no further
    // category messages.
    return model ? (long)(intptr_t)object_method(model, S(message)) : 0;
}

}  // namespace

ProjectViewComponent::ProjectViewComponent(object *boxObject, object *modelObject)
    : box(boxObject), model(modelObject)
{
    // The root is a header with a null category. It is hidden but owns the visible headers, and
    // its flag makes drops on it pass index -1.
    root = std::make_unique<ProjectCategoryHeaderItem>(*this, nullptr, true);
    tree.setIndentSize(0);
    tree.setOpenCloseButtonsVisible(true);
    tree.setDefaultOpenness(true);
    tree.setRootItem(root.get());
    tree.setRootItemVisible(false);
    tree.setMultiSelectEnabled(false);
    tree.setColour(juce::TreeView::backgroundColourId,
                   lookColour("inspector_background", juce::Colour(0xff2b2b2b)));
    addAndMakeVisible(tree);
    root->setOpen(true);
    setWantsKeyboardFocus(true);
    // Clicks land on components inside the tree, so the listener must hear nested children as
    // well; mouseDown depends on it.
    tree.addMouseListener(this, true);
    regenerateTree();
}

ProjectViewComponent::~ProjectViewComponent()
{
    tree.removeMouseListener(this);
    // Members are destroyed in reverse order, the root before the tree, so the tree has to let go
    // of the root here.
    tree.setRootItem(nullptr);
}

juce::Colour ProjectViewComponent::lookColour(const char *name, juce::Colour fallback)
{
    // An undefined name leaves the colour as it was: the fallback.
    t_jrgba c = {fallback.getFloatRed(), fallback.getFloatGreen(), fallback.getFloatBlue(),
                 fallback.getFloatAlpha()};
    if (jcolor_getjrgba(S(name), &c) != 0)
        return fallback;
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

bool ProjectViewComponent::cacheSelection()
{
    symbol *category = nullptr;
    long index = 0;
    // Only a selected file row counts. With just a header selected nothing is cached, and no
    // restore message follows.
    const bool selected = model && getSelection(&category, &index);
    if (selected)
        object_method(model, S("regenerate_cacheselection"), category, (void *)(intptr_t)index);
    return selected;
}

void ProjectViewComponent::regenerateTree(bool selectionCached)
{
    // A caller that has already changed the model passes true. The old rows still carry the old
    // indices, so caching now could record the wrong item: after an insert above row 3, the
    // selected row would still say 3.
    const bool selected = selectionCached || cacheSelection();
    root->clearSubItems();
    const long categories = ask(model, "getnumcategories");
    for (long c = 0; c < categories; c++) {
        auto *ref = (symbol *)object_method(model, S("getcategoryreference"), (void *)(intptr_t)c);
        const long count =
            ref ? (long)(intptr_t)object_method(model, S("getnumitemsforcategory"), ref) : 0;
        // Categories without items get no header, so a root without sub-items means an empty
        // project; paintOverChildren and mouseDown rely on that.
        if (count <= 0)
            continue;
        // Rows are created with new and handed to their parent, which owns them and deletes them
        // in clearSubItems.
        auto *header = new ProjectCategoryHeaderItem(*this, ref, false);
        root->addSubItem(header);
        // A row's index equals its position below the header, which restoreSelection uses to find
        // it again.
        for (long i = 0; i < count; i++)
            header->addSubItem(new ProjectItem(*this, ref, i));
        header->setOpen(true);
    }
    // This must come after the rows are built, as restoreSelection can only select a row that
    // exists.
    if (selected)
        object_method(model, S("regenerate_restoreselection"));
    tree.resized();
    repaint();
}

bool ProjectViewComponent::getSelection(symbol **category, long *index) const
{
    // Header rows fail the cast and are passed over, so they are never reported. The outputs are
    // left untouched when the answer is false.
    for (int i = 0; i < tree.getNumSelectedItems(); i++)
        if (auto *item = dynamic_cast<ProjectItem *>(tree.getSelectedItem(i))) {
            *category = item->getCategory();
            *index = item->getIndex();
            return true;
        }
    return false;
}

void ProjectViewComponent::restoreSelection(symbol *category, long index)
{
    if (!category || index < 0)
        return;
    for (int h = 0; h < root->getNumSubItems(); h++) {
        auto *header = dynamic_cast<ProjectCategoryHeaderItem *>(root->getSubItem(h));
        // Categories are compared by symbol address. An index past the end selects nothing, and
        // the row selected here does not report itself back to the model.
        if (header && header->getCategory() == category && index < header->getNumSubItems())
            header->getSubItem((int)index)->setSelected(true, true, juce::dontSendNotification);
    }
}

void ProjectViewComponent::deselectAll() { tree.clearSelectedItems(); }

bool ProjectViewComponent::modelTakesFiles(symbol *category, long index,
                                           const juce::StringArray &files, bool drop)
{
    if (!model || files.isEmpty())
        return false;
    // The atoms live only as long as this call, though the symbols in them stay valid afterwards.
    std::vector<atom> paths((size_t)files.size());
    for (int i = 0; i < files.size(); i++)
        atom_setsym(&paths[(size_t)i], gensym(files[i].toRawUTF8()));
    // The selected row is remembered before the drop changes the rows.
    const bool cached = drop && cacheSelection();
    const long answer = (long)(intptr_t)object_method(model, S(drop ? "dropfiles" : "candropfiles"),
                                                      category, (void *)(intptr_t)index,
                                                      (void *)(intptr_t)files.size(), paths.data());
    // For a mere question both arguments are false, so hovering neither rebuilds nor restores
    // anything.
    dropped(drop && answer, cached);
    return answer != 0;
}

void ProjectViewComponent::dropped(bool changed, bool selectionCached)
{
    // The rebuild sends the restore message itself when the selection was cached, so it is sent
    // here only for a refused drop.
    if (changed)
        regenerateTree(selectionCached);
    else if (selectionCached)
        object_method(model, S("regenerate_restoreselection"));
}

juce::var ProjectViewComponent::dragDescription(symbol *category, long index)
{
    if (!model)
        return {};
    t_jdrag *drag = jdrag_new();
    symbol *name = nullptr, *role = nullptr;
    if (!drag || !object_method(model, S("getdragdescription"), category, (void *)(intptr_t)index,
                                &name, &role))
        return {};
    object_attr_setsym(box, _sym_dragrole, role ? role : _sym_nothing);
    object_method(box, S("setname"), name ? name : _sym_nothing);
    jdrag_addsource(drag, box);
    // The text is what modelTakesDrag later turns back into a drag. The empty results above make
    // the row undraggable.
    return juce::String::fromUTF8(jdrag_tostring(drag));
}

bool ProjectViewComponent::modelTakesDrag(symbol *category, long index,
                                          const juce::var &description, bool drop)
{
    // Only this process's own drag turns back into one.
    t_jdrag *drag = model ? jdrag_fromstring(description.toString().toRawUTF8()) : nullptr;
    if (!drag)
        return false;
    // As with files, the selection is cached before the model can move its items.
    const bool cached = drop && cacheSelection();
    const long answer =
        (long)(intptr_t)object_method(model, S(drop ? "item_dragdrop" : "item_acceptsdrag"),
                                      category, (void *)(intptr_t)index, drag);
    dropped(drop && answer, cached);
    return answer != 0;
}

void ProjectViewComponent::showMenu(symbol *category, long index, bool header)
{
    long count = 0;
    symbol **texts = nullptr;
    if (header)
        object_method(model, S("getheadercontextualmenu"), category, &count, &texts);
    else
        object_method(model, S("getcontextualmenu"), category, (void *)(intptr_t)index, &count,
                      &texts);
    // Nothing is shown when the model offers no entries.
    if (count <= 0 || !texts)
        return;
    juce::PopupMenu menu;
    for (long i = 0; i < count; i++) {
        // A lone "-" is a separator and a leading "(" marks a disabled entry. Ids are the position
        // plus one, because 0 means the menu was dismissed. Separators count too: in "Open", "-",
        // "Delete" the last has id 3 and is sent back as 2.
        const juce::String text = juce::String::fromUTF8(texts[i]->name);
        if (text == "-")
            menu.addSeparator();
        else if (text.startsWith("("))
            menu.addItem((int)i + 1, text.substring(1), false);
        else
            menu.addItem((int)i + 1, text);
    }
    // The array is the caller's to free. The menu holds its own copies of the texts, so this can
    // happen before it is shown.
    sysmem_freeptr(texts);
    // The menu returns at once and answers later, when this component may be gone; the safe
    // pointer is then null and the choice is dropped.
    juce::Component::SafePointer<ProjectViewComponent> self(this);
    menu.showMenuAsync(juce::PopupMenu::Options(), [self, category, index, header](int chosen) {
        if (!self || chosen <= 0)
            return;
        if (header)
            object_method(self->model, S("headercontextualmenuresult"), category,
                          (void *)(intptr_t)(chosen - 1));
        else
            object_method(self->model, S("contextualmenuresult"), category, (void *)(intptr_t)index,
                          (void *)(intptr_t)(chosen - 1));
    });
}

void ProjectViewComponent::paint(juce::Graphics &g)
{
    g.fillAll(lookColour("inspector_background", juce::Colour(0xff2b2b2b)));
}

// An empty project invites files with a large "+".
void ProjectViewComponent::paintOverChildren(juce::Graphics &g)
{
    // Drawn over the children because the tree covers the whole component and would hide anything
    // from paint.
    if (root->getNumSubItems() > 0 || getHeight() < 21)
        return;
    g.setColour(lookColour("toolbar_enabled_off", juce::Colour(0xff808080)));
    g.setFont(juce::Font(96.0f, juce::Font::bold));
    g.drawText("+", getLocalBounds(), juce::Justification::centred, false);
}

bool ProjectViewComponent::keyPressed(const juce::KeyPress &key)
{
    if (key != juce::KeyPress::backspaceKey && key != juce::KeyPress::deleteKey)
        return false;
    symbol *category = nullptr;
    long index = 0;
    // With no file row selected the key is left unhandled, for others to use.
    if (!getSelection(&category, &index))
        return false;
    // The selection is read first, then cleared, so the model hears of the deselection before the
    // item goes.
    deselectAll();
    object_method(model, S("deleteitem"), category, (void *)(intptr_t)index);
    return true;
}

void ProjectViewComponent::resized() { tree.setBounds(getLocalBounds()); }

// The model's header menu without a header: what it adds goes where its
// kind belongs.
void ProjectViewComponent::mouseDown(const juce::MouseEvent &e)
{
    // The event's position is relative to whichever child was clicked, so it is converted to the
    // tree's coordinates before looking for a row.
    if (!model || tree.getItemAt(e.getEventRelativeTo(&tree).y) != nullptr)
        return;
    if (root->getNumSubItems() == 0 || e.mods.isPopupMenu() || e.mods.isCtrlDown())
        showMenu(nullptr, -1, true);
}
