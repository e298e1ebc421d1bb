// A box as the target of a dragged attribute, message or prototype: which
// action it offers (an attribute of the object or of the box, a message the
// object answers, a prototype of its class, or nothing), and what the drop
// does: a message box or an attribute editor beside the box joined to its
// first inlet, or the prototype applied to the box, each one undo step.

#include "headless_view.h"

#include "kiv/attr.h"
#include "kiv/jdrag.h"
#include "kiv/jedit.h"
#include "kiv/jpatchline.h"
#include "kiv/path.h"
#include "kiv/patcherview.h"
#include "kiv/templates.h"
#include "probes/probes.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kivtest;
namespace fs = std::filesystem;

// What the inspector or a reference list drags: a named attribute, message
// or prototype.
struct Dragged {
    object ob;
    symbol *name;
    symbol *dragrole;
};

void dragged_getname(Dragged *x, symbol **out) { *out = x->name; }

object *make_dragged(const char *role, const char *name)
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("boxdroptest.dragged", nullptr, nullptr, sizeof(Dragged), nullptr, 0);
        class_addmethod(k, as_method(dragged_getname), "getname", ATOM_CANT, 0);
        class_addattr(k, (object *)attr_offset_new("dragrole", S("symbol"), 0, nullptr, nullptr,
                                                   offsetof(Dragged, dragrole)));
        class_register(S("nobox"), k);
        return k;
    }();
    Dragged *x = (Dragged *)object_alloc(c);
    x->name = S(name);
    x->dragrole = S(role);
    return &x->ob;
}

// The attribute editor the patcher makes for a dragged attribute, where the
// program has none of its own: one outlet and the attribute it edits.
struct AttrEditor {
    object ob;
    void *out;
    symbol *attr;
};

void *attreditor_new(symbol *, long, atom *);

void attreditor_class()
{
    if (class_findbyname(S("box"), S("attrui")))
        return;
    kivclass *c = class_new("attrui", as_method(attreditor_new), nullptr, sizeof(AttrEditor),
                            nullptr, ATOM_GIMME, 0);
    class_addattr(c, (object *)attr_offset_new("attr", S("symbol"), 0, nullptr, nullptr,
                                               offsetof(AttrEditor, attr)));
    class_register(S("box"), c);
}

void *attreditor_new(symbol *, long, atom *)
{
    AttrEditor *x = (AttrEditor *)object_alloc(class_findbyname(S("box"), S("attrui")));
    x->out = outlet_new(x, nullptr);
    return x;
}

// A node n (inlet 0 at the left of its top edge) and a print box p.
const char *kTargets = R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [
   {"box": {"kivclass": "kivtest.node", "id": "n", "patching_rect": [100.0, 150.0, 60.0, 22.0]}},
   {"box": {"kivclass": "newobj", "id": "p", "text": "print p", "patching_rect": [250.0, 150.0, 60.0, 22.0]}}]}})";

class BoxDrop : public HeadlessViewTest
{
protected:
    void SetUp() override
    {
        attreditor_class();
        open(kTargets);
    }
    // The process's drag, holding one dragged item per name.
    std::string drag_of(const char *role, std::vector<const char *> names)
    {
        t_jdrag *drag = jdrag_new();
        for (const char *name : names)
            jdrag_addowneditem(drag, make_dragged(role, name));
        return jdrag_tostring(drag);
    }
    // The actions the box under (x, y) offers, as "message: description".
    std::vector<std::string> offered(const std::string &drag, double x, double y)
    {
        std::vector<std::string> out;
        if (patcherview_dragprobe(view, "boxinterested", drag.c_str(), x, y) != 1)
            return out;
        t_jdrag *d = jdrag_fromstring(drag.c_str());
        for (long i = 0; i < jdrag_getactioncount(d); i++) {
            symbol *message = nullptr;
            const char *description = nullptr;
            jdrag_getaction(d, i, &message, &description, nullptr, nullptr);
            out.push_back(std::string(message->name) + ": " + description);
        }
        return out;
    }
    // The box whose outlet 0 feeds inlet 0 of the box, when there is one.
    object *feeding(object *target)
    {
        for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
            if (jpatchline_get_box2(l) == target && jpatchline_get_inletnum(l) == 0 &&
                jpatchline_get_outletnum(l) == 0)
                return jpatchline_get_box1(l);
        return nullptr;
    }
    object *controller() { return jpatcher_get_controller(patcher); }
};

