// SearchEntry and the "searchentry" box. The box keeps the text and a safe
// pointer to each view's field, which the view's box component owns;
// "setimmediate" puts a text into every field without telling the clients,
// "select" gives the first shown field the keyboard with its text selected.
// Main thread.

#include "jpatcherlib/view/gestures/SearchEntry.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <vector>

namespace {

// Implements a box class whose instances hold one text and show it in a field for each view.
// Typing runs from a field's callback through searchentry_changed, which stores the text and
// notifies clients; setimmediate runs the other way, from the box into the fields, with
// notification turned off. searchentry_initclass has to run before a box can be made, since
// searchentry_new allocates from the class it stores.
struct t_searchentry {
    t_jbox box;
    symbol *text;
    // Look settings a caller may give; the field keeps its toolkit look.
    char deboss, has_history_popup, showmagnifier;
    int64_t indent;
    std::vector<juce::Component::SafePointer<SearchEntry>> *fields;  // owned vector
};

kivclass *g_class = nullptr;

template <class Function> void each_field(t_searchentry *x, Function f)
{
    // A safe pointer reads null once its field is deleted. Such entries stay in the vector and are
    // skipped.
    for (auto &field : *x->fields)
        if (field)
            f(*field);
}

void searchentry_newpatcherview(t_searchentry *x, object *view)
{
    auto field = std::make_unique<SearchEntry>(&x->box.b_ob);
    // The text goes in silently, so opening a view does not look like an edit to the clients.
    field->setText(juce::String::fromUTF8(x->text->name), juce::dontSendNotification);
    field->setVisible(true);
    x->fields->push_back(field.get());
    // A null result means the view has taken the field, so ownership is let go. With no view, or
    // any other result, the unique pointer deletes the field on return and its safe pointer turns
    // null.
    if (view && object_method(view, _sym_setcontainedcomponent, &x->box.b_ob,
                              static_cast<juce::Component *>(field.get())) == nullptr)
        field.release();
}

// A closing view needs no work here, because the safe pointers notice by themselves when a field
// is deleted.
void searchentry_nothing(t_searchentry *, object *) {}

void searchentry_setimmediate(t_searchentry *x, symbol *text)
{
    // A null text becomes _sym_nothing: text must stay non-null, as its name is read without a
    // check.
    x->text = text ? text : _sym_nothing;
    each_field(x, [x](SearchEntry &f) {
        f.setText(juce::String::fromUTF8(x->text->name), juce::dontSendNotification);
    });
}

void searchentry_select(t_searchentry *x)
{
    // A loop of its own instead of each_field, because it has to stop at the first field on
    // screen.
    for (auto &field : *x->fields)
        if (field && field->isShowing()) {
            field->grabKeyboardFocus();
            field->selectAll();
            return;
        }
}

void searchentry_changed(t_searchentry *x, symbol *text)
{
    // Stored before the notification, so a client that answers with setimmediate is not
    // overwritten by this older text.
    x->text = text;
    object_notify(x, _sym_searchtext, text);
}

long searchentry_notify(t_searchentry *x, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *searchentry_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    // The box is built from a dictionary; without one, nothing is allocated.
    if (!d)
        return nullptr;
    auto *x = (t_searchentry *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Text and vector are set before the attributes are processed and the box is made ready, so a
    // message sent from then on finds both usable.
    x->text = _sym_nothing;
    x->fields = new std::vector<juce::Component::SafePointer<SearchEntry>>;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void searchentry_free(t_searchentry *x)
{
    // The vector is deleted after jbox_free, so it still exists while the box is being taken down.
    jbox_free(&x->box);
    delete x->fields;
    x->fields = nullptr;
}

void add_setting(kivclass *c, const char *name, symbol *type, long offset)
{
    t_attr *a = attr_offset_new(name, type, 0, nullptr, nullptr, offset);
    // An attribute that the class refuses still belongs to this function and is freed.
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

}  // namespace

SearchEntry::SearchEntry(object *b) : box(b)
{
    setMultiLine(false);
    setReturnKeyStartsNewLine(false);
    setSelectAllWhenFocused(true);
    onTextChange = [this] {
        // The cast relies on the object header being the first thing in t_jbox, and the t_jbox the
        // first member of t_searchentry.
        searchentry_changed((t_searchentry *)box, gensym(getText().toRawUTF8()));
    };
    onReturnKey = [this] { object_notify(box, gensym("searchentry_enter"), nullptr); };
}

void searchentry_initclass()
{
    // g_class is set last, so a second call does nothing, while a call after a failed class_new
    // tries again.
    if (g_class)
        return;
    kivclass *c = class_new("searchentry", as_method(searchentry_new), as_method(searchentry_free),
                            sizeof(t_searchentry), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    const class_methodentry messages[] = {
        {"notify", as_method(searchentry_notify), ATOM_CANT},
        {"newpatcherview", as_method(searchentry_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(searchentry_nothing), ATOM_CANT},
        {"patcherview_vis", as_method(searchentry_nothing), ATOM_CANT},
        {"patcherview_invis", as_method(searchentry_nothing), ATOM_CANT},
        {"setimmediate", as_method(searchentry_setimmediate), ATOM_CANT},
        {"select", as_method(searchentry_select), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 150. 20.");
    // The type given must match the member at the offset: char for the three flags, long for the
    // 64-bit indent.
    add_setting(c, "deboss", _sym_char, (long)offsetof(t_searchentry, deboss));
    add_setting(c, "has_history_popup", _sym_char,
                (long)offsetof(t_searchentry, has_history_popup));
    add_setting(c, "showmagnifier", _sym_char, (long)offsetof(t_searchentry, showmagnifier));
    add_setting(c, "indent", _sym_long, (long)offsetof(t_searchentry, indent));
    class_register(_sym_box, c);
    g_class = c;
}
