// The object box "newobj": the box a user types a class name and arguments
// into. Its text makes the object it holds (the first word names the class
// in the patcher's name space); "p" or "patcher" makes an embedded
// sub-patcher from the box's "patcher" entry; text that makes nothing leaves
// a "jbogus" placeholder whose inlets and outlets grow to fit the cords, so
// the box, its cords and its file survive a missing class. The box shows the
// held object's inlets and outlets as its own and frees it with itself.
// Main thread only: "#B" and the box-binding flag are process-wide.

#include "jpatcherlib/document/newobj.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_services.h"

#include "jpatcherlib/document/bpatcher.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/files.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/atombuf.h"
#include "kiv/atomtext.h"
#include "kiv/jpatcher_views.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/classreg.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fontinfo.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "kiv/inlet.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "kiv/textfield.h"
#include "kiv/sysmem.h"
#include "kiv/tokenizer.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

struct t_jnewobj {
    t_jbox box;
    // The first word of the box text when it is a symbol: the words are read
    // again from the text when they are needed, so the box keeps no copy.
    symbol *first;
    // The colour the box is filled with, white unless the box or its style
    // says otherwise.
    t_jrgba bgcolor;
};

// An empty box: a placeholder with one inlet and one outlet.
bool is_empty(const t_jnewobj *x) { return (x->box.b_boxstate & JBOX_STATE_EMPTY) != 0; }

kivclass *g_newobj_class = nullptr;
kivclass *g_jbogus_class = nullptr;

// A class whose objects take new box text without being made again.
constexpr uint64_t kClassTakesNewText = 0x80000;

// More than any real object has; a cord asking for more is refused.
constexpr long kMaxLets = 4096;

struct Syms {
    symbol *boxkey = gensym("###box###");
    symbol *classnamespace = gensym("classnamespace");
};

const Syms &syms()
{
    static const Syms s;
    return s;
}

t_jnewobj *newobj_cast(object *x)
{
    return x && g_newobj_class && object_class(x) == g_newobj_class ? (t_jnewobj *)x : nullptr;
}

// ---- The placeholder object ----

void *jbogus_new(symbol *, long, atom *) { return object_alloc(g_jbogus_class); }
void jbogus_nothing(object *, ...) {}

object *make_placeholder() { return (object *)object_alloc(g_jbogus_class); }

// ---- Making the held object ----

symbol *box_namespace(t_jnewobj *x)
{
    symbol *ns = nullptr;
    // A patcher's attribute reads its field: read directly, as every box
    // of a patcher asks for it while it is made.
    if (jpatcher_record *p = jpatcher_cast(x->box.b_patcher))
        ns = p->classnamespace;
    else if (x->box.b_patcher)
        ns = object_attr_getsym(x->box.b_patcher, syms().classnamespace);
    return ns && *ns->name ? ns : _sym_box;
}

// Reads the box text into the box's words with the object-box options, so a
// comma or a semicolon is an ordinary character ("expr pow($f1, 2)" keeps
// its commas for the expression); only the old rule set, which ignores the
// options, still makes separators of them.
using Words = std::vector<atom>;

Words parse_box_text(t_jnewobj *x, const char *text)
{
    Words out;
    if (text && *text) {
        t_atombuf *words = nullptr;
        char *cursor = const_cast<char *>(text);
        atombuf_text_flags(&words, &cursor, (long)strlen(text),
                           READATOM_COMMA_PLAIN | READATOM_SEMI_PLAIN);
        if (words && words->count > 0)
            out.assign(words->atoms, words->atoms + words->count);
        atombuf_free(words);
    }
    x->first = !out.empty() && atom_gettype(&out[0]) == ATOM_SYM ? atom_getsym(&out[0]) : nullptr;
    return out;
}

bool text_has_separator(const Words &words)
{
    for (const atom &a : words)
        if (atom_gettype(&a) == ATOM_SEMI || atom_gettype(&a) == ATOM_COMMA)
            return true;
    return false;
}

