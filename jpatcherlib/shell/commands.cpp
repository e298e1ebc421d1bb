// Commands of the interface definition: creation and the commands table,
// the shortcut grammar, item ids, the state, enable and text of a command's
// items, the enable query and dispatch to the command's receiver. The target
// window is one process-wide value, set only while a command is dispatched.
// Main thread.

#include "jpatcherlib/shell/jmenu_records.h"
#include "kiv/commonsyms.h"

#include "kiv/atom.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/jclue.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace jmenu_detail;

namespace {

// Starts one below JMENU_FIRST_ID because jmenu_id_new adds one before it returns, so the first id
// handed out is JMENU_FIRST_ID itself.
long g_lastid = JMENU_FIRST_ID - 1;
void *g_targetwind = nullptr;

// The toolkit's standard ids of the editing commands, the same in every menu.
struct StandardId {
    const char *name;
    long id;
};
constexpr StandardId kStandardIds[] = {{"cut", 4099},       {"copy", 4100}, {"paste", 4101},
                                       {"selectall", 4102}, {"undo", 4104}, {"redo", 4105}};

// Turns null into the empty symbol, so jmenu_command_process can test enummsg and invmsg against
// empty() alone.
symbol *or_empty(symbol *s) { return s ? s : empty(); }

object *bound(symbol *name) { return name ? name->thing : nullptr; }

// Clears the target window when the dispatch that set it ends.
struct TargetWindow {
    explicit TargetWindow(void *w) { g_targetwind = w; }
    ~TargetWindow() { g_targetwind = nullptr; }
};

}  // namespace

// Looks for words anywhere in the text rather than splitting it: "shift-F5" gives the shift
// modifier and fkey 5, "ctrl-s" the ctrl modifier and key 's'. The modifier words match in lower
// case only, and the function key needs a capital F. Null text still comes out as a command key,
// with key 0.
KIV_EXPORT void jmenu_parseshortcut(symbol *text, t_jshortcut *out)
{
    *out = {};
    const char *t = text ? text->name : "";
    int16_t modifiers = 0;
    if (strstr(t, "shift"))
        modifiers |= JSHORTCUT_SHIFT;
    if (strstr(t, "alt") || strstr(t, "opt"))
        modifiers |= JSHORTCUT_ALT;
    if (strstr(t, "ctrl"))
        modifiers |= JSHORTCUT_CTRL;
    const char *f = strchr(t, 'F');
    // Once something follows the first F, the text is taken as a function key and nothing else is
    // tried: with no number there, or one below 1 or above INT16_MAX, out stays zeroed. An F at
    // the very end falls through and becomes an ordinary key.
    if (f && f[1]) {
        char *end = nullptr;
        long n = strtol(f + 1, &end, 10);
        if (end != f + 1 && n > 0 && n <= INT16_MAX) {
            out->kind = JSHORTCUT_FUNCTIONKEY;
            out->key = 16;
            out->fkey = (int16_t)n;
            out->modifiers = modifiers;
        }
        return;
    }
    out->kind = JSHORTCUT_COMMANDKEY;
    out->modifiers = modifiers;
    // Has to come before the last-character rule, which would read "del" as the key 'l'.
    if (strstr(t, "del")) {
        out->key = 9;
        out->glyph = 23;
    } else if (*t) {
        out->key = (signed char)t[strlen(t) - 1];
    }
}

// The arena owns the record and the commands table only points to it. A second command with the
// same message takes over the table entry, while the earlier record stays alive in the arena, so
// pointers to it still hold.
KIV_EXPORT t_jcommand *jcommand_new(symbol *message, symbol *label, symbol *target,
                                    symbol *enumtarget, symbol *enummsg, symbol *invmsg,
                                    symbol *invlabel, symbol *shortcut, long flags, long navkey)
{
    if (!message || message == empty())
        return nullptr;
    jmenu_init();
    auto c = std::make_unique<t_jcommand>();
    c->message = message;
    c->label = or_empty(label);
    c->target = target && target != empty() ? target : _sym_kiv;
    c->enumtarget = or_empty(enumtarget);
    c->enummsg = or_empty(enummsg);
    c->invmsg = or_empty(invmsg);
    c->invlabel = or_empty(invlabel);
    c->flags = flags;
    c->navkey = navkey;
    c->state = (flags & JCOMMAND_FLAG_CHECKED) ? 1 : 0;
    jcommand_setshortcut(c.get(), shortcut);
    // Taken before the move, which leaves c null.
    t_jcommand *out = c.get();
    tables().commandarena.push_back(std::move(c));
    // A message not seen before gets a fresh null slot here, so a slot that is already set means a
    // duplicate.
    t_jcommand *&slot = tables().commands[message];
    if (slot)
        cpost("jcommand_new: duplicate command for %s\n", message->name);
    slot = out;
    return out;
}

