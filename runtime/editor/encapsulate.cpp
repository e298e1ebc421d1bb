// Encapsulate in the run-only program: the selected boxes move into a new
// "p" sub-patcher box, the cords that crossed the selection's edge now run
// through inlet and outlet objects made for them inside it, and the whole
// change is one undoable step of the patcher's controller. Main thread.

#include "core/internal/callcast.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "kiv/attrtable.h"
#include "kiv/atom.h"
#include "kiv/commands.h"
#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/commonsyms.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Cords that cross the selection's edge, gathered by the port they use
// inside it: one inlet object serves every outside source of one inlet.
struct Crossing {
    object *inside;
    long port;
    double x;                                        // where its port object goes
    std::vector<std::pair<object *, long>> outside;  // boxes and their port numbers
    symbol *name = nullptr;                          // the port object's scripting name meanwhile
};

bool holds(const std::vector<object *> &set, object *b)
{
    return std::find(set.begin(), set.end(), b) != set.end();
}

// The reference points into the vector, so a later call that adds an entry can invalidate it;
// callers finish with one before asking for the next.
Crossing &group(std::vector<Crossing> &groups, object *inside, long port)
{
    for (Crossing &g : groups)
        if (g.inside == inside && g.port == port)
            return g;
    groups.push_back({inside, port, 0, {}});
    return groups.back();
}

// The x of a port on a box: evenly spread over its width, as the box
// draws them.
double port_x(object *box, long port, long count)
{
    t_rect r{};
    jbox_get_patching_rect(box, &r);
    // The last port starts 7 short of the right edge: a box at x 100, 67 wide, with three ports
    // gives 100, 130 and 160. One port sits at the left edge, which also avoids dividing by zero.
    return count > 1 ? r.x + port * (r.width - 7) / (count - 1) : r.x;
}

// Goes through the controller, so the creation belongs to the transaction the caller has open. The
// name is stored as varname so that the object can be found again in the sub-patcher. Callers test
// the result for null.
object *make_port(object *controller, const char *kind, double x, double y, symbol *name)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_kivclass, gensym(kind));
    t_pt pt{x, y};
    dictionary_appendtpt(d, _sym_patching_position, &pt);
    dictionary_appendsym(d, _sym_varname, name);
    object *box = jpatchercontroller_createobject(controller, d, 0);
    object_free(d);
    return box;
}

// The patchline entry holds source (id, outlet) and destination (id, inlet). Neither dictionary is
// freed here: the inner one hangs in the outer, which leaves in the returned atom.
atom cord_atom(symbol *from, long outlet, symbol *to, long inlet)
{
    t_dictionary *line = dictionary_new();
    atom src[2], dst[2];
    atom_setsym(src, from);
    atom_setlong(src + 1, outlet);
    atom_setsym(dst, to);
    atom_setlong(dst + 1, inlet);
    dictionary_appendatoms(line, _sym_source, 2, src);
    dictionary_appendatoms(line, _sym_destination, 2, dst);
    t_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, _sym_patchline, &line->ob);
    atom a;
    atom_setobj(&a, outer);
    return a;
}

// The sub-patcher's document: the boxes moved so that the selection's
// top-left sits at (50, 100), and the cords among them.
t_dictionary *inner_document(object *patcher, const std::vector<object *> &boxes,
                             const t_rect &span)
{
    t_dictionary *doc = dictionary_new();
    // The append call takes no list of boxes; the temp marks set between push and pop tell it
    // which ones to write.
    jpatcher_box_pushtemp(patcher);
    for (object *b : boxes)
        jpatcher_box_settemp(patcher, b, 1);
    jpatcher_doappendboxestodictionary(patcher, doc, 1);
    jpatcher_box_poptemp(patcher);
    long n = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(doc, _sym_boxes, &n, &av) == 0)
        for (long i = 0; i < n; i++) {
            object *inner = nullptr;
            t_dictionary *wrapper = (t_dictionary *)atom_getobj(av + i);
            if (!wrapper || dictionary_getdictionary(wrapper, _sym_box, &inner) != 0)
                continue;
            t_rect r{};
            if (dictionary_gettrect((t_dictionary *)inner, _sym_patching_rect, &r) != 0)
                continue;
            // With a span at (300, 200), a box at (340, 260) lands at (90, 160). Port objects
            // shift by the same amount, so inlets made 60 above the span end up at y 40.
            r.x += 50 - span.x;
            r.y += 100 - span.y;
            dictionary_appendtrect((t_dictionary *)inner, _sym_patching_rect, &r);
        }
    std::vector<atom> lines;
    // The new port objects are already among the boxes and connected, so their cords are written
    // too. A cord with one end outside is skipped; the caller remakes it on the new box.
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (holds(boxes, jpatchline_get_box1(l)) && holds(boxes, jpatchline_get_box2(l)))
            lines.push_back(
                cord_atom(jbox_get_id(jpatchline_get_box1(l)), jpatchline_get_outletnum(l),
                          jbox_get_id(jpatchline_get_box2(l)), jpatchline_get_inletnum(l)));
    dictionary_appendatoms(doc, _sym_lines, (long)lines.size(), lines.data());
    return doc;
}

