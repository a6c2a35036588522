/*
 * Text handling is checked on three levels: the properties file format, code point operations on
 * UTF-8 strings, and the conversion between file paths and URLs.
 */
#include "platform/FileStreams.h"
#include "platform/Properties.h"
#include "platform/URL.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

using namespace zarnv2;

TEST(Properties, ReadsThePropertiesTextFormat) {
    // The bytes are read as Latin-1, so the single byte E9 under J becomes the same character as
    // the escape under F. Lines end in any of the three styles, keys end at an equals sign, a
    // colon or a blank, and a backslash at a line end joins the next line without its indentation.
    // Trailing blanks stay in the value, as B shows.
    const std::string text =
        "# comment\n"
        "  ! another = not a key\n"
        "\n"
        "A=1\n"
        "B = two words \n"
        "C:3\r\n"
        "D 4\r"
        "E=back\\\\slash\n"
        "F=tab\\there \\u00e9\\\n"
        "    continued\n"
        "G\\ key=x\n"
        "H=\n"
        "I\n"
        "J=\xe9\n";
    ByteArrayInputStream in(std::vector<uint8_t>(text.begin(), text.end()));
    Properties p;
    p.load(in);
    const std::pair<const char*, const char*> expected[] = {{"A", "1"},
                                                            {"B", "two words "},
                                                            {"C", "3"},
                                                            {"D", "4"},
                                                            {"E", "back\\slash"},
                                                            {"F", "tab\there \u00e9continued"},
                                                            {"G key", "x"},
                                                            {"H", ""},
                                                            {"I", ""},
                                                            {"J", "\u00e9"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(p.getProperty(key), value) << key;
    EXPECT_EQ(p.size(), std::size(expected));
    // Taken as an entry, the indented comment line would have had this key.
    EXPECT_EQ(p.getProperty("!"), std::nullopt);
}

TEST(Unicode, CodePointsCaseAndDigits) {
    EXPECT_EQ(toCodePoints("a\u00e9\U0001F600"), U"a\u00e9\U0001F600");
    // A stray byte and a lead byte with nothing after it each become one replacement character.
    EXPECT_EQ(toCodePoints("a\xff\xc3"), U"a\uFFFD\uFFFD");
    EXPECT_EQ(toUtf8(U"\u00e9\U0001F600"), "\u00e9\U0001F600");
    const uint8_t latin1[] = {'C', 'a', 'f', 0xE9};
    EXPECT_EQ(fromLatin1(latin1, 4), "Caf\u00e9");
    EXPECT_EQ(firstCodePoints("\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9");
    EXPECT_EQ(firstCodePoints("a\xff", 2), "a\xff");  // whole: kept as it is
    // Three code points do not fit in two, so the text is cut, and the malformed byte that is kept
    // comes out as a replacement character.
    EXPECT_EQ(firstCodePoints("a\xff\xff", 2), "a\uFFFD");
    EXPECT_EQ(codePointCount("\u00e9t\u00e9"), 3u);
    EXPECT_EQ(codePointCount("a\xff\xc3"), 3u);
    // "Playlist=\u00e9" is 10 characters in 11 bytes; a malformed byte counts as one.
    EXPECT_FALSE(hasMoreCodePoints("Playlist=", 0, 9));
    EXPECT_TRUE(hasMoreCodePoints("Playlist=\u00e9", 0, 9));
    EXPECT_FALSE(hasMoreCodePoints("x;\u00e9", 2, 1));
    EXPECT_TRUE(hasMoreCodePoints("x;\u00e9\xff", 2, 1));
    EXPECT_FALSE(hasMoreCodePoints("ab", 5, 0));  // from beyond the end
    // The length is passed because the text contains a zero byte. Control characters and blanks go
    // from both ends, while the blank inside stays.
    EXPECT_EQ(trimText(std::string("\x01 \tA b\0 ", 8)), "A b");
    EXPECT_EQ(lowerCaseText("\u00c9COLE \u0141\u00d3D\u0179"), "\u00e9cole \u0142\u00f3d\u017a");
    // The sharp s stays as it is; it is not widened to two letters.
    EXPECT_EQ(upperCaseText("stra\u00dfe \u00e0"), "STRA\u00dfE \u00c0");
    for (const char32_t d : {U'0', U'9', U'\u0660', U'\uFF19', U'\U0001D7CE'})
        EXPECT_TRUE(isDigit(d)) << static_cast<uint32_t>(d);
    // The slash and the colon are the neighbours of 0 and 9 in ASCII; a superscript two and a
    // Roman numeral have numeric values but are not decimal digits.
    for (const char32_t n : {U'a', U'/', U':', U'\u00b2', U'\u2160'})
        EXPECT_FALSE(isDigit(n)) << static_cast<uint32_t>(n);
}

TEST(URL, LocalFilesOnly) {
    const File f("/tmp/some dir/a%b.mp3");
    const URL u = URL::fromFile(f);
    EXPECT_EQ(u.toString(), "file:/tmp/some%20dir/a%25b.mp3");
    EXPECT_EQ(u.getProtocol(), "file");
    EXPECT_EQ(u.toFile().getPath(), f.getPath());
    // The double slash belongs to the path: tmp must not be taken for a host name on the way back.
    EXPECT_EQ(URL::fromFile(File("//tmp/x")).toFile().getPath(), "//tmp/x");
    EXPECT_EQ(URL("file:///x/y").toFile().getPath(), "/x/y");
    EXPECT_EQ(URL("FILE://localhost/x/y").toFile().getPath(), "/x/y");
    // The URL itself is accepted; the foreign host is refused when a local file is asked for.
    EXPECT_THROW(URL("file://elsewhere/x").toFile(), IOException);
    EXPECT_THROW(URL("http://example.invalid/").openStream(), IOException);
    EXPECT_THROW(URL("no protocol"), MalformedURLException);
    EXPECT_THROW(URL("file:/nonexistent/file").openStream(), FileNotFoundException);
}
