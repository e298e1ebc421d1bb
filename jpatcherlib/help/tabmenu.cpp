// The tab action menu and the operator help popup (see tabmenu.h). Texts
// of names and descriptions reach the popup's markup escaped, so an
// operator's description cannot add links of its own.

#include "jpatcherlib/help/tabmenu.h"

#include "jpatcherlib/help/markup.h"

#include "jpatcherlib/view/interface_hooks.h"
#include "jpatcherlib/view/patcherview_hooks.h"

#include "core/internal/callcast.h"
#include "kiv/mess.h"
#include "kiv/attrtable.h"
#include "kiv/registry.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/docloader.h"
#include "kiv/filetypes.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/locatefile.h"
#include "kiv/markup.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"
#include "kiv/xmltree.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// The kinds of a menu definition's items (the shell's JMENUITEM_ values).
constexpr long kCommandItem = 1, kSeparatorItem = 3;

// Falls back to "Arial" when the preference gives no symbol or an empty name, so callers can pass
// the result straight into a font call or a format string.
const char *system_font()
{
    symbol *s = preferences_defaultsystemfontname();
    return s && *s->name ? s->name : "Arial";
}

// ---- the operator help popup ----

struct t_helpover {
    object ob;
    object *patcher;  // owned
    // Made by helpover_vis and null before that; helpover_free frees it ahead of the patcher it
    // shows.
    object *view;
    object *box;  // attached
    object *ownerview;
    symbol *operatorname, *helpname, *classnamespace, *module;
    object *markup;
    object *button;           // attached
    // Read only while helpover_new runs, so the caller's text need not outlive the construction.
    const char *description;  // the caller's
    // Set once a release is queued, so that several closing events lead to one object_free.
    char freeing;
};

kivclass *g_helpover = nullptr;
kivclass *g_helpoverui = nullptr;

// Gives object_method_typed the shape of a deferred call, dropping the result, so that a typed
// message can be sent from the queue.
void send_deferred(object *x, symbol *s, short argc, atom *argv)
{
    object_method_typed(x, s, argc, argv, nullptr);
}

void helpover_release(t_helpover *x, symbol *, short, atom *) { object_free(x); }

// Closes the popup from inside its own methods and notifications. The object is still in use
// there, so the free is queued rather than done at once. A link click and the view's closing may
// both arrive here; the second finds the flag set and does nothing.
void free_later(t_helpover *x)
{
    if (!x->freeing) {
        x->freeing = 1;
        defer_low(x, as_method(helpover_release), nullptr, 0, nullptr);
    }
}

// Walks the tree depth first and appends text nodes in document order, so tags vanish and their
// contents stay: "a <b>c</b> d" gives "a c d". A null node adds nothing.
void collect_text(t_xmltree_node *n, std::string &out)
{
    for (t_xmltree_node *c = n ? n->firstchild : nullptr; c; c = c->nextsibling) {
        if (c->type == _sym_text && ((t_xmltree_charnode *)c)->data)
            out += ((t_xmltree_charnode *)c)->data;
        else
            collect_text(c, out);
    }
}

// Strips the tags from a description by parsing it as XML. The "desc" element around it supplies
// the single root a document needs, even when the description is bare text or several elements.
// Text that does not parse comes back unchanged, and null gives an empty string.
std::string plain_text(const char *description)
{
    std::string wrapped = "<desc>" + std::string(description ? description : "") + "</desc>";
    t_xmltree_document *doc = xmltree_document_new();
    std::string text;
    bool parsed = false;
    if (doc && xmltree_document_read_frombuffer(doc, wrapped.c_str(), (long)wrapped.size()) == 0) {
        parsed = true;
        collect_text(&doc->node, text);
    }
    if (doc)
        xmltree_document_free(doc);
    return parsed ? text : (description ? description : "");
}

