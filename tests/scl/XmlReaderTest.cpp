// The pull reader: its events, and the attribute values it hands out against the tree reader's.
#include "scl/XmlReader.h"
#include "platform/Gbk.h"
#include "scl/SCLService.h"
#include "tests/scl/ScdDocGenerator.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using scl::CXmlReader;
using Event = CXmlReader::Event;

TEST(XmlReader, GivesTagsTextsAndNamespacesInOneScan) {
    const std::string doc = "<?xml version=\"1.0\"?><s:SCL xmlns:s=\"urn:s\" a=\"x&#9;y&amp;&#x4E8C;\r\nz\">"
                            "t&lt;1<s:IED name='n'/><![CDATA[<c>]]><P><Q/></P></s:SCL><!-- end -->";
    CXmlReader reader(doc, false);
    reader.SetTextReported(true);
    ASSERT_EQ(reader.Next(), Event::Start);
    EXPECT_EQ(reader.Name(), "s:SCL");
    EXPECT_EQ(reader.Depth(), 1u);
    ASSERT_NE(reader.Attribute("a"), nullptr);
    // A character reference's tab stays a tab; blanks as written become spaces, "\r\n" one.
    EXPECT_EQ(reader.Value(*reader.Attribute("a")), "x\ty&二 z");
    std::string_view uri;
    EXPECT_TRUE(reader.NamespaceOf("s", uri));
    EXPECT_EQ(uri, "urn:s");
    EXPECT_FALSE(reader.NamespaceOf("t", uri));
    ASSERT_EQ(reader.Next(), Event::Text);
    EXPECT_EQ(reader.Text(), "t&lt;1");
    ASSERT_EQ(reader.Next(), Event::Start);
    EXPECT_TRUE(reader.IsEmpty());
    EXPECT_EQ(reader.Depth(), 2u);
    EXPECT_EQ(reader.Value(reader.Attributes().at(0)), "n");
    ASSERT_EQ(reader.Next(), Event::Text);
    EXPECT_TRUE(reader.IsCData());
    EXPECT_EQ(reader.Text(), "<c>");
    ASSERT_EQ(reader.Next(), Event::Start);
    EXPECT_EQ(reader.Name(), "P");
    ASSERT_EQ(reader.SkipElement(), Event::End);
    EXPECT_EQ(reader.Name(), "P");
    ASSERT_EQ(reader.Next(), Event::End);
    EXPECT_EQ(reader.Name(), "s:SCL");
    EXPECT_EQ(reader.Next(), Event::Done);
    EXPECT_EQ(reader.Counts().peakDepth, 3u);

    // A fault is where the check finds it, and stays.
    CXmlReader bad("<a><b></a>", false);
    EXPECT_EQ(bad.Finish(), Event::Fault);
    EXPECT_EQ(bad.Fault().at, 6u);
    EXPECT_EQ(bad.Next(), Event::Fault);
}

// The elements of a tree in document order.
void Preorder(const scl::CtBase& element, std::vector<scl::CtBase>& out) {
    out.push_back(element);
    for (const scl::CtBase& child : element.GetChildEles())
        Preorder(child, out);
}

