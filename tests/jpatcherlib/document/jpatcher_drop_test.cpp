// Drops: for every role of a drag over an unlocked "box" patcher, the
// actions offered are the role's table in order, and each one makes the
// box its message names (object boxes by their text, other boxes by their
// class and the attribute that holds the item). Several files make one
// playlist; a locked patcher offers only the module rows; a patcher of
// another name space takes only the names of its own classes.

#include "jpatcherlib/patcher_support.h"

#include "kiv/jpatcher_services.h"
#include "kiv/attr.h"
#include "kiv/dictobj.h"
#include "kiv/translation.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivtest;

namespace {

// The locked state stands beside the "patcher" entry, not inside it. The dictionary is freed as
// soon as the patcher is made; the caller frees the patcher.
object *unlocked_patcher(const char *classnamespace = "box")
{
    std::string json =
        std::string(R"({"locked": 0, "patcher": {"classnamespace": ")") + classnamespace + "\"}}";
    t_dictionary *d = dictionary_fromjson(json.c_str());
    object *p = jpatcher_new_fromdictionary(d);
    object_free(d);
    return p;
}

// Gives a missing key as "?", a symbol as its text and any other value as a whole number, so
// embed=1 can be compared as a string. A fraction would be lost.
std::string value_text(t_dictionary *d, const char *key)
{
    atom a;
    if (dictionary_getatom(d, gensym(key), &a) != 0)
        return "?";
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a)->name;
    return std::to_string((long long)atom_getlong(&a));
}

// "class|text" for object and message boxes, "class|key=value" when the
// expectation names a key.
std::string describe(object *patcher, const std::string &expected)
{
    // Looks at the first box of the written document, so it tests what a save would hold. The
    // caller's expectation decides which key is read.
    t_dictionary *doc = dictionary_fromjson(write_document(patcher).c_str());
    object *P = nullptr, *box = nullptr;
    long n = 0;
    atom *boxes = nullptr;
    std::string out = "(no box)";
    // The order matters: each lookup uses the pointer that the one before it filled in. If a step
    // fails or there are no boxes, "(no box)" stands.
    if (doc && dictionary_getdictionary(doc, gensym("patcher"), &P) == 0 &&
        dictionary_getatoms((t_dictionary *)P, gensym("boxes"), &n, &boxes) == 0 && n > 0 &&
        dictionary_getdictionary((t_dictionary *)atom_getobj(boxes), gensym("box"), &box) == 0) {
        t_dictionary *b = (t_dictionary *)box;
        out = value_text(b, "kivclass") + "|";
        size_t bar = expected.find('|'), eq = expected.find('=');
        if (eq != std::string::npos && bar != std::string::npos) {
            std::string key = expected.substr(bar + 1, eq - bar - 1);
            out += key + "=" + value_text(b, key.c_str());
        } else {
            std::string text = dictionary_hasentry(b, gensym("text")) ? value_text(b, "text") : "";
            // Trailing spaces don't count as a difference, so expectations are written without
            // them.
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            out += text;
        }
    }
    if (doc)
        object_free(doc);
    return out;
}

// One offered action and its result. A row's position in its list is also the action index handed
// to jpatcher_dodrop.
struct Row {
    const char *message;
    const char *box;  // what the drop makes; "" for no box
};

struct Case {
    const char *role;
    std::vector<const char *> items;
    std::vector<Row> rows;
};

// Collects the message names in the order offered, so comparing the list also catches a wrong
// order, a missing action or an extra one.
std::vector<std::string> messages(t_jdrag *drag)
{
    std::vector<std::string> out;
    for (long i = 0; i < jdrag_getactioncount(drag); i++) {
        symbol *m = nullptr;
        jdrag_getaction(drag, i, &m, nullptr, nullptr, nullptr);
        out.push_back(m->name);
    }
    return out;
}

// The process's one drag, holding file items of the role or the dragged
// object (whose own "dragrole" says the role).
t_jdrag *drag_of(const char *role, const std::vector<const char *> &items, object *o = nullptr)
{
    t_jdrag *drag = jdrag_new();
    // With an object given, the item names are ignored; the role then comes from the object's own
    // attribute.
    if (o) {
        jdrag_addsource(drag, o);
        return drag;
    }
    // Each name becomes a file item of its own, all with the same role.
    for (const char *item : items)
        jdrag_addowneditem(drag, (object *)object_new(gensym("nobox"), gensym("filedrag"),
                                                      gensym(item), gensym(role)));
    return drag;
}

