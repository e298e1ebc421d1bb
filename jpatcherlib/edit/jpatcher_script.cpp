// "script": a patcher edited by message, with boxes addressed by their
// scripting names. Each sub-command checks its atoms against its type list
// (exact types: an integer where a float is listed fails, and the reverse)
// and does nothing, silently, when they don't fit or a name finds no box.
// Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// 'i' integer, 'f' float, 's' symbol: at least these atoms, exactly typed.
bool fits(const char *types, long argc, const atom *argv)
{
    // The list sets a minimum: atoms beyond it are accepted unchecked, which is how commands with
    // a free tail, such as "new" and "send", use it.
    long n = (long)std::strlen(types);
    if (argc < n)
        return false;
    for (long i = 0; i < n; i++) {
        long t = atom_gettype(argv + i);
        if ((types[i] == 'i' && t != ATOM_LONG) || (types[i] == 'f' && t != ATOM_FLOAT) ||
            (types[i] == 's' && t != ATOM_SYM))
            return false;
    }
    return true;
}

// Gives an empty string for no atoms or a failed conversion. The buffer allocated by atom_gettext
// is copied into the result and freed here.
std::string text_of(long argc, const atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (argc <= 0 || atom_gettext(argc, argv, &size, &text, 0) != 0 || !text)
        return {};
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

// Reads the atom as a symbol without checking it, so callers run fits over the arguments first.
object *named(object *patcher, const atom *a)
{
    return jpatcher_getnamedbox(patcher, atom_getsym(a));
}

// Moves a scripting name onto a box: a box that had it loses it.
void force_name(object *patcher, object *box, symbol *name)
{
    // The earlier holder is cleared before the name is set, so two boxes don't carry it at once.
    // When the box already has the name, nothing is cleared.
    if (object *old = jpatcher_getnamedbox(patcher, name); old && old != box)
        jbox_set_varname(old, _sym_nothing);
    jbox_set_varname(box, name);
}

// A cord matches only if both boxes and both indices agree, so parallel cords between the same
// boxes are told apart. Null means there is no such cord.
object *find_line(object *patcher, object *b1, long outletnum, object *b2, long inletnum)
{
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == b1 && jpatchline_get_outletnum(l) == outletnum &&
            jpatchline_get_box2(l) == b2 && jpatchline_get_inletnum(l) == inletnum)
            return l;
    return nullptr;
}

// The message formed by the atoms after the name.
void send_formed(object *to, long argc, atom *argv)
{
    if (argc < 1 || !to)
        return;
    // A leading symbol is the message and the rest are its arguments. A leading number is itself
    // data: "5" goes out as "int" with one atom, "5 6" as "list" with both. Any other leading type
    // sends nothing.
    switch (atom_gettype(argv)) {
    case ATOM_SYM:
        typedmess(to, atom_getsym(argv), (short)(argc - 1), argv + 1);
        break;
    case ATOM_FLOAT:
        typedmess(to, gensym(argc == 1 ? "float" : "list"), (short)argc, argv);
        break;
    case ATOM_LONG:
        typedmess(to, gensym(argc == 1 ? "int" : "list"), (short)argc, argv);
        break;
    default:
        break;
    }
}

