// Drops onto a patcher. Asked about a drag, the patcher offers actions from
// the drop tables by the drag's roles; the chosen action is a patcher
// message ("drag_...") that makes the box. The drag record here is the
// least the patcher needs: roles, items (text and an optional object) and
// the actions offered. Main thread only.

#include "jpatcherlib/document/jpatcher_drop_tables.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher_services.h"

#include "core/internal/callcast.h"
#include "jpatcherlib/document/jpatcher.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictobjects.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher_services.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"
#include "kiv/translation.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns a drag over a patcher into offered actions, and a chosen action into boxes, pasted
// content, an opened file or a changed attribute. jpatcher_acceptsdrag picks one drop table by
// lock state, name space and role, and offer copies its rows into the drag. jpatcher_dodrop or the
// "dragdrop" message then handles the choice inside a RunningDrop, which keeps the drag and view
// in variables shared by the whole file. Handlers that make a box end in make_box, which reads
// those variables for the position and notes the first box made.
constexpr size_t kTextMax = 2047;

// The running drop: the drag and view it came with, and the box it made
// first.
t_jdrag *g_running = nullptr;
object *g_running_view = nullptr;
object *g_made = nullptr;

// The drop point, in canvas units.
void drop_point(double &x, double &y) { jdrag_getlocation(g_running, g_running_view, &x, &y); }

// Names are compared exactly, so the strings passed by jpatcher_acceptsdrag and those in
// kFileRoles must be spelled as in kDropTables: the colour table is asked for as "colour" although
// the role is "color". An unknown name gives null.
const DropTable *table(const char *name)
{
    for (size_t i = 0; i < kDropTableCount; i++)
        if (!strcmp(kDropTables[i].name, name))
            return &kDropTables[i];
    return nullptr;
}

bool role(t_jdrag *drag, const char *name) { return jdrag_matchdragrole(drag, gensym(name), 0); }

std::string first_text(t_jdrag *drag)
{
    // The first item alone stands for the whole drag in the descriptions. A drag without items
    // gives an empty text, so item 0 is not asked for when it does not exist.
    return jdrag_itemcount(drag) == 0 ? "" : jdrag_getitemstring(drag, 0, 1, 0);
}

// The translated description with the item text. A translation comes from
// files that may come from outside, so it is a format only when its
// conversions are the English text's.
std::string describe(const char *description, const std::string &text)
{
    // One byte more than kTextMax for the closing zero. snprintf cuts a longer result at 2047
    // bytes instead of overrunning the array.
    char out[kTextMax + 1];
    snprintf(out, sizeof out, translation_checkedformat(description), text.c_str());
    return out;
}

// Adds the named table's rows to the drag as actions with this patcher as target. The answer is 1
// whether or not rows were added, so a caller that wants to refuse a drag must return 0 itself
// instead of calling this.
long offer(object *patcher, t_jdrag *drag, const char *name, const std::string &text)
{
    jpatcher_services *e = jpatcher_services_get(patcher, false);
    if (const DropTable *t = table(name)) {
        // A patcher with no services record, or with dropinquiry off, gets the table's rows. With
        // dropinquiry on the drag is still accepted but nothing is added here.
        if (!e || !e->dropinquiry)
            for (const DropRow &row : t->rows) {
                // The row's argument travels with the action: jpatcher_dodrop reads it back and
                // passes it to the handler as the last parameter, where drop_file_message uses it.
                // A row without one passes null.
                jdrag_add(drag, patcher, gensym(row.message),
                          describe(row.description, text).c_str(),
                          row.argument ? gensym(row.argument) : nullptr);
            }
    }
    return 1;
}

