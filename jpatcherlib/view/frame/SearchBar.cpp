// The toolbar search field and its control object. The object finds its
// instant-search target, the owner of the view shown under the toolbar,
// each time it is asked, so a window that changes views searches the right
// one. The browser route is built from the encoded text only: typed "/",
// "?", "&" and the like stay part of the search and never add path
// segments or query parts. Main thread.

#include "jpatcherlib/view/frame/SearchBar.h"

#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstdint>

namespace {

// The control object behind one toolbar item. searchbar_createcomponent makes the component and
// hands it this object; the component's editor callbacks send their text back as "performsearch",
// which calls the view owner's own search or opens the browser. No view is stored: view_under
// starts from itemComponent each time.
struct t_toolbarsearchbar {
    object ob;
    juce::Component *itemComponent;
    void *definition;
    ToolbarSearchBarComponent *component;  // owned by the toolbar item once made
};

kivclass *g_class = nullptr;

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The view shown in the window that holds the toolbar item: the first
// patcher component in that window.
object *view_under(juce::Component *item)
{
    juce::Component *top = item ? item->getTopLevelComponent() : nullptr;
    if (!top)
        return nullptr;
    if (auto *p = dynamic_cast<PatcherComponent *>(top))
        return p->getView();
    std::vector<juce::Component *> pending{top};
    while (!pending.empty()) {
        juce::Component *c = pending.back();
        pending.pop_back();
        if (auto *p = dynamic_cast<PatcherComponent *>(c))
            return p->getView();
        // Children are pushed last to first, so the lowest index is popped next and the walk goes
        // depth first in child order. That order decides which patcher component is met first.
        for (int i = c->getNumChildComponents(); --i >= 0;)
            pending.push_back(c->getChildComponent(i));
    }
    return nullptr;
}

void *searchbar_new(juce::Component *item, void *definition)
{
    auto *x = (t_toolbarsearchbar *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->itemComponent = item;
    x->definition = definition;
    x->component = nullptr;
    return x;
}

// Makes the component on the first call and answers the same pointer after that. out may be null.
void searchbar_createcomponent(t_toolbarsearchbar *x, juce::Component **out)
{
    if (!x->component)
        x->component = new ToolbarSearchBarComponent(x->itemComponent, &x->ob, x->definition);
    if (out)
        *out = x->component;
}

void searchbar_wantslivesearch(t_toolbarsearchbar *x, object **target, method *fn)
{
    // Both answers are cleared before any early return, so a caller sees null when there is no
    // view or owner. An owner that has no "performsearch" gives a target but a null fn, so callers
    // must test fn.
    if (target)
        *target = nullptr;
    if (fn)
        *fn = nullptr;
    t_patcherview *view = patcherview_cast(view_under(x->itemComponent));
    object *owner = view ? view->owner : nullptr;
    if (!owner)
        return;
    if (target)
        *target = owner;
    if (fn)
        *fn = zgetfn(owner, gensym("performsearch"));
}

void *searchbar_performsearch(t_toolbarsearchbar *x, const char *text)
{
    object *target = nullptr;
    method fn = nullptr;
    searchbar_wantslivesearch(x, &target, &fn);
    // The owner's method is called directly with a C string, so its "performsearch" must have this
    // signature.
    if (target && fn)
        return reinterpret_cast<void *(*)(object *, const char *)>(fn)(target, text);
    const std::string route = "#search/" + toolbarsearchbar_encode(text);
    atom a;
    atom_setsym(&a, gensym(route.c_str()));
    object_new_typed(_sym_nobox, gensym("unibrowser"), 1, &a);
    return nullptr;
}

void searchbar_send(object *searchbar, const juce::String &text)
{
    // The local string keeps the UTF-8 bytes alive only for the length of the call, so the
    // receiver must copy what it wants to keep.
    const std::string utf8 = text.toStdString();
    object_method(searchbar, gensym("performsearch"), utf8.c_str());
}

}  // namespace

std::string toolbarsearchbar_encode(const char *text, size_t maxLength)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    if (!text)
        return out;
    for (const unsigned char *p = (const unsigned char *)text; *p;) {
        // One character at a time (a UTF-8 lead byte with its continuation
        // bytes), so a cut never leaves half a character.
        size_t length = 1;
        // Continuation bytes have the form 10xxxxxx. They are joined only to a byte that is itself
        // above 0x7F, so a stray one after plain ASCII starts a character of its own.
        while (p[length] && (p[length] & 0xC0) == 0x80 && (*p & 0x80))
            length++;
        std::string piece;
        for (size_t i = 0; i < length; i++) {
            if (unreserved(p[i])) {
                piece += (char)p[i];
            } else {
                piece += '%';
                // High four bits, then low four: "/" is 0x2F, so it gives 2 and 15 and becomes
                // %2F.
                piece += hex[p[i] >> 4];
                piece += hex[p[i] & 15];
            }
        }
        // The whole piece is measured before any of it is added. With maxLength 7, "ab" followed
        // by a two-byte character needs 2 + 6 = 8, so the result stays "ab".
        if (out.size() + piece.size() > maxLength)
            break;
        out += piece;
        p += length;
    }
    return out;
}

