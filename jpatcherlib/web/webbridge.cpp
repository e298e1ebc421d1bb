// The box side of the script bridge: see webbridge.h. The item texts keep
// the spacing pages parse ("{ \"kind\" : \"file\", ... }" for drags, no
// spaces around the comma and brace for dialogs) but escape the paths as
// JSON strings, so a quote or backslash in a file name cannot break the
// list.

#include "jpatcherlib/web/webbridge.h"

#include "jpatcherlib/web/webtrust.h"
#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictobj.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/jdialog.h"
#include "kiv/jdialog_windows.h"
#include "kiv/method.h"
#include "kiv/pathname.h"
#include "kiv/symbol.h"
#include "kiv/sysabout.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

// The JSON writer supplies the surrounding quotes as well as the escapes, so callers add none.
std::string quoted(const std::string &text)
{
    WebValue v;
    v.type = WebValue::string;
    v.s = text;
    return cefvalue_tojson(v);
}

// A minimum only: surplus arguments are accepted.
bool has(const WebValue &args, size_t count) { return args.items.size() >= count; }

// The index is tested first, so a missing argument is simply of the wrong type.
bool is(const WebValue &args, size_t i, WebValue::Type t)
{
    return i < args.items.size() && args.items[i].type == t;
}

// Sends the list [id, true, value], where the id is the integer the page passed as its first
// argument: a call with 7 is answered by [7, true, ...]. Callers must have checked that the first
// argument exists and is an integer, because it is read here unchecked.
void reply(WebBridgeClient &c, const WebValue &args, WebValue value)
{
    if (!c.send)
        return;
    WebValue message = WebValue::make_list();
    message.items.resize(3);
    message.items[0].type = WebValue::integer;
    message.items[0].i = args.items[0].i;
    message.items[1].type = WebValue::boolean;
    message.items[1].b = true;
    message.items[2] = std::move(value);
    c.send("kiv_v8_callback", message);
}

WebValue text_value(const std::string &s)
{
    WebValue v;
    v.type = WebValue::string;
    v.s = s;
    return v;
}

// Names the page in the refusal messages, with a phrase in place of an empty origin.
std::string origin_of(const WebBridgeClient &c)
{
    const std::string o = web_origin(c.page);
    return o.empty() ? "a page without an address" : o;
}

// Named dictionaries are the patchers' data: only trusted pages, and only
// the names the box allows.
bool may_use_dictionary(const WebBridgeClient &c, const std::string &name, const char *what)
{
    if (!web_page_trusted(c.page, c.allowed)) {
        object_error(c.owner, "refused to %s the dictionary '%s' for %s: not a trusted page", what,
                     name.c_str(), origin_of(c).c_str());
        return false;
    }
    // An empty list sets no limit on names; the trust test above applies either way.
    if (!c.dictionaries.empty() &&
        std::find(c.dictionaries.begin(), c.dictionaries.end(), name) == c.dictionaries.end()) {
        object_error(c.owner, "refused to %s the dictionary '%s' for %s: not an allowed name", what,
                     name.c_str(), origin_of(c).c_str());
        return false;
    }
    return true;
}

// The atoms of the arguments from `start`, passed to `deliver`, then freed.
template <typename F> void with_atoms(const WebValue &args, long start, F deliver)
{
    long count = 0;
    atom *atoms = nullptr;
    cefvalue_list_toatoms_from(args, start, &count, &atoms);
    // With no atoms deliver is not called, but the cleanup below still runs. The array is gone
    // once this function returns, so deliver must not keep the pointer.
    if (count > 0 && atoms)
        deliver(count, atoms);
    // The contents are freed before the array that holds them.
    cefvalue_freeatoms(count, atoms);
    sysmem_freeptr(atoms);
}

// A dialog that fails or gives no list leaves the items empty, and the text is then "[  ]".
// Entries without a usable path are skipped, not reported.
std::string open_dialog_text()
{
    t_linklist *list = nullptr;
    std::vector<std::pair<std::string, std::string>> items;
    if (jdialog_getfilelist(&list, nullptr, 0, 0, 3, "Open") == 0 && list) {
        for (long i = 0, n = linklist_getsize(list); i < n; ++i) {
            auto *item = (t_jdialog_fileitem *)linklist_getindex(list, i);
            char path[KIV_PATH_MAX];
            if (!item || item->path == 0 || path_topathname(item->path, item->name, path) != 0)
                continue;
            const bool folder = item->type == FOUR_CHAR_CODE('f', 'o', 'l', 'd');
            items.emplace_back(folder ? "folder" : "file", path);
        }
    }
    // Outside the test above, so a list handed back along with an error is freed too. The paths
    // have been copied into items by then.
    if (list)
        object_free(list);
    return web_bridge_dialogtext(items);
}

}  // namespace

// One item of kind "file" and path "a.txt" gives [ { "kind" : "file","path" : "a.txt"} ]. No items
// give "[  ]", with two spaces.
std::string web_bridge_dialogtext(const std::vector<std::pair<std::string, std::string>> &items)
{
    std::string text = "[ ";
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + std::string("{ \"kind\" : ") + quoted(items[i].first) +
                ",\"path\" : " + quoted(items[i].second) + "}";
    return text + " ]";
}

