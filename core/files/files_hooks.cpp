// The file layer's entries in the kernel's hook table, for the object layer
// below it: the file object and XML document classes at the object layer's
// start-up, and the loading of a class from its external. Filled when
// libkiv.so loads.

#include "core/internal/layerhooks.h"
#include "core/files/obfile.h"
#include "kiv/classreg.h"
#include "kiv/loader.h"
#include "kiv/xmltree.h"

namespace {

[[maybe_unused]] const bool g_hooks_registered = [] {
    g_layer_hooks.obfile_initclass = obfile_initclass;
    g_layer_hooks.xmltree_init = xmltree_init;
    g_layer_hooks.class_load = class_load;
    return true;
}();

}  // namespace