// A run of text or of a value is passed sixteen bytes at a time past its first sixteen: its end is
// the one the bytes read one at a time give, whatever the byte and wherever it stands against a
// block's bounds.
TEST(XmlReader, RunsEndWhereTheBytesReadOneAtATimeEndThem) {
    const auto stops = [](unsigned char b, bool gbk, bool quoted) {
        return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == '<' || b == '&' || b == ']' ||
               (quoted && (b == '"' || b == '\'')) || (gbk ? b >= 0x81 && b <= 0xFE : b == 0xEF);
    };
    const std::vector<unsigned char> bytes = {'a',  ' ',  '\t', '\n', '\r', 0x00, 0x01, 0x1F,
                                              '<',  '&',  ']',  '"',  '\'', '>',  '=',  0x7F,
                                              0x80, 0x81, 0xBF, 0xC3, 0xEF, 0xFE, 0xFF};
    std::size_t compared = 0;
    for (const bool gbk : {false, true})
        for (const bool quoted : {false, true})
            for (const unsigned char fill : std::vector<unsigned char>{'a', '\n', 0xC3})
                for (std::size_t size = 0; size <= 50; ++size)
                    for (std::size_t k = 0; k < size; ++k)
                        for (const unsigned char b : bytes)
                            for (std::size_t from = 0; from <= std::min<std::size_t>(size, 3); ++from) {
                                std::string text(size, static_cast<char>(fill));
                                text[k] = static_cast<char>(b);
                                std::size_t expected = from;
                                while (expected < size &&
                                       !stops(static_cast<unsigned char>(text[expected]), gbk, quoted))
                                    ++expected;
                                ASSERT_EQ(scl::detail::XmlRunEnd(text, from, gbk, quoted), expected)
                                    << "gbk " << gbk << " quoted " << quoted << " size " << size << " byte "
                                    << int(b) << " at " << k << " from " << from << " fill " << int(fill);
                                ++compared;
                            }
    EXPECT_GT(compared, 100000u);
}

// A value is handed out as a view of the bytes as written exactly when nothing in them changes
// (no blank made a space, no reference expanded, nothing converted from GBK), wherever the byte
// that changes stands.
TEST(XmlReader, ValuesAreViewedAsWrittenExactlyWhenNothingChanges) {
    for (const bool gbk : {false, true})
        for (std::size_t size = 0; size <= 40; ++size)
            for (std::size_t k = 0; k <= size; ++k)
                for (const std::string_view inner :
                     {"x", "\t", "\n", "\r\n", "&amp;", "]", "'", "\xC3\xA9"}) {
                    std::string value(size, 'v');
                    value.insert(k, inner);
                    const std::string doc =
                        "<r><e a=\"" + value + "\" b = \"" + std::string(size, 'w') + "\"/></r>";
                    CXmlReader reader(doc, gbk);
                    ASSERT_EQ(reader.Next(), Event::Start);
                    ASSERT_EQ(reader.Next(), Event::Start) << reader.Fault().what;
                    ASSERT_EQ(reader.Attributes().size(), 2u);
                    for (const scl::XmlAttribute& a : reader.Attributes()) {
                        const bool changed =
                            a.value.find_first_of("\t\n\r&") != std::string_view::npos ||
                            (gbk && a.value.find_first_of("\xC3\xA9") != std::string_view::npos);
                        EXPECT_EQ(a.value, a.name == "a" ? value : std::string(size, 'w'));
                        std::string room;
                        const std::string_view view = reader.ValueView(a, room);
                        EXPECT_EQ(view.data() == a.value.data(), !changed) << doc;
                        EXPECT_EQ(view, reader.Value(a)) << doc;
                    }
                    ASSERT_EQ(reader.Finish(), Event::Done);
                }
    // In UTF-8 the characters outside ASCII are as written, but U+FFFE and U+FFFF are refused
    // where they stand; U+FEFF (the same lead byte) is not.
    for (std::size_t size = 0; size <= 20; ++size)
        for (const std::string_view inner : {"\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xBB\xBF"}) {
            const std::string doc = "<r><e a=\"" + std::string(size, 'v') + std::string(inner) + "\"/></r>";
            CXmlReader reader(doc, false);
            ASSERT_EQ(reader.Next(), Event::Start);
            if (inner[1] == '\xBB') {
                ASSERT_EQ(reader.Next(), Event::Start) << reader.Fault().what;
                std::string room;
                EXPECT_EQ(reader.ValueView(reader.Attributes()[0], room).data(), doc.data() + 9);
                continue;
            }
            ASSERT_EQ(reader.Next(), Event::Fault);
            EXPECT_EQ(reader.Fault().at, 9 + size);
            EXPECT_EQ(reader.Fault().what,
                      inner[2] == '\xBE' ? "文字含有XML不允许的字符U+FFFE" : "文字含有XML不允许的字符U+FFFF");
        }
}

