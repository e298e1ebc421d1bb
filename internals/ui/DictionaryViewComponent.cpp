// DictionaryViewComponent and its two kinds of rows: LeafItem (a key and its
// value on one row) and BranchItem (a key whose sub-dictionary or list opens
// below it). Rows alternate between the box's stripe colour (row 0) and its
// background colour; the run-only program's rows have fixed colours.
// Message thread.

#include "internals/ui/DictionaryViewComponent.h"
#include "kiv/commonsyms.h"

#include "kiv/atomtext.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <cstdio>

namespace {

// Turns the box's dictionary into tree rows and draws them. regenerateTree deletes the old rows,
// then addDictionaryToItem and addAtomArrayToItem fill the root again, calling each other as deep
// as dictionaries and lists nest. Each row keeps its own text or value, so painting never goes
// back to the dictionary, but colours are read from the box at every paint. The component owns the
// root and the tree view holds only a bare pointer to it, so the root must exist before the tree
// is set up and be detached before it is deleted.
juce::Colour colour_of(const t_jrgba &c)
{
    return juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue, (float)c.alpha);
}

juce::String text_of(long count, const atom *atoms)
{
    long size = 0;
    char *text = nullptr;
    // An empty list or a failed conversion gives an empty string, so a leaf row then shows its key
    // and colon alone.
    if (count < 1 || atom_gettext(count, atoms, &size, &text, 0) != 0 || !text)
        return {};
    juce::String s = juce::String::fromUTF8(text);
    sysmem_freeptr(text);
    return s;
}

// A string object's text, at most 255 characters, as a symbol.
atom string_atom(t_string *s)
{
    char text[256];
    const char *p = string_getptr(s);
    // "%s" must not be given null, so a missing pointer becomes empty text; longer text is cut to
    // fit the buffer.
    snprintf(text, sizeof text, "%s", p ? p : "");
    atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

// The run-only program's box has no colour attributes: its rows are white
// and pale blue-grey in Arial, black on both.
const juce::Font &row_font()
{
    // Both fonts are built on the first call, not at program start, and then shared by all rows.
    static const juce::Font font(13.0f, juce::Font::plain);
    static const juce::Font runonly("Arial", 13.0f, juce::Font::plain);
    return kiv_isrunonly() ? runonly : font;
}

juce::Colour text_colour(t_dictview *box)
{
    return kiv_isrunonly() ? juce::Colours::black : colour_of(box->textcolor);
}

void paint_row_background(juce::Graphics &g, juce::TreeViewItem &item, t_dictview *box)
{
    // The row number counts the rows now open above this one, so the stripes shift when a branch
    // above opens or closes.
    const bool even = item.getRowNumberInTree() % 2 == 0;
    if (kiv_isrunonly())
        g.fillAll(even ? juce::Colours::white : juce::Colour(243, 246, 250));
    else
        g.fillAll(colour_of(even ? box->stripecolor : box->bgcolor));
}

class LeafItem : public juce::TreeViewItem
{
public:
    // Copying the atom copies only a pointer when it holds a list, so the list itself is
    // duplicated: the row may be painted after the dictionary has changed. Callers pass no other
    // kind of object, as one would stay borrowed.
    LeafItem(t_dictview *b, const juce::String &k, const atom &v) : box(b), key(k), value(v)
    {
        if (atom_gettype(&v) == ATOM_OBJ && object_classname(atom_getobj(&v)) == _sym_atomarray)
            atom_setobj(&value, atomarray_duplicate((t_atomarray *)atom_getobj(&v)));
        // JUCE then lets the row paint over its indent without moving the origin: fillAll stripes
        // the full width while the text stays indented.
        setDrawsInLeftMargin(true);
    }
    ~LeafItem() override
    {
        // Frees the duplicate made in the constructor; symbols and numbers own nothing.
        if (ownsArray())
            object_free(atom_getobj(&value));
    }
    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return key + key; }
    // Starts at -1, which JUCE takes as "fill the view"; the measured width replaces it after the
    // first paint.
    int getItemWidth() const override { return width; }
    int getItemHeight() const override { return 20; }
    void paintItem(juce::Graphics &g, int w, int h) override
    {
        paint_row_background(g, *this, box);
        g.setColour(text_colour(box));
        juce::Font plain = row_font();
        juce::String keyText = key + ": ";
        int keyWidth = plain.getStringWidth(keyText);
        g.setFont(plain);
        g.drawText(keyText, 5, 0, w - 5, h, juce::Justification::centredLeft, true);
        juce::Font bold = plain.boldened();
        juce::String valueText = valueString();
        int valueWidth = bold.getStringWidth(valueText);
        g.setFont(bold);
        // The value starts where the key ends: a key text 40 wide puts it at x 45, with w - 45
        // left for it.
        g.drawText(valueText, keyWidth + 5, 0, w - keyWidth - 5, h,
                   juce::Justification::centredLeft, true);
        // Read by the tree at its next layout. A key text 40 wide and a value 60 wide give 110,
        // with 5 spare at either end.
        width = keyWidth + valueWidth + 10;
    }
    void itemClicked(const juce::MouseEvent &) override {}
    void itemDoubleClicked(const juce::MouseEvent &) override {}

private:
    // Must stay the same test as the constructor's, because the destructor frees whatever this
    // accepts.
    bool ownsArray() const
    {
        return atom_gettype(&value) == ATOM_OBJ &&
               object_classname(atom_getobj(&value)) == _sym_atomarray;
    }
    juce::String valueString() const
    {
        if (ownsArray()) {
            auto *a = (t_atomarray *)atom_getobj(&value);
            return text_of((long)a->count, a->atoms);
        }
        return text_of(1, &value);
    }

    // Not owned; used at every paint, so the box must outlive its rows.
    t_dictview *box;
    juce::String key;
    atom value;
    int width = -1;
};