// Makes a string one token of box or message text. A name such as kick.wav comes back unchanged,
// my kick.wav gains quotes around it, and an empty string becomes a pair of quotes so that the
// token does not vanish.
std::string quoted(const std::string &s)
{
    if (s.find_first_of(" \t;,\"") == std::string::npos && !s.empty())
        return s;
    std::string out = "\"";
    for (char c : s) {
        // Inside the quotes a quote or backslash gets a backslash before it, so that it does not
        // end the token early.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Places and makes a box from its dictionary (taken); the box or null.
object *make_box(object *patcher, t_dictionary *d, long index)
{
    // A null dictionary is accepted, so callers can pass on the result of a failed parse without
    // testing it. Past this point the dictionary belongs to this function, and callers must not
    // use or free it afterwards.
    if (!d)
        return nullptr;
    object *box = nullptr;
    const jpatcher_hooks &h = g_jpatcher_hooks;
    if (g_running && h.drag_createobject) {
        // Through the edit controller, one undo step, at the drop point.
        box = h.drag_createobject(g_running, patcher, g_running_view, d, index);
    } else {
        double x = 0, y = 0;
        drop_point(x, y);
        // A rectangle already in the dictionary wins. Otherwise the box is 100 by 22 at the drop
        // point, moved 15 units right and down per index so that several items do not cover each
        // other: index 2 lands 30 units from the point on both axes.
        if (!dictionary_hasentry(d, _sym_patching_rect)) {
            atom rect[4];
            atom_setfloat(rect, x + 15.0 * (double)index);
            atom_setfloat(rect + 1, y + 15.0 * (double)index);
            atom_setfloat(rect + 2, 100);
            atom_setfloat(rect + 3, 22);
            dictionary_appendatoms(d, _sym_patching_rect, 4, rect);
        }
        // The answer atom starts zeroed and its type is tested, so a patcher that makes no box
        // leaves box null rather than a stray pointer.
        atom arg, rv{};
        atom_setobj(&arg, d);
        jpatcher_newobject(patcher, _sym_newobject, 1, &arg, &rv);
        box = atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : nullptr;
    }
    // Both ways of making the box leave the dictionary to be freed here, whether or not a box came
    // back.
    object_free(d);
    // The first box of a drop is kept and later ones do not replace it. RunningDrop and Making
    // clear g_made when they start; without that, a box from an earlier drop would be answered
    // again.
    if (box && !g_made)
        g_made = box;
    return box;
}

// Makes a box of the given class whose text is set as one symbol, cut at kTextMax bytes. The text
// is stored in the dictionary directly, unlike make_from_box_text, where the whole line is parsed.
object *make_with_text(object *patcher, const char *kivclass, const std::string &text, long index)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_kivclass, gensym(kivclass));
    dictionary_appendsym(d, _sym_text, gensym(text.substr(0, kTextMax).c_str()));
    return make_box(patcher, d, index);
}

object *make_from_box_text(object *patcher, const char *format, const std::string &item, long index)
{
    char text[kTextMax + 1];
    // A format without %s is allowed: the "bang" case of drop_message passes a fixed line and an
    // empty item, which is then ignored.
    snprintf(text, sizeof text, format, item.c_str());
    // The finished text goes in as an argument of "%s", not as the format, so a percent sign in a
    // dropped file name is not read as a conversion.
    return make_box(patcher, dictionary_sprintf("%s", text), index);
}

std::string sources_text(t_jdrag *drag)
{
    std::string text = "@sources ";
    for (long i = 0; i < jdrag_itemcount(drag); i++) {
        std::string name = jdrag_getitemstring(drag, i, 0, 0);
        text += (name.find(' ') != std::string::npos ? "\"" + name + "\"" : name) + " ";
    }
    return text;
}

// One function per row of kDropBoxes. A handler is not told which message called it, so the row
// number is fixed at compile time through I.
template <size_t I> void box_drop(object *patcher, t_jdrag *drag, long index, object *)
{
    const DropBox &row = kDropBoxes[I];
    std::string item = jdrag_getitemstring(drag, index, 1, 0);
    char text[kTextMax + 1];
    switch (row.kind) {
    case DropBox::object_text:
        snprintf(text, sizeof text, row.format, item.c_str());
        make_with_text(patcher, "newobj", text, index);
        break;
    case DropBox::box_text:
        make_from_box_text(patcher, row.format, item, index);
        break;
    case DropBox::sources:
        // The row's format is a plain prefix here, not a printf format, and the text covers all
        // items whatever the index.
        make_with_text(patcher, "newobj", std::string(row.format) + sources_text(drag), index);
        break;
    }
    // This one message also loads the file: after the box is made, "open" is sent to the object
    // inside it. The box is taken from g_made, because the switch does not keep what the makers
    // return, and a failed creation leaves nothing to open.
    if (!strcmp(row.message, "drag_audiofile_sfplay") && g_made)
        if (object *o = jbox_get_object(g_made))
            object_method(o, _sym_open, gensym(jdrag_getitemstring(drag, index, 0, 0)));
}

// The fold expression makes one class_addmethod call per index, 0 to 26 for the 27 rows, so
// kDropBoxRows must agree with the table for each row to get its message.
template <size_t... I> void add_box_drops(kivclass *c, std::index_sequence<I...>)
{
    (class_addmethod(c, as_method(box_drop<I>), kDropBoxes[I].message, ATOM_CANT, 0), ...);
}

object *dragged(t_jdrag *drag, long index) { return jdrag_getobject(drag, index); }