// An end tag is mostly its element's name again, taken by one comparison: a name that only
// starts as the element's does, or goes on past it, is read whole and refused with the names both
// tags have; blanks before the ">" are allowed.
TEST(XmlReader, EndTagsThatGoOnPastTheElementsNameAreReadWhole) {
    for (const std::string name : {"a", "ab", "p:x", "IED", "\xE9\x95\xBF"})
        for (const std::string end :
             {"", " ", "\t\r\n", "b", ":b", ".", "-", "1", "\xC3\xA9", "/", "=", "!", "<"}) {
            const std::string open = "<r xmlns:p=\"urn:p\"><" + name + ">";
            // The element's name with more after it, or (ASCII) its last byte another, or (of two
            // bytes or more) one byte short.
            std::vector<std::string> tags = {name + end};
            if (static_cast<unsigned char>(name[0]) < 0x80)
                tags.push_back(name.substr(0, name.size() - 1) + "Z" + end);
            if (static_cast<unsigned char>(name[0]) < 0x80 && name.size() > 1)
                tags.push_back(name.substr(0, name.size() - 1));
            for (const std::string& written : tags) {
                const std::string doc = open + "</" + written + "></r>";
                CXmlReader reader(doc, false);
                Event e = reader.Next();
                ASSERT_EQ(e, Event::Start);
                ASSERT_EQ(reader.Next(), Event::Start);
                e = reader.Next();
                const bool blanks = written.find_first_not_of(" \t\r\n", name.size()) == std::string::npos;
                if (written.compare(0, name.size(), name) == 0 && blanks) {
                    ASSERT_EQ(e, Event::End) << doc << reader.Fault().what;
                    EXPECT_EQ(reader.Name(), name);
                    EXPECT_EQ(reader.Finish(), Event::Done);
                    continue;
                }
                ASSERT_EQ(e, Event::Fault) << doc;
                // A name of two colons or one at its end is no qualified name: refused where it starts.
                const std::size_t colon = written.find(':');
                if (colon != std::string::npos &&
                    (colon + 1 == written.size() || written.find(':', colon + 1) != std::string::npos)) {
                    EXPECT_EQ(reader.Fault().at, open.size() + 2) << doc;
                    EXPECT_EQ(reader.Fault().what, "名称(" + written + ")不是有效的带前缀的名称") << doc;
                    continue;
                }
                EXPECT_EQ(reader.Fault().at, open.size()) << doc;
                // A byte that cannot go on a name ends it: the tag is then written wrong. Blanks
                // after the name are no part of it.
                const std::string read = written.substr(0, written.find_last_not_of(" \t\r\n") + 1);
                const bool endsName = std::string("/=!<").find(read.back()) != std::string::npos;
                EXPECT_EQ(reader.Fault().what, endsName
                                                   ? "结束标记的写法不正确"
                                                   : "结束标记</" + read + ">与开始标记<" + name + ">不对应")
                    << doc;
            }
        }
}

// Start tags whose names go on past their ASCII bytes (characters of two and three bytes, a
// prefix) are read whole, whatever the length of the ASCII before.
TEST(XmlReader, StartTagNamesAreReadWholePastTheirAsciiBytes) {
    for (std::size_t length = 1; length <= 20; ++length)
        for (const std::string tail : {"", "\xC3\xA9", "\xE4\xB8\xAD", "\xC2\xB7x", ".-1", "\xE9\x95\xBFz"}) {
            std::string name;
            for (std::size_t k = 0; k < length; ++k)
                name += static_cast<char>('a' + k % 26);
            name += tail;
            const std::string doc = "<r xmlns:p=\"urn:p\"><" + name + " a=\"1\"/><p:" + name + "\n/><" +
                                    name + "></" + name + "></r>";
            CXmlReader reader(doc, false);
            ASSERT_EQ(reader.Next(), Event::Start);
            for (const std::string& expected : {name, "p:" + name, name}) {
                ASSERT_EQ(reader.Next(), Event::Start) << doc << " " << reader.Fault().what;
                EXPECT_EQ(reader.Name(), expected) << doc;
            }
            EXPECT_EQ(reader.Finish(), Event::Done) << doc << " " << reader.Fault().what;
        }
}

