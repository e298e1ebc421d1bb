// Binary data stored in a dictionary and decoded back, the refusals of the
// decoder, the YAML entry points without a service, printing a dictionary,
// and the object-class atom helpers.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/dictbinary.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Stores bytes in a dictionary, decodes them directly and after a trip through JSON, then feeds
// the decoder arrays it must refuse. The stored form is an array of three atoms: the byte count,
// the type symbol and a string object with the encoded text. The remaining tests cover calls that
// post to the console, with the capture created first so that it sees them, and the getters that
// check an object's class.
TEST(DictBinary, BytesRoundTripThroughTheDictionary)
{
    t_dictionary *d = dictionary_new();
    const unsigned char three[3] = {0x01, 0x80, 0xFF};
    ASSERT_EQ(binarydata_appendtodictionary(three, 3, gensym("preview_image"), gensym("png"), d),
              0);
    const unsigned char ff[1] = {0xFF};
    binarydata_appendtodictionary(ff, 1, gensym("ff"), gensym("raw"), d);

    object *value = nullptr;
    ASSERT_EQ(dictionary_getatomarray(d, gensym("ff"), &value), 0);
    t_atomarray *a = (t_atomarray *)value;
    // The size is asserted before atoms[2] is read, so a shorter array ends the test instead of
    // being indexed past its end.
    ASSERT_EQ(atomarray_getsize(a), 3);
    EXPECT_STREQ(string_getptr((t_string *)a->atoms[2].value.obj), "+C");

    ASSERT_EQ(dictionary_getatomarray(d, gensym("preview_image"), &value), 0);
    a = (t_atomarray *)value;
    // The two lengths fit six bits per character without padding: one byte has 8 bits and rounds
    // up to 2 characters, three bytes have 24 bits and fill 4.
    EXPECT_EQ(strlen(string_getptr((t_string *)a->atoms[2].value.obj)), 4u);
    char *bytes = nullptr;
    long count = 0;
    symbol *type = nullptr;
    ASSERT_EQ(atomarray_decodebinarydata(a, &bytes, &count, &type), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(memcmp(bytes, three, 3), 0);
    EXPECT_EQ(type, gensym("png"));
    // The decoder allocates the bytes and the caller frees them; the second decode below fills the
    // same variable with a new buffer that needs its own free.
    sysmem_freeptr(bytes);

    // Through JSON and back the string arrives as a string and still decodes.
    t_handle h = nullptr;
    dictionary_serializeblob(d, &h);
    t_dictionary *back = dictionary_fromjson(*h);
    sysmem_freehandle(h);
    ASSERT_NE(back, nullptr);
    object *again = nullptr;
    ASSERT_EQ(dictionary_getatomarray(back, gensym("preview_image"), &again), 0);
    ASSERT_EQ(atomarray_decodebinarydata((t_atomarray *)again, &bytes, &count, &type), 0);
    EXPECT_EQ(memcmp(bytes, three, 3), 0);
    sysmem_freeptr(bytes);
    object_free(back);
    object_free(d);
}

TEST(DictBinary, DecoderRefusals)
{
    // Two characters are what one byte needs, as the round trip shows, so the refusal comes from
    // the text and not from its length.
    t_string *bad = string_new("A*");
    atom atoms[3];
    atom_setlong(&atoms[0], 1);
    atom_setsym(&atoms[1], gensym("raw"));
    atom_setobj(&atoms[2], bad);
    t_atomarray *a = atomarray_new(3, atoms);
    // The outputs start as neither null nor zero, so the checks below prove that a refusal resets
    // the pointer and the count. The 1 is just a marker and is not read through.
    char *bytes = (char *)1;
    long count = 9;
    symbol *type = gensym("x");
    EXPECT_EQ(atomarray_decodebinarydata(a, &bytes, &count, &type), -1);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0);
    // A third atom turned into a symbol no longer decodes.
    atom_setsym(&atoms[2], gensym("AB"));
    atomarray_setatoms(a, 3, atoms);
    EXPECT_EQ(atomarray_decodebinarydata(a, &bytes, &count, &type), -1);
    // A count the text cannot fill sizes nothing.
    t_string *shortt = string_new("AB");
    // Claims 1,099,511,627,776 bytes from two characters, which are enough for one.
    atom_setlong(&atoms[0], 1L << 40);
    atom_setobj(&atoms[2], shortt);
    atomarray_setatoms(a, 3, atoms);
    EXPECT_EQ(atomarray_decodebinarydata(a, &bytes, &count, &type), -1);
    // The array does not own the strings put into it, so the test frees them itself, after the
    // array.
    object_free(a);
    object_free(bad);
    object_free(shortt);
}

TEST(DictBinary, YamlWithoutServiceRefuses)
{
    kivtest::ConsoleCapture console;
    t_dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_write_yaml(d, "x.yaml", 0), -1);
    t_dictionary *out = nullptr;
    EXPECT_EQ(dictionary_read_yaml("x.yaml", 0, &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(console.contains("dictionary_write_yaml: no yaml service is installed"));
    EXPECT_TRUE(console.contains("dictionary_read_yaml: no yaml service is installed"));
    object_free(d);
}

TEST(DictBinary, PrintingAndObjectHelpers)
{
    kivtest::ConsoleCapture console;
    t_dictionary *d = dictionary_new();
    // The percent sign shows whether the text gets used as a format: there, the percent and the
    // quote after it would be read as a conversion.
    dictionary_appendsym(d, gensym("p"), gensym("100%"));
    postdictionary(d);
    ASSERT_FALSE(console.texts().empty());
    // A reverse search limited to position 0 is a prefix test, so text after the closing brace is
    // accepted.
    EXPECT_EQ(console.texts().back().rfind("{\n\t\"p\" : \"100%\"\n}", 0), 0u)
        << console.texts().back();

    atom atoms[2];
    atom_setobj(&atoms[0], d);
    atom_setlong(&atoms[1], 4);
    EXPECT_EQ(atom_getobjclass(&atoms[0], gensym("dictionary")), d);
    EXPECT_EQ(atom_getobjclass(&atoms[0], gensym("atomarray")), nullptr);
    EXPECT_EQ(atom_getobjclass(&atoms[1], gensym("dictionary")), nullptr);
    void *out = nullptr;
    EXPECT_EQ(atom_arg_getobjclass(&out, 0, 2, atoms, gensym("dictionary")), 0);
    EXPECT_EQ(out, d);
    // Index 2 is past the end of two atoms, and index 1 holds the long 4 instead of an object;
    // both give -1.
    EXPECT_EQ(atom_arg_getobjclass(&out, 2, 2, atoms, gensym("dictionary")), -1);
    EXPECT_EQ(atom_arg_getobjclass(&out, 1, 2, atoms, gensym("dictionary")), -1);
    atom copy[2];
    atom_copy(2, atoms, copy);
    EXPECT_EQ(atom_getlong(&copy[1]), 4);

    EXPECT_NE(my_object_getmethod(d, gensym("getlong")), nullptr);
    EXPECT_EQ(my_object_getmethod(d, gensym("no_such_message")), nullptr);
    object_free(d);
}