// Words "#0" to "#9" of the text stand for the document arguments of the
// patcher being loaded (an abstraction's box words); the box keeps its text
// as typed.
void replace_document_arguments(std::span<atom> words)
{
    atom *v = nullptr;
    const long n = loader_documentarguments(&v);
    for (atom &a : words) {
        const char *t = atom_gettype(&a) == ATOM_SYM ? atom_getsym(&a)->name : "";
        if (t[0] == '#' && t[1] >= '0' && t[1] <= '9' && !t[2] && t[1] - '0' < n)
            a = v[t[1] - '0'];
    }
}

// An abstraction: a patcher document on the search path named like the
// class, loaded inside the current load (its loadbang waits for the outer
// one) with the box's words as its arguments and the box as its box. Null
// when no such document exists or it does not load; a document that names
// itself is refused by the loader, and an instance past the load's bound
// by the bound.
object *load_abstraction(t_jnewobj *x, symbol *name, Words &words)
{
    char filename[2048];
    snprintf(filename, sizeof filename, "%s", name->name);
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_DOCUMENTS, &count);
    short path = 0;
    t_fourcc type = 0;
    t_fourcc chosen_type = 0;
    short chosen_path = 0;
    const bool chosen = loader_takepath(&chosen_type, &chosen_path);
    if (locatefile_extended(filename, &path, &type, types, count) != 0)
        return nullptr;
    if (!loadlimit_takeinstance())
        return nullptr;
    if (chosen) {
        path = chosen_path;
        type = chosen_type ? chosen_type : type;
    }
    object *saved_box = _sym_pound_B->thing;
    _sym_pound_B->thing = &x->box.b_ob;
    const long argc = std::min<long>((long)words.size() - 1, 32767);
    object *made = intload(filename, path, 0, (short)argc, words.data() + 1, 0);
    _sym_pound_B->thing = saved_box;
    if (made && object_classname(made) != _sym_jpatcher) {
        object_free(made);
        made = nullptr;
    }
    if (made)
        object_method(made, gensym("setclass"));
    return made;
}

// The object the text names, or null (the missing class is reported on the
// box). An object that turns out to be a box cannot be held: it is freed and
// the box keeps a placeholder, which bounds the retry at none. `found` is
// the class the name was found to be just before, or null to look it up.
object *make_from_text(t_jnewobj *x, symbol *ns, Words &words, kivclass *found)
{
    symbol *name = x->first;
    if (!name) {
        object_error(&x->box.b_ob, "%s", str_tr("object box text must start with a class name"));
        return nullptr;
    }
    kivclass *c = found ? found : class_findbyname_casefree(ns, name);
    if (!c) {
        if (object *abstraction = load_abstraction(x, name, words))
            return abstraction;
        // Past the bound of this load, which has said so once.
        if (loadlimit_refused())
            return nullptr;
        object_error(&x->box.b_ob, "%s: %s", name->name, str_tr("No such object"));
        return nullptr;
    }
    if (class_is_ui(c)) {
        // Reached only when the name changed its class under us: treated
        // as missing, so the substitution is never retried.
        object_error(&x->box.b_ob, "%s: %s", name->name, str_tr("No such object"));
        return nullptr;
    }
    // The words after the class name are the arguments, put in their place:
    // the box reads its words no more once its object is made.
    std::span<atom> args(words.begin() + 1, words.end());
    replace_document_arguments(args);
    g_kiv_newest = nullptr;
    object_newboxpending_set();
    object *made = (object *)object_new_ofclass(c, (long)args.size(), args.data());
    if (made && jbox_isbox(made)) {
        object_free(made);
        made = nullptr;
    }
    return made;
}

