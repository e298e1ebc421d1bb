// The XML tree: a reference page read from a file and written in both
// layouts against golden files; written text that always parses again (long
// character data, re-read encodings, CDATA and comments that would end early,
// markup characters in values); the parser's console reports; tree edits and
// their sibling links; attributes and values by type; character data; the
// six classes answering their messages; and the exported constructors and
// parse callbacks, which build what the reader builds.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/fileops.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"
#include "support/console_capture.h"
#include "support/test_classes.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <expat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;

namespace {

// Owns one document for the length of a scope and frees it at the end, also when an ASSERT leaves
// the test early. The document begins with an embedded node, which is what the tree functions
// take.
struct Doc {
    t_xmltree_document *d = xmltree_document_new();
    ~Doc() { object_free(d); }
    t_xmltree_node *node() const { return &d->node; }
    // Returns 0 on success and -1 on an error. It can be called again on the same document: the
    // new top element is then added after those already there.
    long parse(const std::string &text) const
    {
        return xmltree_document_read_frombuffer(d, text.data(), (long)text.size());
    }
    // The element knows its document but has no parent yet. One that is not attached to a tree has
    // to be freed by the test itself, as the stranger in the child edits is.
    t_xmltree_node *element(const char *tag) const
    {
        return (t_xmltree_node *)xmltree_document_createelement(d, gensym(tag));
    }
};

std::string read_bytes(const std::string &path)
{
    // Binary mode keeps line ends as they are in the file, which the byte comparisons with golden
    // files need. A file that cannot be opened gives an empty string, so a missing golden file
    // shows up as a failed comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The document written to a file in the plain (false) or reference-page
// (true) layout, as the file's bytes.
std::string written(t_xmltree_document *d, bool refpage)
{
    // Counts over the whole run, so two documents written in one test, or the same one in both
    // layouts, get separate files. TMPDIR has to be set in the environment, since the path is
    // built from it.
    static int serial = 0;
    std::string path =
        std::string(getenv("TMPDIR")) + "/written-" + std::to_string(++serial) + ".xml";
    // Both writers take their arguments as a message does, a count and a list of atoms, so the
    // path travels as one symbol atom. The null stands in the place of the message name.
    atom a;
    atom_setsym(&a, gensym(path.c_str()));
    long rc = refpage ? xmltree_document_write_refpage(d, nullptr, 1, &a)
                      : xmltree_document_write(d, nullptr, 1, &a);
    EXPECT_EQ(rc, 0);
    return read_bytes(path);
}

// Takes a character node or null; the cast would be wrong for an element. Null and a node without
// data both give an empty string, and the stored length decides how much is copied.
std::string data(t_xmltree_node *n)
{
    auto *c = (t_xmltree_charnode *)n;
    return c && c->data ? std::string(c->data, (size_t)c->length) : std::string();
}

// The tree in a compact form: elements as name[attr=value ...](children),
// character nodes as type'data', white-space-only text left out.
std::string shape(t_xmltree_node *n)
{
    // The type name picks the form: elements and documents recurse, while character nodes end the
    // recursion. A document has an empty name, so a parsed "<a><b/></a>" gives "(a(b))" from the
    // document and "a(b)" from its first child.
    std::string type = n->type->name;
    if (type != "element" && type != "document") {
        std::string d = data(n);
        // Drops the line breaks and tabs the written layouts put between elements, so that trees
        // can be compared across a write. White space in comments and CDATA is kept, and so is the
        // white space around real text.
        if (type == "text" && d.find_first_not_of(" \t\r\n") == std::string::npos)
            return "";
        return type + "'" + d + "'";
    }
    std::string s = n->name->name;
    // An element without attributes may have no list at all, hence the check before asking for the
    // size.
    long na = n->attributes ? linklist_getsize(n->attributes) : 0;
    for (long i = 0; i < na; ++i) {
        auto *a = (t_xmltree_node *)linklist_getindex(n->attributes, i);
        // A null pointer with size 0 asks the function to allocate the text itself, which is why
        // it is freed after use.
        long size = 0;
        char *v = nullptr;
        xmltree_node_getnodevalasstring(a, &size, &v);
        s += std::string(i ? " " : "[") + a->name->name + "=" + v + (i + 1 == na ? "]" : "");
        sysmem_freeptr(v);
    }
    std::string kids;
    // Walks the sibling links rather than the children list. Children that came back empty are
    // left out before the comma is added, so dropped white space leaves no gap in the result.
    for (t_xmltree_node *c = n->firstchild; c; c = c->nextsibling) {
        std::string k = shape(c);
        if (!k.empty())
            kids += (kids.empty() ? "" : ",") + k;
    }
    return kids.empty() ? s : s + "(" + kids + ")";
}

// Gives the order as the sibling links tell it; expect_linked then holds the same links against
// the children list, so an edit that updates one and not the other is caught.
std::string names(t_xmltree_node *parent)
{
    std::string s;
    for (t_xmltree_node *c = parent->firstchild; c; c = c->nextsibling)
        s += std::string(s.empty() ? "" : " ") + c->name->name;
    return s;
}

// Every sibling link agrees with the children list, both ways.
void expect_linked(t_xmltree_node *parent)
{
    // The list may be null after the last child has gone, which counts as zero children; the last
    // child must then be null too.
    long n = parent->children ? linklist_getsize(parent->children) : 0;
    t_xmltree_node *prev = nullptr;
    for (long i = 0; i < n; ++i) {
        auto *c = (t_xmltree_node *)linklist_getindex(parent->children, i);
        EXPECT_EQ(c->previoussibling, prev) << c->name->name;
        EXPECT_EQ(c->parent, parent);
        if (prev)
            EXPECT_EQ(prev->nextsibling, c) << prev->name->name;
        else
            EXPECT_EQ(parent->firstchild, c);
        prev = c;
    }
    EXPECT_EQ(parent->lastchild, prev);
    // Without children there is no last node whose forward link could be checked.
    if (prev) {
        EXPECT_EQ(prev->nextsibling, nullptr);
    }
}

std::string golden(const char *name)
{
    return read_bytes(std::string(KIV_TEST_DATA) + "/xml/" + name);
}

}  // namespace

TEST(XmlTree, ReferencePageWritesBothLayoutsAsTheGoldenFiles)
{
    Doc doc;
    atom a;
    atom_setsym(&a, gensym(KIV_TEST_DATA "/xml/refpage_source.xml"));
    ASSERT_EQ(xmltree_document_read(doc.d, nullptr, 1, &a), 0);
    // The document keeps the last part of the path it was read from, not the whole path.
    EXPECT_STREQ(doc.d->filename->name, "refpage_source.xml");
    EXPECT_EQ(doc.d->header, 1);
    EXPECT_STREQ(doc.d->pi_target->name, "xml-stylesheet");

    std::string plain = written(doc.d, false), refpage = written(doc.d, true);
    EXPECT_EQ(plain, golden("refpage_plain.xml"));
    EXPECT_EQ(refpage, golden("refpage_layout.xml"));

    // Both read back; the plain layout is stable under a second write.
    for (const std::string *text : {&plain, &refpage}) {
        // A fresh document for each layout, so nothing left from the first reading can make the
        // second succeed. The processing instruction must survive both layouts, but byte equality
        // after another write is asked of the plain one alone.
        Doc again;
        ASSERT_EQ(again.parse(*text), 0);
        EXPECT_EQ(again.d->pi, 1);
        if (text == &plain) {
            EXPECT_EQ(written(again.d, false), plain);
        }
    }
}

TEST(XmlTree, MarkupInsideDataAndValuesIsWrittenSoThatItParsesAgain)
{
    // "]]>" would end a CDATA section, so the writer closes it after "]]" and opens another for
    // the ">": data holding it twice comes back as three sections. A comment may hold neither "--"
    // nor a final hyphen, so a space follows each hyphen that stands before another or at the end:
    // "a--b---c-" becomes "a- -b- - -c- ". Text gains the line breaks and tab of the layout;
    // attribute values come back unchanged.
    struct Case {
        const char *what;
        const char *data;
        const char *expected_shape;  // after writing and reading again
    } cases[] = {
        {"cdata", "if (a[b[0]]>c) x = \"]]>\";",
         "r(cdata'if (a[b[0]]',cdata'>c) x = \"]]',cdata'>\";')"},
        {"cdata", "]]>", "r(cdata']]',cdata'>')"},
        {"comment", "a--b---c-", "r(comment'a- -b- - -c- ')"},
        {"comment", "-", "r(comment'- ')"},
        {"text", "x < y && \"z\" > w", "r(text'\n\tx < y && \"z\" > w\n')"},
        {"attribute", "a<b\"c&d>", "r[v=a<b\"c&d>]"},
    };
    for (const Case &c : cases) {
        // Both layouts must give the same shape, so the expected text is stated once per case.
        for (bool refpage : {false, true}) {
            Doc doc;
            t_xmltree_node *r = doc.element("r");
            xmltree_node_appendchild(doc.node(), r);
            std::string what = c.what;
            if (what == "cdata")
                xmltree_node_appendchild(
                    r, (t_xmltree_node *)xmltree_document_createcdatasection(doc.d, c.data));
            else if (what == "comment")
                xmltree_node_appendchild(
                    r, (t_xmltree_node *)xmltree_document_createcomment(doc.d, c.data));
            else if (what == "text")
                xmltree_node_appendchild(
                    r, (t_xmltree_node *)xmltree_document_createtextnode(doc.d, c.data));
            else {
                // An attribute is not a child: it is made on its own, given its value as text, and
                // attached through the element, whose attribute list then holds it.
                t_xmltree_attribute *a = xmltree_document_createattribute(doc.d, gensym("v"));
                xmltree_node_setnodevalasstring(&a->node, c.data);
                xmltree_element_setattributenode(r, a);
            }
            std::string text = written(doc.d, refpage);
            if (what == "attribute") {
                EXPECT_NE(text.find("v=\"a&lt;b&quot;c&amp;d&gt;\""), std::string::npos) << text;
            }
            Doc again;
            ASSERT_EQ(again.parse(text), 0) << c.data << "\n" << text;
            EXPECT_EQ(shape(again.node()->firstchild), c.expected_shape) << text;
        }
    }
}

TEST(XmlTree, LongCharacterDataIsKeptWhole)
{
    // Long enough that the parser may deliver it in several pieces. The pieces have to be joined
    // in one text node, which is why the first and the last child must be the same node.
    std::string body(10000, 'x');
    body[5000] = ' ';
    Doc doc;
    ASSERT_EQ(doc.parse("<a>" + body + "</a><!-- trailing -->"), 0);
    t_xmltree_node *a = doc.node()->firstchild;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(data(a->firstchild), body);
    EXPECT_EQ(a->firstchild, a->lastchild);

    // The same for a CDATA section, with a line break between the two halves so that the join
    // across lines is covered as well: 20001 characters in one node.
    Doc cdata;
    ASSERT_EQ(cdata.parse("<a><![CDATA[" + body + "\n" + body + "]]></a>"), 0);
    EXPECT_EQ(data(cdata.node()->firstchild->firstchild), body + "\n" + body);
}

TEST(XmlTree, DeclaredEncodingIsRecordedAndUsedOnlyForWriting)
{
    // The header mark is set by a declaration that names an encoding; one with just a version
    // leaves it 0, as no declaration does. Names are stored in lower case, and utf-8 is the
    // encoding when none is given.
    struct Case {
        const char *declaration;
        char header;
        const char *encoding;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", 1, "iso-8859-1"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 1, "iso-8859-1"},
        {"<?xml version=\"1.0\" encoding=\"us-ascii\"?>", 1, "us-ascii"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 1, "utf-8"},
        {"<?xml version=\"1.0\"?>", 0, "utf-8"},
        {"", 0, "utf-8"},
    };
    for (const Case &c : cases) {
        Doc doc;
        ASSERT_EQ(doc.parse(std::string(c.declaration) + "<a>x</a>"), 0) << c.declaration;
        EXPECT_EQ(doc.d->header, c.header) << c.declaration;
        EXPECT_STREQ(doc.d->encoding->name, c.encoding) << c.declaration;
    }

    // Latin-1 text arrives as UTF-8, and reading more into the same document
    // (now marked Latin-1) leaves UTF-8 text as it is.
    Doc doc;
    // The single byte E9 is é in Latin-1 and is stored as the two UTF-8 bytes C3 A9. The second
    // text has no declaration, so its bytes must be taken as UTF-8 although the document is
    // already marked Latin-1. Both top elements end up side by side in the document.
    ASSERT_EQ(doc.parse("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a>caf\xE9</a>"), 0);
    ASSERT_EQ(doc.parse("<b>na\xC3\xAFve</b>"), 0);
    EXPECT_EQ(shape(doc.node()), "(a(text'caf\xC3\xA9'),b(text'na\xC3\xAFve'))");

    // Writing encodes in Latin-1; what Latin-1 cannot hold becomes a
    // character reference, and the file reads back to the same text.
    xmltree_node_removechild(doc.node(), doc.node()->lastchild);
    // Adds a space and the euro sign, U+20AC, which Latin-1 lacks. It is written as the decimal
    // reference 8364, while é goes out as its single byte. The second element had to be removed
    // first, since a file with two top elements does not parse.
    xmltree_charnode_appenddata((t_xmltree_charnode *)doc.node()->firstchild->firstchild,
                                " \xE2\x82\xAC");
    std::string text = written(doc.d, false);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n"
                    "<a>\n\tcaf\xE9 &#8364;\n</a>\n");
    Doc again;
    ASSERT_EQ(again.parse(text), 0);
    // The line break and tab the plain layout wrote around the text are now part of it, so the
    // shape differs from the one before writing by just that.
    EXPECT_EQ(shape(again.node()), "(a(text'\n\tcaf\xC3\xA9 \xE2\x82\xAC\n'))");
}

