// Pasting and duplicating through the edit controller: boxes (and the
// cords between them) pasted from a document dictionary, with the
// controller's paste offset, as one undoable step whose redo makes the
// boxes where they ended up. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher.h"
#include "core/internal/files.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/clipboard.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/jpatchline.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace {

// The style a box shows: its own "style", else its object's; null for none.
symbol *style_of(object *box)
{
    // The choice rests on the attribute existing, not on its value: a box that has a style
    // attribute left empty gives null here without its object being asked. A box may hold no
    // object, so x is tested before use.
    object *x = object_attr_get(box, _sym_style) ? box : jbox_get_object(box);
    symbol *name =
        x && object_attr_get(x, _sym_style) ? object_attr_getsym(x, _sym_style) : nullptr;
    return name && name != _sym_nothing ? name : nullptr;
}

// The patcher's local styles that the boxes use, and the local styles those
// are based on, as the array "styles": a paste into another patcher brings
// them along (and renames one whose name is taken there).
void copy_styles(object *patcher, const std::vector<object *> &boxes, t_dictionary *d)
{
    static symbol *const styles_key = gensym("styles"), *const parent_key = gensym("parentstyle");
    std::vector<symbol *> used;
    for (object *box : boxes)
        if (symbol *name = style_of(box))
            used.push_back(name);
    // With no style in use the dictionary gets no "styles" entry at all, as it does further down
    // when the used names match no local style.
    if (used.empty())
        return;
    t_dictionary *local = dictionary_new();
    jpatcher_stylestodictionary(patcher, local);
    long n = 0;
    atom *all = nullptr;
    dictionary_getatoms(local, styles_key, &n, &all);
    std::vector<bool> keep((size_t)std::max(n, 0L));
    // Passes repeat until one adds nothing, because a parent may stand before its child in the
    // array. With styles [B, A], A based on B and only A in use, pass one skips B, keeps A and
    // adds B to used; pass two keeps B; pass three changes nothing and ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (long i = 0; all && i < n; i++) {
            auto *one = (t_dictionary *)atom_getobj(all + i);
            symbol *name = nullptr, *parent = nullptr;
            // Names in used that the patcher has no local style for simply match no entry, so they
            // need no check of their own.
            if (keep[(size_t)i] || !one || dictionary_getsym(one, _sym_name, &name) != 0 ||
                std::find(used.begin(), used.end(), name) == used.end())
                continue;
            // Marking the entry makes later passes skip it. Each style is therefore kept at most
            // once, and the loop ends even if two styles name each other as parent.
            keep[(size_t)i] = grew = true;
            if (dictionary_getsym(one, parent_key, &parent) == 0 && parent &&
                parent != _sym_nothing)
                used.push_back(parent);
        }
    }
    std::vector<atom> kept;
    for (long i = 0; all && i < n; i++)
        if (keep[(size_t)i]) {
            atom a;
            // The entries belong to local, which is freed below, so the result gets clones of its
            // own.
            atom_setobj(&a, dictionary_clone((t_dictionary *)atom_getobj(all + i)));
            kept.push_back(a);
        }
    if (!kept.empty())
        dictionary_appendatoms(d, styles_key, (long)kept.size(), kept.data());
    object_free(local);
}

