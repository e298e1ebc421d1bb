/* Preferences: named, typed settings shared by the whole system and kept
   from one run to the next. Every preference is an attribute of the class of
   the "kiv" receiver, so the ordinary attribute calls read and write it and
   "attr_modified" reports changes; saved ones are written to
   "kivpreferences.kivpref" in the preferences folder once per batch of
   changes. The same file machinery stores the object defaults. Also here: the
   preferences folder, the simple-preferences dictionary, the older text
   preference files, the font map and the shortcut table. Main thread. */
#ifndef KIV_PREFERENCES_H
#define KIV_PREFERENCES_H

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Flag word of the define calls. */
enum {
  PREFERENCES_FLAG_INVISIBLE = 1, /* hidden from the window */
  PREFERENCES_FLAG_DONTSAVE = 2   /* not part of the preferences file */
};

/* Client events. */
enum { PREFERENCES_EVENT_READ = 1, PREFERENCES_EVENT_WRITTEN = 2 };

/* Flags of preferences_savefile. */
enum {
  PREFERENCES_SAVE_ALL = 1,        /* every attribute, saved or not */
  PREFERENCES_SAVE_CHANGEDONLY = 2 /* only values that differ from the class prototype */
};

typedef void (*preferences_clientfn)(long event, short pathid);
typedef void (*preferences_notifyfn)(long value);

/* Adds the attributes of the built-in preferences to the class of the "kiv"
   receiver; called once by the maker of that class, before its instance. */
KIV_EXPORT void preferences_kivclass(kivclass *c);
/* The class of the "kiv" receiver. */
KIV_EXPORT kivclass *preferences_class(void);

/* Definition. */
KIV_EXPORT object *preferences_define(const char *name, const char *type, const char *label,
                                      const char *style, const char *category, long attrflags,
                                      method get, method set, long flags);
KIV_EXPORT object *preferences_defineoption(const char *name, const char *label,
                                            const char *category, char *ptr,
                                            preferences_notifyfn notify, long flags);
KIV_EXPORT object *preferences_class_defineoption(kivclass *c, const char *name, const char *label,
                                                  const char *category, char *ptr,
                                                  preferences_notifyfn notify, long flags);
KIV_EXPORT object *preferences_class_define(kivclass *c, const char *name, const char *type,
                                            const char *label, const char *style,
                                            const char *category, long ignored, method get,
                                            method set, long flags);

/* Typed access by name on the "kiv" object. */
KIV_EXPORT long preferences_getlong(const char *name);
KIV_EXPORT void preferences_setlong(const char *name, long value);
KIV_EXPORT char preferences_getchar(const char *name);
KIV_EXPORT void preferences_setchar(const char *name, long value);
KIV_EXPORT symbol *preferences_getsym(const char *name);
KIV_EXPORT void preferences_setsym(const char *name, symbol *value);
KIV_EXPORT long preferences_getatoms(const char *name, long *count, atom **atoms);
KIV_EXPORT long preferences_setatoms(const char *name, long count, atom *atoms);
KIV_EXPORT long preferences_getatomforkey(symbol *key, atom *out);

/* Files in the preferences folder. */
KIV_EXPORT long preferences_readdictionary(const char *filename, t_dictionary **d);
KIV_EXPORT long preferences_writedictionary(t_dictionary *d, const char *filename);
KIV_EXPORT void preferences_savefile(object *x, symbol *key, const char *filename, short path,
                                     long flags);
KIV_EXPORT long preferences_restore(object *x, const char *filename, symbol *key, short path,
                                    t_dictionary **filedict, t_dictionary **subdict);
KIV_EXPORT long preferences_savenow(void);
KIV_EXPORT void preferences_defaults(void);
/* Shows the preferences folder through the application shell's "workspace"
   object; nothing happens while there is no shell. */
KIV_EXPORT void preferences_showprefsfolder(void);

/* Clients told after each read (event 1) and write (event 2). */
KIV_EXPORT void preferences_addclient(preferences_clientfn fn);
KIV_EXPORT void preferences_removeclient(preferences_clientfn fn);
KIV_EXPORT void preferences_callclients(long event, short pathid);

/* The free-form persistent dictionary "kivsimplepreferences.json". */
KIV_EXPORT t_dictionary *simpleprefs_dictionary(void);
KIV_EXPORT void simpleprefs_write(void);

/* The built-in font settings. */
KIV_EXPORT symbol *preferences_defaultfontname(void);
KIV_EXPORT symbol *preferences_defaultsystemfontname(void);
KIV_EXPORT double preferences_defaultfontsize(void);

/* The preferences folder. A name of "" or "Kiv 7 Preferences" is the folder
   "Orvane/Kiv 7" of the user's configuration folder. */
KIV_EXPORT long preferences_path(const char *name, long create, short *pathid);
KIV_EXPORT long preferences_subpath(const char *name, short parent, long create, short *pathid);

/* Older text preference files: messages to "kiv", one per line. */
KIV_EXPORT t_binbuf *textpreferences_open(void);
KIV_EXPORT void textpreferences_add(t_binbuf *b, const char *types, ...);
KIV_EXPORT void textpreferences_addoption(t_binbuf *b, const char *types, ...);
KIV_EXPORT void textpreferences_addraw(t_binbuf *b, const char *types, ...);
KIV_EXPORT void textpreferences_addrect(t_binbuf *b, const char *name, long left, long top,
                                        long right, long bottom);
KIV_EXPORT long textpreferences_close(t_binbuf *b, const char *filename, short path);
KIV_EXPORT long textpreferences_read(const char *filename, short path, long fallback);
KIV_EXPORT long textpreferences_default(void);

/* The font map. */
KIV_EXPORT void fontmap_init(void);
KIV_EXPORT void fontmap_add(symbol *from, symbol *to);
KIV_EXPORT void fontmap_addgeneric(symbol *from, symbol *to);
KIV_EXPORT void fontmap_addsave(symbol *from, symbol *to);
KIV_EXPORT void fontmap_addsavegeneric(symbol *from, symbol *to);
KIV_EXPORT symbol *fontmap_getmapping(symbol *from, char *mapped);
KIV_EXPORT symbol *fontmap_getsavemapping(symbol *from);

/* Keyboard shortcuts defined by the "kiv" message "shortcut". */
KIV_EXPORT void shortcut_addentry(const atom *key, long count, const atom *message);
KIV_EXPORT long shortcut_interrogate(const char *keytext, symbol **message);

KIV_END_C

#endif
