// The Object Explorer ("explorer", include/kiv/explorer.h). It builds a
// small locked window patcher of ordinary boxes (labels, "textbutton" tags,
// a "searchentry", an "iconpalette" or "obc" content view, "tarsk.line"
// dividers and a "markup" details pane), lays them out itself and listens
// to them. The category button pops up a menu of the shown categories; a
// long press on the Patchers tag pops up the file-database queries. The
// explorer outlives its window: closing the window frees the patcher, and
// the next "show" builds a new one with the same mode, tags and zoom. It
// stays attached to every object it listens to until it is freed, and its
// free routine detaches from all of them and frees the window patcher, so
// that no notification reaches a freed explorer. Main thread.

#include "jpatcherlib/explorer/explorer.h"

#include "jpatcherlib/help/markup.h"
#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/categoryowner.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/explorer.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/linklist.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpopupmenu.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/objdata.h"
#include "kiv/path.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/schedule.h"
#include "kiv/searchpath.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Lets the user narrow down the object classes by tag, query and text, and puts the chosen one
// into a target patcher view. explorer_show builds the window's boxes when there is no patcher;
// afterwards control comes in through explorer_notify and the commands. These change the tag
// states, search text, query or mode in the explorer, and refilter then hands
// explorer_filtermethod to the content view, which decides by that state. The window rectangle,
// icon size, last mode and options are file-level values shared by all explorers.
constexpr long kTags = kExplorerTags;
// The index of "Patchers" in kTagTable. The long press, the arrow in the tag's text and the query
// handling go by this number, so it must follow the table's order.
constexpr long kQueryTag = 5;
// Used to measure texts. The boxes get the same size as "@fontsize 11.6" in their creation text,
// so both must change together or the measured widths no longer fit.
constexpr double kFontSize = 11.6;
constexpr double kDetailsHeight = 90.;

kivclass *g_class = nullptr;

// The floating window's rectangle; a width of 0 opens the default one.
t_rect g_rect{100., 100., 450., 450.};
// The values a new explorer starts with. g_tab is the last mode: 1 for the icon palette, 2 for the
// list by name.
long g_iconwidth = 56, g_iconheight = 56, g_tab = 1;
// The options are flipped by cmd_option through the pointers in kOptions and read when needed, so
// a change reaches open explorers too.
long g_hideaftercreate = 1, g_movebelowtarget = 1, g_createobjectbox = 0, g_listexamples = 0;

// The query kinds the Patchers tag can list, made with the first explorer
// and kept for the life of the program; empty when the file database failed.
t_linklist *g_queries = nullptr;

// Gives null for a null pointer, for an object of another class and as long as the class is not
// registered.
t_explorer *cast(void *x)
{
    return x && g_class && object_class((object *)x) == g_class ? (t_explorer *)x : nullptr;
}

// ---- Tags ----

bool is_example(symbol *name);

using tagfilter = bool (*)(symbol *name, long flags);

// One row of the tag bar. The label is kept untranslated and goes through str_tr when the button's
// text is made.
struct Tag {
    const char *label;
    tagfilter accepts;
};

// The classes each tag lets through, by their flags in the category data.
const Tag kTagTable[kTags] = {
    {"All", [](symbol *, long) { return true; }},
    {"UI Objects", [](symbol *, long f) { return (f & OBJDATA_PALETTE) != 0; }},
    {"Kiv", [](symbol *,
               long f) { return (f & (OBJDATA_OWNERITEM | OBJDATA_AUDIO | OBJDATA_MATRIX)) == 0; }},
    {"Velk", [](symbol *, long f) { return (f & OBJDATA_AUDIO) != 0; }},
    {"Ravlen", [](symbol *, long f) { return (f & OBJDATA_MATRIX) != 0; }},
    {"Patchers",
     [](symbol *name, long f) {
         // The flag is tested first and the option second, so that is_example, which may search
         // for a file, runs just for database patchers while examples are hidden.
         return (f & OBJDATA_OWNERITEM) != 0 && (g_listexamples || !is_example(name));
     }},
};

// ---- Example patchers ----

// The full path names of the application's "examples" and "docs" folders,
// looked up once; empty when a folder is missing.
const std::string &example_folder(long which)
{
    static std::string folders[2];
    static bool found = false;
    if (!found) {
        // Set before the search, so a folder that is missing is not looked for again at every
        // call.
        found = true;
        const char *names[2] = {"examples", "docs"};
        for (long i = 0; i < 2; i++) {
            short path = 0;
            char full[KIV_PATH_MAX] = "";
            if (path_sysnameinpath(names[i], &path) == 0 && path_topathname(path, "", full) == 0)
                folders[i] = full;
        }
    }
    return folders[which];
}