// What the inspector and the object list drag: an attribute or a message
// that knows its name, message, format, current value and colour.
struct Dragged {
    // The object header has to stay first: make_dragged returns its address as the object, and the
    // methods below get that pointer back as a Dragged.
    object ob;
    symbol *name;
    symbol *dragrole;
    double color[4];
};

void dragged_getname(Dragged *x, symbol **out) { *out = x->name; }
symbol *dragged_getmsgname(Dragged *x) { return x->name; }
// Writes two atoms into the array the caller passes in, unlike the current value below, which
// allocates its own.
void dragged_getformat(Dragged *, long *n, atom *av)
{
    atom_setsym(av, gensym("$1"));
    atom_setsym(av + 1, gensym("$2"));
    *n = 2;
}
// Allocates one atom and hands it over through the pointer, keeping no reference to it. Its 3 is
// what turns up in "size 3".
void dragged_getcurrentvalue(Dragged *, long *n, atom **av)
{
    *av = (atom *)sysmem_newptr(sizeof(atom));
    atom_setlong(*av, 3);
    *n = 1;
}

// The two classes differ in one method, getformat. With it an attribute offers its dollar
// arguments and its values; without it, just the bare name.
object *make_dragged(const char *role, const char *name, bool with_format)
{
    // The classes are made on first use and kept for later calls, so neither name is registered
    // twice.
    static kivclass *plain = nullptr, *formatted = nullptr;
    // A reference, so that the assignment below fills the matching static pointer and not a local
    // copy.
    kivclass *&c = with_format ? formatted : plain;
    if (!c) {
        c = class_new(with_format ? "droptest_formatted" : "droptest_plain", nullptr, nullptr,
                      sizeof(Dragged), nullptr, 0);
        class_addmethod(c, as_method(dragged_getname), "getname", ATOM_CANT, 0);
        class_addmethod(c, as_method(dragged_getmsgname), "getmsgname", ATOM_CANT, 0);
        class_addmethod(c, as_method(dragged_getcurrentvalue), "getcurrentvalue", ATOM_CANT, 0);
        if (with_format)
            class_addmethod(c, as_method(dragged_getformat), "getformat", ATOM_CANT, 0);
        // The drag reads the role through this attribute, which is why drag_of needs no role for
        // an object.
        class_addattr(c, (object *)attr_offset_new("dragrole", gensym("symbol"), 0, nullptr,
                                                   nullptr, offsetof(Dragged, dragrole)));
        class_addattr(c, (object *)attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(Dragged, color)));
        class_register(gensym("nobox"), c);
    }
    Dragged *x = (Dragged *)object_alloc(c);
    x->name = gensym(name);
    x->dragrole = gensym(role);
    // The colour drop is checked against this 0.25 in the first component.
    x->color[0] = 0.25;
    x->color[3] = 1;
    return &x->ob;
}

}  // namespace

