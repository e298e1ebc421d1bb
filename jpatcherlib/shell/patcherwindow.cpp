// The owner of a patcher's window: it answers the window's owner messages
// for its patcher (component, title, the edited mark that follows the
// document's edit history, saving, closing) and the Edit menu's commands,
// and shows the patcher through a patcher view of its own, whose patcher
// frame (toolbars, tabs, drawer) is the window's content. "vis" on a
// patcher makes one on first use and brings its window forward; with no
// display ("--headless") nothing opens. Closing the window closes the
// document. Main thread.

#include "core/internal/callcast.h"
#include "kiv/explorer.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/patcherview_services.h"
#include "jpatcherlib/view/popups/calendarwindow.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "jpatcherlib/browser/favoritesave.h"
#include "jpatcherlib/browser/patcherbrowser.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/frame/SidebarDrawerController.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/dependencyviewer.h"
#include "kiv/dictionary.h"
#include "kiv/jed.h"
#include "kiv/jcommand.h"
#include "kiv/jedit.h"
#include "kiv/jpatchline.h"
#include "kiv/translation.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jpatcher_views.h"
#include "kiv/jwind.h"
#include "kiv/project.h"
#include "jpatcherlib/shell/jwind.h"
#include "jpatcherlib/shell/patcherwindow_startup.h"
#include "jpatcherlib/shell/KivConsoleWindow.h"
#include "kiv/patcherwindow.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/fileops.h"
#include "kiv/path.h"
#include "kiv/recent.h"
#include "kiv/registry.h"
#include "kiv/saveastemplate.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" void jwind_init(void);