bool starts_with(const std::string &s, const std::string &prefix)
{
    // An empty prefix is refused, because it would match every string: with a missing "docs"
    // folder all patchers would count as examples.
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

// Whether a patcher of the database lies in the examples or the docs
// folder. A name is classified once per run: files do not move between
// those folders while the program runs.
bool is_example(symbol *name)
{
    // The symbol pointer is the key, so asking again for a known name costs no file search.
    static std::map<symbol *, bool> cache;
    if (!name)
        return false;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    bool example = false;
    char file[KIV_PATH_MAX];
    // The search gets a copy in a writable buffer, since the symbol's own text is shared by
    // everyone who holds the symbol.
    snprintf(file, sizeof file, "%s", name->name);
    short path = 0;
    t_fourcc type = 0;
    const t_fourcc json = FOUR_CHAR_CODE('J', 'S', 'O', 'N');
    char full[KIV_PATH_MAX] = "";
    if (locatefile_extended(file, &path, &type, &json, 1) == 0 &&
        path_topathname(path, file, full) == 0)
        example = starts_with(full, example_folder(0)) || starts_with(full, example_folder(1));
    // A patcher that could not be located is stored too, as no example, and is not searched for
    // again.
    cache[name] = example;
    return example;
}

// A translated text inside attribute text: quoted when it holds a space.
std::string mayquote(const std::string &s)
{
    // Without the quotes the attribute parser would end the value at the space: Filter stays as it
    // is, Object Explorer becomes "Object Explorer".
    return s.find(' ') == std::string::npos ? s : "\"" + s + "\"";
}

std::string tag_text(long i)
{
    std::string t = str_tr(kTagTable[i].label);
    // The query tag is quoted whatever its translation, since the arrow is set off by a space.
    return i == kQueryTag ? "\"" + t + " \u25BC\"" : mayquote(t);
}

// Turns a tag on; tags go off just by another one being chosen alone. With tags 1 and 3 on, a
// non-exclusive 4 leaves 1, 3 and 4 on, an exclusive 4 leaves 4 alone. Index 0, "All", clears the
// others in both cases. So at least one tag stays on, without which the filter would accept
// nothing.
void settagstate(t_explorer *x, long index, bool exclusive)
{
    if (index < 0 || index >= kTags)
        return;
    x->tagstate[index] = 1;
    if (exclusive || index == 0)
        for (long i = 0; i < kTags; i++)
            if (i != index)
                x->tagstate[i] = 0;
}

// Copies x->tagstate to the buttons. The array is what counts and the buttons merely show it. The
// unused parameters give it the form defer_low calls.
void show_tagstates(t_explorer *x, symbol *, long, atom *)
{
    for (long i = 0; i < kTags; i++)
        if (x->tags[i]) {
            object_attr_setlong(x->tags[i], _sym_state, x->tagstate[i]);
            jbox_redraw((t_jbox *)x->tags[i]);
        }
}

// ---- Texts shown in the details pane ----

void details_set(t_explorer *x, const std::string &text)
{
    if (!x->details)
        return;
    // A "set" without atoms empties the pane before the new text goes in.
    object_method_typed(x->details, _sym_set, 0, nullptr, nullptr);
    // The pane holds at most 2047 bytes.
    const std::string cut = text.substr(0, 2047);
    object_method(x->details, S("prepend2"), cut.c_str());
}

// Shows a class's name and digest. A null or empty name brings the introductory text instead,
// which is how setcontent resets the pane for a new view without a selection.
void setdetails(t_explorer *x, symbol *name, symbol *role)
{
    if (!x->details)
        return;
    // Done once for each details box, so that clicked links come back as "linkaction". The flag is
    // reset wherever the box is dropped or made, or a rebuilt pane would have no listener.
    if (!x->detailsprepared) {
        object_attr_setobj(x->details, S("listener"), &x->ob);
        object_attr_setsym(x->details, S("listenermessage"), S("linkaction"));
        x->detailsprepared = 1;
    }
    if (!name || !*name->name) {
        char *head = nullptr, *text = nullptr;
        jclue_getmessage("explorer", "default", &head, &text);
        details_set(x, head && text ? std::string("<b>") + head + "</b><br /><br />" + text
                                    : std::string("<b>object explorer</b>"));
        return;
    }
    // Class names and digests come from the lookup files: shown as text.
    std::string html = "<b>" + markup_escaped(name->name) + "</b><br /><br />";
    t_dictionary *entry = nullptr;
    // This one name in the object role is looked up in "Basic" alone; all others go through the
    // categories in order.
    symbol *category = role == _sym_object && name == _sym_newobj ? S("Basic") : nullptr;
    if (!category) {
        // Any class: the entry of its first category.
        t_linklist *list = nullptr;
        // The loop stops at the first entry found, not at the first category that claims the name:
        // a category that yields no entry lets the search go on.
        if (objdata_getcategories(&list) == 0 && list)
            for (long i = 0, n = linklist_getsize(list); i < n && !entry; i++) {
                auto *c = (t_objcategory *)linklist_getindex(list, i);
                if (c && objdata_ismemberofcategory(name, c->name))
                    objdata_getobjectbynameincategory(c->name, name, &entry);
            }
    } else {
        objdata_getobjectbynameincategory(category, name, &entry);
    }
    // A class without an entry or a digest is shown by its name alone.
    if (entry) {
        symbol *digest = nullptr;
        if (dictionary_getsym(entry, _sym_digest, &digest) == 0 && digest && *digest->name)
            html += markup_escaped(digest->name);
    }
    details_set(x, html);
}

// ---- Layout ----

void place(object *box, double l, double t, double w, double h)
{
    // A box that could not be made is null and is passed over, so the rest of the layout still
    // works.
    if (!box)
        return;
    t_rect r{l, t, w, h};
    jbox_set_rect_for_sym(box, _sym_patching_rect, &r);
}

void set_hidden(object *box, long hidden)
{
    if (box)
        object_attr_setlong(box, _sym_hidden, hidden);
}

// Without a font the width is 0, and the layout goes on with its fixed margins.
double text_width(t_jfont *f, const std::string &text)
{
    double w = 0., h = 0.;
    if (f)
        jfont_text_measure(f, text.c_str(), &w, &h);
    return w;
}

// Read from the button and not from kTagTable, because the query tag's text changes to the chosen
// query's label.
std::string button_text(object *button)
{
    symbol *s = button ? object_attr_getsym(button, _sym_text) : nullptr;
    return s ? s->name : "";
}

// Lays the window out from top to bottom: tags, category and filter line, content, details. The
// tags may wrap, and row holds the height that the extra tag lines add, by which everything below
// them moves down.
void resized(t_explorer *x)
{
    t_rect vr{};
    // During the first show setcontent gets here before x->view is set. Nothing is placed then,
    // and explorer_show calls this again once it has the view.
    if (!x->view || patcherview_get_rect(x->view, &vr) != 0)
        return;
    const double W = vr.width, H = vr.height;
    t_jfont *plain = jfont_create("Arial", 0, 0, kFontSize);
    t_jfont *bold = jfont_create("Arial", 0, 1, kFontSize);
    const double sw = text_width(bold, str_tr("Show"));
    place(x->showlabel, 5, 2, sw + 10, 24);
    long xpos = (long)(5 + sw + 10 + 3), row = 0;
    for (long i = 0; i < kTags; i++) {
        const long tw = (long)(text_width(bold, button_text(x->tags[i])) + 14);
        // A tag that would cross the right edge starts a new line. In a view 450 wide, a 60 wide
        // tag at 400 would end at 460, so it goes to x 50 with row 24. The filter field then lies
        // at 50 and the content starts at 72.
        if (xpos + tw > W) {
            xpos = 50;
            row += 24;
        }
        place(x->tags[i], (double)xpos, (double)row + 4, (double)tw, 16);
        xpos += (long)(tw + 3);
    }
    place(x->dividers[1], 0, (double)row + 24, W, 1);
    const double cw = text_width(bold, str_tr("Category"));
    place(x->catlabel, 5, (double)row + 25, cw + 10, 22);
    place(x->catbutton, cw + 15, (double)row + 27, 20, 18);
    char items[64];
    // Measured with a four-digit number, so that the filter field beside the count stays put while
    // the count changes.
    snprintf(items, sizeof items, "9999 %s", str_tr("Items"));
    const double iw = text_width(plain, items);
    place(x->countbox, cw + 50, (double)row + 26, iw + 10, 22);
    const double sx = cw + iw + 75;
    // The filter field takes what is left of the width.
    place(x->search, sx, (double)row + 26, W - sx, 20);
    place(x->dividers[0], 0, (double)row + 48, W, 1);
    const double t = (double)row + 48;
    if (x->detailsshown) {
        // With no wrapped tags and a height of 400, the content starts at 48 and gets 400 - 48 -
        // 90 = 262.
        place(x->content, 0, t, W, H - t - kDetailsHeight);
        place(x->dividers[2], 0, H - kDetailsHeight, W, 1);
        place(x->details, 0, H - kDetailsHeight, W, kDetailsHeight);
        set_hidden(x->dividers[2], 0);
        set_hidden(x->details, 0);
    } else {
        place(x->content, 0, t, W, H - t);
        set_hidden(x->dividers[2], 1);
        set_hidden(x->details, 1);
    }
    if (plain)
        jfont_destroy(plain);
    if (bold)
        jfont_destroy(bold);
}

// ---- Filtering ----

void updateitemcount(t_explorer *x)
{
    // The count comes back in the method's pointer-sized result, hence the two casts. Without a
    // content view it is 0.
    const long n = x->content ? (long)(intptr_t)object_method(x->content, _sym_count) : 0;
    if (!x->countbox)
        return;
    // Two atoms, so that the comment shows them unquoted: "19 Items".
    atom a[2];
    atom_setlong(a, n);
    // Just 1 takes the singular; 0 reads "0 Items".
    atom_setsym(a + 1, gensym(str_tr(n == 1 ? "Item" : "Items")));
    object_method_typed(x->countbox, _sym_set, 2, a, nullptr);
}

// Must follow every change of the tags, the query, the search text or the content view, since none
// of these refreshes the list by itself. The query is handed over even while its tag is off; the 2
// or 0 before it tells whether the tag is on.
void refilter(t_explorer *x)
{
    if (!x->content)
        return;
    object *owners[1] = {x->query};
    object_method(x->content, S("performfilter"), (void *)explorer_filtermethod, &x->ob,
                  (void *)(intptr_t)(x->tagstate[kQueryTag] ? 2 : 0),
                  (void *)(intptr_t)(x->query ? 1 : 0), x->query ? owners : nullptr);
    updateitemcount(x);
}

// ---- Building ----

object *offscreen(t_explorer *x, const std::string &rest)
{
    // The caller's text starts with the class name, which completes the "@kivclass" in front of
    // it.
    return newobject_sprintf(x->patcher, "@kivclass %s", rest.c_str());
}

void listen(t_explorer *x, object *o)
{
    // Null is let through here and in unlisten, so callers need not check each box they failed to
    // make.
    if (o)
        object_attach_byptr_register(x, o, _sym_nobox);
}

void unlisten(t_explorer *x, object *o)
{
    if (o)
        object_detach_byptr(x, o);
}

// Drops the box pointers without freeing the boxes, which belong to the patcher. Detaching comes
// first because it needs the pointers. Labels, dividers and the details pane were not attached, so
// they are just cleared. The patcher and its view are left to the caller.
void forget_boxes(t_explorer *x)
{
    for (object *o : {x->catbutton, x->search, x->content})
        unlisten(x, o);
    for (object *t : x->tags)
        unlisten(x, t);
    x->catlabel = x->countbox = x->showlabel = x->catbutton = x->search = nullptr;
    x->content = x->details = nullptr;
    for (object *&d : x->dividers)
        d = nullptr;
    for (object *&t : x->tags)
        t = nullptr;
    x->detailsprepared = 0;
}

bool constructpatcher(t_explorer *x)
{
    // A width of 0 means no rectangle is known, and the window gets 600 by 400 at 200, 200.
    const t_rect r = g_rect.width != 0. ? g_rect : t_rect{200., 200., 600., 400.};
    const std::string title = mayquote(str_tr("Object Explorer"));
    t_dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @presentation 0 "
        "@toolbarid explorerwindow",
        r.x, r.y, r.width, r.height, title.c_str(), 232. / 255., 232. / 255., 232. / 255., 1.);
    x->patcher = d ? jpatcher_new_fromdictionary(d) : nullptr;
    // The dictionary is still ours after the patcher is made from it, so it is freed whether or
    // not that worked.
    if (d)
        object_free(d);
    if (!x->patcher)
        return false;
    // Locked, so that clicks work the boxes instead of editing them. Scrolling is off because
    // resized fits the boxes to the view.
    object_attr_setlong(x->patcher, _sym_locked, 1);
    object_attr_setlong(x->patcher, _sym_enablehscroll, 0);
    object_attr_setlong(x->patcher, _sym_enablevscroll, 0);
    listen(x, x->patcher);
    return true;
}

