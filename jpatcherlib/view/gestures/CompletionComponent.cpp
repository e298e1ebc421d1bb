// The object-name completion popup. The list is rebuilt from the provider's
// answers on every change of the box's text; the class's argument and
// attribute records are asked for only when the class changes. Texts built
// from provider data are sized strings, whatever their length. Section
// open flags and the size the user last gave a popup are shared by every
// popup of the process. Main thread.

#include "jpatcherlib/view/gestures/CompletionComponent.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/CompletionOrder.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// What the user chose for a section, kept for every popup until the
// program quits: open or closed, and (run-only program) all rows or the
// first few.
struct SectionState {
    // Keys for what the list hands around as an opaque section pointer: the list gets the address
    // of one of these entries and gives it back in each model call.
    const char *name;
    const char *header;
    bool open = true;
    // Read by sectionShowsAll() in the run-only program alone; elsewhere all rows show whatever
    // this flag holds.
    bool showall = false;
};
// "Name Matches" is in no list yet; its choices are kept like the others'.
SectionState g_sections[] = {
    {"text_completion", "Text Completion"},
    {"descriptions_tags", "Descriptions and Tags"},
    {"arguments", "Arguments"},
    {"attributes", "Attributes"},
    {"name_matches", "Name Matches"},
};
// These are indexes into g_sections, so both must keep the same order. getSectionAtIndex() also
// counts on kDescriptionsTags following kTextCompletion and kAttributes following kArguments.
enum { kTextCompletion, kDescriptionsTags, kArguments, kAttributes, kNameMatches };

// Stays 0 by 0 until resized() stores a size; while either side is 0, updateListBox() works out a
// default instead.
juce::Point<int> g_rememberedSize;  // the content size the user last gave a popup

SectionState *section_of(void *section) { return static_cast<SectionState *>(section); }
// Pointer subtraction gives the index, so the pointer must point into g_sections, as those from
// getSectionAtIndex() do. Callers rule out null first: getSectionAtIndex() answers null for an
// index outside 0 and 1.
int section_index(void *section) { return (int)(section_of(section) - g_sections); }

juce::Colour colour(const char *name, juce::Colour fallback)
{
    // Starting from the fallback means a lookup that leaves the colour untouched still yields a
    // usable one.
    juce::Colour c = fallback;
    jcolor_getjucecolor(S(name), c);
    return c;
}

// The run-only program puts the class names the user typed before first;
// each name keeps its kind.
void by_typing_history(std::vector<symbol *> &names, std::vector<symbol *> &kinds,
                       const char *typed)
{
    // The hook reorders the array it is given in place, so it gets a copy: the original order is
    // still needed to find which kind belongs to which name.
    std::vector<symbol *> sorted = names;
    g_patcherview_runonly_look_hooks.completion_history(typed, (long)sorted.size(), sorted.data());
    // A name can occur twice with different kinds, so each original entry is used up once. Names
    // a, b, a with kinds k1, k2, k3, sorted to a, a, b, give the kinds k1, k3, k2.
    std::vector<bool> used(names.size(), false);
    std::vector<symbol *> sortedkinds;
    for (symbol *name : sorted)
        for (size_t i = 0; i < names.size(); i++)
            if (!used[i] && names[i] == name) {
                used[i] = true;
                sortedkinds.push_back(kinds[i]);
                break;
            }
    // If the sorted list holds a name that was not among the originals, the lengths differ and the
    // lists keep the order they had, so that names and kinds never drift apart.
    if (sortedkinds.size() != names.size())
        return;
    names = std::move(sorted);
    kinds = std::move(sortedkinds);
}

// The primary display is a pointer that is null when there is no screen; makeListBox() then builds
// the list without opening a window.
bool have_display() { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(); }

// A C text answer of the provider as a string; the provider keeps it.
juce::String text_of(const char *s) { return s ? juce::String::fromUTF8(s) : juce::String(); }

}  // namespace

