// The dialogs the shell draws itself: the modal dialog window with the
// native title bar, the name-and-password dialog, the box editor window and
// the open panel for several items. Each answers "cancelled" at once while
// dialogs are suppressed, and without a display says so on the console.
// Main thread.

#include "core/internal/layerhooks.h"
#include "jpatcherlib/shell/ModalEditorWindow.h"
#include "jpatcherlib/shell/filepanel.h"
#include "jpatcherlib/shell/jwind.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/jdialog.h"
#include "kiv/jdialog_windows.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/patcher_boxes.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

// Runs modal dialogs on the calling thread and turns their results into C return values and
// caller-owned data. For a name and password, a content component on the caller's stack collects
// the answers, a window wraps it and runs the modal loop, and the strings are copied out once the
// window is gone. The box editor and the multi-item file list follow the same course: refuse
// early, block for the answer, then hand over newly allocated memory. The success value differs by
// entry point: 1 for the name dialog, 0 for the other two.
static_assert(sizeof(t_jdialog_fileitem) == 520, "a file list record is 520 bytes");
static_assert(offsetof(t_jdialog_fileitem, name) == 2, "file list record: name");
static_assert(offsetof(t_jdialog_fileitem, type) == 516, "file list record: type");

namespace {

constexpr size_t kSecretMax = 512;  // bytes of a name or password, the zero included
const juce::juce_wchar kBullet = 0x2022;

// The modal dialog window with the native title bar; its close button ends
// the modal loop.
class NativeDialogWindow : public juce::DialogWindow
{
public:
    NativeDialogWindow(const juce::String &title, juce::Colour background, bool escapecloses)
        : juce::DialogWindow(title, background, escapecloses, true)
    {
        setUsingNativeTitleBar(true);
    }

    // Hiding a modal component makes JUCE end its loop with 0, so the close button gives the same
    // answer as Cancel.
    void closeButtonPressed() override { setVisible(false); }

