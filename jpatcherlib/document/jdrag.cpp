// The process's one drag object, its items and the drop actions a target
// offers. It sits beside the patcher's drop tables because the patcher is
// the first receiver; the views' drop targets, the action menu and the
// box-making helpers sit above it and reach it only through these entries.
// The toolkit hands a drag's description text to any target, and text
// drags can come from other programs: a description is turned back into a
// drag only when it names this process's own drag object, and no address
// read from it is ever followed. Main thread only.

#include "kiv/jdrag.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/pathname.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One entry of the drag. The flag is set once, by jdrag_addsource (1) or jdrag_addowneditem (0),
// and free_items reads it to decide what to release. The two values must not be swapped, or a
// source's object would be freed with the drag.
struct DragItem {
    object *o;
    long flags;  // 0: the item owns its object; 1: it only refers to it
};

// What a target offers for a drop. The message names the method jdrag_process_drop looks up, and
// the argument is handed to that method as its last parameter. The text is kept as a copy, so
// callers may pass a temporary string.
struct DropAction {
    std::string description;
    symbol *message;
    object *receiver;
    void *argument;
};

using ActionList = std::vector<DropAction>;

}  // namespace

// The vectors are held by pointer: make_drag creates them, jdrag_clear swaps in fresh ones and
// jdrag_classfree deletes them. While the drag exists neither pointer is null, and the entries
// below rely on that after checking only valid().
struct _jdrag {
    object ob;
    std::vector<DragItem> *items;
    ActionList *actions;
    int32_t globalx, globaly;
    int32_t locx, locy;
    // Set to 1 for each drop that runs an action; the first item may then change it through the
    // address jdrag_process_drop sends with "selectdropped".
    long selectdropped;
    object *boxlocation;
    t_linklist *inquiry;  // of t_jdrag_inquiry memory blocks, owned by the list
    // How many records at the head of the inquiry list already have their message. Those after it
    // wait for the next action the target adds.
    int32_t inquirycount;
    // Identifies the drag's content, so that a repeated request for the same content can get the
    // running drag back instead of clearing it. Null when the content has no key.
    symbol *key;
    char forcemenu;
    object *obex;
};