// Label, invlabel, shortcut, flags and the icons are read through the jmenu_platform getters, the
// other keys straight from the dictionary. Without a message there is no command, since the
// message is its key in the table.
KIV_EXPORT t_jcommand *jcommand_fromdictionary(t_dictionary *d)
{
    symbol *message = nullptr;
    if (!d || dictionary_getsym(d, _sym_message, &message) != 0 || !message || message == empty()) {
        error("jmenu: a command without a \"message\" is left out");
        return nullptr;
    }
    auto sym = [d](const char *key) {
        symbol *s = nullptr;
        return dictionary_getsym(d, gensym(key), &s) == 0 && s ? s : empty();
    };
    auto platform = [d](const char *key) {
        symbol *s = nullptr;
        jmenu_platform_getsym(d, gensym(key), &s);
        return s;
    };
    symbol *label = symbol_tr(platform("label"));
    symbol *invlabel = symbol_tr(platform("invlabel"));
    symbol *shortcut = platform("shortcut");
    long flags = 0;
    jmenu_platform_getlong(d, _sym_flags, &flags);
    symbol *enummsg = sym("enummsg"), *enumtarget = sym("enumtarget");
    // The enummsg alone decides which form jmenu_command_process sends. Dropping it here makes the
    // command send just its id instead of text, id and value.
    if (enummsg != empty() && enumtarget == empty()) {
        error("jmenu: %s: enumerated command without \"enumtarget\" is taken as a plain command",
              message->name);
        enummsg = empty();
    }
    symbol *navkey = sym("navkey");
    // Only the first byte of navkey counts; the cast keeps a byte above 127 from turning negative.
    t_jcommand *c = jcommand_new(message, label, sym("target"), enumtarget, enummsg, sym("invmsg"),
                                 invlabel, shortcut, flags, (unsigned char)navkey->name[0]);
    if (c) {
        c->icon = platform("icon");
        c->downicon = platform("downicon");
        symbol *clue = sym("cluename");
        // Null, not the empty symbol, is what makes jcommand_showclue fall back to the message
        // name.
        c->cluename = clue != empty() ? clue : nullptr;
    }
    return c;
}

KIV_EXPORT void jcommand_showclue(t_jcommand *command, const char *text)
{
    char *headline = nullptr, *body = nullptr;
    if (command) {
        symbol *name = command->cluename ? command->cluename : command->message;
        if (name)
            jclue_getmessage("commands", name->name, &headline, &body);
    }
    if (!headline || !body) {
        jclue_clear();
        return;
    }
    // The headline found may be an empty string; then the caller's text stands in for it, and
    // after that the command's label.
    const char *head = headline;
    if (!*head)
        head = text && *text ? text : (command->label ? command->label->name : "");
    jclue_writetext(0, head, body);
}

KIV_EXPORT void jmenu_showcmdclue(long id) { jcommand_showclue(jcommand_fromid(id), nullptr); }

KIV_EXPORT void jcommand_setshortcut(t_jcommand *command, symbol *text)
{
    if (!command)
        return;
    // Cleared here and not parsed, because the parser would turn null text into a command key with
    // key 0, which jcommand_fromkey could match.
    if (!text || text == empty())
        command->shortcut = {};
    else
        jmenu_parseshortcut(text, &command->shortcut);
}

KIV_EXPORT void jcommand_getshortcut(t_jcommand *command, t_jshortcut *out)
{
    *out = command ? command->shortcut : t_jshortcut{};
}