// The list above, the description below (shown in the argument and
// attribute modes only).
class AutoCompletionComponent::Content : public juce::Component
{
public:
    // The list is only borrowed: the popup owns it in listBox, and must delete this component
    // before the list.
    explicit Content(HierarchicalListBox &l) : list(l)
    {
        setWantsKeyboardFocus(false);
        setMouseClickGrabsKeyboardFocus(false);
        addAndMakeVisible(list);
        addAndMakeVisible(descriptionLabel);
        descriptionLabel.setJustificationType(juce::Justification::topLeft);
        descriptionLabel.setBorderSize(juce::BorderSize<int>(5));
        descriptionLabel.setFont(juce::Font(11.0f));
        descriptionLabel.setColour(juce::Label::textColourId,
                                   colour("toolbar_enabled_off", juce::Colours::white));
    }
    void showDescription(bool show)
    {
        shown = show;
        descriptionLabel.setVisible(show);
        // Showing or hiding the label does not change this component's own size, so no layout
        // would follow by itself.
        resized();
    }
    void setDescriptionText(const juce::String &text)
    {
        if (shown)
            descriptionLabel.setText(text, juce::dontSendNotification);
    }
    void resized() override
    {
        // With the description shown, the bottom 60 pixels are its own. At a height of 200 the
        // list takes rows 0 to 139 and the label rows 141 to 199, so row 140 shows just the fill
        // from paint() as a dividing line.
        list.setBounds(0, 0, getWidth(), shown ? getHeight() - 60 : getHeight());
        if (shown)
            descriptionLabel.setBounds(0, getHeight() - 59, getWidth(), 59);
        else
            descriptionLabel.setBounds(0, getHeight() + 10, 10, 10);
    }
    void paint(juce::Graphics &g) override
    {
        // Below a height of 60 the band would start above the top edge, so it is left out.
        if (shown && getHeight() >= 60) {
            g.setColour(colour("toolbar_background_active", juce::Colours::darkgrey));
            g.fillRect(0, getHeight() - 60, getWidth(), 60);
        }
    }

private:
    HierarchicalListBox &list;
    juce::Label descriptionLabel;
    bool shown = false;
};

// The window is built off the desktop; makeListBox() opens it once there are rows to show. The
// editor is held by reference and used again in the destructor, so it must outlive the popup.
AutoCompletionComponent::AutoCompletionComponent(BoxComponent *box, juce::TextEditor &editor,
                                                 object *p, double offset)
    : juce::ResizableWindow({}, false), juce::ComponentMovementWatcher(&editor), boxComponent(box),
      textEditor(editor), provider(p), closeButton("Done"), yOffset(offset)
{
    setOpaque(true);
    setResizeLimits(250, 150, 5000, 5000);
    textEditor.addListener(this);
    textHolder.referTo(textEditor.getTextValue());
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    setBroughtToFrontOnMouseClick(false);
    setResizable(true, true);
    setBackgroundColour(juce::Colours::white);
    // The button sits on the window itself, beside the content.
    juce::Component::addAndMakeVisible(closeButton);
    closeButton.addListener(this);
    // Read once, so a changed preference takes effect with the next popup, which
    // createAutoCompletion() makes when an edit begins.
    spaceAccepts = preferences_getchar("autocompletionspace") != 0;
}

AutoCompletionComponent::~AutoCompletionComponent()
{
    closeButton.removeListener(this);
    juce::Component::removeChildComponent(&closeButton);
    removeListBox();
    // The editor lives on after the popup; left registered, it would call a deleted listener at
    // its next change.
    textEditor.removeListener(this);
    freeClassInfo();
}

// Closes the list but keeps this object listening to the editor, so a later text change can build
// the list again through updateListBox(). It may be called when nothing is open.
void AutoCompletionComponent::removeListBox()
{
    // Forgetting the class makes loadClassInfo() ask the provider again for the next list. The old
    // records stay allocated until then or until the destructor.
    hasInfo = false;
    infoClass.clear();
    // The window owns the content and deletes it here. That has to come before the list goes,
    // since the content refers to the list, and the raw pointer is cleared so that
    // setDescription() and tryToComplete() skip it.
    clearContentComponent();
    contentComponent = nullptr;
    listBox.reset();
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
}

// Runs before the editor receives the space. With "met" typed and "ro" highlighted after it,
// accepting first moves the caret behind "metro", so the space follows the whole name; without
// accepting, the space replaces the highlight and leaves "met ".
bool AutoCompletionComponent::handleSpaceBar()
{
    if (spaceAccepts)
        acceptSuggestion();
    rowChosen = false;
    return false;
}

// Places the popup under the editor, with the bottom text margin as the gap: an editor at screen
// height 100 that is 18 tall, with an offset of 3, puts the popup at 121. The height is kept so
// that notifyTextChanged() can tell when the editor has grown.
void AutoCompletionComponent::adjustWindowPosition()
{
    juce::Point<int> at = textEditor.getScreenPosition();
    setTopLeftPosition(at.x, at.y + (int)(textEditor.getHeight() + yOffset));
    editorHeight = textEditor.getHeight();
}