namespace {

// Both the shared item buffer and the local copies have this size, so copying an item string from
// one to the other never shortens it further.
constexpr size_t kItemRoom = 2048;

// Doubles as the mark that set-up is complete: init_classes assigns it last, and while it is null
// the set-up counts as not done.
kivclass *g_jdrag_class = nullptr;
kivclass *g_filedrag_class = nullptr;
kivclass *g_urldrag_class = nullptr;
kivclass *g_colordrag_class = nullptr;
// The one drag. Every public entry that takes a drag compares it with this pointer before reading
// its fields, so this must go null when the object is freed.
t_jdrag *g_drag = nullptr;

// ---- Item objects the drag makes itself ----

struct t_filedrag {
    object ob;
    symbol *dragrole;
    symbol *name;
};

struct t_urldrag {
    object ob;
    symbol *dragrole;
    t_string *url;
};

// The colour is four doubles in the order red, green, blue, alpha, which the "color" attribute
// exposes as one array by its offset.
struct t_colordrag {
    object ob;
    symbol *dragrole;
    double color[4];
    symbol *label;
};

// A missing path becomes the empty name and a missing kind becomes the role "file", so neither
// field is null in an item made here.
void *filedrag_new(symbol *path, symbol *kind)
{
    auto *x = (t_filedrag *)object_alloc(g_filedrag_class);
    if (x) {
        x->name = path ? path : _sym_nothing;
        x->dragrole = kind ? kind : _sym_file;
    }
    return x;
}

void filedrag_getname(t_filedrag *x, symbol **out)
{
    if (out)
        *out = x->name;
}

// A null name is ignored rather than stored, which keeps the field usable by item_name and the
// callers that read its text.
void filedrag_setname(t_filedrag *x, symbol *name)
{
    if (name)
        x->name = name;
}

void *urldrag_new(const char *text)
{
    auto *x = (t_urldrag *)object_alloc(g_urldrag_class);
    if (!x)
        return nullptr;
    x->url = string_new(text ? text : "");
    // The first seven characters decide the role: "object:slider" gets the role "object", and
    // other text, null included, gets "url".
    x->dragrole = gensym(text && !strncmp(text, "object:", 7) ? "object" : "url");
    return x;
}

void urldrag_free(t_urldrag *x)
{
    if (x->url)
        object_free(x->url);
}

void urldrag_getname(t_urldrag *x, symbol **out)
{
    if (!out)
        return;
    // For "object:slider" the answer skips the seven characters of the prefix and gives "slider".
    // A plain url has no item name, so it answers the empty symbol and jdrag_getitemstring yields
    // an empty string for it.
    const char *text = x->url ? string_getptr(x->url) : "";
    *out = x->dragrole == _sym_object ? gensym(text + 7) : _sym_nothing;
}

// Leaves the colour itself to the caller; jdrag_color_tostring writes the four channels and the
// label straight after this returns.
void *colordrag_new()
{
    auto *x = (t_colordrag *)object_alloc(g_colordrag_class);
    if (x) {
        x->dragrole = _sym_color;
        x->label = _sym_nothing;
    }
    return x;
}

// The offset is a parameter because each item type has its own layout. Exposing the role as an
// attribute lets item_role ask an object of any class for it, not just the three made here.
void add_role_attr(kivclass *c, long offset)
{
    class_addattr(c,
                  (object *)attr_offset_new("dragrole", _sym_symbol, 0, nullptr, nullptr, offset));
}

kivclass *item_class(const char *name, method make, method release, long size, long roleoffset)
{
    kivclass *c = class_new(name, make, release, size, nullptr, 0);
    if (!c)
        return nullptr;
    add_role_attr(c, roleoffset);
    return c;
}

// ---- The drag object ----

void free_items(std::vector<DragItem> *items)
{
    if (!items)
        return;
    // Lent objects are skipped without being touched, since their source may have freed them
    // already. Only the vector's own memory and the owned items go.
    for (const DragItem &item : *items)
        if (item.o && item.flags == 0)
            object_free(item.o);
    delete items;
}

// Declared early because init_classes needs its address, while its body needs jdrag_new, which
// comes later.
void *jdrag_classnew();

void jdrag_classfree(t_jdrag *x)
{
    free_items(x->items);
    delete x->actions;
    if (x->inquiry)
        linklist_free(x->inquiry);
    x->items = nullptr;
    x->actions = nullptr;
    x->inquiry = nullptr;
    // Forgetting the pointer makes valid() refuse the old address and lets the next jdrag_new
    // build another drag.
    if (x == g_drag)
        g_drag = nullptr;
}

// Stores exactly 0 or 1 whatever number comes in: 5 becomes 1, and a call without arguments turns
// the menu off.
long forcemenu_set(t_jdrag *x, void *, long argc, atom *argv)
{
    x->forcemenu = argc > 0 && atom_getlong(argv) != 0 ? 1 : 0;
    return 0;
}

void jdrag_msg_setglobalcoords(t_jdrag *x, long gx, long gy) { jdrag_setglobalcoords(x, gx, gy); }
long jdrag_msg_matchdragrole(t_jdrag *x, symbol *role, long flags)
{
    return jdrag_matchdragrole(x, role, flags);
}
object *jdrag_msg_getobject(t_jdrag *x, long index) { return jdrag_getobject(x, index); }

// Builds the three item classes first and the drag class after them. Repeated calls return at
// once, so any entry that needs the classes may call it without caring who came first.
bool init_classes()
{
    if (g_jdrag_class)
        return true;
    g_filedrag_class = item_class("filedrag", as_method(filedrag_new), nullptr,
                                  (long)sizeof(t_filedrag), (long)offsetof(t_filedrag, dragrole));
    g_urldrag_class = item_class("urldrag", as_method(urldrag_new), as_method(urldrag_free),
                                 (long)sizeof(t_urldrag), (long)offsetof(t_urldrag, dragrole));
    g_colordrag_class =
        item_class("colordrag", as_method(colordrag_new), nullptr, (long)sizeof(t_colordrag),
                   (long)offsetof(t_colordrag, dragrole));
    kivclass *c = class_new("jdrag", as_method(jdrag_classnew), as_method(jdrag_classfree),
                            (long)sizeof(t_jdrag), nullptr, 0);
    // Checked before any method is added, so no null class is passed on. With a failure here
    // g_jdrag_class stays null and make_drag returns no drag.
    if (!c || !g_filedrag_class || !g_urldrag_class || !g_colordrag_class)
        return false;
    // ATOM_CANT because the argument is a raw pointer the method writes through, not a value that
    // could arrive as an atom in a message.
    class_addmethod(g_filedrag_class, as_method(filedrag_getname), "getname", ATOM_CANT, 0);
    class_addmethod(g_filedrag_class, as_method(filedrag_setname), "setname", ATOM_CANT, 0);
    class_addmethod(g_urldrag_class, as_method(urldrag_getname), "getname", ATOM_CANT, 0);
    // Read-only from outside: the string is owned by the item, made in urldrag_new and freed in
    // urldrag_free, so it must not be replaced through the attribute.
    class_addattr(g_urldrag_class,
                  (object *)attr_offset_new("url", _sym_object, ATTR_FLAG_NOSET, nullptr, nullptr,
                                            (long)offsetof(t_urldrag, url)));
    t_attr *color = attr_offset_array_new("color", _sym_float64, 4, 0, nullptr,
                                          as_method(jgraphics_attr_setrgba), 0,
                                          (long)offsetof(t_colordrag, color));
    class_addattr(g_colordrag_class, (object *)color);
    class_attr_addattr_parse(g_colordrag_class, _sym_color, "paint", _sym_long, 0, "1");
    class_addattr(g_colordrag_class,
                  (object *)attr_offset_new("label", _sym_symbol, 0, nullptr, nullptr,
                                            (long)offsetof(t_colordrag, label)));
    class_obexoffset_set(c, (long)offsetof(t_jdrag, obex));
    const class_methodentry methods[] = {
        {"setglobalcoords", as_method(jdrag_msg_setglobalcoords), ATOM_CANT},
        {"matchdragrole", as_method(jdrag_msg_matchdragrole), ATOM_CANT},
        {"getobject", as_method(jdrag_msg_getobject), ATOM_CANT},
    };
    class_addmethods(c, methods);
    class_addattr(c, (object *)attr_offset_new("forcemenu", _sym_char, 0, nullptr,
                                               as_method(forcemenu_set),
                                               (long)offsetof(t_jdrag, forcemenu)));
    for (kivclass *k : {g_filedrag_class, g_urldrag_class, g_colordrag_class, c})
        class_register(_sym_nobox, k);
    // Last, after registration, so that a set class pointer means the methods and attributes are
    // in place as well.
    g_jdrag_class = c;
    return true;
}

}  // namespace

