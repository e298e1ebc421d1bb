// The run-only patcher component's and view's preferences: each starts at
// its first value, takes a well-formed value and refuses a malformed one;
// the object palette's rectangle is the palette's own while it exists and
// the last one known after it goes.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/runedit.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "support/atoms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using kivtest::Fs;

namespace {

std::string text(long n, const atom *av)
{
    std::string out;
    for (long i = 0; i < n; i++) {
        char one[32];
        if (av[i].type == ATOM_LONG)
            snprintf(one, sizeof one, "%lld", (long long)atom_getlong(av + i));
        else
            snprintf(one, sizeof one, "%g", atom_getfloat(av + i));
        out += (i ? " " : "") + std::string(one);
    }
    return out;
}

std::string pref(const char *name)
{
    long n = 0;
    atom *av = nullptr;
    std::string out = preferences_getatoms(name, &n, &av) == 0 ? text(n, av) : "none";
    if (av)
        sysmem_freeptr(av);
    return out;
}

// A stand-in for the object palette: it answers its rectangle.
struct t_fakepalette {
    object ob;
    t_rect rect;
};

void fakepalette_getrect(t_fakepalette *x, t_rect *r) { *r = x->rect; }

kivclass *fakepalette_class()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("kivtest.fakepalette", nullptr, nullptr, sizeof(t_fakepalette), nullptr, 0);
        class_addmethod(c, (method)(void (*)())fakepalette_getrect, "getrect", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

}  // namespace

TEST(RunOnlyEditorPreferences, StartAtTheirFirstValuesAndRefuseMalformedOnes)
{
    runedit_definepreferences();
    runedit_definepreferences();  // once is enough; a second call adds nothing
    struct Case {
        const char *name, *first;
        std::vector<atom> value;
        const char *after;
    } cases[] = {
        {"box_inactiveselectioncolor", "0.83 0.83 0.83 0.5", Fs({0.1, 0.2, 0.3, 0.4}),
         "0.1 0.2 0.3 0.4"},
        {"box_activeselectioncolor", "0.53 0.81 0.92 0.5", Fs({1, 0}), "0.53 0.81 0.92 0.5"},
        {"assistance_bgcolor", "0 0 0 0.55", Fs({0.5, 0.5, 0.5}), "0.5 0.5 0.5 1"},
        {"assistance_textcolor", "1 1 1 1", Fs({}), "1 1 1 1"},
        {"patcher_boxfadetime", "200", Fs({350.7}), "350"},
    };
    for (Case &c : cases) {
        EXPECT_EQ(pref(c.name), c.first) << c.name;
        preferences_setatoms(c.name, (long)c.value.size(), c.value.data());
        EXPECT_EQ(pref(c.name), c.after) << c.name;
    }
}

TEST(RunOnlyEditorPreferences, ThePaletteRectangleIsThePalettesWhileItExists)
{
    runedit_definepreferences();
    symbol *binding = gensym("__objectpalette__");
    ASSERT_EQ(binding->thing, nullptr);
    EXPECT_EQ(pref("objectpalette_rect"), "0 0 0 0");  // nothing known yet
    std::vector<atom> stored = Fs({10, 20, 300, 400});
    preferences_setatoms("objectpalette_rect", 4, stored.data());
    EXPECT_EQ(pref("objectpalette_rect"), "10 20 300 400");

    auto *palette = (t_fakepalette *)object_alloc(fakepalette_class());
    palette->rect = {5, 6, 70, 80};
    binding->thing = &palette->ob;
    EXPECT_EQ(pref("objectpalette_rect"), "5 6 70 80");
    binding->thing = nullptr;
    object_free(palette);
    EXPECT_EQ(pref("objectpalette_rect"), "5 6 70 80");  // remembered after it goes

    std::vector<atom> words(4);
    atom_setsym(&words[0], gensym("wide"));
    preferences_setatoms("objectpalette_rect", 4, words.data());
    EXPECT_EQ(pref("objectpalette_rect"), "5 6 70 80");
}