// Called after the box has taken in the new text and may have grown by a line; the popup would
// otherwise cover the last line.
void AutoCompletionComponent::notifyTextChanged()
{
    if (textEditor.getHeight() != editorHeight)
        adjustWindowPosition();
}

void AutoCompletionComponent::componentMovedOrResized(bool wasMoved, bool)
{
    // A moved editor closes the popup instead of dragging it along. A change of size alone leaves
    // it open, and notifyTextChanged() deals with the new height.
    if (wasMoved)
        removeListBox();
}

// Hears of changes by the user and of those the popup itself makes. The toolkit delivers the
// notice some time after the change, so the flags set at the key press or at the insertion carry
// over to here.
void AutoCompletionComponent::textEditorTextChanged(juce::TextEditor &)
{
    // Set where the popup writes into the editor. Without it, filling in a name would start a new
    // completion for the filled-in name and lose the list for the letters that were typed.
    if (ignoreNextChange) {
        ignoreNextChange = false;
    } else {
        if (listBox)
            listBox->deselectAllRows();
        setDescription({});
        // The editor has already taken the highlighted suggestion away: what
        // counts is whether there was one when Backspace was pressed.
        const int caret = textEditor.getCaretPosition();
        if (rowChosen && backspaced && backspaceHadHighlight && caret > 0) {
            textEditor.setCaretPosition(caret - 1);
            textEditor.setHighlightedRegion({caret - 1, caret});
        }
        // After Backspace the list is refreshed but nothing is filled in; otherwise the letters
        // just deleted would come straight back.
        tryToComplete(!backspaced);
        backspaced = false;
    }
    if (rowChosen && textEditor.getHighlightedRegion().isEmpty())
        rowChosen = false;
}

// Asks the provider what kind of word the caret is in, then refreshes the list for that mode.
// Filling a name into the editor happens in the class name mode alone, and then only if
// autofillName is set.
void AutoCompletionComponent::tryToComplete(bool autofillName)
{
    juce::String text = textEditor.getText();
    if (text.isEmpty()) {
        removeListBox();
        return;
    }
    const int oldMode = mode;
    long start = 0;
    auto askMode = [&] {
        // The provider answers twice: its return value is the mode, and start receives the byte
        // offset where the text to complete begins.
        start = 0;
        const std::string utf8 = text.toStdString();
        mode =
            (int)(intptr_t)object_method(provider, S("tokenmode"), utf8.c_str(),
                                         (void *)(intptr_t)textEditor.getCaretPosition(), &start);
        // An answer outside the known modes is treated as a class name. The test relies on
        // className being the lowest mode value and attributes the highest.
        if (mode < className || mode > attributes)
            mode = className;
    };
    askMode();
    if (mode != oldMode) {
        if (oldMode == className && replacedWord) {
            textEditor.setCaretPosition(textEditor.getTotalNumChars());
            text = textEditor.getText();
        }
        if (listBox) {
            listBox->deselectAllRows();
            setDescription({});
        }
        if (contentComponent)
            contentComponent->showDescription(mode != className);
    }
    // The offset counts UTF-8 bytes, not characters, so the cut is made on the bytes: in "é foo"
    // the word foo starts at byte 3 but at character 2. Capping it at the text's length keeps the
    // pointer from passing the terminator.
    const juce::String work = juce::String::fromUTF8(
        text.toStdString().c_str() + std::min<long>(start, text.getNumBytesAsUTF8()));
    if (work.isEmpty()) {
        removeListBox();
        return;
    }
    if (mode == attributes) {
        attributeCompletion(work, oldMode);
    } else if (mode == arguments) {
        argumentCompletion(work, oldMode);
    } else {
        nameCompletion(work);
        const int row = autofillName ? autofill(work) : -1;
        // The name lists may have been empty, in which case updateListBox() has removed the list,
        // and autofill() answers -1.
        if (row >= 0 && listBox) {
            int flat = 0;
            // The list numbers its rows across all sections, so the row within the section has to
            // be converted before it can be selected.
            listBox->sectionAndRowToRow(&g_sections[kTextCompletion], row, flat);
            listBox->selectRow(flat, true, true);
        } else {
            replacedWord = false;
        }
    }
}