void constructobjects(t_explorer *x)
{
    // The boxes start tiny and out of sight, and stay there until resized places them.
    const std::string at = "@patching_rect -100 -100 1 1 ";
    // Labels and dividers take no clicks: a divider's box reaches over the
    // filter field below it, which must get the click and the keys.
    const std::string passive = "@ignoreclick 1 ";
    const std::string label =
        "comment " + at + passive + "@fontsize 11.6 @fontname Arial @fontface bold @text ";
    x->catlabel = offscreen(x, label + mayquote(str_tr("Category")));
    x->countbox =
        offscreen(x, "comment " + at + passive + "@fontsize 11.6 @fontname Arial @text items");
    x->catbutton = offscreen(x, "textbutton " + at + "@text \u25BC @fontname Arial @annotation " +
                                    mayquote(str_tr("Click to show a menu of object categories")));
    listen(x, x->catbutton);
    x->search = offscreen(x, "searchentry " + at +
                                 "@deboss 1 @indent 3 @fontname Arial @fontsize 11.6 @emptytext " +
                                 str_tr("Filter"));
    listen(x, x->search);
    x->showlabel = offscreen(x, label + str_tr("Show"));
    const std::string note = mayquote(str_tr("Show objects matching description"));
    for (long i = 0; i < kTags; i++) {
        const std::string text = tag_text(i);
        // The off and on texts are the same, so a tag keeps its words when it is switched on.
        // querychosen therefore has to set both.
        x->tags[i] = offscreen(x, "textbutton " + at +
                                      "@mode 1 @border 0 @fontsize 11.6 @fontname Arial "
                                      "@fontface bold @textcolor 0.35 0.35 0.35 1. @text " +
                                      text + " @texton " + text + " @annotation " + note);
        listen(x, x->tags[i]);
    }
    for (object *&d : x->dividers)
        d = offscreen(x, "tarsk.line " + at + passive);
    x->details = offscreen(x, "markup @fontsize 11.6 @border 8 @fontname Arial " + at +
                                  "@bgcolor 0.87 0.894 0.917 1.");
    x->detailsprepared = 0;
}

