// The SCL reader's verdict on generated documents against expat's with namespace processing:
// documents written mostly as XML allows, with every kind of fault XML forbids and the tree parser
// lets through planted here and there, and bytes changed at random; whole and cut into IEDs, the
// reader accepts exactly what expat accepts.
#include "tests/scl/ExpatVerdict.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class DocGenerator {
public:
    explicit DocGenerator(std::uint32_t seed) : rng_(seed) {}

    int Pick(int n) { return n > 1 ? std::uniform_int_distribution<int>(0, n - 1)(rng_) : 0; }

    std::string Document() {
        budget_ = 40 + Pick(200);
        std::string s;
        if (Pick(3))
            s += !Rare() ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : Decl();
        s += Misc();
        s += "<SCL" + std::string(Pick(2) ? " xmlns=\"http://www.iec.ch/61850/2003/SCL\"" : "") +
             " xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"" + Attrs() + ">";
        const int ieds = 1 + Pick(3);
        for (int i = 0; i < ieds; ++i) {
            s += Misc();
            s += Element(Pick(3) ? "IED" : (Pick(2) ? "p:IED" : "Header"), 1);
        }
        s += "</SCL>" + Misc();
        return s;
    }

    // A few bytes changed.
    std::string Mutate(std::string s) {
        static const char* const kInserts[] = {
            "<",      "&",    "]]>",        "--",        "<?xml version=\"1.0\"?>",
            "</a>",   "'",    "\"",         ">",         "&#0;",
            "&#x41;", "&zz;", "\x01",       " b=\"1\"",  "<a:b:c/>",
            "<r:x/>", ":",    "<!-- - -->", "<![CDATA[", "?>"};
        const int changes = 1 + Pick(2);
        for (int c = 0; c < changes && !s.empty(); ++c) {
            const std::size_t at = static_cast<std::size_t>(Pick(static_cast<int>(s.size())));
            switch (Pick(3)) {
            case 0:
                s.erase(at, 1 + static_cast<std::size_t>(Pick(4)));
                break;
            case 1:
                s.insert(at, 1, "<>&\"'/=! \n-?]:x"[Pick(15)]);
                break;
            default:
                s.insert(at, kInserts[Pick(sizeof kInserts / sizeof *kInserts)]);
                break;
            }
        }
        return s;
    }

