// Snippet files (".kivsnip") and the browser's actions on them: the user's
// "Snippets" folder, unique names, saving, and the "kiv" messages
// "snippet_delete", "snippet_duplicate" and "snippet_edit". A name that comes
// with a message is a file name only when it has no separator, no ".." and no
// leading dot, so that no write or delete leaves the folder; a snippet found
// elsewhere (a package's) is never changed: edits go to a copy in the user's
// folder, and deleting it is refused. Main thread.

#include "core/filedb/snippets.h"

#include "core/internal/layerhooks.h"
#include "core/filedb/searchterm.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/compat.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jsonfile.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Snippet names travel without this ending: strip_extension takes it off a file name from the
// database, and write_snippet puts it back. Its 8 bytes are why snippet_nameisvalid stops at 503,
// since 503 + 8 makes 511.
const char *kExtension = ".kivsnip";
// The trailing space is part of the match in snippet_uniquename: "Untitled Snippet 4" begins with
// this text, "Untitled Snippets" does not.
const char *kUntitled = "Untitled Snippet ";

// Gives the folder's native path with links resolved, so that two routes to one folder compare
// equal as text. Without a resolved form the unresolved path is returned, and an empty string
// means that there is no usable folder.
std::string native_folder(short path)
{
    char text[2048];
    if (!path || path_tonativefolder(path, text, sizeof text) != 0)
        return "";
    char resolved[PATH_MAX];
    return realpath(text, resolved) ? resolved : text;
}

bool file_exists(short folder, const std::string &name)
{
    struct stat st;
    return stat((native_folder(folder) + "/" + name).c_str(), &st) == 0;
}

// Reads the entry as a string first and as a symbol second, so a caller need not know which of the
// two the sender stored. A null dictionary or a missing entry reads as empty text, so callers that
// must tell missing from empty ask dictionary_hasentry first.
std::string get_string(t_dictionary *d, const char *key)
{
    const char *text = nullptr;
    if (!d || dictionary_getstring(d, gensym(key), &text) != 0 || !text)
        if (d) {
            symbol *s = nullptr;
            if (dictionary_getsym(d, gensym(key), &s) == 0 && s)
                return s->name;
        }
    return text ? text : "";
}

// The actions write into the dictionary returned here and then save or send back its parent, and
// none of them frees it. A null parent gives null, so lookups can be nested, as duplicate_action
// does with "patcher" and "snippetinfo".
t_dictionary *get_dictionary(t_dictionary *d, const char *key)
{
    object *found = nullptr;
    if (!d || dictionary_getdictionary(d, gensym(key), &found) != 0)
        return nullptr;
    return (t_dictionary *)found;
}

void set_string(t_dictionary *d, const char *key, const std::string &value)
{
    // The old entry goes first, whatever its type, so that the key ends up holding a string.
    dictionary_deleteentry(d, gensym(key));
    dictionary_appendstring(d, gensym(key), value.c_str());
}

// The comparison is case-sensitive and needs at least one character before the ending:
// "Bass.kivsnip" gives "Bass", while ".kivsnip" alone or a name with another ending comes back
// whole.
std::string strip_extension(const std::string &filename)
{
    size_t n = strlen(kExtension);
    if (filename.size() > n && filename.compare(filename.size() - n, n, kExtension) == 0)
        return filename.substr(0, filename.size() - n);
    return filename;
}

// Runs a query of the file database; the first record's fields, or empty.
std::vector<std::string> first_record(const std::string &sql)
{
    std::vector<std::string> fields;
    object *result = nullptr;
    if (db_query_direct((object *)kivdb_getdb(), &result, sql.c_str()) == 0 && result &&
        db_result_numrecords(result) > 0)
        for (long f = 0, n = db_result_numfields(result); f < n; ++f) {
            // A null field becomes empty text and keeps its place, so callers can rely on field
            // positions. The texts are copied into the vector before the result that supplied them
            // is freed.
            const char *text = db_result_string(result, 0, f);
            fields.emplace_back(text ? text : "");
        }
    if (result)
        object_free(result);
    return fields;
}

// The snippet a request names, by "id" or by "name": its file name and folder.
long locate(t_dictionary *snippet, std::string *filename, short *folder)
{
    int64_t id = 0;
    dictionary_getlong(snippet, _sym_id, &id);
    std::string sql = "SELECT _filename, _native FROM _things WHERE _kind IS 'snippetfile' AND "
                      "_status IS '' AND ";
    // A nonzero id wins over the name. edit_action depends on this: with id 12 and name "Lead",
    // record 12 is found and "Lead" is free to be its new name. An id of 0 counts as none given,
    // so the name is used.
    if (id)
        sql += "_id = " + std::to_string((long long)id);
    else if (dictionary_hasentry(snippet, _sym_name))
        sql += "_name IS '" + searchterm_sqlquote(get_string(snippet, "name")) + "'";
    else
        return -1;
    std::vector<std::string> record = first_record(sql);
    if (record.size() < 2 || record[0].empty())
        return -1;
    // The record keeps the folder as a native path, which has to become a path id before the file
    // calls can use it. The file name is handed out only after this succeeds.
    if (path_fromnativefolder(record[1].c_str(), folder) != 0)
        return -1;
    *filename = record[0];
    return 0;
}

