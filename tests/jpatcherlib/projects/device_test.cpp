// The project a device patcher carries: made from the device's name or from
// the document the patcher stored, handed to the patcher, listing the patcher
// itself as its embedded top-level item, and refused for a patcher with no
// device name; where a device finds its files; its type; and a folder
// project exported as a device file.

#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/jdialog.h"
#include "kiv/jpatcher_save.h"
#include "kiv/sysmem.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/filetypes.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/attribute_access.h"
#include "kiv/project.h"
#include "kiv/symbol.h"
#include "support/console_capture.h"
#include "support/temp_tree.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(DeviceProject, TheDevicePatcherCarriesItsProject)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object_obex_storesym(patcher, gensym("##devicename##"), gensym("Echo.akvd"));
    object_obex_storelong(patcher, gensym("##akvd##"), 0);
    t_dictionary *stored = dictionary_new();
    t_dictionary *contents = dictionary_new();
    t_dictionary *code = dictionary_new();
    t_dictionary *script = dictionary_new();
    dictionary_appendsym(script, gensym("kind"), gensym("javascript"));
    dictionary_appenddictionary(code, gensym("delay.js"), (object *)script);
    dictionary_appenddictionary(contents, gensym("code"), (object *)code);
    dictionary_appenddictionary(stored, gensym("contents"), (object *)contents);
    // The cover image travels as base64 text of its picture.
    t_jsurface *cover = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 3, 2);
    ASSERT_NE(cover, nullptr);
    char *text = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_base64(cover, 0, &text, &size);
    jgraphics_surface_destroy(cover);
    ASSERT_TRUE(text && size > 0);
    dictionary_appendstring(stored, gensym("coverimage"), text);
    sysmem_freeptr(text);

    object *project = project_newfrompatcherdictionary(patcher, stored);
    ASSERT_NE(project, nullptr);
    auto *image = (t_jsurface *)object_method(project, gensym("getcoverimage"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(image), 3);
    t_dictionary *saved = project_serialize(project);
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(dictionary_hasentry(saved, gensym("name")));
    const char *again = nullptr;
    EXPECT_EQ(dictionary_getstring(saved, gensym("coverimage"), &again), 0);
    EXPECT_TRUE(again && *again);
    object_free(saved);
    EXPECT_EQ(object_attr_getobj(patcher, gensym("project")), project);
    EXPECT_EQ(project_is_device(project), 1);
    EXPECT_EQ(project_getprojectfolder(project), 0);
    EXPECT_EQ(project_itemname_is_unique(project, "delay.js", nullptr), 0);
    long flags = 0;
    ASSERT_EQ(project_itemname_is_unique(project, "Echo.akvd", &flags), 0);
    EXPECT_EQ(flags & (PROJECT_ITEM_TOPLEVEL | PROJECT_ITEM_EXPLICIT | PROJECT_ITEM_LOCAL),
              PROJECT_ITEM_TOPLEVEL | PROJECT_ITEM_EXPLICIT | PROJECT_ITEM_LOCAL);
    // The device's own item cannot be taken out of its project.
    object_method(project, gensym("deleteitem"), gensym("patchers"), (void *)0);
    EXPECT_EQ(project_itemname_is_unique(project, "Echo.akvd", nullptr), 0);
    object_free(stored);
    object_free(patcher);  // the project goes with it
}

// A device's project folder, when it has one, is "<name> Project" in the
// default devices folder; the default folder itself is no project's folder.
TEST(DeviceProject, ItsFolderIsNamedAfterItInTheDefaultDevicesFolder)
{
    kivtest::TempTree tree;
    char before[KIV_PATH_MAX] = "";
    ASSERT_EQ(project_getdefaultpotentialpath(before, 1), 0);
    tree.dir("Devices");
    project_setdefaultpotentialpath((tree.root / "Devices").string().c_str(), 1);
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    object_obex_storelong(patcher, gensym("##akvd##"), 0);
    object *project = project_newfromdevicepatcher(gensym("Echo.akvd"), patcher);
    ASSERT_NE(project, nullptr);
    char name[KIV_PATH_MAX] = "";
    project_getprojectfoldername(project, name);
    EXPECT_STREQ(name, "Echo Project");
    const short holder = project_get_defaultpath(project);
    ASSERT_NE(holder, 0);
    EXPECT_TRUE(std::filesystem::is_directory(tree.root / "Devices/Kiv for Tarsk Devices"));
    // Only a folder counts.
    tree.file("Devices/Kiv for Tarsk Devices/Echo Project", "not a folder");
    EXPECT_EQ(project_getprojectfolder(project), 0);
    std::filesystem::remove(tree.root / "Devices/Kiv for Tarsk Devices/Echo Project");
    tree.dir("Devices/Kiv for Tarsk Devices/Echo Project");
    EXPECT_EQ(project_getprojectfolder(project),
              tree.id("Devices/Kiv for Tarsk Devices/Echo Project"));
    object_free(patcher);  // the project goes with it

    object *holding = project_new(gensym("Kiv for Tarsk Devices"), holder,
                                  PROJECT_FLAG_NOAUTOOPEN | PROJECT_FLAG_NOSAVE);
    object *projects = project_new(gensym("Projects"), project_get_defaultpath(nullptr),
                                   PROJECT_FLAG_NOAUTOOPEN | PROJECT_FLAG_NOSAVE);
    ASSERT_NE(holding, nullptr);
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(project_getprojectfolder(holding), holder);  // not a device's: any folder
    EXPECT_EQ(project_getprojectfolder(projects), 0);
    object_free(holding);
    object_free(projects);
    project_setdefaultpotentialpath(before, 1);
}