// The second atom is sent to the patcher as a message, with the atoms after it as arguments, and
// the box this creates takes the first atom as its name. For "a toggle 50 60" the message is
// "toggle" with 50 and 60.
void script_new(jpatcher_record *p, bool hidden, long argc, atom *argv)
{
    symbol *name = atom_getsym(argv);
    symbol *P = _sym_pound_P, *newest = _sym_g_kiv_newest_box;
    object *savedP = P->thing;
    const char savedhide = p->hidenewboxes;
    // Cleared first, so that a box found here afterwards was made by this message and isn't left
    // from an earlier one.
    newest->thing = nullptr;
    if (hidden)
        p->hidenewboxes = 1;
    // The symbol is bound to this patcher only while the message runs. Its earlier value and the
    // hide setting are both put back straight after, so later creations don't inherit them.
    P->thing = &p->ob;
    object *made = (object *)typedmess(&p->ob, atom_getsym(argv + 1), (short)(argc - 2), argv + 2);
    P->thing = savedP;
    p->hidenewboxes = savedhide;
    if (!made || made->magic != OBJECT_MAGIC)
        made = newest->thing;
    if (!made)
        return;
    // The result may be the box or the object inside it; both lead to the box, since the name
    // belongs there.
    object *box =
        made->magic == OBJECT_MAGIC ? (jbox_isbox(made) ? made : jbox_fromobject(made)) : nullptr;
    // The name is moved only if the new box really lies in this patcher. Otherwise its present
    // holder keeps it.
    if (box && jbox_get_patcher(box) == &p->ob)
        force_name(&p->ob, box, name);
    else
        error("instantiating object via scripting: name=%s", name->name);
}

void script_newdefault(jpatcher_record *p, bool hidden, long argc, atom *argv)
{
    long rest = 0;
    bool position = false;
    // Both coordinates must be of one type. With an integer and a float neither list fits, and
    // "ss" fails too because a number follows the name, so nothing is made. Here rest counts the
    // atoms before the box text: 3 with a position, 1 without.
    if (fits("siis", argc, argv) || fits("sffs", argc, argv)) {
        position = true;
        rest = 3;
    } else if (fits("ss", argc, argv)) {
        rest = 1;
    } else {
        return;
    }
    std::string text = "@kivclass newobj @varname " + std::string(atom_getsym(argv)->name) +
                       " @hidden " + (hidden ? "1" : "0");
    if (position) {
        char buf[128];
        std::snprintf(buf, sizeof buf, " @patching_position %f %f", atom_getfloat(argv + 1),
                      atom_getfloat(argv + 2));
        text += buf;
    }
    const size_t kLimit = 4096;
    if (argc > rest && text.size() < kLimit - 2) {
        std::string body = text_of(argc - rest, argv + rest);
        text += " @text \"";
        // Quotes and backslashes are escaped, so the text stays one value
        // whatever it holds.
        for (char ch : body) {
            // An escape and its character are counted together, so a cut can't leave a lone
            // backslash before the closing quote. At 4092 characters a letter still fits (4092 + 1
            // + 2 = 4095), while a quote (4096) ends the copy.
            size_t need = (ch == '"' || ch == '\\') ? 2 : 1;
            if (text.size() + need + 2 > kLimit - 1)
                break;
            if (need == 2)
                text += '\\';
            text += ch;
        }
        text += "\"";
    }
    // The text goes in as an argument and not as the format, so percent signs in it are taken
    // literally.
    newobject_sprintf(&p->ob, "%s", text.c_str());
}

void script_connect(jpatcher_record *p, bool hidden, long argc, atom *argv, bool colour)
{
    // The arguments are source name, outlet, destination name and inlet, with both indices counted
    // from 0.
    object *src = named(&p->ob, argv), *dst = named(&p->ob, argv + 2);
    long outletnum = (long)atom_getlong(argv + 1), inletnum = (long)atom_getlong(argv + 3);
    if (!src || !dst)
        return;
    // An existing cord is left alone without a message, so repeating a connect doesn't double it.
    if (find_line(&p->ob, src, outletnum, dst, inletnum))
        return;
    // Negative indices are refused before the boxes are asked. The check takes the destination box
    // first, unlike the connect calls below, and only an answer of 1 permits the cord.
    if (outletnum < 0 || inletnum < 0 ||
        jbox_outletcanconnecttoinlet(dst, src, outletnum, inletnum) != 1) {
        post("script connect: can't make connection (%s %ld -> %s %ld)", atom_getsym(argv)->name,
             outletnum, atom_getsym(argv + 2)->name, inletnum);
        return;
    }
    // The hidden prefix takes effect only in the plain form; the colour form makes an ordinary
    // cord.
    long r = (!colour && hidden) ? jpatcher_hiddenconnect(&p->ob, src, outletnum, dst, inletnum)
                                 : jpatcher_connect(&p->ob, src, outletnum, dst, inletnum);
    if (r != 0)
        return;
    (void)argc;
    // The outlet is told only once the cord exists; "disconnect" does the same after removing one.
    if (void *o = jbox_getoutlet(src, outletnum))
        outlet_notify((outlet *)o);
    else if (!colour)
        error("script connect: NULL outlet returned");
}

