// Opening a shared object so that its own definitions win for its own calls:
// a plug-in or external that defines a function the program also exports
// (a helper named like a kernel function) runs its own, not the kernel's. The
// kernel's exported names stay as they are. Any thread.
#pragma once

// dlopen with RTLD_NOW | RTLD_LOCAL, and RTLD_DEEPBIND when the file
// defines a global function or object that the program (libkiv.so or the
// executable) also defines: only then does the plain form bind the file's
// own calls elsewhere. Null on failure, with dlerror() set. Closed with
// dlclose like any handle.
void *ownsymbols_open(const char *path);

// Opens the file as ownsymbols_open does and keeps it open for the life of
// the program, so that a later plain dlopen of the same file (the toolkit's
// plug-in hosts open plug-in binaries themselves) returns this same handle,
// already bound. False when the file could not be opened; a file opened
// before is not opened again.
bool ownsymbols_preload(const char *path);