TEST_F(BoxDrop, TheBoxOffersWhatFitsTheDraggedNames)
{
    const std::string connect = "Connect a message box to this object";
    struct Case {
        const char *role;
        std::vector<const char *> names;
        double x;  // over n or p
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        // An attribute of the object, or of the box around an object.
        {"attribute", {"value"}, 120, {"drag_attr_connectmessage: " + connect}},
        {"attribute", {"fontsize"}, 270, {"drag_attr_connectmessage: " + connect}},
        // Every name must be one: the first that is not must be a message.
        {"attribute", {"value", "nosuch"}, 120, {}},
        {"attribute", {"value", "loadbang"}, 120, {"drag_connectmessage: " + connect}},
        // A message the object answers; print answers no loadbang.
        {"message", {"loadbang"}, 120, {"drag_connectmessage: " + connect}},
        {"message", {"loadbang"}, 270, {}},
        // A dragged item without a name offers nothing.
        {"message", {""}, 120, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(offered(drag_of(c.role, c.names), c.x, 160), c.offered)
            << c.role << " " << c.names.front() << " over " << c.x;
}

// The dropped message becomes a message box 40 units above the box, joined
// to its first inlet, and undo takes both back at once.
TEST_F(BoxDrop, ADroppedMessageMakesAMessageBoxJoinedToTheBoxAsOneStep)
{
    const long before = jpatcher_get_count(patcher);
    const std::string drag = drag_of("message", {"loadbang"});
    ASSERT_EQ(offered(drag, 120, 160).size(), 1u);
    EXPECT_EQ(patcherview_dragprobe(view, "boxdrop", drag.c_str(), 120, 160), 0);
    object *made = feeding(box("n"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(jbox_get_kivclass(made), S("message"));
    EXPECT_STREQ(jbox_get_text(made), "loadbang");
    t_rect r{};
    jbox_get_patching_rect(made, &r);
    EXPECT_LT(r.y, 150) << "placed above the box";
    EXPECT_EQ(jpatcher_get_count(patcher), before + 1);
    EXPECT_EQ(jpatchercontroller_getundosize(controller()), 1);
    jpatchercontroller_undo(controller());
    EXPECT_EQ(jpatcher_get_count(patcher), before);
    EXPECT_EQ(feeding(box("n")), nullptr);
}

TEST_F(BoxDrop, ADroppedAttributeMakesItsEditorJoinedToTheBox)
{
    const std::string drag = drag_of("attribute", {"value"});
    ASSERT_EQ(offered(drag, 120, 160).size(), 1u);
    EXPECT_EQ(patcherview_dragprobe(view, "boxdrop", drag.c_str(), 120, 160), 0);
    object *made = feeding(box("n"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_attr_getsym(jbox_get_object(made), S("attr")), S("value"));
    EXPECT_EQ(jpatchercontroller_getundosize(controller()), 1);
}

// A prototype of the box's class, dragged by its file's path, replaces the
// box (its component goes during the drop) as one step.
TEST_F(BoxDrop, ADroppedPrototypeOfTheClassIsAppliedToTheBox)
{
    symbol *cls = S("kivtest.node");
    const short path = prototype_getpath(cls);
    ASSERT_NE(path, 0);
    char native[2048] = {0};
    ASSERT_EQ(path_tonativefolder(path, native, sizeof native), 0);
    const fs::path file = fs::path(native) / "dropped.txt";
    std::ofstream(file) << "#P newex 20 20 40 9 print dropped;\n";
    prototype_updatelist(cls);

    EXPECT_EQ(offered(drag_of("prototype", {"nosuchprototype"}), 120, 160),
              std::vector<std::string>{});
    const std::string drag = drag_of("prototype", {file.c_str()});
    EXPECT_EQ(offered(drag, 120, 160),
              std::vector<std::string>{
                  "drag_applyprototype: Apply the dropped prototype to this object"});
    EXPECT_EQ(offered(drag, 270, 160), std::vector<std::string>{}) << "not print's prototype";
    ASSERT_EQ(offered(drag, 120, 160).size(), 1u);
    EXPECT_EQ(patcherview_dragprobe(view, "boxdrop", drag.c_str(), 120, 160), 0);
    EXPECT_STREQ(jbox_get_text(box("n")), "print dropped");
    EXPECT_EQ(jpatchercontroller_getundosize(controller()), 1);
    fs::remove(file);
    prototype_updatelist(cls);
}

}  // namespace