// Makes the content view fit the mode, replacing the box when its class is the wrong one. A
// replaced view starts unfiltered, so the caller has to call refilter afterwards.
void setcontent(t_explorer *x, long mode, double scrollpos)
{
    // The current mode is read off the box itself: 0 for no box, 1 for an icon palette, 2 for
    // anything else.
    const long current = !x->content ? 0 : object_classname(x->content) == S("iconpalette") ? 1 : 2;
    if (x->content && current != mode) {
        unlisten(x, x->content);
        if (x->patcher)
            jpatcher_deleteobj(x->patcher, x->content);
        // The patcher's notice about the deleted box may already have cleared this in
        // explorer_notify; clearing it twice does no harm.
        x->content = nullptr;
    }
    if (!x->content && x->patcher) {
        if (mode == 1)
            x->content = newobject_sprintf(
                x->patcher,
                "@kivclass iconpalette @patching_rect 0 0 100 100 @xsize %ld @ysize %ld "
                "@fontname Arial",
                x->xsize, x->ysize);
        else if (mode == 2)
            x->content = newobject_sprintf(
                x->patcher, "@kivclass obc @patching_rect 0 0 100 100 @fontname Arial");
    }
    if (x->content) {
        listen(x, x->content);
        resized(x);
        object_attr_setfloat(x->content, S("scrollpos"), scrollpos);
        setdetails(x, nullptr, nullptr);
    }
    // Stored even when there is no patcher, so the next explorer_show builds this mode. g_tab
    // passes it on to explorers made later.
    x->mode = mode;
    g_tab = mode;
}

// ---- The target ----

// The unlocked patcher view of an ordinary patcher that boxes go into, or null.
object *find_target(t_explorer *x)
{
    object *v = nullptr;
    if (x->kiv)
        if (auto *w = (object *)object_attr_getobj(x->kiv, S("activenonfloatingwindow")))
            v = (object *)object_method(w, S("getowner"));
    // A window that shows no view of its own, or the explorer's own window in
    // front: the drawer's patcher, or the view the explorer was aimed at.
    if (v && object_classname(v) != _sym_patcherview)
        v = nullptr;
    if (!v || v == x->view) {
        // The drawer's view comes before the aimed target. It is asked for its current tab, which
        // is written over v; the aimed target is used as it is.
        v = x->ownerview ? x->ownerview : x->target;
        if (v && v == x->ownerview)
            object_method(v, S("currenttabpatcherview"), &v);
    }
    // The class is tested again, since v may have been replaced since the first test.
    if (!v || object_classname(v) != _sym_patcherview || patcherview_get_locked(v))
        return nullptr;
    object *p = (object *)object_attr_getobj(v, _sym_patcher);
    return p && jpatcher_is_box_namespace(p) ? v : nullptr;
}

symbol *selectedname(t_explorer *x)
{
    symbol *s = x->content ? object_attr_getsym(x->content, S("selectedname")) : nullptr;
    // An empty name counts as no selection, so callers have just null to test.
    return s && *s->name ? s : nullptr;
}

void close_later(t_explorer *x, symbol *, long, atom *)
{
    // The window may have been closed between the scheduling and this call, which leaves no view.
    if (x->view)
        object_method(x->view, _sym_close);
}

void schedule_close(t_explorer *x)
{
    // Put off, because closing frees the patcher with its content view, and createobject may be
    // running inside a notification from that very view. An explorer in a drawer stays open.
    if (g_hideaftercreate && !x->ownerview)
        defer_low(x, as_method(close_later), nullptr, 0, nullptr);
}

void createobject(t_explorer *x)
{
    symbol *name = selectedname(x);
    object *target = name ? find_target(x) : nullptr;
    if (!target)
        return;
    atom a[4];
    atom_setsym(a, name);
    atom_setlong(a + 1, 1);
    long n = 2;
    // The stored point belongs to the aimed view, so another view gets the name and the 1 alone.
    // Aimed at 120, 80, the message carries four atoms: the name, 1, 120. and 80.
    if (target == x->target) {
        atom_setfloat(a + 2, x->tx);
        atom_setfloat(a + 3, x->ty);
        n = 4;
    }
    object_method_typed(target, S("insertincenter"), n, a, nullptr);
    schedule_close(x);
}

// ---- Messages ----