// The sub-patcher's port objects of one kind, by the number they serve.
std::vector<object *> ports_by_index(object *sub, const char *kind)
{
    std::vector<std::pair<long, object *>> found;
    symbol *cls = gensym(kind), *getindex = _sym_getindex;
    for (object *b = jpatcher_get_firstobject(sub); b; b = jbox_get_nextobject(b))
        if (jbox_get_kivclass(b) == cls)
            found.push_back({(long)(intptr_t)object_method(jbox_get_object(b), getindex), b});
    // Stable, so boxes that report the same index keep the patcher's order. The caller uses a
    // box's place in the result as the port number on the new box.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<object *> out;
    for (auto &f : found)
        out.push_back(f.second);
    return out;
}

// Port objects that share an x read in the wrong order: each one not right
// of the one before it moves just past it.
void spread(const std::vector<object *> &ports)
{
    for (size_t i = 1; i < ports.size(); i++) {
        t_rect prev{}, r{};
        jbox_get_patching_rect(ports[i - 1], &prev);
        jbox_get_patching_rect(ports[i], &r);
        // Each rectangle is read after the previous box may have moved, so shifts add up: three
        // boxes 30 wide, all at 50, end at 50, 85 and 120.
        if (r.x <= prev.x) {
            r.x = prev.x + prev.width + 5;
            jbox_set_patching_rect(ports[i], &r);
        }
    }
}

}  // namespace

KIV_EXPORT object *jpatcher_encapsulate(object *patcher, long nboxes, object **boxes)
{
    object *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (!controller || nboxes < 1 || !boxes)
        return nullptr;
    std::vector<object *> chosen(boxes, boxes + nboxes);
    // The patcher's own inlet and outlet objects stay where they serve.
    symbol *s_inlet = _sym_inlet, *s_outlet = _sym_outlet;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        object *from = jpatchline_get_box1(l), *to = jpatchline_get_box2(l);
        object *drop = jbox_get_kivclass(from) == s_inlet  ? from
                       : jbox_get_kivclass(to) == s_outlet ? to
                                                           : nullptr;
        // A dropped object counts as outside from here on, so its cords to the remaining boxes
        // become crossings. If it has several cords, the later erases find nothing to remove.
        if (drop)
            chosen.erase(std::remove(chosen.begin(), chosen.end(), drop), chosen.end());
    }
    if (chosen.empty())
        return nullptr;
    std::vector<atom> chosenatoms(chosen.size());
    for (size_t i = 0; i < chosen.size(); i++)
        atom_setobj(&chosenatoms[i], chosen[i]);
    // Measured before any port object exists, so the ports cannot widen it. It sets the shift
    // inside the sub-patcher, the rows of the ports and the new box's rectangle.
    t_rect span{};
    jpatcher_boxspan(patcher, nullptr, (long)chosenatoms.size(), chosenatoms.data(), &span);

    // Gathered before anything changes, because the selected boxes are gone by the time the outer
    // cords are remade. Two outside boxes feeding inlet 1 of one selected box give one entry with
    // two pairs: one inlet object, two cords to the new box. Cords wholly inside or wholly outside
    // match neither branch.
    std::vector<Crossing> in, out;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        object *from = jpatchline_get_box1(l), *to = jpatchline_get_box2(l);
        bool a = holds(chosen, from), b = holds(chosen, to);
        if (!a && b) {
            long k = jpatchline_get_inletnum(l);
            Crossing &g = group(in, to, k);
            g.x = port_x(to, k, jbox_getnuminlets(to));
            g.outside.push_back({from, jpatchline_get_outletnum(l)});
        } else if (a && !b) {
            long k = jpatchline_get_outletnum(l);
            Crossing &g = group(out, from, k);
            g.x = port_x(from, k, jbox_getnumoutlets(from));
            g.outside.push_back({to, jpatchline_get_inletnum(l)});
        }
    }

    // The early returns all come before this point. From here on a failed step is skipped instead
    // of returning, so the transaction is always closed at the end.
    jpatchercontroller_begintransaction(controller, "encapsulate");
    double inset = (double)object_attr_getlong(patcher, gensym("inletinset"));
    char name[64];
    for (size_t i = 0; i < in.size(); i++) {
        // The pointer from make_port does not lead to the box built from the document in the
        // sub-patcher. The name travels in the document and links that box to its crossing.
        snprintf(name, sizeof name, "__encapsulate_in_%zu", i);
        in[i].name = gensym(name);
        object *port = make_port(controller, "inlet", in[i].x - inset, span.y - 60, in[i].name);
        if (!port)
            continue;
        jpatchercontroller_connectobjects(controller, port, 0, in[i].inside, in[i].port, nullptr);
        // Joining chosen gets the port written into the document and then removed from the outer
        // patcher with the selection.
        chosen.push_back(port);
    }
    for (size_t i = 0; i < out.size(); i++) {
        snprintf(name, sizeof name, "__encapsulate_out_%zu", i);
        out[i].name = gensym(name);
        object *port = make_port(controller, "outlet", out[i].x - inset, span.y + span.height + 60,
                                 out[i].name);
        if (!port)
            continue;
        jpatchercontroller_connectobjects(controller, out[i].inside, out[i].port, port, 0, nullptr);
        chosen.push_back(port);
    }
    // Must come before the removal on the next line, as it reads the live boxes and cords.
    t_dictionary *doc = inner_document(patcher, chosen, span);
    jpatchercontroller_removeobjects(controller, (long)chosen.size(), chosen.data());
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_kivclass, _sym_newobj);
    dictionary_appendsym(d, _sym_text, _sym_p);
    dictionary_appendtrect(d, _sym_patching_rect, &span);
    // The document is handed to d here, so only d is freed below.
    dictionary_appenddictionary(d, _sym_patcher, &doc->ob);
    object *pbox = jpatchercontroller_createobject(controller, d, 0);
    object_free(d);
    long index = 0;
    object *sub = pbox ? object_subpatcher(jbox_get_object(pbox), &index, nullptr) : nullptr;
    if (sub) {
        std::vector<object *> inlets = ports_by_index(sub, "inlet"),
                              outlets = ports_by_index(sub, "outlet");
        // k is the inlet's rank among all inlets of the sub-patcher and serves as the inlet number
        // on pbox. An inlet whose name matches no crossing still takes up a number.
        for (size_t k = 0; k < inlets.size(); k++)
            for (Crossing &g : in)
                if (jbox_get_varname(inlets[k]) == g.name) {
                    for (auto &[src, outlet] : g.outside)
                        jpatchercontroller_connectobjects(controller, src, outlet, pbox, (long)k,
                                                          nullptr);
                    // The temporary name has done its work once the cords are made, so it is
                    // cleared.
                    jbox_set_varname(inlets[k], _sym_nothing);
                }
        for (size_t k = 0; k < outlets.size(); k++)
            for (Crossing &g : out)
                if (jbox_get_varname(outlets[k]) == g.name) {
                    for (auto &[dst, inlet] : g.outside)
                        jpatchercontroller_connectobjects(controller, pbox, (long)k, dst, inlet,
                                                          nullptr);
                    jbox_set_varname(outlets[k], _sym_nothing);
                }
        // The lists are in index order, so the left-to-right order is made to agree with the
        // numbers just used for the cords.
        spread(inlets);
        spread(outlets);
    }
    if (pbox)
        jpatchercontroller_bringtofront(controller, 1, &pbox);
    jpatchercontroller_endtransaction(controller);
    return pbox;
}

