// Class prototypes and the calls kept for older externals: cloning answers,
// the dictionary a dictionary constructor starts from, the dumpout outlet and
// the typed-function setter's failures.

#include "kiv/attr.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

using namespace kivtest;

namespace {

kivclass *plain_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new(unique_name("plain").c_str(), nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

}  // namespace

TEST(Prototype, CloningIsAnsweredByTheObjectCloneMethod)
{
    object *m = method_object_new(as_method(method_true), "ping", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(object_clonable(m), 1);
    EXPECT_EQ(class_clonable(object_class(m)), 1);
    object *x = object_alloc(plain_class());
    EXPECT_EQ(object_clonable(x), 0);
    EXPECT_EQ(class_clonable(nullptr), 0);
    EXPECT_EQ(object_clonable(nullptr), 0);
    method_object_free(x);  // not a method object: left alone
    EXPECT_EQ(object_class(x), plain_class());
    object_free(x);
    method_object_free(m);
}

TEST(Prototype, AClassWithoutOneGivesAnEmptyDictionaryMadeForTheCaller)
{
    t_dictionary *d = class_cloneprototype(plain_class());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(&d->ob);

    char made = 0;
    d = object_dictionary_fromnewargs(nullptr, plain_class(), 0, nullptr, 0, &made);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(made, 1);
    object_free(&d->ob);

    // A dictionary given first is the one used, not one made here.
    t_dictionary *given = dictionary_new();
    atom a;
    atom_setobj(&a, given);
    d = object_dictionary_fromnewargs(nullptr, plain_class(), 1, &a, 0, &made);
    EXPECT_EQ(d, given);
    EXPECT_EQ(made, 0);
    object_free(&given->ob);
    EXPECT_EQ(object_dictionary_fromnewargs(nullptr, nullptr, 0, nullptr, 0, &made), nullptr);
}

TEST(Prototype, DumpoutAndTypedSetterFailuresAreAnswers)
{
    object *x = object_alloc(plain_class());
    EXPECT_EQ(object_obex_dumpout(x, gensym("bang"), 0, nullptr), -1);
    EXPECT_EQ(attr_typedfun_set(x, nullptr, 0, nullptr), -2);
    t_attr *attr = attribute_new("plainattr", gensym("long"), 0, nullptr, nullptr);
    ConsoleCapture console;
    EXPECT_EQ(attr_typedfun_set(x, attr, 0, nullptr), 0);
    EXPECT_TRUE(console.contains("attr_typedfun_set: no method object"));
    object_free(attr);
    object_free(x);
}

TEST(Prototype, OldTimeAndPathNamesAnswerTheCurrentCalls)
{
    EXPECT_GE(serialno(), 1);
    EXPECT_EQ(defvolume(), path_getdefault());
    EXPECT_GE(gettime(), 0);
    EXPECT_EQ(getexttime(), 0);
    mess_free();  // symbols live on
    EXPECT_STREQ(gensym("int")->name, "int");
}