long write_snippet(t_dictionary *d, const std::string &name, short folder)
{
    std::string filename = name + kExtension;
    if (dictionary_write(d, filename.c_str(), folder) != 0)
        return -1;
    return 0;
}

}  // namespace

// Deletes a file of the user's snippet folder and tells the database; a
// file elsewhere answers -1.
long delete_file(const char *filename, short folder)
{
    if (!filename || !*filename || snippets_isoutsidefolder(folder))
        return -1;
    // The file goes first and the database hears of it only on success, so a failed delete leaves
    // the record in place.
    if (path_deletefile(filename, folder) != 0)
        return -1;
    kivdb_removefile(filename, folder);
    return 0;
}

long snippet_remove(const char *filename, short folder)
{
    // delete_file makes the same test again, but here it comes before the question, so the user is
    // not asked to confirm a delete that would be refused.
    if (!filename || !*filename || snippets_isoutsidefolder(folder))
        return -1;
    std::string question = "Delete the snippet \"" + strip_extension(filename) + "\"?";
    // The harmless answer comes first for no one to answer: "Cancel".
    if (sysalert_advise(nullptr, question.c_str(), "The snippet file is removed from the disk.",
                        "Cancel", "Delete", nullptr, 1, 1, 0) != 2)
        return -1;
    return delete_file(filename, folder);
}