// A name that is a UI class in the patcher's name space becomes a box of that class. Other names,
// unknown ones included, get an empty object box and are then inserted as text through the view;
// without a view the box stays empty.
void drop_object_new(object *patcher, t_jdrag *drag, long index, object *view)
{
    std::string name = jdrag_getitemstring(drag, index, 0, 0);
    kivclass *c = class_findbyname(jpatcher_get_classnamespace(patcher), gensym(name.c_str()));
    if (c && class_is_ui(c)) {
        object *box = make_from_box_text(patcher, "@kivclass %s", quoted(name), index);
        // These three classes are opened for typing straight after the drop, which needs a view.
        // Other UI boxes are simply placed.
        if (box && view && (name == "newobj" || name == "message" || name == "comment")) {
            // The view's "begineditbox" takes atoms: the box as one.
            atom a;
            atom_setobj(&a, box);
            object_method_typed(view, _sym_begineditbox, 1, &a, nullptr);
        }
        return;
    }
    object *box = make_with_text(patcher, "newobj", "", index);
    if (box && view)
        object_method(view, _sym_insertboxtext, box, name.c_str());
}

// A dragged object's name, which "getname" answers through a pointer.
symbol *item_name(object *o)
{
    symbol *name = nullptr;
    // The method is looked up before the call, so an object without "getname" leaves name null.
    // Callers treat null as no name.
    if (o && zgetfn(o, _sym_getname))
        object_method(o, _sym_getname, &name);
    return name;
}

// Sends a message that answers a symbol as its return value. A null object, or one without the
// method, gives null instead of a failed call.
symbol *ask_sym(object *o, const char *message)
{
    return o && zgetfn(o, gensym(message)) ? (symbol *)object_method(o, gensym(message)) : nullptr;
}

// A box asks the patcher for the box it joins to itself with these makers,
// outside a drop on the patcher: the drag and view given then place the
// box. Either way the maker answers the box it made.
struct Making {
    // outside is worked out before the globals are touched. Inside a running drop the existing
    // drag and view stay in place; outside one, those given here are set and later cleared. g_made
    // is reset in both cases.
    Making(t_jdrag *drag, object *view) : outside(!g_running)
    {
        if (outside) {
            g_running = drag;
            g_running_view = view;
        }
        g_made = nullptr;
    }
    // g_made is left as it is, so a box made under this guard can still be read by jpatcher_dodrop
    // when the maker ran within a drop.
    ~Making()
    {
        if (outside) {
            g_running = nullptr;
            g_running_view = nullptr;
        }
    }
    bool outside;
};

void *drop_message(object *patcher, t_jdrag *drag, long index, object *view)
{
    Making making(drag, view);
    symbol *name = item_name(dragged(drag, index));
    if (!name)
        return nullptr;
    // The name of the dragged message picks the box: int gives a number box, float a flonum, bang
    // a button, and list or anything a message box with $1 $2. Any other name becomes the text of
    // a message box, so "open" gives a message reading open.
    std::string n = name->name;
    if (n == "int")
        make_with_text(patcher, "number", n, index);
    else if (n == "float")
        make_with_text(patcher, "flonum", n, index);
    else if (n == "bang")
        make_from_box_text(patcher, "@kivclass button", "", index);
    else if (n == "list" || n == "anything")
        make_with_text(patcher, "message", "$1 $2", index);
    else
        make_with_text(patcher, "message", n, index);
    return g_made;
}

// The attribute's message text, "sendbox" first when the attribute says so.
std::string attr_message(object *o)
{
    symbol *msg = ask_sym(o, "getmsgname");
    std::string text = msg ? msg->name : "";
    // The call is made when the object has the method, and a non-zero answer adds the prefix: a
    // message name of color becomes "sendbox color". An object without a message name contributes
    // an empty string.
    if (o && zgetfn(o, gensym("sendboxattr")) && object_method(o, gensym("sendboxattr")))
        text = "sendbox " + text;
    return text;
}

// Each atom gets a space before it, so the result can be joined straight onto a message name:
// atoms 1 and 2 after "size" read "size 1 2". With no atoms nothing is added.
std::string atoms_text(long n, atom *av)
{
    std::string text;
    for (long i = 0; i < n; i++)
        text += std::string(" ") + atom_string(av + i);
    return text;
}

void *drop_attr_attrui(object *patcher, t_jdrag *drag, long index, object *view)
{
    Making making(drag, view);
    object *o = dragged(drag, index);
    if (!o)
        return nullptr;
    object *box = make_with_text(patcher, "newobj", "attrui", index);
    // The attribute is chosen after the box exists, by setting "attr" on the object inside it. If
    // the name or the inner object is missing, the attrui box is still returned, unset.
    if (symbol *name = item_name(o))
        if (object *ui = box ? jbox_get_object(box) : nullptr)
            object_attr_setsym(ui, gensym("attr"), name);
    return box;
}