// Collects the names and their kinds for a word and puts them in display order. An unanswered or
// empty query gives two empty lists.
AutoCompletionComponent::Query AutoCompletionComponent::query(const juce::String &word, long type)
{
    Query q;
    long count = 0;
    symbol **names = nullptr, **kinds = nullptr;
    t_hashtab *history = nullptr;
    const std::string utf8 = word.toStdString();
    object_method(provider, _sym_autocompletion_query, utf8.c_str(), (void *)(intptr_t)type, &count,
                  &names, &kinds, &history);
    if (names && count > 0) {
        q.names.assign(names, names + count);
        if (kinds)
            q.kinds.assign(kinds, kinds + count);
        // The provider may give no kinds at all. Padding with null keeps both lists equally long,
        // which insertFromRow() and getSectionItem() need, as they use one row number for both.
        q.kinds.resize(q.names.size(), nullptr);
        completion_order(q.names, q.kinds, utf8.c_str(), history, completion_winners());
        if (type == 0 && kiv_isrunonly() && g_patcherview_runonly_look_hooks.completion_history)
            by_typing_history(q.names, q.kinds, utf8.c_str());
    }
    // The two arrays are this function's to free once copied; the symbols in them are not, nor is
    // the history table.
    sysmem_freeptr(names);
    sysmem_freeptr(kinds);
    return q;
}

// Matches the first word only, even when more text follows. The second query uses type 1 for words
// under three characters and type 2 from there on: "me" asks with 1, "met" with 2. One non-empty
// answer is enough to show the popup.
void AutoCompletionComponent::nameCompletion(const juce::String &text)
{
    const juce::String word = text.upToFirstOccurrenceOf(" ", false, false);
    textCompletion = query(word, 0);
    descriptionsTags = query(word, word.length() < 3 ? 1 : 2);
    fillIndex = 0;
    updateListBox(text, !textCompletion.names.empty() || !descriptionsTags.names.empty());
}

void AutoCompletionComponent::freeClassInfo()
{
    sysmem_freeptr(attributeRecords);
    sysmem_freeptr(argumentRecords);
    // Clearing the pointers and counts keeps a second call from freeing the records again and
    // leaves the loops over them nothing to visit.
    attributeRecords = nullptr;
    argumentRecords = nullptr;
    attributeCount = argumentCount = 0;
}

void AutoCompletionComponent::loadClassInfo(const juce::String &cls)
{
    if (cls == infoClass)
        return;
    // The old records must go first, because the provider's answers overwrite the only pointers to
    // them.
    freeClassInfo();
    symbol *name = S(cls.toRawUTF8());
    object_method(provider, S("getargumentinfo"), name, &argumentCount, &argumentRecords);
    object_method(provider, S("getattributeinfo"), name, &attributeCount, &attributeRecords);
    // A count without records is reset to 0, since loops and range checks elsewhere trust the
    // count alone.
    if (!argumentRecords)
        argumentCount = 0;
    if (!attributeRecords)
        attributeCount = 0;
    hasInfo = argumentCount > 0 || attributeCount > 0;
    infoClass = cls;
}

// Marks the attributes whose name starts with the filter, ignoring case, and counts them. For the
// filter "bg", the records bgcolor, color and BgAlpha get 1, 0 and 1, so the section has two rows
// and row 1 is BgAlpha. An empty filter marks every record that has a name.
void AutoCompletionComponent::markAttributes()
{
    markedCount = 0;
    for (long i = 0; i < attributeCount; i++) {
        CompletionAttribute &a = attributeRecords[i];
        const bool marked =
            a.name && juce::String::fromUTF8(a.name->name).startsWithIgnoreCase(attributeFilter);
        *reinterpret_cast<char *>(&a.marked) = marked ? 1 : 0;
        markedCount += marked;
    }
}

void AutoCompletionComponent::argumentCompletion(const juce::String &text, int oldMode)
{
    loadClassInfo(text.upToFirstOccurrenceOf(" ", false, false));
    // No filter applies while arguments are typed, so the attribute section lists all named
    // attributes.
    attributeFilter.clear();
    markAttributes();
    updateListBox(text, hasInfo);
    // The sections are opened and closed only on entering this mode; doing it at each key would
    // undo what the user opened or closed meanwhile.
    if (oldMode != arguments && listBox) {
        listBox->setHeaderOpen(&g_sections[kArguments], true);
        listBox->setHeaderOpen(&g_sections[kAttributes], false);
    }
}

void AutoCompletionComponent::attributeCompletion(const juce::String &text, int oldMode)
{
    loadClassInfo(text.upToFirstOccurrenceOf(" ", false, false));
    // The filter is what follows the last "@" up to the next space: "osc @phase 1 @fre" gives
    // "fre". The "@" itself is not part of it, as the records hold bare names.
    attributeFilter =
        text.fromLastOccurrenceOf("@", false, false).upToFirstOccurrenceOf(" ", false, false);
    markAttributes();
    updateListBox(text, hasInfo);
    if (oldMode != attributes && listBox) {
        listBox->setHeaderOpen(&g_sections[kArguments], false);
        listBox->setHeaderOpen(&g_sections[kAttributes], true);
    }
}