    // Shows the content (which the caller keeps) modally, centred on the
    // component or the screen; the modal loop's result.
    static int showModalDialog(const juce::String &title, juce::Component *content,
                               juce::Component *centreon, juce::Colour background,
                               bool escapecloses, bool resizable, bool resizecorner)
    {
        NativeDialogWindow window(title, background, escapecloses);
        // The true makes the window take the content's size, so the content must have been sized
        // before this call.
        window.setContentNonOwned(content, true);
        window.centreAroundComponent(centreon, content->getWidth(), content->getHeight());
        window.setResizable(resizable, resizecorner);
        // The window has to be on screen before the focus is asked for below, since JUCE gives
        // keyboard focus only to a component that is showing.
        window.setVisible(true);
        window.toFront(true);
        // Typing starts in the content's first field.
        content->grabKeyboardFocus();
        int result = window.runModalLoop();
        // The content belongs to the caller and outlives this window, so it is detached before the
        // window is destroyed.
        window.clearContentComponent();
        return result;
    }
};

// Copies text into a buffer of kSecretMax bytes, cut at a character
// boundary so that a long name never ends in half a UTF-8 sequence.
void copy_cut(char *dst, const std::string &text)
{
    size_t end = std::min(text.size(), kSecretMax - 1);
    // Text of up to 511 bytes has end equal to its size and skips the loop. For 600 bytes, end
    // starts at 511; if a two-byte character occupies bytes 510 and 511, text[511] is a
    // continuation byte, so end drops to 510 and the whole character is left out.
    while (end > 0 && end < text.size() && ((unsigned char)text[end] & 0xC0) == 0x80)
        --end;
    std::memcpy(dst, text.data(), end);
    dst[end] = 0;
}

// One plain look for the two editors of every name-and-password dialog.
juce::LookAndFeel &plain_look()
{
    static juce::LookAndFeel_V4 look;
    return look;
}

class NameAndPasswordContentComponent : public juce::Component,
                                        private juce::Button::Listener,
                                        private juce::TextEditor::Listener
{
public:
    NameAndPasswordContentComponent(const char *name, const char *password, long *remember)
    {
        title.setText("enter name and password", juce::dontSendNotification);
        namelabel.setText("Name:", juce::dontSendNotification);
        passwordlabel.setText("Password:", juce::dontSendNotification);
        for (juce::Label *l : {&namelabel, &passwordlabel})
            l->setJustificationType(juce::Justification::centredRight);
        nameeditor.setText(juce::String::fromUTF8(name), false);
        passwordeditor.setName("password");
        passwordeditor.setPasswordCharacter(kBullet);
        passwordeditor.setText(juce::String::fromUTF8(password), false);
        // The results start out as the given strings because filling the editors above sends no
        // change message. Without this, a field the user leaves alone would come back empty.
        resultname = name;
        resultpassword = password;
        for (juce::TextEditor *e : {&nameeditor, &passwordeditor}) {
            e->setLookAndFeel(&plain_look());
            e->addListener(this);
        }
        remembertoggle.setButtonText(remember ? "Remember Me" : "");
        remembertoggle.setToggleState(remember && *remember, juce::dontSendNotification);
        // A click on the toggle reaches buttonClicked(), matches neither button there and leaves
        // the dialog open; its state is read after the loop ends.
        remembertoggle.addListener(this);
        cancel.setButtonText("Cancel");
        connect.setButtonText("Connect");
        // Return and Escape answer the dialog wherever the focus is.
        connect.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
        cancel.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
        for (juce::Button *b : {&cancel, &connect})
            b->addListener(this);
        for (juce::Component *c : std::initializer_list<juce::Component *>{
                 &title, &namelabel, &passwordlabel, &nameeditor, &passwordeditor, &cancel,
                 &connect})
            addAndMakeVisible(c);
        if (remember)
            addAndMakeVisible(remembertoggle);
        // Setting the size triggers resized(), which lays out the children, so it comes after they
        // are added. It also gives showModalDialog() the dimensions to fit.
        setSize(430, 220);
    }

    ~NameAndPasswordContentComponent() override
    {
        for (juce::TextEditor *e : {&nameeditor, &passwordeditor})
            e->setLookAndFeel(nullptr);
        // The typed password does not stay behind in freed memory.
        std::fill(resultpassword.begin(), resultpassword.end(), '\0');
    }

    void resized() override
    {
        title.setBounds(50, 24, getWidth() - 100, 46);
        namelabel.setBounds(0, 75, 175, 25);
        passwordlabel.setBounds(0, 105, 175, 25);
        nameeditor.setBounds(180, 75, 230, 25);
        passwordeditor.setBounds(180, 105, 230, 25);
        remembertoggle.setBounds(108, 140, 300, 18);
        cancel.setBounds(237, 180, 79, 23);
        connect.setBounds(330, 180, 79, 23);
    }

    std::string resultname, resultpassword;
    bool rememberstate() const { return remembertoggle.getToggleState(); }

private:
    // Passes the answer to the enclosing dialog window, whose runModalLoop() then returns it: 1
    // accepts, 0 cancels.
    void end(int result)
    {
        if (auto *dw = findParentComponentOfClass<juce::DialogWindow>())
            dw->exitModalState(result);
    }

    void buttonClicked(juce::Button *b) override
    {
        if (b == &connect)
            end(1);
        else if (b == &cancel)
            end(0);
    }

    // Keeps the result strings in step with each edit. The editors are told apart by the component
    // name "password" set in the constructor; if that name changed, the typed password would land
    // in resultname.
    void textEditorTextChanged(juce::TextEditor &e) override
    {
        (e.getName() == "password" ? resultpassword : resultname) = e.getText().toStdString();
    }
    // A focused editor handles Return and Escape itself, so these callbacks give the same answers
    // as the button shortcuts.
    void textEditorReturnKeyPressed(juce::TextEditor &) override { end(1); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override { end(0); }

    juce::Label title, namelabel, passwordlabel;
    juce::TextEditor nameeditor, passwordeditor;
    juce::ToggleButton remembertoggle;
    juce::TextButton cancel, connect;
};

bool may_show(const char *what)
{
    // Suppression is tested first, so a suppressed dialog is refused without a console line.
    if (layer_dialog_suppress())
        return false;
    if (!jwind_canshow()) {
        post("dialog: %s cancelled (no one to answer)", what);
        return false;
    }
    return true;
}

// A text given to "name+password": the same dialog without the toggle.
long name_and_password(char *name, char *password)
{
    return jdialog_getnameandpassword(name, password, nullptr);
}

}  // namespace

// Makes the two functions reachable by symbol name. The thing field holds a function address here,
// not an object, so a user must cast it back and pass two arguments for the first name and three
// for the second.
void jdialog_publish(void)
{
    gensym("name+password")->thing = (object *)(void *)&name_and_password;
    gensym("name+password+remember")->thing = (object *)(void *)&jdialog_getnameandpassword;
}

KIV_BEGIN_C

KIV_EXPORT long jdialog_getnameandpassword(char *name, char *password, long *remember)
{
    // Both buffers are read as well as written: they must hold zero-terminated text on entry,
    // which prefills the fields, and have room for kSecretMax bytes. A null remember is allowed
    // and leaves out the toggle.
    if (!name || !password || !may_show("name and password"))
        return 0;
    NameAndPasswordContentComponent content(name, password, remember);
    int result =
        NativeDialogWindow::showModalDialog({}, &content, nullptr,
                                            juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                                juce::ResizableWindow::backgroundColourId),
                                            false, false, false);
    // On cancel, name, password and remember keep what the caller put in them.
    if (!result)
        return 0;
    copy_cut(name, content.resultname);
    copy_cut(password, content.resultpassword);
    if (remember)
        *remember = content.rememberstate() ? 1 : 0;
    return 1;
}