// An end tag that repeats its element's name is read as that element's end, and one that
// differs in any byte is refused, whatever the name's length and the bytes left after it.
TEST(XmlReader, EndTagsDifferingInAnyByteOfTheNameAreRefused) {
    for (std::size_t length = 1; length <= 10; ++length)
        for (const std::string after : {"", " ", "<x/>", "<longer-tail-after-it/>"}) {
            std::string name;
            for (std::size_t k = 0; k < length; ++k)
                name += static_cast<char>('a' + (k * 7) % 26);
            for (std::size_t changed = 0; changed <= length; ++changed) {
                std::string written = name;
                if (changed < length)
                    written[changed] = written[changed] == 'Q' ? 'R' : 'Q';
                const std::string open = "<r><" + name + ">";
                const std::string doc = open + "</" + written + ">" + after + "</r>";
                CXmlReader reader(doc, false);
                ASSERT_EQ(reader.Next(), Event::Start);
                ASSERT_EQ(reader.Next(), Event::Start);
                const Event e = reader.Next();
                if (changed == length) {
                    ASSERT_EQ(e, Event::End) << doc << reader.Fault().what;
                    EXPECT_EQ(reader.Name(), name);
                    continue;
                }
                ASSERT_EQ(e, Event::Fault) << doc;
                EXPECT_EQ(reader.Fault().at, open.size()) << doc;
                EXPECT_EQ(reader.Fault().what, "结束标记</" + written + ">与开始标记<" + name + ">不对应")
                    << doc;
            }
        }
}

// A tag's attributes are judged together: a name given twice is refused at its second place,
// whichever attributes stand between and whatever their shape; names alike but not equal pass;
// a default namespace declared among plain attributes binds, and one that may not be declared is
// refused.
TEST(XmlReader, AttributesOfOneTagAreJudgedTogether) {
    const std::vector<std::string> names = {"doName", "daName", "name", "desc", "lnType", "lnClass", "inst",
                                            "prefix", "ab",     "ba",   "a",    "b",      "ldInst"};
    for (std::size_t count = 2; count <= 10; ++count)
        for (std::size_t first = 0; first < count; ++first)
            for (std::size_t second = first; second < count; ++second)
                for (const bool escaped : {false, true}) {
                    // Names all different, but for the one at second repeating the one at first.
                    std::vector<std::size_t> offsets;
                    std::string tag = "<e";
                    for (std::size_t k = 0; k < count; ++k) {
                        tag += " ";
                        offsets.push_back(tag.size());
                        const std::string n = k == second && second != first ? names[first] : names[k];
                        tag += n + (escaped && k + 1 == count ? "=\"&amp;\"" : "=\"v\"");
                    }
                    tag += "/>";
                    const std::string doc = "<r>" + tag + "</r>";
                    CXmlReader reader(doc, false);
                    ASSERT_EQ(reader.Next(), Event::Start);
                    const Event e = reader.Next();
                    if (first == second) {
                        ASSERT_EQ(e, Event::Start) << doc << reader.Fault().what;
                        EXPECT_EQ(reader.Attributes().size(), count);
                        EXPECT_EQ(reader.Finish(), Event::Done) << doc;
                        continue;
                    }
                    ASSERT_EQ(e, Event::Fault) << doc;
                    EXPECT_EQ(reader.Fault().at, 3 + offsets[second]) << doc;
                    EXPECT_EQ(reader.Fault().what, "属性(" + names[first] + ")重复") << doc;
                }

    const std::string declared = "<r><e a=\"1\" xmlns=\"urn:d\" b=\"2\"><f/></e></r>";
    CXmlReader reader(declared, false);
    ASSERT_EQ(reader.Next(), Event::Start);
    ASSERT_EQ(reader.Next(), Event::Start);
    ASSERT_EQ(reader.Next(), Event::Start);
    std::string_view uri;
    ASSERT_TRUE(reader.NamespaceOf("", uri));
    EXPECT_EQ(uri, "urn:d");
    EXPECT_EQ(reader.Finish(), Event::Done);

    const std::string refused = "<r><e a=\"1\" xmlns=\"http://www.w3.org/2000/xmlns/\"/></r>";
    CXmlReader bad(refused, false);
    EXPECT_EQ(bad.Finish(), Event::Fault);
    EXPECT_EQ(bad.Fault().at, refused.find("xmlns="));
    EXPECT_EQ(bad.Fault().what, "命名空间http://www.w3.org/2000/xmlns/不能作为默认命名空间");
}