KIV_EXPORT void jdrag_initclass(void) { init_classes(); }

namespace {

// Only builds the object; storing it in g_drag is left to jdrag_new. Until that happens valid() is
// false for it, so no entry of this interface would accept it.
t_jdrag *make_drag()
{
    if (!init_classes())
        return nullptr;
    auto *x = (t_jdrag *)object_alloc(g_jdrag_class);
    if (!x)
        return nullptr;
    x->items = new std::vector<DragItem>();
    x->actions = new ActionList();
    return x;
}

// Made by name, the class hands out the one drag (cleared, as jdrag_new
// does) with a reference of the caller's, so that freeing it gives back
// only that reference and the drag stays.
void *jdrag_classnew()
{
    if (!g_drag)
        return nullptr;  // the first drag is being made by jdrag_new itself
    t_jdrag *x = jdrag_new();
    // The added reference is the caller's share. Without it, the caller's object_free would
    // destroy the drag that the rest of the process still uses.
    if (x)
        object_retain(&x->ob);
    return x;
}

// Compares addresses and reads nothing through the pointer, so a pointer left over from a freed
// drag is refused without touching its memory, unless a new drag has taken the same address.
bool valid(t_jdrag *drag) { return drag && drag == g_drag; }

// The item's name ("getname" answers through a pointer); null without one.
symbol *item_name(object *o)
{
    symbol *name = nullptr;
    // The method is looked up first, so an object that has no "getname" simply leaves the name
    // null.
    if (o && zgetfn(o, _sym_getname))
        object_method(o, _sym_getname, &name);
    return name;
}

symbol *item_role(object *o)
{
    if (!o)
        return nullptr;
    long n = 0;
    atom *av = nullptr;
    symbol *role = nullptr;
    // The role counts only if the attribute has at least one value and the first is a symbol. The
    // value block is allocated by the call and must be freed here on every path, also when its
    // content is not usable.
    if (object_attr_getvalueof(o, _sym_dragrole, &n, &av) == 0 && n > 0 &&
        atom_gettype(av) == ATOM_SYM)
        role = atom_getsym(av);
    if (av)
        sysmem_freeptr(av);
    return role;
}

// Answers the new number of items. Zero means the drag was refused and nothing was stored, so an
// object offered as an owned item still belongs to the caller.
long add_item(t_jdrag *drag, object *o, long flags)
{
    if (!valid(drag))
        return 0;
    drag->items->push_back({o, flags});
    return (long)drag->items->size();
}

// Parses the hex address a description holds, as "%p" writes it: spaces,
// an optional "0x", up to sixteen hex digits. Reading stops at the first
// other character; no digits, or too many, is no address.
bool parse_address(const char *text, uintptr_t &out)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t' || *text == '\n')
        text++;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text += 2;
    uintptr_t value = 0;
    int digits = 0;
    for (; *text; text++) {
        int d;
        if (*text >= '0' && *text <= '9')
            d = *text - '0';
        else if (*text >= 'a' && *text <= 'f')
            d = *text - 'a' + 10;
        else if (*text >= 'A' && *text <= 'F')
            d = *text - 'A' + 10;
        else
            break;
        // Two digits per byte is the most an address can have, sixteen with 8-byte pointers.
        // Leading zeros count too. Rejecting a longer run keeps the shift below from pushing high
        // digits out and matching a wrong address.
        if (++digits > (int)(2 * sizeof(uintptr_t)))
            return false;
        // Each digit moves the earlier ones up four bits: for "0x1F" the value is 1 after the
        // first digit and 1 * 16 + 15 = 31 after the second.
        value = (value << 4) | (uintptr_t)d;
    }
    out = value;
    return digits > 0;
}

