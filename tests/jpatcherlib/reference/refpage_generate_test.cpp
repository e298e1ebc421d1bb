// Page names, documentable message lists, the generated page of a small
// class (inlets and outlets from its help texts, messages, attributes) and
// the merge of edits into it.

#include "support/test_classes.h"

#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/inlet.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kivtest;

namespace {

// Registers a small class with a chosen mix of messages, attributes and inlet texts, then checks
// the reference page built from it. The helpers share that one class: probe_class makes it on
// first use, and Generated puts an instance in a patcher box and generates its page into an XML
// document. The tests then walk the tree with find, text_of and child_names, and compare it with
// what the registrations should produce. The merge tests lay parsed edits over a generated or
// hand-written page and check which side wins. The lookup tests call the naming and filtering
// functions directly, with no page at all.
struct Probe {
    // Has to stay the first member: a Probe pointer is cast to object * and back, so both must be
    // the same address.
    object ob;
    // Reached through its offsetof in probe_class, so the storage type and the attribute type
    // given there have to change together. The same goes for gain.
    int64_t level;
    double gain;
};

// One handler serves all the messages that are only registered, because the tests look at names
// and argument types and never send the messages.
void probe_nothing(Probe *) {}
// The answer of one signal inlet is what lets "signal" through the message filter. With zero,
// "signal" would drop out of the expected lists.
void *probe_nsig(Probe *) { return (void *)1; }
// Has to match the "probehelp" value of the undocumentedfor attribute in probe_class. If the two
// differ, "secret" counts as documented and shows up in the lists.
void probe_helpname(Probe *, char *out) { strcpy(out, "probehelp"); }
// Kind 1 asks for an inlet's text, and any other kind gets the single outlet text. The modulo
// keeps a non-negative index inside the four-entry table: 3 gives the unclosed bracket, 4 would
// start again at "(int) level in".
void probe_assist(Probe *, void *, long kind, long index, char *out)
{
    static const char *const in[] = {"(int) level in", "gain in", "(float) pan in",
                                     "(unclosed bracket"};
    static const char *const out_texts[] = {"(list) result"};
    strcpy(out, kind == 1 ? in[index % 4] : out_texts[0]);
}

// Declared ahead because the two functions refer to each other: probe_class registers the
// constructor, and the constructor allocates from probe_class.
void *probe_new(symbol *, long, atom *);

// "refpage.probe": three inlets, one outlet, two attributes and a mix of
// messages the documentation keeps or leaves out.
kivclass *probe_class()
{
    // The static initializer runs once, on the first call, so the class is built and registered a
    // single time however many tests ask for it. Taking the address of probe_new here does not
    // call it, so there is no recursion into this initializer.
    static kivclass *c = [] {
        kivclass *k = class_new("refpage.probe", as_method(probe_new), nullptr, sizeof(Probe),
                                nullptr, ATOM_GIMME, 0);
        class_addmethod(k, as_method(probe_nothing), "list", ATOM_GIMME, 0);
        class_addmethod(k, as_method(probe_nothing), "anything", ATOM_GIMME, 0);
        class_addmethod(k, as_method(probe_nothing), "int", ATOM_LONG, 0);
        class_addmethod(k, as_method(probe_nothing), "bang", 0);
        class_addmethod(k, as_method(probe_nothing), "zoom", ATOM_LONG, 0);
        // The three argument types come back in the page test as "int", "symbol" and "list", in
        // this order.
        class_addmethod(k, as_method(probe_nothing), "span", ATOM_LONG, ATOM_SYM, ATOM_GIMME, 0);
        class_addmethod(k, as_method(probe_assist), "assist", ATOM_CANT, 0);
        class_addmethod(k, as_method(probe_nothing), "help", 0);
        class_addmethod(k, as_method(probe_nothing), "mousedown", ATOM_CANT, 0);
        class_addmethod(k, as_method(probe_nothing), "mouseup", ATOM_CANT, 0);
        class_addmethod(k, as_method(probe_nothing), "signal", 0);
        class_addmethod(k, as_method(probe_nsig), "nsiginlets", ATOM_CANT, 0);
        class_addmethod(k, as_method(probe_helpname), "helpname", ATOM_CANT, 0);
        // Undocumented for this help name only: the method object takes a
        // copy of the sticky attribute as it is made.
        class_sticky(k, _sym_sticky_method, S("undocumentedfor"),
                     (object *)attribute_new_parse("undocumentedfor", _sym_symbol, 0, "probehelp"));
        // Has to stand between setting and clearing the sticky attribute. It is the one message
        // that should carry undocumentedfor.
        class_addmethod(k, as_method(probe_nothing), "secret", 0);
        // Ends the attribute's reach before the next message is added. Otherwise the second "zoom"
        // would be marked undocumented for this help name as well.
        class_sticky_clear(k, _sym_sticky_method, S("undocumentedfor"));
        // A deliberate repeat of the "zoom" above, there to show that a doubled name yields one
        // entry.
        class_addmethod(k, as_method(probe_nothing), "zoom", ATOM_LONG, 0);
        class_addattr(k, (object *)attr_offset_new("level", _sym_long, 0, nullptr, nullptr,
                                                   offsetof(Probe, level)));
        class_addattr(k, (object *)attr_offset_new("gain", _sym_float64, 0, nullptr, nullptr,
                                                   offsetof(Probe, gain)));
        // Only "level" gets a label, which becomes its digest on the page. "gain" is left without
        // one, so the merge test has an attribute whose digest is still open to edits. The inner
        // quotes keep the two words together as one symbol.
        class_attr_addattr(
            k, S("level"),
            (object *)attribute_new_parse("label", _sym_symbol, 0, "\"Input Level\""));
        // Registered among the box classes, so that Generated can create an instance from the text
        // "refpage.probe" in a patcher.
        class_register(_sym_box, k);
        return k;
    }();
    return c;
}

// The inlets are made from the highest number down. Together with the leftmost one every box has,
// that gives ids 0 to 3, one for each text in probe_assist. The arguments are ignored, so a test
// may call this directly with nulls.
void *probe_new(symbol *, long, atom *)
{
    auto *x = (Probe *)object_alloc(probe_class());
    floatin(x, 3);
    floatin(x, 2);
    intin(x, 1);
    outlet_new(x, nullptr);
    return x;
}

// Returns the selector names in documentation order. x may be null, which asks for the list
// without an instance. When nothing passes the filter the list may never be created, and the
// result is then empty. The names are copied into strings before the list is released.
std::vector<std::string> listed(object *x, long flags)
{
    kivclass *c = probe_class();
    t_linklist *out = nullptr;
    EXPECT_EQ(object_refpage_messlist(c, x, c->message_list, (long)c->message_count, &out, flags),
              0);
    std::vector<std::string> names;
    if (!out)
        return names;
    linklist_sort(out, object_refpage_messlist_sort);
    for (long i = 0; i < linklist_getsize(out); i++)
        names.push_back(((messlist *)linklist_getindex(out, i))->selector->name);
    linklist_chuck(out);
    return names;
}

// Returns the page as written to disk, by way of a temporary file. If the file cannot be opened
// the result is empty, and the caller's search for the header text then fails.
std::string page_text(t_xmltree_document *doc)
{
    char *text = nullptr;
    long size = 0;
    std::string out;
    // The document's own text, through the same writer pages are shipped with.
    std::string file = testing::TempDir() + "refpage_probe.xml";
    // The writer takes its destination as an atom argument, here one symbol holding the full path.
    atom a;
    atom_setsym(&a, S(file.c_str()));
    EXPECT_EQ(xmltree_document_write_refpage(doc, nullptr, 1, &a), 0);
    FILE *f = fopen(file.c_str(), "rb");
    if (f) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
    }
    (void)text, (void)size;
    return out;
}

