/* Web views: base64 text over libcrypto, the decoding of "kivmessage:" and
   "kiv:" addresses into messages, the reference-window search address, and
   the per-box browsing history with its back and forward stack. Main thread,
   except the base64 pair, which any thread may call. */
#ifndef KIV_JWEB_H
#define KIV_JWEB_H

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/linklist.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* ---- Base64 ---- */

/* Seeds the C library's generator with the time; libcrypto prepares its
   error strings and algorithm tables by itself on first use. Returns 0. */
KIV_EXPORT long crypto_init(void);
/* The bytes as base64 on one line in a new zero-filled block
   (sysmem_freeptr) of the encoded length plus 1, which is what *size gets.
   0, or -4 when the block or libcrypto cannot be had (*text null). */
KIV_EXPORT long crypto_base64encode(const void *data, long count, char **text, long *size);
/* One line of base64 into a new zero-filled block as large as the text.
   0 with the decoded count; -1 when non-empty text decodes to nothing (not
   base64: *bytes null, *count 0); -4 when the block or libcrypto cannot be
   had (*bytes null, *count left alone). */
KIV_EXPORT long crypto_base64decode(const char *text, long length, char **bytes, long *count);

/* ---- Address messages ---- */

/* One decoded part of an address as an atom: an integer or float when the
   text is a plain decimal number, else a symbol. 0 for empty text (the empty
   symbol), else 1. */
KIV_EXPORT long make_atom(atom *a, const char *text);
/* Splits the text after the scheme at unescaped '/' into parts, decodes
   each ('+' as space, %XX) and sends them: "kivmessage" out of the outlet
   with every part as its atoms, any other scheme to the "kiv" receiver with
   the first part as the selector. A part beyond 1023 bytes or more than 1024
   parts drop the request with a warning. Returns the number of parts, or -1
   when the request was dropped. */
KIV_EXPORT long jweb_urlmessage(void *outlet, const char *scheme, const char *text);
/* Sends the box "read" with the page address pointed at a fresh results
   file in the temporary folder and the query (the request after its last
   '/'), both escaped as URL components. Does nothing for a page that is not
   a "file://" address. Returns 0 when "read" was sent, else -1. */
KIV_EXPORT long jweb_dorefwindowsearch(object *box, const char *page, const char *request);

/* ---- Bridge values ----
   What the script bridge carries between a page and its box, behind opaque
   handles: a value (null, boolean, 32-bit integer, double, string, byte
   block, dictionary with ordered keys, list) and a page's script value
   (undefined or null, boolean, integer, double, string, array, object),
   which pages send and read as JSON text. Handles belong to the caller
   (cefvalue_free, cefv8value_free); one owner, any thread. */
typedef struct _cefvalue t_cefvalue;
typedef struct _cefv8value t_cefv8value;

/* A new empty list or dictionary value; the value a JSON text reads as
   (null when it is not JSON); the value as JSON in a new block
   (sysmem_freeptr), null and byte blocks as null. */
KIV_EXPORT t_cefvalue *cefvalue_newlist(void);
KIV_EXPORT t_cefvalue *cefvalue_newdictionary(void);
KIV_EXPORT t_cefvalue *cefvalue_newfromjson(const char *text);
KIV_EXPORT char *cefvalue_tojsontext(const t_cefvalue *value);
/* Elements of a list, entries of a dictionary, else 0. */
KIV_EXPORT long cefvalue_getsize(const t_cefvalue *value);
KIV_EXPORT void cefvalue_free(t_cefvalue *value);
/* The same for script values (null JSON stands for undefined as well). */
KIV_EXPORT t_cefv8value *cefv8value_newfromjson(const char *text);
KIV_EXPORT char *cefv8value_tojsontext(const t_cefv8value *value);
KIV_EXPORT void cefv8value_free(t_cefv8value *value);

/* Atoms and dictionaries (browser side). Integers keep their low 32 bits;
   symbols and string objects become strings, atom arrays lists, dictionaries
   dictionaries; other atoms store nothing. Back, booleans are 0 or 1, lists
   new atom arrays and dictionaries new dictionaries (the atoms' receiver
   frees them), null and byte blocks the empty atom. */
KIV_EXPORT void cefvalue_fromatoms(long count, const atom *atoms, t_cefvalue *list, long start);
KIV_EXPORT void cefvalue_dictionary_todict(t_dictionary *d, t_cefvalue *dict);
KIV_EXPORT void cefvalue_dict_todictionary(const t_cefvalue *dict, t_dictionary *d);
KIV_EXPORT void cefvalue_listentry_toatom(const t_cefvalue *list, long index, atom *a);
KIV_EXPORT void cefvalue_dictentry_toatom(const t_cefvalue *dict, const char *key, atom *a);
/* The list's elements (from start) as a new block of atoms
   (sysmem_freeptr). */
KIV_EXPORT void cefvalue_list_toatoms(const t_cefvalue *list, long *count, atom **atoms);
KIV_EXPORT void cefvalue_list_toatoms_from(const t_cefvalue *list, long start, long *count,
                                           atom **atoms);

/* Script values (page side). Arrays become lists, objects dictionaries,
   undefined and null store nothing; back, null and byte blocks become null. */
KIV_EXPORT void cefvalue_listentry_fromv8(t_cefvalue *list, long index, const t_cefv8value *v);
KIV_EXPORT void cefvalue_dictentry_fromv8(t_cefvalue *dict, const char *key, const t_cefv8value *v);
KIV_EXPORT void cefvalue_v8array_tolist(const t_cefv8value *array, t_cefvalue *list);
KIV_EXPORT void cefvalue_v8object_todict(const t_cefv8value *from, t_cefvalue *dict);
/* A new script value (cefv8value_free): null when the element is none. */
KIV_EXPORT t_cefv8value *cefvalue_listentry_tov8(const t_cefvalue *list, long index);
KIV_EXPORT void cefvalue_dictentry_tov8(const t_cefvalue *dict, const char *key,
                                        t_cefv8value *target);