void AutoCompletionComponent::updateListBox(const juce::String &text, bool show)
{
    if (!show) {
        removeListBox();
        return;
    }
    if (!listBox)
        makeListBox();
    // Kept because nameAutocomplete() compares a chosen name with the first word of this text, not
    // with the editor's, which may already hold another suggestion.
    listText = text;
    listBox->updateContent();
    if (mode != className)
        listBox->scrollToSectionHeader(getSectionAtIndex(0));
    // The default height covers 7 to 10 rows of 20 pixels, the row height set in makeListBox(): 3
    // rows give 140, 25 rows give 200.
    if (g_rememberedSize.x > 0 && g_rememberedSize.y > 0)
        setContentComponentSize(g_rememberedSize.x, g_rememberedSize.y);
    else
        setContentComponentSize(350, juce::jlimit(7, 10, listBox->getNumRows()) * 20);
}

int AutoCompletionComponent::getDesktopWindowStyleFlags() const
{
    // Marks the window as a passing popup that leaves key presses alone; without that it could
    // draw the typing away from the box.
    return juce::ResizableWindow::getDesktopWindowStyleFlags() |
           juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses;
}

void AutoCompletionComponent::makeListBox()
{
    listBox = std::make_unique<HierarchicalListBox>("completion", this);
    listBox->setWantsKeyboardFocus(false);
    listBox->setMouseClickGrabsKeyboardFocus(false);
    listBox->setRowHeight(20);
    listBox->getViewport()->setScrollBarsShown(true, false);
    contentComponent = new Content(*listBox);
    contentComponent->showDescription(mode != className);
    // The window takes ownership of the content here, so contentComponent is just a pointer to
    // look through. False means the window is not resized to fit the content; updateListBox() sets
    // the size afterwards.
    setContentOwned(contentComponent, false);
    if (!isOnDesktop() && have_display()) {
        // Positioned before it goes on the desktop, so that it does not first appear somewhere
        // else.
        adjustWindowPosition();
        addToDesktop(getDesktopWindowStyleFlags());
        setAlwaysOnTop(true);
    }
    setVisible(true);
}

// Fills the best name into the editor and highlights the part the user has not typed, so that the
// next letter replaces it. Answers the row of that name for the list to select, or -1 when there
// is nothing to offer.
int AutoCompletionComponent::autofill(const juce::String &text)
{
    if (mode != className || !listBox || textCompletion.names.empty())
        return -1;
    const int row = fillIndex < 0 ? 0 : fillIndex;
    if (row >= (int)textCompletion.names.size())
        return -1;
    symbol *candidate = textCompletion.names[(size_t)row];
    const juce::String word = text.upToFirstOccurrenceOf(" ", false, false);
    // For "met" and the candidate "metro" this is 2, and with the caret at 3 the range 3 to 5 is
    // highlighted. At 0 the name is already complete: the text stays as it is, but the row is
    // still selected.
    const int extra = juce::String::fromUTF8(candidate->name).length() - word.length();
    if (extra > 0) {
        const int p = nameAutocomplete(candidate);
        if (p >= 0) {
            textEditor.setHighlightedRegion({p, p + extra});
            rowChosen = true;
        }
    }
    return row;
}

// Has the provider work out the text with the name put in, and answers the caret position from
// before the change, or -1 if the text stayed the same.
int AutoCompletionComponent::nameAutocomplete(symbol *name)
{
    // Read before setText(), which moves the caret and drops the highlight.
    const auto region = textEditor.getHighlightedRegion();
    const juce::String word = listText.upToFirstOccurrenceOf(" ", false, false);
    const juce::String chosen = juce::String::fromUTF8(name->name);
    // True when the name does not continue what was typed, as for a match by description: typing
    // "beat" and choosing "metro" replaces the word, while "met" to "metro" only extends it.
    replacedWord = !chosen.substring(0, word.length()).equalsIgnoreCase(word);
    const std::string current = textEditor.getText().toStdString();
    const int caret = textEditor.getCaretPosition();
    char *newText = nullptr;
    long selStart = 0, selEnd = 0;
    object_method(provider, S("replacenametext"), name, current.c_str(), (void *)(intptr_t)caret,
                  &newText, &selStart, &selEnd);
    int answer = -1;
    // The editor sends no notice for a text equal to its own, so setting the ignore flag then
    // would swallow the user's next real change instead.
    if (newText && current != newText) {
        ignoreNextChange = true;
        textEditor.setText(juce::String::fromUTF8(newText), true);
        answer = caret;
    }
    // The highlight starts where the old one did, so going through names with the arrows keeps the
    // typed letters out of it. Taking the larger value stops the range from ending before it
    // starts.
    textEditor.setHighlightedRegion({region.getStart(), std::max(region.getStart(), (int)selEnd)});
    sysmem_freeptr(newText);
    return answer;
}