private:
    std::string Decl() {
        static const char* const kDecls[] = {"<?xml version=\"1.0\"?>",
                                             "<?xml version='1.0' standalone='yes'?>",
                                             "<?xml version=\"1.0\" encoding=\"GBK\" standalone=\"no\" ?>",
                                             "<?xml version=\"1.1\"?>",
                                             "<?xml encoding=\"UTF-8\"?>",
                                             "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>",
                                             "<?xml version=\"1.0\" encoding=\"-x\"?>",
                                             "<?xml  version = \"1.0\"  ?>",
                                             "<?XML version=\"1.0\"?>",
                                             " <?xml version=\"1.0\"?>"};
        return kDecls[Pick(sizeof kDecls / sizeof *kDecls)];
    }

    // Mostly true: a fault is planted now and then.
    bool Rare() { return Pick(25) == 0; }

    std::string Misc() {
        static const char* const kMisc[] = {"", "", "\n", "<!-- c -->", "<!---->", "<!-- a - b -->",
                                            "<?pi data?>", "<?pi?>", "<?xml-stylesheet href='x'?>",
                                            // faults
                                            "<!-- a -- b -->", "<!-- x --->", "<?xml x?>", "<?p:i x?>",
                                            "text"};
        return kMisc[Rare() ? 9 + Pick(5) : Pick(9)];
    }

    std::string Value(char quote) {
        static const char* const kPieces[] = {"x",    "a b",      "&amp;",  "&lt;", "&#65;", "&#x10FFFF;",
                                              ">",    "&quot;",   "&apos;", "\t",   "<",     "&",
                                              "&zz;", "&#xFFFE;", "]]>",    "&#0;", "\n"};
        std::string v;
        const int pieces = Pick(3);
        for (int i = 0; i < pieces; ++i) {
            const int k = Pick(sizeof kPieces / sizeof *kPieces + 1);
            // Mostly what XML allows.
            if (k >= 10 && k < 16 && !Rare())
                v += "x";
            else if (k == sizeof kPieces / sizeof *kPieces)
                v += quote == '"' ? '\'' : '"';
            else
                v += kPieces[k];
        }
        return v;
    }

    std::string Attrs() {
        static const char* const kNames[] = {
            "name", "a",     "p:a",       "q:a",   "xml:lang", "xmlns:r", "b",           "xmlns:p",
            "r:a",  "xmlns", "xmlns:xml", "c:d:e", "p:",       ":a",      "xmlns:xmlns", "a"};
        std::string s;
        const int count = Pick(4);
        const int first = Pick(7);
        for (int i = 0; i < count; ++i) {
            // Distinct names of those XML allows, but now and then any.
            int k = Rare() ? Pick(sizeof kNames / sizeof *kNames) : (first + 3 * i) % 7;
            const char quote = Pick(2) ? '"' : '\'';
            std::string value = Value(quote);
            if (std::string_view(kNames[k]).substr(0, 5) == "xmlns")
                value = !Rare() ? "urn:r" : (Pick(2) ? "" : "http://www.w3.org/XML/1998/namespace");
            s += std::string(Pick(8) ? " " : "\n") + kNames[k] + (Pick(5) ? "=" : " = ") + quote + value +
                 quote;
        }
        return s;
    }

    std::string Text() {
        static const char* const kPieces[] = {"abc", " ",  "\n",        "&amp;", "&lt;x&gt;", "&#20108;",
                                              ">",   "]]", "'",         "\"",    "a=b",       "-->",
                                              "?>",  "&",  "&unknown;", "]]>",   "\x01"};
        std::string s;
        const int pieces = 1 + Pick(3);
        for (int i = 0; i < pieces; ++i) {
            int k = Pick(sizeof kPieces / sizeof *kPieces);
            if (k >= 13 && !Rare())
                k = 0;
            s += kPieces[k];
        }
        return s;
    }

    std::string Element(const std::string& name, int depth) {
        std::string s = "<" + name + Attrs() + (Pick(4) ? "" : " ");
        budget_ -= 10;
        if (Pick(4) == 0 || budget_ <= 0 || depth > 8)
            return s + "/>";
        s += ">";
        const int items = Pick(4);
        for (int i = 0; i < items; ++i) {
            const int k = Pick(10);
            if (k < 5) {
                static const char* const kNames[] = {"LN", "DOI", "p:LN", "Val", "a.b-c_d", "IED", "r:X"};
                s += Element(kNames[Pick(Rare() ? 7 : 6)], depth + 1);
            } else if (k < 8) {
                s += Text();
            } else if (k < 9) {
                s += Misc();
            } else {
                s += Pick(2) ? "<![CDATA[ <a> & ]] ]]>" : "<![CDATA[]]>";
            }
        }
        return s + "</" + name + (Pick(8) ? "" : " ") + ">";
    }

    std::mt19937 rng_;
    int budget_ = 0;
};

} // namespace

TEST(XmlCheck, TheReaderAcceptsWhatExpatAccepts) {
    const testsupport::TempDir dir;
    const std::filesystem::path file = dir / "g.xml";
    DocGenerator gen(61);
    int accepted = 0, refused = 0;
    for (int k = 0; k < 1500; ++k) {
        std::string doc = gen.Document();
        if (k % 3 == 0)
            doc = gen.Mutate(doc);
        ASSERT_TRUE(xmlverdict::Comparable(doc));
        testsupport::WriteBytes(file, doc);
        const bool expat = xmlverdict::ExpatAccepts(doc);
        (expat ? accepted : refused) += 1;
        EXPECT_EQ(xmlverdict::ReaderAccepts(file, false), expat) << doc;
        EXPECT_EQ(xmlverdict::ReaderAccepts(file, true), expat) << doc;
        // Read as a consumer reads it (texts given, elements skipped): the same verdict and fault.
        scl::XmlFault fault;
        EXPECT_EQ(xmlverdict::PullReaderAccepts(doc, fault), expat) << doc;
        EXPECT_TRUE(xmlverdict::PullReaderAgreesWithCheck(doc)) << doc;
    }
    // Both kinds are met often.
    EXPECT_GT(accepted, 300);
    EXPECT_GT(refused, 300);
}

