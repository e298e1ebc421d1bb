// The drop-target mix-in, the action menu of a drop and the Option key the
// drag object asks about (see jdrag_recipient.h).

#include "jpatcherlib/view/canvas/jdrag_recipient.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "kiv/charset.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jclue.h"
#include "kiv/jgraphics.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Interval at which a resting drag is offered again to a target that had no action for it on
// entry.
constexpr int kHoverPeriodMs = 500;
constexpr size_t kPathRoom = 2048;
// Counts a closing zero as well, so a menu text keeps at most 255 bytes.
constexpr size_t kMenuTextRoom = 256;

long ask(object *receiver, symbol *message, t_jdrag *drag, object *reference)
{
    return (long)(intptr_t)object_method(receiver, message, drag, reference);
}

// Sends "acceptsdrag", then "couldacceptdrag" when that offers nothing;
// the run-only program has no second chance.
bool offered(object *receiver, t_jdrag *drag, object *reference)
{
    // The second message goes out only after a refusal, and only to a receiver that has a method
    // for it.
    if (ask(receiver, _sym_acceptsdrag, drag, reference))
        return true;
    return !kiv_isrunonly() && zgetfn(receiver, gensym("couldacceptdrag")) &&
           ask(receiver, gensym("couldacceptdrag"), drag, reference);
}

// Uses the conformed spelling of the path when the conversion yields one, and the raw text
// otherwise, so a symbol always comes back.
symbol *path_symbol(const juce::String &path)
{
    std::string raw = path.toStdString();
    char *conformed = nullptr;
    long size = 0;
    symbol *s =
        kivstring_conform(raw.c_str(), (long)raw.size(), &conformed, &size) != 0 && conformed
            ? gensym(conformed)
            : gensym(raw.c_str());
    // Freed only now, because gensym reads the buffer above.
    if (conformed)
        sysmem_freeptr(conformed);
    return s;
}

void add_file_item(t_jdrag *drag, const juce::String &file)
{
    symbol *full = path_symbol(file);
    short folder = 0;
    char name[kPathRoom] = "";
    // Splitting the path gives the folder and short name directly. If that fails or leaves the
    // folder at 0, the whole path is searched for instead.
    if (path_frompathname(full->name, &folder, name) != 0 || !folder) {
        // The failed split may have left something in the buffer, so it is filled again; a longer
        // path is cut to the room there is.
        snprintf(name, sizeof name, "%s", full->name);
        t_fourcc type = 0;
        locatefile_extended(name, &folder, &type, nullptr, 0);
    }
    symbol *kind = nullptr;
    filekind_getname(name, folder, &kind);
    // The item carries the full path, not the short name. jdrag_shortenfilenames shortens it at
    // the drop, where that is unambiguous.
    object *item = (object *)object_new(_sym_nobox, gensym("filedrag"), full, kind);
    if (item)
        jdrag_addowneditem(drag, item);
}

// The target whose receiver offered the file drag's current actions. A
// desktop drag is one object for the whole gesture, so a target that gets
// it after another claimed it must ask its own receiver again.
const DragRecipient *g_file_offerer = nullptr;

bool option_key_down() { return juce::ModifierKeys::currentModifiers.isAltDown(); }

// The action menu: one item per action, its id the index plus one; the
// chosen index, or -1 when the menu is dismissed.
long choose_from_menu(t_jdrag *drag)
{
    // Only the first item lends its name to the texts, even when the drag holds several.
    symbol *name = nullptr;
    if (object *first = jdrag_getobject(drag, 0))
        if (zgetfn(first, _sym_getname))
            object_method(first, _sym_getname, &name);
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    for (long i = 0; i < jdrag_getactioncount(drag); i++) {
        symbol *message = nullptr;
        const char *description = nullptr;
        object *receiver = nullptr;
        void *argument = nullptr;
        jdrag_getaction(drag, i, &message, &description, &receiver, &argument);
        // The description is the action's own text with the item's name for
        // its one "%s"; any other conversion is shown as written.
        std::string text = description ? description : "";
        // With an item called kick.wav, "Load %s" becomes "Load kick.wav". The text is never used
        // as a format string, so a stray conversion in it does no harm.
        size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, name ? name->name : "");
        if (text.size() >= kMenuTextRoom)
            text.resize(kMenuTextRoom - 1);
        // The icon starts fully transparent and stays so unless the action applies a colour that
        // can be read.
        juce::Image icon(juce::Image::ARGB, 10, 10, true);
        if (message == gensym("drag_applycolor") && receiver && argument) {
            // For this action the argument is the name of the receiver's colour attribute.
            t_jrgba c{};
            if (object_attr_getjrgba(receiver, (symbol *)argument, &c) == 0)
                icon.clear(icon.getBounds(),
                           juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue,
                                                       (float)c.alpha));
        }
        juce::PopupMenu::Item item(juce::String::fromUTF8(text.c_str()));
        // The toolkit returns 0 for a dismissed menu, so ids start at 1.
        item.itemID = (int)i + 1;
        item.isEnabled = true;
        item.isTicked = false;
        item.image = std::make_unique<juce::DrawableImage>(icon);
        menu.addItem(std::move(item));
    }
    // The menu opens at the stored drop position, which is why dropped and filesDropped store the
    // coordinates before they send the drop.
    long gx = 0, gy = 0;
    jdrag_getglobalcoords(drag, &gx, &gy);
    options = options.withTargetScreenArea(juce::Rectangle<int>((int)gx, (int)gy, 0, 0))
                  .withStandardItemHeight(16);
    const int id = menu.showMenu(options);
    // Picking the third item returns id 3 and gives index 2; dismissing the menu gives 0 and so
    // -1.
    return id > 0 ? id - 1 : -1;
}

