// The help, reference and search entry points externals call with a class
// name. There is no help viewer, reference page or file browser to open
// yet: each works out what it would show and opens it only when the
// component that shows it is registered. Main thread.

#include "kiv/atom.h"
#include "kiv/charset.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

symbol *s_nobox() { return _sym_nobox; }
symbol *s_unibrowser() { return gensym("unibrowser"); }

}  // namespace

KIV_EXPORT void classname_openhelp(const char *classname)
{
    if (!classname || !*classname)
        return;
    // The help name the name table gives, else the class's own name.
    char help[260] = "";
    if (!nametab_helpname(help, gensym(classname)))
        snprintf(help, sizeof help, "%s", classname);
}

KIV_EXPORT void classname_openrefpage(const char *classname) { (void)classname; }

KIV_EXPORT void classname_openquery(const char *classname)
{
    if (!classname || !class_findbyname(s_nobox(), s_unibrowser()))
        return;
    const std::string name = classname;
    std::vector<char> encoded(name.size() * 3 + 1);
    kiv_urlencode(name.c_str(), encoded.data());
    const std::string query = std::string("#search/") + encoded.data();
    // The browser owns itself once it shows the search.
    object_new(s_nobox(), s_unibrowser(), gensym(query.c_str()), nullptr, 0L);
}