// A start tag is read alike wherever it stands: followed by more markup, or the last markup in the
// bytes (a document cut short after it, an element read alone): the same attributes, or the same
// fault at the same place, whatever byte is put anywhere in the tag or wherever it is cut.
TEST(XmlReader, StartTagsAreReadAlikeWhateverFollowsThem) {
    const std::vector<std::string> tags = {
        "<e/>",
        "<e a=\"1\"/>",
        "<FCDA ldInst=\"CTRL\" prefix=\"\" lnClass=\"GGIO\" lnInst=\"10\" doName=\"Ind\" daName=\"stVal\" "
        "fc=\"ST\"/>",
        "<e  a = '1'\tb\n=\r\"x y\" >",
        "<DOI name=\"Ind12\" desc=\"\xE4\xB8\xAD\xE6\x96\x87\">",
        "<e xmlns:p=\"urn:p\" p:a=\"1\" b='&amp;'/>",
        "<e aNameLongerThanSixteenBytes=\"a value longer than sixteen bytes\"/>"};
    const std::vector<std::string> changes = {"",  " ", "=", "\"", "'",    "<",        ">",           "/",
                                              "&", ":", "a", "-",  "\x01", "\xC3\xA9", "\xEF\xBF\xBE"};
    std::size_t compared = 0, faults = 0;
    for (const bool gbk : {false, true})
        for (const std::string& tag : tags)
            for (std::size_t k = 1; k <= tag.size(); ++k)
                for (const std::string& change : changes)
                    for (const bool cut : {false, true}) {
                        if (cut && !change.empty())
                            continue;
                        const std::string written =
                            cut ? tag.substr(0, k) : tag.substr(0, k) + change + tag.substr(k);
                        // Cut short: the bytes given end there, and what stands past them (here a
                        // value's end, or a tag's) is never read.
                        const std::string followed = "<r>" + written + "</r>", last = "<r>" + written;
                        const std::string pastValue = last + "\" b=\"2\"/></r>",
                                          pastTag = last + "'\t/>x</r>";
                        CXmlReader a(followed, gbk),
                            b(std::string_view(pastValue).substr(0, last.size()), gbk),
                            b2(std::string_view(pastTag).substr(0, last.size()), gbk),
                            alone(written, gbk, scl::XmlContext{});
                        ASSERT_EQ(a.Next(), Event::Start);
                        ASSERT_EQ(b.Next(), Event::Start);
                        const Event ea = a.Next(), eb = b.Next(), ec = alone.Next();
                        ASSERT_EQ(b2.Next(), Event::Start);
                        ASSERT_EQ(b2.Next(), eb) << written;
                        EXPECT_EQ(b2.Fault().at, b.Fault().at) << written;
                        EXPECT_EQ(b2.Position(), b.Position()) << written;
                        ASSERT_EQ(b2.Attributes().size(), b.Attributes().size()) << written;
                        // (A fault past the tag is one of what follows it.)
                        if (ea == Event::Fault && a.Fault().at >= 3 + written.size())
                            continue;
                        ++compared;
                        ASSERT_EQ(eb, ea) << written;
                        // (Alone, an end tag has no element to end.)
                        const bool endTag = written.size() > 1 && written[1] == '/';
                        if (!endTag) {
                            ASSERT_EQ(ec, ea) << written;
                        }
                        if (ea == Event::Fault) {
                            ++faults;
                            EXPECT_EQ(b.Fault().at, a.Fault().at) << written;
                            EXPECT_EQ(b.Fault().what, a.Fault().what) << written;
                            if (endTag)
                                continue;
                            EXPECT_EQ(alone.Fault().at + 3, a.Fault().at) << written;
                            EXPECT_EQ(alone.Fault().what, a.Fault().what) << written;
                            continue;
                        }
                        ASSERT_EQ(ea, Event::Start) << written;
                        EXPECT_EQ(b.Name(), a.Name());
                        EXPECT_EQ(b.IsEmpty(), a.IsEmpty());
                        EXPECT_EQ(alone.Name(), a.Name());
                        ASSERT_EQ(b.Attributes().size(), a.Attributes().size()) << written;
                        ASSERT_EQ(alone.Attributes().size(), a.Attributes().size()) << written;
                        for (std::size_t i = 0; i < a.Attributes().size(); ++i) {
                            const scl::XmlAttribute &x = a.Attributes()[i], &y = b.Attributes()[i],
                                                    &z = alone.Attributes()[i];
                            EXPECT_EQ(y.name, x.name) << written;
                            EXPECT_EQ(y.value, x.value) << written;
                            EXPECT_EQ(y.at, x.at) << written;
                            EXPECT_EQ(y.colon, x.colon) << written;
                            EXPECT_EQ(y.plain, x.plain) << written;
                            EXPECT_EQ(z.name, x.name) << written;
                            EXPECT_EQ(z.value, x.value) << written;
                            EXPECT_EQ(z.at + 3, x.at) << written;
                            EXPECT_EQ(z.plain, x.plain) << written;
                        }
                        EXPECT_EQ(b.Counts().peakAttributes, a.Counts().peakAttributes);
                        EXPECT_EQ(b.Counts().heldBytes, a.Counts().heldBytes);
                    }
    EXPECT_GT(compared, 3000u);
    EXPECT_GT(faults, 1000u);
}