// Replaces the last "@" word, or appends when there is none. In "osc @fre 1" the "@" is at 4 and
// the next space at 8, so choosing "@frequency" gives "osc @frequency 1" with the caret at 14,
// right after the name and before the kept rest.
void AutoCompletionComponent::argumentsAttributesAutocomplete(const juce::String &chosen)
{
    const juce::String text = textEditor.getText();
    const int at = text.lastIndexOfChar('@');
    juce::String result;
    int caret;
    if (at < 0) {
        result = text + chosen;
        caret = result.length();
    } else {
        const int space = text.indexOfChar(at, ' ');
        result =
            text.substring(0, at) + chosen + (space < 0 ? juce::String() : text.substring(space));
        caret = at + chosen.length();
    }
    ignoreNextChange = true;
    textEditor.setText(result, true);
    textEditor.setCaretPosition(caret);
}

// Turns a row of the filtered section back into its record by counting marked ones; n advances on
// marked records only. It reads the same first byte of the mark that markAttributes() writes, so
// the two must change together. A row past the last mark, or a negative one, gives null.
const CompletionAttribute *AutoCompletionComponent::markedAttribute(int row) const
{
    for (long i = 0, n = 0; i < attributeCount; i++)
        if (*reinterpret_cast<const char *>(&attributeRecords[i].marked) && n++ == row)
            return &attributeRecords[i];
    return nullptr;
}

// Carries out the choice of a row. Class names and attributes change the editor's text and the
// description; an argument row only shows its description, since its value is for the user to
// type.
void AutoCompletionComponent::insertFromRow(void *section, int row)
{
    switch (section_index(section)) {
    case kTextCompletion:
    case kDescriptionsTags: {
        const Query &q =
            section_index(section) == kTextCompletion ? textCompletion : descriptionsTags;
        if (row < 0 || row >= (int)q.names.size())
            return;
        nameAutocomplete(q.names[(size_t)row]);
        char *desc = nullptr;
        object_method(provider, S("getdescription"), q.names[(size_t)row], q.kinds[(size_t)row],
                      &desc);
        setDescription(text_of(desc));
        break;
    }
    case kAttributes:
        if (const CompletionAttribute *a = markedAttribute(row)) {
            // The name cannot be null here: markAttributes() never marks a record without one.
            argumentsAttributesAutocomplete("@" + juce::String::fromUTF8(a->name->name));
            setDescription(text_of(a->description));
        }
        break;
    case kArguments:
        if (row >= 0 && row < argumentCount)
            setDescription(text_of(argumentRecords[row].description));
        break;
    default:
        break;
    }
}

void AutoCompletionComponent::autocompleteWithSelectedRow()
{
    if (!listBox)
        return;
    int row = -1;
    void *section = nullptr;
    bool header = false;
    listBox->getSelectedSectionAndRow(row, section, header);
    // Headers can be selected like rows but stand for nothing that could be inserted.
    if (!section || header || row < 0)
        return;
    insertFromRow(section, row);
    if (mode == className)
        rowChosen = true;
}

// The suggested name is already in the editor, so accepting it means no more than moving the caret
// behind the highlight, which also clears it. Without a chosen row or a highlight nothing happens.
void AutoCompletionComponent::acceptSuggestion()
{
    const auto region = textEditor.getHighlightedRegion();
    if (rowChosen && !region.isEmpty())
        textEditor.setCaretPosition(region.getEnd());
}