namespace {

long delete_action(t_dictionary *snippet)
{
    std::string filename;
    short folder = 0;
    if (locate(snippet, &filename, &folder) != 0)
        return -1;
    // The page that sends the message has asked the user already.
    return delete_file(filename.c_str(), folder);
}

long duplicate_action(t_dictionary *request, t_dictionary *snippet)
{
    std::string filename;
    short folder = 0;
    if (locate(snippet, &filename, &folder) != 0)
        return -1;
    t_dictionary *d = nullptr;
    if (dictionary_read(filename.c_str(), folder, &d) != 0 || !d)
        return -1;
    t_dictionary *info = get_dictionary(get_dictionary(d, "patcher"), "snippetinfo");
    long err = -1;
    if (info && dictionary_hasentry(info, _sym_name)) {
        std::string name = get_string(info, "name");
        // Copying a copy does not stack the prefix: "Copy of Bass" keeps its name here, and
        // snippet_save then numbers it, giving "Copy of Bass 1" if the first is still there.
        if (name.compare(0, 8, "Copy of ") != 0)
            name = "Copy of " + name;
        set_string(info, "name", name);
        // A copy that was written counts, whether or not the database gave it an id yet.
        long id = 0;
        // info lies inside d, so the new name is written out with the rest of the file. The copy
        // goes to the user's folder wherever the source was found, and the request's snippet then
        // carries the id of the copy in place of the original's.
        if (snippet_save(d, info, &id) == 0) {
            err = 0;
            dictionary_deleteentry(snippet, _sym_id);
            dictionary_appendlong(snippet, _sym_id, id);
        }
    }
    object_free(d);
    (void)request;
    return err;
}

long edit_action(t_dictionary *snippet)
{
    std::string filename;
    short source = 0;
    if (locate(snippet, &filename, &source) != 0)
        return -1;
    t_dictionary *d = nullptr;
    if (dictionary_read(filename.c_str(), source, &d) != 0 || !d)
        return -1;
    t_dictionary *patcher = get_dictionary(d, "patcher");
    if (!patcher) {
        object_free(d);
        return -1;
    }
    // A snippet already under the user's folder is rewritten where it is, subfolders included. One
    // from elsewhere is written to the user's folder, and its source is left alone.
    short target = snippets_isoutsidefolder(source) ? snippets_folder() : source;
    std::string oldname = strip_extension(filename);
    std::string newname = oldname;
    t_dictionary *info = get_dictionary(patcher, "snippetinfo");
    if (info) {
        if (dictionary_hasentry(snippet, _sym_name))
            newname = get_string(snippet, "name");
        if (!snippet_nameisvalid(newname.c_str())) {
            object_free(d);
            return -1;
        }
        // Another folder, or another name: never over another snippet's file.
        if (newname != oldname || target != source) {
            std::string unique = snippet_uniquename(newname.c_str(), target);
            if (unique != newname && dictionary_hasentry(snippet, _sym_name))
                set_string(snippet, "name", unique);
            newname = unique;
        }
        set_string(info, "name", newname);
        // Only keys present in the request are changed, so a missing one keeps its old value while
        // an empty one clears it. Tags and description are held twice, in the info and in the
        // patcher, and both copies must stay the same.
        for (const char *key : {"tags", "description"})
            if (dictionary_hasentry(snippet, gensym(key))) {
                set_string(info, key, get_string(snippet, key));
                set_string(patcher, key, get_string(snippet, key));
            }
        if (dictionary_hasentry(snippet, _sym_type))
            set_string(info, "type", get_string(snippet, "type"));
    }
    long err = write_snippet(d, newname, target);
    object_free(d);
    if (err != 0)
        return -1;
    // The old file is removed only after the new one has been written, so a failed write loses
    // nothing. When the target is another folder the source is not a leftover of a rename and
    // stays.
    if (newname != oldname && target == source) {
        path_deletefile(filename.c_str(), source);
        kivdb_removefile(filename.c_str(), source);
    }
    long id = kivdb_addfile((newname + kExtension).c_str(), target);
    // The written file may have a different record, so the old id is replaced. 0 tells the sender
    // that the database gave none, and locate then goes by name.
    dictionary_deleteentry(snippet, _sym_id);
    dictionary_appendlong(snippet, _sym_id, id > 0 ? id : 0);
    return 0;
}

// Opens the snippet as a patcher; one from outside the snippet folder is
// copied in first under a name of its own, so the user's edits land there.
long open_action(t_dictionary *snippet)
{
    std::string filename;
    short folder = 0;
    if (locate(snippet, &filename, &folder) != 0)
        return -1;
    if (snippets_isoutsidefolder(folder)) {
        t_dictionary *d = nullptr;
        short target = snippets_folder();
        // With no snippet folder to copy into, opening fails here and does not fall back to the
        // file outside it.
        if (!target || dictionary_read(filename.c_str(), folder, &d) != 0 || !d)
            return -1;
        std::string name = snippet_uniquename(strip_extension(filename).c_str(), target);
        long err = write_snippet(d, name, target);
        object_free(d);
        if (err != 0)
            return -1;
        filename = name + kExtension;
        folder = target;
        kivdb_addfile(filename.c_str(), folder);
    }
    object *patcher = fileload_type(filename.c_str(), folder, FOUR_CHAR_CODE('m', 'S', 'n', 'p'));
    if (!patcher)
        return -1;
    object_method(patcher, _sym_vis);
    return 0;
}

// Puts the snippet's patcher on the clipboard, through the clipboard class.
long copy_action(t_dictionary *snippet)
{
    std::string filename;
    short folder = 0;
    t_dictionary *d = nullptr;
    if (locate(snippet, &filename, &folder) != 0 ||
        dictionary_read(filename.c_str(), folder, &d) != 0 || !d)
        return -1;
    long err = -1;
    object *clipboard = nullptr;
    // The whole file dictionary is handed over, with "patcher" as an entry in it, so a file
    // without that entry is refused before a clipboard object is made.
    if (dictionary_hasentry(d, _sym_patcher) &&
        (clipboard = (object *)object_new(_sym_nobox, _sym_clipboard))) {
        object_method(clipboard, _sym_fromdictionary, d);
        object_free(clipboard);
        err = 0;
    }
    object_free(d);
    return err;
}

// The "kiv" messages: one dictionary whose "snippet" names the snippet; the
// answer goes back as "error" to the file browser window when there is one.
void snippet_message(object *, symbol *s, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_OBJ)
        return;
    auto *request = (t_dictionary *)atom_getobj(argv);
    if (!request || object_classname(request) != _sym_dictionary)
        return;
    // The snippet is part of the request, so an id or name that an action changes in it travels
    // back with the request in the callback below.
    t_dictionary *snippet = get_dictionary(request, "snippet");
    // An unknown selector or a request without a snippet keeps this -1, so the sender still gets
    // an answer.
    long err = -1;
    if (snippet) {
        if (s == gensym("snippet_delete"))
            err = delete_action(snippet);
        else if (s == gensym("snippet_duplicate"))
            err = duplicate_action(request, snippet);
        else if (s == gensym("snippet_edit"))
            err = edit_action(snippet);
        else if (s == gensym("snippet_open"))
            err = open_action(snippet);
        else if (s == gensym("snippet_copy"))
            err = copy_action(snippet);
    }
    dictionary_deleteentry(request, _sym_error);
    dictionary_appendlong(request, _sym_error, err);
    if (object *browser = gensym("##duskfold_file##")->thing)
        object_method(browser, gensym("snippet_callback"), s, request);
}

}  // namespace