// Builds the popup's contents once, during construction: the text is measured first, since the
// patcher, the bubble and the markup box all take their size from it. The window itself comes
// later, in helpover_vis. If no patcher can be made, x->patcher stays null and helpover_vis does
// nothing.
void helpover_makepatcher(t_helpover *x)
{
    t_dictionary *d = dictionary_sprintf("@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. "
                                         "@presentation 0 @boxfadetime 0 @noedit 1 "
                                         "@toolbarid \"\"");
    x->patcher = jpatcher_new_fromdictionary(d);
    if (d)
        object_free(d);
    if (!x->patcher)
        return;
    object_attr_setlong(x->patcher, _sym_enablehscroll, 0);
    object_attr_setlong(x->patcher, _sym_enablevscroll, 0);
    t_jfont *font = jfont_create(system_font(), 0, 0, 11);
    double w = 0, lineheight = 0, th = 0;
    long lines = 1;
    // The wrapping width of 184 is the popup's 200 less the markup box's border of 8 on both
    // sides. If the width or the border changes, this must follow, or the line count will not
    // match the text shown.
    jfont_text_measuretext_wrapped(font, x->description ? x->description : "", 184, 0, &w, &th,
                                   &lines);
    // The second measurement is only for the height of a single line; the width it writes to w is
    // not used.
    jfont_text_measure(font, "foo", &w, &lineheight);
    jfont_destroy(font);
    const double height = helpover_height(lines, lineheight);
    t_rect r{0, 0, 200, height};
    jpatcher_set_rect(x->patcher, &r);
    // The bubble is made first and fills the whole patcher; the other boxes are brought to the
    // front so that it stays behind them.
    newobject_sprintf(x->patcher, "@kivclass helpoverui @patching_rect %.2f %.2f %.2f %.2f", 0.0,
                      0.0, 200.0, height);
    cpost("helpover height %.2f\n", height);
    x->markup = newobject_sprintf(x->patcher,
                                  "@kivclass markup @patching_rect %.2f %.2f %.2f %.2f "
                                  "@border 8 @fontname %s @fontsize 11",
                                  0.0, 16.0, 200.0, height - 16, system_font());
    if (object *m = x->markup ? jbox_get_object(x->markup) : nullptr) {
        jbox_bringtofront(x->markup);
        // The text goes in as one string. The temporary from helpover_markuptext lives until the
        // end of this statement, so its pointer must not be kept here for later use.
        object_method(m, S("prepend2"),
                      helpover_markuptext(x->operatorname->name, x->description).c_str());
        // A click on the name's link comes back to this object as "linkaction", which
        // helpover_linkaction turns into opening the documentation.
        object_attr_setobj(m, S("listener"), &x->ob);
        object_attr_setsym(m, S("listenermessage"), S("linkaction"));
        const double white[4] = {1, 1, 1, 1}, link[4] = {.43, .82, 1, 1};
        object_attr_setdouble_array(m, _sym_textcolor, 4, white);
        object_attr_setdouble_array(m, S("linkcolor"), 4, link);
        object_attr_setlong(m, S("linkunderline"), 0);
        object_attr_setlong(m, S("linkbold"), 1);
    }
    x->button =
        newobject_sprintf(x->patcher,
                          "@kivclass tarsk.button @patching_rect %.2f %.2f %.2f %.2f "
                          "@hint \"%s\" @activebgcolor .62 .66 .74 1.",
                          182.0, 20.0, 13.0, 13.0, gensym_tr("Open Morl Documentation")->name);
    object *label = newobject_sprintf(
        x->patcher,
        "@kivclass comment @patching_rect %.2f %.2f %.2f %.2f "
        "@fontname \"Times New Roman bold italic\" @fontsize 10 @textcolor 1. 1. 1. 1. @text i",
        183.0, 18.0, 13.0, 13.0);
    // The order matters: the button first, then the label, so that the "i" ends up drawn over the
    // button. A box that could not be made is skipped.
    for (object *b : {x->button, label})
        if (b)
            jbox_bringtofront(b);
    // The attachment is to the object inside the box, not the box, so helpover_notify and
    // helpover_free must go through jbox_get_object as well.
    if (x->button)
        object_attach_byptr(x, jbox_get_object(x->button));
    // Lets helpover_notify hear when the patcher is freed from elsewhere, before helpover_free
    // would free it again.
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
}

