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

}  // namespace

long filepanel_answer(void *, const t_jdialog_request *r, char *name, short *path, t_fourcc *type)
{
    if (r->kind == JDIALOG_TEXT)
        return text_prompt(r, name);
    juce::String title = juce::String::fromUTF8(r->prompt ? r->prompt : "");
    juce::File start = folder_of(r->startfolder);
    if (r->kind == JDIALOG_SAVE && r->suggested && *r->suggested)
        start = (start == juce::File() ? juce::File::getCurrentWorkingDirectory() : start)
                    .getChildFile(juce::String::fromUTF8(r->suggested));
    juce::FileChooser chooser(title, start, patterns_of(r->types, r->count), false);
    bool chosen = r->kind == JDIALOG_OPEN   ? chooser.browseForFileToOpen()
                  : r->kind == JDIALOG_SAVE ? chooser.browseForFileToSave(true)
                                            : chooser.browseForDirectory();
    if (!chosen)
        return 1;
    std::string full = chooser.getResult().getFullPathName().toStdString();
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
    juce::String patterns = patterns_of(types, count);
    juce::WildcardFileFilter filter(patterns.isEmpty() ? "*" : patterns, "*", "");
    juce::FileBrowserComponent browser(flags, folder_of(startfolder), &filter, nullptr);
    juce::FileChooserDialogBox box(juce::String::fromUTF8(prompt ? prompt : ""), {}, browser, false,
                                   juce::Colours::lightgrey);
    if (!box.show())
        return false;
    for (int i = 0; i < browser.getNumSelectedFiles(); ++i)
        chosen.push_back(browser.getSelectedFile(i).getFullPathName().toStdString());
    return true;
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