TEST(DeviceProject, APatcherWithoutADeviceNameGetsNone)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    ASSERT_NE(patcher, nullptr);
    t_dictionary *stored = dictionary_new();
    kivtest::ConsoleCapture console;
    EXPECT_EQ(project_newfrompatcherdictionary(patcher, stored), nullptr);
    EXPECT_TRUE(console.contains("device project: device patcher has no name!"));
    object *named = project_newfromdevicepatcher(gensym("Verb"), patcher);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(project_is_device(named), 0);  // no "##akvd##", in no host's device
    object_free(stored);
    object_free(patcher);
}

// A device finds a file in its collective first when it was loaded from
// one, then in its project's folders, then beside its device file.
TEST(DeviceProject, FilesAreFoundInTheCollectiveThenTheProjectThenBesideTheDevice)
{
    kivtest::TempTree tree;
    tree.file("Devices/beside.txt", "beside");
    tree.file("Devices/both.txt", "beside");
    tree.file("Devices/Echo.akvd", "");  // the device file, which its patcher watches
    const t_fourcc text = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
    t_xpcoll *w = nullptr;
    ASSERT_EQ(xpcoll_beginwrite("echo.kvf", tree.id(), &w), 0);
    t_handle h = sysmem_newhandle(6);
    std::memcpy(*h, "frozen", 6);
    xpcoll_addhandle(w, h, "both.txt", text, 0, 0, 0, 1000);
    sysmem_freehandle(h);
    xpcoll_endwrite(w);
    t_xpcoll *coll =
        xpcoll_open("echo.kvf", tree.id(), FOUR_CHAR_CODE('k', 'v', '@', 'c'), 0, 0, nullptr);
    ASSERT_NE(coll, nullptr);
    const short vol = xpcoll_getvol(coll);

    // (An open collective is also on the search path, which every lookup
    // falls back to: a name only the collective has tells nothing.)
    struct Case {
        const char *name;
        bool frozen;
        short where;
    } cases[] = {
        {"both.txt", true, vol},
        {"beside.txt", true, tree.id("Devices")},
        {"both.txt", false, tree.id("Devices")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.frozen ? " (frozen)" : ""));
        object *patcher = jpatcher_new_fromdictionary(nullptr);
        ASSERT_NE(patcher, nullptr);
        jpatcher_filename(patcher, "Echo.akvd", tree.id("Devices"));
        object_obex_storelong(patcher, gensym("##akvd##"), 0);
        if (c.frozen)
            object_attr_setobj(patcher, _sym_collective, (object *)coll);
        object *project = project_newfromdevicepatcher(gensym("Echo.akvd"), patcher);
        ASSERT_NE(project, nullptr);
        t_xpcoll *frozen = nullptr;
        EXPECT_EQ(project_is_frozendevice(project, &frozen), c.frozen ? 1 : 0);
        EXPECT_EQ(frozen, c.frozen ? coll : nullptr);
        char name[KIV_PATH_MAX];
        std::snprintf(name, sizeof name, "%s", c.name);
        short path = 0;
        t_fourcc type = 0;
        long local = 1;
        long found = project_locatefile_flags(project, name, &path, &type, nullptr, 0, &local, 0);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(path, c.where);
        object_free(patcher);
    }
    xpcoll_free(coll);
}

TEST(DeviceProject, TheDeviceTypeIsOneOfThreeCodes)
{
    kivtest::TempTree tree;
    object *project = project_new(gensym("Types"), tree.id(), 0);
    ASSERT_NE(project, nullptr);
    struct Case {
        t_fourcc set, got;
    } cases[] = {
        {FOUR_CHAR_CODE('m', 'm', 'm', 'm'), FOUR_CHAR_CODE('m', 'm', 'm', 'm')},
        {FOUR_CHAR_CODE('i', 'i', 'i', 'i'), FOUR_CHAR_CODE('i', 'i', 'i', 'i')},
        {FOUR_CHAR_CODE('a', 'a', 'a', 'a'), FOUR_CHAR_CODE('a', 'a', 'a', 'a')},
        {FOUR_CHAR_CODE('x', 'y', 'z', 'w'), 0},
    };
    for (const Case &c : cases) {
        object_method(project, gensym("setakvdtype"), (void *)(intptr_t)c.set);
        EXPECT_EQ((t_fourcc)(intptr_t)object_method(project, gensym("getakvdtype")), c.got);
    }
    EXPECT_EQ(object_method(project, gensym("getcoverimage")), nullptr);
    object_free(project);
}

class DeviceExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.file("Song/patchers/main.kivpat", kUsesHelper);
        tree.file("Song/patchers/other.kivpat", kPatcher);
        tree.file("Song/data/notes.txt", "a note");
        tree.file("Samples/helper.kivpat", kPatcher);
        project = project_new(gensym("Song"), tree.id("Song"), 0);
        ASSERT_NE(project, nullptr);
    }
    void TearDown() override
    {
        if (project)
            object_free(project);
    }
    // The command's answer: -1 for a project that cannot be exported.
    long exportakvd() { return (long)object_method(project, gensym("exportakvd_internal")); }
    bool enabled()
    {
        long handled = 0;
        return object_method(project, gensym("updatecommand"), gensym("exportakvd"), &handled);
    }
    static constexpr const char *kPatcher = "{\"patcher\":{\"boxes\":[],\"lines\":[]}}";
    // One box, an abstraction that only the project's search folder holds.
    static constexpr const char *kUsesHelper =
        "{\"patcher\":{\"boxes\":[{\"box\":{\"kivclass\":\"newobj\",\"id\":\"obj-1\","
        "\"text\":\"helper\",\"patching_rect\":[20.0,20.0,60.0,22.0]}}],\"lines\":[]}}";
    kivtest::TempTree tree;
    object *project = nullptr;
};

// Exactly one top-level patcher and a device type, or an error and no file.
TEST_F(DeviceExport, NeedsOneTopLevelPatcherAndADeviceType)
{
    struct Step {
        const char *file;  // added before the export (the first patcher is top-level)
        bool settype;
        bool enabled;
        const char *error;
    } steps[] = {
        {nullptr, false, false, "Project needs to have exactly one top-level patcher."},
        {"main.kivpat", false, true,
         "Please define a Kiv for Tarsk device type in the Project Inspector"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.error);
        if (s.file)
            project_add_file(project, s.file, tree.id("Song/patchers"), -1, nullptr);
        EXPECT_EQ(enabled(), s.enabled);
        kivtest::ConsoleCapture console;
        EXPECT_EQ(exportakvd(), -1);
        EXPECT_TRUE(console.contains(s.error));
    }
    // A second top-level patcher is refused again.
    object_method(project, gensym("setakvdtype"),
                  (void *)(intptr_t)FOUR_CHAR_CODE('a', 'a', 'a', 'a'));
    project_add_file(project, "other.kivpat", tree.id("Song/patchers"), -1, nullptr);
    // Its item menu's fifth entry: "Open on Project Load".
    object_method(project, gensym("contextualmenuresult"), gensym("patchers"), (void *)1,
                  (void *)4);
    EXPECT_FALSE(enabled());
    kivtest::ConsoleCapture console;
    EXPECT_EQ(exportakvd(), -1);
    EXPECT_TRUE(console.contains("Project needs to have exactly one top-level patcher."));
    EXPECT_FALSE(std::filesystem::exists(tree.root / "Song/Song.akvd"));
}