void drop_attr_noargs(object *patcher, t_jdrag *drag, long index, object *)
{
    if (object *o = dragged(drag, index))
        make_with_text(patcher, "message", attr_message(o), index);
}

void drop_attr_dollarargs(object *patcher, t_jdrag *drag, long index, object *)
{
    object *o = dragged(drag, index);
    if (!o)
        return;
    atom format[16];
    // n goes in as the room in format and comes back as the number of atoms. It is limited to 16
    // again when the text is built, so a larger answer cannot make atoms_text read past the array.
    long n = 16;
    object_method(o, _sym_getformat, &n, format);
    make_with_text(patcher, "message", attr_message(o) + atoms_text(n < 16 ? n : 16, format),
                   index);
}

void drop_attr_values(object *patcher, t_jdrag *drag, long index, object *)
{
    object *o = dragged(drag, index);
    if (!o || !zgetfn(o, gensym("getcurrentvalue")))
        return;
    // n and av start empty, so an object that fills in neither produces no box and nothing to
    // free.
    long n = 0;
    atom *av = nullptr;
    object_method(o, gensym("getcurrentvalue"), &n, &av);
    if (n > 0 && av)
        make_with_text(patcher, "message", attr_message(o) + atoms_text(n, av), index);
    // The array of values is owned by this function once answered, and is freed even when its
    // count was zero.
    if (av)
        sysmem_freeptr(av);
}

void drop_prototype(object *patcher, t_jdrag *drag, long index, object *)
{
    symbol *name = gensym(jdrag_getitemstring(drag, index, 0, 0));
    t_dictionary *proto = nullptr;
    if (prototype_getdictionary(_sym_nothing, name, &proto) != 0 || !proto)
        return;
    long n = 0;
    atom *boxes = nullptr;
    object *box = nullptr;
    // Takes the first entry of "boxes" alone, after checking that it is an object with a "box"
    // dictionary inside. Anything else makes no box, and the prototype is still freed below.
    if (dictionary_getatoms(proto, _sym_boxes, &n, &boxes) == 0 && n > 0 &&
        atom_gettype(boxes) == ATOM_OBJ &&
        dictionary_getdictionary((t_dictionary *)atom_getobj(boxes), _sym_box, &box) == 0 && box) {
        // make_box frees the dictionary it is given, while this one still belongs to proto, which
        // is freed at the end. The clone keeps the two apart and leaves the loaded prototype
        // unchanged.
        t_dictionary *d = dictionary_clone((t_dictionary *)box);
        // The old entry is removed before the new one is added, so the box carries the name it was
        // dropped under and not one saved in the file.
        dictionary_deleteentry(d, _sym_prototypename);
        dictionary_appendsym(d, _sym_prototypename, name);
        make_box(patcher, d, index);
    }
    object_free(proto);
}

// The patcher file an item names, read whole; null when there is none.
t_dictionary *item_document(t_jdrag *drag, long index)
{
    char name[2048];
    snprintf(name, sizeof name, "%s", jdrag_getitemstring(drag, index, 0, 0));
    short path = 0;
    char filename[2048];
    t_dictionary *d = nullptr;
    // The name is tried first as a full path. If that fails to resolve or to read as a dictionary,
    // it is looked up by name instead. The caller owns the dictionary returned and must free it.
    if (path_frompathname(name, &path, filename) == 0 && dictionary_read(filename, path, &d) == 0)
        return d;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) == 0 &&
        dictionary_read(name, path, &d) == 0)
        return d;
    return nullptr;
}

// Pastes the "patcher" part of doc at the drop point, 15 units further per index. doc stays the
// caller's to free; a null doc, or one without that part, does nothing.
void paste_document(object *into, t_dictionary *doc, long index)
{
    object *P = nullptr;
    if (!doc || dictionary_getdictionary(doc, _sym_patcher, &P) != 0 || !P)
        return;
    double ox = 0, oy = 0, x = 0, y = 0;
    drop_point(x, y);
    // The offset is state of the patcher itself, so the old value is saved here and put back after
    // the paste. Otherwise the drop's position would stay in force for whatever is placed next.
    jpatcher_getoffset(into, &ox, &oy);
    jpatcher_setoffset(into, x + 15.0 * (double)index, y + 15.0 * (double)index);
    jpatcher_pastefromdictionary(into, (t_dictionary *)P);
    jpatcher_setoffset(into, ox, oy);
}

