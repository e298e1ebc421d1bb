// What the start-up makes of the file database: only what must be there
// before anything asks (the "kiv" receiver's messages of the database, the
// classes' names to be found by, the user's first "Collections" folder).
// db_init makes the rest on the first need. Main thread, once.

#pragma once

void db_startup(void);
