// What BoxTextEditor.cpp shares with the files its classes' members moved to: the
// helpers both use, one definition for all of them.

#pragma once

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/CompletionComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

namespace BoxTextEditor_shared {

inline bool field_flag(object *tf, const char *name)
{
    return object_attr_getlong(tf, S(name)) != 0;
}

inline void call_if_present(object *box, symbol *name)
{
    if (box && zgetfn(box, name))
        object_method(box, name, box);
}

}  // namespace BoxTextEditor_shared

using BoxTextEditor_shared::call_if_present;
using BoxTextEditor_shared::field_flag;