// Finds the folder or creates it on first use, so callers need no set-up call before this one. 0
// means there is no user folder or it could not be created.
short snippets_folder(void)
{
    short user = path_userkivfolder();
    if (!user)
        return 0;
    short found = 0;
    if (path_getpath(user, "Snippets", &found) == 0 && found)
        return found;
    if (path_createfolder(user, "Snippets", &found) == 0)
        return found;
    return 0;
}

KIV_EXPORT void snippets_createfolder(void) { snippets_folder(); }

KIV_EXPORT long snippets_isoutsidefolder(short path)
{
    std::string folder = native_folder(snippets_folder());
    std::string candidate = native_folder(path);
    // A path that cannot be resolved counts as outside, so that deletes are refused when the
    // location is unknown.
    if (folder.empty() || candidate.empty())
        return 1;
    if (candidate == folder)
        return 0;
    // The slash is part of the comparison: ".../Snippets/Bass" is inside, while a neighbour such
    // as ".../Snippets Old" is not. Folders at any depth below count as inside.
    return candidate.compare(0, folder.size() + 1, folder + "/") == 0 ? 0 : 1;
}

KIV_EXPORT long snippet_nameisvalid(const char *name)
{
    if (!name || !*name || name[0] == '.' || strstr(name, ".."))
        return 0;
    // Both kinds of slash and the colon are refused on every platform. The cast matters where char
    // is signed: the bytes of a UTF-8 letter would be negative there and be taken for control
    // characters.
    for (const char *p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':' || (unsigned char)*p < 0x20)
            return 0;
    return strlen(name) <= 503 ? 1 : 0;
}

// Returns the name unchanged when it is free, otherwise the first free numbered form, counting
// from 1. Nothing is reserved, so the caller has to write the file before asking for another name.
std::string snippet_uniquename(const char *name, short folder)
{
    std::string given = name ? name : "";
    if (!file_exists(folder, given + kExtension))
        return given;
    bool untitled = given.compare(0, strlen(kUntitled), kUntitled) == 0;
    std::string base = given, rest;
    if (untitled) {
        size_t at = strlen(kUntitled);
        // Skips the old number and the spaces around it, keeping what the user typed after it:
        // "Untitled Snippet 3 drums" leaves "drums", and the candidates are "Untitled Snippet 1
        // drums", then 2, and so on.
        while (at < given.size() &&
               (isdigit((unsigned char)given[at]) || isspace((unsigned char)given[at])))
            ++at;
        rest = given.substr(at);
    } else {
        size_t space = base.find_last_of(' ');
        // A number at the end is replaced, not added to: "Bass 12" becomes "Bass" and then "Bass
        // 1". "Bass12" has no space before its digits, so it becomes "Bass12 1".
        if (space != std::string::npos && space + 1 < base.size() &&
            base.find_first_not_of("0123456789", space + 1) == std::string::npos)
            base.erase(space);
    }
    for (long n = 1;; ++n) {
        std::string candidate;
        if (untitled)
            candidate = kUntitled + std::to_string(n) + " " + rest;
        else {
            std::string suffix = " " + std::to_string(n);
            // The base gives way to the number, so the result stays within 503 bytes: with " 10"
            // at most 500 bytes of the base are kept.
            candidate = base.substr(0, 503 - suffix.size()) + suffix;
        }
        if (!file_exists(folder, candidate + kExtension))
            return candidate;
    }
}

// info must be the "snippetinfo" inside d, because the final name is set there before d is
// written; that way the file holds the name it is saved under. The name is checked before any path
// is built from it.
long snippet_save(t_dictionary *d, t_dictionary *info, long *id)
{
    short folder = snippets_folder();
    std::string name = get_string(info, "name");
    if (!folder || !snippet_nameisvalid(name.c_str()))
        return -1;
    name = snippet_uniquename(name.c_str(), folder);
    set_string(info, "name", name);
    if (write_snippet(d, name, folder) != 0)
        return -1;
    long made = kivdb_addfile((name + kExtension).c_str(), folder);
    if (id)
        *id = made > 0 ? made : 0;
    return 0;
}

void snippets_init(void)
{
    snippets_folder();
    // Without the hook no messages are registered, but the folder has already been made and the
    // functions can still be called directly.
    if (!g_layer_hooks.kiv_sethandler)
        return;
    for (const char *selector :
         {"snippet_delete", "snippet_duplicate", "snippet_edit", "snippet_open", "snippet_copy"})
        g_layer_hooks.kiv_sethandler(selector, as_method(snippet_message));
}
