// Recent files and projects. Both lists are newest first and hold at most
// kMaxItems each; every use is written through to "recentitems.txt" at
// once, so a crash loses nothing. The file is read the first time a list is
// needed. The reader takes only lines of the form it writes and skips the
// rest. Main thread only.

#include "kiv/commonsyms.h"
#include "kiv/recent.h"
#include "core/internal/layerhooks.h"
#include "core/internal/files.h"

#include "kiv/atom.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/method.h"
#include "kiv/filetypes.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kFileName = "recentitems.txt";
constexpr size_t kMaxItems = 20;
// recent_read loads at most this much, 1048576 bytes. A message cut off at that point has no
// closing semicolon, so split_messages drops it instead of passing on half an item.
constexpr size_t kMaxFileBytes = 1 << 20;
// Counts the terminating zero: the longest path read_text accepts is 2047 characters, which is
// what the stack buffers of this size can hold.
constexpr long kNameMax = 2048;

// Items live in deques so that pointers handed out stay valid until the
// item itself is dropped.
std::deque<t_recentitem> g_files, g_projects;
// Set before the file is opened, so a missing file is tried once and not again on each lookup; a
// direct call of recent_read still rereads.
bool g_read = false;

bool is_project(uint32_t type)
{
    return type == FOUR_CHAR_CODE('m', 'P', 'r', 'j') || type == FOUR_CHAR_CODE('m', 'Z', 'i', 'p');
}

std::deque<t_recentitem> &list_for(uint32_t type)
{
    return is_project(type) ? g_projects : g_files;
}

std::string prefs_native(const char *leaf)
{
    short path = 0;
    char native[kNameMax];
    if (preferences_path("", 1, &path) != 0 || path_tonativename(path, leaf, native, 0) != 0)
        return {};
    return native;
}

// A word as the file's tokenizer reads it back: quoted when it holds a
// space, a quote, a backslash, a semicolon or a comma.
std::string quoted(const char *s)
{
    // An empty string counts as not plain: written bare it would vanish and leave the line with
    // four words instead of the five read_text demands.
    bool plain = *s != 0;
    for (const char *c = s; *c; c++)
        if (strchr(" \t\n\"\\;,", *c))
            plain = false;
    if (plain)
        return s;
    std::string out = "\"";
    for (const char *c = s; *c; c++) {
        // Only these two need a backslash, since only they mean something to the reader inside
        // quotes: a"b is written as "a\"b".
        if (*c == '"' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out + "\"";
}

// Splits one message of the file into words; false when a quote is left
// open.
bool split_words(const std::string &text, std::vector<std::string> *words)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isspace((unsigned char)text[i]))
            i++;
        if (i >= text.size())
            break;
        std::string word;
        if (text[i] == '"') {
            i++;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == '\n')
                    return false;
                // The escaped character is taken as it stands, so \" adds a quote to the word
                // without closing it. A backslash that ends the text falls through, and the
                // unclosed quote then fails the message.
                if (c == '\\' && i < text.size())
                    word += text[i++];
                else if (c == '"') {
                    closed = true;
                    break;
                } else
                    word += c;
            }
            if (!closed)
                return false;
        } else {
            while (i < text.size() && !isspace((unsigned char)text[i]))
                word += text[i++];
        }
        words->push_back(word);
    }
    return true;
}

// Symbols are interned, so comparing pointers compares the paths. Stopping at the first match is
// enough because push_front lets no path into a list twice.
void remove_named(std::deque<t_recentitem> &list, symbol *fullpath)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->fullpath == fullpath) {
            list.erase(it);
            return;
        }
}

void push_front(t_recentitem item)
{
    std::deque<t_recentitem> &list = list_for(item.type);
    // Removing the old entry first makes a repeated use a move to the front: with A, B, C in the
    // list, adding C gives C, A, B.
    remove_named(list, item.fullpath);
    list.push_front(item);
    while (list.size() > kMaxItems)
        list.pop_back();
}

