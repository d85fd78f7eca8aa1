#include "common/XmlEscape.h"

#include <gtest/gtest.h>

#include <string>

// What each context turns into a reference, and what becomes of the
// characters XML cannot carry.
TEST(XmlEscape, TextAndAttributesReadBackAsWritten) {
    using XmlEscape::Context;
    struct Case {
        const char *in;
        const char *text;
        const char *attribute;
    } cases[] = {
        {"A & B <c> \"d\" 'e'", "A &amp; B &lt;c&gt; \"d\" 'e'", "A &amp; B &lt;c&gt; &quot;d&quot; 'e'"},
        {"a\tb\nc", "a\tb\nc", "a&#9;b&#10;c"},
        {"line\r\nnext", "line&#13;\nnext", "line&#13;&#10;next"},
        {"Łódź – żółć", "Łódź – żółć", "Łódź – żółć"},
        {"bell\x07here", "bellhere", "bellhere"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(XmlEscape::escaped(c.in, Context::Text), c.text) << c.in;
        EXPECT_EQ(XmlEscape::escaped(c.in, Context::Attribute), c.attribute) << c.in;
    }

    // Refused: nothing past the character is written.
    std::string out = "<x>";
    EXPECT_FALSE(XmlEscape::append(out, "a&b\x01z", Context::Text, XmlEscape::Controls::Refuse));
    EXPECT_EQ(out, "<x>a&amp;b");
    EXPECT_TRUE(XmlEscape::append(out, "\t\n\r", Context::Text, XmlEscape::Controls::Refuse));
}