void drop_patcher_subpatcher(object *patcher, t_jdrag *drag, long index, object *)
{
    object *box = make_with_text(patcher, "newobj",
                                 std::string("p ") + jdrag_getitemstring(drag, index, 1, 0), index);
    object *o = box ? jbox_get_object(box) : nullptr;
    long sub_index = 0;
    // The subpatcher exists only if the new "p" box was made and holds an object. The file is read
    // after that is known, so a failed box costs no file access.
    object *sub = o ? object_subpatcher(o, &sub_index, nullptr) : nullptr;
    if (t_dictionary *doc = sub ? item_document(drag, index) : nullptr) {
        paste_document(sub, doc, 0);
        object_free(doc);
    }
}

void insert_item(object *patcher, t_jdrag *drag, long i)
{
    if (t_dictionary *doc = item_document(drag, i)) {
        paste_document(patcher, doc, i);
        object_free(doc);
    }
}

void drop_patcher_insert(object *patcher, t_jdrag *drag, long, object *)
{
    // Handles all items in one call, whatever index was given. An item that cannot be read is
    // skipped but still uses up its 15-unit step.
    for (long i = 0; i < jdrag_itemcount(drag); i++)
        insert_item(patcher, drag, i);
}

// Goes through all items and treats each by its content: if its first bpatcher box is embedded,
// the file becomes a bpatcher box, otherwise its boxes are pasted. An unreadable item makes
// nothing.
void drop_clipping_patcher(object *patcher, t_jdrag *drag, long, object *)
{
    for (long i = 0; i < jdrag_itemcount(drag); i++) {
        t_dictionary *doc = item_document(drag, i);
        bool embedded_bpatcher = false;
        object *P = nullptr;
        long n = 0;
        atom *boxes = nullptr;
        if (doc && dictionary_getdictionary(doc, _sym_patcher, &P) == 0 && P &&
            dictionary_getatoms((t_dictionary *)P, _sym_boxes, &n, &boxes) == 0)
            for (long k = 0; k < n; k++) {
                object *box = nullptr;
                symbol *cls = nullptr;
                if (atom_gettype(boxes + k) != ATOM_OBJ ||
                    dictionary_getdictionary((t_dictionary *)atom_getobj(boxes + k), _sym_box,
                                             &box) != 0 ||
                    dictionary_getsym((t_dictionary *)box, _sym_kivclass, &cls) != 0 ||
                    cls != _sym_bpatcher)
                    continue;
                // A missing "embed" entry leaves the zero and counts as not embedded. The break
                // that follows means the first bpatcher box decides, even if a later one is
                // embedded.
                int64_t embed = 0;
                dictionary_getlong((t_dictionary *)box, _sym_embed, &embed);
                embedded_bpatcher = embed != 0;
                break;
            }
        if (embedded_bpatcher)
            make_from_box_text(patcher, "@kivclass bpatcher @extract 1 @name %s",
                               jdrag_getitemstring(drag, i, 1, 0), i);
        else if (doc)
            paste_document(patcher, doc, i);
        if (doc)
            object_free(doc);
    }
}

// Makes no box: the file is handed to the object bound to the kiv symbol, with a fresh unique
// symbol as first argument. If nothing is bound, nothing happens. The same function serves
// "drag_patcher_open" and "drag_clipping_open".
void drop_patcher_open(object *, t_jdrag *drag, long index, object *)
{
    object *kiv = _sym_kiv->thing;
    if (!kiv)
        return;
    atom av[2];
    atom_setsym(av, symbol_unique());
    atom_setsym(av + 1, gensym(jdrag_getitemstring(drag, index, 0, 0)));
    typedmess(kiv, _sym_openfile, 2, av);
}

void drop_patcher_dictionary(object *patcher, t_jdrag *drag, long index, object *)
{
    std::string name = jdrag_getitemstring(drag, index, 0, 0);
    const jpatcher_hooks &h = g_jpatcher_hooks;
    // A clone is asked for, so that pasting does not work on the registered dictionary itself. If
    // the hook is not set, the drop ends as it does for an unknown name, with a message in the
    // console.
    t_dictionary *d = h.dictobj_findregistered_clone
                          ? h.dictobj_findregistered_clone(gensym(name.c_str()))
                          : nullptr;
    if (!d) {
        post("no dict for %s", name.c_str());
        return;
    }
    // A registered dictionary holds a patcher fragment, "boxes" and all.
    t_dictionary *doc = dictionary_new();
    // paste_document looks for a "patcher" entry, so the fragment is wrapped in a dictionary that
    // has one. The wrapper is what gets freed afterwards.
    dictionary_appenddictionary(doc, _sym_patcher, &d->ob);
    paste_document(patcher, doc, index);
    object_free(doc);
}

void drop_audiofile_buffer(object *patcher, t_jdrag *drag, long index, object *)
{
    // The item text is used twice: for drum.wav the box reads "buffer~ drum.wav drum.wav -1", once
    // as buffer name and once as file.
    std::string item = jdrag_getitemstring(drag, index, 1, 0);
    // The channel count is left empty: the file's header is not read here.
    make_with_text(patcher, "newobj", "buffer~ " + item + " " + item + " -1 ", index);
}