// Messages of the file are separated by ";" outside quotes.
std::vector<std::string> split_messages(const std::string &text)
{
    std::vector<std::string> out;
    std::string current;
    bool in_quote = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        // Both characters are copied, since split_words undoes the escapes later; stepping past
        // the second keeps an escaped quote from flipping in_quote.
        if (in_quote && c == '\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"')
            in_quote = !in_quote;
        else if (c == '\n')
            in_quote = false;  // a quote never spans lines: the line is damaged
        if (c == ';' && !in_quote) {
            out.push_back(current);
            current.clear();
        } else
            current += c;
    }
    return out;
}

void read_text(const std::string &text)
{
    // Collected before any push, because going backwards does more than keep the order: of two
    // lines with one path the upper, newer one is pushed last and stays, and beyond twenty items
    // the oldest fall off.
    std::vector<t_recentitem> items;
    for (const std::string &message : split_messages(text)) {
        std::vector<std::string> words;
        // The five words are the two fixed ones, the type symbol, the full path and the time. The
        // limit on the path's length keeps it within the name buffer below.
        if (!split_words(message, &words) || words.size() != 5 || words[0] != "kiv" ||
            words[1] != "recentfile" || words[3].empty() || words[3].size() >= (size_t)kNameMax)
            continue;
        char *end = nullptr;
        long when = strtol(words[4].c_str(), &end, 10);
        if (!end || *end)
            continue;
        t_recentitem item{};
        item.typesym = gensym(words[2].c_str());
        fileformat_symtofiletype(item.typesym, &item.type);
        item.fullpath = gensym(words[3].c_str());
        char filename[kNameMax] = "";
        if (path_frompathname(words[3].c_str(), &item.path, filename) != 0) {
            // A file that is gone stays listed by its name alone.
            item.path = 0;
            const char *slash = strrchr(words[3].c_str(), '/');
            snprintf(filename, sizeof filename, "%s", slash ? slash + 1 : words[3].c_str());
        }
        item.name = gensym(filename);
        item.time = when;
        items.push_back(item);
    }
    // The file lists the newest first; pushing in reverse keeps that order.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        push_front(*it);
}

void ensure_read()
{
    if (!g_read)
        recent_read();
}

// Both outputs are cleared before any early return, so an empty list or a failed allocation reads
// as count 0 and a null array. On success the array is new memory kept nowhere here, so the caller
// frees it.
void getlist(std::deque<t_recentitem> &list, long *count, atom **atoms)
{
    ensure_read();
    if (count)
        *count = 0;
    if (atoms)
        *atoms = nullptr;
    if (!count || !atoms || list.empty())
        return;
    atom *out = (atom *)sysmem_newptrclear((long)(list.size() * sizeof(atom)));
    if (!out)
        return;
    long n = 0;
    for (const t_recentitem &item : list)
        atom_setsym(out + n++, item.fullpath);
    *count = n;
    *atoms = out;
}

t_recentitem *find(std::deque<t_recentitem> &list, bool (*match)(const t_recentitem &, void *),
                   void *arg)
{
    ensure_read();
    for (t_recentitem &item : list)
        if (match(item, arg))
            return &item;
    return nullptr;
}

bool match_name(const t_recentitem &item, void *arg) { return item.fullpath == (symbol *)arg; }
bool match_cmd(const t_recentitem &item, void *arg) { return item.cmd == *(long *)arg; }

// Has to stay in step with read_text, which wants exactly these five words. A path with a space
// gives, for instance: kiv recentfile TEXT "/a b.txt" 1000;
std::string item_line(const t_recentitem &item)
{
    char time_text[32];
    snprintf(time_text, sizeof time_text, "%d", (int)item.time);
    return std::string("kiv recentfile ") + quoted(item.typesym->name) + " " +
           quoted(item.fullpath->name) + " " + time_text + ";\n";
}

}  // namespace

KIV_EXPORT void recent_getlist(long *count, atom **atoms) { getlist(g_files, count, atoms); }

KIV_EXPORT void recent_project_getlist(long *count, atom **atoms)
{
    getlist(g_projects, count, atoms);
}

KIV_EXPORT t_recentitem *recent_fromname(symbol *fullpath)
{
    return find(g_files, match_name, fullpath);
}