class BranchItem : public juce::TreeViewItem
{
public:
    // A count of 0 means no count in the label: "sizes" with 3 becomes "sizes (3)", while
    // dictionaries and the root keep the bare key.
    BranchItem(t_dictview *b, const juce::String &key, long count = 0)
        : box(b), label(count ? key + " (" + juce::String(count) + ")" : key)
    {
        setDrawsInLeftMargin(true);
        setLinesDrawnForSubItems(false);
    }
    // True even for an empty dictionary, which therefore still gets its triangle.
    bool mightContainSubItems() override { return true; }
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 20; }
    void paintItem(juce::Graphics &g, int w, int h) override
    {
        paint_row_background(g, *this, box);
        g.setColour(text_colour(box));
        g.setFont(row_font());
        g.drawText(label, 5, 0, w - 5, h, juce::Justification::centredLeft, true);
    }
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                              bool) override
    {
        float h = area.getHeight();
        juce::Path p;
        // Points are relative to the button's area until the translation below. At a height of 20
        // the open triangle points down from y 6 to 14, and the closed one points right from y 5.5
        // to 14.5.
        if (isOpen())
            p.addTriangle(9, h / 2 - 4, 13.5f, h / 2 + 4, 18, h / 2 - 4);
        else
            p.addTriangle(10, h / 2 - 4.5f, 17, h / 2, 10, h / 2 + 4.5f);
        g.setColour(kiv_isrunonly() ? juce::Colour(60, 60, 60) : colour_of(box->textcolor));
        g.fillPath(p, juce::AffineTransform::translation(area.getX(), area.getY()));
    }
    // Includes the count, so a list that grows from 3 to 4 elements counts as a different item
    // wherever JUCE compares names.
    juce::String getUniqueName() const override { return label; }

private:
    t_dictview *box;
    juce::String label;
};

}  // namespace

// The root is given b, not the member box, which is declared after root and so is not yet set at
// this point.
DictionaryViewComponent::DictionaryViewComponent(t_dictview *b)
    : root(std::make_unique<BranchItem>(b, "root")), box(b)
{
    showTreeView();
    // The root's row is hidden, so nobody could open it by hand, and its children show only while
    // it is open.
    root->setOpen(true);
    regenerateTree();
}

DictionaryViewComponent::~DictionaryViewComponent()
{
    // The tree must let go of the root first; root itself is deleted after this body, with the
    // other members.
    if (tree)
        tree->setRootItem(nullptr);
    tree.reset();
}

void DictionaryViewComponent::paint(juce::Graphics &g)
{
    // Shows wherever no row is drawn, as the tree's own background is transparent.
    g.fillAll(kiv_isrunonly() ? juce::Colours::white : colour_of(box->bgcolor));
}

void DictionaryViewComponent::resized()
{
    if (tree)
        tree->setBounds(getLocalBounds());
    layOutNow();
}

// The toolkit lays the rows out later, from the message loop; handing it the
// root again lays them out now, so a change or a new size shows in the next
// paint.
void DictionaryViewComponent::layOutNow()
{
    if (!tree || !root)
        return;
    // setRootItem ignores the root it already has, so it is taken away first to force a new
    // layout.
    tree->setRootItem(nullptr);
    tree->setRootItem(root.get());
}

void DictionaryViewComponent::showTreeView()
{
    tree = std::make_unique<juce::TreeView>();
    // Wide enough for the triangles, which reach x 18.
    tree->setIndentSize(24);
    tree->setDefaultOpenness(true);
    tree->setRootItem(root.get());
    tree->setRootItemVisible(false);
    tree->setMultiSelectEnabled(false);
    tree->setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible(tree.get());
    resized();
}