// A sub-patcher from the box's "patcher" entry (or a new one), holding the
// box as the patcher's box while it is made.
object *make_subpatcher(t_jnewobj *x, t_dictionary *d)
{
    object *inner = nullptr;
    bool made_here = false;
    t_dictionary *pd = nullptr;
    if (dictionary_getdictionary(d, _sym_patcher, &inner) == 0 && inner) {
        pd = (t_dictionary *)inner;
        long n = 0;
        atom *v = nullptr;
        if (x->box.b_patcher &&
            object_attr_getvalueof(x->box.b_patcher, _sym_arguments, &n, &v) == 0 && n > 0) {
            dictionary_deleteentry(pd, _sym_arguments);
            dictionary_appendatoms(pd, _sym_arguments, n, v);
        }
        if (v)
            sysmem_freeptr(v);
        dictionary_deleteentry(pd, _sym_vol);
        dictionary_appendlong(pd, _sym_vol, 0);
    } else {
        pd = dictionary_new();
        made_here = true;
    }
    object *saved_box = _sym_pound_B->thing;
    _sym_pound_B->thing = &x->box.b_ob;
    atom a;
    atom_setobj(&a, pd);
    object *sub = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 1, &a);
    _sym_pound_B->thing = saved_box;
    dictionary_deleteentry(pd, _sym_arguments);
    if (made_here)
        object_free(pd);
    return sub;
}

// Old-kind objects rebuild themselves from "save" messages. Only the
// load-time receivers "#N", "#B" and "#P" may be sent to; a message naming any
// other receiver is refused, so a document cannot reach global receivers.
void eval_save(t_jnewobj *x, t_dictionary *d)
{
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(d, _sym_save, &n, &v) != 0 || n <= 0)
        return;
    long start = 0;
    for (long i = 0; i <= n; i++) {
        if (i < n && atom_gettype(v + i) != ATOM_SEMI)
            continue;
        long len = i - start;
        if (len >= 2 && atom_gettype(v + start) == ATOM_SYM &&
            atom_gettype(v + start + 1) == ATOM_SYM) {
            symbol *to = atom_getsym(v + start);
            if (to != _sym_pound_N && to != _sym_pound_B && to != _sym_pound_P) {
                object_error(&x->box.b_ob, "%s: %s", to->name,
                             str_tr("document messages may only reach #N, #B and #P"));
            } else if (object *target = to == _sym_pound_B ? &x->box.b_ob : to->thing) {
                typedmess(target, atom_getsym(v + start + 1), (short)(len - 2), v + start + 2);
            }
        }
        start = i + 1;
    }
}

void apply_saved_attributes(object *held, t_dictionary *d)
{
    object *inner = nullptr;
    if (dictionary_getdictionary(d, _sym_saved_object_attributes, &inner) != 0 || !inner)
        return;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered((t_dictionary *)inner, &count, &keys);
    for (long i = 0; i < count; i++) {
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms((t_dictionary *)inner, keys[i], &n, &v) == 0)
            object_attr_setvalueof(held, keys[i], n, v);
    }
    if (keys)
        dictionary_freekeys((t_dictionary *)inner, count, keys);
}

// The class the text's first word names in the name space, or null.
kivclass *first_word_class(t_jnewobj *x, symbol *ns)
{
    return x->first ? class_findbyname_casefree(ns, x->first) : nullptr;
}