void moveneartarget(t_explorer *x)
{
    // A 0 in either coordinate counts as no point, which is what explorer_settarget stores when it
    // gets none. A drawer has no window of its own to move.
    if (x->ownerview || !x->target || x->tx == 0. || x->ty == 0.)
        return;
    long sx = 0, sy = 0;
    patcherview_canvas_to_screen(x->target, x->tx, x->ty, &sx, &sy);
    t_rect r{};
    if (x->view)
        patcherview_get_rect(x->view, &r);
    else
        r = g_rect.width != 0. ? g_rect : t_rect{200., 200., 600., 400.};
    t_rect m{};
    jmonitor_getdisplayrect_forpoint(0, t_pt{(double)sx, (double)sy}, &m);
    double left = (double)sx - r.width / 2.;
    // Centred on the point, but at least 10 inside the monitor's left edge.
    if (left < m.x + 10.)
        left = m.x + 10.;
    double top;
    // Below the point if it fits, else above, else below and shortened. On a monitor 900 high with
    // a window 450 high, a point at 300 gives top 340, as 900 > 790. A point at 600 gives 600 -
    // 500 = 100. A point at 450 fits neither way: top 490, height 900 - 10 - 490 = 400.
    if (m.y + m.height > (double)sy + r.height + 40.) {
        top = (double)sy + 40.;
    } else if ((double)sy - (r.height + 50.) > m.y) {
        top = (double)sy - (r.height + 50.);
    } else {
        top = (double)sy + 40.;
        r.height = m.y + m.height - 10. - top;
    }
    const t_rect moved{left, top, r.width, r.height};
    if (x->view)
        patcherview_set_rect(x->view, &moved);
    else
        g_rect = moved;
}

// Returns the explorer's view, building patcher and boxes first if there are none. Flag 1 makes a
// bare patcher view, other values show the patcher by "vis". For a patcher that exists, flag 0
// shows it again and other flags just return the view.
object *explorer_show(t_explorer *x, long flag)
{
    if (!x->patcher) {
        if (!constructpatcher(x))
            return nullptr;
        constructobjects(x);
        if (flag == 1) {
            atom a[2];
            atom_setobj(a, x->patcher);
            atom_setsym(a + 1, _sym_nothing);
            object_new_typed(_sym_nobox, _sym_patcherview, 2, a);
        } else {
            if (g_movebelowtarget)
                moveneartarget(x);
            object_method(x->patcher, _sym_vis);
        }
        setcontent(x, x->mode, 0.);
        // Asked for only after one of the two branches above has run, since a patcher just built
        // has no view to give.
        x->view = jpatcher_get_firstview(x->patcher);
        listen(x, x->view);
        if (x->view)
            object_attr_setobj(x->view, _sym_owner, &x->ob);
        // From here on the view is known, so this is the first layout that places anything.
        resized(x);
        show_tagstates(x, nullptr, 0, nullptr);
        // Last, because it needs the content view, the query and the tag states in place.
        refilter(x);
    } else if (flag == 0) {
        if (g_movebelowtarget)
            moveneartarget(x);
        object_method(x->patcher, _sym_vis);
    }
    return x->view;
}

void explorer_settarget(t_explorer *x, object *view, double *pt)
{
    // Aiming at the same view again neither detaches nor attaches, so the explorer is attached to
    // it once.
    if (x->target && x->target != view)
        unlisten(x, x->target);
    if (view && view != x->target)
        listen(x, view);
    x->target = view;
    x->tx = pt ? pt[0] : 0.;
    // Without a point both coordinates become 0, and moveneartarget then leaves the window where
    // it is.
    x->ty = pt ? pt[1] : 0.;
}

void explorer_linkaction(t_explorer *, long argc, atom *argv)
{
    // Other link kinds are ignored. From "link a b" the atoms a and b are passed on without the
    // leading word.
    if (argc < 1 || !argv || atom_getsym(argv) != S("link"))
        return;
    kivclass *c = class_findbyname(_sym_nobox, S("refbarwindow"));
    method m = c ? class_method(c, _sym_showdoc) : nullptr;
    // Called on the class with a null object, as there is no instance at hand. If the class or its
    // method is not there, the click does nothing.
    if (m)
        as_fn<void (*)(void *, long, atom *)>(m)(nullptr, argc - 1, argv + 1);
}

// ---- The category and query menus ----

// The bottom-left corner of a box of the explorer's window, on the screen.
t_pt below_box(t_explorer *x, object *box)
{
    t_rect r{};
    jbox_get_rect_for_sym(box, _sym_patching_rect, &r);
    long sx = 0, sy = 0;
    // Without a view the corner stays at 0, 0.
    if (x->view)
        patcherview_canvas_to_screen(x->view, r.x, r.y + r.height, &sx, &sy);
    return t_pt{(double)sx, (double)sy};
}

t_jpopupmenu *new_menu()
{
    // May be null, which callers test. They also destroy the menu after use.
    t_jpopupmenu *menu = jpopupmenu_create();
    if (menu)
        jpopupmenu_setstandardstyle(menu, 1, 0, kFontSize);
    return menu;
}

// Item 1 opens every category; item 2 and on open that category alone.
void categorychosen(t_explorer *x, long id)
{
    if (!x->content || id < 1)
        return;
    symbol *name = _sym_nothing;
    // The names are fetched anew, because the menu's own array was freed before it popped up. Id 2
    // is names[0]; an id past the end gives null and opens nothing, while id 1 keeps the empty
    // name that stands for all.
    if (id > 1) {
        long n = 0;
        symbol **names = nullptr;
        object_method(x->content, S("getcategories"), &n, &names);
        name = id - 2 < n ? names[id - 2] : nullptr;
        if (names)
            sysmem_freeptr(names);
    }
    if (name)
        object_method(x->content, S("disclosecategory"), name);
}

void categorymenu(t_explorer *x)
{
    // The flag keeps a second press from opening another menu while the popup call has not
    // returned.
    if (x->categorymenuopen || !x->content || !x->catbutton)
        return;
    long n = 0;
    symbol **names = nullptr;
    object_method(x->content, S("getcategories"), &n, &names);
    t_jpopupmenu *menu = n > 0 ? new_menu() : nullptr;
    if (menu) {
        jpopupmenu_additem(menu, 1, str_tr("Show All"), nullptr, 0, 0, nullptr);
        jpopupmenu_addseperator(menu);
        // Ids start at 2, after "Show All": three categories get 2, 3 and 4, which categorychosen
        // turns back into indexes.
        for (long i = 0; i < n; i++)
            jpopupmenu_additem(menu, (int)i + 2, names[i]->name, nullptr, 0, 0, nullptr);
    }
    // Just the array is freed. The texts belong to the symbols, and categorychosen asks for the
    // names again.
    if (names)
        sysmem_freeptr(names);
    if (!menu)
        return;
    x->categorymenuopen = 1;
    const long id = jpopupmenu_popup(menu, below_box(x, x->catbutton), 0);
    x->categorymenuopen = 0;
    jpopupmenu_destroy(menu);
    categorychosen(x, id);
}