// Depth-first search below x; x itself is not tested. An earlier sibling's descendants win over a
// later sibling, so find(root, "digest") gives the page's own digest only while that stands before
// the lists. x must not be null, so in nested calls the inner search has to succeed. Names compare
// by pointer, since equal text gives the same symbol.
t_xmltree_node *find(t_xmltree_node *x, const char *tag, const char *name = nullptr)
{
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) {
        if (c->name == S(tag) &&
            (!name || xmltree_element_getattribute_sym(c, S("name")) == S(name)))
            return c;
        // Also reached when the tag matched but the name did not, so an element nested in a
        // same-tag element of another name is still found.
        if (t_xmltree_node *d = find(c, tag, name))
            return d;
    }
    return nullptr;
}

std::string text_of(t_xmltree_node *e)
{
    char *t = e ? object_refpage_xmltree_text_fromelement(e, nullptr, 0) : nullptr;
    std::string s = t ? t : "<none>";
    sysmem_freeptr(t);
    return s;
}

// Looks at direct children only and skips those without a name. A null list gives an empty result,
// so a missing section shows up as a failed comparison, not a crash.
std::vector<std::string> child_names(t_xmltree_node *list)
{
    std::vector<std::string> out;
    for (t_xmltree_node *c = list ? list->firstchild : nullptr; c; c = c->nextsibling)
        if (symbol *n = xmltree_element_getattribute_sym(c, S("name")))
            out.push_back(n->name);
    return out;
}

