// The patcher's error and "dirty" messages as its editor has them: "error"
// and "errorwithlink" post obtrusive errors (jpatcher_windows_errors.cpp)
// from messages; "dirty" marks the document changed. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <string>

namespace {

std::string text_of(long argc, atom *argv)
{
    long size = 0;
    char *text = nullptr;
    if (argc <= 0 || atom_gettext(argc, argv, &size, &text, 0) != 0 || !text)
        return {};
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

void error_msg(object *patcher, symbol *, long argc, atom *argv)
{
    jpatcher_error_obtrusive(patcher, nullptr, text_of(argc, argv).c_str(), nullptr, nullptr,
                             nullptr);
}

void errorwithlink_msg(object *patcher, symbol *, long argc, atom *argv)
{
    if (argc < 1)
        return;
    std::string link = text_of(1, argv + argc - 1);
    jpatcher_error_obtrusive(patcher, nullptr, text_of(argc - 1, argv).c_str(), link.c_str(),
                             nullptr, nullptr);
}

void dirty_msg(object *patcher)
{
    // A saved serial number no state can have: dirty until the next save
    // or "clean".
    if (object *c = jpatcher_get_controller(patcher)) {
        jpatchercontroller_setsavedserialnumber(c, -1);
        jpatcher_updatedirty(patcher);
    }
}

}  // namespace

void jedit_addnotifymethods(kivclass *c)
{
    class_addmethod(c, as_method(error_msg), "error", ATOM_GIMME, 0);
    class_addmethod(c, as_method(errorwithlink_msg), "errorwithlink", ATOM_GIMME, 0);
    class_addmethod(c, as_method(dirty_msg), "dirty", 0);
}