// Gives the empty symbol instead of null, so that callers can read the label's text without a
// test.
symbol *query_label(object *query)
{
    symbol *label = nullptr;
    if (query)
        object_method(query, S("getlabel"), &label);
    return label ? label : _sym_nothing;
}

void setquery(t_explorer *x, object *query)
{
    x->query = query;
    // Kept beside the query because querymenu finds the current item by comparing labels.
    x->querylabel = query_label(query);
}

// The chosen query becomes the Patchers tag's, which turns on alone with
// the query's label on its button.
void querychosen(t_explorer *x, long id)
{
    // Ids count from 1, so id 1 is list index 0. Ids out of range, and a missing list, change
    // nothing.
    object *query = g_queries && id >= 1 && id <= linklist_getsize(g_queries)
                        ? (object *)linklist_getindex(g_queries, id - 1)
                        : nullptr;
    if (!query)
        return;
    setquery(x, query);
    if (object *button = x->tags[kQueryTag]) {
        const std::string text = std::string(x->querylabel->name) + " \u25BC";
        object_attr_setsym(button, _sym_text, gensym(text.c_str()));
        object_attr_setsym(button, S("texton"), gensym(text.c_str()));
        t_jfont *bold = jfont_create("Arial", 0, 1, kFontSize);
        t_rect r{};
        jbox_get_rect_for_sym(button, _sym_patching_rect, &r);
        // The same width as in resized, cut to whole units: a text of 73.6 gives 87. As this is
        // the last tag in the table, widening it pushes no other tag aside.
        r.width = (double)(long)(text_width(bold, text) + 14);
        if (bold)
            jfont_destroy(bold);
        jbox_set_rect_for_sym(button, _sym_patching_rect, &r);
    }
    settagstate(x, kQueryTag, true);
    show_tagstates(x, nullptr, 0, nullptr);
    refilter(x);
}

void querymenu(t_explorer *x, symbol *, long, atom *)
{
    // Runs after the delay started by the mouse press. If the button was released before then,
    // tagclicked has cleared the flag and no menu opens.
    if (!x->querymenupending)
        return;
    x->querymenupending = 0;
    const long n = g_queries ? linklist_getsize(g_queries) : 0;
    t_jpopupmenu *menu = n > 0 && x->tags[kQueryTag] ? new_menu() : nullptr;
    if (!menu)
        return;
    // The 1-based position of the current query, or 0 if no label matches.
    long current = 0;
    for (long i = 0; i < n; i++) {
        symbol *label = query_label((object *)linklist_getindex(g_queries, i));
        const bool on = label == x->querylabel;
        if (on)
            current = i + 1;
        jpopupmenu_additem(menu, (int)i + 1, label->name, nullptr, on, 0, nullptr);
    }
    // While this is set, explorer_notify drops the release of the long press, which would
    // otherwise count as a click on the tag.
    x->querymenuopen = 1;
    const long id = jpopupmenu_popup(menu, below_box(x, x->tags[kQueryTag]), (int)current);
    x->querymenuopen = 0;
    jpopupmenu_destroy(menu);
    querychosen(x, id);
}

void tagclicked(t_explorer *x, object *button)
{
    // A release calls off the query menu that the press may have scheduled.
    x->querymenupending = 0;
    for (long i = 0; i < kTags; i++)
        if (x->tags[i] == button) {
            // A plain click selects the tag alone; with shift held it joins the tags that are on.
            const bool shift = (jkeyboard_getcurrentmodifiers_realtime() & 2) != 0;
            settagstate(x, i, !shift);
            // Later, so that it overrides the button's own toggle.
            defer_low(x, as_method(show_tagstates), nullptr, 0, nullptr);
            // Need not wait for the deferred update, since the filter reads x->tagstate and not
            // the buttons.
            refilter(x);
            return;
        }
}

// Takes in what the attached objects report. The order of the tests matters for the patcher's
// "free", which is split by whether it carries data. When an object is freed, its pointer here
// must be cleared, because later calls take non-null for alive.
long explorer_notify(t_explorer *x, symbol *, symbol *msg, void *sender, void *data)
{
    auto *from = (object *)sender;
    // The patcher tells its clients of each of its boxes that goes with
    // "free" too, the box as the data: only a "free" without data is its own.
    if (msg == _sym_free && from && from == x->patcher && !data) {
        // The last chance to keep the window's place for the next show, as the view goes with the
        // patcher.
        if (object *first = jpatcher_get_firstview(x->patcher))
            patcherview_get_rect(first, &g_rect);
        unlisten(x, x->patcher);
        unlisten(x, x->view);
        forget_boxes(x);
        x->patcher = x->view = nullptr;
        if (x->target) {
            unlisten(x, x->target);
            object_attr_setobj(x->target, S("explorertarget"), nullptr);
        }
        x->target = nullptr;
        x->tx = x->ty = 0.;
        // The next window starts with an empty filter field, so an old text must not go on
        // filtering unseen. Tags, query and mode are kept.
        x->searchtext = _sym_nothing;
    } else if (msg == _sym_free && from && from == x->patcher) {
        // Of the boxes that go one by one, just the content view is tracked here.
        if (data == x->content)
            x->content = nullptr;
    } else if (msg == _sym_free && from && from == x->target) {
        x->target = nullptr;
    } else if (msg == _sym_free && from && from == x->view) {
        x->view = nullptr;
    } else if (msg == _sym_free && from && from == x->content) {
        x->content = nullptr;
    } else if (msg == _sym_attr_modified && data) {
        // Here the data is the attribute object, which has to be asked for its name.
        symbol *name = (symbol *)object_method(data, _sym_getname);
        if (from == x->view && name == _sym_rect) {
            // Saved at every move and resize, so that the next window opens where this one was.
            patcherview_get_rect(x->view, &g_rect);
            resized(x);
        } else if (from == x->content && name == S("selectedname")) {
            setdetails(x, object_attr_getsym(x->content, S("selectedname")),
                       object_attr_getsym(x->content, _sym_dragrole));
        }
    } else if (msg == _sym_searchtext && from == x->search) {
        x->searchtext = (symbol *)data;
        refilter(x);
    } else if (msg == _sym_mouseup && from && object_classname(from) == S("textbutton")) {
        // The category button is a textbutton too, but tagclicked finds no tag for it and leaves
        // the tags alone.
        if (!x->querymenuopen)
            tagclicked(x, from);
    } else if (msg == _sym_mousedown && from && from == x->catbutton) {
        categorymenu(x);
    } else if (msg == _sym_mousedown && from && from == x->tags[kQueryTag]) {
        // A long press opens the query menu; a release before then only
        // clicks the tag.
        x->querymenupending = 1;
        schedule_defer(x, as_method(querymenu), 400, nullptr, 0, nullptr);
    } else if (msg == _sym_action && (symbol *)data == S("makeone")) {
        createobject(x);
    } else if (msg == S("dragobjectcreated")) {
        schedule_close(x);
    } else if (msg == S("fakedrag") && data) {
        // The target is looked up at this moment, and the drag data goes to it unchanged. Without
        // an unlocked target nothing happens.
        if (object *target = find_target(x))
            object_method(target, S("dragincenter"), data);
    } else if (msg == S("countchanged")) {
        updateitemcount(x);
    }
    return 0;
}