// While the list is shown, the arrows, Tab and Escape arrive here instead of going to the editor;
// other keys come after the editor has handled them.
void AutoCompletionComponent::notifyKeyPressed(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey) {
        removeListBox();
    } else if (code == juce::KeyPress::backspaceKey) {
        backspaced = true;
        backspaceHadHighlight = !textEditor.getHighlightedRegion().isEmpty();
    } else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) {
        if (!listBox)
            return;
        if (code == juce::KeyPress::upKey || key.getModifiers().isShiftDown())
            listBox->selectPrevious();
        else
            listBox->selectNext();
        // In the argument and attribute modes selectedRowsChangedInSection() returns at once, so
        // this call is what inserts the row there.
        autocompleteWithSelectedRow();
    } else if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey) {
        acceptSuggestion();
    } else if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) {
        // The caret moves in the editor; the list stays.
    } else if (key.getTextCharacter() >= ' ' && !key.getModifiers().isCommandDown()) {
        tryToComplete(false);
    }
}

void AutoCompletionComponent::setDescription(const juce::String &text)
{
    description = text;
    if (contentComponent)
        contentComponent->setDescriptionText(text);
}

void AutoCompletionComponent::paint(juce::Graphics &g)
{
    if (!kiv_isrunonly()) {
        g.fillAll(colour("toolbar_background_active", juce::Colours::darkgrey));
        return;
    }
    // A light popup whose foot, where the resizer sits, shades darker.
    const juce::Colour back(222, 228, 234);
    // The lowest 20 pixels get the shading; in a window shorter than that the foot starts at 0 and
    // covers it all.
    const int foot = std::max(0, getHeight() - 20);
    g.setColour(back);
    g.fillRect(0, 0, getWidth(), foot);
    g.setGradientFill(juce::ColourGradient(juce::Colour(202, 202, 202), 0.0f, (float)foot,
                                           back.darker(0.3f), 0.0f, (float)getHeight(), false));
    g.fillRect(0, foot, getWidth(), getHeight() - foot);
}

void AutoCompletionComponent::resized()
{
    juce::ResizableWindow::resized();
    // The size is stored only while the list exists and the window is on the desktop, and never
    // with an empty side. updateListBox() reads it back for this popup and later ones.
    if (auto *c = getContentComponent();
        c && c->getWidth() > 0 && c->getHeight() > 0 && listBox && isOnDesktop())
        g_rememberedSize = {c->getWidth(), c->getHeight()};
    closeButton.setBounds(7, getHeight() - 15, 12, 12);
}

// ---- The list's model ----

int AutoCompletionComponent::getNumSections()
{
    if (mode != className)
        return 2;
    object *obj = provider;
    // A provider of the message class gets no "Descriptions and Tags" section for class names; the
    // other two modes have two sections for any provider.
    return obj && object_classname(obj) == _sym_message ? 1 : 2;
}

void *AutoCompletionComponent::getSectionAtIndex(int index)
{
    if (index < 0 || index > 1)
        return nullptr;
    // The mode picks the pair and the index the member: index 1 is "Descriptions and Tags" while a
    // class name is typed and "Attributes" otherwise.
    return &g_sections[(mode == className ? kTextCompletion : kArguments) + index];
}

bool AutoCompletionComponent::isSectionOpen(void *section) { return section_of(section)->open; }

bool AutoCompletionComponent::sectionShowsAll(void *section)
{
    return !kiv_isrunonly() || section_of(section)->showall;
}

void AutoCompletionComponent::sectionSetShowsAll(void *section, bool all)
{
    section_of(section)->showall = all;
}

// The run-only program shows the class-name sections' headers too: they
// carry the "Show More" and "Show Less" switches.
bool AutoCompletionComponent::isSectionHeaderVisible(void *)
{
    return mode != className || kiv_isrunonly();
}

void AutoCompletionComponent::sectionSetOpen(void *section, bool open)
{
    section_of(section)->open = open;
}

void AutoCompletionComponent::topWasSelected()
{
    ignoreNextChange = true;
    textEditor.setText(listText, true);
}

int AutoCompletionComponent::getNumRowsForSection(void *section)
{
    switch (section_index(section)) {
    case kTextCompletion:
        return (int)textCompletion.names.size();
    case kDescriptionsTags:
        return (int)descriptionsTags.names.size();
    case kArguments:
        return (int)argumentCount;
    case kAttributes:
        // The filtered count, which must agree with the rows markedAttribute() can find.
        return markedCount;
    default:
        return 0;
    }
}

juce::String AutoCompletionComponent::getSectionHeaderName(void *section)
{
    const int index = section_index(section);
    if (index == kTextCompletion || index == kDescriptionsTags || index == kNameMatches)
        return g_sections[index].header;
    // For a class "metro" with three arguments the header reads "metro Arguments (3)"; a count of
    // zero is left out. The attribute count is the class's total, not the number that passes the
    // filter.
    const juce::String prefix = hasInfo ? infoClass + " " : juce::String();
    const long count = index == kArguments ? argumentCount : attributeCount;
    return prefix + g_sections[index].header +
           (count ? " (" + juce::String((juce::int64)count) + ")" : juce::String());
}