// Owns the patcher and the document for one test. The constructor checks with EXPECT because the
// ASSERT macros return from the function, which a constructor does not allow; a failed generation
// is therefore reported and the test goes on.
struct Generated {
    object *patcher = nullptr, *box = nullptr;
    t_xmltree_document *doc = nullptr;
    Generated()
    {
        // Makes sure the class is registered before the box text is resolved. Without it, the box
        // below could not find "refpage.probe" if this test ran first.
        probe_class();
        patcher = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 0, nullptr);
        box = newobject_sprintf(patcher, "@kivclass newobj @text refpage.probe");
        doc = xmltree_document_new();
        object *x = jbox_get_object(box);
        EXPECT_EQ(object_refpage_generate(object_class(x), x, box, S("refpage.probe"), doc, 1), 0);
    }
    // The box is not freed on its own, since it was made inside the patcher.
    ~Generated()
    {
        object_free(doc);
        object_free(patcher);
    }
    t_xmltree_node *root() { return find(&doc->node, "oqzobject"); }
};

// The caller frees the document. It is returned even when reading fails, with the failure
// recorded.
t_xmltree_document *parse(const std::string &xml)
{
    t_xmltree_document *doc = xmltree_document_new();
    EXPECT_EQ(xmltree_document_read_frombuffer(doc, xml.data(), (long)xml.size()), 0);
    return doc;
}

}  // namespace

// Name table entries added here are not removed, so the names are ones no other test in this file
// looks up.
TEST(RefpageLookup, PageNames)
{
    EXPECT_EQ(object_refpage_objname2objname(S("jpatcher")), S("patcher"));
    EXPECT_EQ(object_refpage_objname2objname(S("metro")), S("metro"));
    nametab_add(S("refpage.named"), S("refpagefile"), S("refpage.help"));
    EXPECT_EQ(object_refpage_objname2objname(S("refpage.named")), S("refpage.help"));
    // The table now offers "movie.help" for this name, yet the name itself is expected back: it is
    // an exception that outranks the table.
    nametab_add(S("rvl.qt.movie"), S("moviefile"), S("movie.help"));
    EXPECT_EQ(object_refpage_objname2objname(S("rvl.qt.movie")), S("rvl.qt.movie"));
    // The operators take the names their help files have.
    EXPECT_EQ(object_refpage_objname2objname(S("+")), S("plus"));
}

// Expected order: bang, int, list and anything come first in a fixed sequence, and the remaining
// names follow alphabetically, so "signal" precedes "span" and "zoom". In the filter calls, 0
// means keep the message and 1 means leave it out.
TEST(RefpageLookup, DocumentableMessages)
{
    object *x = (object *)probe_new(nullptr, 0, nullptr);
    // Level 1 with the group flag: the editor's and the kernel's own
    // messages stay out, private ones too; "zoom", added twice, shows once;
    // "secret" is undocumented for this object's help name.
    EXPECT_EQ(listed(x, 9), (std::vector<std::string>{"bang", "int", "list", "anything", "signal",
                                                      "span", "zoom"}));
    // Documented private messages come in with bit 4.
    std::vector<std::string> with_private = listed(x, 4 | 1);
    EXPECT_NE(std::find(with_private.begin(), with_private.end(), "mousedown"), with_private.end());
    EXPECT_EQ(std::find(with_private.begin(), with_private.end(), "assist"), with_private.end());
    // Without an object only documented private entries are taken.
    EXPECT_EQ(listed(nullptr, 0), (std::vector<std::string>{}));
    t_linklist *none = nullptr;
    // A missing message list and a missing place for the result are both refused with -1, even
    // though the count of 3 is plausible.
    EXPECT_EQ(object_refpage_messlist(probe_class(), x, nullptr, 3, &none, 0), -1);
    EXPECT_EQ(object_refpage_messlist(probe_class(), x, probe_class()->message_list, 3, nullptr, 0),
              -1);

    // "signal" passes only for an object with signal inlets.
    messlist signal = {S("signal"), nullptr, {0}};
    EXPECT_EQ(object_refpage_filter_message(x, &signal, 0), 0);
    object *plain = (object *)object_new_typed(_sym_nobox, S("linklist"), 0, nullptr);
    EXPECT_EQ(object_refpage_filter_message(plain, &signal, 0), 1);
    object_free(plain);
    // Fetches the method object itself, since the undocumentedfor attribute sits on it and not on
    // the message entry.
    object *secret = class_getmethod_object(probe_class(), S("secret"));
    EXPECT_EQ(object_refpage_method_is_undocumented(x, secret), 1);
    EXPECT_EQ(object_refpage_method_is_groupreference(x, secret), 0);
    object_free(x);
}