// Reached from both the link and the button. It picks the operator page by the module, closes the
// popup and queues "showdoc" to the "kiv" receiver.
void helpover_opendoc(t_helpover *x)
{
    const char *file = x->module == S("rvl")   ? "morl_ravlen_operators.kivvig.xml"
                       : x->module == _sym_dsp ? "morl~_operators.kivvig.xml"
                                               : "morl_common_operators.kivvig.xml";
    // This only queues the release, so the fields of x can still be read below.
    free_later(x);
    atom a[3];
    long count = 1;
    atom_setsym(a, S(file));
    // With a help name the message has three arguments: the file, an empty symbol and the name.
    // Without one it has the file alone.
    if (x->helpname && *x->helpname->name) {
        atom_setsym(a + 1, _sym_nothing);
        atom_setsym(a + 2, x->helpname);
        count = 3;
    }
    // The message goes to the receiver and not to x, so it does not depend on the popup still
    // existing when it runs. With no receiver bound, the popup just closes.
    if (object *kiv = _sym_kiv->thing)
        defer_low(kiv, as_method(send_deferred), _sym_showdoc, (short)count, a);
}

void helpover_linkaction(t_helpover *x, symbol *, long, atom *) { helpover_opendoc(x); }

// Places the popup and opens its view. A second call, or one after the patcher has gone, returns
// at once, so there is at most one view per popup.
void helpover_vis(t_helpover *x)
{
    if (!x->patcher || x->view)
        return;
    t_dictionary *d = dictionary_sprintf("@autodismiss 1 @followownerview 1 @borderthickness 0. "
                                         "@bordercornersize 2. @candragbackground 0");
    if (!d)
        return;
    // Lent: the dictionary is freed below, and the view is not ours.
    dictionary_appendobject_flags(d, S("ownerview"), x->ownerview, 1);
    t_rect br{};
    if (x->box && x->ownerview && jbox_get_rect_for_view(x->box, x->ownerview, &br) == 0) {
        long sx = 0, sy = 0;
        // Centres the popup, 200 wide, 4 below the box, then converts to screen coordinates. A box
        // at x 100, y 50, 60 wide and 22 high gives 100 + 30 - 100 = 30 and 50 + 22 + 4 = 76 on
        // the canvas.
        patcherview_canvas_to_screen(x->ownerview, br.x + br.width / 2 - 100, br.y + br.height + 4,
                                     &sx, &sy);
        t_rect pr{};
        // The current rectangle is read first so that only the position changes and the size set
        // by helpover_makepatcher is kept.
        jpatcher_get_rect(x->patcher, &pr);
        pr.x = (double)sx;
        pr.y = (double)sy;
        jpatcher_set_rect(x->patcher, &pr);
    }
    atom a[3];
    atom_setobj(a, x->patcher);
    atom_setsym(a + 1, S("jpopupholder"));
    atom_setobj(a + 2, (object *)d);
    x->view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 3, a);
    object_free(d);
    if (!x->view)
        return;
    // The owner is set before the view is made visible, so the view already has it when it
    // appears.
    object_attr_setobj(x->view, _sym_owner, &x->ob);
    object_attr_setlong(x->view, _sym_visible, 1);
}

long helpover_isvisible(t_helpover *x)
{
    return x->view && object_attr_getlong(x->view, _sym_visible) ? 1 : 0;
}

void helpover_invis(t_helpover *x, object *) { free_later(x); }

