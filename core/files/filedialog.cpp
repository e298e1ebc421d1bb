// The kernel's side of the file dialogs. Each dialog is prepared from the
// one-shot settings (cleared by the dialog that uses them) and the standing
// prompts; a dialog key remembers the folder last chosen under it, and the
// records whose dialogs succeeded are written to "kivdialogpaths.txt" at
// shutdown as "kiv setdialogpath KEY FULLNAME;" lines and run again at
// start-up. A cancelled or failed dialog leaves its key's record as it was,
// so a good folder is never lost to a cancel. Main thread.

#include "kiv/filedialog.h"
#include "core/internal/files.h"

#include "core/files/path.h"
#include "core/files/fileops.h"
#include "core/internal/layerhooks.h"
#include "kiv/fileops.h"
#include "kiv/jdialog.h"
#include "kiv/pathname.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <stdio.h>

namespace {

struct DialogPath {
    t_fourcc key;
    short path;
    bool failed;
};

constexpr const char *kDialogPathsName = "kivdialogpaths.txt";
constexpr size_t kDialogPathsMaxBytes = 1024 * 1024;

std::vector<DialogPath> s_dialogpath_list;  // in order of first use

short s_file_saveas_pathset = 0;
short s_file_open_pathset = 0;
t_fourcc s_saveas_type = 0;
t_fourcc g_file_dialogkey = 0;
std::string s_open_prompt, s_open_message, s_save_prompt, s_save_message;
bool s_autoextension = true;
bool s_setdlgtofilepath = true;
bool s_suppress = false;
char s_errorstring[256] = "";

// Either switch cancels every dialog at once: this module's own, or the
// "kiv" object's testing_dialogsuppress, with which the platform dialogs
// answer -1 while these keep answering 1.
bool suppressed() { return s_suppress || layer_dialog_suppress(); }

t_fourcc key_of(const char *text)
{
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text && text[i]; i++)
        c[i] = text[i];
    return FOUR_CHAR_CODE((unsigned char)c[0], (unsigned char)c[1], (unsigned char)c[2],
                          (unsigned char)c[3]);
}

std::string key_text(t_fourcc key)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = (char)((key >> shift) & 0xFF);
        if (c == ' ')
            break;
        text += c;
    }
    return text;
}

// Remembers the folder a dialog chose under the pending key, and clears the
// key. A cancelled dialog changes nothing.
void remember(long result, short path)
{
    if (g_file_dialogkey && result == 0)
        fileutils_savedialogpath(g_file_dialogkey, path, 0);
    g_file_dialogkey = 0;
}

std::string dialogpaths_file(bool create)
{
    return path_preferences_native(create) + "/" + kDialogPathsName;
}

// A symbol as message text: quoted when it holds blanks or the characters
// that end or split messages.
std::string message_word(const std::string &s)
{
    bool plain = !s.empty();
    for (char c : s)
        if (c == ' ' || c == '\t' || c == '\n' || c == ';' || c == ',' || c == '"' || c == '\\' ||
            c == '$')
            plain = false;
    if (plain)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The messages of a text preference file: words split at blanks, double
// quotes group, a backslash takes the next character as it is, ';' ends a
// message.
std::vector<std::vector<std::string>> read_messages(const std::string &text)
{
    std::vector<std::vector<std::string>> messages(1);
    std::string word;
    bool in_word = false, quoted = false;
    auto end_word = [&] {
        if (in_word)
            messages.back().push_back(word);
        word.clear();
        in_word = false;
    };
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            in_word = true;
        } else if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (quoted) {
            word += c;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            end_word();
        } else if (c == ';') {
            end_word();
            messages.emplace_back();
        } else {
            word += c;
            in_word = true;
        }
    }
    end_word();
    return messages;
}

}  // namespace

// ---- settings ---------------------------------------------------------------

KIV_EXPORT void dialog_setkey(t_fourcc key) { g_file_dialogkey = key; }

KIV_EXPORT void saveasdialog_pathset(short path, long force)
{
    if (force || s_setdlgtofilepath)
        s_file_saveas_pathset = path;
}

KIV_EXPORT void opendialog_pathset(short path) { s_file_open_pathset = path; }
KIV_EXPORT void saveas_autoextension(long flag) { s_autoextension = flag != 0; }
KIV_EXPORT void saveas_setselectedtype(t_fourcc type) { s_saveas_type = type; }
KIV_EXPORT void saveas_promptset(const char *text) { s_save_prompt = text ? text : ""; }
KIV_EXPORT void saveas_messageset(const char *text) { s_save_message = text ? text : ""; }
KIV_EXPORT void open_promptset(const char *text) { s_open_prompt = text ? text : ""; }
KIV_EXPORT void open_messageset(const char *text) { s_open_message = text ? text : ""; }
KIV_EXPORT void dialog_setdlgtofilepath(long on) { s_setdlgtofilepath = on != 0; }
KIV_EXPORT long dialog_getsetdlgtofilepath(void) { return s_setdlgtofilepath; }
KIV_EXPORT void dialog_setsuppress(long on) { s_suppress = on != 0; }
KIV_EXPORT long dialog_getsuppress(void) { return s_suppress ? 1 : 0; }

// ---- dialogs -------------------------------------------------------------------