// Checks each section of one generated page against the registrations in probe_class, then writes
// the page out and reads it back.
TEST(RefpageGenerate, InletsOutletsMessagesAndAttributes)
{
    Generated g;
    t_xmltree_node *root = g.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(xmltree_element_getattribute_sym(root, S("name")), S("refpage.probe"));
    // Inlet types: bracketed, inherited from the one before, bracketed; a
    // bracket never closed is no type, and the text is all digest.
    struct Io {
        const char *id, *type, *digest;
    } inlets[] = {{"0", "int", "level in"},
                  {"1", "int", "gain in"},
                  {"2", "float", "pan in"},
                  {"3", "float", "(unclosed bracket"}};
    for (const Io &io : inlets) {
        t_xmltree_node *e = nullptr;
        // Inlets are told apart by id, which find cannot match on, so the children are scanned
        // here.
        for (t_xmltree_node *c = find(root, "inletlist")->firstchild; c; c = c->nextsibling)
            if (xmltree_element_getattribute_sym(c, S("id")) == S(io.id))
                e = c;
        ASSERT_NE(e, nullptr) << io.id;
        EXPECT_EQ(xmltree_element_getattribute_sym(e, S("type")), S(io.type));
        EXPECT_EQ(text_of(find(e, "digest")), io.digest);
    }
    t_xmltree_node *out = find(find(root, "outletlist"), "outlet");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(xmltree_element_getattribute_sym(out, S("type")), S("list"));

    t_xmltree_node *methods = find(root, "methodlist");
    // Not a box of the editor's own: "help" is documented.
    EXPECT_EQ(child_names(methods),
              (std::vector<std::string>{"bang", "int", "list", "anything", "help", "(mouse)",
                                        "signal", "span", "zoom"}));
    EXPECT_EQ(find(find(methods, "method", "(mouse)"), "arglist"), nullptr);
    t_xmltree_node *span = find(find(methods, "method", "span"), "arglist");
    ASSERT_NE(span, nullptr);
    const char *types[] = {"int", "symbol", "list"};
    int k = 0;
    for (t_xmltree_node *a = span->firstchild; a; a = a->nextsibling, k++) {
        // Stops before types is read past its end if the page lists too many arguments. The count
        // check after the loop catches too few.
        ASSERT_LT(k, 3);
        EXPECT_EQ(xmltree_element_getattribute_sym(a, S("name")),
                  S(("ARG_NAME_" + std::to_string(k)).c_str()));
        EXPECT_EQ(xmltree_element_getattribute_sym(a, S("type")), S(types[k]));
    }
    EXPECT_EQ(k, 3);

    t_xmltree_node *attrs = find(root, "attributelist");
    // Sorted by name: "gain" comes first although "level" was added first.
    EXPECT_EQ(child_names(attrs), (std::vector<std::string>{"gain", "level"}));
    EXPECT_EQ(xmltree_element_getattribute_sym(find(attrs, "attribute", "gain"), S("type")),
              S("float"));
    EXPECT_EQ(text_of(find(find(attrs, "attribute", "level"), "digest")), "Input Level");
    EXPECT_EQ(text_of(find(find(attrs, "attribute", "gain"), "digest")), "<none>");

    // What the page says, it says once: the written page reads back.
    std::string text = page_text(g.doc);
    EXPECT_NE(text.find("This is an automatically generated file."), std::string::npos);
    t_dictionary *d =
        object_refpage_dictionary_frombuffer(text.data(), (long)text.size(), S("refpage.probe"));
    ASSERT_NE(d, nullptr);
    object_free(d);
}

// Generated from the newobj class under the page name "jbox", with neither an object nor a box.
// The sections that describe a particular object have to be absent altogether, not just empty.
TEST(RefpageGenerate, TheJboxPageHoldsBoxAttributesOnly)
{
    t_xmltree_document *doc = xmltree_document_new();
    ASSERT_EQ(object_refpage_generate(class_findbyname(_sym_box, _sym_newobj), nullptr, nullptr,
                                      S("jbox"), doc, 1),
              0);
    t_xmltree_node *root = find(&doc->node, "oqzobject");
    for (const char *absent :
         {"inletlist", "outletlist", "objarglist", "methodlist", "examplelist", "seealsolist"})
        EXPECT_EQ(find(root, absent), nullptr) << absent;
    std::vector<std::string> attrs = child_names(find(root, "attributelist"));
    EXPECT_NE(std::find(attrs.begin(), attrs.end(), "patching_rect"), attrs.end());
    object_free(doc);
    EXPECT_EQ(object_refpage_generate(nullptr, nullptr, nullptr, S("x"), doc, 1), -1);
}