TEST(XmlTree, EveryEncodingWritesTextThatReadsBack)
{
    // A non-ASCII element name cannot become a reference, so an ASCII
    // document holding one is written as UTF-8 instead.
    for (const char *encoding : {"utf-8", "utf-16", "iso-8859-1", "us-ascii"}) {
        // The name, the value and the text ask for different things. Latin-1 holds the é of the
        // name and the ï of the text but not the euro sign. The last character lies above U+FFFF
        // and takes two units in UTF-16.
        Doc doc;
        xmltree_document_createheader(doc.d, gensym(encoding));
        t_xmltree_node *r = doc.element("r\xC3\xA9");
        xmltree_node_appendchild(doc.node(), r);
        xmltree_element_setattribute_sym(r, gensym("v"), gensym("\xE2\x82\xAC"));
        xmltree_node_appendchild(r, (t_xmltree_node *)xmltree_document_createtextnode(
                                        doc.d, "na\xC3\xAFve \xF0\x9F\x8E\xB5"));
        kivtest::TempTree tree;
        std::string path = (tree.root / "out.xml").string();
        // One atom serves both calls, so the file just written is the one read; the reader learns
        // the encoding from the file itself.
        atom a;
        atom_setsym(&a, gensym(path.c_str()));
        ASSERT_EQ(xmltree_document_write(doc.d, nullptr, 1, &a), 0);
        Doc again;
        ASSERT_EQ(xmltree_document_read(again.d, nullptr, 1, &a), 0) << encoding;
        EXPECT_EQ(shape(again.node()->firstchild),
                  "r\xC3\xA9[v=\xE2\x82\xAC](text'\n\tna\xC3\xAFve \xF0\x9F\x8E\xB5\n')")
            << encoding;
    }
}