// Clears the pointer to whatever has gone before queuing the release, since helpover_free detaches
// from and frees what is still set.
long helpover_notify(t_helpover *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg == _sym_free && sender == x->box) {
        x->box = nullptr;
        free_later(x);
    } else if (msg == _sym_free && sender == x->patcher) {
        // The view and the button are dropped along with the patcher; with all three pointers
        // null, helpover_free touches none of them.
        object_detach_byptr(x, x->patcher);
        if (x->button)
            object_detach_byptr(x, jbox_get_object(x->button));
        x->patcher = nullptr;
        x->view = nullptr;
        x->button = nullptr;
        free_later(x);
    } else if (msg == _sym_modified && x->button && sender == jbox_get_object(x->button)) {
        // A change in the button's object counts as a press.
        helpover_opendoc(x);
    }
    return 0;
}

// Takes the view, name space, box, operator name and description in the order helpover_open packs
// them. Missing arguments get empty defaults.
void *helpover_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_helpover *)object_alloc(g_helpover);
    if (!x)
        return nullptr;
    x->ownerview = argc > 0 ? (object *)atom_getobj(argv) : nullptr;
    x->classnamespace = argc > 1 ? atom_getsym(argv + 1) : _sym_nothing;
    x->box = argc > 2 ? (object *)atom_getobj(argv + 2) : nullptr;
    x->operatorname = argc > 3 ? atom_getsym(argv + 3) : _sym_nothing;
    // The description is a plain character pointer carried in an object atom, not an object; it
    // must never be sent messages or freed through the atom.
    x->description = argc > 4 ? (const char *)(object *)atom_getobj(argv + 4) : "";
    x->module = S("common");
    x->helpname = _sym_nothing;
    object *o = x->box ? jbox_get_object(x->box) : nullptr;
    // The box's object may supply its own help name by writing into the buffer. It is asked only
    // if it has the method, and an empty answer leaves the name empty, which helpover_opendoc
    // checks.
    if (o && zgetfn(o, _sym_helpname)) {
        char help[256] = "";
        object_method(o, _sym_helpname, help);
        help[255] = 0;
        if (*help)
            x->helpname = S(help);
    }
    if (x->box)
        object_attach_byptr(x, x->box);
    // Comes last, because it reads the operator name and description set above and attaches to the
    // new patcher.
    helpover_makepatcher(x);
    return x;
}

void helpover_free(t_helpover *x)
{
    if (x->box)
        object_detach_byptr(x, x->box);
    if (x->button)
        object_detach_byptr(x, jbox_get_object(x->button));
    if (object *p = x->patcher) {
        // The pointer is cleared and the attachment dropped before anything is freed, so a free
        // notice from the patcher cannot match in helpover_notify and start a second release.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        if (object *v = x->view) {
            x->view = nullptr;
            // The view goes before the patcher it shows.
            object_free(v);
        }
        object_free(p);
    }
}

// The speech bubble behind the popup's text.
void helpoverui_paint(t_jbox *x, object *view)
{
    t_jgraphics *g = patcherview_get_jgraphics(view);
    t_rect r{};
    if (!g || jbox_get_rect_for_view(&x->b_ob, view, &r) != 0)
        return;
    const double w = r.width, h = r.height;
    // The body starts 16 down, level with the markup box placed by helpover_makepatcher; the strip
    // above it is left for the tip at the middle of the top edge.
    jgraphics_bubble(g, 0, 16, w, h - 16, 7, w * 0.5, 0, 0, 0.5, 16);
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 0, h);
    // Each pair is a position and a grey level used for red, green and blue alike, so the fill
    // darkens from .42 at the top to .16 at the bottom.
    const double stops[4][2] = {{0, .42}, {.5, .36}, {.65, .26}, {1, .16}};
    for (const auto &s : stops)
        jgraphics_pattern_add_color_stop_rgba(p, s[0], s[1], s[1], s[1], 1);
    jgraphics_set_source(g, p);
    // The path is kept after the fill because the outline is stroked along it below.
    jgraphics_fill_preserve(g);
    jgraphics_pattern_destroy(p);
    jgraphics_set_source_rgba(g, .25, .25, .25, 1);
    jgraphics_stroke(g);
}

