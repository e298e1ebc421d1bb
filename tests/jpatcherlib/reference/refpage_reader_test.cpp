// The reference page reader: which keys a page gives and in what order, the
// plain and XML texts of its elements, the entries it leaves out, and the
// file names pages are found under.

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a page from XML held in memory, so these tests need no file. The reader also gets
// classname, which affects the result: the same XML read for "jbox" keeps an attribute that is
// left out for "thing". The result is null when the text is refused; otherwise the caller frees it
// with object_free.
t_dictionary *page(const std::string &xml, const char *classname = "thing")
{
    return object_refpage_dictionary_frombuffer(xml.data(), (long)xml.size(), S(classname));
}

// Copies the names into strings, so the result stays usable after the key array and the dictionary
// are gone. The order is kept, so comparing two vectors checks the order of the keys as well as
// their names.
std::vector<std::string> keys(t_dictionary *d)
{
    long count = 0;
    symbol **k = nullptr;
    dictionary_getkeys_ordered(d, &count, &k);
    std::vector<std::string> out;
    for (long i = 0; i < count; i++)
        out.push_back(k[i]->name);
    dictionary_freekeys(d, count, k);
    return out;
}

// Gives null for a null dictionary as well as for a missing key, so calls can be nested without a
// check between them. The result still belongs to the outer page: the tests free only the page.
t_dictionary *sub(t_dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, S(key), &o) == 0 ? (t_dictionary *)o : nullptr;
}

// A missing key reads as -1, which keeps it apart from a stored 0. An argument expected to have
// "optional" 0 must therefore really hold that key.
int64_t num(t_dictionary *d, const char *key)
{
    int64_t v = -1;
    dictionary_getdeflong(d, S(key), &v, -1);
    return v;
}

std::string str(t_dictionary *d, const char *key)
{
    const char *s = nullptr;
    return d && dictionary_getstring(d, S(key), &s) == 0 && s ? s : "<none>";
}

// The text of the first element named tag in the XML.
std::string element_text(const std::string &xml, const char *tag, long mode)
{
    t_xmltree_document *doc = xmltree_document_new();
    // EXPECT is used because ASSERT needs a function that returns void; after a failed read the
    // rest still runs and the document is freed.
    EXPECT_EQ(xmltree_document_read_frombuffer(doc, xml.data(), (long)xml.size()), 0);
    t_linklist *found = xmltree_document_getelementsbytagname(&doc->node, S(tag));
    std::string out = "<none>";
    if (found && linklist_getsize(found) > 0) {
        long size = 0;
        char *t = object_refpage_xmltree_text_fromelement(
            (t_xmltree_node *)linklist_getindex(found, 0), &size, mode);
        if (t) {
            out = t;
            // The size counts the closing zero: "one two" has 7 characters and reports 8.
            EXPECT_EQ(size, (long)out.size() + 1);
        }
        sysmem_freeptr(t);
    }
    if (found)
        linklist_chuck(found);
    object_free(doc);
    return out;
}

}  // namespace

TEST(RefpageReader, KeysInOrderAndOnlyWhenPresent)
{
    t_dictionary *d = page(R"(<?xml version="1.0"?>
<oqzobject name="thing" category="Math" module="core, extra">
  <digest>Does a thing</digest>
  <description>It does a <o>thing</o>, well.</description>
  <objarglist><objarg name="OBJARG_NAME" type="OBJARG_TYPE"/></objarglist>
  <methodlist><method name="bang"><digest>TEXT_HERE</digest></method></methodlist>
  <seealsolist><seealso name="other"/><seealso name="more" display="More"/></seealsolist>
</oqzobject>)");
    ASSERT_NE(d, nullptr);
    // The XML has no attribute list, so no "attributes" key is expected. One description element
    // gives two keys, the plain text and the XML text.
    EXPECT_EQ(keys(d),
              (std::vector<std::string>{"oqzobject", "category", "module", "digest", "description",
                                        "description_xml", "objargs", "methods", "seealsos"}));
    EXPECT_EQ(str(d, "digest"), "Does a thing");
    EXPECT_EQ(str(d, "description"), "It does a thing, well.");
    // Every placeholder objarg is passed over, but the section is there.
    EXPECT_EQ(dictionary_getentrycount(sub(d, "objargs")), 0);
    // A placeholder digest gives no key.
    EXPECT_EQ(keys(sub(sub(d, "methods"), "bang")), (std::vector<std::string>{"inlet"}));
    atom a;
    ASSERT_EQ(dictionary_getatom(sub(d, "seealsos"), S("other"), &a), 0);
    EXPECT_EQ(a.type, ATOM_SYM);
    // The field is read directly so that the check sees the stored pointer itself: the entry
    // exists and is of symbol type, yet holds null.
    EXPECT_EQ(a.value.sym, nullptr) << "no display refers to no symbol";
    ASSERT_EQ(dictionary_getatom(sub(d, "seealsos"), S("more"), &a), 0);
    // This compares pointers, so it needs the very same symbol and not just equal text.
    EXPECT_EQ(atom_getsym(&a), S("More"));
    object *module = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, S("module"), &module), 0);
    long count = 0;
    atom *words = nullptr;
    atomarray_getatoms((t_atomarray *)module, &count, &words);
    // The value is split at the comma and the space after it is dropped, giving "core" and
    // "extra".
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(atom_getsym(words)->name, "core");
    EXPECT_STREQ(atom_getsym(words + 1)->name, "extra");
    object_free(d);

    d = page(R"(<oqzobject name="x" module="one ,two"/>)");
    // module and words still point into the page freed above, so both are fetched again before
    // use.
    ASSERT_EQ(dictionary_getatomarray(d, S("module"), &module), 0);
    atomarray_getatoms((t_atomarray *)module, &count, &words);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(atom_getsym(words)->name, "one ") << "a space before the comma stays";
    // "category" is there although the XML gives none, while the missing digest and description
    // leave no key.
    EXPECT_EQ(keys(d), (std::vector<std::string>{"oqzobject", "category", "module"}));
    object_free(d);
}

