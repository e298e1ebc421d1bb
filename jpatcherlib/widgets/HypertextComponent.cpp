// HypertextComponent: the spacing rule between runs, the word layout with
// justification, the viewport's width and scroll bar, and link hit tests.
// Message thread.

#include "jpatcherlib/widgets/HypertextComponent.h"

namespace {

// Turns runs of text into positioned words and maps the mouse back to links. A run goes through
// verifyText, which settles the spacing against the last character kept, then addTokens cuts it
// up, and relayout gives the tokens their bounds. Those bounds leave out the border, so painting
// adds it and hit tests subtract it. Links are ranges of token indexes, so tokens may be appended
// or cleared together with the links, but not inserted or removed singly.
bool isPunctuation(juce::juce_wchar c)
{
    // The zero test covers an empty string, whose first character reads as 0 and must not pass for
    // punctuation.
    return c != 0 && juce::String(":;\"'.,)!?/><&=").containsChar(c);
}

}  // namespace

HypertextComponent::HypertextComponent(juce::Viewport *v) : viewport(v) { setName("hypertext"); }

HypertextComponent::~HypertextComponent() = default;

// Words and runs of white space become tokens of their own; a line feed is
// a token that ends the line.
void HypertextComponent::addTokens(const juce::String &text, const juce::Font &font,
                                   juce::Colour colour)
{
    auto p = text.getCharPointer();
    while (!p.isEmpty()) {
        Token t{{}, font, colour, false, false, {}};
        const juce::juce_wchar c = *p;
        if (c == '\n') {
            // Marked as space too, so that painting skips it and justification leaves it out of
            // the line's used width.
            t.newline = t.space = true;
            t.text = "\n";
            ++p;
        } else {
            const bool space = juce::CharacterFunctions::isWhitespace(c);
            auto start = p;
            // A line feed is itself white space, so it needs its own test or a run of blanks would
            // swallow it. "a  b" and a line feed give four tokens: "a", two blanks, "b" and the
            // line feed.
            while (!p.isEmpty() && *p != '\n' &&
                   juce::CharacterFunctions::isWhitespace(*p) == space)
                ++p;
            t.text = juce::String(start, p);
            t.space = space;
        }
        tokens.push_back(t);
    }
}

juce::String HypertextComponent::verifyText(const juce::String &text, const juce::Font &font,
                                            juce::Colour colour)
{
    const juce::String t = text.trimStart();
    juce::String run;
    // A line break is never leading white space to drop, nor one to space.
    if (text.startsWithChar('\n')) {
        run = text;
    } else if (lastChar == 0 || juce::CharacterFunctions::isWhitespace(lastChar)) {
        // At the very start, or after white space, leading blanks are dropped: "x " followed by "
        // y" reads "x y".
        run = t;
    } else if (t.isNotEmpty() && isPunctuation(t[0])) {
        // Punctuation closes up to the word before it: "word" followed by " ," reads "word,".
        run = t;
    } else {
        run = text;
        const juce::juce_wchar first = text[0];
        // Two words that would touch get a space token: "a" then "b" reads "a b", while " b"
        // already brings its own.
        if (!juce::CharacterFunctions::isWhitespace(first) && !isPunctuation(first))
            addTokens(" ", font, colour);
    }
    // After "x " a run of blanks trims to nothing, and lastChar must go on recording the earlier
    // space.
    if (run.isNotEmpty())
        lastChar = run.getLastCharacter();
    return run;
}

void HypertextComponent::appendText(const juce::String &text, const juce::Font &font,
                                    juce::Colour colour)
{
    // verifyText runs first, as an argument, so a separating space it appends lands ahead of the
    // run itself.
    addTokens(verifyText(text, font, colour), font, colour);
    relayout();
}

void HypertextComponent::appendLink(const juce::String &text, const juce::String &target,
                                    const juce::String &tooltip, const juce::Font &font,
                                    juce::Colour colour)
{
    // Held by pointer so that pressedLink stays valid when the links vector grows.
    auto link = std::make_unique<Link>();
    link->firstToken = (int)tokens.size();
    // Trailing blanks are cut so that they don't become clickable; the spacing rule supplies a
    // space before the next word.
    addTokens(verifyText(text.trimEnd(), font, colour), font, colour);
    link->target = target;
    link->tooltip = tooltip;
    // If nothing was appended, the last index is one below the first, for example 4 and 3, and no
    // token can match the range.
    link->lastToken = (int)tokens.size() - 1;
    links.push_back(std::move(link));
}

void HypertextComponent::clear()
{
    // No layout follows here: the component keeps its size until the next append of text or other
    // relayout.
    tokens.clear();
    // Points into links, so it is reset before they are freed.
    pressedLink = nullptr;
    links.clear();
    lastChar = 0;
}

void HypertextComponent::setBorder(int x, int y)
{
    borderX = x;
    borderY = y;
    relayout();
}

void HypertextComponent::setJustification(juce::Justification j)
{
    if (j == justification)
        return;
    justification = j;
    relayout();
}

void HypertextComponent::addLinkListener(Listener *l)
{
    if (l)
        listeners.add(l);  // the list refuses duplicates
}

void HypertextComponent::removeLinkListener(Listener *l) { listeners.remove(l); }