// The device file holds the patcher with the device's project under
// "project": no name, the search folders and the items but the top-level
// patcher.
TEST_F(DeviceExport, WritesADeviceFileCarryingItsProject)
{
    project_add_file(project, "main.kivpat", tree.id("Song/patchers"), -1, nullptr);
    project_add_file(project, "notes.txt", tree.id("Song/data"), -1, nullptr);
    std::string samples = (tree.root / "Samples").string();
    project_searchpath_doadd(project, gensym(samples.c_str()), 0, -1, 1, nullptr);
    object_method(project, gensym("setakvdtype"),
                  (void *)(intptr_t)FOUR_CHAR_CODE('m', 'm', 'm', 'm'));

    // Cancelled: nothing written.
    jdialog_answerprobe(1, nullptr, 0, 0);
    EXPECT_EQ(exportakvd(), 0);
    EXPECT_FALSE(std::filesystem::exists(tree.root / "Echo.akvd"));

    jdialog_answerprobe(0, "Echo.akvd", tree.id(), FOUR_CHAR_CODE('a', 'k', 'v', 'd'));
    EXPECT_EQ(exportakvd(), 0);
    std::ifstream in(tree.root / "Echo.akvd", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("ampf\x04\0\0\0mmmm", 12));
    t_handle h = nullptr;
    ASSERT_EQ(loader_loadakvd_tohandle("Echo.akvd", tree.id(), &h), 0);
    std::string json(*h, (size_t)sysmem_handlesize(h));
    sysmem_freehandle(h);
    t_dictionary *d = dictionary_fromjson(json.c_str());
    ASSERT_NE(d, nullptr);
    t_dictionary *patcher = nullptr, *doc = nullptr, *contents = nullptr, *search = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("patcher"), (object **)&patcher), 0);
    ASSERT_EQ(dictionary_getdictionary(patcher, gensym("project"), (object **)&doc), 0);
    EXPECT_FALSE(dictionary_hasentry(doc, gensym("name")));
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("contents"), (object **)&contents), 0);
    t_dictionary *data = nullptr, *patchers = nullptr;
    EXPECT_EQ(dictionary_getdictionary(contents, gensym("data"), (object **)&data), 0);
    EXPECT_TRUE(data && dictionary_hasentry(data, gensym("notes.txt")));
    EXPECT_FALSE(dictionary_getdictionary(contents, gensym("patchers"), (object **)&patchers) ==
                     0 &&
                 patchers && dictionary_hasentry(patchers, gensym("main.kivpat")));
    ASSERT_EQ(dictionary_getdictionary(doc, gensym("searchpath"), (object **)&search), 0);
    EXPECT_EQ(dictionary_getentrycount(search), 1);
    object_free(d);
}

// What the export wrote opens again as a device with its project: the
// device's own item, the stored items and search folders, found before its
// boxes are made; saved again, the device file still carries the project.
TEST_F(DeviceExport, TheDeviceReopensWithItsProjectAndKeepsItWhenSaved)
{
    project_add_file(project, "main.kivpat", tree.id("Song/patchers"), -1, nullptr);
    project_add_file(project, "notes.txt", tree.id("Song/data"), -1, nullptr);
    std::string samples = (tree.root / "Samples").string();
    project_searchpath_doadd(project, gensym(samples.c_str()), 0, -1, 1, nullptr);
    project_searchpath_rebuild(project);
    object_method(project, gensym("setakvdtype"),
                  (void *)(intptr_t)FOUR_CHAR_CODE('i', 'i', 'i', 'i'));
    jdialog_answerprobe(0, "Echo.akvd", tree.id(), FOUR_CHAR_CODE('a', 'k', 'v', 'd'));
    kivtest::ConsoleCapture console;
    ASSERT_EQ(exportakvd(), 0);
    // The export loads the patcher through the project too.
    EXPECT_TRUE(console.texts().empty()) << console.texts().front();
    object_free(project);
    project = nullptr;

    for (const char *file : {"Echo.akvd", "Again.akvd"}) {
        SCOPED_TRACE(file);
        object *device = fileload(file, tree.id());
        ASSERT_NE(device, nullptr);
        auto *reopened = (object *)object_attr_getobj(device, gensym("project"));
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(project_is_device(reopened), 1);
        EXPECT_EQ((t_fourcc)(intptr_t)object_method(reopened, gensym("getakvdtype")),
                  FOUR_CHAR_CODE('i', 'i', 'i', 'i'));
        long flags = 0;
        ASSERT_EQ(project_itemname_is_unique(reopened, file, &flags), 0);
        EXPECT_TRUE(flags & PROJECT_ITEM_TOPLEVEL);
        EXPECT_EQ(project_itemname_is_unique(reopened, "notes.txt", nullptr), 0);
        // The box found its abstraction through the device's search folder.
        object *box = jpatcher_get_firstobject(device);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(object_classname_compare(jbox_get_object(box), gensym("jpatcher")));
        if (!strcmp(file, "Echo.akvd")) {
            EXPECT_EQ(jpatcher_saveto(device, nullptr, "Again.akvd", tree.id(), 0), 0);
        }
        object_free(device);  // its project goes with it
    }
}

// A device file whose patcher stored no project gets one named after it.
TEST(DeviceProject, ADeviceWithoutAStoredProjectGetsOneNamedAfterIt)
{
    kivtest::TempTree tree;
    const std::string json = "{\"patcher\":{\"boxes\":[],\"lines\":[]}}";
    ASSERT_EQ(loader_saveakvd("Plain.akvd", tree.id(), FOUR_CHAR_CODE('a', 'a', 'a', 'a'),
                              json.data(), (long)json.size()),
              0);
    object *device = fileload("Plain.akvd", tree.id());
    ASSERT_NE(device, nullptr);
    auto *project = (object *)object_attr_getobj(device, gensym("project"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project_is_device(project), 1);
    EXPECT_STREQ(object_attr_getsym(project, gensym("name"))->name, "Plain.akvd");
    EXPECT_EQ(object_attr_getlong(device, gensym("vol")), tree.id());
    object_free(device);
}

}  // namespace