// Makes the new box by message, saves it as a dictionary, frees both boxes, then builds the final
// box from that dictionary under the old identity. All that is needed from the old box must be
// read before it is freed.
void script_replace(jpatcher_record *p, long argc, atom *argv)
{
    object *old = named(&p->ob, argv);
    if (!old)
        return;
    symbol *newest = _sym_g_kiv_newest_box;
    newest->thing = nullptr;
    symbol *P = _sym_pound_P;
    object *savedP = P->thing;
    P->thing = &p->ob;
    atom rv{};
    object_method_typed(&p->ob, atom_getsym(argv + 1), argc - 2, argv + 2, &rv);
    P->thing = savedP;
    // The method's own result is preferred; the box noted during the call serves when it returned
    // no object.
    object *made = atom_gettype(&rv) == ATOM_OBJ ? (object *)atom_getobj(&rv) : newest->thing;
    if (made && made->magic == OBJECT_MAGIC && !jbox_isbox(made))
        made = jbox_fromobject(made);
    // Without a different box in this patcher the command ends here, before anything of the old
    // box has been touched.
    if (!made || made == old || jbox_get_patcher(made) != &p->ob)
        return;
    // The new box's dictionary takes the old box's id, position and cords.
    t_dictionary *inner = dictionary_new();
    object_method(made, _sym_appendtodictionary, inner);
    symbol *id = jbox_get_id(old), *name = jbox_get_varname(old);
    // The position comes from the old box and the size from the new one. An old box at 100, 50
    // sized 60 by 20 and a new one sized 80 by 22 give 100, 50, 80, 22.
    t_rect was{}, now{};
    jbox_getrect(old, _sym_patching_rect, &was);
    jbox_getrect(made, _sym_patching_rect, &now);
    // The cords are saved as dictionaries while the old box still stands. Each goes to the front,
    // so they are rebuilt in the reverse of the order in which they were listed.
    std::vector<t_dictionary *> cords;
    for (object *l = jpatcher_get_firstline(&p->ob); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box1(l) == old || jpatchline_get_box2(l) == old) {
            t_dictionary *d = dictionary_new();
            jpatchline_appendtodictionary(l, d);
            cords.insert(cords.begin(), d);
        }
    // The neighbour in box order is noted before the old box goes. Its id is passed as
    // "orderbefore", so the replacement takes the same place; with no neighbour the key is left
    // out.
    object *before = jbox_get_nextobject(old);
    // This box served only to fill the dictionary. It has to go before the final one is made, or
    // the patcher would hold both.
    jedit_freebox(&p->ob, made);
    jbox_set_varname(old, _sym_nothing);
    jedit_freebox(&p->ob, old);
    // The entries of the temporary box are removed before the old box's values are added. If the
    // old box had no name, the replacement gets none either.
    dictionary_deleteentry(inner, _sym_id);
    dictionary_appendsym(inner, _sym_id, id);
    dictionary_deleteentry(inner, _sym_varname);
    if (name && name->name[0])
        dictionary_appendsym(inner, _sym_varname, name);
    atom r4[4];
    atom_setfloat(r4, was.x);
    atom_setfloat(r4 + 1, was.y);
    atom_setfloat(r4 + 2, now.width);
    atom_setfloat(r4 + 3, now.height);
    dictionary_deleteentry(inner, _sym_patching_rect);
    dictionary_appendatoms(inner, _sym_patching_rect, 4, r4);
    if (before && jbox_get_id(before))
        dictionary_appendsym(inner, _sym_orderbefore, jbox_get_id(before));
    // The box description is wrapped under the "box" key for the newobject call. Freeing the outer
    // dictionary afterwards also disposes of the inner one.
    t_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, _sym_box, &inner->ob);
    atom a, result{};
    atom_setobj(&a, outer);
    jpatcher_newobject(&p->ob, _sym_newobject, 1, &a, &result);
    object_free(outer);
    // Runs after the replacement exists under the old id, by which the saved cords can find it
    // again.
    for (t_dictionary *d : cords) {
        atom args[2];
        atom_setobj(args, &p->ob);
        atom_setobj(args + 1, d);
        object_new_typed(_sym_nobox, _sym_jpatchline, 2, args);
        object_free(d);
    }
}