KIV_EXPORT void cefvalue_list_tov8array(t_cefv8value *array, const t_cefvalue *list);
KIV_EXPORT void cefvalue_dict_tov8object(t_cefv8value *target, const t_cefvalue *dict);

/* ---- Start-up and shutdown ---- */

/* Before the toolkit starts: prepares the platform application for web
   views (nothing is needed with this system's engine). */
KIV_EXPORT void kivcefapplication_init(void);
/* At start-up: 0 or more when this process was started as one of the web
   engine's helpers and must exit with that code; -1 in the program itself,
   which is always the case here (the engine's helpers are its own
   programs), the engine starting with the first page. */
KIV_EXPORT long jweb_cef_init(void);
/* First at shutdown: the engine's loop stops and no page is made again.
   Returns 0. */
KIV_EXPORT long jweb_cef_shutdown(void);

/* ---- The web page box ---- */

/* Registers the box class "jweb" (a page of the web engine in a patcher). */
KIV_EXPORT void jweb_cef_initclass(void);
/* Registers the run-only build's box class "jweb" (a page of the system web
   view in each patcher view); the main program registers the other. */
KIV_EXPORT void jweb_initclass(void);
/* Registers the nobox class "kivcefbrowser": an off-screen page made with
   its owner object, which draws it ("getviewrect", "onpaint") and passes it
   the user's mouse and key messages. */
KIV_EXPORT void kivcefbrowser_initclass(void);
/* A "kiv:" (isMessage 0) or "kivmessage:" (1) address of that box's page,
   the text after the prefix (at most 1023 bytes used): the message, or the
   reference search, under the same trust rule as the main program's box. */
KIV_EXPORT void jweb_kivurlcallback(object *box, long isMessage, const char *text);
/* That box's reference search from its own current address (the request is
   the text after "kiv:"); nothing for another object. */
KIV_EXPORT void jweb_refwindowsearch(object *box, const char *request);
/* The text as that box's message: out of its outlet (isMessage 1), or to the
   "kiv" receiver (0) under the trust rule, never as a search. */
KIV_EXPORT void jweb_kivmessage(object *box, long isMessage, const char *text);

/* ---- History ---- */

/* One box's history: entries (nobox "jweb_history" objects), most recent
   first, and the stack of addresses, newest first. Zero-filled at first;
   the lists are made on first use. */
typedef struct _jweb_historystate {
  t_linklist *history;
  t_linklist *stack;
  long stackindex;
  long record;
} t_jweb_historystate;

typedef struct _jweb_history {
  object ob;
  symbol *url;
  symbol *title;
  long views;
  long last_access;
} t_jweb_history;

KIV_EXPORT void jweb_history_init(void);
/* Records a visit of the address (a final '/' added to a scheme and host
   alone); the entry, or null for an empty address. */
KIV_EXPORT t_jweb_history *jweb_historystate_add(t_jweb_historystate *h, const char *url,
                                                 symbol *title);
/* The address one step back or forward, moving there, or null at the end. */
KIV_EXPORT symbol *jweb_historystate_back(t_jweb_historystate *h);
KIV_EXPORT symbol *jweb_historystate_forward(t_jweb_historystate *h);
KIV_EXPORT void jweb_historystate_canback(t_jweb_historystate *h, char *out);
KIV_EXPORT void jweb_historystate_canforward(t_jweb_historystate *h, char *out);
/* "history url title views last_access" per entry out of the outlet, then
   "history done"; nothing without a history. */
KIV_EXPORT void jweb_historystate_get(t_jweb_historystate *h, void *outlet);
/* "writehistory [name]": no name asks where; "_default" and
   "_documentation" are the two fixed files, any other name a file of that
   name in the history folder (a name with a '/' is refused). The box gets
   the error lines. Returns 0 when written. */
KIV_EXPORT long jweb_historystate_write(t_jweb_historystate *h, object *box, long argc, atom *argv);
/* Reads a history file chosen as for writing into the history, most recent
   first, without touching the back and forward stack. 0 when read. */
KIV_EXPORT long jweb_historystate_read(t_jweb_historystate *h, object *box, long argc, atom *argv);
/* Frees the entries and lists. */
KIV_EXPORT void jweb_historystate_free(t_jweb_historystate *h);
/* The history folder ("Orvane" in the user's data folder, made when
   missing), or 0 with an error line. */
KIV_EXPORT short jweb_history_getpath(void);

/* The same for a web page box ("jweb" with its own history): what its
   history holds, visited, walked and listed out of its outlet. Another
   object, or none, has no history: adding gives null, the walks null and
   the can-answers 0, the listing nothing and writing or reading -1. */
KIV_EXPORT t_jweb_history *jweb_history_add(object *box, const char *url, symbol *title);
KIV_EXPORT symbol *jweb_history_back(object *box);
KIV_EXPORT symbol *jweb_history_forward(object *box);
KIV_EXPORT void jweb_history_canback(object *box, char *out);
KIV_EXPORT void jweb_history_canforward(object *box, char *out);
KIV_EXPORT void jweb_history_get(object *box);
KIV_EXPORT long jweb_history_write(object *box, symbol *message, long argc, atom *argv);
KIV_EXPORT long jweb_history_read(object *box, symbol *message, long argc, atom *argv);

KIV_END_C

#endif
