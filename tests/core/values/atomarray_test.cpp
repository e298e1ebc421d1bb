// Atom arrays and string objects: storage kept or replaced by setatoms,
// index bounds, what freeing with and without flag 1 frees, duplicate versus
// clone, appending to an empty array; the string's growth steps, chop,
// bounded copies out, clone capacity, the serialized blob, and making both by
// class name.

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/class.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The object header has to stay the first member: the helpers cast the same address between object
// * and Tracked *.
struct Tracked {
    object ob;
    long id;
};

// Ids in the order their objects were freed. The list outlives a single test, so a test that reads
// it clears it first.
std::vector<long> g_freed;

void tracked_free(Tracked *x) { g_freed.push_back(x->id); }

// Adds 100 to the id, so the log tells copies from originals: the clone of 2 is freed as 102.
Tracked *tracked_clone(Tracked *x)
{
    Tracked *c = (Tracked *)object_clone_generic(&x->ob);
    c->id = x->id + 100;
    return c;
}

// The class is built on the first call and kept in a static, so every tracked object shares it.
// The free function logs the id, and the object_clone method is what gives a cloned array its +100
// ids.
kivclass *tracked_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("atomarray_test.tracked", nullptr, kivtest::as_method(tracked_free),
                                sizeof(Tracked), nullptr, 0);
        class_addmethod(k, kivtest::as_method(tracked_clone), "object_clone", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// The atom holds only a pointer. Somebody still has to free the object, either an array with flag
// 1 or the test itself.
atom tracked_atom(long id)
{
    Tracked *t = (Tracked *)object_alloc(tracked_class());
    t->id = id;
    atom a;
    atom_setobj(&a, t);
    return a;
}

atom long_atom(int64_t v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

}  // namespace

TEST(AtomArray, StorageIndexesAndAppending)
{
    t_atomarray *empty = atomarray_new(0, nullptr);
    // Both outputs start with values the call must overwrite, so 0 and null prove that it wrote
    // them.
    long n = -1;
    atom *av = (atom *)1;
    EXPECT_EQ(atomarray_getatoms(empty, &n, &av), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(av, nullptr);
    atom one = long_atom(7);
    EXPECT_EQ(atomarray_appendatom(empty, &one), 0);
    EXPECT_EQ(atomarray_getsize(empty), 1);
    object_free(empty);

    atom three[3] = {long_atom(1), long_atom(2), long_atom(3)};
    t_atomarray *x = atomarray_new(3, three);
    // Remembered to compare addresses: storing three atoms over three must not move the storage.
    atom *before = x->atoms;
    atom other[3] = {long_atom(4), long_atom(5), long_atom(6)};
    atomarray_setatoms(x, 3, other);
    EXPECT_EQ(x->atoms, before);  // same count: overwritten in place
    atomarray_setatoms(x, 2, three);
    EXPECT_EQ(atomarray_getsize(x), 2);

    atom out;
    // The array now holds 1, 2. Index 2 equals the size and is refused just like -1; index 1 is
    // the last one that works.
    EXPECT_EQ(atomarray_getindex(x, -1, &out), -1);
    EXPECT_EQ(atomarray_getindex(x, 2, &out), -1);
    EXPECT_EQ(atomarray_getindex(x, 1, &out), 0);
    EXPECT_EQ(atom_getlong(&out), 2);

    // Appending its own atoms to itself reads them before the storage moves.
    EXPECT_EQ(atomarray_appendatoms(x, 2, x->atoms), 0);
    ASSERT_EQ(atomarray_getsize(x), 4);
    // After the append the array reads 1 2 1 2.
    EXPECT_EQ(atom_getlong(&x->atoms[3]), 2);

    // Indexes outside 0 to 3 are ignored and remove nothing. Then dropping index 3 leaves 1 2 1,
    // and dropping index 0 leaves 2 1, so the later atoms close the gap.
    atomarray_chuckindex(x, -1);
    atomarray_chuckindex(x, 4);
    EXPECT_EQ(atomarray_getsize(x), 4);
    atomarray_chuckindex(x, 3);
    EXPECT_EQ(atomarray_getsize(x), 3);
    atomarray_chuckindex(x, 0);
    EXPECT_EQ(atom_getlong(&x->atoms[0]), 2);

    // A zero count with a null pointer asks for a new block, which belongs to the caller and is
    // freed below.
    long c = 0;
    atom *copy = nullptr;
    EXPECT_EQ(atomarray_copyatoms(x, &c, &copy), 0);
    EXPECT_EQ(c, 2);
    EXPECT_NE(copy, x->atoms);
    sysmem_freeptr(copy);
    object_free(x);
}

TEST(AtomArray, OwnershipDuplicateAndClone)
{
    g_freed.clear();
    // The long between the two objects checks that freeing with flag 1 passes over atoms that hold
    // no object.
    atom items[3] = {tracked_atom(1), long_atom(5), tracked_atom(2)};
    t_atomarray *owner = atomarray_new(3, items);
    atomarray_flags(owner, 1);

    // A duplicate shares the object pointers but not flag 1. If it kept the flag, freeing it would
    // free objects the owner still holds.
    t_atomarray *dup = atomarray_duplicate(owner);
    EXPECT_EQ(atomarray_getflags(dup), 0);
    EXPECT_EQ(dup->atoms[0].value.obj, owner->atoms[0].value.obj);
    object_free(dup);
    EXPECT_TRUE(g_freed.empty());

    // A clone keeps flag 1 because its objects are its own copies, made through tracked_clone with
    // ids 101 and 102.
    t_atomarray *clone = atomarray_clone(owner);
    EXPECT_EQ(atomarray_getflags(clone), 1);
    EXPECT_NE(clone->atoms[0].value.obj, owner->atoms[0].value.obj);
    EXPECT_EQ(((Tracked *)clone->atoms[2].value.obj)->id, 102);

    // Replacing or clearing never frees; freeing with flag 1 frees the objects.
    atom plain = long_atom(0);
    // Once index 0 is overwritten the array no longer knows object 101, so the pointer is saved
    // here and freed by hand. Freeing the clone then adds only 102 to the log.
    atom keep = clone->atoms[0];
    atomarray_setindex(clone, 0, &plain);
    EXPECT_TRUE(g_freed.empty());
    object_free(keep.value.obj);
    object_free(clone);
    EXPECT_EQ(g_freed, (std::vector<long>{101, 102}));

    g_freed.clear();
    object_free(owner);
    EXPECT_EQ(g_freed, (std::vector<long>{1, 2}));
}

TEST(AtomArray, MadeByClassNameAndSerialized)
{
    atom items[2] = {long_atom(1), long_atom(2)};
    // The class takes its arguments as a count and an atom pointer, and the count travels in a
    // pointer-sized argument.
    t_atomarray *x =
        (t_atomarray *)object_new(gensym("nobox"), gensym("atomarray"), (void *)2, items);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("atomarray"));
    t_handle h = nullptr;
    ASSERT_EQ(atomarray_serializeblob(x, &h), 0);
    EXPECT_STREQ(*h, "[ 1, 2 ]");
    sysmem_freehandle(h);

    // Deserializing replaces the two old atoms instead of adding to them. The inner brackets
    // become an atom array object of their own.
    EXPECT_EQ(atomarray_deserializeblob(x, 0, "[ \"word\", 3.5, [ 1 ] ]"), 0);
    ASSERT_EQ(atomarray_getsize(x), 3);
    EXPECT_EQ(atom_getsym(&x->atoms[0]), gensym("word"));  // strings become symbols
    EXPECT_EQ(atom_getfloat(&x->atoms[1]), 3.5);
    EXPECT_TRUE(atomisatomarray(&x->atoms[2]));
    // x is never given flag 1 here, so the nested array is freed separately, while x can still be
    // read to find it.
    object_free(x->atoms[2].value.obj);
    object_free(x);
}

TEST(StringObject, GrowthChopCopiesAndClone)
{
    t_string *s = string_new("abc");
    // Three characters and the terminator: a new string has no spare room.
    EXPECT_EQ(s->capacity, 4);
    string_append(s, "d");
    // "abcd" needs 5 bytes, and growing leaves 512 more: 5 + 512 = 517.
    EXPECT_EQ(s->capacity, 517);
    EXPECT_STREQ(string_getptr(s), "abcd");
    char *block = s->text;
    // 4 + 100 characters and the terminator make 105 bytes, well under 517.
    string_append(s, std::string(100, 'x').c_str());
    EXPECT_EQ(s->text, block);  // no reallocation below the capacity

    // A shorter text keeps the larger block.
    string_replace(s, "hello");
    EXPECT_EQ(s->capacity, 517);
    char small[3];
    // The size goes in as the room in the buffer, terminator included, so 3 bytes hold "he".
    long size = sizeof small;
    char *into = small;
    EXPECT_EQ(string_getvaluetext(s, &size, &into), 0);
    EXPECT_STREQ(small, "he");
    // With size 0 and a null pointer the call allocates; the size comes back as 6, five letters
    // and the terminator.
    long asize = 0;
    char *alloc = nullptr;
    string_getvaluetext(s, &asize, &alloc);
    EXPECT_STREQ(alloc, "hello");
    EXPECT_EQ(asize, 6);
    sysmem_freeptr(alloc);

    // Reserving gives exactly the 1000 asked for, without the extra 512. The clone takes only what
    // "hello" needs, 6 bytes.
    string_reserve(s, 1000);
    t_string *c = string_clone(s);
    EXPECT_EQ(c->capacity, 6);
    EXPECT_EQ(s->capacity, 1000);
    EXPECT_NE(c->text, s->text);
    object_free(c);

    string_chop(s, 2);
    EXPECT_STREQ(string_getptr(s), "hel");
    // Chopping more characters than are left empties the text.
    string_chop(s, 9);
    EXPECT_STREQ(string_getptr(s), "");

    t_handle h = nullptr;
    ASSERT_EQ(string_serializeblob(s, &h), 0);
    // An empty text still serializes its terminator, hence one byte.
    EXPECT_EQ(sysmem_handlesize(h), 1u);
    EXPECT_EQ((*h)[0], 0);
    sysmem_freehandle(h);
    // The size counts the terminator too: of 4 bytes, 3 are characters, so "def" is left out.
    EXPECT_EQ(string_deserializeblob(s, 4, "abcdef"), 0);
    EXPECT_STREQ(string_getptr(s), "abc");
    object_free(s);
}

TEST(StringObject, WithoutTextAndByClassName)
{
    t_string *s = (t_string *)object_new(gensym("nobox"), gensym("string"), (void *)nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(string_getptr(s), nullptr);
    // Chop and clear must accept a string whose text pointer is null.
    string_chop(s, 1);
    string_clear(s);
    string_append(s, "late");  // a string without text gets a block
    EXPECT_STREQ(string_getptr(s), "late");
    atom words[2];
    atom_setsym(&words[0], gensym("two"));
    atom_setlong(&words[1], 2);
    // The atoms replace the old text, written out with a space between them.
    EXPECT_EQ(string_setvalueof(s, 2, words), 0);
    EXPECT_STREQ(string_getptr(s), "two 2");
    object_free(s);
}

// Storing a container's own contents back into it: the source lives in the
// block that setting or growing replaces, and a block handed over by pointer
// has only the room of its text.
TEST(AtomArray, OwnAtomsStoredBackSurviveTheNewBlock)
{
    std::vector<atom> start;
    for (int i = 0; i < 6; i++)
        start.push_back(long_atom(i));
    t_atomarray *x = atomarray_new(6, start.data());
    // The source begins two atoms inside the block being replaced, so it must be copied before
    // that block goes. 0 to 5 becomes 2 3 4 5.
    ASSERT_EQ(atomarray_setatoms(x, 4, x->atoms + 2), 0);  // shorter: a new block
    ASSERT_EQ(atomarray_getsize(x), 4);
    EXPECT_EQ(x->atoms[0].value.integer, 2);
    EXPECT_EQ(x->atoms[3].value.integer, 5);
    ASSERT_EQ(atomarray_appendatoms(x, 4, x->atoms), 0);  // grows over its own atoms
    ASSERT_EQ(atomarray_getsize(x), 8);
    EXPECT_EQ(x->atoms[4].value.integer, 2);
    EXPECT_EQ(x->atoms[7].value.integer, 5);
    object_free(x);
}

TEST(StringObject, OwnTextStoredBackAndHandedOverBlocks)
{
    t_string *s = string_new("abc");
    string_append(s, s->text);  // grows over its own text
    EXPECT_STREQ(string_getptr(s), "abcabc");
    // Source and destination overlap in one block here: the second half of "abcabc" moves to the
    // front.
    string_replace(s, s->text + 3);
    EXPECT_STREQ(string_getptr(s), "abc");
    EXPECT_EQ(string_setvaluetext(s, s->text + 1), 0);
    EXPECT_STREQ(string_getptr(s), "bc");

    // Allocated with sysmem_newptr because the string takes the block over and frees it with
    // itself.
    char *block = sysmem_newptr(3);
    strcpy(block, "xy");
    string_setptr(s, block);  // the string takes a block of three bytes
    // The capacity must now be that of the three-byte block. If the older, larger figure were
    // kept, these ten characters would be written past its end.
    string_append(s, "0123456789");
    EXPECT_STREQ(string_getptr(s), "xy0123456789");
    object_free(s);
}