// expat expands an entity naming another one call deeper each time: a long
// chain of them ran its stack out. A short chain still reads.
TEST(XmlTree, EntityChainsTooLongForTheParserAreRefused)
{
    // Builds one entity more than there are links: for 3 links e0 names e1, e1 names e2, e2 names
    // e3, and e3 is the text x. The element refers to e0, so the whole chain has to be followed to
    // reach x.
    auto chain = [](int links) {
        std::string text = "<!DOCTYPE a [";
        for (int i = 0; i < links; ++i)
            text += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i + 1) + ";\">";
        return text + "<!ENTITY e" + std::to_string(links) + " \"x\">]><a>&e0;</a>";
    };
    Doc shortChain;
    EXPECT_EQ(shortChain.parse(chain(3)), 0);
    EXPECT_EQ(shape(shortChain.node()), "(a(text'x'))");
    Doc longChain;
    ConsoleCapture console;
    // The refusal is a single line without an offset or a quoted line, unlike the two lines that
    // ordinary parse errors give.
    EXPECT_EQ(longChain.parse(chain(100000)), -1);
    EXPECT_EQ(console.texts(CONSOLE_ERROR),
              std::vector<std::string>{
                  "xmltree_document: error reading buffer / entities nested too deeply"});
}

TEST(XmlTree, ParseErrorsNameTheOffsetLineAndText)
{
    // One level more than is accepted. A tag takes 3 bytes, so the 1001st starts at offset 3000,
    // the offset the report must name.
    std::string deep;
    for (int i = 0; i < 1001; ++i)
        deep += "<e>";
    // For a mismatched end tag the offset points at the name, past "</": in "<a><b></a>" that is
    // byte 8, and the quoted text starts there with "a>". The quote stops before the line end,
    // carriage return included. What was built before the error stays in the document; a null in
    // the last field skips that check for the deep case.
    struct Case {
        std::string text;
        const char *first, *second;
        const char *kept;  // the tree built before the error
    } cases[] = {
        {"<a><b></a>", "xmltree_document: error reading buffer at byte offset 8 / mismatched tag",
         "line (1): a>", "(a(b))"},
        {"<a>\n<b>x</b>\n</c>\r\nmore",
         "xmltree_document: error reading buffer at byte offset 15 / mismatched tag",
         "line (3): c>", "(a(b(text'x')))"},
        {"", "xmltree_document: error reading buffer at byte offset 0 / no element found",
         "line (1): ", ""},
        {"<a/><b/>",
         "xmltree_document: error reading buffer at byte offset 4 / junk after document element",
         "line (1): <b/>", "(a)"},
        {deep,
         "xmltree_document: error reading buffer at byte offset 3000 / elements nested too deeply",
         "line (1): <e>", nullptr},
    };
    for (const Case &c : cases) {
        Doc doc;
        // Made after the document and before the parse, so it holds the lines of this case alone.
        ConsoleCapture console;
        EXPECT_EQ(doc.parse(c.text), -1);
        std::vector<std::string> lines = console.texts(CONSOLE_ERROR);
        ASSERT_EQ(lines.size(), 2u) << c.text;
        EXPECT_EQ(lines[0], c.first);
        EXPECT_EQ(lines[1], c.second);
        if (c.kept) {
            EXPECT_EQ(shape(doc.node()), c.kept);
        }
        // The parser's current node must be cleared even after a failure, or a later read of the
        // same document could go on from inside the broken tree.
        EXPECT_EQ(doc.d->cursor, nullptr);
    }

    // A file names its full path.
    kivtest::TempTree tree;
    // The end tag's name is at byte 9 of the file: 3 for the first tag, 1 for the line break, 3
    // for the second tag and 2 for "</".
    std::string path = tree.file("bad.xml", "<a>\n<b></a>").string();
    Doc doc;
    ConsoleCapture console;
    atom a;
    atom_setsym(&a, gensym(path.c_str()));
    EXPECT_EQ(xmltree_document_read(doc.d, nullptr, 1, &a), -1);
    ASSERT_EQ(console.texts(CONSOLE_ERROR).size(), 2u);
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(tree.id(), "bad.xml", full), 0);
    EXPECT_EQ(console.texts(CONSOLE_ERROR)[0], "xmltree_document: error reading file " +
                                                   std::string(full) +
                                                   " at byte offset 9 / mismatched tag");
    EXPECT_EQ(console.texts(CONSOLE_ERROR)[1], "line (2): a>");

    // A file that does not exist gives the same -1 as one that does not parse.
    atom_setsym(&a, gensym((tree.root / "missing.xml").c_str()));
    EXPECT_EQ(xmltree_document_read(doc.d, nullptr, 1, &a), -1);
}