// ---- Commands ----

long cmd_makeone(t_explorer *x, symbol *, long, atom *, atom *)
{
    createobject(x);
    return 0;
}
// Tests the same two things createobject needs, so the command is offered just when it would make
// a box.
long can_makeone(t_explorer *x, symbol *) { return selectedname(x) && find_target(x) ? 1 : 0; }

// The choice belongs to this explorer: it outlasts a closed window, while a new explorer starts
// with the pane shown.
long cmd_showdetails(t_explorer *x, symbol *, long, atom *, atom *)
{
    x->detailsshown = !x->detailsshown;
    resized(x);
    return 0;
}
long can_always(t_explorer *, symbol *) { return 1; }

// Serves both "help" and "reference", told apart by the command's name.
long cmd_help(t_explorer *x, symbol *s, long, atom *, atom *)
{
    if (symbol *name = selectedname(x)) {
        if (s == _sym_help)
            classname_openhelp(name->name);
        else
            classname_openrefpage(name->name);
    }
    return 0;
}
long can_help(t_explorer *x, symbol *) { return selectedname(x) ? 1 : 0; }

// The options, each a preference value the explorer reads when it acts.
struct Option {
    const char *command;
    // Points at the global itself, so one handler can flip any option.
    long *value;
    bool inDrawer;  // offered in a patcher's drawer too
};
const Option kOptions[] = {
    {"explorer_option_createobjectbox", &g_createobjectbox, true},
    {"explorer_option_hideaftercreate", &g_hideaftercreate, false},
    {"explorer_option_movebelowtarget", &g_movebelowtarget, false},
    {"explorer_option_listexamples", &g_listexamples, true},
};

// The same table registers the commands in explorer_initclass, so a new option needs a row here
// and code that reads its value.
const Option *option_of(symbol *command)
{
    for (const Option &o : kOptions)
        if (command == S(o.command))
            return &o;
    return nullptr;
}

long cmd_option(t_explorer *x, symbol *s, long, atom *, atom *)
{
    if (const Option *o = option_of(s)) {
        *o->value = !*o->value;
        // This option alone changes which classes pass, so the list has to be filtered again at
        // once.
        if (o->value == &g_listexamples)
            refilter(x);
    }
    return 0;
}
long can_option(t_explorer *x, symbol *s)
{
    const Option *o = option_of(s);
    if (!o)
        return 0;
    // Being asked whether the command is enabled is also the moment its on or off state is brought
    // up to date.
    viewif::command_setstate(s, *o->value ? 1 : 0);
    // In a drawer the options about closing and moving the window are refused, as they would have
    // no effect there.
    return o->inDrawer || !x->ownerview ? 1 : 0;
}

long cmd_view(t_explorer *x, symbol *s, long, atom *, atom *)
{
    const long mode = s == S("viewbyname") ? 2 : 1;
    // Choosing the current view again keeps its box, and with it the scroll position and the
    // selection.
    if (x->mode != mode) {
        setcontent(x, mode, 0.);
        refilter(x);
    }
    return 0;
}

// Writes the size to the explorer and to the globals that new explorers start from. The list by
// name is left alone; it picks up no size, and setcontent uses the stored one when the palette is
// next built.
void seticonsize(t_explorer *x, long w, long h)
{
    x->iconwidth = x->xsize = g_iconwidth = w;
    x->iconheight = x->ysize = g_iconheight = h;
    if (x->content && x->mode == 1) {
        object_attr_setlong(x->content, S("xsize"), w);
        object_attr_setlong(x->content, S("ysize"), h);
        jbox_redraw((t_jbox *)x->content);
    }
}

long cmd_zoom(t_explorer *x, symbol *s, long, atom *, atom *)
{
    const long d = s == S("iconzoomin") ? 1 : -1;
    // The limits are not tested here but in can_zoom. Both sides change by the same step.
    seticonsize(x, x->iconwidth + d, x->iconheight + d);
    return 0;
}
long can_zoom(t_explorer *x, symbol *s)
{
    if (x->mode != 1)
        return 0;
    // The width alone decides: zooming in ends at 100 and zooming out at 25, so 99 may still grow
    // to 100 and 26 shrink to 25.
    return s == S("iconzoomin") ? x->iconwidth < 100 : x->iconwidth > 25;
}

void explorer_updatecommand(t_explorer *x, symbol *command, long *handled)
{
    if (handled)
        *handled = 1;
    (void)object_commandenabled(x, command);
}

// The objects the explorer listens to, each once.
void explorer_free(t_explorer *x)
{
    unlisten(x, x->kiv);
    if (x->target)
        unlisten(x, x->target);
    x->target = nullptr;
    // All pointers are cleared and listeners detached before the patcher is freed, so that its
    // "free" notice does not run the window-closing branch of explorer_notify on an explorer that
    // is itself going away.
    if (object *p = x->patcher) {
        unlisten(x, x->view);
        forget_boxes(x);
        unlisten(x, p);
        x->patcher = x->view = nullptr;
        object_free(p);
    }
}