// Text naming a user-interface class makes a box of that class in the
// object box's place: the words in attribute form ("@name value ...") set
// its attributes, and the box's position, id, name and visibility carry
// over. The object box is freed; the box the patcher made is the answer.
object *substitute_ui_box(t_jnewobj *x, t_dictionary *boxd, Words &words)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_kivclass, x->first);
    if (words.size() > 1)
        attr_args_dictionary(d, (short)std::min<long>((long)words.size() - 1, 32767),
                             words.data() + 1);
    for (const char *key : {"patching", "presentation"}) {
        const std::string position = std::string(key) + "_position";
        const std::string rect = std::string(key) + "_rect";
        if (dictionary_hasentry(d, gensym(position.c_str())) ||
            dictionary_hasentry(d, gensym(rect.c_str())))
            continue;
        long n = 0;
        atom *v = nullptr;
        if ((dictionary_getatoms(boxd, gensym(position.c_str()), &n, &v) == 0 ||
             dictionary_getatoms(boxd, gensym(rect.c_str()), &n, &v) == 0) &&
            n >= 2)
            dictionary_appendatoms(d, gensym(position.c_str()), 2, v);
    }
    for (const char *key : {"id", "varname", "orderbefore"}) {
        symbol *v = nullptr;
        if (!dictionary_hasentry(d, gensym(key)) && dictionary_getsym(boxd, gensym(key), &v) == 0 &&
            v)
            dictionary_appendsym(d, gensym(key), v);
    }
    for (const char *key : {"hidden", "orderfront", "presentation"}) {
        int64_t v = 0;
        if (!dictionary_hasentry(d, gensym(key)) && dictionary_getlong(boxd, gensym(key), &v) == 0)
            dictionary_appendlong(d, gensym(key), v);
    }
    if (const char *text = jbox_get_text(&x->box.b_ob);
        text && !dictionary_hasentry(d, gensym("boxtext")))
        dictionary_appendstring(d, gensym("boxtext"), text);
    object *patcher = x->box.b_patcher;
    object_free(&x->box.b_ob);
    object *made = nullptr;
    if (patcher) {
        atom a, rv{};
        atom_setobj(&a, d);
        if (object_method_typed(patcher, _sym_newobject, 1, &a, &rv) == 0 &&
            atom_gettype(&rv) == ATOM_OBJ)
            made = (object *)atom_getobj(&rv);
    }
    object_free(d);
    return made;
}

void *jnewobj_new(symbol *, long argc, atom *argv)
{
    t_dictionary *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    t_jnewobj *x = (t_jnewobj *)object_alloc(g_newobj_class);
    if (!x)
        return nullptr;
    x->bgcolor = {1., 1., 1., 1.};
    object *saved_box = _sym_pound_B->thing;
    _sym_pound_B->thing = &x->box.b_ob;
    jbox_new(&x->box,
             JBOX_NODRAWBOX | JBOX_TEXTFIELD | JBOX_BINBUF | JBOX_DRAWIOLOCKED |
                 JBOX_DRAWBACKGROUND,
             argc, argv);
    Words words = parse_box_text(x, jbox_get_text(&x->box.b_ob));

    int64_t noeval = 0;
    dictionary_getlong(d, _sym_noeval, &noeval);
    symbol *ns = box_namespace(x);
    // The class is looked up once: to see whether it is a user-interface
    // class, and to make the object.
    kivclass *named = nullptr;
    const bool saved = dictionary_hasentry(d, _sym_save);
    if (!saved && !noeval)
        named = first_word_class(x, ns);
    if (named && class_is_ui(named)) {
        _sym_pound_B->thing = saved_box;
        return substitute_ui_box(x, d, words);
    }
    object *held = nullptr;
    if (jnewobj_containspatcher(&x->box.b_ob) && ns == _sym_box) {
        held = make_subpatcher(x, d);
    } else if (saved) {
        g_kiv_newest = nullptr;
        eval_save(x, d);
        held = g_kiv_newest;
    } else if (text_has_separator(words)) {
        object_error(&x->box.b_ob, "%s", str_tr("object box has comma or semicolon"));
    } else if (!noeval && !words.empty()) {
        held = make_from_text(x, ns, words, named);
    } else {
        x->box.b_boxstate |= JBOX_STATE_EMPTY;
    }
    if (!held) {
        held = make_placeholder();
        x->box.b_bogus = is_empty(x) ? 0 : 1;
    }
    x->box.b_object = held;
    g_kiv_newest = nullptr;
    // An object that can be taken into a box (a patcher) is told which
    // one holds it, so its inlet and outlet boxes join this box.
    if (held && zgetfn(held, _sym_imbed))
        object_method(held, _sym_imbed, &x->box.b_ob);
    if (held) {
        object *owner = nullptr;
        if (object_obex_lookup(held, _sym_pound_B, &owner) != 0 || owner != &x->box.b_ob) {
            object_obex_chuck(held, _sym_pound_B);
            object_obex_storeflags(held, _sym_pound_B, &x->box.b_ob, CONTAINER_FLAG_REFERENCE);
        }
        if (is_empty(x)) {
            inlet_append(held, held, nullptr, nullptr);
            outlet_append(held, nullptr, nullptr);
        }
        if (!x->box.b_bogus && !is_empty(x))
            apply_saved_attributes(held, d);
    }
    _sym_pound_B->thing = saved_box;
    jbox_ready(&x->box);
    return x;
}