// Results of jdrag_tostring point into this buffer and those of jdrag_getitemstring into the next
// one. The next call overwrites them, so a caller that needs the text longer must copy it.
char g_description[256];
char g_itemstring[kItemRoom];

// Gives the message to every record still waiting. If a target matches two roles and then adds one
// action, the count goes from 0 to 2 and both records get that message; a third role matched later
// is filled by the next action only.
void complete_inquiry(t_jdrag *drag, symbol *message)
{
    const long n = linklist_getsize(drag->inquiry);
    for (long i = drag->inquirycount; i < n; i++)
        ((t_jdrag_inquiry *)linklist_getindex(drag->inquiry, i))->message = message;
    drag->inquirycount = (int32_t)n;
}

// A translated description with its arguments; the English text stands
// when the translation's conversions differ from it.
std::string describe(const char *english, const char *a, const char *b)
{
    char out[kItemRoom];
    // Both arguments are always passed, even for a text with a single conversion, because snprintf
    // ignores surplus arguments. Longer results are cut to the buffer and stay terminated.
    snprintf(out, sizeof out, translation_checkedformat(english), a, b);
    return out;
}

// A null box, or one that is in no patcher yet, counts as unlocked.
bool box_locked(object *box)
{
    object *patcher = box ? jbox_get_patcher(box) : nullptr;
    return patcher && jpatcher_get_locked(patcher) != 0;
}

void add_connect(t_jdrag *drag, object *box, symbol *messagesymbol, const std::string &item)
{
    // In a locked patcher the connect action is left out, while the plain read action added by the
    // callers remains available.
    if (box_locked(box))
        return;
    jdrag_add(drag, box, gensym("drag_jbox_connect"),
              describe("Connect a message box containing %s %s to this object", messagesymbol->name,
                       item.c_str())
                  .c_str(),
              messagesymbol);
}

}  // namespace

// Starting a drag empties the existing one and returns the same pointer. Whoever still holds that
// pointer from the previous drag will find it valid but filled with other content, so items must
// be read before a new drag starts.
KIV_EXPORT t_jdrag *jdrag_new(void)
{
    if (g_drag) {
        jdrag_clear(g_drag);
        return g_drag;
    }
    g_drag = make_drag();
    return g_drag;
}

KIV_EXPORT void jdrag_clear(t_jdrag *drag)
{
    if (!valid(drag))
        return;
    // Owned items are freed here, so pointers obtained from jdrag_getobject must not be used after
    // a clear. The coordinates are not reset.
    free_items(drag->items);
    delete drag->actions;
    drag->items = new std::vector<DragItem>();
    drag->actions = new ActionList();
    // An inquiry's list belongs to jdrag_inquire, which detaches it.
    drag->inquiry = nullptr;
    drag->key = nullptr;
    drag->forcemenu = 0;
}

