// Kernel classes behind the patcher frame's toolbar controls and captions.
// "viewzoommenu" is a toolbar item class: made by a toolbar item component
// with (that component, the control definition), it makes the control's
// component on "createcomponent" and keeps it showing the zoom of the
// window's patcher view, following the view as the active window changes.
// "caption" shows a toolbar-style caption bubble beside a screen rectangle
// for kernel code. The other item classes are in toolbaritems_controls.cpp.
// Main thread only.

#include "jpatcherlib/view/frame/PatcherToolbarComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/view/frame/toolbaritems_internal.h"
#include "jpatcherlib/widgets/ToolbarViewZoomMenuComponent.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

namespace {

// ---- "viewzoommenu" ----

struct t_viewzoommenu {
    object ob;
    juce::Component *owner;                   // the toolbar item component; never owned
    void *control;                            // the control definition; never owned
    ToolbarViewZoomMenuComponent *component;  // owned by the item component
    // The patcher view being watched, attached while non-null. The free notification clears it, so
    // nothing later detaches from a view that is gone.
    object *view;
    // The last zoom read from the view. It is kept here because the view is watched before the
    // component exists to show it.
    double zoom;
};

kivclass *g_zoomclass = nullptr;
kivclass *g_captionclass = nullptr;

// Looked up at each use; callers test for null, as the symbol may have no object bound to it.
object *kiv_object() { return _sym_kiv->thing; }

object *owner_view(t_viewzoommenu *x) { return toolbaritem_ownerview(x->owner); }

// Moves the attachment from the old view to the new one and reads the new view's zoom at once.
// Only the stored zoom changes: show_zoom must follow where the component should display it. A
// null view leaves nothing attached.
void watch(t_viewzoommenu *x, object *view)
{
    if (x->view == view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view)
        object_attach_byptr(x, view);
    x->zoom = view ? object_attr_getfloat(view, _sym_zoomfactor) : 1.0;
}

void show_zoom(t_viewzoommenu *x)
{
    // The component is null until "createcomponent" has run, and a notification may come before
    // that.
    if (x->component)
        x->component->setZoom(x->zoom);
}

void *viewzoommenu_new(juce::Component *owner, void *control)
{
    auto *x = (t_viewzoommenu *)object_alloc(g_zoomclass);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->control = control;
    // Needed before watch: for an item without a view, watch compares null with null, returns
    // early and would leave the zoom unset.
    x->zoom = 1.0;
    watch(x, owner_view(x));
    // The second attachment, beside the one to the view, brings the changes of "activewindow" to
    // viewzoommenu_notify.
    if (object *kiv = kiv_object())
        object_attach_byptr(x, kiv);
    return x;
}

// Undoes the attachments made by watch and viewzoommenu_new. The view is null here if it was freed
// first, so no detach is tried on it.
void viewzoommenu_free(t_viewzoommenu *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    if (object *kiv = kiv_object())
        object_detach_byptr(x, kiv);
}

// Hands the component back twice, through out when given and as the result. Its zoom callback
// captures x, so it must not run once x has been freed.
void *viewzoommenu_createcomponent(t_viewzoommenu *x, juce::Component **out)
{
    auto *c = new ToolbarViewZoomMenuComponent(x->owner, x, x->control);
    x->component = c;
    c->setZoom(x->zoom);
    c->showMenu = [](const std::vector<ToolbarViewZoomMenuComponent::Entry> &entries,
                     juce::Rectangle<int> below) {
        juce::PopupMenu menu;
        for (const auto &e : entries)
            menu.addItem(e.id, e.text, true, e.ticked);
        // Runs the menu until it closes and returns the id of the chosen entry, or 0 when it is
        // dismissed.
        return menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea(below));
    };
    // The zoom goes to the view the window names as its associate, which need not be the item's
    // own view. Without a window, target is null and the item's own view is used; without that
    // too, nothing happens.
    c->setZoomFactor = [x](double zoom) {
        object *view = owner_view(x);
        object *window = nullptr;
        if (view)
            object_method(view, _sym_getwind, &window);
        object *target = window ? (object *)object_method(window, _sym_getassoc) : nullptr;
        // The window's own view when the window is owned by something else.
        if (!patcherview_cast(target))
            target = view;
        if (!target)
            return;
        // Watch the target before changing it: a zoomfactor notification counts only when its
        // sender is x->view, so the other order would miss this change.
        watch(x, target);
        patcherview_set_zoomfactor(target, zoom);
    };
    if (out)
        *out = c;
    return c;
}

// Follows two senders: the watched view, for its zoom and its end, and the kiv object, for the
// active window. Only a change that may alter the shown zoom reaches show_zoom at the bottom.
void *viewzoommenu_notify(t_viewzoommenu *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free && sender == x->view) {
        x->view = nullptr;
        return nullptr;
    }
    if (msg != _sym_attr_modified || !data)
        return nullptr;
    symbol *name = (symbol *)object_method((object *)data, _sym_getname);
    if (name == _sym_zoomfactor && sender == x->view) {
        x->zoom = object_attr_getfloat(x->view, _sym_zoomfactor);
    } else if (name == _sym_activewindow && sender == kiv_object() &&
               object_attr_getobj(sender, _sym_activewindow)) {
        // Reached only while some window is active, so the menu keeps its last view when the
        // active window becomes null.
        object *now = owner_view(x);
        if (now == x->view)
            return nullptr;
        watch(x, now);
    } else {
        return nullptr;
    }
    show_zoom(x);
    return nullptr;
}

const class_methodentry kZoomMethods[] = {
    {"createcomponent", as_method(viewzoommenu_createcomponent), ATOM_CANT},
    {"notify", as_method(viewzoommenu_notify), ATOM_CANT},
};

