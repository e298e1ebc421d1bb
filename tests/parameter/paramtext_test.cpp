// A parameter's value as text and back: every unit style both ways, Enum
// items, note names, the custom-units fallback, and bounded writes into a
// caller's small buffer.

#include "parameter/param_fixture.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include "kiv/parameter.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace paramtest;

namespace {

// The helpers set up one parameter per call and go through the owner object, as a client would;
// the probes used in some tests write into a caller's buffer instead.
class ParamText : public ParamFixture
{
protected:
    // A range wide enough for every case: an Int range spans 256 values.
    void style(long type, long unitstyle)
    {
        setl("parameter_type", type);
        setl("parameter_unitstyle", unitstyle);
        if (type == 0)
            set("parameter_range", {fl(-100000), fl(100000)});
        else if (type == 1)
            set("parameter_range", {lg(-127), lg(128)});
    }
    // The call allocates the string and the caller frees it. A null result becomes "<null>", so it
    // shows as a readable mismatch instead of building a std::string from null.
    std::string text(double linear)
    {
        char *out = nullptr;
        EXPECT_EQ(object_parameter_string_get(owner, &out, linear), 0);
        std::string s = out ? out : "<null>";
        sysmem_freeptr(out);
        return s;
    }
    // The start value 12345 matches no expected result, so a call that reports success without
    // writing the value still fails.
    double value(const char *t, double start = 12345)
    {
        double v = start;
        EXPECT_EQ(object_parameter_stringtovalue(owner, &v, t), 0);
        return v;
    }
};

struct ToText {
    long type, unitstyle;
    double linear;
    const char *text;
};

// Rows sit on both sides of the places where the format changes: 250 stays "250 ms" while 1500
// becomes "1.50 s". An Int rounds halves away from zero, 2.5 to "3" and -2.5 to "-3", but as a
// percentage it is cut, 12.9 to "12 %".
const ToText kToText[] = {
    {0, 10, 3.14159, "3.14"}, {1, 10, 2.5, "3"},          {1, 0, -2.5, "-3"},
    {0, 1, 2, "2.00"},        {0, 2, 3.14159, "3.14 ms"}, {0, 2, 12.345, "12.3 ms"},
    {0, 2, 250, "250 ms"},    {0, 2, 1500, "1.50 s"},     {0, 2, 25000, "25.0 s"},
    {0, 3, 5, "5.00 Hz"},     {0, 3, 44.1, "44.1 Hz"},    {0, 3, 440, "440 Hz"},
    {0, 3, 2000, "2.00 kHz"}, {0, 3, 20000, "20.0 kHz"},  {0, 4, -6, "-6.0 dB"},
    {0, 4, -24, "-24 dB"},    {0, 4, -70, "-inf dB"},     {0, 4, 12, "12 dB"},
    {1, 5, 12.9, "12 %"},     {0, 5, 12.9, "12.9 %"},     {0, 5, 5, "5.00 %"},
    {0, 5, 150, "150 %"},     {0, 6, 0.3, "C"},           {0, 6, -12, "12L"},
    {0, 6, 12, "12R"},        {0, 7, 0, "0 st"},          {0, 7, 2.6, "+3 st"},
    {0, 7, -2.6, "-3 st"},    {0, 8, 60, "C3"},           {0, 8, 0, "C-2"},
    {0, 8, 23, "B-1"},        {0, 8, 127, "G8"},          {0, 8, 61.4, "C#3"},
};

TEST_F(ParamText, EveryUnitStyleFormatsItsValue)
{
    for (const ToText &c : kToText) {
        style(c.type, c.unitstyle);
        EXPECT_EQ(text(c.linear), c.text)
            << "type " << c.type << " style " << c.unitstyle << " value " << c.linear;
    }
}

struct FromText {
    long type, unitstyle;
    const char *text;
    double value;
};

// Parsing is not the exact reverse of formatting. Whole numbers are cut, not rounded: "7.9" gives
// 7 and "-7.9" gives -7. Units scale the number, so "1.5 s" gives 1500, and a bare "250" counts as
// milliseconds. "12.4L" loses its fraction and turns negative, giving -12.
const FromText kFromText[] = {
    {0, 10, "3.25", 3.25}, {1, 10, "7.9", 7},     {0, 0, "-7.9", -7},     {0, 1, "2.5", 2.5},
    {0, 2, "1.5 s", 1500}, {0, 2, "250 ms", 250}, {0, 2, "250", 250},     {0, 3, "2 kHz", 2000},
    {0, 3, "440 Hz", 440}, {0, 4, "-6 dB", -6},   {0, 5, "12.5 %", 12.5}, {0, 6, "12L", -12},
    {0, 6, "12.4L", -12},  {0, 6, "12R", 12},     {0, 6, "-3", -3},       {0, 7, "+3 st", 3},
    {0, 8, "C3", 60},      {0, 8, "C#-2", 1},     {0, 8, "a#-1", 22},     {0, 8, "60", 60},
    {0, 9, "4.5", 4.5},
};

TEST_F(ParamText, EveryUnitStyleParsesItsText)
{
    for (const FromText &c : kFromText) {
        style(c.type, c.unitstyle);
        EXPECT_DOUBLE_EQ(value(c.text), c.value)
            << "type " << c.type << " style " << c.unitstyle << " text " << c.text;
    }
    style(0, 4);
    // Formatting shows -70 as "-inf dB", but the text reads back as negative infinity, so this
    // value does not survive a round trip.
    double v = value("-inf dB");
    EXPECT_TRUE(std::isinf(v) && v < 0);
}

TEST_F(ParamText, EnumItemsBothWays)
{
    setl("parameter_type", 2);
    set("parameter_enum", {sy("a"), sy("b"), sy("c")});
    // Items count from 0, so 1.4 lands on index 1, "b". Text that matches no item gives -1 while
    // the call still reports success.
    EXPECT_EQ(text(1.4), "b");
    EXPECT_EQ(text(3), "c");  // clipped to the last item
    EXPECT_EQ(value("c"), 2);
    EXPECT_EQ(value("C"), -1);  // exact, case-sensitive
    EXPECT_EQ(value("d"), -1);

    // Without items there is nothing to show.
    object *q = (object *)object_new(S("nobox"), S("param_object"), owner);
    ASSERT_TRUE(q);
    atom t;
    atom_setlong(&t, 2);
    object_attr_setvalueof(q, S("parameter_type"), 1, &t);
    // The buffer starts with text so that an emptied buffer can be told from one left alone; here
    // the probe must write an empty string.
    char buf[16] = "untouched";
    EXPECT_EQ(param_object_textprobe(q, 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    object_free(q);
}

TEST_F(ParamText, NoteNames)
{
    // Octaves start at -2, so a note is (octave + 2) x 12 plus its place in the octave: "B-1" is
    // 12 + 11 = 23 and "G8" is 120 + 7 = 127.
    struct Case {
        const char *name;
        long note;
    } cases[] = {{"C3", 60}, {"C-2", 0}, {"B-1", 23}, {"G8", 127}, {"C#-2", 1}, {"A#-1", 22}};
    char buf[16];
    for (const Case &c : cases) {
        EXPECT_EQ(param_note_probe("note2num", c.name, 0, nullptr, 0), c.note) << c.name;
        ASSERT_EQ(param_note_probe("num2note", nullptr, c.note, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.name);
    }
    EXPECT_EQ(param_note_probe("note2num", "a#-1", 0, nullptr, 0), 22);
    // A name not among the twelve is octave x 12 - 1; no match at all is -1.
    EXPECT_EQ(param_note_probe("note2num", "E#2", 0, nullptr, 0), 23);
    EXPECT_EQ(param_note_probe("note2num", "H3", 0, nullptr, 0), -1);
    // Numbers just outside 0 to 127 give a sign instead of a name: "-" below, "+" above.
    param_note_probe("cnote2str", nullptr, -1, buf, sizeof buf);
    EXPECT_STREQ(buf, "-");
    param_note_probe("cnote2str", nullptr, 128, buf, sizeof buf);
    EXPECT_STREQ(buf, "+");
    // A buffer too small for the name gets a cut, terminated text.
    char tiny[3] = {'x', 'x', 'x'};
    // Note 61 is "C#3", four bytes with its terminator; three bytes hold "C#" and the terminator.
    param_note_probe("num2note", nullptr, 61, tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "C#");
}

TEST_F(ParamText, CustomUnitsWithoutAFormatterAppendTheUnits)
{
    style(0, 9);
    set("parameter_units", {sy("widgets")});
    EXPECT_EQ(text(2), "2.00 widgets");
    // A buffer too small for the whole text gets what fits, terminated.
    char buf[8];
    // Filling with 'x' leaves no stray zero to end the text. The eight bytes take seven characters
    // of "2.00 widgets" and the terminator.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(param_object_textprobe(p, 2, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "2.00 wi");
    // Custom without units is the native text.
    set("parameter_units", {});
    EXPECT_EQ(text(2), "2.00");
}

TEST_F(ParamText, BlobAndFileHaveNoNativeText)
{
    kivtest::ConsoleCapture console;
    setl("parameter_type", 3);
    char buf[16] = "kept";
    // For this type the probe returns 0 without touching the buffer, so a caller sees whatever it
    // held before.
    EXPECT_EQ(param_object_textprobe(p, 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "kept");
    double v = 5;
    // Parsing still yields the plain number 7, replacing the 5.
    EXPECT_EQ(param_object_parseprobe(p, "7", &v), 0);
    EXPECT_EQ(v, 7);
    std::vector<std::string> errors = console.texts(CONSOLE_ERROR);
    // The count covers everything since the capture began, the type change included, so exactly
    // two errors may appear.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "error in native unit style resolution");
}

TEST_F(ParamText, OnlyAParameterAnswers)
{
    char *out = nullptr;
    double v = 0;
    object_attr_setlong(owner, S("parameter_enable"), 0);
    EXPECT_EQ(object_parameter_string_get(owner, &out, 1), -1);
    EXPECT_EQ(object_parameter_stringtovalue(owner, &v, "1"), -1);
    // A refused call leaves the output pointer as it was, so there is nothing to free.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object_parameter_string_get(nullptr, &out, 1), -1);
}

}  // namespace