KIV_EXPORT long jdrag_addsource(t_jdrag *drag, object *source) { return add_item(drag, source, 1); }

KIV_EXPORT long jdrag_addowneditem(t_jdrag *drag, object *o) { return add_item(drag, o, 0); }

KIV_EXPORT const char *jdrag_tostring(t_jdrag *drag)
{
    snprintf(g_description, sizeof g_description, "%p", (void *)drag);
    return g_description;
}

// Turns a description back into the drag, or null. The text is only parsed to a number, and the
// pointer returned is g_drag itself, never one built from the text.
KIV_EXPORT t_jdrag *jdrag_fromstring(const char *text)
{
    uintptr_t address = 0;
    // Compared as a number with the one drag before anything is read
    // through it: a description from elsewhere names nothing here.
    if (!g_drag || !parse_address(text, address) || address != (uintptr_t)g_drag)
        return nullptr;
    if ((uint32_t)g_drag->ob.magic != (uint32_t)OBJECT_MAGIC ||
        object_classname(g_drag) != _sym_jdrag)
        return nullptr;
    return g_drag;
}

KIV_EXPORT const char *jdrag_url_tostring(const char *text)
{
    if (!text)
        text = "";
    t_jdrag *drag = g_drag;
    // Only an item the drag owns is looked at: an object a source lent may
    // be gone by now.
    if (drag && !drag->items->empty() && drag->items->front().flags == 0) {
        object *o = drag->items->front().o;
        // The class is confirmed before the cast, because the first owned item may just as well be
        // a file or a colour.
        if (o && object_classname(o) == gensym("urldrag")) {
            t_string *url = ((t_urldrag *)o)->url;
            if (url && !strcmp(string_getptr(url), text))
                return jdrag_tostring(drag);
        }
    }
    // Reached when the running drag holds something else. The old content is dropped before the
    // new item goes in, so the url is the drag's only item.
    drag = jdrag_new();
    if (!drag)
        return "";
    if (object *item = (object *)urldrag_new(text))
        jdrag_addowneditem(drag, item);
    return jdrag_tostring(drag);
}

KIV_EXPORT const char *jdrag_color_tostring(symbol *label, double red, double green, double blue,
                                            double alpha)
{
    juce::Colour colour =
        juce::Colour::fromFloatRGBA((float)red, (float)green, (float)blue, (float)alpha);
    // The key is the colour's text with 8 bits per channel, so two requests whose channels convert
    // to the same bytes count as the same colour.
    symbol *key = gensym(colour.toString().toRawUTF8());
    if (!label)
        label = _sym_nothing;
    // Same colour again: only the label is renewed, and the item keeps the doubles it was made
    // with. The key alone is not enough, since a keyed drag may still have no item.
    if (g_drag && g_drag->key == key && !g_drag->items->empty() &&
        g_drag->items->front().flags == 0) {
        if (object *o = g_drag->items->front().o)
            object_attr_setsym(o, _sym_label, label);
        return jdrag_tostring(g_drag);
    }
    t_jdrag *drag = jdrag_new();
    if (!drag)
        return "";
    drag->key = key;
    if (auto *item = (t_colordrag *)colordrag_new()) {
        // The unrounded values are stored, so the item keeps more precision than the key made from
        // them.
        item->color[0] = red;
        item->color[1] = green;
        item->color[2] = blue;
        item->color[3] = alpha;
        item->label = label;
        jdrag_addowneditem(drag, &item->ob);
    }
    return jdrag_tostring(drag);
}

// Tells the caller through isnew whether it must fill the drag: 0 means the content for this key
// is already there, 1 that the old content was cleared. A null key never matches, so it always
// clears.
KIV_EXPORT t_jdrag *jdrag_getkeyeddrag(symbol *key, long *isnew)
{
    if (g_drag && key && g_drag->key == key) {
        if (isnew)
            *isnew = 0;
        return g_drag;
    }
    t_jdrag *drag = jdrag_new();
    if (drag)
        drag->key = key;
    if (isnew)
        *isnew = 1;
    return drag;
}

KIV_EXPORT symbol *jdrag_getkey(t_jdrag *drag) { return valid(drag) ? drag->key : nullptr; }

KIV_EXPORT long jdrag_itemcount(t_jdrag *drag)
{
    return valid(drag) ? (long)drag->items->size() : 0;
}