// ---- The view's Encapsulate command ----

namespace {

// The view's selected boxes, in selection order.
std::vector<object *> selected_boxes(object *view)
{
    long n = 0;
    atom *a = nullptr;
    std::vector<object *> boxes;
    if (object_attr_getvalueof(view, _sym_selectedboxes, &n, &a) == 0)
        for (long i = 0; i < n; i++)
            if (auto *b = (object *)atom_getobj(a + i))
                boxes.push_back(b);
    sysmem_freeptr(a);
    return boxes;
}

long encapsulate_enabled(object *view, symbol *)
{
    // encapsulate_command repeats both tests, so it does nothing in a locked view or with no
    // selection even if this was not asked first.
    return !patcherview_get_locked(view) && !selected_boxes(view).empty();
}

long encapsulate_command(object *view, symbol *, long, atom *, atom *)
{
    std::vector<object *> boxes = selected_boxes(view);
    auto *patcher = (object *)object_attr_getobj(view, _sym_patcher);
    if (patcher && !boxes.empty() && !patcherview_get_locked(view))
        if (object *made = jpatcher_encapsulate(patcher, (long)boxes.size(), boxes.data())) {
            // The new box becomes the whole selection; when jpatcher_encapsulate returns null the
            // attribute is not written.
            atom a;
            atom_setobj(&a, made);
            object_attr_setvalueof(view, _sym_selectedboxes, 1, &a);
        }
    return 0;
}

void add_commands(kivclass *c)
{
    class_addcommand(c, as_method(encapsulate_command), as_method(encapsulate_enabled), nullptr,
                     "encapsulate");
}

// The view class takes the command when the run-only program makes it.
const bool g_hooked = [] {
    // g_hooked exists for the effect of its initialiser: the hook is stored at load time, and
    // add_commands runs only when the hook is called.
    g_patcherview_runonly_hooks.addcommands = add_commands;
    return true;
}();

}  // namespace