KIV_EXPORT long open_dialog(char *name, short *path, t_fourcc *type, const t_fourcc *types,
                            long count)
{
    if (suppressed())
        return 1;
    short start = s_file_open_pathset;
    if (!start && g_file_dialogkey)
        fileutils_getdialogpath(g_file_dialogkey, &start);
    s_file_open_pathset = 0;
    short chosen = 0;
    long result = jdialog_getfile(name, &chosen, type, types, count > 0 ? count : -1, start,
                                  s_open_message.c_str(), s_open_prompt.c_str());
    if (result == 0 && path)
        *path = chosen;
    remember(result, chosen);
    return result;
}

KIV_EXPORT long saveasdialog_extended(char *name, short *path, t_fourcc *type,
                                      const t_fourcc *types, long count)
{
    if (suppressed())
        return 1;
    if (count == 0)
        return saveas_dialog(name, path, nullptr);
    short start = s_file_saveas_pathset;
    s_file_saveas_pathset = 0;
    if (type) {
        if (s_saveas_type)
            *type = s_saveas_type;
        else if ((const t_fourcc *)type != types)
            *type = 0;
    }
    s_saveas_type = 0;
    short chosen = 0;
    long result =
        jdialog_savefile(name, &chosen, type, types, count, start, name, s_save_prompt.c_str(),
                         s_save_message.c_str(), s_autoextension ? 1 : 0);
    if (result == 0 && path)
        *path = chosen;
    remember(result, chosen);
    return result;
}

KIV_EXPORT long saveas_dialog(char *name, short *path, short *binary)
{
    if (suppressed())
        return 1;
    t_fourcc types[2];
    long count;
    t_fourcc type;
    if (binary) {
        types[0] = FOUR_CHAR_CODE('k', 'i', 'v', 'b');
        types[1] = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
        count = 2;
        type = *binary ? types[0] : types[1];
    } else {
        types[0] = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
        count = 1;
        type = types[0];
    }
    saveas_setselectedtype(type);
    long result = saveasdialog_extended(name, path, &type, types, count);
    if (result == 0 && binary)
        *binary = type == FOUR_CHAR_CODE('k', 'i', 'v', 'b') ? 2 : 0;
    return result;
}

KIV_EXPORT long getfolder(short *path)
{
    if (suppressed())
        return 1;
    short start = 0;
    fileutils_getdialogpath(FILEDIALOG_FOLDERKEY, &start);
    short chosen = 0;
    long result = jdialog_choosefolder(&chosen, start);
    if (result == 0) {
        fileutils_savedialogpath(FILEDIALOG_FOLDERKEY, chosen, 0);
        if (path)
            *path = chosen;
    }
    return result;
}

// ---- remembered folders ----------------------------------------------------------

KIV_EXPORT long fileutils_getdialogpath(t_fourcc key, short *path)
{
    for (const DialogPath &d : s_dialogpath_list)
        if (d.key == key) {
            if (path)
                *path = d.path;
            return 0;
        }
    return -1;
}

KIV_EXPORT void fileutils_savedialogpath(t_fourcc key, short path, long failed)
{
    for (DialogPath &d : s_dialogpath_list)
        if (d.key == key) {
            d.path = path;
            d.failed = failed != 0;
            return;
        }
    s_dialogpath_list.push_back({key, path, failed != 0});
}

KIV_EXPORT void fileutils_setdialogpath(symbol *key, symbol *fullname)
{
    short path = 0;
    char file[KIV_PATH_MAX];
    if (!key || !fullname || path_frompathname(fullname->name, &path, file) != 0 || *file)
        return;
    fileutils_savedialogpath(key_of(key->name), path, 0);
}

KIV_EXPORT void fileutils_readprefs(void)
{
    std::ifstream in(dialogpaths_file(false), std::ios::binary);
    if (!in)
        return;
    std::string text;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, (size_t)in.gcount());
        if (text.size() > kDialogPathsMaxBytes)
            return;
    }
    for (const std::vector<std::string> &m : read_messages(text))
        if (m.size() >= 4 && m[0] == "kiv" && m[1] == "setdialogpath")
            fileutils_setdialogpath(gensym(m[2].c_str()), gensym(m[3].c_str()));
}

KIV_EXPORT void fileutils_init(void)
{
    gensym("dialog_setkey")->thing = (object *)(void *)&dialog_setkey;
    s_dialogpath_list.clear();
    fileutils_readprefs();
}

KIV_EXPORT void fileutils_saveprefs(void)
{
    std::string text;
    for (const DialogPath &d : s_dialogpath_list) {
        char full[KIV_PATH_MAX];
        if (d.failed || path_topathname(d.path, "", full) != 0)
            continue;
        text +=
            "kiv setdialogpath " + message_word(key_text(d.key)) + " " + message_word(full) + ";\n";
    }
    // No paths read the same from no file, so a first run writes none.
    if (text.empty() && !fileops_statpath(dialogpaths_file(false)).exists)
        return;
    std::string file = dialogpaths_file(true);
    if (fileops_holds(file, text))
        return;
    // A failed write leaves the saved paths as they were.
    replacefile_write(file, text);
}

// ---- small helpers -------------------------------------------------------------------

KIV_EXPORT char *file_errorstring(void) { return s_errorstring; }

KIV_EXPORT void fileouch(void) {}

KIV_EXPORT void hate(const char *text) { debug_printf("%s", text ? text : ""); }

// No event context of the device loader exists yet, so there is never a
// device-loading dictionary to answer.
KIV_EXPORT object *loader_getloadcontextdict(void) { return nullptr; }

KIV_EXPORT long loader_setloadcontextpatcher(object *) { return 0; }