KIV_EXPORT t_recentitem *recent_project_fromname(symbol *fullpath)
{
    return find(g_projects, match_name, fullpath);
}

KIV_EXPORT t_recentitem *recent_fromcmd(long cmd)
{
    // New items start with cmd 0, so a search for 0 would match the first one that has no command;
    // it answers null instead.
    return cmd ? find(g_files, match_cmd, &cmd) : nullptr;
}

KIV_EXPORT t_recentitem *recent_project_fromcmd(long cmd)
{
    return cmd ? find(g_projects, match_cmd, &cmd) : nullptr;
}

KIV_EXPORT void recent_setcmd(symbol *fullpath, long cmd)
{
    if (t_recentitem *item = recent_fromname(fullpath))
        item->cmd = cmd;
    else if (t_recentitem *project = recent_project_fromname(fullpath))
        project->cmd = cmd;
}

KIV_EXPORT long recent_add(const char *name, short path, uint32_t type)
{
    // The read must come first: without it the save below would replace the stored lists with this
    // one item.
    ensure_read();
    char full[kNameMax];
    if (!name || !*name || path_topathname(path, name, full) != 0)
        return -1;
    t_recentitem item{};
    item.name = gensym(name);
    item.path = path;
    item.type = type;
    item.time = (long)time(nullptr);
    item.fullpath = gensym(full);
    fileformat_filetypetosym(type, &item.typesym);
    if (!item.typesym || !*item.typesym->name)
        item.typesym = gensym("????");
    push_front(item);
    return recent_save();
}

// Throws away what is in memory before it looks for the file, so item pointers from earlier
// lookups are dead afterwards and a failed read leaves both lists empty.
KIV_EXPORT long recent_read(void)
{
    g_read = true;
    g_files.clear();
    g_projects.clear();
    std::string native = prefs_native(kFileName);
    std::ifstream in(native, std::ios::binary);
    if (native.empty() || !in)
        return -1;
    // The buffer has the full limit and is then cut to what arrived. A shorter file leaves the
    // stream in a failed state, so gcount tells the length and the state is not asked.
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), (std::streamsize)text.size());
    text.resize((size_t)in.gcount());
    read_text(text);
    return 0;
}

KIV_EXPORT long recent_save(void)
{
    std::string native = prefs_native(kFileName);
    if (native.empty())
        return -1;
    std::string text;
    for (const std::deque<t_recentitem> *list : {&g_files, &g_projects})
        for (const t_recentitem &item : *list)
            text += item_line(item);
    return replacefile_write(native, text) == 0 ? 0 : -1;
}

KIV_EXPORT void recent_savefile(t_recentitem *item, char **text)
{
    if (!item || !text)
        return;
    std::string line = item_line(*item);
    // The handle may be larger than its text, hence the bounded length. The new line starts on the
    // old terminator: 3 characters held and a line of 40 resize the handle to 44.
    size_t used = *text ? strnlen(*text, sysmem_handlesize(text)) : 0;
    if (sysmem_resizehandle(text, (long)(used + line.size() + 1)) != 0)
        return;
    memcpy(*text + used, line.c_str(), line.size() + 1);
}

// The time comes back in every case, so the result says nothing about whether a document opened.
KIV_EXPORT long recent_openfile(const char *name, short path, uint32_t type)
{
    // A project opens with its window; collectives and lessons have no
    // reader in this system yet; everything else opens as a document.
    if (name && is_project(type)) {
        if (g_layer_hooks.project_open)
            g_layer_hooks.project_open(name, path);
        return (long)time(nullptr);
    }
    bool other = type == FOUR_CHAR_CODE('k', 'v', '@', 'c') ||
                 type == FOUR_CHAR_CODE('k', 'i', 'v', 'c') || type == 0 ||
                 (name && strstr(name, ".kivlesson"));
    if (name && !other)
        if (object *document = fileload(name, path))
            object_method(document, _sym_vis);
    return (long)time(nullptr);
}

// A null pointer is ignored, and 0 stands for a folder that could not be found.
KIV_EXPORT void recent_getpath(short *path)
{
    if (path && preferences_path("", 1, path) != 0)
        *path = 0;
}