KIV_EXPORT long jdialog_boxeditorwindow(object *box, object *view, const char *prompt,
                                        const char *text, long flags, char **out)
{
    if (!box || layer_dialog_suppress())
        return -1;
    // Without a view from the caller, the first view of the box's patcher is used; a patcher with
    // none ends in -1 below.
    if (!view)
        view = jpatcher_get_firstview(jbox_get_patcher(box));
    if (!view || !jwind_canshow())
        return -1;
    // The editor opens beside the box's own component and follows it.
    auto *patcher = (PatcherComponent *)object_method(view, _sym_patchercomponent);
    juce::Component *anchor = patcher ? patcher->boxComponentFromBox(box) : nullptr;
    if (!anchor)
        return -1;
    ModalEditorWindow window(anchor, juce::String::fromUTF8(text ? text : ""),
                             juce::String::fromUTF8(prompt ? prompt : ""), (flags & 1) != 0);
    window.setVisible(true);
    // Any result but 1 counts as cancelled, and out is then left untouched.
    if (window.runModalLoop() != 1)
        return -1;
    if (out) {
        juce::String edited;
        window.getEditorText(edited);
        const char *utf8 = edited.toRawUTF8();
        // The count includes the terminating zero: "abc" takes 4 bytes. The UTF-8 pointer belongs
        // to edited, so the text is copied into a block the caller owns.
        size_t n = std::strlen(utf8) + 1;
        *out = sysmem_newptr((t_ptr_size)n);
        // If the allocation fails, *out is null although the function still returns 0.
        if (*out)
            std::memcpy(*out, utf8, n);
    }
    return 0;
}

KIV_EXPORT long jdialog_getfilelist(t_linklist **list, const t_fourcc *types, long count,
                                    short startfolder, long mode, const char *prompt)
{
    // A null list is refused; otherwise *list is cleared before anything can fail, so the caller
    // finds null there after every early return.
    if (!list)
        return 1;
    *list = nullptr;
    if (!may_show("open several"))
        return 1;
    std::vector<std::string> chosen;
    if (!filepanel_chooseseveral(prompt, startfolder, types, count, mode ? mode : 1, chosen))
        return 1;
    // An empty choice is a success without a list: the result is 0 and *list stays null.
    if (chosen.empty())
        return 0;
    t_linklist *l = linklist_new();
    // The items are plain sysmem blocks, not objects, and this flag tells the list so for when it
    // disposes of them.
    linklist_flags(l, CONTAINER_FLAG_MEMORY);
    for (const std::string &full : chosen) {
        auto *item = (t_jdialog_fileitem *)sysmem_newptrclear(sizeof(t_jdialog_fileitem));
        // An item that cannot be allocated is skipped, so the list may be shorter than the choice.
        if (!item)
            continue;
        juce::File f(juce::String::fromUTF8(full.c_str()));
        char name[KIV_PATH_MAX] = "";
        if (f.isDirectory()) {
            path_frompathname(full.c_str(), &item->path, name);
            // For a folder only path and type are filled in; name keeps the empty string of the
            // cleared block.
            item->type = FOUR_CHAR_CODE('f', 'o', 'l', 'd');
        } else {
            path_frompathname(full.c_str(), &item->path, name);
            // The name is cut to the record's field, and the type is then looked up from that
            // stored name.
            strncpy_zero(item->name, name, sizeof item->name);
            fileformat_type(item->name, &item->type);
        }
        linklist_append(l, item);
    }
    // The list is locked only after the last append and before the caller gets it.
    linklist_readonly(l, 1);
    *list = l;
    return 0;
}

KIV_END_C