namespace {

struct t_patcherwindow {
    object ob;
    void *obex;
    object *patcher;
    object *wind;
    object *view;  // owned; its component is the window's content
    symbol *title;
    symbol *filepath;
    symbol *filename;
    char dirty;
    char listwindow;
    char visible;
    char closing;
    double windowrect[4];
};

kivclass *g_class = nullptr;
std::map<object *, t_patcherwindow *> g_windows;  // patcher -> its window's owner
std::set<t_patcherwindow *> g_all;                // every one not yet freed
bool g_newdocument = false;                       // File > New is opening its window
constexpr t_fourcc kDocumentType = FOUR_CHAR_CODE('J', 'S', 'O', 'N');

void *getcomponent(t_patcherwindow *x, juce::Component **out)
{
    juce::Component *c = nullptr;
    if (x->view)
        object_method(x->view, _sym_getcomponent, &c);
    if (out)
        *out = c;
    return nullptr;
}

PatcherComponent *component_of(t_patcherwindow *x)
{
    return x->view ? patcherview_getcomponent(x->view) : nullptr;
}

object *controller_of(t_patcherwindow *x)
{
    return x->patcher ? jpatcher_get_controller(x->patcher) : nullptr;
}

bool view_locked(t_patcherwindow *x)
{
    t_patcherview *v = patcherview_cast(x->view);
    return !v || v->locked;
}

// The commands the view runs itself, on its selection or on the text of
// the box being edited; the menu's "clear" is the view's "clr".
symbol *view_command_name(symbol *s) { return s == _sym_clear ? S("clr") : s; }

// The commands the window hands to its view.
const char *const kViewCommands[] = {"cut",         "copy", "paste",           "clear",
                                     "dup",         "find", "parameterwindow", "dependencies",
                                     "objectsearch"};

void view_command(t_patcherwindow *x, symbol *s, long, atom *)
{
    if (!x->view)
        return;
    atom rv;
    object_method_typed(x->view, view_command_name(s), 0, nullptr, &rv);
}

// A project window's view is owned by its project: the File menu's
// project commands go there, and are disabled in every other window.
const char *const kProjectCommands[] = {"showprojectfolder", "consolidate",        "snapshot",
                                        "showitemdetails",   "projectsearchpaths", "reloadproject"};

object *project_owner(t_patcherwindow *x)
{
    object *owner = x->view ? (object *)object_attr_getobj(x->view, _sym_owner) : nullptr;
    return owner && object_classname_compare(owner, S("project")) ? owner : nullptr;
}

void project_command(t_patcherwindow *x, symbol *s, long argc, atom *argv)
{
    if (object *project = project_owner(x)) {
        atom rv;
        object_handlecommand(project, s, argc, argv, &rv);
    }
}

// A tool window's view is owned by its tool (the dependency viewer): its
// toolbar's commands go there, and are disabled in every other window.
const char *const kToolCommands[] = {"addfiledependency", "addfolderdependency", "removedependency",
                                     "showobjects", "showfoldercontents"};

object *tool_owner(t_patcherwindow *x, symbol *s)
{
    object *owner = x->view ? (object *)object_attr_getobj(x->view, _sym_owner) : nullptr;
    return owner && zgetfn(owner, s) ? owner : nullptr;
}

void tool_command(t_patcherwindow *x, symbol *s, long argc, atom *argv)
{
    if (object *tool = tool_owner(x, s)) {
        atom rv;
        object_handlecommand(tool, s, argc, argv, &rv);
    }
}

// Undo and redo take back or redo the controller's last step; a box open
// for typing closes first, so that what was typed is a step of its own.
void undo_command(t_patcherwindow *x, symbol *s, long, atom *)
{
    object *c = controller_of(x);
    if (!c)
        return;
    if (PatcherComponent *pc = component_of(x))
        pc->endEditBox();
    if (s == _sym_undo && jpatchercontroller_canundo(c))
        jpatchercontroller_undo(c);
    else if (s == S("redo") && jpatchercontroller_canredo(c))
        jpatchercontroller_redo(c);
}

// Select All: all the text of the box being edited, else every box and
// cord of an unlocked view.
void selectall(t_patcherwindow *x, symbol *, long, atom *)
{
    PatcherComponent *pc = component_of(x);
    if (!pc || !x->patcher)
        return;
    if (pc->getCurrentEditBox()) {
        pc->setEditBoxHighlightedRegion(0, -1);
        return;
    }
    if (view_locked(x))
        return;
    std::vector<object *> boxes, lines;
    for (object *b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject(b))
        boxes.push_back(b);
    for (object *l = jpatcher_get_firstline(x->patcher); l; l = jpatchline_get_nextline(l))
        lines.push_back(l);
    pc->setSelectedBoxes(boxes);
    pc->setSelectedLines(lines);
}

// Edit > Lock and Ctrl+E: the view locks or unlocks (the menu's argument,
// the item's id, says nothing here).
void lock(t_patcherwindow *x, symbol *, long, atom *)
{
    if (t_patcherview *v = patcherview_cast(x->view))
        patcherview_setlocked(x->view, !v->locked);
}

// The documentation of the selection, in the window's sidebar drawer.
void sidebarreference(t_patcherwindow *x, symbol *, long, atom *)
{
    if (x->view)
        object_method_typed(x->view, gensym("sidebarreference"), 0, nullptr, nullptr);
}

// The inspector for the selection, in the window's sidebar drawer.
void inspector(t_patcherwindow *x, symbol *, long, atom *)
{
    if (x->view)
        object_method_typed(x->view, _sym_inspector, 0, nullptr, nullptr);
}

// Edit > Format Palette: the palette along the window's view, or away.
void formatpalette(t_patcherwindow *x, symbol *, long, atom *)
{
    if (x->view)
        object_method(x->view, S("formatpalette"));
}

// The browse commands: each opens the browser panel of the category of its
// own name beside the window's view, or closes it when it is open.
const char *const kBrowseCommands[] = {"browser_audio",   "browser_images",    "browser_video",
                                       "browser_snippet", "browsecollections", "browseplenko",
                                       "browsetovel"};

void browse(t_patcherwindow *x, symbol *s, long, atom *)
{
    if (!x->view)
        return;
    object *patcher = patcherview_get_patcher(x->view);
    symbol *space = patcher ? object_attr_getsym(patcher, S("classnamespace")) : nullptr;
    patcherbrowser_toggle(x->view, space ? space : _sym_box, s);
}

// Help > Lessons: the lesson browser in the window's sidebar drawer, whose
// "Lessons" tab makes it the first time and keeps it while the drawer lasts.
void lessonbrowser(t_patcherwindow *x, symbol *, long, atom *)
{
    if (x->view)
        object_method_typed(x->view, S("sidebarlessons"), 0, nullptr, nullptr);
}

// Help > Calendar: the calendar of what was opened, under the window's
// toolbar, as its toolbar button shows it; again, it closes.
void showcalendar(t_patcherwindow *x, symbol *, long, atom *)
{
    if (x->view)
        calendarwindow_toggle(x->view);
}

// File > Save As Template...: the popup under the window's toolbar that saves
// the patcher as a template, or away when it is open.
void saveastemplate(t_patcherwindow *x, symbol *, long, atom *)
{
    if (x->view)
        saveastemplatewindow_toggle(x->view);
}

// The boxes selected in the window's view (the caller frees them).
long selected_boxes(t_patcherwindow *x, atom **boxes)
{
    long n = 0;
    *boxes = nullptr;
    if (!x->view || object_attr_getvalueof(x->view, _sym_selectedboxes, &n, boxes) != 0)
        return 0;
    return n;
}

// Edit > Save as Snippet: the selection is saved as a snippet under the
// name the user gives in the window's snippet strip; its first box names
// the proposal. The strip offers to show the snippet afterwards (count 2).
void savesnippet(t_patcherwindow *x, symbol *s, long, atom *)
{
    atom *boxes = nullptr;
    const long n = selected_boxes(x, &boxes);
    t_patcherview *v = n > 0 ? patcherview_cast(x->view) : nullptr;
    auto *frame = v ? dynamic_cast<PatcherFrameComponent *>(v->frame) : nullptr;
    t_jcommand *command = jcommand_lookup(s);
    if (frame && command)
        object_new(_sym_nobox, S("favoritesave"), x->view, frame, jcommand_getid(command), 2L,
                   boxes);
    if (boxes)
        sysmem_freeptr(boxes);
}

// Window > Object Explorer: the floating explorer, aimed at the middle of
// what the view shows, so that boxes it makes land there.
void objectexplorer(t_patcherwindow *x, symbol *, long, atom *)
{
    if (!x->view)
        return;
    t_rect v{};
    object_method(x->view, _sym_getvisiblecanvasrect, &v);
    explorer_showfloating(x->view, v.x + v.width / 2, v.y + v.height / 2);
}

// The toolbar's object palettes: each drops its popup out of the view's
// button of that command.
const char *const kPaletteCommands[] = {"basicobjects", "uiobjects"};

void palette_command(t_patcherwindow *x, symbol *s, long, atom *)
{
    if (x->view)
        object_method_typed(x->view, s, 0, nullptr, nullptr);
}

// What the Undo and Redo items call the edit controller's steps named by
// key (every key the edit operations and the editors open a step with); a
// step named in words ("Move Box") keeps its name. A key with a detail after
// it ("applyprototype (name)") keeps the detail.
const struct {
    const char *key, *label;
} kStepLabels[] = {
    {"insertobject", "New Object"},
    {"insertobjects", "New Objects"},
    {"insertline", "New Patch Cord"},
    {"insertlines", "New Patch Cords"},
    {"connect", "Connect"},
    {"removeobject", "Delete"},
    {"removeobjects", "Delete"},
    {"removeline", "Delete Patch Cord"},
    {"removelines", "Delete Patch Cords"},
    {"delete", "Delete"},
    {"cut", "Cut"},
    {"paste", "Paste"},
    {"pastereplace", "Paste Replace"},
    {"pasteattr", "Paste Attributes"},
    {"dup", "Duplicate"},
    {"move", "Move"},
    {"moveboxes", "Move"},
    {"movelines", "Move Patch Cords"},
    {"setboxrect", "Resize"},
    {"setattr", "Change Attribute"},
    {"attrchange", "Change Attribute"},
    {"colorchange", "Change Colour"},
    {"changefont", "Change Font"},
    {"stylechange", "Change Style"},
    {"setglobalattr", "Change Attribute"},
    {"patcherattrchange", "Change Patcher Attribute"},
    {"parameterattrchange", "Change Parameter Attribute"},
    {"setdefaults", "Set Defaults"},
    {"applyprototype", "Apply Prototype"},
    {"fixwidth", "Fix Width"},
    {"lineup", "Line Up"},
    {"lineupconnections", "Line Up Connections"},
    {"typing", "Typing"},
    {"replace", "Replace"},
    {"replaceboxeswithfile", "Replace Boxes"},
    {"encapsulate", "Encapsulate"},
    {"bfront", "Bring to Front"},
    {"back", "Send to Back"},
    {"forward", "Bring Forward"},
    {"backward", "Send Backward"},
    {"hide", "Hide on Lock"},
    {"show", "Show on Lock"},
    {"ignoreclick", "Ignore Click"},
    {"respondtoclick", "Respond to Click"},
    {"addtopresentation", "Add to Presentation"},
    {"removefrompresentation", "Remove from Presentation"},
    {"includebg", "Include in Background"},
    {"excludebg", "Exclude from Background"},
};

std::string step_label(const char *step)
{
    const char *detail = std::strstr(step, " (");
    const size_t length = detail ? (size_t)(detail - step) : std::strlen(step);
    for (const auto &l : kStepLabels)
        if (std::strlen(l.key) == length && std::strncmp(step, l.key, length) == 0)
            return std::string(str_tr(l.label)) + (detail ? detail : "");
    return step;
}

// The menu item of an undo step carries its name: "Undo Move Box".
long undo_enabled(t_patcherwindow *x, symbol *s)
{
    object *c = controller_of(x);
    const bool undo = s == _sym_undo;
    const bool can = c && (undo ? jpatchercontroller_canundo(c) : jpatchercontroller_canredo(c));
    const char *step =
        can ? (undo ? jpatchercontroller_topundoname(c) : jpatchercontroller_topredoname(c))
            : nullptr;
    const char *verb = str_tr(undo ? "Undo" : "Redo");
    const std::string text = step && *step ? std::string(verb) + " " + step_label(step) : verb;
    jmenu_command_settext(s, gensym(text.c_str()));
    return can ? 1 : 0;
}

// Whether a command of the window's menus can run now; the view answers
// for its own commands. Lock's tick shows the view's state.
long updatecommand(t_patcherwindow *x, symbol *s, long *)
{
    if (s == _sym_undo || s == S("redo"))
        return undo_enabled(x, s);
    if (s == _sym_lock) {
        jmenu_command_setstate(s, view_locked(x) ? 1 : 0);
        return x->view ? 1 : 0;
    }
    if (s == S("formatpalette")) {
        jmenu_command_setstate(
            s, x->view && object_method(x->view, S("formatpalette_isshown")) ? 1 : 0);
        return x->view ? 1 : 0;
    }
    for (const char *name : kPaletteCommands)
        if (s == S(name))
            return x->view ? 1 : 0;
    // A project window's project is saved where it is, never under a name.
    if (s == _sym_saveas)
        return project_owner(x) ? 0 : 1;
    if (s == S("saveastemplate"))
        return x->view && !project_owner(x) ? 1 : 0;
    if (s == S("objectexplorer") || s == S("lessonbrowser") || s == S("showcalendar"))
        return x->view ? 1 : 0;
    if (s == S("savesnippet")) {
        atom *boxes = nullptr;
        const long n = selected_boxes(x, &boxes);
        if (boxes)
            sysmem_freeptr(boxes);
        return n > 0 ? 1 : 0;
    }
    if (s == S("selectall")) {
        PatcherComponent *pc = component_of(x);
        return pc && (pc->getCurrentEditBox() || !view_locked(x)) ? 1 : 0;
    }
    for (const char *name : kBrowseCommands)
        if (s == S(name)) {
            object *open = x->view ? patcherbrowser_findforview(x->view) : nullptr;
            jmenu_command_setstate(s, open && object_attr_getsym(open, _sym_category) == s);
            return x->view ? 1 : 0;
        }
    for (const char *name : kProjectCommands)
        if (s == S(name))
            return project_owner(x) && object_commandenabled(project_owner(x), s) ? 1 : 0;
    for (const char *name : kViewCommands)
        if (s == S(name))
            return x->view && object_method(x->view, _sym_updatecommand, view_command_name(s)) ? 1
                                                                                               : 0;
    for (const char *name : kToolCommands)
        if (s == S(name))
            return tool_owner(x, s) && object_commandenabled(tool_owner(x, s), s) ? 1 : 0;
    return 1;
}

void free_deferred(t_patcherwindow *x)
{
    if (!g_all.erase(x))
        return;
    object *patcher = x->patcher;
    object_free(x);
    if (patcher)
        object_free(patcher);
}

// The window object that calls this is still on the stack: the window only
// hides now and goes with the document on the next turn of the loop.
void *close(t_patcherwindow *x)
{
    if (x->closing)
        return nullptr;
    x->closing = 1;
    // The window closes through its view's hide path, so that the view's
    // owner hears "patcherview_invis" (the table windows keep their column
    // widths then) and the patcher's closebang objects fire. The view does
    // not own this window, so the window is hidden here after it.
    if (x->view)
        object_method(x->view, _sym_invis);
    // The document keeps where its window stood, for whoever shows it next
    // (its view goes with the window).
    double r[4];
    if (x->wind && x->patcher && object_attr_getdouble_array(x->wind, _sym_rect, 4, r) == 4 &&
        r[2] > 0 && r[3] > 0) {
        t_rect kept = {r[0], r[1], r[2], r[3]};
        jpatcher_set_rect(x->patcher, &kept);
    }
    if (x->wind)
        object_method(x->wind, _sym_invis, nullptr);
    x->visible = 0;
    g_windows.erase(x->patcher);
    juce::MessageManager::callAsync([x] { free_deferred(x); });
    return nullptr;
}

long saveto(t_patcherwindow *x, symbol *name, long folder, long)
{
    if (!x->patcher || !name)
        return -1;
    // The document's own saver writes { "patcher": ... } once, as it was read.
    if (long err = jpatcher_saveto(x->patcher, nullptr, name->name, (short)folder, 0))
        return err;
    char full[KIV_PATH_MAX] = "";
    path_topathname((short)folder, name->name, full);
    x->filepath = gensym(full);
    x->filename = name;
    x->title = name;
    recent_add(name->name, (short)folder, kDocumentType);
    object_attr_setchar(x, _sym_dirty, 0);
    object_attr_touch(x, _sym_title);
    return 0;
}

void *getwind(t_patcherwindow *x, object **out)
{
    if (out)
        *out = x->wind;
    return x->wind;
}

// File > Save and Save As (the menu's argument, the item's id, says
// nothing here).
long save(t_patcherwindow *x, symbol *, long, atom *)
{
    // A project window's document is its project; its patcher is only the
    // window's furniture and is never saved.
    if (object *project = project_owner(x))
        return project_save(project);
    return jwind_save((t_jwind *)x->wind);
}
long saveas(t_patcherwindow *x, symbol *, long, atom *)
{
    return project_owner(x) ? -1 : jwind_saveas((t_jwind *)x->wind);
}

// The save dialog's questions, answered in the place the window gives.
long getdeftype(t_patcherwindow *, t_fourcc *type)
{
    if (!type)
        return -1;
    *type = kDocumentType;
    return 0;
}
long getdefext(t_patcherwindow *, char *ext)
{
    if (!ext)
        return -1;
    std::strcpy(ext, ".kivpat");
    return 0;
}

void *patcherwindow_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != ATOM_OBJ)
        return nullptr;
    auto *x = (t_patcherwindow *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->patcher = argv[0].value.obj;
    auto *p = (jpatcher_record *)x->patcher;
    x->filename = p->filename && *p->filename->name ? p->filename : nullptr;
    x->filepath = _sym_nothing;
    if (x->filename) {
        char full[KIV_PATH_MAX] = "";
        if (path_topathname(p->path, x->filename->name, full) == 0)
            x->filepath = gensym(full);
        // A document opened for editing is one File > Open Recent offers
        // again; the program's own windows made of patchers are not.
        if (!jpatcher_get_noedit(x->patcher))
            recent_add(x->filename->name, p->path, kDocumentType);
    }
    x->title = p->title && *p->title->name ? p->title
               : x->filename               ? x->filename
                                           : jwind_nextuntitled();
    x->dirty = 0;
    x->closing = 0;
    x->listwindow = 1;
    x->visible = 0;
    double r[4] = {0, 0, 640, 480};
    if (p->rect.width > 0 && p->rect.height > 0)
        r[0] = p->rect.x, r[1] = p->rect.y, r[2] = p->rect.width, r[3] = p->rect.height;
    std::copy(r, r + 4, x->windowrect);
    x->view = patcherview_newheadless(x->patcher);
    if (x->view) {
        object_attach_byptr(x, x->view);
        // An editable document (read from a file or made by File > New)
        // that names no toolbar shows the editor's; the program's own
        // windows made of patchers keep theirs.
        symbol *toolbar = object_attr_getsym(x->patcher, _sym_toolbarid);
        if ((!toolbar || !*toolbar->name) && !jpatcher_get_noedit(x->patcher) &&
            (x->filename || g_newdocument))
            object_attr_setsym(x->view, _sym_toolbarid, _sym_patchereditor);
        // The window shows the view in its frame, toolbars and drawer around it.
        patcherview_window_attachframe(x->view, x->windowrect);
    }
    // The window attaches to its owner, which must be registered for that.
    object_register(_sym_nobox, symbol_unique(), x);
    atom a;
    atom_setobj(&a, x);
    x->wind = (object *)object_new_typed(_sym_nobox, _sym_jwind, 1, &a);
    if (t_patcherview *v = patcherview_cast(x->view))
        v->window = x->wind;
    g_all.insert(x);
    // The window's title follows the document's.
    object_attach_byptr_register(x, x->patcher, _sym_nobox);
    return x;
}

