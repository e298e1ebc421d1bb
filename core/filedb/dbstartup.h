// What the start-up makes of the file database: only what must be there
// before anything asks (the "kiv" receiver's messages of the database, the
// classes' names to be found by, the user's first "Collections" folder).
// db_init makes the rest on the first need. Main thread, once.

#pragma once

struct classreg_deferred;

void db_startup(void);
// The database's classes as the start-up defers them: every class db_init
// registers, by its name space and name.
const classreg_deferred *db_deferredclasses(long *count);