void morl_drop(object *patcher, t_jdrag *drag, long index, const char *box_form)
{
    // The caller's form is used in a "box" patcher; in other name spaces the text starts with
    // "morl @morl". For an item foo, drop_morldsp gives "morl~ @morl foo" in the first case and
    // "morl @morl foo" in the second.
    bool box_space = jpatcher_get_classnamespace(patcher) == _sym_box;
    make_with_text(patcher, "newobj",
                   std::string(box_space ? box_form : "morl @morl") + " " +
                       jdrag_getitemstring(drag, index, 1, 0),
                   index);
}

void drop_morldsp(object *patcher, t_jdrag *drag, long index, object *)
{
    morl_drop(patcher, drag, index, "morl~ @morl");
}

void drop_morlrvl(object *patcher, t_jdrag *drag, long index, object *)
{
    morl_drop(patcher, drag, index, "rvl.morl @morl");
}

// Unlike the other handlers this one reads the action's argument, which comes from the row's
// argument field. Without one the message is "read", so my file.txt gives: read "my file.txt".
void drop_file_message(object *patcher, t_jdrag *drag, long index, object *, symbol *argument)
{
    make_with_text(patcher, "message",
                   std::string(argument ? argument->name : "read") + " " +
                       quoted(jdrag_getitemstring(drag, index, 0, 0)),
                   index);
}

void color_drop(object *patcher, t_jdrag *drag, long index, const char *attribute)
{
    object *o = dragged(drag, index);
    long n = 0;
    atom *av = nullptr;
    // Copies the colour atoms of the dragged object to an attribute of the patcher and makes no
    // box. A failed read changes nothing, and the atom array is freed here after a successful one.
    if (!o || object_attr_getvalueof(o, _sym_color, &n, &av) != 0)
        return;
    if (n > 0)
        object_attr_setvalueof(patcher, gensym(attribute), n, av);
    if (av)
        sysmem_freeptr(av);
}

void drop_color_bg(object *patcher, t_jdrag *drag, long index, object *)
{
    color_drop(patcher, drag, index, "locked_bgcolor");
}

void drop_color_editingbg(object *patcher, t_jdrag *drag, long index, object *)
{
    color_drop(patcher, drag, index, "editing_bgcolor");
}

long acceptsdrag_msg(object *patcher, t_jdrag *drag, object *view)
{
    return jpatcher_acceptsdrag(patcher, drag, view);
}

void dragenter_msg(object *, t_jdrag *drag, object *view)
{
    // The view is marked active only if the drag has actions by now, so a refused drag shows no
    // sign of acceptance. The flag is passed as a pointer-sized integer.
    if (view)
        object_method(view, _sym_dragactive, (void *)(intptr_t)(jdrag_getactioncount(drag) != 0));
}

void dragexit_msg(object *, t_jdrag *, object *view)
{
    if (view)
        object_method(view, _sym_dragactive, (void *)0);
}

void dragfail_msg(object *) {}

// Over a locked view the Option key asks for the unlocked view's actions:
// the view keeps its lock, the drag is offered again.
void dragmove_msg(object *, t_jdrag *drag, object *view, void *, long, long, long *again)
{
    const jpatcher_hooks &h = g_jpatcher_hooks;
    // Goes on only for a drag that has no actions yet, with the key down. A drag already accepted
    // is left alone, and so is one in a program that does not set the key hook.
    if (!view || jdrag_getactioncount(drag) != 0 || !h.drag_optionkeydown ||
        !h.drag_optionkeydown())
        return;
    if (!zgetfn(view, gensym("getlocked")) || !object_method(view, gensym("getlocked")))
        return;
    object_attr_setlong(view, _sym_locked, 0);
    object_method(view, _sym_dragactive, (void *)1);
    if (again)
        *again = 1;
}

// Runs one drop with the drag and view known to the box-making helpers.
struct RunningDrop {
    RunningDrop(object *p, t_jdrag *drag, object *v) : patcher(p), view(v)
    {
        // Stored on the patcher under a private name so that "isindrop" can find the drag while
        // the drop runs. The reference flag marks it as not owned by the patcher.
        object_obex_storeflags(p, gensym("###dropitem###"), (object *)drag,
                               CONTAINER_FLAG_REFERENCE);
        g_running = drag;
        g_running_view = v;
        g_made = nullptr;
    }
    // Undoes the constructor but leaves g_made set, because jpatcher_dodrop reads it after this
    // has run. The stored drag is taken off the patcher without being freed, and the view's active
    // mark is cleared.
    ~RunningDrop()
    {
        g_running = nullptr;
        g_running_view = nullptr;
        object_obex_chuck(patcher, gensym("###dropitem###"));
        if (view)
            object_method(view, _sym_dragactive, (void *)0);
    }
    object *patcher, *view;
};