// A name given twice is refused at its second place whatever is written after it (blanks around
// "=", either quote), whatever its length; names that differ only in their last byte or in their
// length pass.
TEST(XmlReader, RepeatedAttributeNamesAreFoundWhateverFollowsThem) {
    const std::vector<std::string> afters = {"=\"1\"", " = \"1\"", "='1'",
                                             "=\t'2'", "\n=\"\"",  "= \"&amp;\""};
    for (const std::string name :
         {"a", "ab", "abc", "abcd", "abcde", "doName", "lnInst", "aNameOfSeventeen1"})
        for (const std::string& first : afters)
            for (const std::string& second : afters)
                for (const std::string& other : {name, name.substr(0, name.size() - 1) + "Z", name + "a"}) {
                    const std::string head = "<r><e x=\"0\" " + name + first + " y=\"0\" ";
                    const std::string doc = head + other + second + "/></r>";
                    CXmlReader reader(doc, false);
                    ASSERT_EQ(reader.Next(), Event::Start);
                    const Event e = reader.Next();
                    if (other != name) {
                        EXPECT_EQ(e, Event::Start) << doc << reader.Fault().what;
                        continue;
                    }
                    ASSERT_EQ(e, Event::Fault) << doc;
                    EXPECT_EQ(reader.Fault().at, head.size()) << doc;
                    EXPECT_EQ(reader.Fault().what, "属性(" + name + ")重复") << doc;
                }
}