// {"boxes": [...], "lines": [...]} of the boxes and the cords between them.
t_dictionary *copy_of(object *patcher, const std::vector<object *> &boxes)
{
    std::vector<atom> b, l;
    // Walking the patcher instead of the given list fixes the order of the entries, writes a box
    // listed twice only once, and drops anything listed that is not in this patcher. Callers may
    // hand over an unfiltered list because of this.
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        if (std::find(boxes.begin(), boxes.end(), box) == boxes.end())
            continue;
        // Each entry is wrapped under a key, as {"box": {...}}, and cords likewise as
        // {"patchline": {...}}. The inner dictionary goes into the outer one and is not freed
        // here.
        t_dictionary *inner = dictionary_new(), *outer = dictionary_new();
        object_method(box, _sym_appendtodictionary, inner);
        dictionary_appenddictionary(outer, _sym_box, &inner->ob);
        atom a;
        atom_setobj(&a, outer);
        b.push_back(a);
    }
    for (object *line = jpatcher_get_firstline(patcher); line;
         line = jpatchline_get_nextline(line)) {
        // Both ends must be among the boxes. A cord to a box left behind would have nothing to
        // join to in the pasted copy.
        if (std::find(boxes.begin(), boxes.end(), jpatchline_get_box1(line)) == boxes.end() ||
            std::find(boxes.begin(), boxes.end(), jpatchline_get_box2(line)) == boxes.end())
            continue;
        t_dictionary *inner = dictionary_new(), *outer = dictionary_new();
        jpatchline_appendtodictionary(line, inner);
        dictionary_appenddictionary(outer, _sym_patchline, &inner->ob);
        atom a;
        atom_setobj(&a, outer);
        l.insert(l.begin(), a);  // oldest first, as documents hold them
    }
    // The caller owns the returned dictionary and frees it once the clipboard or the paste is done
    // with it.
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, _sym_boxes, (long)b.size(), b.data());
    dictionary_appendatoms(d, _sym_lines, (long)l.size(), l.data());
    copy_styles(patcher, boxes, d);
    return d;
}

}  // namespace

namespace {

// Runs a paste into the patcher with the controller's paste offset as one
// step named by key, processing and recording the boxes it made.
long paste_with(jpatchercontroller_record *c, const char *key, long flags,
                const std::function<long()> &paste)
{
    // The result is kept for two uses: it is handed back to jedit_close_level, and it decides
    // whether this call records the new boxes.
    const bool opened = jedit_open_level(c, key);
    // A set offsetdisabled means that a caller such as paste_at has already put its own offset on
    // the patcher. It is then neither overwritten here nor cleared below, since the caller does
    // both.
    if (!c->offsetdisabled)
        jpatcher_setoffset(c->patcher, c->pasteoffset[0], c->pasteoffset[1]);
    long result = 0;
    std::vector<object *> made;
    {
        // The log covers the paste alone. Its boxes are copied out before the block ends, so the
        // processing below works on a settled list.
        jedit_boxlog log(c->patcher);
        result = paste();
        made = log.boxes();
    }
    if (!made.empty()) {
        // Processing runs before recording, so that what is recorded for redo is the boxes as
        // processing left them. Swapping the two would record them too early.
        jedit_processnewobjects(c, made, flags);
        // Bit 512 in the flags turns recording off. Bit 4 applies to processing only and is masked
        // out here: flags of 23 process as 23 and record as 19.
        if (opened && !(flags & 512))
            jedit_recordnewboxes(c, made, flags & ~4L);
    }
    jedit_close_level(c, opened);
    if (!c->offsetdisabled)
        jpatcher_setoffset(c->patcher, 0, 0);
    return result;
}

// One "clipboard" object for one message, as the class expects.
struct Clipboard {
    // May be null if the object can't be made, so users of x test it first. The struct owns it,
    // and copying is deleted so that it is freed only once.
    object *x = (object *)object_new(_sym_nobox, _sym_clipboard);
    ~Clipboard()
    {
        if (x)
            object_free(x);
    }
    Clipboard() = default;
    Clipboard(const Clipboard &) = delete;
    Clipboard &operator=(const Clipboard &) = delete;
    // The method hands its bit mask back in a pointer-sized result. Without a clipboard object the
    // mask is 0, which callers see as nothing to paste.
    long types() { return x ? (long)(intptr_t)object_method(x, gensym("datatypes")) : 0; }
    t_dictionary *dictionary()
    {
        t_dictionary *d = nullptr;
        // A non-null result means failure here. The method may have set d even then, so it is
        // freed before null is returned. On success the caller owns d.
        if (!x || object_method(x, _sym_todictionary, &d) != nullptr || !d) {
            if (d)
                object_free(d);
            return nullptr;
        }
        return d;
    }
};

// Runs a paste with the patcher's paste offset at the point and the
// controller's own offset off, both put back afterwards.
long paste_at(jpatchercontroller_record *c, double x, double y, const std::function<long()> &paste)
{
    const long wasdisabled = c->offsetdisabled;
    // Switching off the controller's offset keeps paste_with from replacing the point with
    // pasteoffset. The earlier value is restored below, since a caller may itself be running with
    // the offset off.
    c->offsetdisabled = 1;
    jpatcher_setoffset(c->patcher, x, y);
    long r = paste();
    jpatcher_setoffset(c->patcher, 0, 0);
    c->offsetdisabled = wasdisabled;
    return r;
}

long paste_clipboard(object *controller, long flags)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    Clipboard clip;
    const long types = clip.types();
    // Stays -1 when the clipboard holds neither format or its content can't be fetched. No return
    // stands between loadlimit_begin and loadlimit_end, so the two stay paired.
    long r = -1;
    // Everything one paste makes, abstractions included, counts in one bound.
    loadlimit_begin("paste");
    // The dictionary format wins when the clipboard offers both. The older one is not tried as a
    // fallback if fetching the dictionary then fails.
    if (types & CLIPBOARD_JSONPATCHER) {
        if (t_dictionary *d = clip.dictionary()) {
            r = jpatchercontroller_pastefromdictionary(controller, d, flags);
            object_free(d);
        }
    } else if (types & CLIPBOARD_OLDPATCHER) {
        t_binbuf *b = (t_binbuf *)binbuf_new();
        long header = 0;
        if (b && object_method(clip.x, _sym_tobinbuf, b, &header) == nullptr)
            r = jpatchercontroller_pastefrombinbuf(controller, b, 0, flags);
        if (b)
            object_free(b);
    }
    loadlimit_end();
    return r;
}

}  // namespace