void *notify(t_patcherwindow *x, symbol *, symbol *msg, void *sender, void *data)
{
    // A view freed by other means must not be freed again.
    if (sender && sender == x->view && (msg == S("willfree") || msg == _sym_free)) {
        x->view = nullptr;
        return nullptr;
    }
    if (!x->patcher || sender != x->patcher)
        return nullptr;
    // A document freed by other means (a "dispose", say) takes its window
    // with it, which then must not free it a second time. Its own going is
    // told without data; a "free" about one of its boxes or cords is not it.
    if ((msg == S("willfree") || msg == _sym_free) && !data) {
        object_detach_byptr(x, x->patcher);
        g_windows.erase(x->patcher);
        x->patcher = nullptr;
        close(x);
        return nullptr;
    }
    // The edited mark follows the document's edit history: an undo back to
    // the saved state clears it again.
    if (msg == _sym_dirty) {
        const char dirty = jpatcher_get_dirty(x->patcher) ? 1 : 0;
        if (dirty != x->dirty) {
            x->dirty = dirty;
            object_attr_touch(x, _sym_dirty);
        }
        return nullptr;
    }
    if (msg != _sym_attr_modified || !data)
        return nullptr;
    if ((symbol *)object_method((object *)data, _sym_getname) != _sym_title)
        return nullptr;
    symbol *title = ((jpatcher_record *)x->patcher)->title;
    if (!title || !*title->name)
        return nullptr;
    x->title = title;
    object_attr_touch(x, _sym_title);
    return nullptr;
}