KIV_EXPORT symbol *jcommand_getmessage(t_jcommand *c) { return c ? c->message : nullptr; }
KIV_EXPORT symbol *jcommand_getlabel(t_jcommand *c) { return c ? c->label : nullptr; }
KIV_EXPORT symbol *jcommand_gettarget(t_jcommand *c) { return c ? c->target : nullptr; }
KIV_EXPORT long jcommand_getflags(t_jcommand *c) { return c ? c->flags : 0; }
KIV_EXPORT long jcommand_getid(t_jcommand *c) { return c ? c->id : 0; }
KIV_EXPORT long jcommand_getnavkey(t_jcommand *c) { return c ? c->navkey : 0; }

// Picks an id without recording it; jmenu_command_setid does that. A command whose message is
// "copy" gets 4100 on every call, while any other uses up the next number of the counter.
KIV_EXPORT long jmenu_id_new(t_jcommand *command)
{
    if (command)
        for (const StandardId &s : kStandardIds)
            if (!strcmp(command->message->name, s.name))
                return s.id;
    return ++g_lastid;
}

// The first command to claim an id keeps it, and later claims are ignored. A command given a
// second id stays in the map under the first one too, while c->id holds the latest.
KIV_EXPORT void jmenu_command_setid(symbol *name, long id)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c || tables().commandids.count(id))
        return;
    c->id = id;
    tables().commandids[id] = c;
}

KIV_EXPORT long jmenu_command_getstate(symbol *name, long *state)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c)
        return KIV_ERR_GENERIC;
    if (state)
        *state = c->state;
    return 0;
}

KIV_EXPORT long jmenu_command_setstate(symbol *name, long state)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c)
        return KIV_ERR_GENERIC;
    // The command keeps the value as given and the items only 0 or 1: state 2 is read back as 2
    // but shows as a plain check mark.
    c->state = state;
    each_item(c, [state](t_jmenuitem *item) { item->checked = state ? 1 : 0; });
    return 0;
}

// Changes the items only; the command record keeps no enable state.
KIV_EXPORT void jcommand_enable(t_jcommand *command, long enable)
{
    if (command)
        each_item(command, [enable](t_jmenuitem *item) { item->enabled = enable ? 1 : 0; });
}

KIV_EXPORT long jmenu_command_enable(symbol *name, long enable)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c)
        return KIV_ERR_GENERIC;
    jcommand_enable(c, enable);
    return 0;
}

// Leaves the command's own label as it was, so a later jmenu_command_invert replaces this text.
KIV_EXPORT long jmenu_command_settext(symbol *name, symbol *text)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c)
        return KIV_ERR_GENERIC;
    each_item(c, [text](t_jmenuitem *item) { jmenuitem_settext(item, text); });
    return 0;
}

// More than a change of wording: jmenu_command_process compares the item's text with invlabel to
// choose between message and invmsg, so the text set here also decides what the item sends.
KIV_EXPORT long jmenu_command_invert(symbol *name, long inverse)
{
    t_jcommand *c = jcommand_lookup(name);
    if (!c)
        return KIV_ERR_GENERIC;
    symbol *text = inverse ? c->invlabel : c->label;
    each_item(c, [text](t_jmenuitem *item) { jmenuitem_settext(item, text); });
    return 0;
}

KIV_EXPORT void jmenu_command_enableall_fortarget(symbol *target, long enable)
{
    for (auto &entry : tables().menus)
        for (t_jmenuitem *item : entry.second->items)
            if (item->kind == JMENUITEM_COMMAND && item->command && item->command->target == target)
                item->enabled = enable ? 1 : 0;
}

// Answers 1 or 0 from the receiver's updatecommand, or -1 when there is no command, no receiver or
// no such method.
KIV_EXPORT long jcommand_getenable(t_jcommand *command, void *context)
{
    if (!command)
        return -1;
    // For the owner target the context is itself the receiver here, whereas jmenu_command_process
    // asks its context for the associated object. The two expect different objects as context.
    object *receiver = command->target == _sym_owner ? (object *)context : bound(command->target);
    if (!receiver)
        return -1;
    method fn = zgetfn(receiver, _sym_updatecommand);
    if (!fn)
        return -1;
    // Gives the method somewhere to write; only its return value counts.
    long scratch = 0;
    return fn(receiver, command->message, &scratch) ? 1 : 0;
}