// The initialiser runs during static initialisation and installs both hooks as a side effect; the
// constant itself carries no information.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.drag_optionkeydown = option_key_down;
    g_jpatcher_hooks.drag_choosemenu = choose_from_menu;
    return true;
}();

}  // namespace

// The offerer is forgotten along with the target, or a later target created at the same address
// would pass for it and never be asked.
DragRecipient::~DragRecipient()
{
    stopTimer();
    if (g_file_offerer == this)
        g_file_offerer = nullptr;
}

// A receiver once found is kept for the life of the target, while a null answer is asked for again
// next time. The reference, by contrast, is fetched anew for each event.
bool DragRecipient::haveReceiver()
{
    if (!receiver)
        receiver = getDragReceiver();
    return receiver != nullptr;
}

// A non-null result also means that receiver is set and reference is current; the callers use both
// without testing them again.
t_jdrag *DragRecipient::getDrag(const juce::String &description)
{
    if (!haveReceiver())
        return nullptr;
    reference = getDragReference();
    return jdrag_fromstring(description.toRawUTF8());
}

// The file list itself is the key, so every event of a gesture finds the same drag. Items are
// added only when it is new; otherwise each move would add the files again.
t_jdrag *DragRecipient::getFileDrag(const juce::StringArray &files)
{
    juce::String joined = files.joinIntoString("");
    long isnew = 0;
    t_jdrag *drag = jdrag_getkeyeddrag(gensym(joined.toRawUTF8()), &isnew);
    if (drag && isnew)
        for (const juce::String &file : files)
            add_file_item(drag, file);
    return drag;
}

bool DragRecipient::isInterested(const juce::String &description, juce::Component *)
{
    t_jdrag *drag = getDrag(description);
    if (!drag || !zgetfn(receiver, _sym_acceptsdrag))
        return false;
    // Actions left by the previous target are dropped before this one is asked. Unlike
    // offerFileDrag, nothing is put back after a refusal.
    jdrag_clearactions(drag);
    return offered(receiver, drag, reference);
}

void DragRecipient::dragEnter(const juce::String &description, juce::Component *source, int x,
                              int y)
{
    t_jdrag *drag = getDrag(description);
    if (!drag)
        return;
    object_method(receiver, _sym_dragenter, drag, reference, source, (void *)(intptr_t)x,
                  (void *)(intptr_t)y);
    // With no action yet, the timer keeps sending moves while the pointer rests, which gives the
    // receiver a chance to ask for another offer.
    if (jdrag_getactioncount(drag) == 0 && !kiv_isrunonly()) {
        hoverDrag = drag;
        hoverSource = source;
        startTimer(kHoverPeriodMs);
    }
}