void patcherwindow_free(t_patcherwindow *x)
{
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    g_windows.erase(x->patcher);
    g_all.erase(x);
    // The view must not reach the window once it is gone.
    if (t_patcherview *v = patcherview_cast(x->view))
        v->window = nullptr;
    if (x->wind)
        object_free(x->wind);
    if (object *view = x->view) {
        x->view = nullptr;
        object_detach_byptr(x, view);
        object_free(view);
    }
}

// The window words "size" and "windowrect" set these; the window moves.
long rect_set(t_patcherwindow *x, void *, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    for (int i = 0; i < 4; i++)
        x->windowrect[i] = atom_getfloat(argv + i);
    if (x->wind)
        object_attr_setvalueof(x->wind, _sym_rect, 4, argv);
    return 0;
}

long rect_get(t_patcherwindow *x, void *, long *argc, atom **argv)
{
    if (x->wind && object_attr_getvalueof(x->wind, _sym_rect, argc, argv) == 0 && *argc >= 4)
        return 0;
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*argv + i, x->windowrect[i]);
    *argc = 4;
    return 0;
}

void initclass()
{
    if (g_class)
        return;
    kivclass *c =
        class_new("patcherwindow", as_method(patcherwindow_new), as_method(patcherwindow_free),
                  sizeof(t_patcherwindow), nullptr, ATOM_GIMME, 0);
    class_obexoffset_set(c, offsetof(t_patcherwindow, obex));
    class_addmethod(c, as_method(getcomponent), "getcomponent", ATOM_CANT, 0);
    class_addmethod(c, as_method(close), "close", ATOM_CANT, 0);
    class_addmethod(c, as_method(saveto), "saveto", ATOM_CANT, 0);
    class_addmethod(c, as_method(getwind), "getwind", ATOM_CANT, 0);
    class_addmethod(c, as_method(save), "save", ATOM_GIMME, 0);
    class_addmethod(c, as_method(saveas), "saveas", ATOM_GIMME, 0);
    for (const char *edit : kViewCommands)
        class_addmethod(c, as_method(view_command), edit, ATOM_GIMME, 0);
    for (const char *command : kProjectCommands)
        class_addmethod(c, as_method(project_command), command, ATOM_GIMME, 0);
    for (const char *command : kToolCommands)
        class_addmethod(c, as_method(tool_command), command, ATOM_GIMME, 0);
    for (const char *name : kBrowseCommands)
        class_addmethod(c, as_method(browse), name, ATOM_GIMME, 0);
    class_addmethod(c, as_method(objectexplorer), "objectexplorer", ATOM_GIMME, 0);
    for (const char *step : {"undo", "redo"})
        class_addmethod(c, as_method(undo_command), step, ATOM_GIMME, 0);
    class_addmethod(c, as_method(selectall), "selectall", ATOM_GIMME, 0);
    class_addmethod(c, as_method(lock), "lock", ATOM_GIMME, 0);
    class_addmethod(c, as_method(inspector), "inspector", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sidebarreference), "sidebarreference", ATOM_GIMME, 0);
    class_addmethod(c, as_method(formatpalette), "formatpalette", ATOM_GIMME, 0);
    class_addmethod(c, as_method(saveastemplate), "saveastemplate", ATOM_GIMME, 0);
    class_addmethod(c, as_method(lessonbrowser), "lessonbrowser", ATOM_GIMME, 0);
    class_addmethod(c, as_method(showcalendar), "showcalendar", ATOM_GIMME, 0);
    class_addmethod(c, as_method(savesnippet), "savesnippet", ATOM_GIMME, 0);
    for (const char *command : kPaletteCommands)
        class_addmethod(c, as_method(palette_command), command, ATOM_GIMME, 0);
    class_addmethod(c, as_method(updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, as_method(getdeftype), "getdeftype", ATOM_CANT, 0);
    class_addmethod(c, as_method(getdefext), "getdefext", ATOM_CANT, 0);
    class_addmethod(c, as_method(notify), "notify", ATOM_CANT, 0);
    struct Attr {
        const char *name, *type;
        long offset, size;
    };
    const Attr attrs[] = {
        {"patcher", "object", offsetof(t_patcherwindow, patcher), 1},
        {"title", "symbol", offsetof(t_patcherwindow, title), 1},
        {"filepath", "symbol", offsetof(t_patcherwindow, filepath), 1},
        {"filename", "symbol", offsetof(t_patcherwindow, filename), 1},
        {"dirty", "char", offsetof(t_patcherwindow, dirty), 1},
        {"listwindow", "char", offsetof(t_patcherwindow, listwindow), 1},
        {"visible", "char", offsetof(t_patcherwindow, visible), 1},

    };
    for (const char *name : {"rect", "windowrect"})
        class_addattr(c,
                      (object *)attr_offset_array_new(name, _sym_float64, 4, 0, as_method(rect_get),
                                                      as_method(rect_set), 0, 0));
    for (const Attr &a : attrs)
        class_addattr(
            c, (object *)(a.size > 1
                              ? attr_offset_array_new(a.name, S(a.type), a.size, 0, nullptr,
                                                      nullptr, 0, a.offset)
                              : attr_offset_new(a.name, S(a.type), 0, nullptr, nullptr, a.offset)));
    class_register(_sym_nobox, c);
    g_class = c;
    // The snippet save strip names its command and clears its state through these.
    static const favoritesave_commandhooks commands = {
        [](long id) -> symbol * {
            t_jcommand *command = jcommand_fromid(id);
            return command ? jcommand_getmessage(command) : nullptr;
        },
        [](symbol *name, long state) { jmenu_command_setstate(name, state); }};
    favoritesave_setcommandhooks(&commands);
}