TEST(PatcherDrop, EveryRowOfEveryRoleMakesItsBox)
{
    register_test_boxes();
    // Rows stand in the order the actions are offered. An "object" drag of a known class makes
    // that box, while an unknown name gives an empty object box. Inserting or opening a patcher
    // leaves no box behind here.
    const Case cases[] = {
        {"javascript",
         {"foo.js"},
         {{"drag_javascript_jsui", "jsui|filename=foo.js"},
          {"drag_javascript_js", "newobj|js foo.js"}}},
        {"imagefile",
         {"pic.png"},
         {{"drag_image_fpic", "fpic|pic=pic.png"},
          {"drag_image_embedded", "fpic|embed=1"},
          {"drag_file_message", "message|read pic.png"}}},
        {"audiofile",
         {"a.aif"},
         {{"drag_audiofile_sound", "newobj|playlist~ @sources a.aif"},
          {"drag_audiofile_sfplay", "newobj|sfplay~ 2 @audiofile a.aif"},
          {"drag_audiofile_buffer", "newobj|buffer~ a.aif a.aif -1"},
          {"drag_file_message", "message|open a.aif"}}},
        {"pfft_patcher", {"fx.kivpat"}, {{"drag_patcher_pfft", "newobj|pfft~ fx.kivpat"}}},
        {"poly_patcher", {"v.kivpat"}, {{"drag_patcher_poly", "newobj|poly~ v.kivpat"}}},
        {"audioplugin",
         {"Synth.vst3"},
         {{"drag_audioplugin_vst", "newobj|vst~ Synth.vst3"},
          {"drag_file_message", "message|plug Synth.vst3"}}},
        {"moviefile",
         {"m.mov"},
         {{"drag_movie_playlist", "newobj|rvl.playlist @sources m.mov"},
          {"drag_movie_qtmovie", "newobj|rvl.movie @moviefile m.mov"},
          {"drag_movie_imovie", "imovie|name=m.mov"},
          {"drag_file_message", "message|read m.mov"}}},
        {"textfile",
         {"t.txt"},
         {{"drag_text_text", "newobj|text t.txt"}, {"drag_file_message", "message|read t.txt"}}},
        {"shader",
         {"s.jxs"},
         {{"drag_shader_slab", "newobj|rvl.gl.slab @file s.jxs"},
          {"drag_shader_shader", "newobj|rvl.gl.shader @name new_shader @file s.jxs"}}},
        {"pass", {"p.jxp"}, {{"drag_pass", "newobj|rvl.gl.pass @file p.jxp"}}},
        {"model", {"m.obj"}, {{"drag_model", "newobj|rvl.gl.model @file m.obj"}}},
        {"material", {"m.jxm"}, {{"drag_material", "newobj|rvl.gl.material @matfile m.jxm"}}},
        {"morldsp", {"g.gendsp"}, {{"drag_morldsp", "newobj|morl~ @morl g.gendsp"}}},
        {"morlrvl", {"g.genrvl"}, {{"drag_morlrvl", "newobj|rvl.morl @morl g.genrvl"}}},
        {"kivfortarsk", {"d.akvd"}, {{"drag_kivfortarsk", "newobj|akvd~ d.akvd"}}},
        {"webpage", {"http://x.org/"}, {{"drag_webpage_jweb", "jweb|url=http://x.org/"}}},
        {"folder",
         {"media"},
         {{"drag_folder_umenu", "umenu|prefix=media"},
          {"drag_folder_folder", "newobj|folder media"}}},
        {"file", {"data.bin"}, {{"drag_file_message", "message|read data.bin"}}},
        {"patcher",
         {"sub.kivpat"},
         {{"drag_patcher_abstraction", "newobj|sub.kivpat"},
          {"drag_patcher_subpatcher", "newobj|p sub.kivpat"},
          {"drag_patcher_insert", "(no box)"},
          {"drag_patcher_bpatcher", "bpatcher|name=sub.kivpat"},
          {"drag_patcher_open", "(no box)"}}},
        {"object", {"kivtest.node"}, {{"drag_object_new", "kivtest.node|"}}},
        {"object", {"nosuchclass"}, {{"drag_object_new", "newobj|"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        // The probe is used just to have the drag filled with actions; no drop is made on it.
        object *probe = unlocked_patcher();
        t_jdrag *drag = drag_of(c.role, c.items);
        // This call puts the actions into the drag. Both the list comparison and the drops by
        // index below depend on it.
        ASSERT_EQ(jpatcher_acceptsdrag(probe, drag, nullptr), 1);
        std::vector<std::string> wanted;
        for (const Row &r : c.rows)
            wanted.push_back(r.message);
        EXPECT_EQ(messages(drag), wanted);
        object_free(probe);
        for (long i = 0; i < (long)c.rows.size(); i++) {
            SCOPED_TRACE(c.rows[(size_t)i].message);
            // A fresh patcher for every action keeps the box that describe() finds, the first one,
            // from being left over from an earlier row. The drag with its list of actions is used
            // again.
            object *p = unlocked_patcher();
            jpatcher_dodrop(p, drag, i, nullptr, 100, 100);
            EXPECT_EQ(describe(p, c.rows[(size_t)i].box), c.rows[(size_t)i].box);
            object_free(p);
        }
    }
}

TEST(PatcherDrop, SeveralFilesMakeOnePlaylistAndDescriptionsNameTheFile)
{
    object *p = unlocked_patcher();
    // The second name holds a space, which tests the quoting in the box text.
    t_jdrag *drag = drag_of("audiofile", {"one.aif", "two words.aif"});
    ASSERT_EQ(jpatcher_acceptsdrag(p, drag, nullptr), 1);
    const char *description = nullptr;
    jdrag_getaction(drag, 0, nullptr, &description, nullptr, nullptr);
    // The description names the first file alone, although both go into the playlist.
    EXPECT_STREQ(description, "Create a playlist~ object with one.aif");
    jpatcher_dodrop(p, drag, 0, nullptr, 10, 10);
    EXPECT_EQ(jpatcher_get_count(p), 1);

    // A translation whose conversions differ is never used as the format.
    translation_addentry(gensym("Create a js object that loads %s"),
                         gensym("Erzeuge %d js-Objekte aus %s"));
    // This one has a single %s like its source text and so is used. The one before it puts a %d
    // ahead of the %s, and formatting a file name with that would read the wrong argument; the
    // English text is expected there instead.
    translation_addentry(gensym("Create a jsui object that loads %s"),
                         gensym("Erzeuge ein jsui-Objekt mit %s"));
    t_jdrag *js = drag_of("javascript", {"a.js"});
    ASSERT_EQ(jpatcher_acceptsdrag(p, js, nullptr), 1);
    // Action 0 is the jsui row and action 1 the js row, so the translated text is expected first
    // and the untranslated one second.
    jdrag_getaction(js, 0, nullptr, &description, nullptr, nullptr);
    EXPECT_STREQ(description, "Erzeuge ein jsui-Objekt mit a.js");
    jdrag_getaction(js, 1, nullptr, &description, nullptr, nullptr);
    EXPECT_STREQ(description, "Create a js object that loads a.js");
    // Translations belong to no patcher, so they are removed here to keep later tests from seeing
    // them.
    translation_clear();
    // The javascript drag was offered but not dropped, so the playlist is still the box found. The
    // name with a space is quoted, or it would read as two sources.
    EXPECT_EQ(describe(p, ""), "newobj|playlist~ @sources one.aif \"two words.aif\"");
    object_free(p);
}

TEST(PatcherDrop, LockedAndOtherNameSpacesOfferLess)
{
    register_test_boxes();
    t_dictionary *d = dictionary_fromjson(R"({"locked": 1})");
    object *locked = jpatcher_new_fromdictionary(d);
    object_free(d);
    // The checks on this drag are finished before drag_of is called again, since there is one drag
    // for the whole process.
    t_jdrag *module = drag_of("module", {"m.kivpat"});
    EXPECT_EQ(jpatcher_acceptsdrag(locked, module, nullptr), 1);
    EXPECT_EQ(messages(module), std::vector<std::string>{"drag_module"});
    t_jdrag *js = drag_of("javascript", {"foo.js"});
    EXPECT_EQ(jpatcher_acceptsdrag(locked, js, nullptr), 0);
    // A refused drag must also end up with no actions, so that the module row from before is not
    // offered.
    EXPECT_EQ(jdrag_getactioncount(js), 0);
    object_free(locked);

    // Asked for a locked patcher, an unlocked one answers but offers nothing.
    object *asked = unlocked_patcher();
    // The inquiry makes the unlocked patcher answer as a locked one would be asked: the drag is
    // accepted with 1, yet its list stays empty.
    jpatcher_setdropinquiry(asked, 1);
    EXPECT_EQ(jpatcher_acceptsdrag(asked, js, nullptr), 1);
    EXPECT_EQ(jdrag_getactioncount(js), 0);
    jpatcher_setdropinquiry(asked, 0);
    object_free(asked);

    // In this name space a javascript file is refused, and so is kivtest.node, a class registered
    // for the test but not one of this space.
    object *other = unlocked_patcher("dsp.morl");
    EXPECT_EQ(jpatcher_acceptsdrag(other, js, nullptr), 0);
    t_jdrag *known = drag_of("object", {"kivtest.node"});
    EXPECT_EQ(jpatcher_acceptsdrag(other, known, nullptr), 0);
    t_jdrag *morl = drag_of("morldsp", {"g.gendsp"});
    EXPECT_EQ(jpatcher_acceptsdrag(other, morl, nullptr), 1);
    jpatcher_dodrop(other, morl, 0, nullptr, 0, 0);
    // The same file that gives morl~ in a "box" patcher gives morl here, so the object name
    // follows the patcher's name space.
    EXPECT_EQ(describe(other, ""), "newobj|morl @morl g.gendsp");
    object_free(other);
}

TEST(PatcherDrop, DraggedObjectsMessagesColoursAndDocuments)
{
    // Hides the outer Case inside this test: it holds one name instead of a list of items, and
    // says whether the dragged object has a format.
    struct Case {
        const char *role;
        const char *name;
        bool format;
        std::vector<Row> rows;
    };
    // A message named after a basic type makes the box for that type: int a number, float a
    // flonum, bang a button. A list becomes a message box with the placeholders $1 $2, and another
    // name such as stop becomes the message text itself.
    const Case cases[] = {
        // The number boxes hold a value, not a text: the filler text is not kept.
        {"message", "int", false, {{"drag_message", "number|"}}},
        {"message", "float", false, {{"drag_message", "flonum|"}}},
        {"message", "bang", false, {{"drag_message", "button|"}}},
        {"message", "list", false, {{"drag_message", "message|$1 $2"}}},
        {"message", "stop", false, {{"drag_message", "message|stop"}}},
        {"attribute",
         "size",
         true,
         {{"drag_attr_attrui", "attrui|"},
          {"drag_attr_dollarargs", "message|size $1 $2"},
          {"drag_attr_values", "message|size 3"}}},
        {"attribute",
         "size",
         false,
         {{"drag_attr_attrui", "attrui|"}, {"drag_attr_noargs", "message|size"}}},
        {"color", "", false, {{"drag_color_bg", "(no box)"}, {"drag_color_editingbg", "(no box)"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.name);
        object *o = make_dragged(c.role, c.name, c.format);
        // The name in the braces has no effect, because an object is passed as well.
        t_jdrag *drag = drag_of(c.role, {c.name}, o);
        object *probe = unlocked_patcher();
        ASSERT_EQ(jpatcher_acceptsdrag(probe, drag, nullptr), 1);
        object_free(probe);
        std::vector<std::string> wanted;
        for (const Row &r : c.rows)
            wanted.push_back(r.message);
        EXPECT_EQ(messages(drag), wanted);
        for (long i = 0; i < (long)c.rows.size(); i++) {
            object *p = unlocked_patcher();
            jpatcher_dodrop(p, drag, i, nullptr, 0, 0);
            EXPECT_EQ(describe(p, c.rows[(size_t)i].box), c.rows[(size_t)i].box);
            // A colour drop makes no box, so the "(no box)" above would also pass if nothing had
            // happened. The patcher's own attribute shows that the drop took effect.
            if (!strcmp(c.role, "color")) {
                // Follows the row order: action 0 sets the locked background, action 1 the editing
                // one.
                const char *attr = i == 0 ? "locked_bgcolor" : "editing_bgcolor";
                long n = 0;
                atom *av = nullptr;
                ASSERT_EQ(object_attr_getvalueof(p, gensym(attr), &n, &av), 0);
                ASSERT_EQ(n, 4);
                EXPECT_DOUBLE_EQ(atom_getfloat(av), 0.25) << attr;
                // The call was given a null pointer and supplied the array itself, so it is
                // released here.
                sysmem_freeptr(av);
            }
            object_free(p);
        }
        // Freed after the last drop, because the drag was given this very object as its source.
        object_free(o);
    }

    // A patcher file dropped as a clipping, and a registered dictionary,
    // are pasted in.
    register_test_boxes();
    // Declared in the test's scope so that the file still exists when the drop reads it.
    kivtest::TempTree tree;
    const char *fragment =
        R"({"patcher": {"boxes": [{"box": {"kivclass": "kivtest.node", "id": "obj-1"}}]}})";
    std::string file = tree.file("clip.kivpat", fragment).string();
    object *p = unlocked_patcher();
    // The item is the full path, not just the file name, so the patcher file can be found in the
    // temporary folder.
    t_jdrag *clip = drag_of("clipping", {file.c_str()});
    ASSERT_EQ(jpatcher_acceptsdrag(p, clip, nullptr), 1);
    jpatcher_dodrop(p, clip, 0, nullptr, 0, 0);
    EXPECT_EQ(describe(p, ""), "kivtest.node|");
    object_free(p);

    // This fragment has its boxes at the top level, while the clipping file wraps them in a
    // "patcher" entry; both forms must paste the same box.
    t_dictionary *shared =
        dictionary_fromjson(R"({"boxes": [{"box": {"kivclass": "kivtest.node"}}]})");
    symbol *name = gensym("droptest_fragment");
    // The returned pointer replaces the old one, as registering may hand back a different
    // dictionary. From here on it is found by name, which is all the drag carries.
    shared = dictobj_register(shared, &name);
    p = unlocked_patcher();
    t_jdrag *dict = drag_of("patcherdictionary", {"droptest_fragment"});
    ASSERT_EQ(jpatcher_acceptsdrag(p, dict, nullptr), 1);
    jpatcher_dodrop(p, dict, 0, nullptr, 0, 0);
    EXPECT_EQ(describe(p, ""), "kivtest.node|");
    object_free(p);
    // Given back through the registry after the drop and not with object_free, so the name goes as
    // well.
    dictobj_unregister(shared);
}