// Greedy line filling: a word that does not fit starts a new line, white
// space at the start of a line takes no room. Answers the text's height.
float HypertextComponent::layoutTo(float width)
{
    float y = 0.0f;
    size_t i = 0;
    // Each pass fills one line with the tokens from i up to end, then shifts them for
    // justification.
    while (i < tokens.size()) {
        size_t end = i;
        float x = 0.0f, lineHeight = 0.0f;
        while (end < tokens.size()) {
            Token &t = tokens[end];
            if (t.newline) {
                // No width, but the font's height, so that an empty line still takes up room.
                t.bounds = {x, y, 0.0f, t.font.getHeight()};
                lineHeight = juce::jmax(lineHeight, t.font.getHeight());
                ++end;
                break;
            }
            const float w = (t.space && x == 0.0f) ? 0.0f : t.font.getStringWidthFloat(t.text);
            // Just words can break a line; blanks may hang over its end. With width 100, a word of
            // 60, a blank of 5 and a word of 50 reach 115, so the last word moves down. The x > 0
            // test lets an overlong word stand alone; without it end would stay at i and the loop
            // would never finish.
            if (!t.space && x > 0.0f && x + w > width)
                break;
            t.bounds = {x, y, w, t.font.getHeight()};
            lineHeight = juce::jmax(lineHeight, t.font.getHeight());
            x += w;
            ++end;
        }
        // White space at the end of a line does not count for centring.
        float used = 0.0f;
        for (size_t k = i; k < end; ++k)
            if (!tokens[k].space)
                used = tokens[k].bounds.getRight();
        float shift = 0.0f;
        if (justification.testFlags(juce::Justification::horizontallyCentred))
            shift = (width - used) / 2.0f;
        else if (justification.testFlags(juce::Justification::right))
            shift = width - used;
        for (size_t k = i; k < end; ++k) {
            // Never shifts left, so a word wider than the line still begins at the left edge.
            tokens[k].bounds.translate(juce::jmax(0.0f, shift), 0.0f);
            // One height for the whole line keeps mixed fonts centred on each other and makes the
            // full line height clickable.
            tokens[k].bounds.setHeight(lineHeight);
        }
        y += lineHeight;
        i = end;
    }
    return y;
}

void HypertextComponent::relayout()
{
    // The viewport's width is used because this component's own width is derived from it below.
    const int w = viewport ? viewport->getWidth() : getWidth();
    textHeight = layoutTo((float)(w - 2 * borderX));
    if (viewport) {
        const int h = (int)std::ceil(textHeight) + 2 * borderY;
        if (h <= viewport->getHeight()) {
            // A changed size calls resized and so relayout again. That ends there, since the width
            // comes from the viewport and the second pass arrives at the same size.
            setSize(viewport->getWidth(), h);
        } else {
            const int bar = viewport->getScrollBarThickness();
            // The scroll bar takes width, so the lines are filled again. A viewport 200 wide with
            // borders of 10 and a bar of 8 gives 180 at first, then 172 in a component 192 wide.
            textHeight = layoutTo((float)(w - 2 * borderX - bar));
            setSize(viewport->getWidth() - bar, (int)std::ceil(textHeight) + 2 * borderY);
        }
    }
    repaint();
}

void HypertextComponent::resized() { relayout(); }

juce::String HypertextComponent::getPlainText() const
{
    juce::String s;
    for (const Token &t : tokens)
        s << t.text;
    return s;
}

void HypertextComponent::paint(juce::Graphics &g)
{
    g.setColour(defaultTextColour);
    for (const Token &t : tokens) {
        if (t.space)
            continue;
        g.setFont(t.font);
        // A transparent colour means the default one, looked up at paint time so that a later
        // default also reaches text already appended.
        g.setColour(t.colour.isTransparent() ? defaultTextColour : t.colour);
        g.drawText(t.text, t.bounds.translated((float)borderX, (float)borderY).expanded(1.0f, 0.0f),
                   juce::Justification::centred, false);
    }
}

int HypertextComponent::tokenAt(juce::Point<float> p) const
{
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].bounds.contains(p))
            return (int)i;
    return -1;
}

bool HypertextComponent::isMouseOverLink(const juce::MouseEvent &e, Link *&link) const
{
    link = nullptr;
    const int token = tokenAt(e.position - juce::Point<float>((float)borderX, (float)borderY));
    if (token < 0)
        return false;
    // The range takes in the blanks between a link's words, so the gaps respond like the words.
    for (const auto &l : links)
        if (l->firstToken <= token && token <= l->lastToken) {
            link = l.get();
            return true;
        }
    return false;
}

void HypertextComponent::mouseMove(const juce::MouseEvent &e)
{
    Link *link = nullptr;
    if (isMouseOverLink(e, link)) {
        setTooltip(link->tooltip);
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        setTooltip({});
    }
}

void HypertextComponent::mouseDown(const juce::MouseEvent &e)
{
    Link *link = nullptr;
    if (isMouseOverLink(e, link)) {
        pressedLink = link;
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }
    setTooltip({});
}

void HypertextComponent::mouseUp(const juce::MouseEvent &e)
{
    Link *link = nullptr;
    // The release must be on the link that was pressed; sliding from one link to another triggers
    // nothing.
    if (isMouseOverLink(e, link) && link == pressedLink) {
        // Copied because a listener may call clear, which frees the link while its target is still
        // being passed around.
        const juce::String target = link->target;
        juce::Component::BailOutChecker checker(this);
        listeners.callChecked(checker, [&](Listener &l) { l.linkClicked(this, target); });
        // A listener may also delete this component, after which pressedLink must not be touched.
        if (checker.shouldBailOut())
            return;
    }
    pressedLink = nullptr;
}