void open_window(object *patcher);

// "vis" of a patcher: its window, made on first use, comes forward (unless
// a view of its own already has one), and what waited for it is replayed.
void *jpatcher_vis(object *patcher)
{
    if (jpatcher_getnumwindowviews(patcher) == 0)
        open_window(patcher);
    jpatcher_windows_shown(patcher);
    return nullptr;
}

void open_window(object *patcher)
{
    if (!jwind_canshow())
        return;
    initclass();
    // The window class is registered with the first window, so that a run
    // without a display has no window class at all.
    jwind_init();
    jed_initclass();
    auto found = g_windows.find(patcher);
    t_patcherwindow *x = found == g_windows.end() ? nullptr : found->second;
    bool made = false;
    if (!x) {
        atom a;
        atom_setobj(&a, patcher);
        x = (t_patcherwindow *)object_new_typed(_sym_nobox, S("patcherwindow"), 1, &a);
        if (!x || !x->wind) {
            if (x)
                object_free(x);
            return;
        }
        g_windows[patcher] = x;
        made = true;
    }
    x->visible = 1;
    if (PatcherComponent *pc = x->view ? patcherview_getcomponent(x->view) : nullptr)
        pc->paintShownAreaBeforeShowing();
    object_method(x->wind, _sym_vis);
    // A new window of an editable document (read from a file or made by
    // File > New) opens its drawer on the tab it takes with nothing chosen
    // (the reference page for a help file) when the settings ask for it; the
    // program's own windows made of patchers open as they are.
    if (made && x->view && !jpatcher_get_noedit(patcher) && (x->filename || g_newdocument) &&
        drawercontroller_showsonopen(object_attr_getlong(patcher, S("ishelpfile")) != 0))
        object_method(x->view, S("opendrawerwithpatcherview"), nullptr);
}