TEST(RefpageReader, RefusesWhatIsNoPage)
{
    // In turn: no text, no markup, well-formed XML without the wanted element, tags that do not
    // match, and a tag cut short.
    const char *cases[] = {"", "not xml", "<other/>", "<a><b></a>", "<oqzobject"};
    for (const char *c : cases)
        EXPECT_EQ(page(c), nullptr) << c;
    // The root may sit anywhere in the document.
    t_dictionary *d = page("<wrap><inner><oqzobject name=\"deep\"/></inner></wrap>");
    ASSERT_NE(d, nullptr);
    symbol *name = nullptr;
    dictionary_getsym(d, S("oqzobject"), &name);
    EXPECT_EQ(name, S("deep"));
    object_free(d);
    EXPECT_EQ(object_refpage_getdictionary(S("no.such.class.anywhere")), nullptr);
    EXPECT_EQ(object_refpage_getdictionary(nullptr), nullptr);
}

TEST(RefpageReader, PlainText)
{
    // Any run of blanks, tabs and line ends becomes one space, which is dropped before a comma or
    // at the start. A paragraph ends with an empty line, a br with a single line end. A
    // placeholder voids the whole text even when other words surround it.
    struct Case {
        const char *xml, *text;
    } cases[] = {
        {"<d>one\n      two</d>", "one two"},
        {"<d>one   \t two</d>", "one two"},
        {"<d>one , two</d>", "one, two"},
        {"<d><p>first</p>second</d>", "first\n\nsecond"},
        {"<d>line<br/>next</d>", "line\nnext"},
        {"<d>a <b>bold</b> word</d>", "a bold word"},
        {"<d>\n   lead</d>", "lead"},
        {"<d>TEXT_HERE</d>", "<none>"},
        {"<d>some TEXT_HERE left</d>", "<none>"},
        {"<d>   </d>", "<none>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(element_text(c.xml, "d", 0), c.text) << c.xml;
}

TEST(RefpageReader, XmlTextKeepsTagsAndEscapes)
{
    // A space follows a closing or empty tag but is not doubled: "more" has one space before it,
    // while the link closed right before the end of the description gains one. Entities are
    // decoded by the parser, so they must be escaped again on the way out.
    struct Case {
        const char *xml, *text;
    } cases[] = {
        {"<description>word <m>inner</m> more</description>",
         "<description>word <m>inner</m> more</description> "},
        {"<description>a &amp; b &lt; c</description>",
         "<description>a &amp; b &lt; c</description> "},
        {"<description>x<br/></description>", "<description>x<br /> </description> "},
        // Attribute values are escaped, so the text stays well formed.
        {"<description><link name=\"a&quot;b&amp;c&lt;\">t</link></description>",
         "<description><link name=\"a&quot;b&amp;c&lt;\">t</link> </description> "},
        {"<description/>", "<none>"},
    };
    for (const Case &c : cases) {
        std::string got = element_text(c.xml, "description", 1);
        EXPECT_EQ(got, c.text) << c.xml;
        if (got != "<none>") {
            t_xmltree_document *doc = xmltree_document_new();
            EXPECT_EQ(xmltree_document_read_frombuffer(doc, got.data(), (long)got.size()), 0)
                << "well formed: " << got;
            object_free(doc);
        }
    }
}

TEST(RefpageReader, MethodsArgumentsAndAttributes)
{
    const char *xml = R"(<oqzobject name="thing">
  <objarglist>
    <objarg name="count" type="OBJARG_TYPE" optional="2"><digest>How many</digest></objarg>
    <objarg name="" type="int"/>
  </objarglist>
  <methodlist>
    <method name="set" inlet="1">
      <arglist>
        <arggroup><arg name="a" type="int"/><arg name="b" type="float" optional="7"/></arggroup>
        <arg name="c" type="symbol"/>
      </arglist>
    </method>
    <method name=""/>
    <method name="empty"><arglist><!-- nothing --></arglist></method>
  </methodlist>
  <attributelist>
    <attribute name="shown" type="float" size="1" get="1" set="1">
      <digest>Shown</digest>
      <attributelist>
        <attribute name="default" value="0.5"/>
        <attribute name="style" value="onoff"/>
        <attribute name="enumvals"><enumlist><enum name="up"><digest>Up</digest></enum>
          <enum name=""/></enumlist></attribute>
      </attributelist>
    </attribute>
    <attribute name="gone" type="int"><attributelist>
      <attribute name="invisible" value="0"/></attributelist></attribute>
    <attribute name="aliased" type="int"><attributelist>
      <attribute name="alias" value="x"/></attributelist></attribute>
    <attribute name="boxy" type="int"><attributelist>
      <attribute name="jboxattr" value="1"/></attributelist></attribute>
  </attributelist>
</oqzobject>)";
    t_dictionary *d = page(xml);
    ASSERT_NE(d, nullptr);
    t_dictionary *objargs = sub(d, "objargs");
    // The entry with an empty name is left out. "count" stays although its type is a placeholder,
    // which reads as "unknown".
    EXPECT_EQ(keys(objargs), (std::vector<std::string>{"count"}));
    t_dictionary *count = sub(objargs, "count");
    EXPECT_EQ(keys(count), (std::vector<std::string>{"fullname", "type", "optional", "digest"}));
    symbol *type = nullptr;
    dictionary_getsym(count, S("type"), &type);
    EXPECT_EQ(type, S("unknown"));
    EXPECT_EQ(num(count, "optional"), 2) << "kept as given";

    t_dictionary *methods = sub(d, "methods");
    EXPECT_EQ(keys(methods), (std::vector<std::string>{"set", "empty"}));
    t_dictionary *args = sub(sub(methods, "set"), "args");
    // Grouping is flattened: a and b from the group and c outside it are numbered in one sequence,
    // and the numbers serve as keys.
    EXPECT_EQ(keys(args), (std::vector<std::string>{"0", "1", "2"}));
    const char *names[] = {"a", "b", "c"};
    // For method arguments "optional" is reduced to 0 or 1: the 7 on b becomes 1 and a missing one
    // becomes 0. The object argument above keeps its 2.
    const long optional[] = {0, 1, 0};
    for (int i = 0; i < 3; i++) {
        t_dictionary *arg = sub(args, std::to_string(i).c_str());
        symbol *n = nullptr;
        dictionary_getsym(arg, S("name"), &n);
        EXPECT_EQ(n, S(names[i]));
        EXPECT_EQ(num(arg, "optional"), optional[i]);
    }
    // An argument list holding only a comment still gives an "args" section, with no entries.
    EXPECT_EQ(dictionary_getentrycount(sub(sub(methods, "empty"), "args")), 0);
    long inlet_count = 0;
    atom *inlet = nullptr;
    ASSERT_EQ(dictionary_getatoms(sub(methods, "set"), S("inlet"), &inlet_count, &inlet), 0);
    ASSERT_EQ(inlet_count, 1);
    EXPECT_EQ(atom_getlong(inlet), 1);

    t_dictionary *attrs = sub(d, "attributes");
    // "gone" is left out although its "invisible" value is 0, so the presence of that entry
    // decides, not its value. "aliased" goes because of its alias, and "boxy" because this page is
    // not for "jbox".
    EXPECT_EQ(keys(attrs), (std::vector<std::string>{"shown"}));
    t_dictionary *shown = sub(attrs, "shown");
    // Entries of the nested attribute list become keys of the attribute itself, and "enumvals"
    // appears as "enums".
    EXPECT_EQ(keys(shown), (std::vector<std::string>{"digest", "type", "size", "get", "set",
                                                     "default", "style", "enums"}));
    EXPECT_EQ(keys(sub(shown, "enums")), (std::vector<std::string>{"up"}));
    object_free(d);

    // The box attributes belong on the page of "jbox" alone.
    d = page(xml, "jbox");
    // Only "boxy" comes back; the invisible and aliased attributes stay out for "jbox" too.
    EXPECT_EQ(keys(sub(d, "attributes")), (std::vector<std::string>{"shown", "boxy"}));
    object_free(d);
}

TEST(RefpageReader, FileNamesOfPages)
{
    // A slash becomes %2F, so the result is one file name without folders. The percent sign is
    // escaped as well, which keeps a page named "%2F" from sharing a file with "/". Dots stay as
    // they are.
    struct Case {
        const char *page, *file;
    } cases[] = {
        {"metro", "metro.kivref.xml"},
        {"/", "%2F.kivref.xml"},
        {"a%b", "a%25b.kivref.xml"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd.kivref.xml"},
    };
    for (const Case &c : cases) {
        char out[64];
        ASSERT_EQ(object_refpage_filename(S(c.page), ".kivref.xml", out, sizeof out), 0);
        EXPECT_STREQ(out, c.file);
    }
    char tiny[8];
    // The name needs 16 characters and a closing zero, 17 bytes against the 8 given, so the call
    // reports failure.
    EXPECT_EQ(object_refpage_filename(S("metro"), ".kivref.xml", tiny, sizeof tiny), -1);
}
