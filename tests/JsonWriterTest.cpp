/*
 * Checks TJsonWriter and JsonQuoted. Each text is quoted, written both as a member name and as its
 * value, then parsed back with TJsonFlat to confirm that a reader recovers it. A second test
 * builds nested objects and arrays through chained calls and compares the exact output, then
 * checks that calls made out of order throw std::logic_error.
 */
#include "common/JsonWriter.h"

#include "tests/support/JsonFlat.h"

#include <gtest/gtest.h>

#include <limits>

TEST(JsonWriter, EscapesEveryTextSoThatItReadsBack) {
    const struct {
        std::string Text;
        std::string Written;
        std::string Read; // what a reader decodes; U+FFFD for bytes that are not UTF-8
    } cases[] = {
        {"plain", "\"plain\"", "plain"},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\"", "a\"b\\c/d"},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\"", "\n\r\t\b\f"},
        {std::string("\x01\x1f\x00z", 4), "\"\\u0001\\u001f\\u0000z\"", std::string("\x01\x1f\x00z", 4)},
        {"\x7f", "\"\x7f\"", "\x7f"},
        {"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
         "\"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80\"",
         "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"/dev/tty\xFFx", "\"/dev/tty\xEF\xBF\xBDx\"", "/dev/tty\xEF\xBF\xBDx"},  // not UTF-8
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // surrogate
        {"\xE2\x82", "\"\xEF\xBF\xBD\"", "\xEF\xBF\xBD"}, // cut short: one for the sequence
        {"\xE2\x82z", "\"\xEF\xBF\xBDz\"", "\xEF\xBF\xBDz"},
    };
    // Bytes that are not UTF-8 become U+FFFD. The overlong pair and the surrogate give one
    // replacement per byte, while a sequence cut short gives one for the whole sequence.
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuoted(c.Text), c.Written);
        TJsonWriter w;
        w.BeginObject().Member(c.Text, c.Text).EndObject();
        const auto leaves = TJsonFlat::Parse(w.Text());
        ASSERT_EQ(leaves.size(), 1u) << w.Text();
        // TJsonFlat keeps each leaf as its JSON text, hence the quotes added around the expected
        // value.
        EXPECT_EQ(leaves.begin()->second, "\"" + c.Read + "\"") << w.Text();
    }
}

TEST(JsonWriter, NestsWithCommasAndWritesNumbers) {
    TJsonWriter w;
    w.BeginObject()
        .Member("n", 3)
        .Member("big", 4294967295ul)
        .Member("s", 1.25)
        .Member("whole", 60.0)
        .Member("max", 18446744073709551615ull)
        .Member("nan", std::numeric_limits<double>::quiet_NaN())
        .Member("ok", true)
        .Key("none")
        .Null()
        .Key("list")
        .BeginArray()
        .BeginObject()
        .Member("a", -1)
        .EndObject()
        .BeginArray()
        .EndArray()
        .String("x")
        .EndArray()
        .Key("empty")
        .BeginObject()
        .EndObject()
        .EndObject();
    // Whole doubles keep a .0, NaN is written as null, and the finished text ends with a newline.
    EXPECT_EQ(w.Text(), "{\"n\":3,\"big\":4294967295,\"s\":1.25,\"whole\":60.0,\"max\":18446744073709551615,"
                        "\"nan\":null,\"ok\":true,\"none\":null,"
                        "\"list\":[{\"a\":-1},[],\"x\"],\"empty\":{}}\n");
    EXPECT_EQ(TJsonFlat::Parse(w.Text()).at("list[0].a"), "-1");
    // Each of these throws: a value with no key inside an object, an EndObject closing an array, a
    // repeated key, and a second top-level value.
    EXPECT_THROW(TJsonWriter().BeginObject().String("no name"), std::logic_error);
    EXPECT_THROW(TJsonWriter().BeginArray().EndObject(), std::logic_error);
    EXPECT_THROW(TJsonWriter().BeginObject().Member("a", 1).Key("a"), std::logic_error);
    EXPECT_THROW(TJsonWriter().Null().Null(), std::logic_error);
}