// The object is lent to the caller; whether the drag will free it depends on the item's flag. A
// bad index or a foreign drag gives null, which item_name and item_role accept.
KIV_EXPORT object *jdrag_getobject(t_jdrag *drag, long index)
{
    if (!valid(drag) || index < 0 || index >= (long)drag->items->size())
        return nullptr;
    return (*drag->items)[(size_t)index].o;
}

KIV_EXPORT long jdrag_getactioncount(t_jdrag *drag)
{
    return valid(drag) ? (long)drag->actions->size() : 0;
}

KIV_EXPORT void jdrag_clearactions(t_jdrag *drag)
{
    if (!valid(drag))
        return;
    delete drag->actions;
    drag->actions = new ActionList();
}

// Hands the whole action list to the caller and leaves an empty one in the drag. The caller must
// give it back with jdrag_restoreactions or release it with jdrag_freeactions.
KIV_EXPORT void *jdrag_detachactions(t_jdrag *drag)
{
    if (!valid(drag))
        return nullptr;
    ActionList *old = drag->actions;
    drag->actions = new ActionList();
    return old;
}

KIV_EXPORT void jdrag_restoreactions(t_jdrag *drag, void *actions)
{
    if (!valid(drag) || !actions)
        return;
    // Actions gathered since the detach are discarded and the saved list becomes the drag's own
    // again. When the call is refused above, the list still belongs to the caller.
    delete drag->actions;
    drag->actions = (ActionList *)actions;
}

KIV_EXPORT void jdrag_freeactions(void *actions) { delete (ActionList *)actions; }

// Answers 0 and fills whichever outputs are not null, or -1 with none of them touched. The
// description points into the list and is good only until that action list is changed or cleared.
KIV_EXPORT long jdrag_getaction(t_jdrag *drag, long index, symbol **message,
                                const char **description, object **receiver, void **argument)
{
    if (!valid(drag) || index < 0 || index >= (long)drag->actions->size())
        return -1;
    const DropAction &a = (*drag->actions)[(size_t)index];
    if (message)
        *message = a.message;
    if (description)
        *description = a.description.c_str();
    if (receiver)
        *receiver = a.receiver;
    if (argument)
        *argument = a.argument;
    return 0;
}

KIV_EXPORT const char *jdrag_getitemstring(t_jdrag *drag, long index, long quote, long escape)
{
    // Emptied first, so a missing item or an item without a name gives "" instead of the text of
    // an earlier call.
    g_itemstring[0] = 0;
    symbol *name = item_name(jdrag_getobject(drag, index));
    if (!name || !*name->name)
        return g_itemstring;
    if (!quote) {
        snprintf(g_itemstring, sizeof g_itemstring, "%s", name->name);
        return g_itemstring;
    }
    // The quotes always fit; a name too long for the room is cut.
    quotestring_copy_sized(name->name, g_itemstring, sizeof g_itemstring, escape);
    return g_itemstring;
}

KIV_EXPORT symbol *jdrag_getitemsymbol(t_jdrag *drag, long index)
{
    char name[kItemRoom];
    // Copied out of the shared buffer because the steps below rewrite the text in place.
    snprintf(name, sizeof name, "%s", jdrag_getitemstring(drag, index, 0, 0));
    long full = 0;
    // A name with separators is reduced to the file part, but only when path_frompathname
    // succeeds; otherwise the full text is kept and goes on to the suffix step.
    if (path_namehasseparators(name, &full)) {
        short path = 0;
        char file[kItemRoom] = "";
        if (path_frompathname(name, &path, file) == 0)
            snprintf(name, sizeof name, "%s", file);
    }
    t_fourcc types[32];
    short count = 0;
    typelist_make(types, 1, &count);
    fileformat_stripsuffix(name, types, count);
    return gensym(name);
}

// Allocates one atom per item, and the caller frees the block. The count is set even when the
// block could not be allocated, so the pointer must be checked too.
KIV_EXPORT void jdrag_attribute_getnames(t_jdrag *drag, long *count, atom **names)
{
    long n = jdrag_itemcount(drag);
    if (count)
        *count = n;
    if (!names)
        return;
    *names = n ? (atom *)sysmem_newptr((long)sizeof(atom) * n) : nullptr;
    for (long i = 0; i < n && *names; i++) {
        // An item without a name still takes its place as an empty symbol, so position i in the
        // array stays item i of the drag.
        symbol *name = item_name(jdrag_getobject(drag, i));
        atom_setsym(*names + i, name ? name : _sym_nothing);
    }
}