// Gives the patcher class its "vis" while no patcher view answers it, and
// "resolveconflicts", which opens the conflicts window of a patcher loaded
// from a collective (a message box sends it through "thispatcher").
void add_patchermethods(kivclass *c)
{
    patcherview_initclass();
    initclass();
    if (!class_mess(c, _sym_vis))
        class_addmethod(c, as_method(jpatcher_vis), "vis", 0);
    if (!class_mess(c, gensym("resolveconflicts")))
        class_addmethod(c, as_method(resolveconflicts_show), "resolveconflicts", 0);
    jpatcher_addwindowmethods(c);
}

}  // namespace

object *patcherwindow_getwind(object *patcher)
{
    auto found = g_windows.find(patcher);
    return found != g_windows.end() && found->second->visible ? found->second->wind : nullptr;
}

void patcherwindow_close(object *patcher)
{
    auto found = g_windows.find(patcher);
    if (found != g_windows.end())
        close(found->second);
}

KIV_BEGIN_C

// The patcher class with the shell's messages, which the patcher library
// adds (patcherwindow_addpatchermethods) as it makes the class, on the first
// patcher or the first lookup of its name.
KIV_EXPORT void patcherwindow_init(void) { jpatcher_initclass(); }

KIV_END_C

void patcherwindow_addpatchermethods(kivclass *c) { add_patchermethods(c); }