// The text between two tags, mostly a line end and an indent, is judged whole whatever its length
// and whatever stands in it: a character XML does not allow, or "]]>", is refused where it stands,
// and the text given is the bytes as written.
TEST(XmlReader, TextBetweenTagsIsJudgedWhateverItsIndent) {
    for (std::size_t before = 0; before <= 20; ++before)
        for (std::size_t after = 0; after <= 3; ++after)
            for (const std::string inner :
                 {"", "\t", "\r", "a", "&amp;", "\x01", "]]>", "\xEF\xBF\xBE", "\xC3\xA9"})
                for (const char blank : {' ', '\t'}) {
                    const std::string text =
                        "\n" + std::string(before, blank) + inner + std::string(after, ' ');
                    const std::string doc = "<r><a/>" + text + "<b/>" + std::string(20, ' ') + "</r>";
                    CXmlReader reader(doc, false);
                    reader.SetTextReported(true);
                    ASSERT_EQ(reader.Next(), Event::Start);
                    ASSERT_EQ(reader.Next(), Event::Start);
                    const Event e = reader.Next();
                    const std::size_t at = 7 + 1 + before;
                    if (inner == "\x01" || inner == "]]>" || inner == "\xEF\xBF\xBE") {
                        ASSERT_EQ(e, Event::Fault) << doc;
                        EXPECT_EQ(reader.Fault().at, at) << doc;
                        EXPECT_EQ(reader.Fault().what, inner == "]]>" ? "文字中不能有]]>"
                                                       : inner == "\x01" ? "文字含有XML不允许的字符U+0001"
                                                                         : "文字含有XML不允许的字符U+FFFE")
                            << doc;
                        continue;
                    }
                    ASSERT_EQ(e, Event::Text) << doc << reader.Fault().what;
                    EXPECT_EQ(reader.Text(), text);
                    ASSERT_EQ(reader.Next(), Event::Start);
                    EXPECT_EQ(reader.Name(), "b");
                    EXPECT_EQ(reader.Finish(), Event::Done);
                }
}

// In GBK-family text a value's characters outside ASCII are passed whole (two bytes, four with a
// digit second) whatever their second byte, by whichever reading takes the attribute: a value
// that the short reading takes (a name without a prefix) is the one the full reading gives with a
// prefix, and so are its faults.
TEST(XmlReader, GbkValuesAreReadAsTheFullReadingReadsThem) {
    std::size_t compared = 0, faults = 0;
    for (const char quote : {'"', '\''})
        for (const std::string before : {"", "v", "vvvvvvvvvvvvvvvvv"})
            for (const unsigned char lead : {0x81, 0xB0, 0xFE})
                for (const std::string second : {"\"", "'", "<", "&", ">", "1", "A", "\x80", "\xB0", "\t"})
                    for (const std::string after : {"", "x", "\"", "2\xB0\xA1", "\xA1"}) {
                        const std::string value = before + static_cast<char>(lead) + second + after;
                        const std::string tail = std::string(1, quote) + value + quote + " b=\"1\"/></r>";
                        const std::string head = "<r xmlns:p=\"urn:p\"><e ";
                        const std::string shortDoc = head + "a=" + tail, fullDoc = head + "p:a=" + tail;
                        CXmlReader s(shortDoc, true), f(fullDoc, true);
                        ASSERT_EQ(s.Next(), Event::Start);
                        ASSERT_EQ(f.Next(), Event::Start);
                        const Event es = s.Next(), ef = f.Next();
                        ASSERT_EQ(es, ef) << shortDoc << " " << s.Fault().what << " " << f.Fault().what;
                        ++compared;
                        if (es == Event::Fault) {
                            ++faults;
                            EXPECT_EQ(s.Fault().what, f.Fault().what) << shortDoc;
                            EXPECT_EQ(s.Fault().at + 2, f.Fault().at) << shortDoc;
                            continue;
                        }
                        ASSERT_EQ(s.Attributes().size(), f.Attributes().size()) << shortDoc;
                        for (std::size_t i = 0; i < s.Attributes().size(); ++i) {
                            const scl::XmlAttribute &x = s.Attributes()[i], &y = f.Attributes()[i];
                            EXPECT_EQ(x.value, y.value) << shortDoc;
                            EXPECT_EQ(x.at + (i == 0 ? 0 : 2), y.at) << shortDoc;
                            std::string roomX, roomY;
                            EXPECT_EQ(s.ValueView(x, roomX), f.ValueView(y, roomY)) << shortDoc;
                        }
                        EXPECT_EQ(s.Finish(), f.Finish()) << shortDoc;
                    }
    EXPECT_GT(compared, 800u);
    EXPECT_GT(faults, 100u);
}