ToolbarSearchBarComponent::ToolbarSearchBarComponent(juce::Component *itemComponent,
                                                     object *controlObject, void *definition)
    : ToolbarControlComponent(itemComponent, controlObject, definition), searchField(false)
{
    searchField.setShowsSearchIcon(true);
    searchField.setShowsClearButton(true);
    juce::Colour on, off, background;
    getForegroundColours(on, off);
    getBackgroundColour(background);
    searchField.setBackgroundColour(off);
    searchField.setSearchIconColour(background);
    addAndMakeVisible(searchField);
    searchField.getTextEditor().addListener(this);
    searchField.setListener(this);
    searchField.addMouseListener(this, true);
}

ToolbarSearchBarComponent::~ToolbarSearchBarComponent()
{
    // The field is a member and outlives this body, so both calls still reach a live editor.
    searchField.removeMouseListener(this);
    searchField.getTextEditor().removeListener(this);
}

void ToolbarSearchBarComponent::enablementChanged()
{
    ToolbarControlComponent::enablementChanged();
    juce::Colour on, off;
    getForegroundColours(on, off);
    searchField.setBackgroundColour(off);
    searchField.repaint();
}

void ToolbarSearchBarComponent::resized()
{
    // A strip 22 pixels high, centred vertically: a height of 40 gives y = 20 - 11 = 9. Below a
    // height of 22, y turns negative and the field is cut off.
    searchField.setBounds(0, getHeight() / 2 - 11, getWidth(), 22);
}

void ToolbarSearchBarComponent::textEditorTextChanged(juce::TextEditor &e)
{
    auto *searchbar = (object *)itemObject;
    object *target = nullptr;
    method fn = nullptr;
    // Asked again at each edit, since the view may have changed. Without the test on fn, every
    // keystroke would fall through searchbar_performsearch and open a browser.
    object_method(searchbar, gensym("wantslivesearch"), &target, &fn);
    if (fn)
        searchbar_send(searchbar, e.getText());
}

void ToolbarSearchBarComponent::textEditorReturnKeyPressed(juce::TextEditor &e)
{
    searchbar_send((object *)itemObject, e.getText());
}

void toolbarsearchbar_initclass()
{
    if (g_class)
        return;
    kivclass *c = class_new("toolbarsearchbar", as_method(searchbar_new), nullptr,
                            sizeof(t_toolbarsearchbar), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    // ATOM_CANT marks arguments passed on without type checks, so senders must match the
    // signatures exactly: two pointers for "wantslivesearch", one C string for "performsearch".
    const class_methodentry messages[] = {
        {"createcomponent", as_method(searchbar_createcomponent), ATOM_CANT},
        {"wantslivesearch", as_method(searchbar_wantslivesearch), ATOM_CANT},
        {"performsearch", as_method(searchbar_performsearch), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
}