KIV_EXPORT long jmenu_command_process(t_jcommand *command, t_jmenuitem *item, long id,
                                      void *context)
{
    if (!command)
        return -1;
    symbol *text = item && item->menu ? jmenuitem_gettext(item) : empty();
    object *receiver = nullptr;
    // An owner command without a context falls through to the object bound to the symbol itself.
    if (command->target == _sym_window)
        receiver = (object *)context;
    else if (command->target == _sym_owner && context)
        receiver = (object *)object_method(context, _sym_getassoc);
    else
        receiver = bound(command->target);
    if (!receiver)
        return -1;
    // Lives until the function returns, so the receiver can call jmenu_gettargetwind while it
    // handles the message.
    TargetWindow window(context);
    atom a[3];
    // A receiver's message that answers a value (the Window menu's "window",
    // the Examples menu's "example") is only run when there is a place for
    // the answer.
    atom answer;
    if (command->flags & JCOMMAND_FLAG_TOGGLE) {
        // The receiver sets the check mark itself, through the command's state.
        if (!item)
            return 0;
        // Sends the state wanted, not the current one: a checked item sends 0.
        atom_setlong(a, item->checked ? 0 : 1);
        object_method_typed(receiver, command->message, 1, a, &answer);
        if (!(command->flags & JCOMMAND_FLAG_NOOPTIONSDIRTY))
            if (object *kiv = bound(_sym_kiv))
                object_method_typed(kiv, _sym_optionsdirty, 0, nullptr, nullptr);
    } else if (command->enummsg == empty()) {
        // The inverse message goes out only when the item currently shows invlabel. Without an
        // item the text is empty() and the choice rests on that same comparison.
        symbol *message = command->invmsg != empty() && text == command->invlabel
                              ? command->invmsg
                              : command->message;
        atom_setlong(a, id);
        object_method_typed(receiver, message, 1, a, &answer);
    } else {
        // Run without an item (a toolbar button), an enumerated command
        // sends the value 0.
        atom_setsym(a, text);
        atom_setlong(a + 1, id);
        atom_setlong(a + 2, item ? item->value : 0);
        object_method_typed(receiver, command->message, 3, a, &answer);
    }
    return 0;
}

KIV_EXPORT short jmenu_process(long id, void *context)
{
    t_jcommand *c = jcommand_fromid(id);
    if (!c)
        return -1;
    t_eventcontext *ec = eventcontext_begin(2, 256, 0, (object *)context);
    long result = jmenu_command_process(c, jmenuitem_fromid(id), id, context);
    // Ends only a context that was really begun, so the calls stay paired.
    if (ec)
        eventcontext_end();
    return (short)result;
}

KIV_EXPORT void *jmenu_gettargetwind(void) { return g_targetwind; }

KIV_EXPORT void jmenu_cleartargetwind(void *window)
{
    // A call for some other window leaves the target of a running dispatch alone.
    if (g_targetwind == window)
        g_targetwind = nullptr;
}

// Searches the table, not the arena, so a command replaced by a duplicate is not found. Whether
// the command is enabled is not looked at.
KIV_EXPORT t_jcommand *jcommand_fromkey(long key, long fkey, long modifiers)
{
    // Other modifier bits are masked off, but these three must match exactly: shift with ctrl does
    // not find a shortcut that has ctrl alone.
    const long wanted = modifiers & (JSHORTCUT_SHIFT | JSHORTCUT_ALT | JSHORTCUT_CTRL);
    for (auto &entry : tables().commands) {
        t_jcommand *c = entry.second;
        const t_jshortcut &s = c->shortcut;
        if (s.kind == JSHORTCUT_NONE || s.modifiers != wanted)
            continue;
        // A function key must be above 0, and an ordinary key matches only when fkey is 0, so one
        // press cannot match both kinds. Letter case is ignored: 's' finds a shortcut stored as
        // 'S'.
        if (s.kind == JSHORTCUT_FUNCTIONKEY ? s.fkey == fkey && fkey > 0
                                            : fkey == 0 && toupper((int)s.key) == toupper((int)key))
            return c;
    }
    return nullptr;
}