void *explorer_new(symbol *, long, atom *)
{
    auto *x = (t_explorer *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // Starts with "All" on; with no tag on, the filter would turn down every class.
    x->tagstate[0] = 1;
    x->kiv = _sym_kiv->thing;
    listen(x, x->kiv);
    // A stored 0 stands for no content view and is taken as the icon palette.
    x->mode = g_tab == 0 ? 1 : g_tab;
    x->iconwidth = x->xsize = g_iconwidth;
    x->iconheight = x->ysize = g_iconheight;
    x->detailsshown = 1;
    // The last test reads the pointer after querykind_init has run: on failure a list it may have
    // left behind is freed and the pointer cleared. The next new explorer then tries again.
    if (!g_queries && querykind_init(&g_queries) != 0 && g_queries) {
        object_free(g_queries);
        g_queries = nullptr;
    }
    setquery(x, g_queries ? (object *)linklist_getindex(g_queries, 0) : nullptr);
    return x;
}

// The view's object palette commands ask whether to make a box themselves.
[[maybe_unused]] const bool g_hooked = [] {
    // Reads the option at each call, so a toggle counts at once.
    g_view_tool_hooks.explorer_makesobjectboxes = [] { return g_createobjectbox; };
    return true;
}();

}  // namespace

t_explorer *explorer_cast(void *x) { return cast(x); }

// Takes the ids of the category menu without showing it: 1 opens all, 2 the first category.
void explorer_choosecategory(t_explorer *x, long id) { categorychosen(x, id); }

void explorer_choosequery(t_explorer *x, long id) { querychosen(x, id); }

// Whether a text matches a filter, as 1 or 0. A single letter would be found nearly everywhere, so
// it matches just the start of a name or the letter after its first dot: "d" finds "dial" and
// "live.dial" but not "slider". It does not match descriptions at all. Longer patterns match
// anywhere, ignoring the case of plain letters.
long obc_searchtext(const char *text, const char *pattern, long asname)
{
    if (!text || !pattern)
        return 0;
    const size_t n = strlen(pattern);
    if (n == 1) {
        if (!asname)
            return 0;
        const char c = pattern[0];
        if (tolower((unsigned char)text[0]) == tolower((unsigned char)c) && text[0])
            return 1;
        const char *dot = strchr(text, '.');
        return dot && dot[1] && dot[1] == c ? 1 : 0;
    }
    std::string t(text), p(pattern);
    for (char &ch : t)
        ch = (char)tolower((unsigned char)ch);
    for (char &ch : p)
        ch = (char)tolower((unsigned char)ch);
    return t.find(p) != std::string::npos ? 1 : 0;
}

// Decides for one class, first by tags and then by text. The explorer arrives as an untyped
// pointer, so it is checked by class, and anything else is turned down.
long explorer_filtermethod(void *explorer, symbol *name, symbol *description, long flags, symbol *)
{
    t_explorer *x = cast(explorer);
    if (!x || !name)
        return 0;
    bool accepted = false;
    // The tags that are on add up: with "UI Objects" and "Velk" on, a class with either flag
    // passes.
    for (long i = 0; i < kTags && !accepted; i++)
        accepted = x->tagstate[i] && kTagTable[i].accepts(name, flags);
    if (!accepted)
        return 0;
    if (!x->searchtext || !*x->searchtext->name)
        return 1;
    // The name is tried first, then the digest. A one-letter filter can match by name alone.
    if (obc_searchtext(name->name, x->searchtext->name, 1))
        return 1;
    return description && obc_searchtext(description->name, x->searchtext->name, 0) ? 1 : 0;
}

object *explorer_showfloating(object *targetview, double x, double y)
{
    symbol *bound = gensym("##explorer##");
    object *e = bound->thing;
    // One floating explorer is kept in the symbol's thing and reused by later calls. A new one is
    // made when the slot is empty or holds an object of another class.
    if (!cast(e)) {
        e = (object *)object_new_typed(_sym_box, gensym("explorer"), 0, nullptr);
        if (!e)
            return nullptr;
        bound->thing = e;
    }
    double pt[2] = {x, y};
    // The target must be set before the show, which may place the window by it.
    object_method(e, gensym("settarget"), targetview, pt);
    return (object *)object_method(e, _sym_show, (void *)0);
}

void explorer_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("explorer", as_method(explorer_new), as_method(explorer_free),
                            sizeof(t_explorer), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // ATOM_CANT marks methods that are called from code with untyped arguments and cannot be sent
    // as ordinary messages.
    const class_methodentry messages[] = {
        {"notify", as_method(explorer_notify), ATOM_CANT},
        {"show", as_method(explorer_show), ATOM_CANT},
        {"settarget", as_method(explorer_settarget), ATOM_CANT},
        {"linkaction", as_method(explorer_linkaction), ATOM_CANT},
        {"updatecommand", as_method(explorer_updatecommand), ATOM_CANT},
    };
    class_addmethods(c, messages);
    struct Command {
        const char *name;
        method handler, enabler;
    };
    const Command commands[] = {
        {"makeone", as_method(cmd_makeone), as_method(can_makeone)},
        {"showdetails", as_method(cmd_showdetails), as_method(can_always)},
        {"viewbyicon", as_method(cmd_view), as_method(can_always)},
        {"viewbyname", as_method(cmd_view), as_method(can_always)},
        {"iconzoomin", as_method(cmd_zoom), as_method(can_zoom)},
        {"iconzoomout", as_method(cmd_zoom), as_method(can_zoom)},
        {"help", as_method(cmd_help), as_method(can_help)},
        {"reference", as_method(cmd_help), as_method(can_help)},
    };
    for (const Command &k : commands)
        class_addcommand(c, k.handler, k.enabler, nullptr, k.name);
    for (const Option &o : kOptions)
        class_addcommand(c, as_method(cmd_option), as_method(can_option), nullptr, o.command);
    t_attr *a = attr_offset_new("ownerpatcherview", _sym_object, 0, nullptr, nullptr,
                                (long)offsetof(t_explorer, ownerview));
    // Once added, the attribute belongs to the class; it is freed here only if the class did not
    // take it.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
    class_register(_sym_box, c);
    // Set last: cast, explorer_new and the guard at the top of this function all go by it.
    g_class = c;
}