void dragdrop_msg(object *patcher, t_jdrag *drag, object *view, void *source, long x, long y)
{
    // Must live until the drop has been processed: the handlers reached from the next call find
    // their drag and view through it.
    RunningDrop running(patcher, drag, view);
    jdrag_process_drop(drag, patcher, view, _sym_dropaction, source, (double)x, (double)y);
}

long isindrop_msg(object *patcher, object **out)
{
    object *drag = nullptr;
    // A failed lookup or a stored null both count as no drop. out is optional and receives null
    // when no drop is running.
    long in = object_obex_lookup(patcher, gensym("###dropitem###"), &drag) == 0 && drag;
    if (out)
        *out = drag;
    return in;
}

bool locked(object *patcher, object *view)
{
    // The lock of the view under the drag counts before that of the patcher. The patcher's own
    // state is the fallback when there is no view or the view cannot answer.
    if (view && zgetfn(view, gensym("getlocked")))
        return object_method(view, gensym("getlocked")) != nullptr;
    return jpatcher_get_locked(patcher) != 0;
}

}  // namespace

void jpatcher_drop_initclass(kivclass *c)
{
    // The table-driven messages and the special ones below share one class, so a row in kDropBoxes
    // should not reuse a name from the list that follows.
    add_box_drops(c, std::make_index_sequence<kDropBoxRows>{});
    const std::pair<const char *, method> special[] = {
        {"drag_object_new", as_method(drop_object_new)},
        {"drag_message", as_method(drop_message)},
        {"drag_attr_attrui", as_method(drop_attr_attrui)},
        {"drag_attr_noargs", as_method(drop_attr_noargs)},
        {"drag_attr_dollarargs", as_method(drop_attr_dollarargs)},
        {"drag_attr_values", as_method(drop_attr_values)},
        {"drag_prototype", as_method(drop_prototype)},
        {"drag_patcher_subpatcher", as_method(drop_patcher_subpatcher)},
        {"drag_patcher_insert", as_method(drop_patcher_insert)},
        {"drag_clipping_patcher", as_method(drop_clipping_patcher)},
        {"drag_patcher_open", as_method(drop_patcher_open)},
        {"drag_clipping_open", as_method(drop_patcher_open)},
        {"drag_patcher_dictionary", as_method(drop_patcher_dictionary)},
        {"drag_audiofile_buffer", as_method(drop_audiofile_buffer)},
        {"drag_morldsp", as_method(drop_morldsp)},
        {"drag_morlrvl", as_method(drop_morlrvl)},
        {"drag_file_message", as_method(drop_file_message)},
        {"drag_color_bg", as_method(drop_color_bg)},
        {"drag_color_editingbg", as_method(drop_color_editingbg)},
        {"acceptsdrag", as_method(acceptsdrag_msg)},
        {"dragenter", as_method(dragenter_msg)},
        {"dragexit", as_method(dragexit_msg)},
        {"dragfail", as_method(dragfail_msg)},
        {"dragmove", as_method(dragmove_msg)},
        {"dragdrop", as_method(dragdrop_msg)},
        {"isindrop", as_method(isindrop_msg)},
    };
    for (const auto &[name, fn] : special)
        class_addmethod(c, fn, name, ATOM_CANT, 0);
}