TEST(XmlTree, ChildEditsKeepParentAndSiblingsLinked)
{
    Doc doc;
    t_xmltree_node *root = doc.element("root");
    EXPECT_EQ(xmltree_node_haschildnodes(root), 0);
    // A null child is refused, and the node stays without children.
    EXPECT_EQ(xmltree_node_appendchild(root, nullptr), -1);
    for (const char *n : {"a", "b", "c"})
        EXPECT_EQ(xmltree_node_appendchild(root, doc.element(n)), 0);
    EXPECT_EQ(xmltree_node_haschildnodes(root), 1);
    EXPECT_EQ(root->firstchild->ownerdocument, doc.node());
    xmltree_node_appendchild(doc.node(), root);
    EXPECT_EQ(root->parent, doc.node());
    EXPECT_EQ(root->ownerdocument, doc.node());
    // A parent without an owner (a document) owns what is appended to it.
    Doc other_doc;
    // Made by another document, so the change of owner on appending can be seen. It is taken out
    // again so that root is the document's one child when the edits begin.
    t_xmltree_node *loose = other_doc.element("loose");
    xmltree_node_appendchild(doc.node(), loose);
    EXPECT_EQ(loose->ownerdocument, doc.node());
    xmltree_node_removechild(doc.node(), loose);

    // Kept as pointers because the steps below name nodes, not places. The steps run on one tree,
    // each starting from the order the one before left, so they cannot be reordered alone.
    t_xmltree_node *a = root->firstchild, *b = a->nextsibling, *c = root->lastchild;
    struct Step {
        const char *op;
        const char *after;
    } steps[] = {{"insert d before b", "a d b c"}, {"insert e before nothing", "e a d b c"},
                 {"replace d by f", "e a f b c"},  {"remove b", "e a f c"},
                 {"remove a stranger", "e a f c"}, {"append a again", "e f c a"},
                 {"append the root", "e f c a"},   {"sort by name", "a c e f"}};
    for (const Step &s : steps) {
        // Inserting before nothing puts the node first. For the replace step the node after a is
        // d, as the order is then "e a d b c". Appending a node already in the list moves it to
        // the end without doubling it. Appending the root below its own child is refused and
        // leaves the order as it was.
        std::string op = s.op;
        if (op == "insert d before b")
            EXPECT_EQ(xmltree_node_insertbefore(root, doc.element("d"), b), 0);
        else if (op == "insert e before nothing")
            EXPECT_EQ(xmltree_node_insertbefore(root, doc.element("e"), nullptr), 0);
        else if (op == "replace d by f")
            EXPECT_EQ(xmltree_node_replacechild(root, doc.element("f"), a->nextsibling), 0);
        else if (op == "remove b")
            EXPECT_EQ(xmltree_node_removechild(root, b), 0);
        else if (op == "remove a stranger") {
            // Removing a node that is not a child succeeds and changes nothing as long as the
            // parent has children. The stranger stays with the test, which frees it.
            t_xmltree_node *stranger = doc.element("s");
            EXPECT_EQ(xmltree_node_removechild(root, stranger), 0);
            object_free(stranger);
        } else if (op == "append a again")
            EXPECT_EQ(xmltree_node_appendchild(root, a), 0);
        else if (op == "append the root")
            EXPECT_EQ(xmltree_node_appendchild(c, root), -1);  // would make a loop
        else
            EXPECT_EQ(
                xmltree_node_sortchildlist(root,
                                           [](void *p, void *q) -> long {
                                               // The sort function answers nonzero when the first
                                               // node belongs before the second, not a three-way
                                               // result as strcmp gives.
                                               return strcmp(((t_xmltree_node *)p)->name->name,
                                                             ((t_xmltree_node *)q)->name->name) < 0;
                                           }),
                0);
        EXPECT_EQ(names(root), s.after) << op;
        expect_linked(root);
    }

    // A node appended elsewhere leaves its old parent.
    t_xmltree_node *other = doc.element("other");
    xmltree_node_appendchild(doc.node(), other);
    xmltree_node_appendchild(other, c);
    EXPECT_EQ(names(root), "a e f");
    EXPECT_EQ(names(other), "c");
    expect_linked(root);

    // The list itself goes too, not just its contents. With no list left, removing a node gives
    // -1, where a stranger gave 0 earlier.
    EXPECT_EQ(xmltree_node_removeallchildren(root), 0);
    EXPECT_EQ(root->children, nullptr);
    EXPECT_EQ(root->firstchild, nullptr);
    EXPECT_EQ(root->lastchild, nullptr);
    EXPECT_EQ(xmltree_node_removechild(root, other), -1);
    EXPECT_EQ(xmltree_node_sortchildlist(root, nullptr), -1);
}

