// Kernel-internal state of start-up that other modules set.

#pragma once

// The outlets of the first "key" and "keyup" objects (ASCII, key code,
// modifiers, Unicode), set by their classes; all null while none exists.
extern void *g_key_outlets[4];
extern void *g_keyup_outlets[4];

// The run-only program's start-up order, which kiv_startup runs in place of
// its own once the program chose the run-only build; registered when the
// library loads.
void startup_setrunonlyorder(long (*order)(void));

// The program itself binds the externals' stub library with the first
// external's load, so that a run without externals never loads it; every
// other client of kiv_startup (a host, a test) finds it bound once
// kiv_startup returns, as it finds the rest of the kernel. Called before
// kiv_startup.
void startup_bindstubonfirstexternal(void);

// Steps both start-up orders share: the start-up files of the application's
// folder of that name and of the packages' folders; the host's plug-in path
// function ("##setplugpath##") when one is bound; the version line on the
// console; the interface language on the debug output.
void startup_load_folders(const char *name);
void startup_setplugpath(void);
void startup_versionline(void);
void startup_languageline(void);