void *helpoverui_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_jbox *)object_alloc(g_helpoverui);
    if (!x)
        return nullptr;
    jbox_new(x, 558, argc, argv);
    x->b_object = &x->b_ob;
    // Saved attributes are applied before jbox_ready, so the box is complete when it is announced
    // as ready.
    attr_dictionary_process(x, d);
    jbox_ready(x);
    return x;
}

void helpoverui_free(t_jbox *x) { jbox_free(x); }

// ---- the tab menu ----

void add_item(t_jpopupmenu *menu, std::vector<TabmenuEntry> &entries, TabmenuEntry entry,
              const std::string &text, t_jsurface *icon)
{
    // Past the limit neither an entry nor a menu item is added, which keeps the two in step.
    if (entries.size() >= kTabmenuMaxEntries)
        return;
    // The entry goes in first, so the new size is the item's id: the first entry gets id 1, and
    // tabmenu_choose finds it at index 0.
    entries.push_back(entry);
    // An item holds 511 bytes, cut where no character is split.
    size_t cut = std::min<size_t>(text.size(), 511);
    // Steps back over UTF-8 continuation bytes. If a two-byte character occupies bytes 510 and
    // 511, the cut moves from 511 to 510 and the whole character is dropped.
    while (cut > 0 && cut < text.size() && ((unsigned char)text[cut] & 0xC0) == 0x80)
        cut--;
    jpopupmenu_additem(menu, (int)entries.size(), text.substr(0, cut).c_str(), nullptr, 0, 0, icon);
}

// ---- the items the menu fills in itself ----

object *patcher_of(object *view)
{
    return view ? (object *)object_attr_getobj(view, _sym_patcher) : nullptr;
}

// The operators of the view's code-generator name space: the categories of
// the dictionary bound to the name space, one record per operator.
void list_operators(object *view, t_linklist **out, symbol **header)
{
    // The outputs are written only when a dictionary is bound to the name space. Otherwise they
    // keep the caller's nulls, and add_enumerated then adds neither header nor items.
    object *patcher = patcher_of(view);
    symbol *ns = patcher ? jpatcher_get_classnamespace(patcher) : nullptr;
    object *bound = ns && ns != _sym_box ? ns->thing : nullptr;
    if (!bound || object_classname(bound) != _sym_dictionary)
        return;
    auto *d = (t_dictionary *)bound;
    t_linklist *list = linklist_new();
    long count = 0;
    symbol **categories = nullptr;
    dictionary_getkeys_ordered(d, &count, &categories);
    // The dictionary has two levels: a category holds operators by name, and each operator holds
    // its own dictionary. A category that is not a dictionary is skipped.
    for (long i = 0; i < count; i++) {
        object *entries = nullptr;
        if (dictionary_getdictionary(d, categories[i], &entries) != 0 || !entries)
            continue;
        long n = 0;
        symbol **names = nullptr;
        dictionary_getkeys_ordered((t_dictionary *)entries, &n, &names);
        for (long j = 0; j < n; j++) {
            t_objectinfo *r = objectinfo_new(names[j], ns);
            if (!r)
                continue;
            object *item = nullptr;
            symbol *digest = nullptr;
            // An operator without a digest is still listed; its item then shows only the name.
            if (dictionary_getdictionary((t_dictionary *)entries, names[j], &item) == 0 && item &&
                dictionary_getsym((t_dictionary *)item, _sym_digest, &digest) == 0)
                r->digest = objectinfo_usable_digest(digest);
            // Marks the record as an object, which makes tabmenu_itemtext show the name in front
            // of the digest.
            r->dragrole = _sym_object;
            linklist_append(list, r);
        }
        // Frees only the array of keys; the symbols in it remain valid for the records.
        sysmem_freeptr(names);
    }
    sysmem_freeptr(categories);
    *out = list;
    *header = gensym_tr("Operators");
}