TEST(XmlTree, TagSearchesGoDepthFirstInChildOrder)
{
    Doc doc;
    ASSERT_EQ(doc.parse("<x id='1'><y><x id='2'/></y><x id='3'><x id='4'/></x><z/></x>"), 0);
    t_xmltree_node *top = doc.node()->firstchild;
    // Joins the id attributes in list order, so "1234" also proves the order of the search. It
    // accepts null, which a search without a match returns in place of an empty list. Freeing the
    // list leaves the nodes alone; they still belong to the tree.
    auto ids = [](t_linklist *list) {
        std::string s;
        for (long i = 0; list && i < linklist_getsize(list); ++i)
            s += std::to_string(xmltree_element_getattribute_long(
                (t_xmltree_node *)linklist_getindex(list, i), gensym("id")));
        if (list)
            linklist_chuck(list);
        return s;
    };
    // The searches through all levels count the starting element itself: from the x with id 3 they
    // find 3 and 4. The search among children stays one level down, so from the top it finds 3 but
    // not 2, which sits inside y.
    EXPECT_EQ(ids(xmltree_document_getelementsbytagname(doc.node(), gensym("x"))), "1234");
    EXPECT_EQ(
        ids(xmltree_element_getelementsbytagname(top->lastchild->previoussibling, gensym("x"))),
        "34");
    EXPECT_EQ(ids(xmltree_element_getchildrenbytagname(top, gensym("x"))), "3");
    EXPECT_EQ(xmltree_element_getchildrenbytagname(top, gensym("w")), nullptr);
    EXPECT_EQ(xmltree_document_getelementsbytagname(doc.node(), gensym("w")), nullptr);
}

TEST(XmlTree, AttributesReadAndWriteByType)
{
    Doc doc;
    ASSERT_EQ(doc.parse("<e size='3 4 5' gain='0.5' name='left right'/>"), 0);
    t_xmltree_node *e = doc.node()->firstchild;
    // Attributes that came from the text are marked as specified.
    EXPECT_EQ(xmltree_element_getattributenode(e, gensym("size"))->specified, 1);

    // Reading a list as a single value takes its first item, so "3 4 5" gives 3 and "left right"
    // gives left. A missing attribute gives 0 or the empty symbol, which cannot be told from a
    // real value of that kind.
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("size")), 3);
    EXPECT_FLOAT_EQ(xmltree_element_getattribute_float(e, gensym("gain")), 0.5f);
    EXPECT_STREQ(xmltree_element_getattribute_sym(e, gensym("name"))->name, "left");
    EXPECT_EQ(xmltree_element_getattribute_long(e, gensym("missing")), 0);
    EXPECT_STREQ(xmltree_element_getattribute_sym(e, gensym("missing"))->name, "");
    int64_t longs[2] = {0, 0};
    // The result is the number of values present, 3, although there is room for 2 and just 2 are
    // written. A caller must not take it as the number filled in.
    EXPECT_EQ(xmltree_element_getattribute_long_array(e, gensym("size"), 2, longs), 3);
    EXPECT_EQ(longs[0], 3);
    EXPECT_EQ(longs[1], 4);

    // Setting a missing attribute makes it; setting it again replaces it.
    EXPECT_EQ(xmltree_element_setattribute_float(e, gensym("pan"), 0.25f), 0);
    // A new value keeps the attribute's place in the order: size stays first, while the newly made
    // pan goes to the end.
    EXPECT_EQ(xmltree_element_setattribute_long(e, gensym("size"), 7), 0);
    symbol *syms[] = {gensym("a"), gensym("b")};
    EXPECT_EQ(xmltree_element_setattribute_sym_array(e, gensym("name"), 2, syms), 0);
    EXPECT_EQ(shape(e), "e[size=7 gain=0.5 name=a b pan=0.25]");
    EXPECT_EQ(xmltree_element_setattribute_long(nullptr, gensym("x"), 1), -1);
    EXPECT_EQ(xmltree_element_setattribute_long_array(e, gensym("x"), 1, nullptr), -1);

    // A node of the same name replaces the attached one.
    t_xmltree_attribute *gain = xmltree_document_createattribute(doc.d, gensym("gain"));
    xmltree_node_nodevalue_long(&gain->node, 2);
    EXPECT_EQ(xmltree_element_setattributenode(e, gain), 0);
    // Attaching the node that is already attached must neither double it nor free it. Replacing by
    // node, unlike setting a value, moves the attribute to the end, as the next line shows.
    EXPECT_EQ(xmltree_element_setattributenode(e, gain), 0);
    EXPECT_EQ(shape(e), "e[size=7 name=a b pan=0.25 gain=2]");

    EXPECT_EQ(xmltree_element_removeattribute(e, gensym("pan")), 0);
    EXPECT_EQ(xmltree_element_removeattribute(e, gensym("pan")), -1);
    // Removal by node goes by name: the probe was never attached, yet it takes size away. A second
    // try still gives 0, where removal by name gives -1 for a missing attribute. The probe remains
    // the test's to free.
    t_xmltree_attribute *probe = xmltree_document_createattribute(doc.d, gensym("size"));
    EXPECT_EQ(xmltree_element_removeattributenode(e, probe), 0);
    EXPECT_EQ(xmltree_element_removeattributenode(e, probe), 0);
    object_free(probe);
    EXPECT_EQ(shape(e), "e[name=a b gain=2]");

    // Null atoms with a count of 0 have the function allocate the array, which the caller then
    // frees.
    long count = 0;
    atom *atoms = nullptr;
    EXPECT_EQ(xmltree_element_getattribute(e, gensym("name"), &count, &atoms), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(atom_getsym(atoms + 1)->name, "b");
    sysmem_freeptr(atoms);
    EXPECT_EQ(xmltree_element_getattribute(e, gensym("gone"), &count, &atoms), -1);
}