// Keeps the caller's order and any duplicates. A null array or a count of zero or less gives an
// empty list, which callers here turn into -1. The box test comes first, so the patcher is asked
// only of real boxes.
std::vector<object *> jedit_boxesof(jpatchercontroller_record *c, long nboxes, object **boxes)
{
    std::vector<object *> out;
    for (long i = 0; i < nboxes && boxes; i++)
        if (jbox_isbox(boxes[i]) && jbox_get_patcher(boxes[i]) == c->patcher)
            out.push_back(boxes[i]);
    return out;
}

KIV_EXPORT long jpatchercontroller_pastefromdictionary(object *controller, t_dictionary *d,
                                                       long flags)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !jpatcher_cast(c->patcher) || !d)
        return -1;
    // A group ({"group": {"name": ..., "patcher": ...}}) pastes its patcher;
    // its name marks nothing yet.
    object *group = nullptr;
    // d now points inside the caller's dictionary. Ownership does not change, and the caller must
    // keep the outer dictionary alive until the paste returns.
    if (dictionary_getdictionary(d, _sym_group, &group) == 0 && group)
        d = (t_dictionary *)group;
    // The lambda captures locals by reference, which holds because paste_with runs it before
    // returning and does not store it.
    return paste_with(c, "pastefromdictionary", flags,
                      [&] { return jpatcher_pastefromdictionary(c->patcher, d); });
}

KIV_EXPORT long jpatchercontroller_pastefrombinbuf(object *controller, t_binbuf *b, long mode,
                                                   long flags)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !jpatcher_cast(c->patcher) || !b)
        return -1;
    return paste_with(c, "pastefrombinbuf", flags,
                      [&] { return jpatcher_pastefrombinbuf(c->patcher, b, mode); });
}

