// The look's typefaces take the FreeType face the toolkit opens for a font
// and read kerning pairs only as texts ask for them: what they give must be
// what the toolkit's typeface for the same font gives, to the last bit, so
// that every text is drawn to the same pixels. Faces of each kind installed:
// TrueType with and without kerning, CFF (cubic outlines), styles.

#include "probes/probes.h"

#include <gtest/gtest.h>

TEST(LookTypeface, DrawsAndMeasuresAsTheToolkitsTypefaceForTheSameFont)
{
    struct Case {
        const char *family;
        bool bold, italic;
        // The face has kerning pairs among the characters compared; the CFF
        // faces installed keep theirs in a table neither typeface reads.
        bool kerns;
    } cases[] = {
        {"Liberation Sans", false, false, true}, {"Liberation Sans", true, false, true},
        {"Liberation Serif", false, true, true}, {"Liberation Mono", false, false, false},
        {"DejaVu Sans", false, false, true},     {"Lato", true, false, true},
        {"Nimbus Sans", false, false, false},    {"C059", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        long kerned = -1;
        char why[128] = "";
        EXPECT_EQ(typeface_compareprobe(c.family, c.bold, c.italic, &kerned, why, sizeof why), 0)
            << why;
        EXPECT_EQ(kerned > 0, c.kerns) << kerned << " kerned pairs";
    }
}