// Returns non-zero when the drag is accepted and fills in its actions through offer. The tests run
// in order and the first match ends the search, so a drag with several roles gets one table;
// moving a test changes which one wins.
KIV_EXPORT long jpatcher_acceptsdrag(object *patcher, t_jdrag *drag, object *view)
{
    if (!patcher || !drag)
        return 0;
    std::string text = first_text(drag);
    // A locked patcher takes modules alone. Other drags get 0 here and no actions, which is the
    // state dragmove_msg looks for.
    if (locked(patcher, view)) {
        if (role(drag, "module"))
            return offer(patcher, drag, "locked module", text);
        if (role(drag, "patchermodule"))
            return offer(patcher, drag, "locked patchermodule", text);
        return 0;
    }
    symbol *ns = jpatcher_get_classnamespace(patcher);
    // A patcher without a name space is treated as a "box" patcher.
    bool box_space = !ns || ns == _sym_box;
    auto url = [&]() -> long {
        // Whether a URL fits a patcher is the snippet service's to say; with
        // none in this system, URLs are offered to "box" patchers only.
        return box_space ? offer(patcher, drag, "url", text) : 0;
    };
    if (!box_space) {
        if (role(drag, "object")) {
            std::string name = jdrag_getitemstring(drag, 0, 0, 0);
            // An object is welcome here only if its class exists in the patcher's own name space,
            // judged by the first item.
            return class_findbyname(ns, gensym(name.c_str())) ? offer(patcher, drag, "object", text)
                                                              : 0;
        }
        if (role(drag, "clipping"))
            return offer(patcher, drag, "clipping", text);
        if (role(drag, "url"))
            return url();
        if (ns == gensym("dsp.morl") && role(drag, "morldsp"))
            return offer(patcher, drag, "morldsp", text);
        if (ns == gensym("rvl.morl") && role(drag, "morlrvl"))
            return offer(patcher, drag, "morlrvl", text);
        return 0;
    }
    if (role(drag, "attribute")) {
        object *o = jdrag_getobject(drag, 0);
        // The first object decides between the two attribute tables. A drag without an object
        // falls into the one without format.
        bool format = o && zgetfn(o, _sym_getformat);
        return offer(patcher, drag, format ? "attribute with format" : "attribute without format",
                     "");
    }
    if (role(drag, "message"))
        return offer(patcher, drag, "message", "");
    if (role(drag, "patcher") || role(drag, "helpfile"))
        return offer(patcher, drag, "patcher", text);
    if (role(drag, "patcherdictionary"))
        return offer(patcher, drag, "patcher dictionary", text);
    if (role(drag, "object"))
        return offer(patcher, drag, "object", text);
    if (role(drag, "prototype"))
        return offer(patcher, drag, "prototype", text);
    if (role(drag, "clipping"))
        return offer(patcher, drag, "clipping", text);
    // A snippet file skips the file roles and the dictionary lookup, and can still match the
    // folder, file, color or url tests below.
    if (!role(drag, "snippetfile")) {
        for (size_t i = 0; i < kFileRoleCount; i++)
            if (role(drag, kFileRoles[i].role))
                return offer(patcher, drag, kFileRoles[i].table, text);
        std::string name = jdrag_getitemstring(drag, 0, 0, 0);
        // The lookup leaves out the first character, so at least two are needed: "xabc" is looked
        // up as "abc".
        if (name.size() > 1) {
            object *thing = nullptr;
            const jpatcher_hooks &h = g_jpatcher_hooks;
            if (t_dictionary *d = h.dictobj_findregistered_retain
                                      ? h.dictobj_findregistered_retain(gensym(name.c_str() + 1))
                                      : nullptr) {
                thing = &d->ob;
                // Only whether the dictionary exists matters. The reference is given back at once,
                // and thing is compared with null below but not followed.
                h.dictobj_release(d);
            }
            if (thing)
                return offer(patcher, drag, "dictionary", text);
        }
    }
    // A snippet file needs the snippet service to say whether it fits; with
    // none in this system it goes on as a plain file.
    if (role(drag, "folder"))
        return offer(patcher, drag, "folder", text);
    if (role(drag, "file"))
        return offer(patcher, drag, "file", text);
    if (role(drag, "color"))
        return offer(patcher, drag, "colour", text);
    if (role(drag, "url"))
        return url();
    return 0;
}

KIV_EXPORT void jpatcher_setdropinquiry(object *patcher, long on)
{
    // A null record is tolerated, and the setting is then dropped. offer reads this flag: while it
    // is on, drags are accepted without rows from the tables.
    if (jpatcher_services *e = jpatcher_services_get(patcher, on != 0))
        e->dropinquiry = on ? 1 : 0;
}

KIV_EXPORT object *jpatcher_dodrop(object *patcher, t_jdrag *drag, long action, object *view,
                                   double x, double y)
{
    symbol *message = nullptr;
    void *argument = nullptr;
    // An action number the drag does not know ends here, before any drop state is set up.
    if (!patcher || jdrag_getaction(drag, action, &message, nullptr, nullptr, &argument) != 0)
        return nullptr;
    // Must come before the handler runs, since drop_point reads the position back from the drag.
    jdrag_setlocation(drag, x, y);
    {
        RunningDrop running(patcher, drag, view);
        // The handler gets item index 0 and the action's argument. If the patcher has no such
        // message nothing runs, and the result is null because RunningDrop cleared g_made.
        if (method fn = zgetfn(patcher, message))
            as_fn<void (*)(object *, t_jdrag *, long, object *, void *)>(fn)(patcher, drag, 0, view,
                                                                             argument);
    }
    // Read after the inner block, when the drag and view are already cleared. For a handler that
    // makes several boxes this is the first; for one that pastes or opens without calling make_box
    // it is null.
    return g_made;
}