void patcherwindow_starttoolkit(void) { patcherview_initjuce(); }

KIV_BEGIN_C

// A new patcher of the document model in a window titled "UntitledN",
// unlocked for editing.
KIV_EXPORT object *patcherwindow_newpatcher(void)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, _sym_locked, 0);
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    if (patcher) {
        g_newdocument = true;
        jpatcher_vis(patcher);
        g_newdocument = false;
    }
    return patcher;
}

// Keeps a document's window out of the Window menu (examples) or back in.
KIV_EXPORT void patcherwindow_setlistwindow(object *patcher, long on)
{
    auto found = g_windows.find(patcher);
    if (found != g_windows.end())
        found->second->listwindow = on ? 1 : 0;
}

// Window > Console, Ctrl+M and the sidebar's Console button: the console
// shows in the sidebar drawer of the active patcher window while that
// drawer is open, else in its own window.
KIV_EXPORT void patcherwindow_showconsole(void)
{
    // The drawer shows the window itself when it cannot hold the console.
    static bool inDrawer = false;
    object *kiv = _sym_kiv->thing;
    auto *w = kiv ? (t_jwind *)object_attr_getobj(kiv, _sym_activewindow) : nullptr;
    auto *x = w && w->active ? (t_patcherwindow *)w->owner : nullptr;
    long width = 0;
    if (!inDrawer && x && g_all.count(x) && x->view)
        object_method(x->view, S("getdrawerwidth"), &width);
    if (width > 0) {
        inDrawer = true;
        object_method(x->view, _sym_kivwindow);
        inDrawer = false;
        return;
    }
    KivConsoleWindow::show();
}

// Closes every patcher window's document at shutdown.
KIV_EXPORT void patcherwindow_freeall(void)
{
    while (!g_all.empty())
        free_deferred(*g_all.begin());
}

KIV_END_C
