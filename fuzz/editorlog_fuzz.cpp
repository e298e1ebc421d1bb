// The editor log reader on arbitrary bytes: a log file found in the log
// folder is read and replayed onto a patcher with a box and a cord, then
// every step is undone and redone; whatever the file holds, nothing
// crashes, leaks or reaches outside the patcher.

#include "support/prefs_home.h"

#include "kiv/atom.h"
#include "kiv/dictionary.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jundo.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstdint>
#include <string>

namespace {

const char *kDoc = "{\"boxes\":[{\"box\":{\"kivclass\":\"message\",\"id\":\"obj-1\","
                   "\"patching_rect\":[10.0,10.0,50.0,22.0]}},{\"box\":{\"kivclass\":\"message\","
                   "\"id\":\"obj-2\",\"patching_rect\":[10.0,100.0,50.0,22.0]}}],\"lines\":[]}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &prefs = kiv_fuzz::settings_folder();
    const std::string name = "stack-2026-01-01_00-00-00.log";
    std::string folder = prefs + "KivEditorLogFiles/";
    std::filesystem::create_directories(folder);
    if (!kiv_fuzz::write_input(folder + name, data, size))
        return 0;
    t_dictionary *d = dictionary_fromjson(kDoc);
    object *patcher = jpatcher_new_fromdictionary(d);
    if (d)
        object_free(d);
    if (!patcher)
        return 0;
    object *ctl = jpatcher_get_controller(patcher);
    if (jpatchercontroller_setlogfile(ctl, name.c_str())) {
        jpatchercontroller_setsavedserialnumber(ctl, size % 4);
        jpatchercontroller_recover(ctl);
        for (long i = 0; i < 64 && jpatchercontroller_canundo(ctl); i++)
            jpatchercontroller_undo(ctl);
        for (long i = 0; i < 64 && jpatchercontroller_canredo(ctl); i++)
            jpatchercontroller_redo(ctl);
    }
    // Keep the input for the next run: freeing the patcher deletes its log.
    jpatchercontroller_deletelogfile(ctl, 0);
    object_free(patcher);
    return 0;
}