// A chosen operator goes into the patcher as a new box.
void insert_operator(object *view, long argc, atom *argv)
{
    t_objectinfo *r = argc > 0 ? objectinfo_cast((object *)atom_getobj(argv)) : nullptr;
    if (!r)
        return;
    atom a[2];
    atom_setsym(a, r->name);
    atom_setlong(a + 1, 1);
    object_method_typed(view, S("insertincenter"), 2, a, nullptr);
}

}  // namespace

std::string tabmenu_itemtext(t_objectinfo *r)
{
    // For an object titled "+" with the digest "Add" the text is " + - Add". A missing or empty
    // digest falls through to the title for all kinds.
    if (r->digest && *r->digest->name) {
        if (r->dragrole == _sym_object)
            return std::string(" ") + objectinfo_title(r)->name + " - " + r->digest->name;
        return r->digest->name;
    }
    return objectinfo_title(r)->name;
}

namespace {

// The records an enumerated command's items come from, added under the
// header the view (or the menu itself) gives them.
void add_enumerated(object *view, t_jcommand *cmd, t_jpopupmenu *menu,
                    std::vector<TabmenuEntry> &entries, std::vector<t_linklist *> &lists)
{
    symbol *enummsg = viewif::command_getenummsg(cmd);
    if (!enummsg || !*enummsg->name)
        return;
    t_linklist *records = nullptr;
    symbol *header = nullptr;
    // The view's own method wins; the built-in operator list serves only a view that lacks one.
    // Both fill the two pointers, which start as null.
    if (zgetfn(view, enummsg))
        object_method(view, enummsg, &records, &header);
    else if (enummsg == S("tabmenu_listoperators"))
        list_operators(view, &records, &header);
    if (header && entries.size() < kTabmenuMaxEntries) {
        // The header takes an entry of its own so that ids keep matching indexes. With no command
        // in it, tabmenu_choose ignores it.
        entries.push_back({header, nullptr, nullptr});
        jpopupmenu_addheader(menu, header->name);
    }
    if (!records)
        return;
    // The list is handed over before its items are added, so tabmenu_freelists also frees records
    // that found no room in the menu.
    lists.push_back(records);
    for (long j = 0; j < linklist_getsize(records); j++) {
        auto *r = objectinfo_cast((object *)linklist_getindex(records, j));
        if (!r)
            continue;
        // An icon is looked up only for a role that names a file kind with an icon file; other
        // items have none.
        t_jsurface *icon = r->dragrole && *r->dragrole->name && filekind_geticonfile(r->dragrole)
                               ? (t_jsurface *)filekind_nametoicon(r->dragrole)
                               : nullptr;
        add_item(menu, entries, {nullptr, r, cmd}, tabmenu_itemtext(r), icon);
    }
}

}  // namespace

void tabmenu_build(object *view, t_jpopupmenu *menu, std::vector<TabmenuEntry> &entries,
                   std::vector<t_linklist *> &lists)
{
    // Enumerated commands hold no row of their own: their items come before
    // the row of their slot (after the last row for the row count). Rows
    // count from 1.
    t_jmenu *source = viewif::menu_lookup(S("tab_actionmenu"));
    if (!source)
        return;
    const long count = viewif::menu_getitemcount(source);
    const long slots = viewif::menu_getenumcount(source);
    // Runs one step past the last row so that slots after it are reached. With 3 rows, slot 0
    // comes before row 1 and slot 3 after row 3, where no row follows.
    for (long i = 0; i <= count && entries.size() < kTabmenuMaxEntries; i++) {
        for (long k = 0; k < slots; k++) {
            long slot = -1;
            t_jcommand *c = viewif::menu_getenumcommand(source, k, &slot);
            if (c && slot == i)
                add_enumerated(view, c, menu, entries, lists);
        }
        t_jmenuitem *item = i < count ? viewif::menu_getitem(source, i + 1) : nullptr;
        if (!item)
            continue;
        const long kind = viewif::menuitem_getkind(item);
        if (kind == kSeparatorItem) {
            // A separator also takes an entry without a command, for the same match of id and
            // index.
            entries.push_back({_sym_dash, nullptr, nullptr});
            jpopupmenu_addseperator(menu);
        } else if (t_jcommand *cmd = viewif::menuitem_getcommand(item);
                   cmd && kind == kCommandItem) {
            symbol *label = viewif::command_getlabel(cmd);
            add_item(menu, entries, {nullptr, nullptr, cmd}, label ? label->name : "", nullptr);
        }
    }
}