TEST(RefpageMerge, EditsFillTheGeneratedPage)
{
    Generated g;
    t_xmltree_document *edits = parse(R"(<oqzobject name="refpage.probe" category="Tests">
  <digest>Probe things</digest>
  <description>Probes <o>things</o>.</description>
  <methodlist>
    <method name="bang"><digest>Probe now</digest></method>
    <method name="list"><digest>Probe a list</digest></method>
  </methodlist>
  <attributelist>
    <attribute name="level"><digest>Edited level</digest></attribute>
    <attribute name="gain"><digest>Edited gain</digest></attribute>
  </attributelist>
  <objarglist><objarg name="count" type="int"><digest>How many</digest></objarg></objarglist>
  <seealsolist><seealso name="other"/></seealsolist>
</oqzobject>)");
    // The merge changes the first document in place. The edits remain the caller's and are freed
    // separately.
    ASSERT_EQ(object_refpage_merge(g.doc, edits), 0);
    t_xmltree_node *root = g.root();
    EXPECT_EQ(text_of(find(root, "digest")), "Probe things");
    EXPECT_EQ(xmltree_element_getattribute_sym(root, S("category")), S("Tests"));
    t_xmltree_node *methods = find(root, "methodlist");
    EXPECT_EQ(text_of(find(find(methods, "method", "bang"), "digest")), "Probe now");
    // A placeholder attribute digest takes the edited one; a real one stays.
    t_xmltree_node *attrs = find(root, "attributelist");
    EXPECT_EQ(text_of(find(find(attrs, "attribute", "gain"), "digest")), "Edited gain");
    EXPECT_EQ(text_of(find(find(attrs, "attribute", "level"), "digest")), "Input Level");
    EXPECT_EQ(child_names(find(root, "objarglist")), (std::vector<std::string>{"count"}));
    EXPECT_EQ(child_names(find(root, "seealsolist")), (std::vector<std::string>{"other"}));
    object_free(edits);

    // A list method the edits alone document joins the method list, and an
    // edited argument list goes right after the outlets when the page has none.
    t_xmltree_document *gen = parse(R"(<oqzobject name="lonely">
  <digest>TEXT_HERE</digest><metadatalist/><inletlist/><outletlist/>
  <methodlist><method name="bang"/></methodlist></oqzobject>)");
    edits = parse(R"(<oqzobject name="lonely">
  <methodlist><method name="list"><digest>Lists</digest></method></methodlist>
  <objarglist><objarg name="n"/></objarglist></oqzobject>)");
    ASSERT_EQ(object_refpage_merge(gen, edits), 0);
    t_xmltree_node *groot = find(&gen->node, "oqzobject");
    EXPECT_EQ(child_names(find(groot, "methodlist")), (std::vector<std::string>{"bang", "list"}));
    // Checks the exact position: before the merge, the outlet list was followed by the method
    // list.
    EXPECT_EQ(find(groot, "outletlist")->nextsibling, find(groot, "objarglist"));
    EXPECT_EQ(object_refpage_merge(gen, nullptr), -1);
    object_free(edits);
    object_free(gen);
}

// The names differ only in character 1,101. If element paths were cut short, both methods would
// share one key and "Second" could land on the wrong one. Only the "b" method has an edit, so "a"
// has to keep its placeholder.
TEST(RefpageMerge, LongPathsDoNotClash)
{
    // Two methods whose names share their first 1,100 characters are two
    // elements, each merged with its own edits.
    std::string stem(1100, 'm');
    std::string gen_xml = "<oqzobject name=\"long\"><methodlist><method name=\"" + stem +
                          "a\"><digest>TEXT_HERE</digest></method><method name=\"" + stem +
                          "b\"><digest>TEXT_HERE</digest></method></methodlist></oqzobject>";
    std::string edit_xml = "<oqzobject name=\"long\"><methodlist><method name=\"" + stem +
                           "b\"><digest>Second</digest></method></methodlist></oqzobject>";
    t_xmltree_document *gen = parse(gen_xml), *edits = parse(edit_xml);
    ASSERT_EQ(object_refpage_merge(gen, edits), 0);
    t_xmltree_node *root = find(&gen->node, "oqzobject");
    EXPECT_EQ(text_of(find(find(root, "method", (stem + "a").c_str()), "digest")), "<none>");
    EXPECT_EQ(text_of(find(find(root, "method", (stem + "b").c_str()), "digest")), "Second");
    object_free(gen);
    object_free(edits);
}