void set_long_attr(object *box, const char *attr, long v)
{
    atom a;
    atom_setlong(&a, v);
    object_attr_setvalueof(box, gensym(attr), 1, &a);
}

}  // namespace

KIV_EXPORT void jpatcher_script(object *patcher, symbol *, long argc, atom *argv)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    bool hidden = false;
    // A leading "hidden" is taken off and the next atom becomes the command, as in "hidden connect
    // a 0 b 0". Commands that don't look at the flag run as usual.
    if (atom_getsym(argv) == _sym_hidden) {
        hidden = true;
        argc--;
        argv++;
        if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
            return;
    }
    const std::string cmd = atom_getsym(argv)->name;
    argc--;
    argv++;
    // Captures the arguments by reference, after the command word has been removed, so the first
    // atom is the box name. Null stands both for ill-fitting atoms and for a name without a box.
    auto box_of = [&](const char *types) -> object * {
        return fits(types, argc, argv) ? named(patcher, argv) : nullptr;
    };
    if (cmd == "new") {
        if (fits("ss", argc, argv))
            script_new(p, hidden, argc, argv);
    } else if (cmd == "newobject") {
        if (fits("s", argc, argv))
            newobject_fromboxtext(patcher, text_of(argc, argv).c_str());
    } else if (cmd == "newdefault") {
        script_newdefault(p, hidden, argc, argv);
    } else if (cmd == "class" || cmd == "nth") {
        const bool nth = cmd == "nth";
        if (!fits(nth ? "ssi" : "ss", argc, argv))
            return;
        symbol *cls = atom_getsym(argv + 1);
        // For "class a metro 500" this is "metro 500", compared with the box's whole text. A box
        // without text is compared by its class name alone.
        const std::string want = text_of(argc - 1, argv + 1);
        // Counts from 1 over the boxes of that class: with 2, the first match lowers it to 1 and
        // the second to 0, which is the one named. Zero or a negative number matches no box.
        long n = nth ? (long)atom_getlong(argv + 2) : 0;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
            object *o = jbox_get_object(b);
            // A box with no separate object inside is judged by its own class.
            if (object_classname(o ? o : b) != cls)
                continue;
            if (!nth) {
                const char *t = jbox_get_text(b);
                if ((t && *t ? std::string(t) : std::string(cls->name)) != want)
                    continue;
            } else if (--n != 0) {
                continue;
            }
            force_name(patcher, b, atom_getsym(argv));
            return;
        }
    } else if (cmd == "connect") {
        if (fits("sisi", argc, argv))
            script_connect(p, hidden, argc, argv, false);
    } else if (cmd == "connectcolor") {
        if (fits("sisii", argc, argv))
            script_connect(p, hidden, argc, argv, true);
    } else if (cmd == "disconnect") {
        if (!fits("sisi", argc, argv))
            return;
        object *src = named(patcher, argv), *dst = named(patcher, argv + 2);
        long outletnum = (long)atom_getlong(argv + 1);
        // Any result but 0 is reported and ends the command, so the outlet is notified only of a
        // cord that was really removed.
        if (jpatcher_disconnect(patcher, src, outletnum, dst, (long)atom_getlong(argv + 3)) != 0) {
            error("script disconnect: connection not found");
            return;
        }
        if (void *o = jbox_getoutlet(src, outletnum))
            outlet_notify((outlet *)o);
    } else if (cmd == "delete") {
        if (object *b = box_of("s")) {
            // The name is taken off first, so it is free again before the box is torn down.
            jbox_set_varname(b, _sym_nothing);
            jedit_freebox(patcher, b);
        }
    } else if (cmd == "send" || cmd == "sendbox") {
        if (object *b = box_of("s")) {
            // "send" addresses the object in the box, or the box itself if it holds none;
            // "sendbox" addresses the box in either case.
            object *o = cmd == "send" ? jbox_get_object(b) : nullptr;
            send_formed(o ? o : b, argc - 1, argv + 1);
        }
    } else if (cmd == "move" || cmd == "offset" || cmd == "size") {
        object *b = box_of("sii");
        t_rect r{};
        if (!b || jbox_getrect(b, _sym_patching_rect, &r) != 0)
            return;
        // For a box at 100, 50, "offset" with 10 and -5 gives 110, 45, while "move" would put it
        // at 10, -5. "size" changes only width and height.
        double a = (double)atom_getlong(argv + 1), c = (double)atom_getlong(argv + 2);
        if (cmd == "move")
            r.x = a, r.y = c;
        else if (cmd == "offset")
            r.x += a, r.y += c;
        else
            r.width = a, r.height = c;
        jbox_setrect(b, _sym_patching_rect, r.x, r.y, r.width, r.height);
    } else if (cmd == "offsetfrom") {
        object *b = box_of("ssiii");
        object *ref = b ? named(patcher, argv + 1) : nullptr;
        t_rect r{}, R{};
        if (!ref || jbox_getrect(b, _sym_patching_rect, &r) != 0 ||
            jbox_getrect(ref, _sym_patching_rect, &R) != 0)
            return;
        double dx = (double)atom_getlong(argv + 3), dy = (double)atom_getlong(argv + 4);
        // Zero measures from the reference box's top left corner, any other value from its bottom
        // right. With a reference at 100, 50 sized 60 by 20 and offsets 10 and 5, the box lands at
        // 110, 55 or at 170, 75.
        if (atom_getlong(argv + 2) == 0)
            r.x = R.x + dx, r.y = R.y + dy;
        else
            r.x = R.x + R.width + dx, r.y = R.y + R.height + dy;
        jbox_setrect(b, _sym_patching_rect, r.x, r.y, r.width, r.height);
    } else if (cmd == "hide" || cmd == "show") {
        if (object *b = box_of("s"))
            set_long_attr(b, "hidden", cmd == "hide");
    } else if (cmd == "ignoreclick" || cmd == "respondtoclick") {
        if (object *b = box_of("s"))
            set_long_attr(b, "ignoreclick", cmd == "ignoreclick");
    } else if (cmd == "bringtofront") {
        if (object *b = box_of("s"))
            jbox_bringtofront(b);
    } else if (cmd == "sendtoback") {
        if (object *b = box_of("s"))
            jbox_sendtoback(b);
    } else if (cmd == "background") {
        if (object *b = box_of("si"))
            jbox_set_background(b, atom_getlong(argv + 1) != 0);
    } else if (cmd == "replace") {
        if (fits("ss", argc, argv))
            script_replace(p, argc, argv);
    }
}

void jpatcher_addeditmethods(kivclass *c)
{
    // Registered with ATOM_GIMME so that the atoms arrive unconverted, which the exact type checks
    // in fits depend on.
    class_addmethod(c, as_method(jpatcher_script), "script", ATOM_GIMME, 0);
    jedit_addnotifymethods(c);
    jpatcher_addrecoverymessages(c);
}