// Frees the records one by one and then the lists. The entries point to these records, so this
// must wait until the choice has been run. The vector is left empty, so a second call does
// nothing.
void tabmenu_freelists(std::vector<t_linklist *> &lists)
{
    for (t_linklist *l : lists) {
        for (long j = 0; j < linklist_getsize(l); j++)
            if (auto *o = (object *)linklist_getindex(l, j))
                object_free(o);
        linklist_chuck(l);
    }
    lists.clear();
}

void tabmenu_choose(object *view, const std::vector<TabmenuEntry> &entries, long id)
{
    if (id < 1 || id > (long)entries.size())
        return;
    const TabmenuEntry &e = entries[(size_t)id - 1];
    symbol *message = e.command ? viewif::command_getmessage(e.command) : nullptr;
    // Headers and separators have no command and end here.
    if (!message)
        return;
    atom a;
    if (e.record)
        atom_setobj(&a, &e.record->ob);
    // Mirrors add_enumerated: a view that handles the message gets it, and insert_operator steps
    // in only when it does not.
    if (!zgetfn(view, message) && message == S("tabmenu_operator"))
        insert_operator(view, e.record ? 1 : 0, &a);
    else
        object_method_typed(view, message, e.record ? 1 : 0, e.record ? &a : nullptr, nullptr);
}

void tabmenu_popup(object *view, long x, long y)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 24, 10.5);
    std::vector<TabmenuEntry> entries;
    std::vector<t_linklist *> lists;
    tabmenu_build(view, menu, entries, lists);
    // A menu without entries is not shown, and id 0 makes tabmenu_choose do nothing.
    const int chosen = entries.empty() ? 0 : jpopupmenu_popup(menu, t_pt{(double)x, (double)y}, 0);
    // The choice runs before the lists are freed, because the chosen record is passed on in the
    // message.
    tabmenu_choose(view, entries, chosen);
    jpopupmenu_destroy(menu);
    tabmenu_freelists(lists);
}

// Only whole names are matched, so "<" becomes "lt" but "<<" is returned as it is. An unmapped
// name comes back as the caller's own pointer and lives only as long as that does.
const char *map_objectname_to_filename(const char *name)
{
    static const char *const table[][2] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"},  {"/", "div"},  {"%", "mod"},  {">", "gt"},
        {"<", "lt"},   {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"}, {">=", "gte"},
    };
    for (const auto &row : table)
        if (!strcmp(name, row[0]))
            return row[1];
    return name;
}

double helpover_height(long lines, double lineheight)
{
    // For 3 lines at a height of 13.4 this is 4 x 13 + 32 = 84. The markup box gets 16 less, 68,
    // and its border of 8 above and below leaves 52, the height of 4 lines.
    return (double)(lines + 1) * std::round(lineheight) + 32;
}