KIV_EXPORT long jpatchercontroller_copyboxes(object *controller, long nboxes, object **boxes,
                                             long compressed)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    std::vector<object *> set = jedit_boxesof(c, nboxes, boxes);
    if (set.empty())
        return -1;
    // A fresh copy restarts the stagger, so that the first paste lands 15 to the right of and
    // below the originals instead of on top of them.
    c->pasteoffset[0] = c->pasteoffset[1] = 15;
    t_dictionary *d = copy_of(c->patcher, set);
    jpatcher_appendappversiontodictionary(d);
    Clipboard clip;
    long r = -1;
    // The result is read as a number, and jpatchercontroller_cutboxes takes 0 as success. d is
    // still freed here after the call.
    if (clip.x)
        r = (long)(intptr_t)object_method(
            clip.x, gensym(compressed ? "fromdictionary_compress" : "fromdictionary"), d,
            (void *)(intptr_t)1);
    object_free(d);
    return r;
}

KIV_EXPORT long jpatchercontroller_cutboxes(object *controller, long nboxes, object **boxes)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    std::vector<object *> set = jedit_boxesof(c, nboxes, boxes);
    if (set.empty())
        return -1;
    long r = jpatchercontroller_copyboxes(controller, (long)set.size(), set.data(), 0);
    // Boxes are removed only after the copy succeeded. Otherwise the cut stops here with the
    // patcher unchanged, and the boxes are not lost.
    if (r != 0)
        return r;
    // Has to follow the copy, which set the offset to 15. At 0 the first paste after a cut puts
    // the boxes back where they were.
    c->pasteoffset[0] = c->pasteoffset[1] = 0;
    const bool opened = jedit_open_level(c, "cut");
    r = jpatchercontroller_removeobjects(controller, (long)set.size(), set.data());
    jedit_close_level(c, opened);
    return r;
}

KIV_EXPORT long jpatchercontroller_paste(object *controller)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    const bool opened = jedit_open_level(c, "paste");
    long r = paste_clipboard(controller, 83);
    jedit_close_level(c, opened);
    // Each paste moves the next one on: after a copy the offsets run 15, 30, 45, and after a cut
    // 0, 15, 30. The step is taken after the paste has used the current value, and whatever its
    // result was.
    c->pasteoffset[0] += 15;
    c->pasteoffset[1] += 15;
    return r;
}

KIV_EXPORT long jpatchercontroller_pasteat(object *controller, double x, double y)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    // The point stands in for pasteoffset, which is neither used nor advanced, so a later plain
    // paste carries on its stagger from where it was.
    return paste_at(c, x, y, [&] {
        const bool opened = jedit_open_level(c, "paste");
        long r = paste_clipboard(controller, 23);
        jedit_close_level(c, opened);
        return r;
    });
}

KIV_EXPORT long jpatchercontroller_pastereplaceboxes(object *controller, long nboxes,
                                                     object **boxes)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    std::vector<object *> set = jedit_boxesof(c, nboxes, boxes);
    if (set.empty())
        return -1;
    Clipboard clip;
    // Only the dictionary format can replace boxes. Older text on the clipboard gives -1 before a
    // level is opened, so no empty undo step results.
    t_dictionary *d = clip.types() & CLIPBOARD_JSONPATCHER ? clip.dictionary() : nullptr;
    if (!d)
        return -1;
    const bool opened = jedit_open_level(c, "pastereplace");
    long r = jpatchercontroller_replaceboxes(controller, 18, d, (long)set.size(), set.data());
    jedit_close_level(c, opened);
    object_free(d);
    return r;
}

KIV_EXPORT long jpatchercontroller_duplicateboxes(object *controller, long nboxes, object **boxes)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || nboxes < 1 || !boxes)
        return -1;
    // The list is taken unfiltered, since copy_of picks out the boxes that are in this patcher.
    // The clipboard and pasteoffset play no part, so duplicating leaves a pending paste as it was.
    std::vector<object *> set(boxes, boxes + nboxes);
    t_dictionary *d = copy_of(c->patcher, set);
    const long wasdisabled = c->offsetdisabled;
    c->offsetdisabled = 1;
    // The fixed 15 by 15 shift is applied only if offsets were enabled on entry, which is why the
    // old value is saved before the flag is set.
    if (!wasdisabled)
        jpatcher_setoffset(c->patcher, 15, 15);
    const bool opened = jedit_open_level(c, "dup");
    long r = jpatchercontroller_pastefromdictionary(controller, d, 17);
    jedit_close_level(c, opened);
    jpatcher_setoffset(c->patcher, 0, 0);
    c->offsetdisabled = wasdisabled;
    object_free(d);
    return r;
}

