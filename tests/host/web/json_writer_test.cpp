/*
 * Checks the JSON text that JsonWriter builds through chained calls and the string quoting done by
 * jsonString. The writer tests compare the whole output, so commas, nesting and the lack of spaces
 * are all fixed by them. The string cases feed single-byte ANSI text in and expect quoted UTF-8
 * out.
 */
#include <gtest/gtest.h>

#include "host/web/json_writer.h"

namespace fx::web {
namespace {

TEST(JsonWriterTest, NestedObjectsAndArrays)
{
    JsonWriter json;
    // The calls never mention a comma: the writer has to place them itself, also after a nested
    // container closes.
    json.beginObject().field("a", 1).field("b", true).key("c").beginArray();
    json.value("x").value(-7).null().beginObject().endObject().beginArray().endArray();
    json.endArray().field("d", "y").endObject();
    EXPECT_EQ(json.text(), R"({"a":1,"b":true,"c":["x",-7,null,{},[]],"d":"y"})");
}

TEST(JsonWriterTest, RawValuesTakeTheirPlace)
{
    JsonWriter json;
    // Raw text goes in without quotes or escapes, yet still counts as an element, so a comma
    // follows it.
    json.beginArray().value(1).raw(R"({"k":2})").value(3).endArray();
    EXPECT_EQ(json.text(), R"([1,{"k":2},3])");
}

TEST(JsonWriterTest, StringsAreEscapedAndAnsiBecomesUtf8)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Strings with control bytes are given an explicit length, since a NUL would otherwise end the
    // literal early.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a\nb\tc\r", R"("a\nb\tc\r")"},
        {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        {std::string("nul\0in", 6), R"("nul\u0000in")"},
        {"\xe9t\xe9", "\"\xc3\xa9t\xc3\xa9\""},  // é, Latin-1 range
        {"100\xb0", "\"100\xc2\xb0\""},          // °
        {"\x80", "\"\xe2\x82\xac\""},            // the euro sign of code page 1252
        {"\x96", "\"\xe2\x80\x93\""},            // en dash
        {"\x81", "\"\xef\xbf\xbd\""},            // no character there
        {"</script>", "\"</script>\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonString(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace fx::web