std::string helpover_markuptext(const char *name, const char *description)
{
    const std::string head = "<a href=\"doc\" title=\"" +
                             markup_escaped(gensym_tr("Open Operator Documentation")->name) +
                             "\">" + markup_escaped(name) + "</a><br /><br />";
    const std::string tail = "<br />";
    // The tags are stripped first and the remaining text escaped after, so a "<" left in the text
    // is shown as a character and not read as markup.
    std::string body = markup_escaped(plain_text(description).c_str());
    // The whole holds 4095 characters (more only for a longer name): the
    // description gives way, cut before an entity or character it would
    // split, so the tags stay whole.
    const long room = 4095 - (long)head.size() - (long)tail.size();
    if ((long)body.size() > room) {
        // A name long enough to use up the room leaves no description at all.
        size_t cut = room > 0 ? (size_t)room : 0;
        // Finds the last "&" up to the cut; if its ";" is at or past the cut, the entity would be
        // split. With a cut at 100 and "&amp;" at 98 to 102, the cut moves to 98.
        const size_t amp = body.rfind('&', cut);
        if (amp != std::string::npos && body.find(';', amp) >= cut)
            cut = amp;
        while (cut > 0 && ((unsigned char)body[cut] & 0xC0) == 0x80)
            cut--;
        body.resize(cut);
    }
    return head + body + tail;
}

object *helpover_open(object *view, symbol *name_space, object *box, symbol *operatorname,
                      const char *description)
{
    if (!name_space || !operatorname)
        return nullptr;
    char file[2048];
    // For the operator "!=" the file is the name space followed by "-noteq.kivhelp"; without the
    // mapping, "/" would act as a folder separator.
    snprintf(file, sizeof file, "%s-%s.kivhelp", name_space->name,
             map_objectname_to_filename(operatorname->name));
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) == 0) {
        atom args[9];
        short n = 0;
        crosshatch(&n, args);
        return nameload(file, n, args, 1);
    }
    atom a[5];
    atom_setobj(a, view);
    atom_setsym(a + 1, name_space);
    atom_setobj(a + 2, box);
    atom_setsym(a + 3, operatorname);
    // A null description becomes an empty string. The pointer is used only during the construction
    // on the next line.
    atom_setobj(a + 4, (object *)(description ? description : ""));
    return (object *)object_new_typed(_sym_nobox, S("helpover"), 5, a);
}

void helpover_startup() {}

void tabmenu_initclasses()
{
    // A second call returns here, so the classes are registered once.
    if (g_helpover)
        return;
    kivclass *c = class_new("helpover", as_method(helpover_new), as_method(helpover_free),
                            sizeof(t_helpover), nullptr, ATOM_GIMME, 0);
    const class_methodentry messages[] = {
        {"vis", as_method(helpover_vis), ATOM_CANT},
        {"patcherview_invis", as_method(helpover_invis), ATOM_CANT},
        {"isvisible", as_method(helpover_isvisible), ATOM_CANT},
        {"notify", as_method(helpover_notify), ATOM_CANT},
        {"linkaction", as_method(helpover_linkaction), ATOM_GIMME},
    };
    class_addmethods(c, messages);
    // The two name spaces differ on purpose of lookup: helpover_open creates "helpover" as a plain
    // object, while helpoverui has to be a box that a patcher can create.
    class_register(_sym_nobox, c);
    g_helpover = c;
    kivclass *ui = class_new("helpoverui", as_method(helpoverui_new), as_method(helpoverui_free),
                             sizeof(t_jbox), nullptr, ATOM_GIMME, 0);
    // helpoverui_new takes its arguments as a dictionary and returns null without one.
    ui->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(ui, 0);
    class_addmethod(ui, as_method(helpoverui_paint), "paint", ATOM_CANT, 0);
    class_register(_sym_box, ui);
    g_helpoverui = ui;
}

// The patcher view opens the menu through its tool hooks.
[[maybe_unused]] const bool g_tabmenu_hook = [] {
    // Installed while static objects are initialised, so no start-up call is needed; the string
    // argument is ignored.
    g_view_tool_hooks.tabmenu_popup = [](object *view, const char *, long x, long y) {
        tabmenu_popup(view, x, y);
    };
    return true;
}();