void AutoCompletionComponent::getSectionItem(void *section, int row, juce::Image &icon,
                                             juce::String &text, juce::String &detail)
{
    // Cleared first, so a row that is out of range by now is drawn blank rather than with what the
    // caller passed in.
    icon = {};
    text = {};
    detail = {};
    const int index = section_index(section);
    if (index == kTextCompletion || index == kDescriptionsTags) {
        const Query &q = index == kTextCompletion ? textCompletion : descriptionsTags;
        if (row < 0 || row >= (int)q.names.size())
            return;
        text = juce::String::fromUTF8(q.names[(size_t)row]->name);
        char *digest = nullptr;
        t_jsurface *surface = nullptr;
        object_method(provider, S("getnametextandicon"), q.names[(size_t)row], q.kinds[(size_t)row],
                      &digest, &surface);
        if (digest)
            detail = "- " + juce::String::fromUTF8(digest);
        if (surface)
            icon = jgraphics_image_from_surface(surface);
    } else if (index == kArguments) {
        if (row < 0 || row >= argumentCount)
            return;
        const CompletionArgument &a = argumentRecords[row];
        text = a.name ? juce::String::fromUTF8(a.name->name) : juce::String();
        // An argument of type int reads "(int)" when optional and "(int, required)" when not.
        if (a.type && *a.type)
            detail =
                a.optional ? "(" + text_of(a.type) + ")" : "(" + text_of(a.type) + ", required)";
    } else if (index == kAttributes) {
        const CompletionAttribute *a = markedAttribute(row);
        if (!a)
            return;
        text = "@" + juce::String::fromUTF8(a->name->name);
        // A count of 4 with the type float reads "(4 floats)", a count of 1 "(float)". A digest
        // that is just the filler TEXT_HERE is treated as missing.
        if (a->type && *a->type) {
            const juce::String type =
                a->count >= 2 ? juce::String((juce::int64)a->count) + " " + text_of(a->type) + "s"
                              : text_of(a->type);
            const bool digest = a->digest && std::strcmp(a->digest, "TEXT_HERE") != 0;
            detail = "(" + type + ")" + (digest ? " - " + text_of(a->digest) : juce::String());
        }
    }
}

juce::Colour AutoCompletionComponent::getSectionItemTextColour(void *, int, bool)
{
    return colour("toolbar_enabled_off", juce::Colours::white);
}

juce::Colour AutoCompletionComponent::getSectionItemBackgroundColour(void *section, int row,
                                                                     bool selected)
{
    if (selected)
        return colour("inspector_selectedrow", juce::Colours::lightblue);
    // The stripes follow the row number across the whole list, headers included, so they keep
    // alternating from one section to the next.
    int flat = 0;
    if (listBox)
        listBox->sectionAndRowToRow(section, row, flat);
    return flat % 2 ? colour("inspector_background", juce::Colours::white)
                    : colour("refbar_stripe2", juce::Colours::whitesmoke);
}

void AutoCompletionComponent::paintBackground(juce::Graphics &g, int x, int y, int w, int h)
{
    g.setColour(colour("inspector_background", juce::Colours::white));
    g.fillRect(x, y, w, h);
}

void AutoCompletionComponent::selectedRowsChangedInSection(void *section, int row)
{
    // Selecting a row fills in class names only. For arguments and attributes the arrow keys and
    // clicks insert by themselves, and doing it here as well would insert twice.
    if (mode != className || !section || row < 0)
        return;
    insertFromRow(section, row);
    if (listBox) {
        int flat = 0;
        listBox->sectionAndRowToRow(section, row, flat);
        listBox->scrollToEnsureRowIsOnscreen(flat);
    }
}

void AutoCompletionComponent::sectionItemClicked(void *section, int row, const juce::MouseEvent &)
{
    if (mode == className)
        insertFromRow(section, row);
    else
        autocompleteWithSelectedRow();
}

void AutoCompletionComponent::sectionItemDoubleClicked(void *section, int row,
                                                       const juce::MouseEvent &)
{
    if (mode != className)
        return;
    insertFromRow(section, row);
    removeListBox();
    // acceptSuggestion() does nothing unless a row counts as chosen. Setting this first lets it
    // put the caret behind the inserted name, ready for the arguments.
    rowChosen = true;
    acceptSuggestion();
}