void DragRecipient::move(t_jdrag *drag, juce::Component *source, int x, int y)
{
    // The run-only program says in the hover help what a drop would do,
    // for drags that can be dropped here at all.
    if (kiv_isrunonly() && g_patcherview_runonly_look_hooks.drag_hoverhelp) {
        if (jdrag_getactioncount(drag) == 0)
            return;
        long unused = 0;  // receivers write their "ask again" flag here
        object_method(receiver, _sym_dragmove, drag, reference, source, (void *)(intptr_t)x,
                      (void *)(intptr_t)y, &unused);
        g_patcherview_runonly_look_hooks.drag_hoverhelp(drag, receiver, option_key_down());
        return;
    }
    // The receiver sets this flag when its answer may have changed, for instance after the pointer
    // reached another part of it.
    long again = 0;
    object_method(receiver, _sym_dragmove, drag, reference, source, (void *)(intptr_t)x,
                  (void *)(intptr_t)y, &again);
    if (again) {
        // The list is emptied first so that the new offer replaces the old actions instead of
        // adding to them. The answer is ignored here, since later steps go by the action count.
        jdrag_clearactions(drag);
        ask(receiver, _sym_acceptsdrag, drag, reference);
    }
}

void DragRecipient::dragMove(const juce::String &description, juce::Component *source, int x, int y)
{
    if (t_jdrag *drag = getDrag(description))
        move(drag, source, x, y);
}

void DragRecipient::timerCallback()
{
    // Without a drag, a component to measure from or a receiver there is nothing to send, and the
    // timer ends itself. Otherwise it runs on until the drag leaves or drops.
    if (!hoverDrag || !recipientComponent || !haveReceiver()) {
        stopTimer();
        return;
    }
    reference = getDragReference();
    // A timer tick brings no position, so the pointer is read relative to the component, in the
    // same coordinates the drag events use.
    const juce::Point<int> at = recipientComponent->getMouseXYRelative();
    move(hoverDrag, hoverSource, at.x, at.y);
}

void DragRecipient::dragExit(const juce::String &description, juce::Component *source)
{
    // Stopped before the drag is looked up, so the hover ends even when the description yields
    // none.
    stopTimer();
    if (t_jdrag *drag = getDrag(description))
        object_method(receiver, _sym_dragexit, drag, reference, source);
    if (kiv_isrunonly())
        jclue_clear();
}

// Turns a point of the component into a screen point; without a component the numbers are stored
// as they came.
void DragRecipient::storeGlobalCoords(t_jdrag *drag, int x, int y)
{
    juce::Point<int> screen(x, y);
    if (recipientComponent)
        screen = recipientComponent->localPointToGlobal(screen);
    jdrag_setglobalcoords(drag, screen.x, screen.y);
}

// Needs receiver and reference already set, which getDrag and ownFileDrag see to. A drag without
// actions is reported to the receiver as failed rather than dropped silently.
void DragRecipient::sendDrop(t_jdrag *drag, juce::Component *source, int x, int y)
{
    if (jdrag_getactioncount(drag) > 0)
        object_method(receiver, _sym_dragdrop, drag, reference, source, (void *)(intptr_t)x,
                      (void *)(intptr_t)y);
    else
        object_method(receiver, gensym("dragfail"), drag, reference, nullptr, nullptr, nullptr);
}

void DragRecipient::dropped(const juce::String &description, juce::Component *source, int x, int y)
{
    stopTimer();
    t_jdrag *drag = getDrag(description);
    if (!drag)
        return;
    if (jdrag_getactioncount(drag) > 0 && recipientComponent)
        storeGlobalCoords(drag, x, y);
    sendDrop(drag, source, x, y);
}

bool DragRecipient::isInterestedInDragSource(const SourceDetails &d)
{
    // The source is held weakly by the toolkit, so a source component deleted during the drag
    // arrives here as null.
    return isInterested(d.description.toString(), d.sourceComponent.get());
}

void DragRecipient::itemDragEnter(const SourceDetails &d)
{
    dragEnter(d.description.toString(), d.sourceComponent.get(), d.localPosition.x,
              d.localPosition.y);
}

void DragRecipient::itemDragMove(const SourceDetails &d)
{
    dragMove(d.description.toString(), d.sourceComponent.get(), d.localPosition.x,
             d.localPosition.y);
}

void DragRecipient::itemDragExit(const SourceDetails &d)
{
    dragExit(d.description.toString(), d.sourceComponent.get());
}

void DragRecipient::itemDropped(const SourceDetails &d)
{
    dropped(d.description.toString(), d.sourceComponent.get(), d.localPosition.x,
            d.localPosition.y);
}

// Needs receiver and reference set. Say one target offered two actions and the pointer moves to
// another: if that one refuses, the drag has the same two again and the offerer is unchanged; if
// it accepts, the two are freed and it becomes the offerer.
bool DragRecipient::offerFileDrag(t_jdrag *drag)
{
    if (!zgetfn(receiver, _sym_acceptsdrag))
        return false;
    // A target that refuses leaves the previous target's actions in place.
    void *previous = jdrag_detachactions(drag);
    if (offered(receiver, drag, reference)) {
        jdrag_freeactions(previous);
        g_file_offerer = this;
        return true;
    }
    jdrag_restoreactions(drag, previous);
    return false;
}