KIV_EXPORT void jdrag_getlocation(t_jdrag *drag, object *, double *x, double *y)
{
    if (x)
        *x = valid(drag) ? drag->locx : 0;
    if (y)
        *y = valid(drag) ? drag->locy : 0;
}

KIV_EXPORT void jdrag_setlocation(t_jdrag *drag, double x, double y)
{
    if (!valid(drag))
        return;
    // Rounded to the nearest integer, halves to even, after a nudge that
    // keeps values a hair below .5 from falling back.
    drag->locx = (int32_t)std::nearbyint(x + 1.5e-8);
    // With the nudge, 10.49999999 becomes 10.500000005 and gives 11, while 10.4 stays 10. An exact
    // 2.5 is lifted just over the half and gives 3.
    drag->locy = (int32_t)std::nearbyint(y + 1.5e-8);
}

KIV_EXPORT void jdrag_setboxlocation(t_jdrag *drag, object *box)
{
    if (valid(drag))
        drag->boxlocation = box;
}

// Reading the box also forgets it, so one recorded location serves a single drop and a second call
// answers null.
KIV_EXPORT object *jdrag_takeboxlocation(t_jdrag *drag)
{
    if (!valid(drag))
        return nullptr;
    object *box = drag->boxlocation;
    drag->boxlocation = nullptr;
    return box;
}

KIV_EXPORT void jdrag_setglobalcoords(t_jdrag *drag, long x, long y)
{
    if (!valid(drag))
        return;
    drag->globalx = (int32_t)x;
    drag->globaly = (int32_t)y;
}

KIV_EXPORT void jdrag_getglobalcoords(t_jdrag *drag, long *x, long *y)
{
    if (x)
        *x = valid(drag) ? drag->globalx : 0;
    if (y)
        *y = valid(drag) ? drag->globaly : 0;
}

KIV_EXPORT long jdrag_getselectdropped(t_jdrag *drag)
{
    return valid(drag) ? drag->selectdropped : 0;
}

KIV_EXPORT long jdrag_getforcemenu(t_jdrag *drag) { return valid(drag) ? drag->forcemenu : 0; }

// Asks whether the drag carries a role. With bit 0 of the flags one matching item is enough,
// without it all items must match. For items "file" and "color" and the role "file", flags 1
// answers 1 and flags 0 answers 0.
KIV_EXPORT long jdrag_matchdragrole(t_jdrag *drag, symbol *role, long flags)
{
    if (!valid(drag))
        return 0;
    if (drag->inquiry) {
        auto *r = (t_jdrag_inquiry *)sysmem_newptrclear(sizeof(t_jdrag_inquiry));
        if (!r)
            return 0;
        r->role = role;
        r->message = _sym_nothing;
        linklist_append(drag->inquiry, r);
        // During an inquiry the answer is yes to every role, so that the target goes on to
        // jdrag_add and reveals the message belonging to it. Real items are not looked at.
        return 1;
    }
    atom want;
    atom_setsym(&want, role);
    bool any = (flags & 1) != 0;
    bool matched = false;
    for (const DragItem &item : *drag->items) {
        if (!item.o)
            continue;
        symbol *r = item_role(item.o);
        atom have;
        atom_setsym(&have, r);
        bool same = r && atom_equal(&have, &want);
        if (any && same)
            return 1;
        if (!any) {
            if (!same)
                return 0;
            matched = true;
        }
    }
    // Entries with a null object were skipped, and a drag with no usable item answers 0 in both
    // modes.
    return matched ? 1 : 0;
}

KIV_EXPORT long jdrag_add(t_jdrag *drag, object *receiver, symbol *message, const char *description,
                          void *argument)
{
    if (!valid(drag))
        return 0;
    // In an inquiry nothing is offered: the message goes to the waiting records and the action
    // list stays as it was.
    if (drag->inquiry) {
        complete_inquiry(drag, message);
        return (long)drag->actions->size();
    }
    if (message)
        drag->actions->push_back({description ? description : "", message, receiver, argument});
    return (long)drag->actions->size();
}

