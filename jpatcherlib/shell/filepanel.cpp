// The dialogs' panels on the toolkit (see filepanel.h). A chosen file is
// handed back as the path id of its folder and its name; the type is the
// one registered for its extension, or for a save the first type asked for.

#include "jpatcherlib/shell/filepanel.h"

#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/path.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

bool g_installed = false;

// "*.kvp;*.txt" for the types' registered extensions; "*" for any file.
juce::String patterns_of(const t_fourcc *types, long count)
{
    juce::StringArray out;
    for (long i = 0; types && i < count; i++) {
        symbol **extensions = nullptr;
        long n = 0;
        fileformat_typetosuffix(types[i], &extensions, &n);
        for (long k = 0; k < n; k++)
            if (extensions[k] && *extensions[k]->name)
                out.addIfNotAlreadyThere("*" + juce::String::fromUTF8(extensions[k]->name));
        if (extensions)
            sysmem_freeptr(extensions);
    }
    return out.isEmpty() ? juce::String("*") : out.joinIntoString(";");
}

juce::File folder_of(short path)
{
    char native[KIV_PATH_MAX] = "";
    if (path && path_tonativename(path, "", native, 1) == 0 && *native)
        return juce::File(juce::String::fromUTF8(native));
    return {};
}

long text_prompt(const t_jdialog_request *r, char *text)
{
    juce::AlertWindow window("", juce::String::fromUTF8(r->prompt ? r->prompt : ""),
                             juce::MessageBoxIconType::NoIcon);
    window.addTextEditor("text", juce::String::fromUTF8(r->suggested ? r->suggested : ""));
    window.addButton(juce::String::fromUTF8(str_tr("OK")), 1,
                     juce::KeyPress(juce::KeyPress::returnKey));
    window.addButton(juce::String::fromUTF8(str_tr("Cancel")), 0,
                     juce::KeyPress(juce::KeyPress::escapeKey));
    if (auto *editor = window.getTextEditor("text"))
        editor->selectAll();
    if (window.runModalLoop() != 1)
        return 1;
    if (text)
        strncpy_zero(text, window.getTextEditorContents("text").toRawUTF8(), KIV_PATH_MAX);
    return 0;
}

// The panel's title: the caller's prompt, else the name of what the panel does.
juce::String title_of(const char *prompt, const char *otherwise)
{
    return juce::String::fromUTF8(prompt && *prompt ? prompt : str_tr(otherwise));
}

// The file name box of a browser: its only text editor.
juce::TextEditor *filename_box(juce::FileBrowserComponent &browser)
{
    for (juce::Component *child : browser.getChildren())
        if (auto *editor = dynamic_cast<juce::TextEditor *>(child))
            return editor;
    return nullptr;
}

// Return on a typed path to a file chooses it, as a double-click on it does;
// the toolkit alone only moves to the file's folder and waits for a second
// Return. A typed folder is still entered.
void choose_typed_file(juce::FileBrowserComponent &browser)
{
    juce::TextEditor *box = filename_box(browser);
    if (!box)
        return;
    box->onReturnKey = [&browser, box, enter = box->onReturnKey] {
        const juce::String typed = box->getText();
        const juce::File file = browser.getRoot().getChildFile(typed);
        if (enter)
            enter();
        if (typed.containsChar(juce::File::getSeparatorChar()) && !file.isDirectory() &&
            file.getParentDirectory().isDirectory() && browser.currentFileIsValid())
            browser.fileDoubleClicked(file);
    };
}

// The chooser's window, which hands the keyboard it is given to the file
// name box, its text selected: a name or a path is typed at once, replacing
// the suggested one, as in any file chooser; Escape there cancels.
class NameFirstDialog : public juce::FileChooserDialogBox
{
public:
    NameFirstDialog(const juce::String &title, juce::FileBrowserComponent &browser, bool warn)
        : juce::FileChooserDialogBox(title, {}, browser, warn,
                                     browser.findColour(juce::AlertWindow::backgroundColourId))
    {
        if (juce::TextEditor *box = filename_box(browser); box && !box->isReadOnly()) {
            box->setSelectAllWhenFocused(true);
            // The box keeps Escape from the Cancel button's shortcut.
            box->onEscapeKey = [this] { exitModalState(0); };
            name = box;
        }
    }

    void focusGained(FocusChangeType) override
    {
        if (name && name->isShowing())
            name->grabKeyboardFocus();
    }

private:
    juce::Component::SafePointer<juce::TextEditor> name;
};

// A device document may be a package: a folder that holds one document and
// is named like the files the panel opens. The browser lists such folders,
// to be looked into, only while "Show Package Contents" is ticked; the
// listing is made on the browser's own thread, so the choice is atomic.
class PackageBrowser : public juce::FileBrowserComponent
{
public:
    PackageBrowser(int browserFlags, const juce::File &start, const juce::FileFilter *filter,
                   juce::FilePreviewComponent *accessory, const juce::StringArray &packages)
        : juce::FileBrowserComponent(browserFlags, start, filter, accessory),
          packagePatterns(packages)
    {}

    void setShowPackageContents(bool show)
    {
        showPackages = show;
        refresh();
    }

private:
    bool isDirectorySuitable(const juce::File &folder) const override
    {
        if (showPackages)
            return true;
        for (const juce::String &pattern : packagePatterns)
            if (folder.getFileName().matchesWildcard(pattern, true))
                return false;
        return true;
    }

