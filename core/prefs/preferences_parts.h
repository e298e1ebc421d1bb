// What the preference files share: the getters' atom output, the description
// every preference attribute carries, option attributes, the watcher objects
// and the simple-preferences dictionary that shutdown writes. Used by
// preferences.cpp, preferences_builtins.cpp, preferences_file.cpp and
// simpleprefs.cpp; main thread only, like all preferences.

#pragma once

#include "core/internal/prefs.h"
#include "kiv/preferences.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <string>

struct prefsfile_stamp;

namespace prefs_parts {

// ret_atom, ret_long and ret_float, a getter's one value, are in
// core/internal/prefs.h.

// Adds the attribute-attributes that describe a preference (category, label,
// style, option pointer, notifier, invisible, save) to the class attribute
// `name`, or to the object's own attribute when x is given.
void describe(kivclass *c, object *x, symbol *name, const char *label, const char *style,
              const char *category, char *ptr, preferences_notifyfn notify, long flags);
// What describe(c, nullptr, ...) adds, for the class attribute `attr` the
// caller has just made and added as `name`, kept as ready words rather than
// texts to parse; false, with nothing added, where a text is not one plain
// word (then describe() adds it).
bool describe_words(kivclass *c, object *attr, symbol *name, const char *label, const char *style,
                    const char *category, char *ptr, preferences_notifyfn notify, long flags);
// describe_words(), else describe(): the description of a class attribute
// the caller has just made.
void describe_made(kivclass *c, object *attr, symbol *name, const char *label, const char *style,
                   const char *category, char *ptr, preferences_notifyfn notify, long flags);
// Whether the attribute `name` of x is saved in its file: its "save" mark,
// unless it is a row that answers a value the user never set.
bool preference_saved(object *x, symbol *name);
// A built-in row of the receiver x that answers what another module has in
// use (a default folder of projects) while the user has set nothing in it.
bool preference_unset(object *x, symbol *name);
// A char attribute on c; with ptr, it reads and writes that byte and calls
// notify after each write.
object *new_option(kivclass *c, const char *name, char *ptr, preferences_notifyfn notify);

// The preferences folder, made where it is missing, as its native name and
// its path: what preferences_path("", 1, pathid) answers, with the name the
// caller would otherwise ask for again.
long prefs_folder(std::string *native, short *pathid);
// preferences_restore and preferences_savefile of a file in the native
// folder given (the arguments checked by the caller). With stamp, a file read
// gets the stamp of its read (core/files/prefsfile.h).
long restore_in(object *x, const std::string &folder, const char *filename, symbol *key,
                t_dictionary **filedict, t_dictionary **subdict, prefsfile_stamp *stamp = nullptr);
void savefile_in(object *x, symbol *key, const std::string &folder, const char *filename,
                 long flags);

// An object of the nobox class `classname` (made on first use) whose
// "notify" method is `notify`.
object *make_watcher(const char *classname, method notify);

// The simple-preferences dictionary and the qelem that writes it; shutdown
// writes what is pending.
extern t_dictionary *g_simple;
extern t_qelem *g_simpleq;

}  // namespace prefs_parts
