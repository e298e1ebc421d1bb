// The view's reference command: the selected boxes are asked for their
// documentation; with none selected, the class typed into the box being
// edited; with neither, the introduction. Main thread.

#include "jpatcherlib/view/patcherview.h"

#include "kiv/atom.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <string>

void patcherview_menu_reference(object *view, const char *editedText)
{
    if (!patcherview_cast(view))
        return;
    long n = 0;
    atom *boxes = nullptr;
    object_attr_getvalueof(view, _sym_selectedboxes, &n, &boxes);
    for (long i = 0; boxes && i < n; i++)
        if (object *box = (object *)atom_getobj(boxes + i))
            object_method(box, _sym_reference);
    sysmem_freeptr(boxes);
    if (n > 0)
        return;
    if (editedText) {
        // The class word of what is being typed.
        std::string text = editedText;
        text = text.substr(text.find_first_not_of(' ') == std::string::npos
                               ? text.size()
                               : text.find_first_not_of(' '));
        text = text.substr(0, text.find(' '));
        if (!text.empty())
            classname_openrefpage(text.c_str());
        return;
    }
    if (object *kiv = _sym_kiv->thing)
        object_method(kiv, gensym("docintro"));
}