// The receiver is asked only when this target is not the current offerer, so one that refuses is
// asked again at each event. The drag is returned even after a refusal; callers must look at the
// action count.
t_jdrag *DragRecipient::ownFileDrag(const juce::StringArray &files)
{
    if (!haveReceiver())
        return nullptr;
    reference = getDragReference();
    t_jdrag *drag = getFileDrag(files);
    if (drag && g_file_offerer != this)
        offerFileDrag(drag);
    return drag;
}

bool DragRecipient::isInterestedInFileDrag(const juce::StringArray &files)
{
    if (!haveReceiver())
        return false;
    reference = getDragReference();
    t_jdrag *drag = getFileDrag(files);
    // Asks afresh even when this target is already the offerer, since the answer must be the
    // receiver's present one.
    return drag && offerFileDrag(drag);
}

void DragRecipient::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    t_jdrag *drag = ownFileDrag(files);
    if (!drag)
        return;
    object_method(receiver, _sym_dragenter, drag, reference, nullptr, (void *)(intptr_t)x,
                  (void *)(intptr_t)y);
    if (jdrag_getactioncount(drag) == 0) {
        hoverDrag = drag;
        // Files from the desktop have no source component.
        hoverSource = nullptr;
        startTimer(kHoverPeriodMs);
    }
}

void DragRecipient::fileDragMove(const juce::StringArray &files, int x, int y)
{
    if (t_jdrag *drag = ownFileDrag(files))
        move(drag, nullptr, x, y);
}

void DragRecipient::fileDragExit(const juce::StringArray &files)
{
    stopTimer();
    if (!haveReceiver())
        return;
    reference = getDragReference();
    // Looks the drag up without ownFileDrag, so that a target being left does not claim the
    // actions again.
    if (t_jdrag *drag = getFileDrag(files))
        object_method(receiver, _sym_dragexit, drag, reference, nullptr);
    if (kiv_isrunonly())
        jclue_clear();
}

void DragRecipient::filesDropped(const juce::StringArray &files, int x, int y)
{
    stopTimer();
    t_jdrag *drag = ownFileDrag(files);
    if (!drag)
        return;
    // Nothing can be done with the files, so the receiver gets its failure message, and names,
    // coordinates and the exit below are left alone.
    if (jdrag_getactioncount(drag) == 0) {
        sendDrop(drag, nullptr, x, y);
        return;
    }
    if (recipientComponent)
        storeGlobalCoords(drag, x, y);
    else
        jdrag_setglobalcoords(drag, x, y);
    // Done before the drop is sent, so the receiver already sees the short names.
    jdrag_shortenfilenames(drag);
    sendDrop(drag, nullptr, x, y);
    // File drops end with an exit message after the drop itself; dropped sends none for drags
    // inside the program.
    fileDragExit(files);
}

void jdrag_shortenfilenames(t_jdrag *drag)
{
    for (long i = 0; i < jdrag_itemcount(drag); i++) {
        object *item = jdrag_getobject(drag, i);
        symbol *full = nullptr;
        // An item must be able both to tell and to take a name; others keep what they have.
        if (!item || !zgetfn(item, _sym_getname) || !zgetfn(item, gensym("setname")))
            continue;
        object_method(item, _sym_getname, &full);
        if (!full || !*full->name)
            continue;
        short folder = 0;
        char name[kPathRoom] = "";
        if (path_frompathname(full->name, &folder, name) != 0 || !*name)
            continue;
        // The search depends on the default folder, which is shared state, so it is saved here and
        // restored at the end of each pass, whether or not the name changed.
        const short saved = path_getdefault();
        path_setdefault(path_getapppath(), 0);
        // The search gets its own copy because it may rewrite the buffer, and the short name is
        // still needed below.
        char lookup[kPathRoom];
        snprintf(lookup, sizeof lookup, "%s", name);
        short found = 0;
        t_fourcc type = 0;
        // A short name is used only if searching for it leads back to the same folder. If kick.wav
        // was dropped from folder 12 and the search finds one in folder 7, the item keeps its full
        // path; if it finds folder 12, the item becomes kick.wav.
        if (locatefile_extended_flags(lookup, &found, &type, nullptr, 0, 1) == 0 && *lookup &&
            found == folder)
            object_method(item, gensym("setname"), gensym(name));
        path_setdefault(saved, 0);
    }
}
