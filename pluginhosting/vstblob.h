/* The VST 2 state blobs: the bank and program records of fxb and fxp files
   ("FxBk" a bank of parameter programs, "FxCk" one program, "FBCh" and "FPCh"
   a bank or program of the plug-in's own chunk data), as the toolkit's VST
   hosting writes and reads them. The toolkit reads a blob trusting the
   counts and sizes inside it, and blobs come from files, patchers and hosts:
   vstblob_check reads the whole blob first, and a blob is handed to the
   toolkit only when every field the toolkit will read lies inside it. All
   fields are big-endian 32-bit. Plain functions; any thread. */
#ifndef KIV_PLUGINHOSTING_VSTBLOB_H
#define KIV_PLUGINHOSTING_VSTBLOB_H

#include <cstddef>

enum t_vstblob_kind {
    VSTBLOB_REFUSED = 0,
    VSTBLOB_PROGRAM,       // "FxCk": 56 + 4 x parameters bytes
    VSTBLOB_BANK,          // "FxBk": 156 + at least one program record
    VSTBLOB_PROGRAMCHUNK,  // "FPCh": 60 + chunk size bytes
    VSTBLOB_BANKCHUNK,     // "FBCh": 160 + chunk size bytes
};

/* What the reader of a blob relies on of the plug-in that will take it. */
struct t_vstblob_target {
    int parameters;       // the plug-in's parameter count
    int current_program;  // the program the plug-in has selected
};

/* The kind of the size bytes at data when the toolkit's VST reader may be
   handed them for that target, else VSTBLOB_REFUSED with *why (when not null)
   set to a short static text saying what is wrong. A blob is taken when its
   chunk magic is "CcnK" (or "KncC"), its version at most 1, its kind one of
   the four (the chunk kinds also byte-reversed), and for
   - a program: the magic exactly "CcnK", a name ending within its 28
     bytes, a parameter count from 0 to the plug-in's, and all its values
     inside the blob;
   - a bank: a program count of 0 or more, and every program record the
     reader restores (each of them, and the slot of the current program)
     inside the blob, with the magics "CcnK" and "FxCk", a name ending within
     its field and a parameter count from 0 to the plug-in's;
   - a chunk: a chunk size of 0 or more that ends inside the blob (and a
     program chunk's name ending within its field). */
t_vstblob_kind vstblob_check(const void *data, size_t size, const t_vstblob_target &target,
                             const char **why);

#endif
