// The drag text and context menu shared by the results list and the photo
// grid (see resultsprotocol.h).

#include "jpatcherlib/browser/resultsprotocol.h"

#include "jpatcherlib/graphics/jpopupmenu_internal.h"

#include "kiv/atom.h"
#include "kiv/jdrag.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <memory>

namespace resultsprotocol {

// Turns rows and symbols into what JUCE and the attribute system expect, and back. Each function
// is independent and keeps no state; what they share is care over memory passed between the
// controller and its caller. Rows without a drag item are skipped, and the drag object is
// requested only at the first item found.
juce::String dragDescription(object *target, symbol *getdrag, const juce::SparseSet<int> &rows)
{
    if (!target)
        return {};
    t_jdrag *drag = nullptr;
    for (int i = 0; i < rows.size(); i++) {
        object *item = nullptr;
        object_method(target, getdrag, (void *)(intptr_t)rows[i], &item);
        if (!item)
            continue;
        if (!drag)
            drag = jdrag_new();
        jdrag_addsource(drag, item);
    }
    return drag ? juce::String::fromUTF8(jdrag_tostring(drag)) : juce::String();
}

void showContextMenu(long count, symbol **items, juce::Component *asking,
                     std::function<void(int)> chosen)
{
    if (!items)
        return;
    juce::PopupMenu menu;
    // Identifiers start at 1 because JUCE reports a dismissed menu as 0.
    for (long i = 0; i < count; i++)
        menu.addItem((int)i + 1, juce::String::fromUTF8(items[i] ? items[i]->name : ""), true,
                     false);
    // Freed ahead of the count test, so an empty array is released too.
    sysmem_freeptr(items);
    if (count <= 0)
        return;
    std::shared_ptr<juce::LookAndFeel> look(
        jpopupmenu_setstandardstyle_forjucemenu(menu, 1, nullptr, 0).release());
    const juce::Point<int> at = juce::Desktop::getMousePosition();
    juce::Component::SafePointer<juce::Component> guard(asking);
    // The menu does not own its look, so the callback holds a shared reference that keeps it alive
    // until the menu closes.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({at.x, at.y, 1, 1}),
                       [guard, chosen = std::move(chosen), look](int n) {
                           if (guard && n > 0)
                               chosen(n);
                       });
}

long rowsToAtoms(const juce::SparseSet<int> &rows, long *count, atom **atoms)
{
    char alloc = 0;
    // An empty selection still allocates one atom; the count is then set to 0.
    if (atom_alloc_array(rows.size() ? rows.size() : 1, count, atoms, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    for (int i = 0; i < rows.size(); i++)
        atom_setlong(*atoms + i, rows[i]);
    *count = rows.size();
    return 0;
}

juce::SparseSet<int> rowsFromAtoms(long count, atom *atoms)
{
    juce::SparseSet<int> rows;
    for (long i = 0; i < count; i++) {
        const long r = atom_getlong(atoms + i);
        // The upper bound keeps r + 1, the range's exclusive end, within int.
        if (r >= 0 && r < INT32_MAX)
            rows.addRange({(int)r, (int)r + 1});
    }
    return rows;
}

juce::String takeText(char *text, char mustfree)
{
    // The text is copied before its buffer is released.
    juce::String s = text ? juce::String::fromUTF8(text) : juce::String();
    if (text && mustfree)
        sysmem_freeptr(text);
    return s;
}

}  // namespace resultsprotocol
