// The small boxes the format palette and the colour popup are built from,
// usable in any patcher: "rectbar" (a bar of clickable rectangles),
// "stripey" (a striped background), "clickscreen" (an invisible box that
// hands its clicks to a listener) and "playcircle" (a play button with a
// progress ring). Each set-up registers its class once, in "box".
#pragma once

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

void rectbar_initclass(void);
void stripey_initclass(void);
void clickscreen_initclass(void);
void playcircle_initclass(void);
// Makes the audio browser rows' play circles (previewcircle.cpp); with
// playcircle_initclass.
void previewcircle_register(void);

namespace paletteboxes {

inline void add_attr(kivclass *c, t_attr *a)
{
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

// A change of the attribute repaints the box (which hears its own changes).
inline void repaints(kivclass *c, const char *name)
{
    class_attr_addattr_parse(c, gensym(name), "paint", _sym_long, 0, "1");
}

// A colour attribute of four doubles whose change repaints the box.
inline void add_colour(kivclass *c, const char *name, long offset)
{
    add_attr(c, attr_offset_array_new(name, _sym_float64, 4, 0, nullptr, nullptr, 0, offset));
    repaints(c, name);
    class_attr_addattr_parse(c, gensym(name), "style", _sym_symbol, 0, "rgba");
}

// A box made without a patching rectangle takes the class's size.
inline void default_size(t_jbox *b, t_dictionary *d, double width, double height)
{
    if (!dictionary_hasentry(d, _sym_patching_rect))
        jbox_set_size(&b->b_ob, width, height);
}

}  // namespace paletteboxes