TEST(XmlTree, NodeValuesAsAtomsAndText)
{
    Doc doc;
    t_xmltree_node *n = doc.element("n");
    atom v[7];
    atom_setlong(v, 3);
    atom_setfloat(v + 1, 1.0);
    atom_setfloat(v + 2, 0.25);
    atom_setsym(v + 3, gensym("x"));
    v[4].type = ATOM_COMMA;
    v[5].type = ATOM_DOLLAR;
    v[5].value.integer = 2;
    atom_setsym(v + 6, gensym("a"));
    // Set after the symbol, because atom_setsym sets the type as well; the atom keeps the symbol a
    // and is written as $a.
    v[6].type = ATOM_DOLLSYM;
    EXPECT_EQ(xmltree_node_nodevalue(n, nullptr, 7, v), 0);
    EXPECT_EQ(n->value_kind, XMLTREE_VALUE_ATOMS);

    long size = 0;
    char *text = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalasstring(n, &size, &text), 0);
    // A whole float keeps its point, "1.", so that it reads back as a float and not as an integer.
    // The comma joins the item before it without a space. The size counts the terminator: 18
    // characters and one more.
    EXPECT_STREQ(text, "3 1. 0.25 x, $2 $a");
    EXPECT_EQ(size, 19);
    sysmem_freeptr(text);
    char small[5];
    // With a buffer of its own the caller gets as much as fits: 5 bytes hold "3 1." and the
    // terminator, and the size says 5.
    text = small;
    size = sizeof small;
    EXPECT_EQ(xmltree_node_getnodevalasstring(n, &size, &text), 0);
    EXPECT_STREQ(small, "3 1.");
    EXPECT_EQ(size, 5);

    // Text values read as atoms through the message tokenizer.
    EXPECT_EQ(xmltree_node_setnodevalasstring(n, "10 2.5 word"), 0);
    EXPECT_EQ(n->value_kind, XMLTREE_VALUE_TEXT);
    float floats[3] = {0, 0, 0};
    EXPECT_EQ(xmltree_node_getnodevalue_float_array(n, 3, floats), 3);
    EXPECT_FLOAT_EQ(floats[1], 2.5f);
    EXPECT_EQ(xmltree_node_getnodevalue_long(n), 10);
    // Room for two of the three values. The rest is cut, the count stays 2, and the pointer must
    // still be the caller's array, so there is nothing to free.
    atom room[2];
    atom *out = room;
    long count = 2;
    EXPECT_EQ(xmltree_node_getnodevalue(n, nullptr, &count, &out), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(out, room);

    int64_t longs[] = {1, 2};
    EXPECT_EQ(xmltree_node_nodevalue_long_array(n, 2, longs), 0);
    // A number asked for as a symbol gives the empty symbol, not its digits. The std::string makes
    // this a comparison of text and not of pointers.
    EXPECT_EQ(xmltree_node_getnodevalue_sym(n)->name, std::string(""));
    // Zero atoms clear the value; its text is then empty, with a size of 1 for the terminator.
    EXPECT_EQ(xmltree_node_nodevalue(n, nullptr, 0, nullptr), 0);
    EXPECT_EQ(n->value_kind, XMLTREE_VALUE_NONE);
    text = nullptr;
    EXPECT_EQ(xmltree_node_getnodevalasstring(n, &size, &text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(size, 1);
    sysmem_freeptr(text);
    object_free(n);
}

TEST(XmlTree, CharacterDataEdits)
{
    // Each case starts again from the 11 characters of "hello world". An insert past the end
    // appends, a delete that runs too far stops at the end, and one that starts past the end
    // changes nothing.
    struct Case {
        const char *op;
        long offset, count;
        const char *text;
        const char *after;
    } cases[] = {
        {"append", 0, 0, "!", "hello world!"},     {"insert", 5, 0, ",", "hello, world"},
        {"insert", 99, 0, "?", "hello world?"},    {"delete", 0, 6, nullptr, "world"},
        {"delete", 5, 99, nullptr, "hello"},       {"delete", 20, 2, nullptr, "hello world"},
        {"replace", 0, 5, "HELLO", "HELLO world"},
    };
    Doc doc;
    for (const Case &c : cases) {
        auto *t = xmltree_document_createtextnode(doc.d, "hello world");
        std::string op = c.op;
        if (op == "append")
            xmltree_charnode_appenddata(t, c.text);
        else if (op == "insert")
            xmltree_charnode_insertdata(t, c.offset, c.text);
        else if (op == "delete")
            xmltree_charnode_deletedata(t, c.offset, c.count);
        else
            xmltree_charnode_replacedata(t, c.offset, c.count, c.text);
        EXPECT_EQ(data(&t->node), c.after) << op << " " << c.offset;
        // The stored length leaves out the terminator, unlike the size given for node values.
        EXPECT_EQ(t->length, (int64_t)strlen(c.after));
        object_free(t);
    }

    auto *t = xmltree_document_createtextnode(doc.d, "hello world");
    struct Sub {
        long offset, count;
        // A negative offset counts as 0, so -3 with 5 gives "hello" and not a shortened piece. A
        // start past the end or a count of 0 gives an empty string, which is still allocated and
        // has to be freed.
        const char *expected;
    } subs[] = {{6, 5, "world"}, {6, 99, "world"}, {-3, 5, "hello"}, {99, 3, ""}, {2, 0, ""}};
    for (const Sub &s : subs) {
        char *sub = xmltree_charnode_substringdata(t, s.offset, s.count);
        EXPECT_STREQ(sub, s.expected) << s.offset << " " << s.count;
        sysmem_freeptr(sub);
    }
    object_free(t);
    // A comment made from null has no data at all, and then the result is null instead of an empty
    // string.
    auto *empty = xmltree_document_createcomment(doc.d, nullptr);
    EXPECT_EQ(xmltree_charnode_substringdata(empty, 0, 1), nullptr);
    object_free(empty);
}

TEST(XmlTree, EntitiesAndCollectedText)
{
    struct Case {
        const char *plain, *converted;
    } cases[] = {{"a<b>\"c\"&d", "a&lt;b&gt;&quot;c&quot;&amp;d"}, {"&amp;", "&amp;amp;"}};
    for (const Case &c : cases) {
        // Goes in as the length of the input and comes back as the length of the result, so it has
        // to be set again before the way back.
        long n = (long)strlen(c.plain);
        char *to = xmltree_convert_entities(c.plain, &n);
        EXPECT_STREQ(to, c.converted);
        EXPECT_EQ(n, (long)strlen(c.converted));
        n = (long)strlen(c.converted);
        char *back = xmltree_unconvert_entities(c.converted, &n);
        EXPECT_STREQ(back, c.plain);
        sysmem_freeptr(to);
        sysmem_freeptr(back);
    }
    long n = 5;
    // Null means there was nothing to convert and the caller should go on using its own text; no
    // copy is made.
    EXPECT_EQ(xmltree_convert_entities("plain", &n), nullptr);
    EXPECT_EQ(xmltree_unconvert_entities("plain", &n), nullptr);

    Doc doc;
    ASSERT_EQ(
        doc.parse("<p>  Hello \"big\"\n\t  world<b>TEXT_HERE</b> <i>  </i>again and again</p>"), 0);
    // Sized to cut: the result is 23 characters and the terminator, which stops it after the first
    // "again". On the way runs of white space shrink to one space, double quotes become single
    // ones, and the TEXT_HERE node adds nothing.
    char text[24];
    t_xmltree_textbuffer buffer = {text, sizeof text, 0};
    // Text nodes carry the name "text", so a tag search finds them all.
    t_linklist *all = xmltree_document_getelementsbytagname(doc.node(), gensym("text"));
    ASSERT_NE(all, nullptr);
    // The white-space nodes are counted here too: the text before b, the one inside it, the space
    // after it, the one inside i, and the last text.
    EXPECT_EQ(linklist_getsize(all), 5);
    linklist_funall(all, as_method(xmltree_text_collect), &buffer);
    linklist_chuck(all);
    EXPECT_STREQ(text, "Hello 'big' world again");
    EXPECT_EQ(buffer.length, 23);
}

TEST(XmlTree, ClassesAnswerTheirMessages)
{
    symbol *nobox = gensym("nobox");
    auto *doc = (t_xmltree_document *)object_new(nobox, gensym("xmltree_document"));
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(object_attr_getsym(doc, gensym("nodetype"))->name, "document");
    // The message returns the new element as a plain pointer, so the cast has to match the class
    // the message makes.
    auto *e = (t_xmltree_node *)object_method(doc, gensym("createelement"), gensym("patch"));
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(object_attr_getsym(e, gensym("tagname"))->name, "patch");
    EXPECT_STREQ(object_attr_getsym(e, gensym("nodetype"))->name, "element");
    // A message's result comes back as a pointer, so success, the number 0, is null here and must
    // not be read as a failure.
    EXPECT_EQ(object_method(doc, gensym("appendchild"), e), nullptr);  // result 0
    EXPECT_EQ((t_xmltree_node *)object_attr_getobj(doc, gensym("firstchild")), e);
    EXPECT_EQ((t_xmltree_node *)object_attr_getobj(e, gensym("parentnode")), &doc->node);
    EXPECT_EQ((long)(intptr_t)object_method(doc, gensym("haschildnodes")), 1);
    EXPECT_EQ(object_method(doc, gensym("clonenode"), (void *)1), nullptr);

    auto *t = (t_xmltree_node *)object_method(doc, gensym("createtextnode"), "some text");
    object_method(e, gensym("appendchild"), t);
    object_method(t, gensym("appenddata"), " more");
    // 9 characters from "some text" and 5 from " more". The attribute follows the data without
    // being set by the caller.
    EXPECT_EQ(object_attr_getlong(t, gensym("length")), 14);
    EXPECT_EQ(object_method(t, gensym("splittext"), (void *)4), nullptr);
    EXPECT_STREQ(object_attr_getsym(t, gensym("nodename"))->name, "text");

    // A count of 0 with null atoms makes the attribute without a value; the value is then set
    // through the attribute node below.
    object_method(e, gensym("setattribute"), gensym("id"), (void *)0, nullptr);
    atom v[2];
    atom_setlong(v, 4);
    atom_setsym(v + 1, gensym("four"));
    auto *id = (t_xmltree_node *)object_method(e, gensym("getattributenode"), gensym("id"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(object_attr_setvalueof(id, gensym("nodevalue"), 2, v), 0);
    EXPECT_EQ(shape(e), "patch[id=4 four](text'some text more')");
    EXPECT_STREQ(object_attr_getsym(id, gensym("name"))->name, "id");

    atom name;
    atom_setsym(&name, gensym("saved.xml"));
    EXPECT_EQ(object_attr_setvalueof(doc, gensym("filename"), 1, &name), 0);
    EXPECT_STREQ(doc->filename->name, "saved.xml");
    // Setting the filename to no atoms clears it to the empty symbol, not to null, so its name can
    // still be read.
    EXPECT_EQ(object_attr_setvalueof(doc, gensym("filename"), 0, nullptr), 0);
    EXPECT_STREQ(doc->filename->name, "");

    ConsoleCapture console;
    // Printing shows a text node as an empty tag without its characters, indented four spaces
    // below its parent.
    object_method(doc, gensym("print"));
    EXPECT_EQ(console.texts(CONSOLE_POST),
              (std::vector<std::string>{"<patch id=\"4 four\">", "    <text />", "</patch>"}));

    for (const char *cls : {"xmltree_element", "xmltree_attribute", "xmltree_text",
                            "xmltree_comment", "xmltree_cdata"}) {
        auto *x = (t_xmltree_node *)object_new(nobox, gensym(cls), gensym("n"));
        ASSERT_NE(x, nullptr) << cls;
        // The five node classes share the child messages, also those whose nodes hold characters
        // or a value.
        EXPECT_NE(object_getmethod(x, gensym("sortchildnodes")), nullptr) << cls;
        object_free(x);
    }
    object_free(doc);
}

TEST(XmlTree, ManyLinesOfTextReadInOnePass)
{
    // expat hands text over a line at a time; 200000 lines must not be
    // copied once per line.
    std::string body;
    for (int i = 0; i < 200000; ++i)
        body += "line &amp; more\n";
    Doc doc;
    ASSERT_EQ(doc.parse("<a>" + body + "</a>"), 0);
    t_xmltree_node *text = doc.node()->firstchild->firstchild;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, doc.node()->firstchild->lastchild);
    // Each line is 12 characters once the reference has become a single "&", the line break
    // included. The full length in one node shows that nothing was lost where the pieces were
    // joined.
    EXPECT_EQ(((t_xmltree_charnode *)text)->length, 200000 * 12);
}

TEST(XmlTree, ConstructorsAndParseCallbacksAreExported)
{
    // RTLD_NOW resolves the library's functions at once, so one that cannot be resolved fails here
    // and not at a later call.
    void *lib = dlopen(KIV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name : {"xmltree_node_new",
                             "xmltree_node_free",
                             "xmltree_node_addinterface",
                             "xmltree_charnode_new",
                             "xmltree_charnode_free",
                             "xmltree_charnode_addinterface",
                             "xmltree_document_free",
                             "xmltree_document_filename",
                             "xmltree_element_new",
                             "xmltree_element_free",
                             "xmltree_element_symcompare",
                             "xmltree_attr_symcompare",
                             "xmltree_attribute_new",
                             "xmltree_attribute_free",
                             "xmltree_text_new",
                             "xmltree_text_free",
                             "xmltree_comment_new",
                             "xmltree_comment_free",
                             "xmltree_cdata_new",
                             "xmltree_cdata_free",
                             "xmltree_cdata_splittext",
                             "xmltree_document_xmlparse_element_start",
                             "xmltree_document_xmlparse_element_end",
                             "xmltree_document_xmlparse_characterdata",
                             "xmltree_document_xmlparse_cdata_start",
                             "xmltree_document_xmlparse_cdata_end",
                             "xmltree_document_xmlparse_comment",
                             "xmltree_document_xmlparse_default",
                             "xmltree_document_xmlparse_doctype_start",
                             "xmltree_document_xmlparse_doctype_end"}) {
        // Looks up the plain name, so a function exported under a C++ mangled name would not be
        // found. EXPECT keeps the loop going and lists what is missing in one run.
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    dlclose(lib);
}

TEST(XmlTree, TreeBuiltFromTheConstructorsWritesItsText)
{
    Doc doc;
    auto *patch = (t_xmltree_node *)xmltree_element_new(gensym("patch"));
    auto *box = (t_xmltree_node *)xmltree_element_new(gensym("box"));
    auto *cord = (t_xmltree_node *)xmltree_element_new(gensym("cord"));
    auto *id = xmltree_attribute_new(gensym("id"));
    auto *text = xmltree_text_new();
    auto *comment = xmltree_comment_new();
    auto *cdata = xmltree_cdata_new();
    // Nodes made by the constructors belong to no document until they are put in a tree, and they
    // start without a value; the text node has no data until the first append.
    for (t_xmltree_node *n :
         {patch, box, cord, &id->node, &text->node, &comment->node, &cdata->node}) {
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->ownerdocument, nullptr);
        EXPECT_EQ(n->value_kind, XMLTREE_VALUE_NONE);
    }
    EXPECT_STREQ(patch->type->name, "element");
    EXPECT_STREQ(id->node.type->name, "attribute");
    EXPECT_STREQ(cdata->node.name->name, "cdata");
    EXPECT_EQ(text->data, nullptr);

    xmltree_node_nodevalue_long(&id->node, 7);
    xmltree_element_setattributenode(box, id);
    xmltree_charnode_appenddata(text, "a & b");
    xmltree_charnode_appenddata(comment, " note ");
    xmltree_charnode_appenddata(cdata, "x < y");
    for (t_xmltree_node *n : {cord, box, &text->node, &comment->node, &cdata->node})
        xmltree_node_appendchild(patch, n);
    // Attached to the document last, when its children are already in place, so a finished subtree
    // is joined in one step.
    xmltree_node_appendchild(doc.node(), patch);

    // The compare function orders by name and keeps equal names in place.
    auto *other_text = xmltree_document_createtextnode(doc.d, "!");
    // Put ahead of cord, so it comes before the other text node, "a & b". Both are named "text",
    // and the sort must leave "!" first; the last child and the written lines show that it does.
    xmltree_node_insertbefore(patch, &other_text->node, cord);
    xmltree_node_sortchildlist(patch, xmltree_element_symcompare);
    EXPECT_EQ(names(patch), "box cdata comment cord text text");
    EXPECT_EQ(patch->lastchild, &text->node);
    expect_linked(patch);

    EXPECT_EQ(written(doc.d, false), "<patch>\n"
                                     "\t<box id=\"7\" />\n"
                                     "\t<![CDATA[x < y]]>\n"
                                     "\t<!-- note -->\n"
                                     "\t<cord />\n"
                                     "\t!\n"
                                     "\ta &amp; b\n"
                                     "</patch>\n");
}

TEST(XmlTree, ParseCallbacksOnAParserBuildTheReadersTree)
{
    const char *cases[] = {
        "<a x=\"1\" y=\"two words\"><b/><c z=\"&lt;\"/></a>",
        "<a>one &amp; two\nthree &#65; four</a>",
        "<a>before<b>inside</b>after<!-- remark --><![CDATA[<raw> & ]]>tail</a>",
        "<!DOCTYPE a [<!ENTITY e \"entity text\">]><a>&e; and more<b/></a>",
        "<?xml version=\"1.0\"?>\n<a>\n\t<b>\n\t\t<c>deep</c>\n\t</b>\n</a>\n<!-- after -->",
    };
    for (const char *text : cases) {
        // One text, two ways: the reader fills the first document, and a parser set up here with
        // the exported callbacks fills the second.
        Doc read, called;
        ASSERT_EQ(read.parse(text), 0) << text;
        XML_Parser parser = XML_ParserCreate(nullptr);
        ASSERT_NE(parser, nullptr);
        // The callbacks find the tree they build through the user data, so this has to be the
        // document and has to be set before parsing starts.
        XML_SetUserData(parser, called.d);
        XML_SetElementHandler(parser, xmltree_document_xmlparse_element_start,
                              xmltree_document_xmlparse_element_end);
        XML_SetCharacterDataHandler(parser, xmltree_document_xmlparse_characterdata);
        XML_SetCommentHandler(parser, xmltree_document_xmlparse_comment);
        XML_SetCdataSectionHandler(parser, xmltree_document_xmlparse_cdata_start,
                                   xmltree_document_xmlparse_cdata_end);
        // The expanding variant matters: with XML_SetDefaultHandler expat would stop expanding
        // internal entities and hand over "&e;" itself, so the case with an entity would lose its
        // text.
        XML_SetDefaultHandlerExpand(parser, xmltree_document_xmlparse_default);
        XML_SetDoctypeDeclHandler(parser, xmltree_document_xmlparse_doctype_start,
                                  xmltree_document_xmlparse_doctype_end);
        EXPECT_EQ(XML_Parse(parser, text, (int)strlen(text), XML_TRUE), XML_STATUS_OK) << text;
        XML_ParserFree(parser);
        // Start and end callbacks move the current node down and up again, so after balanced
        // elements it is back at the document and the depth is 0.
        EXPECT_EQ(called.d->cursor, called.node()) << text;
        EXPECT_EQ(called.d->depth, 0) << text;
        EXPECT_EQ(shape(called.node()), shape(read.node())) << text;
        // The shape leaves out text that is just white space, so the written bytes are compared as
        // well.
        EXPECT_EQ(written(called.d, false), written(read.d, false)) << text;
    }
}