    const juce::StringArray packagePatterns;
    std::atomic<bool> showPackages{false};
};

// The check box beside the browser's list that says whether packages are
// folders to look into.
class PackageContentsBox : public juce::FilePreviewComponent
{
public:
    PackageContentsBox() : box(juce::String::fromUTF8(str_tr("Show Package Contents")))
    {
        addAndMakeVisible(box);
        box.onClick = [this] {
            if (onChange)
                onChange(box.getToggleState());
        };
    }

    void resized() override { box.setBounds(getLocalBounds().removeFromTop(28).reduced(6, 2)); }
    void selectedFileChanged(const juce::File &) override {}

    std::function<void(bool)> onChange;

private:
    juce::ToggleButton box;
};

// The patterns that name packages: those of device documents.
juce::StringArray package_patterns(const juce::String &patterns)
{
    juce::StringArray out;
    for (const juce::String &p : juce::StringArray::fromTokens(patterns, ";", ""))
        if (p.trim().equalsIgnoreCase("*.akvd"))
            out.add(p.trim());
    return out;
}

// Shows the toolkit's chooser modally with the browser's flags; true after a
// choice (OK), with the chosen items in the browser's order.
bool run_chooser(const juce::String &title, int flags, const juce::File &start,
                 const juce::String &patterns, std::vector<std::string> &chosen)
{
    const bool files = (flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    const bool folders = (flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
    juce::WildcardFileFilter filter(files ? patterns : juce::String(),
                                    folders ? juce::String("*") : juce::String(), "");
    const bool opening = (flags & juce::FileBrowserComponent::openMode) != 0;
    const juce::StringArray packages =
        opening && files ? package_patterns(patterns) : juce::StringArray();
    std::unique_ptr<PackageContentsBox> accessory;
    if (!packages.isEmpty())
        accessory = std::make_unique<PackageContentsBox>();
    PackageBrowser browser(flags, start, &filter, accessory.get(), packages);
    if (accessory)
        accessory->onChange = [&browser](bool show) { browser.setShowPackageContents(show); };
    if (files && (flags & juce::FileBrowserComponent::canSelectMultipleItems) == 0)
        choose_typed_file(browser);
    NameFirstDialog box(title, browser,
                        (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0);
    if (!box.show())
        return false;
    for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
        chosen.push_back(browser.getSelectedFile(i).getFullPathName().toStdString());
    return true;
}

}  // namespace

long filepanel_answer(void *, const t_jdialog_request *r, char *name, short *path, t_fourcc *type)
{
    if (r->kind == JDIALOG_TEXT)
        return text_prompt(r, name);
    juce::File start = folder_of(r->startfolder);
    // A document that was never saved goes to the user's documents folder
    // unless the user chooses another, as on any desktop.
    if (r->kind == JDIALOG_SAVE && start == juce::File())
        start = folder_of(path_userdocfolder());
    if (r->kind == JDIALOG_SAVE && r->suggested && *r->suggested)
        start = (start == juce::File() ? juce::File::getCurrentWorkingDirectory() : start)
                    .getChildFile(juce::String::fromUTF8(r->suggested));
    using Browser = juce::FileBrowserComponent;
    const int flags = r->kind == JDIALOG_OPEN   ? Browser::openMode | Browser::canSelectFiles
                      : r->kind == JDIALOG_SAVE ? Browser::saveMode | Browser::canSelectFiles |
                                                      Browser::warnAboutOverwriting
                                                : Browser::openMode | Browser::canSelectDirectories;
    const char *otherwise = r->kind == JDIALOG_OPEN   ? "Open"
                            : r->kind == JDIALOG_SAVE ? "Save As"
                                                      : "Choose Folder";
    std::vector<std::string> chosen;
    if (!run_chooser(title_of(r->prompt, otherwise), flags, start, patterns_of(r->types, r->count),
                     chosen) ||
        chosen.empty())
        return 1;
    const std::string &full = chosen.front();
    char chosen_name[KIV_PATH_MAX] = "";
    short chosen_path = 0;
    long failed = r->kind == JDIALOG_SAVE
                      ? path_frompotentialpathname(full.c_str(), &chosen_path, chosen_name)
                      : path_frompathname(full.c_str(), &chosen_path, chosen_name);
    if (failed)
        return 1;
    if (name)
        strncpy_zero(name, chosen_name, KIV_PATH_MAX);
    if (path)
        *path = chosen_path;
    if (type) {
        if (r->kind == JDIALOG_SAVE && r->types && r->count > 0)
            *type = r->types[0];
        else if (r->kind == JDIALOG_OPEN)
            fileformat_type(chosen_name, type);
    }
    return 0;
}

bool filepanel_chooseseveral(const char *prompt, short startfolder, const t_fourcc *types,
                             long count, long mode, std::vector<std::string> &chosen)
{
    int flags =
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectMultipleItems;
    if (mode & 1)
        flags |= juce::FileBrowserComponent::canSelectFiles;
    if (mode & 2)
        flags |= juce::FileBrowserComponent::canSelectDirectories;
    return run_chooser(title_of(prompt, "Open"), flags, folder_of(startfolder),
                       patterns_of(types, count), chosen);
}

void filepanel_install(void)
{
    jdialog_setpanel(filepanel_answer, nullptr);
    g_installed = true;
}

void filepanel_uninstall(void)
{
    if (g_installed)
        jdialog_setpanel(nullptr, nullptr);
    g_installed = false;
}