// A character outside ASCII is passed whole whatever its second byte, even a "<" (the bytes of
// GBK-family text are not checked before): nothing past the bytes given is read all the same,
// wherever they end, in the tag's name, in an attribute or between them.
TEST(XmlReader, BytesPastTheEndAreNotReadAfterACharacterHidingAMarkupByte) {
    std::size_t compared = 0;
    for (const std::string tag :
         {"<e a=\"\x81<\" bb=\"12\" c = 'x\xB0\xA1y' d=\"1\"/>", "<e\x81< a=\"1\" bb=\"2\"/>",
          "<e a=\"\xB0\xA1\x81<\" b=\"\x81<\" cc=\"34\"/>", "<e p:a=\"\x81<\" bb=\"12\"/>"})
        for (std::size_t cut = 1; cut <= tag.size(); ++cut) {
            const std::string written = "<r xmlns:p=\"u\">" + tag.substr(0, cut);
            const std::string one = written + "1\" x=\"2\"/></r>", other = written + " \t/>'ab</r>";
            CXmlReader a(std::string_view(one).substr(0, written.size()), true),
                b(std::string_view(other).substr(0, written.size()), true);
            Event ea = Event::Start, eb = Event::Start;
            while (ea == eb && (ea == Event::Start || ea == Event::End)) {
                ea = a.Next();
                eb = b.Next();
                ++compared;
                ASSERT_EQ(ea, eb) << written;
                EXPECT_EQ(a.Position(), b.Position()) << written;
                EXPECT_EQ(a.Fault().at, b.Fault().at) << written;
                EXPECT_EQ(a.Fault().what, b.Fault().what) << written;
                ASSERT_EQ(a.Attributes().size(), b.Attributes().size()) << written;
                for (std::size_t i = 0; i < a.Attributes().size(); ++i)
                    EXPECT_EQ(a.Attributes()[i].value, b.Attributes()[i].value) << written;
            }
        }
    EXPECT_GT(compared, 100u);
}

TEST(XmlReader, AttributeValuesAreTheTreeReadersOnes) {
    const testsupport::TempDir dir;
    const std::filesystem::path file = dir / "a.scd";
    scdgen::ScdDocGenerator gen(7);
    int compared = 0, gbkFiles = 0, loaded = 0;
    for (int k = 0; k < 300; ++k) {
        // UTF-8; GBK declared; GBK bytes in a file declared UTF-8 (read as GBK all the same).
        const int encoding = k % 3;
        std::string doc = gen.Document(encoding != 0);
        if (encoding != 0) {
            const std::size_t declEnd = doc.find("?>");
            std::string body = declEnd == std::string::npos ? doc : doc.substr(declEnd + 2);
            std::string gbk;
            ASSERT_TRUE(platform::Utf8ToGbk(body, gbk)) << body;
            doc = (encoding == 1 ? "<?xml version=\"1.0\" encoding=\"GBK\"?>" : "<?xml version=\"1.0\"?>") +
                  gbk;
        }
        testsupport::WriteBytes(file, doc);
        scl::CSCLService service;
        service.SetRootName({});
        service.SetXmlFileName(file.string());
        // (A prefix the generator left unbound: the file is refused.)
        if (!service.LoadFromXmlFile())
            continue;
        ++loaded;
        gbkFiles += service.IsGbk() ? 1 : 0;
        std::vector<scl::CtBase> elements;
        Preorder(service.GetRoot(), elements);
        CXmlReader reader(doc, service.IsGbk());
        std::size_t at = 0;
        for (Event e = reader.Next(); e != Event::Done; e = reader.Next()) {
            ASSERT_NE(e, Event::Fault) << reader.Fault().what << "\n" << doc;
            if (e != Event::Start)
                continue;
            ASSERT_LT(at, elements.size());
            const scl::CtBase& element = elements[at++];
            EXPECT_EQ(reader.Name(), element.GetEleName());
            for (const scl::XmlAttribute& a : reader.Attributes()) {
                EXPECT_EQ(reader.Value(a), element.GetAttrValByName(a.name)) << a.name << "\n" << doc;
                ++compared;
            }
        }
        EXPECT_EQ(at, elements.size());
    }
    EXPECT_GT(loaded, 200);
    EXPECT_GT(compared, 1000);
    EXPECT_GT(gbkFiles, 100);
}

} // namespace