// Builds the text that the dragged and dropped file calls hand to the page. An empty path list
// keeps the text of the earlier drag.
void web_bridge_recorddrag(WebBridgeClient &c, const std::vector<std::string> &paths)
{
    if (paths.empty())
        return;
    std::string text = "[ ";
    // Tracks entries written, not the loop position: if the first path is skipped, the second must
    // not begin with a comma.
    bool first = true;
    for (const std::string &native : paths) {
        short folder = 0;
        char name[KIV_PATH_MAX] = "";
        char conformed[KIV_PATH_MAX] = "";
        // The length is tested before the path goes into fixed buffers. A path that cannot be
        // resolved or conformed is left out, and if all are, the text becomes "[  ]".
        if (native.size() >= KIV_PATH_MAX ||
            path_frompathname(native.c_str(), &folder, name) != 0 ||
            path_nameconform(native.c_str(), conformed, PATH_STYLE_DEFAULT, PATH_TYPE_ABSOLUTE) !=
                0)
            continue;
        // An empty name after the split means the path is itself a folder.
        text += (first ? "" : ", ") + std::string("{ \"kind\" : ") +
                quoted(*name ? "file" : "folder") + ", \"path\" : " + quoted(conformed) + " }";
        first = false;
    }
    c.dragged = text + " ]";
}

// Runs one call from the page, chosen by name. The result does not simply mean success: the
// dictionary calls return true even for malformed arguments, while the last two names return false
// even after delivering their message. An unknown name returns false.
bool web_bridge_dispatch(WebBridgeClient &c, const std::string &name, const WebValue &args)
{
    if (name == "kiv_getDict_call") {
        if (!has(args, 2) || !is(args, 0, WebValue::integer) || !is(args, 1, WebValue::string))
            return true;
        // Starts empty and is sent whatever happens next, so a refused or unknown name still
        // answers the page, with an empty dictionary.
        WebValue dict = WebValue::make_dictionary();
        if (may_use_dictionary(c, args.items[1].s, "read")) {
            // The find retains the dictionary, so it stays alive while it is copied; the release
            // below balances that.
            t_dictionary *d = dictobj_findregistered_retain(gensym(args.items[1].s.c_str()));
            if (d) {
                cefvalue_dictionary_todict(d, dict);
                dictobj_release(d);
            }
        }
        reply(c, args, std::move(dict));
        return true;
    }
    if (name == "kiv_setDict_call") {
        if (!has(args, 2) || !is(args, 0, WebValue::string) || !is(args, 1, WebValue::dictionary))
            return true;
        // This call carries no id, so nothing is sent back; a refusal shows only as an error on
        // the box.
        if (!may_use_dictionary(c, args.items[0].s, "write"))
            return true;
        // Only a dictionary already registered is written; an unknown name creates none.
        t_dictionary *d = dictobj_findregistered_retain(gensym(args.items[0].s.c_str()));
        if (d) {
            cefvalue_dict_todictionary(args.items[1], d);
            dictobj_release(d);
        }
        return true;
    }
    // All arguments become the atoms of one "v8_outlet" message to the box.
    if (name == "kiv_outlet_call") {
        if (has(args, 1) && c.owner)
            with_atoms(args, 0, [&](long count, atom *atoms) {
                object_method(c.owner, gensym("v8_outlet"), (void *)count, atoms);
            });
        return has(args, 1);
    }
    if (name == "kiv_bindInlet_call") {
        if (has(args, 2) && is(args, 0, WebValue::integer) && is(args, 1, WebValue::string) &&
            c.owner)
            object_method(c.owner, gensym("bindinlet"), (void *)(long)args.items[0].i,
                          gensym(args.items[1].s.c_str()));
        return has(args, 2);
    }
    if (name == "kiv_getKivVersion_call") {
        // Without an integer id there is nothing to address a reply to, so none is sent.
        if (!has(args, 1) || !is(args, 0, WebValue::integer))
            return has(args, 1);
        char version[512] = "";
        sysabout_getversion(version, sizeof version);
        reply(c, args, text_value(version));
        return true;
    }
    if (name == "kiv_getDraggedFiles_call" || name == "kiv_getDroppedFiles_call") {
        if (args.items.size() != 1 || !is(args, 0, WebValue::integer))
            return false;
        // Copied first, because the dropped call clears the stored text before replying. The
        // dragged call leaves it, so a page can ask repeatedly during a drag, but a second dropped
        // call gets an empty text.
        const std::string text = c.dragged;
        if (name == "kiv_getDroppedFiles_call")
            c.dragged.clear();
        reply(c, args, text_value(text));
        return true;
    }
    if (name == "kiv_openFileDialog_call" || name == "kiv_openFolderDialog_call") {
        if (!has(args, 1) || !is(args, 0, WebValue::integer))
            return has(args, 1);
        // Tested before any dialog opens. A refused page still gets its reply, in the same form as
        // an empty choice, so its callback is not left waiting.
        if (!web_page_trusted(c.page, c.allowed)) {
            object_error(c.owner, "refused to open a file dialog for %s: not a trusted page",
                         origin_of(c).c_str());
            reply(c, args, text_value("[  ]"));
            return true;
        }
        reply(c, args, text_value(open_dialog_text()));
        return true;
    }
    if (name == "kiv_v8_message_return_value" || name == "kiv_send_call") {
        const bool retval = name == "kiv_v8_message_return_value";
        if (!has(args, retval ? 2 : 1) || (retval && !is(args, 0, WebValue::integer)) || !c.owner)
            return false;
        // The message goes to the object in the box's owner attribute, not to the box itself.
        object *target = (object *)object_attr_getobj(c.owner, _sym_owner);
        if (!target)
            return false;
        // A return value carries its id in front, which is passed separately: [5, "a", 2] sends
        // "retval" with 5 and two atoms. A plain send passes all its arguments, from index 0.
        with_atoms(args, retval ? 1 : 0, [&](long count, atom *atoms) {
            if (retval)
                object_method(target, gensym("retval"), (void *)(long)args.items[0].i,
                              (void *)count, atoms);
            else
                object_method(target, _sym_send, (void *)count, atoms);
        });
        return false;
    }
    return false;
}