void DictionaryViewComponent::regenerateTree()
{
    // Deletes the rows together with their open or closed state, so the new branches start open by
    // default.
    root->clearSubItems();
    if (box->dict)
        addDictionaryToItem(root.get(), box->dict);
    root->treeHasChanged();
    layOutNow();
    if (juce::Viewport *v = tree ? tree->getViewport() : nullptr)
        v->setViewPosition(0, 0);
}

void DictionaryViewComponent::addDictionaryToItem(juce::TreeViewItem *item, t_dictionary *d)
{
    long count = 0;
    symbol **keys = nullptr;
    // On success the key array is ours until dictionary_freekeys, so the loop skips entries with
    // continue and never returns early.
    if (!d || dictionary_getkeys_ordered(d, &count, &keys) != 0)
        return;
    for (long i = 0; i < count; i++) {
        atom a{};
        if (dictionary_getatom(d, keys[i], &a) != 0)
            continue;
        juce::String key = juce::String::fromUTF8(keys[i]->name);
        // Text read from JSON arrives as string objects: they show as their
        // text, as strings inside lists do.
        if (atom_gettype(&a) == ATOM_OBJ && atom_getobj(&a) &&
            object_classname(atom_getobj(&a)) == _sym_string) {
            item->addSubItem(new LeafItem(box, key, string_atom((t_string *)atom_getobj(&a))));
            continue;
        }
        switch (atom_gettype(&a)) {
        case ATOM_LONG:
        case ATOM_FLOAT:
        case ATOM_SYM:
            item->addSubItem(new LeafItem(box, key, a));
            break;
        case ATOM_OBJ: {
            auto *o = (object *)atom_getobj(&a);
            symbol *cls = o ? object_classname(o) : nullptr;
            if (cls == _sym_dictionary) {
                auto *branch = new BranchItem(box, key);
                // The parent owns the branch from here on, before it is filled.
                item->addSubItem(branch);
                addDictionaryToItem(branch, (t_dictionary *)o);
            } else if (cls == _sym_atomarray) {
                addAtomArrayToItem(item, key, (t_atomarray *)o);
            } else {
                // An object of another class gets a warning and no row here, whereas inside a list
                // it is shown by its class name.
                dictview_warn_unknown(box, cls ? cls->name : "");
            }
            break;
        }
        default:
            break;
        }
    }
    dictionary_freekeys(d, count, keys);
}

void DictionaryViewComponent::addAtomArrayToItem(juce::TreeViewItem *item,
                                                 const juce::String &label, t_atomarray *array)
{
    bool objects = false;
    // Text (a string object, as JSON gives it) counts as a plain value.
    for (int64_t i = 0; i < array->count; i++) {
        const atom *a = array->atoms + i;
        // One object that is not text, or a null object, makes the whole list a branch: 1 2 3
        // stays on one row, but 1 and a dictionary become two rows. An empty list stays a leaf.
        objects = objects || (atom_gettype(a) == ATOM_OBJ &&
                              !(atom_getobj(a) && object_classname(atom_getobj(a)) == _sym_string));
    }
    if (!objects) {
        atom whole;
        // Borrowed only for this call, since LeafItem makes its own duplicate.
        atom_setobj(&whole, array);
        item->addSubItem(new LeafItem(box, label, whole));
        return;
    }
    auto *branch = new BranchItem(box, label, (long)array->count);
    item->addSubItem(branch);
    for (int64_t i = 0; i < array->count; i++) {
        const atom &a = array->atoms[i];
        // Rows are numbered from 1 by position in the list; an element of a type not shown leaves
        // a gap in the numbers and still counts in the label.
        juce::String n(i + 1);
        if (atom_gettype(&a) != ATOM_OBJ) {
            if (atom_gettype(&a) == ATOM_LONG || atom_gettype(&a) == ATOM_FLOAT ||
                atom_gettype(&a) == ATOM_SYM)
                branch->addSubItem(new LeafItem(box, n, a));
            continue;
        }
        auto *o = (object *)atom_getobj(&a);
        symbol *cls = o ? object_classname(o) : nullptr;
        atom shown;
        if (!o) {
            atom_setsym(&shown, gensym("<empty>"));
            branch->addSubItem(new LeafItem(box, n, shown));
        } else if (cls == _sym_dictionary) {
            auto *sub = new BranchItem(box, n);
            branch->addSubItem(sub);
            addDictionaryToItem(sub, (t_dictionary *)o);
        } else if (cls == _sym_atomarray) {
            // A list within a list takes its position as its label and may itself be a leaf or a
            // branch.
            addAtomArrayToItem(branch, n, (t_atomarray *)o);
        } else if (cls == _sym_string) {
            branch->addSubItem(new LeafItem(box, n, string_atom((t_string *)o)));
        } else {
            char text[256];
            snprintf(text, sizeof text, "<%s>", cls ? cls->name : "");
            atom_setsym(&shown, gensym(text));
            branch->addSubItem(new LeafItem(box, n, shown));
        }
    }
}