// Attributes of the common shape are read by a shorter path than the others: whatever byte stands
// in a name, around "=" or in a value, and wherever, the verdict is expat's, the fault the one the
// check finds, and an accepted attribute's name and value are the bytes as written.
TEST(XmlCheck, AttributesOfEveryShapeAreJudgedAsExpatJudgesThem) {
    const std::vector<std::string> bytes = [] {
        std::vector<std::string> all;
        for (int b = 0; b < 0x80; ++b)
            all.emplace_back(1, static_cast<char>(b));
        for (const char* more : {"&amp;", "&#x41;", "&x;", "  ", "\r\n", "a:b", ":"})
            all.emplace_back(more);
        return all;
    }();
    const std::string name = "ab1", value = "v.w-1";
    std::size_t compared = 0, accepted = 0;
    // Before it an attribute of another name, or of its own (a duplicate, unless the byte changes
    // the name).
    for (const std::string other : {"x", "ab1"})
        for (const char quote : {'"', '\''})
            for (std::size_t part = 0; part < 3; ++part) {
                // The name, the text from the name's end to the opening quote, or the value.
                const std::string around[] = {name, " = ", value};
                for (std::size_t k = 0; k <= around[part].size(); ++k)
                    for (const std::string& b : bytes) {
                        std::string pieces[] = {name, "=", value};
                        if (part == 1)
                            pieces[1] = around[1];
                        pieces[part].insert(k, b);
                        const std::string tag =
                            " " + other + "=\"1\" " + pieces[0] + pieces[1] + quote + pieces[2] + quote;
                        const std::string doc = "<r><e" + tag + "/><e" + tag + ">t</e></r>";
                        const bool expat = xmlverdict::ExpatAccepts(doc);
                        scl::XmlFault fault;
                        ASSERT_EQ(xmlverdict::PullReaderAccepts(doc, fault), expat) << doc << "\n"
                                                                                    << fault.what;
                        ASSERT_TRUE(xmlverdict::PullReaderAgreesWithCheck(doc)) << doc;
                        ++compared;
                        if (!expat)
                            continue;
                        ++accepted;
                        scl::CXmlReader reader(doc, false);
                        ASSERT_EQ(reader.Next(), scl::CXmlReader::Event::Start);
                        ASSERT_EQ(reader.Next(), scl::CXmlReader::Event::Start);
                        ASSERT_EQ(reader.Attributes().size(), 2u) << doc;
                        const scl::XmlAttribute& a = reader.Attributes()[1];
                        // The name: up to "=", without the blanks before and after it.
                        const std::string named =
                            (pieces[0] + pieces[1]).substr(0, (pieces[0] + pieces[1]).find('='));
                        const std::size_t first = named.find_first_not_of(" \t\r\n");
                        const std::string expected =
                            named.substr(first, named.find_last_not_of(" \t\r\n") + 1 - first);
                        EXPECT_EQ(a.name, expected) << doc;
                        EXPECT_EQ(a.value, pieces[2]) << doc;
                        EXPECT_EQ(a.at, doc.find(tag) + other.size() + 6 + first) << doc;
                        EXPECT_EQ(a.colon, expected.find(':')) << doc;
                    }
            }
    EXPECT_GT(compared, 2000u);
    EXPECT_GT(accepted, 300u);
}
