// The patcher's errors and file type as its editor shows them: obtrusive
// errors go to the message bar of the nearest window that shows the patcher
// (each text once per patcher) and fall back to the console when there is
// none; "error" and "errorwithlink" post them from messages; "dirty" marks
// the document changed; the document's file type follows its class name
// space. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"

#include "core/objects/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/jpatcher.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Each patcher's listed obtrusive errors (the message bar's records).
std::unordered_map<object *, std::vector<t_dictionary *>> &listed()
{
    static std::unordered_map<object *, std::vector<t_dictionary *>> table;
    return table;
}

// The first visible view of the patcher or, looking up, of a parent.
object *shown_view(jpatcher_record *p, jpatcher_record **owner)
{
    for (; p; p = jpatcher_cast(p->parent)) {
        for (object *v : jpatcher_items(p->views))
            if (v && object_attr_getlong(v, _sym_visible)) {
                *owner = p;
                return v;
            }
    }
    return nullptr;
}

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

KIV_EXPORT void jpatcher_error_obtrusive_owner(object *patcher, object *about, const char *message,
                                               object *owner, long param, const char *linktext,
                                               const char *hyperlink, symbol *dontshowid)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !message)
        return;
    jpatcher_record *shown = nullptr;
    object *view = shown_view(p, &shown);
    if (!view) {
        object_error(about ? about : patcher, "%s", message);
        return;
    }
    std::vector<t_dictionary *> &list = listed()[&shown->ob];
    for (t_dictionary *d : list) {
        const char *m = nullptr;
        if (dictionary_getstring(d, _sym_message, &m) == 0 && m && std::string(m) == message)
            return;
    }
    t_dictionary *d = dictionary_new();
    atom a;
    atom_setobj(&a, about);
    dictionary_appendatom(d, _sym_object, &a);
    if (owner) {
        atom_setobj(&a, owner);
        dictionary_appendatom(d, _sym_owner, &a);
    }
    dictionary_appendlong(d, gensym("param"), param);
    dictionary_appendstring(d, _sym_message, message);
    if (linktext)
        dictionary_appendstring(d, gensym("linktext"), linktext);
    if (hyperlink)
        dictionary_appendstring(d, gensym("hyperlink"), hyperlink);
    if (dontshowid)
        dictionary_appendsym(d, gensym("dontshowid"), dontshowid);
    list.push_back(d);
    jpatcher_notifyviews(&shown->ob, _sym_patchernotify, _sym_obtrusiveerror, &shown->ob);
    object_method(view, _sym_vis);
}

KIV_EXPORT void jpatcher_error_obtrusive(object *patcher, object *about, const char *message,
                                         const char *linktext, const char *hyperlink,
                                         symbol *dontshowid)
{
    jpatcher_error_obtrusive_owner(patcher, about, message, nullptr, 0, linktext, hyperlink,
                                   dontshowid);
}

KIV_EXPORT long jpatcher_getobtrusiveerrorcount(object *patcher)
{
    auto it = listed().find(patcher);
    return it == listed().end() ? 0 : (long)it->second.size();
}

void jedit_forgeterrors(object *patcher)
{
    auto it = listed().find(patcher);
    if (it == listed().end())
        return;
    for (t_dictionary *d : it->second)
        object_free(d);
    listed().erase(it);
}

KIV_EXPORT symbol *jpatcher_getfiletype(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    symbol *ns = p && p->classnamespace ? p->classnamespace : _sym_box;
    if (ns == _sym_box)
        return _sym_JSON;
    // "dsp.morl" gives "mDSP": the fifth character, then the first three in
    // upper case.
    const std::string n = ns->name;
    std::string t;
    t += n.size() > 4 ? n[4] : ' ';
    for (size_t i = 0; i < 3; i++)
        t += i < n.size() ? (char)std::toupper((unsigned char)n[i]) : ' ';
    return gensym(t.c_str());
}

KIV_EXPORT uint32_t jpatcher_filetype(object *patcher)
{
    t_fourcc type = 0;
    fileformat_symtofiletype(jpatcher_getfiletype(patcher), &type);
    return type;
}

void jedit_addnotifymethods(kivclass *c)
{
    class_addmethod(c, as_method(error_msg), "error", ATOM_GIMME, 0);
    class_addmethod(c, as_method(errorwithlink_msg), "errorwithlink", ATOM_GIMME, 0);
    class_addmethod(c, as_method(dirty_msg), "dirty", 0);
}