// An object box is typed into while the patcher is unlocked; Return ends
// the typing, and a click selects the box rather than the text.
void jnewobj_fieldsetup(t_textfield *tf)
{
    object_attr_setchar(tf, gensym("editwhenunlocked"), 1);
    textfield_set_autofixwidth(tf, 1);
    textfield_set_editonclick(tf, 0);
    textfield_set_wantsreturn(tf, 0);
}

void jnewobj_free(t_jnewobj *x)
{
    jpatcher_freeconnectedlines(x->box.b_patcher, &x->box.b_ob);  // while the object's ends exist
    object *held = x->box.b_object;
    x->box.b_object = nullptr;
    if (held && held != &x->box.b_ob)
        object_free(held);
    jbox_free(&x->box);
}

// Re-typing: after the user edited the text, the held object keeps it when
// its class takes new text (class flag 0x80000 and the same first word) or
// when a sub-patcher gets a new name; otherwise the patcher is asked to
// replace the box by one made from the new text, keeping the box's place
// and its non-default look.
void jnewobj_enter(t_jnewobj *x)
{
    object *field = (object *)jbox_textfield(&x->box);
    if (!field) {
        error("jnewobj_enter: no textfield!");
        return;
    }
    char *text = nullptr;
    object_method(field, _sym_gettextptr, &text, nullptr);
    if (!text) {
        error("jnewobj_enter: textPtr is NULL!");
        return;
    }
    object *held = x->box.b_object;
    if (!*text && (!held || held == &x->box.b_ob))
        return;
    std::string word(text, strnlen(text, 1023));
    word = word.substr(0, word.find_first_of(" \t\r\n"));
    const bool subpatcher_word = word == "p" || word == "patcher";
    kivclass *ui =
        subpatcher_word ? nullptr : class_findbyname_casefree(_sym_box, gensym(word.c_str()));
    if (ui && !class_is_ui(ui))
        ui = nullptr;
    const bool takes_text = held && !x->box.b_bogus && !is_empty(x) &&
                            (object_class(held)->flags & kClassTakesNewText) &&
                            object_classname(held) == gensym(word.c_str());
    if (takes_text || (subpatcher_word && jnewobj_containspatcher(&x->box.b_ob))) {
        Words words = parse_box_text(x, text);
        if (x->first && object_getmethod(held, x->first))
            typedmess(held, x->first, (short)std::min<long>((long)words.size() - 1, 32767),
                      words.data() + 1);
        return;
    }
    object *patcher = x->box.b_patcher;
    if (!patcher)
        return;
    t_dictionary *box = dictionary_new();
    dictionary_appendsym(box, _sym_kivclass, _sym_newobj);
    if (!ui) {
        t_dictionary *mine = dictionary_new();
        jbox_appendtodictionary(&x->box, mine);
        for (const char *key : {"patching_rect", "presentation_rect"}) {
            long n = 0;
            atom *v = nullptr;
            if (dictionary_getatoms(mine, gensym(key), &n, &v) == 0)
                dictionary_appendatoms(box, gensym(key), n, v);
        }
        dictionary_appendlong(box, _sym_linecount, -1);
        dictionary_appendlong(box, _sym_presentation_linecount, -1);
        for (const char *key : {"fontname", "fontsize", "fontface", "textjustification", "color",
                                "bgcolor", "textcolor", "background", "hidden", "ignoreclick",
                                "varname", "annotation", "hint"}) {
            long n = 0;
            atom *v = nullptr;
            const bool always =
                !strcmp(key, "background") || !strcmp(key, "hidden") || !strcmp(key, "ignoreclick");
            if (dictionary_getatoms(mine, gensym(key), &n, &v) == 0 && n > 0 &&
                (always || !jbox_isdefaultattribute(&x->box.b_ob, gensym(key))))
                dictionary_appendatoms(box, gensym(key), n, v);
        }
        object_free(mine);
    }
    dictionary_appendstring(box, _sym_text, text);
    t_dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, _sym_box, (object *)box);
    t_dictionary *outer = dictionary_new();
    atom a;
    atom_setobj(&a, wrapper);
    dictionary_appendatoms(outer, _sym_boxes, 1, &a);
    atom args[2];
    atom_setobj(args, outer);
    atom_setobj(args + 1, &x->box.b_ob);
    if (object_getmethod(patcher, _sym_replace))
        object_method_typed(patcher, _sym_replace, 2, args, nullptr);
    object_free(outer);
}