KIV_EXPORT void jdrag_box_add(t_jdrag *drag, object *box, symbol *messagesymbol)
{
    if (!valid(drag) || !messagesymbol)
        return;
    if (drag->inquiry) {
        complete_inquiry(drag, messagesymbol);
        return;
    }
    // Must be a copy: the source is the shared item buffer, and the text is used for both actions
    // below.
    std::string item = jdrag_getitemstring(drag, 0, 1, 0);
    jdrag_add(
        drag, box, gensym("drag_jbox_message"),
        describe("Read %s into this object (using message %s)", item.c_str(), messagesymbol->name)
            .c_str(),
        messagesymbol);
    add_connect(drag, box, messagesymbol, item);
}

// The counterpart of jdrag_box_add for a target given as its object. The box, needed for the
// connect action, is looked up under "#B", and without one only the read action is offered.
KIV_EXPORT void jdrag_object_add(t_jdrag *drag, object *o, symbol *messagesymbol)
{
    if (!valid(drag) || !messagesymbol)
        return;
    if (drag->inquiry) {
        complete_inquiry(drag, messagesymbol);
        return;
    }
    std::string item = jdrag_getitemstring(drag, 0, 1, 0);
    jdrag_add(drag, nullptr, gensym("drag_newobj_message"),
              describe("Read %s into this object", item.c_str(), "").c_str(), messagesymbol);
    object *box = nullptr;
    if (o && object_obex_lookup(o, _sym_pound_B, &box) == 0 && box)
        add_connect(drag, box, messagesymbol, item);
}

// Learns which roles an object takes and with which messages by running its drag handler against a
// recording drag. An object with "getfilesquery" answers directly instead. If nothing was
// recorded, *list is left unchanged.
KIV_EXPORT void jdrag_inquire(object *o, void **list)
{
    if (!o || !list)
        return;
    if (method fn = zgetfn(o, gensym("getfilesquery"))) {
        as_fn<void (*)(object *, void **)>(fn)(o, list);
        return;
    }
    method fn = zgetfn(o, _sym_acceptsdrag_unlocked);
    if (!fn)
        return;
    t_jdrag *drag = jdrag_new();
    if (!drag)
        return;
    t_linklist *records = linklist_new();
    if (!records)
        return;
    // The records are plain memory blocks, not objects, and this flag makes the list release them
    // as such.
    linklist_flags(records, CONTAINER_FLAG_MEMORY);
    drag->inquiry = records;
    drag->inquirycount = 0;
    as_fn<long (*)(object *, t_jdrag *, object *)>(fn)(o, drag, nullptr);
    // Detached before the list is handed out or freed, so the drag goes back to real matching and
    // keeps no pointer to a list it does not own.
    drag->inquiry = nullptr;
    if (linklist_getsize(records) == 0)
        linklist_free(records);
    else
        *list = records;
}

KIV_EXPORT void jdrag_freeinquirylist(void *list)
{
    if (list)
        linklist_free((t_linklist *)list);
}

KIV_EXPORT void *jdrag_process_drop(t_jdrag *drag, object *receiver, object *view, symbol *,
                                    void *sourcecomponent, double x, double y)
{
    if (!valid(drag))
        return nullptr;
    jdrag_setlocation(drag, x, y);
    // The first action is the default, and -1 with no actions makes the range check below end the
    // drop. That check also covers a negative answer from the menu.
    long chosen = drag->actions->empty() ? -1 : 0;
    const jpatcher_hooks &h = g_jpatcher_hooks;
    // The menu only when asked for, and never for a drop from outside the
    // program (no source component): with none, the first action runs.
    if (drag->actions->size() >= 2 && sourcecomponent &&
        (drag->forcemenu || (h.drag_optionkeydown && h.drag_optionkeydown())))
        chosen = h.drag_choosemenu ? h.drag_choosemenu(drag) : 0;
    if (chosen < 0 || chosen >= (long)drag->actions->size())
        return nullptr;
    drag->selectdropped = 1;
    if (object *first = jdrag_getobject(drag, 0))
        if (zgetfn(first, _sym_selectdropped))
            object_method(first, _sym_selectdropped, &drag->selectdropped);
    // Copied: the handler may start another drag and so empty the list.
    DropAction action = (*drag->actions)[(size_t)chosen];
    if (!receiver)
        return nullptr;
    method fn = zgetfn(receiver, action.message);
    if (!fn)
        return nullptr;
    // The handler gets the drag, a null, the view and the action's argument in this fixed order; a
    // handler with another signature would read the wrong parameters.
    return as_fn<void *(*)(object *, t_jdrag *, void *, object *, void *)>(fn)(
        receiver, drag, nullptr, view, action.argument);
}
