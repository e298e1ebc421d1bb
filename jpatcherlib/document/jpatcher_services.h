// What the patcher keeps for its editing services (dependencies, the file
// watcher client, tabs, snapshots), held beside the patcher record so that
// the record stays the document model's own, and the four calls the patcher
// class makes into these services. Main thread only.

#pragma once

#include "kiv/dictionary.h"
#include "kiv/linklist.h"

struct jpatcher_record;

struct jpatcher_services {
    t_linklist *dependencies = nullptr;  // jpatcher_dependency records; frees them
    object *watchclient = nullptr;       // filewatcherclient, owned
    t_linklist *tabs = nullptr;          // tab records in tab order; not owned
    object *owntab = nullptr;            // this patcher's own tab record, owned
    object *snapshotinfo = nullptr;      // owned
    char showontab_disabled = 0;
    char dropinquiry = 0;  // asked for a locked patcher: offer no actions
};

// The patcher's extras; made when `make` is set, else null when none.
jpatcher_services *jpatcher_services_get(object *patcher, bool make);

// Called by the patcher class: its messages and attributes, its free (after
// its boxes are gone) and its dictionary form.
void jpatcher_services_initclass(kivclass *c);
void jpatcher_services_free(jpatcher_record *p);
void jpatcher_services_todictionary(jpatcher_record *p, t_dictionary *P);
void jpatcher_services_fromdictionary(jpatcher_record *p, t_dictionary *P);

// Each service's share of those calls.
void jpatcher_depend_initclass(kivclass *c);
void jpatcher_watch_initclass(kivclass *c);
void jpatcher_snapshot_initclass(kivclass *c);
void jpatcher_tabs_initclass(kivclass *c);
void jpatcher_drop_initclass(kivclass *c);
// The object box class's completion queries.
void jpatcher_complete_initclass(kivclass *newobj_class);
void jpatcher_tabs_free(object *patcher, jpatcher_services *e);
void jpatcher_snapshot_free(object *patcher, jpatcher_services *e);
// At load: a top-level patcher with an embedded snapshot gives it back to
// its objects, telling no one (the loadbang sequence does that).
void jpatcher_snapshot_loadrestore(object *patcher);