// The box's dictionary, then what the held object adds to it: a sub-patcher
// its "patcher" entry, an embedding "dict" its "data". An abstraction is
// read from its own file again, so it adds nothing.
long jnewobj_appendtodictionary(t_jnewobj *x, t_dictionary *d)
{
    long r = jbox_appendtodictionary(&x->box, d);
    object *held = x->box.b_object;
    if (!held || held == &x->box.b_ob || x->box.b_bogus || is_empty(x))
        return r;
    if (object_classname(held) == _sym_jpatcher && !jnewobj_containspatcher(&x->box.b_ob))
        return r;
    if (zgetfn(held, _sym_appendtodictionary))
        object_method(held, _sym_appendtodictionary, d);
    // What the held object saves of its own (parameter mode, for one)
    // comes back through the same entry when the box is read.
    jbox_appendobjectattributes(held, d, _sym_saved_object_attributes);
    return r;
}

object *jnewobj_subpatcher(t_jnewobj *x, long index, void *)
{
    object *held = x->box.b_object;
    return index == 0 && held && object_classname(held) == _sym_jpatcher ? held : nullptr;
}

// The name shown in console rows: a placeholder's first word, otherwise the
// held object's class; none leaves the box's own class name.
void jnewobj_postname(t_jnewobj *x, symbol **out)
{
    if (!out)
        return;
    if (x->box.b_bogus)
        *out = x->first ? x->first : _sym_nothing;
    else if (x->box.b_object && !is_empty(x))
        *out = object_classname(x->box.b_object);
}

}  // namespace

object *jnewobj_placeholder(object *box)
{
    t_jnewobj *x = newobj_cast(box);
    object *held = x ? x->box.b_object : nullptr;
    return held && object_class(held) == g_jbogus_class ? held : nullptr;
}

void jnewobj_stdargs(t_dictionary *d, long argc, atom *argv)
{
    auto number = [&](long i) -> double {
        if (i >= argc)
            return 0;
        long type = atom_gettype(argv + i);
        return type == ATOM_LONG || type == ATOM_FLOAT ? atom_getfloat(argv + i) : 0;
    };
    atom r[4];
    for (long i = 0; i < 3; i++)
        atom_setfloat(r + i, (float)number(i));
    atom_setfloat(r + 3, 0.0);
    dictionary_appendatoms(d, _sym_patching_rect, 4, r);
    // The font code is an integer; a number past the 64-bit range is none.
    long code_type = argc > 3 ? atom_gettype(argv + 3) : (long)ATOM_NONE;
    int64_t code = code_type == ATOM_LONG || code_type == ATOM_FLOAT ? atom_toint(argv + 3) : 0;
    if (code & 0xffff)
        dictionary_appendfloat(d, _sym_fontsize, fontinfo_getsize(code & 0xffff));
    if (argc > 4) {
        long size = 0;
        char *text = nullptr;
        if (atom_gettext(argc - 4, argv + 4, &size, &text, 0) == 0 && text)
            dictionary_appendstring(d, _sym_text, text);
        sysmem_freeptr(text);
    }
}

long jnewobj_containspatcher(object *box)
{
    t_jnewobj *x = newobj_cast(box);
    if (!x || !x->first)
        return 0;
    return x->first == _sym_p || x->first == _sym_patcher ? 1 : 0;
}

