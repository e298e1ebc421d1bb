// The window object's save dialog and rectangle (the test runs itself again
// under Xvfb). Save As asks its owner for the default type, the list of types
// and the default extension, each with a place for the answer, offers those
// types, proposes the owner's name with the extension added when its suffix
// is none of theirs, and sends the chosen file to the owner. "getrect" says
// whether it answered.

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jdialog.h"
#include "kiv/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include "jpatcherlib/display_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

extern "C" void jwind_init(void);

namespace {

const t_fourcc kText = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
const t_fourcc kJson = FOUR_CHAR_CODE('J', 'S', 'O', 'N');

// An owner that answers the dialog's questions only where it is given a place.
struct SaveOwner {
    object ob;
    symbol *filename;
    std::string *saved;
};

long owner_getdeftype(SaveOwner *, t_fourcc *type)
{
    if (!type)
        return -1;
    *type = kText;
    return 0;
}

long owner_gettypelist(SaveOwner *, short *count, t_fourcc **list)
{
    if (!count || !list)
        return -1;
    *list = (t_fourcc *)sysmem_newptr(2 * sizeof(t_fourcc));
    (*list)[0] = kText;
    (*list)[1] = kJson;
    *count = 2;
    return 0;
}

long owner_getdefext(SaveOwner *, char *ext)
{
    if (!ext)
        return -1;
    std::strcpy(ext, ".txt");
    return 0;
}

long owner_saveto(SaveOwner *x, symbol *name, short, long)
{
    *x->saved = name->name;
    return 0;
}

kivclass *owner_class()
{
    static kivclass *c = nullptr;
    if (c)
        return c;
    c = class_new("kivtest.saveowner", nullptr, nullptr, sizeof(SaveOwner), nullptr, 0);
    class_addmethod(c, kivtest::as_method(owner_getdeftype), "getdeftype", ATOM_CANT, 0);
    class_addmethod(c, kivtest::as_method(owner_gettypelist), "gettypelist", ATOM_CANT, 0);
    class_addmethod(c, kivtest::as_method(owner_getdefext), "getdefext", ATOM_CANT, 0);
    class_addmethod(c, kivtest::as_method(owner_saveto), "saveto", ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_new("filename", gensym("symbol"), 0, nullptr, nullptr,
                                               offsetof(SaveOwner, filename)));
    class_register(gensym("nobox"), c);
    return c;
}

// What the panel was shown.
struct Shown {
    std::string suggested;
    std::vector<t_fourcc> types;
};
Shown g_shown;

long record_panel(void *, const t_jdialog_request *request, char *name, short *path, t_fourcc *type)
{
    g_shown.suggested = request->suggested ? request->suggested : "";
    g_shown.types.assign(request->types, request->types + request->count);
    std::strcpy(name, "chosen.txt");
    if (path)
        *path = 0;
    if (type)
        *type = kText;
    return 0;
}

TEST(WindowSaveAs, AsksTheOwnerWithPlacesForTheAnswersAndOffersItsTypes)
{
    if (!kivtest::with_display())
        return;
    kivapplication_init();
    jwind_init();
    owner_class();
    struct Case {
        const char *filename;
        const char *proposed;
    } cases[] = {
        {"notes", "notes.txt"},
        {"notes.txt", "notes.txt"},
        {"data.kivpat", "data.kivpat"},
        {"", "Untitled.txt"},
    };
    jdialog_setpanel(record_panel, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filename);
        auto *owner = (SaveOwner *)object_alloc(owner_class());
        std::string saved;
        owner->saved = &saved;
        owner->filename = gensym(c.filename);
        atom a;
        atom_setobj(&a, &owner->ob);
        auto *wind = (t_jwind *)object_new_typed(gensym("nobox"), gensym("jwind"), 1, &a);
        ASSERT_NE(wind, nullptr);
        g_shown = {};
        EXPECT_EQ(jwind_saveas(wind), 0);
        EXPECT_EQ(g_shown.suggested, c.proposed);
        EXPECT_EQ(g_shown.types, (std::vector<t_fourcc>{kText, kJson}));
        EXPECT_EQ(saved, "chosen.txt");

        double r[4] = {-1, -1, -1, -1};
        EXPECT_NE((long)(intptr_t)object_method(wind, gensym("getrect"), r), 0);
        EXPECT_GT(r[2], 0);
        object_free(wind);
        object_free(&owner->ob);
    }
    jdialog_setpanel(nullptr, nullptr);
    kivapplication_free();
}

}  // namespace