namespace {

// A patcher document file, found by a full path or by name on the search
// path: its "patcher" dictionary (JSON patchers and snippets) or its older
// text (binary when the file's type says so).
struct PatcherFile {
    t_dictionary *doc = nullptr;      // the whole document, owned
    t_dictionary *patcher = nullptr;  // its "patcher" entry, inside doc
    t_binbuf *text = nullptr;         // owned
    PatcherFile() = default;
    PatcherFile(const PatcherFile &) = delete;
    PatcherFile &operator=(const PatcherFile &) = delete;
    ~PatcherFile()
    {
        if (doc)
            object_free(doc);
        if (text)
            object_free(text);
    }
    // True leaves exactly one of patcher and text set, and callers test patcher to tell which.
    // After false, doc or text may still be set, and the destructor frees it. Call it once per
    // object, because a second read would overwrite owned pointers.
    bool read(const char *name);
};

bool starts_as_json(const char *file, short path)
{
    char native[4096] = {0};
    if (path_tonativename(path, file, native, 0) != 0)
        return false;
    std::ifstream in(native, std::ios::binary);
    char ch = 0;
    while (in.get(ch)) {
        // std::isspace is defined only for unsigned char values and EOF, so the byte is converted
        // first. The bytes EF BB BF 0A 7B are read up to the brace and give true; a file that is
        // empty or all blanks gives false.
        const unsigned char u = (unsigned char)ch;
        // Blanks and a byte-order mark may stand before the text.
        if (!std::isspace(u) && u != 0xEF && u != 0xBB && u != 0xBF)
            return ch == '{';
    }
    return false;
}

bool PatcherFile::read(const char *name)
{
    if (!name || !*name)
        return false;
    char file[4096];
    // The name is copied because both lookups below write the file part back into this buffer,
    // while name itself is const.
    std::snprintf(file, sizeof file, "%s", name);
    short path = 0;
    t_fourcc type = 0;
    const long missing = name[0] == '/' ? path_frompathname(name, &path, file)
                                        : locatefile_extended(file, &path, &type, nullptr, 0);
    if (missing)
        return false;
    // The full-path branch leaves type at 0, so it is looked up here. Without it a binary file
    // given by full path would be read as text.
    if (!type)
        fileformat_filetype(file, path, &type, nullptr, 0, 1);
    // The type is tested first, so a binary file is not opened just to look at its first
    // character.
    if (type != FOUR_CHAR_CODE('k', 'i', 'v', 'b') && starts_as_json(file, path)) {
        object *inner = nullptr;
        // A file that starts like JSON but doesn't parse, or has no "patcher" dictionary, fails
        // here. It is not tried again as older text.
        if (dictionary_read(file, path, &doc) != 0 || !doc ||
            dictionary_getdictionary(doc, _sym_patcher, &inner) != 0 || !inner)
            return false;
        patcher = (t_dictionary *)inner;
        return true;
    }
    text = (t_binbuf *)binbuf_new();
    return text &&
           binbuf_read(text, file, path, type == FOUR_CHAR_CODE('k', 'i', 'v', 'b') ? 1 : 0) == 0;
}

}  // namespace

KIV_EXPORT long jpatchercontroller_pastefileat(object *controller, const char *name, double x,
                                               double y)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !name || !*name)
        return -1;
    PatcherFile f;
    // An unreadable file gives 0, whereas bad arguments give -1. Callers can't tell the former
    // from a paste that returned 0.
    if (!f.read(name))
        return 0;
    return paste_at(c, x, y, [&] {
        return f.patcher ? jpatchercontroller_pastefromdictionary(controller, f.patcher, 23)
                         : jpatchercontroller_pastefrombinbuf(controller, f.text, 0, 23);
    });
}