// ---- "caption" ----

struct t_caption {
    object ob;
    ToolbarCaptionContainer *container;  // owned
};

void *caption_new()
{
    auto *x = (t_caption *)object_alloc(g_captionclass);
    if (x)
        x->container = new ToolbarCaptionContainer;
    return x;
}

// The caption is taken down while its container still exists; only then is the container deleted.
void caption_free(t_caption *x)
{
    if (!x->container)
        return;
    x->container->destroyCaption();
    delete x->container;
    x->container = nullptr;
}

// A colour passed by the caller wins; otherwise the named interface colour is used, with fallback
// handed on for the lookup.
juce::Colour colour_or(const t_jrgba *given, const char *name, juce::Colour fallback)
{
    if (given)
        return juce::Colour::fromFloatRGBA((float)given->red, (float)given->green,
                                           (float)given->blue, (float)given->alpha);
    return kivwidgets::namedColour(name, fallback);
}

// rect holds x, y, width and height as four doubles, and fractions are cut off: {100.7, 40, 24,
// 24} gives a target at (100, 40) of 24 by 24. Any caption already up is destroyed first, so one
// container shows one at a time.
void caption_show(t_caption *x, object *owner, double *rect, const char *text,
                  const t_jrgba *textcolour, const t_jrgba *background, long placement, long lines)
{
    if (!x->container || !rect)
        return;
    x->container->destroyCaption();
    const juce::Rectangle<int> target((int)rect[0], (int)rect[1], (int)rect[2], (int)rect[3]);
    juce::Rectangle<int> area = target;
    long n = 0;
    atom *r = nullptr;
    // The area is the owner's window only when the attribute is read without error and has at
    // least four values; otherwise it stays equal to the target.
    if (owner && object_attr_getvalueof(owner, _sym_windowrect, &n, &r) == 0 && n >= 4)
        area = {(int)atom_getfloat(r), (int)atom_getfloat(r + 1), (int)atom_getfloat(r + 2),
                (int)atom_getfloat(r + 3)};
    sysmem_freeptr(r);
    auto *c = new ToolbarCaptionComponent(
        x->container, juce::String::fromUTF8(text ? text : ""), target, (int)placement, area,
        colour_or(textcolour, "toolbar_enabled_off", juce::Colour(0xff333333)),
        colour_or(background, "toolbar_background_active", juce::Colour(0xffd6d6d6)), lines != 0);
    x->container->setCaption(c);
    c->showOrHide(false);
}

void caption_hide(t_caption *x)
{
    if (x->container)
        x->container->destroyCaption();
}

const class_methodentry kCaptionMethods[] = {
    {"show", as_method(caption_show), ATOM_CANT},
    {"hide", as_method(caption_hide), ATOM_CANT},
};

// ---- The drag source of an item dragged out of a toolbar ----

struct t_toolbaritemsource {
    object ob;
    symbol *name;
};

// Registered by the first call of toolbaritem_dragsource, not by toolbaritems_initclasses.
kivclass *g_sourceclass = nullptr;

void toolbaritemsource_getname(t_toolbaritemsource *x, symbol **out)
{
    if (out)
        *out = x->name;
}

}  // namespace

// Renames and returns the same object each time: after a call with name A and one with name B,
// both callers hold one pointer, and its "getname" answers B.
object *toolbaritem_dragsource(symbol *name)
{
    // One for the program: a drag holds one item at a time, and the drag
    // keeps its pointer until the next drag begins.
    static t_toolbaritemsource *source = nullptr;
    if (!g_sourceclass) {
        g_sourceclass = class_new("toolbaritemsource", nullptr, nullptr,
                                  sizeof(t_toolbaritemsource), nullptr, 0);
        class_addmethod(g_sourceclass, as_method(toolbaritemsource_getname), "getname", ATOM_CANT,
                        0);
        class_register(_sym_nobox, g_sourceclass);
    }
    if (!source)
        source = (t_toolbaritemsource *)object_alloc(g_sourceclass);
    if (source)
        source->name = name;
    return source ? &source->ob : nullptr;
}

// Null when owner is null or is not a patcher toolbar item, as the cast then fails.
object *toolbaritem_ownerview(juce::Component *owner)
{
    auto *item = dynamic_cast<PatcherToolbarItemComponent *>(owner);
    return item ? item->getPatcherview() : nullptr;
}

// Walks from item to view to patcher to top patcher and gives null as soon as a step is missing.
object *toolbaritem_toppatcher(juce::Component *owner)
{
    object *view = toolbaritem_ownerview(owner);
    object *patcher = view ? (object *)object_attr_getobj(view, _sym_patcher) : nullptr;
    return patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
}

// May be called again, since a class whose pointer is set is skipped. It must run before an item
// or caption is made, because the constructors allocate from these pointers.
void toolbaritems_initclasses()
{
    toolbaritems_controls_initclasses();
    if (!g_zoomclass) {
        kivclass *c =
            class_new("viewzoommenu", as_method(viewzoommenu_new), as_method(viewzoommenu_free),
                      sizeof(t_viewzoommenu), nullptr, ATOM_CANT, 0);
        class_addmethods(c, kZoomMethods);
        class_register(_sym_nobox, c);
        g_zoomclass = c;
    }
    if (!g_captionclass) {
        kivclass *c = class_new("caption", as_method(caption_new), as_method(caption_free),
                                sizeof(t_caption), nullptr, 0);
        class_addmethods(c, kCaptionMethods);
        class_register(_sym_nobox, c);
        g_captionclass = c;
    }
}