// Grows a placeholder object's inlets or outlets up to the index.
void *jnewobj_growinlet(object *held, long index)
{
    if (index < 0 || index >= kMaxLets)
        return nullptr;
    while (inlet_count_connectable(held) <= index)
        if (!inlet_append(held, held, nullptr, nullptr))
            return nullptr;
    return inlet_nth_connectable(held, index);
}

void *jnewobj_growoutlet(object *held, long index)
{
    if (index < 0 || index >= kMaxLets)
        return nullptr;
    while (outlet_count(held) <= index)
        if (!outlet_append(held, nullptr, nullptr))
            return nullptr;
    return outlet_nth(held, index);
}

// The background colour's setter: the colour, then the box drawn in it.
long jnewobj_setbgcolor(t_jnewobj *x, void *attr, long argc, atom *argv)
{
    const long err = jgraphics_attr_setrgba(x, attr, argc, argv);
    jbox_redraw(&x->box);
    return err;
}

// The box's colours and font follow its style, so that the format palette
// offers them with its style menu.
void styled_attributes(kivclass *c)
{
    t_attr *bg =
        attr_offset_array_new("bgcolor", _sym_float64, 4, 0, nullptr, as_method(jnewobj_setbgcolor),
                              0, (long)offsetof(t_jnewobj, bgcolor));
    if (bg && class_addattr(c, (object *)bg) != 0)
        object_free(bg);
    class_attr_addattr_parse(c, _sym_bgcolor, "save", _sym_long, 0, "1");
    const struct {
        symbol *attr;
        const char *key, *value;
    } tags[] = {
        {_sym_bgcolor, "label", "Background Color"}, {_sym_bgcolor, "style", "rgba"},
        {_sym_bgcolor, "category", "Color"},         {_sym_bgcolor, "preview", "rect_fill"},
        {_sym_textcolor, "style", "rgba"},           {_sym_textcolor, "preview", "text_letter"},
    };
    for (const auto &tag : tags)
        class_attr_addattr_parse(c, tag.attr, tag.key, _sym_symbol, 0, tag.value);
    for (symbol *s : {_sym_bgcolor, _sym_textcolor, _sym_fontname, _sym_fontsize, _sym_fontface,
                      gensym("textjustification")})
        if (g_jpatcher_hooks.class_styleattr)
            g_jpatcher_hooks.class_styleattr(c, s);
}

void jnewobj_initclass(void)
{
    if (g_newobj_class)
        return;
    kivclass *b =
        class_new("jbogus", as_method(jbogus_new), nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    b->noinlet = 1;
    for (const char *m : {"int", "float", "bang", "list", "anything"})
        class_addmethod(b, as_method(jbogus_nothing), m, ATOM_GIMME, 0);
    class_register(_sym_box, b);
    g_jbogus_class = b;

    kivclass *c = class_new("newobj", as_method(jnewobj_new), as_method(jnewobj_free),
                            sizeof(t_jnewobj), nullptr, ATOM_GIMME, 0);
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, JBOX_TEXTFIELD | JBOX_COLOR | JBOX_FIXWIDTH | JBOX_TEXTJUSTIFICATIONATTR |
                          JBOX_BOXVIEW);
    jbox_deferfield(c, jnewobj_fieldsetup);
    styled_attributes(c);
    class_addmethod(c, as_method(jnewobj_appendtodictionary), "appendtodictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(jnewobj_subpatcher), "subpatcher", ATOM_CANT, 0);
    class_addmethod(c, as_method(jnewobj_postname), "postname", ATOM_CANT, 0);
    jpatcher_complete_initclass(c);
    class_addmethod(c, as_method(jnewobj_enter), "enter", 0);
    class_addmethod(c, as_method(jnewobj_enter), "pupdate", 0);
    class_register(_sym_box, c);
    class_alias(c, _sym_newex);
    g_newobj_class = c;
    // Typing "bpatcher" into an object box makes the sub-patcher box.
    bpatcher_initclass();
}
