// What the file database offers the floors above the kernel: the file
// browser's model, the files of a folder for the menus that list one, the
// class names the object search popup offers, saving a snippet, the "sqlite"
// class's connection for the runtime's file cache, the start-up of the
// classes the database makes, and the hook records through which the
// browser's audio and video owners reach the interface layer's preview
// components (the database calls upward only through them). Main thread
// unless a section says otherwise.

#pragma once

#include "kiv/filetypes.h"
#include "kiv/object.h"
#include "kiv/types.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct _dictionary;

// ======== The file browser's model (core/filedb/browsermodel.cpp) ========

// The one instance, made on first use and kept for the run.
object *browsermodel_get(void);

// ======== A folder's files for the menus (core/filedb/foldermenu.cpp) ========
// The files of one folder as the file database knows them, for the menus
// that list a folder: each file's name and four-character type, in name
// order.

struct folder_file {
    std::string name;
    std::string type;
};

// The files the database holds for the folder, only those of the listed
// types when any are given, otherwise only those the caller's condition
// (an SQL expression over _things, or null) admits. 0, the path layer's
// error for an unknown folder, or -1 when there is no database.
long foldermenu_files(short path, const t_fourcc *types, short typecount, const char *condition,
                      std::vector<folder_file> *files);

// ======== Class names for the object search (core/filedb/objectnames.cpp) ========

// Up to limit class names that start with the text, then those that hold
// it elsewhere, each in name order; all classes for an empty text. 0, or -1
// without a database.
long filedb_objectnames(const char *text, long limit, std::vector<std::string> *names);

// ======== Snippets (core/filedb/snippets.cpp) ========

// Writes the snippet file under the unique form of the information's name
// (stored back into it); 0 when it was written, -1 when not. *id is the file
// database's id of the new file, 0 when it has none yet.
long snippet_save(struct _dictionary *d, struct _dictionary *info, long *id);

// ======== The "sqlite" class's connection (core/filedb/sqlitedb.cpp) ========
// The "sqlite" class's connection as the file database's own modules reach it:
// a SQLite handle and the lock that serialises every statement on it. A
// database object shares its connection with every other object made with the
// same "@db" name; callers hold the lock for one statement, or one batch, at
// a time.

struct sqlitedb_connection {
    std::mutex lock;
    sqlite3 *handle = nullptr;
    std::string name;
    ~sqlitedb_connection();
};

// The connection of a "sqlite" object, or null for anything else.
std::shared_ptr<sqlitedb_connection> sqlitedb_connection_of(object *db);

// Registers "sqlite", "sqlite_result" and "sqlite_view" in "nobox", once.
void sqlitedb_initclasses(void);

// ======== Start-up of the database's classes (core/filedb/objectcollection.cpp, searchterm_token.cpp) ========

// Registers the nobox class "objectcollection" (made with a class name
// space and a class name) and loads the stored collections. Once.
void objectcollection_initclass(void);
// Registers the nobox class "searchterm_token" (a search's term or group as
// an object) and publishes unibrowser_search_ootd as the thing of
// "##unibrowser_search_ootd##"; once, at start-up.
void searchterm_token_initclass(void);

// ======== The preview components' hook records (core/filedb/mediaowners.cpp) ========

// The play circle the audio owner's preview answers is a component of the
// interface layer, which registers how to make one for an owner and how to
// show it progress (0 to 1) or reset it (not playing, no progress). Without
// hooks the preview plays with no component.
struct previewcomponent_hooks {
    void *(*make)(object *owner);
    void (*setprogress)(void *component, double progress);
    void (*reset)(void *component);
};
void audio_setpreviewhooks(const previewcomponent_hooks *hooks);

// The video owner's pictures come from the interface layer, which reads
// movies: a row's thumbnail, or the showing frame of the row whose preview
// plays (a surface the caller destroys, or null), and the start and stop of
// a row's preview in the photo grid. Each owner keeps one state that the
// hooks make on first use and release when the owner goes. Without hooks the
// grid shows no pictures and plays nothing.
struct moviepreview_hooks {
    void *(*supplyimage)(void **state, long index, const char *file, short path);
    void (*playpreview)(void **state, object *grid, long index, const char *file, short path,
                        long play);
    void (*release)(void *state);
};
void video_setpreviewhooks(const moviepreview_hooks *hooks);