KIV_EXPORT long jpatchercontroller_pastefileintoobject(object *controller, object *o,
                                                       const char *name)
{
    if (!jpatchercontroller_cast(controller) || !o || !name || !*name)
        return -1;
    // For a box, the object inside it is asked for subpatchers. If the box holds none, the loop
    // falls back to o itself.
    object *held = jbox_isbox(o) ? jbox_get_object(o) : o;
    long r = 0, index = 0;
    // object_subpatcher moves index on by itself and returns null after the last subpatcher, which
    // ends the loop. The file is read and pasted once for each subpatcher with a controller; r is
    // the last result, or 0 if there was none.
    while (object *sub = object_subpatcher(held ? held : o, &index, nullptr))
        if (object *inner = jpatcher_get_controller(sub))
            r = jpatchercontroller_pastefileat(inner, name, 0, 0);
    return r;
}

KIV_EXPORT long jpatchercontroller_replaceboxeswithfile(object *controller, const char *name,
                                                        long nboxes, object **boxes, long flags)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !name)
        return -1;
    std::vector<object *> set = jedit_boxesof(c, nboxes, boxes);
    if (set.empty())
        return -1;
    PatcherFile f;
    // Reading comes before the level is opened, so a file that can't be read leaves no undo step
    // behind.
    if (!f.read(name))
        return 0;
    const bool opened = jedit_open_named(c, "replaceboxeswithfile");
    long r = -1;
    if (f.patcher) {
        r = jpatchercontroller_replaceboxes(controller, flags, f.patcher, (long)set.size(),
                                            set.data());
    } else {
        // Text that makes no box leaves the boxes where they are.
        const long count = jpatcher_get_count(c->patcher);
        r = jpatchercontroller_pastefrombinbuf(controller, f.text, 0, flags);
        // The box count decides, not the paste's result. Replacing 2 of 10 boxes with text that
        // makes 3 goes from 10 to 13, then the removal brings it to 11. The old boxes go last, so
        // a paste that makes nothing costs none of them.
        if (jpatcher_get_count(c->patcher) > count)
            r = jpatchercontroller_removeobjects(controller, (long)set.size(), set.data());
        else
            r = -1;
    }
    jedit_close_level(c, opened);
    return r;
}

KIV_EXPORT long jpatchercontroller_pastedictionaryat(object *controller, t_dictionary *d, double x,
                                                     double y)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !d)
        return -1;
    return paste_at(c, x, y,
                    [&] { return jpatchercontroller_pastefromdictionary(controller, d, 23); });
}

KIV_EXPORT long jpatchercontroller_pastenameddictionaryat(object *controller, symbol *name,
                                                          double x, double y)
{
    if (!jpatchercontroller_cast(controller) || !name)
        return -1;
    const jpatcher_hooks &h = g_jpatcher_hooks;
    // The hook may be unset, which counts as no dictionary found. A dictionary that is found comes
    // back retained and must be released once.
    t_dictionary *d =
        h.dictobj_findregistered_retain ? h.dictobj_findregistered_retain(name) : nullptr;
    if (!d) {
        bug("no dict for %s", name->name);
        return -1;
    }
    // The paste may rewrite what it is given; the registered dictionary
    // stays as its other holders know it.
    object *inner = nullptr;
    t_dictionary *copy = dictionary_clone(
        dictionary_getdictionary(d, _sym_patcher, &inner) == 0 && inner ? (t_dictionary *)inner
                                                                        : d);
    // Balances the retain. It has to come after the clone, since inner points into d and may not
    // outlive it.
    h.dictobj_release(d);
    long r = copy ? jpatchercontroller_pastedictionaryat(controller, copy, x, y) : -1;
    if (copy)
        object_free(copy);
    return r;
}
