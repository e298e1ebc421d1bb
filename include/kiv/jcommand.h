/* Commands of the interface definition: the unit of user action that menu
   items, toolbar buttons and key shortcuts run. A command has a message (its
   name, sent to its receiver), a label, a target ("window", "owner" or the
   name of a bound object), an optional shortcut, a check state and an enable
   state its receiver decides through "updatecommand". The Command key of a
   shortcut is Ctrl and Option is Alt. Main thread only. */
#ifndef KIV_JCOMMAND_H
#define KIV_JCOMMAND_H

#include "kiv/jmenu.h"

KIV_BEGIN_C

/* Shortcut kinds and modifier bits. */
enum { JSHORTCUT_NONE = 0, JSHORTCUT_COMMANDKEY = 1, JSHORTCUT_FUNCTIONKEY = 2 };
enum { JSHORTCUT_SHIFT = 1, JSHORTCUT_ALT = 2, JSHORTCUT_CTRL = 4 };

typedef struct _jshortcut {
  int64_t key;
  int16_t kind;
  int16_t fkey;
  int16_t modifiers;
  int16_t glyph;
} t_jshortcut;

/* Command flags. */
enum {
  JCOMMAND_FLAG_TOGGLE = 1,         /* running it sends the inverse of the item's check */
  JCOMMAND_FLAG_NOOPTIONSDIRTY = 2, /* with TOGGLE: no "optionsdirty" to the kiv receiver */
  JCOMMAND_FLAG_SUBMENU = 8,        /* enumerated items go into a generated submenu */
  JCOMMAND_FLAG_CHECKED = 16,       /* initial check state 1 */
  JCOMMAND_FLAG_HEADER = 512        /* its items are shown as section headers */
};

/* First id handed out to an item that has no standard id (the counter
   starts one below it). */
enum { JMENU_FIRST_ID = 4353 };

/* Makes a command and registers it under its message; a name already
   registered is logged ("jcommand_new: duplicate command for NAME") and the
   new command replaces the old one in the table. Null without a message. */
KIV_EXPORT t_jcommand *jcommand_new(symbol *message, symbol *label, symbol *target,
                                    symbol *enumtarget, symbol *enummsg, symbol *invmsg,
                                    symbol *invlabel, symbol *shortcut, long flags, long navkey);
KIV_EXPORT t_jcommand *jcommand_fromdictionary(t_dictionary *d);

/* The shortcut grammar: "shift", "alt" or "opt", "ctrl" anywhere set the
   modifiers; a capital F followed by a non-zero number is that function key;
   otherwise the last character with the Command key ("del" is Delete). */
KIV_EXPORT void jmenu_parseshortcut(symbol *text, t_jshortcut *out);
KIV_EXPORT void jcommand_setshortcut(t_jcommand *command, symbol *text);
KIV_EXPORT void jcommand_getshortcut(t_jcommand *command, t_jshortcut *out);

/* The command whose shortcut is that key (letters in either case) or that
   function key (fkey above 0) with exactly those modifier bits beside the
   Command key; null when none has it. */
KIV_EXPORT t_jcommand *jcommand_fromkey(long key, long fkey, long modifiers);

/* Fields. */
KIV_EXPORT symbol *jcommand_getmessage(t_jcommand *command);
KIV_EXPORT symbol *jcommand_getlabel(t_jcommand *command);
KIV_EXPORT symbol *jcommand_gettarget(t_jcommand *command);
KIV_EXPORT long jcommand_getflags(t_jcommand *command);
KIV_EXPORT long jcommand_getid(t_jcommand *command);
KIV_EXPORT long jcommand_getnavkey(t_jcommand *command);

/* The next item id: the toolkit's standard id for cut, copy, paste,
   selectall, undo and redo, else one more than the last one given. */
KIV_EXPORT long jmenu_id_new(t_jcommand *command);
/* Fixes the command's id when the command exists and the id is free. */
KIV_EXPORT void jmenu_command_setid(symbol *name, long id);

/* State, enable and text of every item of a named command: -1 when there is
   no such command, else 0. */
KIV_EXPORT long jmenu_command_getstate(symbol *name, long *state);
KIV_EXPORT long jmenu_command_setstate(symbol *name, long state);
KIV_EXPORT long jmenu_command_enable(symbol *name, long enable);
KIV_EXPORT void jcommand_enable(t_jcommand *command, long enable);
KIV_EXPORT long jmenu_command_settext(symbol *name, symbol *text);
KIV_EXPORT long jmenu_command_invert(symbol *name, long inverse);
KIV_EXPORT void jmenu_command_enableall_fortarget(symbol *target, long enable);

/* The enable query: the receiver's "updatecommand" answer, 1 or 0; -1 when
   there is no receiver or it has no "updatecommand". */
KIV_EXPORT long jcommand_getenable(t_jcommand *command, void *context);
/* Sends the command's message to its receiver (see the flags); -1 when
   there is no receiver, else 0. */
KIV_EXPORT long jmenu_command_process(t_jcommand *command, t_jmenuitem *item, long id,
                                      void *context);
/* Runs the command registered under the id for the context; -1 when none. */
KIV_EXPORT short jmenu_process(long id, void *context);
/* The context of the command being dispatched, or null. */
KIV_EXPORT void *jmenu_gettargetwind(void);
KIV_EXPORT void jmenu_cleartargetwind(void *window);

/* Hover help for a command: its entry in the clue file's "commands" (under
   its clue name, else its message), headed by the entry's headline, else
   the given text, else the label; the clue window is cleared when there is
   no entry or no command. jmenu_showcmdclue does it for the command of an
   item id. */
KIV_EXPORT void jcommand_showclue(t_jcommand *command, const char *text);
KIV_EXPORT void jmenu_showcmdclue(long id);

KIV_END_C

#endif
