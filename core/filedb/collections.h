// The file browser's collections as the other modules of the file database
// reach them: named collections read from their files, and the index of
// which collection holds which file that category owners ask. Main thread.

#pragma once

#include "kiv/atom.h"
#include "kiv/types.h"

#include <functional>

struct _linklist;

// Collection types, as stored in "type".
enum {
    COLLECTION_UNKNOWN = 0,
    COLLECTION_CONTAINER = 1,
    COLLECTION_FILELIST = 2,
    COLLECTION_QUERY = 4
};

// Defines the classes, makes the manager bound to "##collectionmanager##"
// and, when the user has no "Collections" folder, makes it with the default
// collections. Once.
void collections_init(void);
// The first collection of the name in the user folder (flag 1), the factory
// list (2) and the packages (4), in that order; a new collection or null.
object *collection_getnamed(symbol *name, long flags);
// A collection from a list file (a copy of its entry of that name) or, with
// no list file, from "<name>.kivcoll" in the folder (0: the user folder).
object *collection_readnamed(const char *listfile, short path, const char *name);
// Runs a saved search's atoms as a typed search: row(file name, path) for
// every file it finds now.
void collection_searchrows(long count, const atom *atoms,
                           const std::function<void(const char *, const char *)> &row);
// The user's "Collections" folder, made when make is set; 0 when there is none.
short collections_userfolder(bool make);

// The index of collection members, built once and again on every change the
// collection manager announces.
void collectionindex_build(void);
void collectionindex_rebuild(void);
long collectionindex_contains(symbol *file, symbol *collection);
void collectionindex_collectionsof(object *owner, const char *file, struct _linklist *list);
void collectionindex_sortnames(struct _linklist *list);
// 1 (after a rebuild) when the sender is the collection manager with data.
long collectionindex_notify(object *owner, object *sender, symbol *message, void *data);
