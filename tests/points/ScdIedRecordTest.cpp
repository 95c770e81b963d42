// The record of what the SCD import's walk reads of an IED: read from the IED's bytes in the scan
// that judges them, it holds byte for byte what it holds read from the IED's tree, on the markup
// and texts where the two could part (namespace prefixes, references, CDATA, comments and several
// text runs in a Val, blanks, GBK, names differing in case, repeated and nested elements, missing
// attributes); and an IED that is no XML is refused with the message of its parse.
#include "points/ScdIedRecord.h"

#include "scl/SCLService.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace points::scdwalk;
using scl::CDataSetMembers;
using scl::CSCLService;
using scl::CtBase;
using scl::CXmlReader;

namespace {

// Everything a record holds, in the order the walk reads it, and the data-set members.
std::string Dump(const CIedRecord& r, const CDataSetMembers& members) {
    std::string out;
    const auto text = [&](RecordText t) {
        out += '[';
        out += r.Text(t);
        out += ']';
    };
    for (int i = 0; i < CIedRecord::IedTexts; ++i)
        out += "[" + std::string(r.Ied(static_cast<CIedRecord::IedText>(i))) + "]";
    const auto instance = [&](const auto& self, std::uint32_t i, int depth) -> void {
        const CIedRecord::Instance& in = r.InstanceAt(i);
        out += "\n" + std::string(static_cast<std::size_t>(depth) * 2, ' ');
        text(in.name);
        text(in.desc);
        text(in.dU);
        text(in.ctlModel);
        out += std::to_string(in.sdis);
        for (std::uint32_t s = in.firstSdi; s != kNoElement; s = r.InstanceAt(s).next)
            self(self, s, depth + 1);
    };
    for (const CIedRecord::AccessPoint& ap : r.AccessPoints()) {
        out += "\nAP";
        text(ap.name);
        for (std::uint32_t d = ap.firstDevice; d < ap.endDevice; ++d) {
            const CIedRecord::Device& ld = r.DeviceAt(d);
            out += "\n LD";
            text(ld.inst);
            for (std::uint32_t n = ld.ln0 != kNoElement ? ld.ln0 : ld.firstLn; n != kNoElement;
                 n = n == ld.ln0 ? ld.firstLn : r.NodeAt(n).next) {
                const CIedRecord::Node& node = r.NodeAt(n);
                out += "\n  LN";
                text(node.lnType);
                text(node.lnClass);
                text(node.prefix);
                text(node.inst);
                out += node.settingControl ? "SG" : "";
                out += std::to_string(node.dois);
                for (std::uint32_t i = node.firstDoi; i != kNoElement; i = r.InstanceAt(i).next)
                    instance(instance, i, 2);
            }
        }
    }
    out += "\nmembers";
    for (std::size_t m = 0; m < members.Size(); ++m)
        out += "\n" + std::string(members.Member(m));
    return out;
}

// An IED of every shape the record reads (the root binds the prefix s to SCL's namespace and e to
// another; "\r\n" line ends where the text says so), with elements and attributes whose names
// differ from those it reads in one byte ("near miss").
const char* const kTrickyIed =
    "<s:IED name=\"R&amp;1\" desc=\"a&#x4E00;b&#20108; \" manufacturer=\"M&lt;\" type=\"  T\tx\r\n y\" "
    "e:name=\"other\">"
    "<FCDA ldInsX=\"near miss\" ldInst=\"LD\" lnClass=\"GGIO\" lnInst=\"1\" fc=\"ST\" doName=\"Ind1.q\"/>"
    "<Services><FCDA ldInst=\"X\" prefix=\"p\" lnClass=\"L\" lnInst=\"2\" fc=\"MX\" doName=\"A.phsA\" "
    "daName=\"cVal.mag\"/></Services>"
    "<s:AccessPoint name=\"S1\"><Server><LDevice inst=\"LD&amp;\">"
    "<LNx lnType=\"G\" lnClass=\"near miss\"/><LN1 lnType=\"G\" lnClass=\"near miss\"/>"
    "<FCDx ldInst=\"near miss\"/><LDevicx inst=\"near miss\"/>"
    "<LN lnTypX=\"near miss\" lnClass=\"GGIO\" inst=\"1\" lnType=\"G\" prefix=\"\">"
    "<DOI name=\"Ind1\" desc=\"first\"/><DOI name=\"IND1\" desc=\"second\"/>"
    "<DOx name=\"near miss\"/><xOI name=\"near miss\"/><SDx name=\"near miss\"/><DAx name=\"dU\"/>"
    "<e:DOI name=\"Ind2\" desc=\"line&#10;feed\">"
    "<SDI name=\"stVal\" desc=\"s1\"><DAI name=\"dU\"><Val>  a<!--c--> <![CDATA[ <b>&amp; ]]>&amp;<?pi x?>  "
    "z \r\n</Val><Val>second</Val></DAI></SDI>"
    "<sdi name=\"lower-case element\"/><SDI desc=\"no name\"><SDI name=\"deep\" desc=\"d\"/></SDI>"
    "<DAI name=\"DU\"/><DAI name=\"dU\"><Val>not this one</Val></DAI>"
    "<DAI name=\"ctlmodel\"><s:Val>\r\n   status-only\t</s:Val></DAI>"
    "<DOI name=\"nested\"/></e:DOI>"
    "<DOI name=\"runs\"><DAI name=\"dU\"><Val>x<!--a-->  \r\n <!--b-->y<e:i>inner</e:i>  w\rv</Val></DAI>"
    "<DAI name=\"ctlModel\"/><DAI name=\"ctlModel\"><Val>not this</Val></DAI></DOI>"
    "<DOI name=\"cdata\"><DAI name=\"dU\"><Val><![CDATA[ ]]></Val></DAI>"
    "<DAI name=\"ctlModel\"><Val><Val>inner</Val>&#32;&#x20;</Val></DAI></DOI>"
    "</LN>"
    "<LN0 lnClass=\"LLN0\" inst=\"\" lnType=\"L0\"><SettingControl numOfSGs=\"2\"/>"
    "<DOI name=\"Mod\"><DAI name=\"ctlModel\"><Val>direct-with-normal-security</Val></DAI></DOI></LN0>"
    "<LN0 lnClass=\"LLN0\" inst=\"second\" lnType=\"L0\"><DOI name=\"unread\"/></LN0>"
    "<Private><LDevice inst=\"in a private\"><LN lnClass=\"X\" inst=\"9\" lnType=\"G\"/></LDevice>"
    "<DOI name=\"not below a node\"/></Private>"
    "<LDevice inst=\"nested\"><LN0 lnType=\"L0\" lnClass=\"LLN0\"/><SettingControl/></LDevice>"
    "<LN lnClass=\"GGIO\" inst=\"2\" lnType=\"G\"><Private><SettingControl/></Private></LN>"
    "<LN inst=\"3\"><DOI/><DOI name=\"\" desc=\"unnamed\"/></LN>"
    "</LDevice></Server></s:AccessPoint>"
    "<AccessPoint name=\"S2\"/><AccessPoint/>"
    "<Other><AccessPoint name=\"not one\"><LDevice inst=\"no\"/></AccessPoint><FCDA ldInst=\"deep\"/></Other>"
    "</s:IED>";

class ScdIedRecords : public ::testing::Test {
protected:
    // The file of the IEDs (the first line of text its declaration), loaded with its IEDs left
    // out of the document (streamed) or in it.
    void Load(const std::string& declaration, const std::string& ieds, bool gbk, bool streamed) {
        const std::string text =
            declaration +
            "\n<SCL xmlns=\"http://www.iec.ch/61850/2003/SCL\" xmlns:s=\"http://www.iec.ch/61850/2003/SCL\" "
            "xmlns:e=\"urn:e\"><Header id=\"H\"/>" +
            ieds + "<DataTypeTemplates/></SCL>\n";
        if (gbk)
            testsupport::WriteGbkText(dir_ / "r.scd", text);
        else
            testsupport::WriteBytes(dir_ / "r.scd", text);
        service.SetXmlFileName((dir_ / "r.scd").string());
        service.SetStreamedElement(streamed ? "IED" : "");
        ASSERT_EQ(service.LoadFromXmlFile(), 1) << service.GetErrorText();
    }

    // The index-th IED left out: its record read from its tree, and read from its bytes.
    std::pair<std::string, std::string> BothWays(int index) {
        std::string error;
        const CtBase ied = service.ParseStreamed(index, part, error);
        EXPECT_TRUE(ied) << error;
        record.Read(ied, members);
        const std::string fromTree = Dump(record, members);
        const bool read = service.ReadStreamed(
            index, part, error, {}, [this](CXmlReader& reader) { return record.Read(reader, members); });
        EXPECT_TRUE(read) << error;
        return {fromTree, Dump(record, members)};
    }

    CSCLService service;
    CSCLService::CPart part;
    CIedRecord record;
    CDataSetMembers members;

private:
    testsupport::TempDir dir_;
};

TEST_F(ScdIedRecords, ReadFromTheBytesHoldsWhatTheTreeHolds) {
    const std::string gbkTexts = "<IED name=\"装置\" desc=\"母线&amp;保护&#x4E00;\"><AccessPoint name=\"点\">"
                                 "<LDevice inst=\"保护\"><LN lnType=\"类\" lnClass=\"GGIO\" inst=\"1\">"
                                 "<DOI name=\"开关\" desc=\"位置\"><DAI name=\"dU\"><Val>\n 母线 &lt;一&gt;"
                                 "<![CDATA[&amp;二]]>\n</Val></DAI></DOI></LN></LDevice></AccessPoint></IED>";
    struct Case {
        const char* name;
        std::string declaration, ieds;
        bool gbk;
    } const cases[] = {
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", std::string(kTrickyIed) + "<IED/>", false},
        {"GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?>", kTrickyIed + gbkTexts, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.declaration, c.ieds, c.gbk, true);
        ASSERT_EQ(service.GetStreamedCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto [fromTree, fromBytes] = BothWays(i);
            EXPECT_EQ(fromBytes, fromTree);
        }
        // What the record holds of the IED is what the walk reads: the access points of the IED
        // alone, every device below them however deep, the first LN0 before the LNs, the SDIs of
        // DOIs and SDIs, the first DAI of each name the walk reads, and every FCDA.
        const std::string tricky = BothWays(0).second;
        for (const char* held :
             {"\nAP[S1]\n LD[LD&]\n  LN[L0][LLN0][][]SG1", "\n LD[in a private]", "\n LD[nested]",
              "\nAP[S2]\nAP[]\nmembers", "[stVal][s1][a <b>&amp; &  z][]0",
              "[Mod][][][direct-with-normal-security]0", "[runs][][xy  w\nv][]0", "[cdata][][][]0",
              "LN[][][][3]0", "X/pL2$MX$A$phsA$cVal$mag", "\ndeep/$$$", "\nLD/GGIO1$ST$Ind1$q$"})
            EXPECT_NE(tricky.find(held), std::string::npos) << held << " in " << tricky;
        for (const char* unread : {"unread", "not one", "[LLN0][][second]", "not this", "inner", "not below",
                                   "nested][", "near miss"})
            EXPECT_EQ(tricky.find(unread), std::string::npos) << unread << " in " << tricky;
    }
}

// A data-set member is written whole, its names of any length (none to past two words) one after
// another, the dots of its data object and attribute names made "$".
TEST_F(ScdIedRecords, AMemberHoldsEachOfItsNamesWhole) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::string fcdas, expected;
    for (std::size_t n = 0; n <= 20; ++n) {
        // The names of each member differ in length, so that each is of every length once.
        const auto name = [&](std::size_t k) {
            std::string text = letters.substr(k % 5, (n + k) % 21);
            for (std::size_t at = 3; at < text.size(); at += 5)
                text[at] = '.';
            return text;
        };
        const std::string ld = name(0), prefix = name(1), cls = name(2), inst = name(3), fc = name(4),
                          doName = name(5), daName = name(6);
        fcdas += "<FCDA ldInst=\"" + ld + "\" prefix=\"" + prefix + "\" lnClass=\"" + cls + "\" lnInst=\"" +
                 inst + "\" fc=\"" + fc + "\" doName=\"" + doName + "\" daName=\"" + daName + "\"/>";
        std::string path = doName + "$" + daName;
        std::replace(path.begin(), path.end(), '.', '$');
        expected += "\n" + ld + "/" + prefix + cls + inst + "$" + fc + "$" + path;
    }
    Load("<?xml version=\"1.0\"?>", "<IED name=\"R\"><DataSet>" + fcdas + "</DataSet></IED>", false, true);
    const auto [fromTree, fromBytes] = BothWays(0);
    EXPECT_EQ(fromBytes, fromTree);
    EXPECT_EQ(fromBytes.substr(fromBytes.find("\nmembers") + 8), expected);
}

// The IEDs a file keeps in its document are read into the same records as those left out of it.
TEST_F(ScdIedRecords, AnIedInTheDocumentIsReadAsOneLeftOut) {
    Load("<?xml version=\"1.0\"?>", kTrickyIed, false, true);
    const std::string fromBytes = BothWays(0).second;
    Load("<?xml version=\"1.0\"?>", kTrickyIed, false, false);
    record.Read(service.GetRoot().FindOneEleByID(scl::EleID::IED, false), members);
    EXPECT_EQ(Dump(record, members), fromBytes);
}

// An IED that is no XML, in the markup the parser refuses or in what only the check refuses, is
// refused with the message its parse gives.
TEST_F(ScdIedRecords, AnIedThatIsNoXmlIsRefusedAsItsParseRefusesIt) {
    for (const char* fault : {"<LN></Ln>", "<LN inst=\"1\" inst=\"2\"/>", "<LN desc=\"a & b\"/>", "<x:LN/>",
                              "<DOI>]]></DOI>", "<!-- a -- b -->"}) {
        SCOPED_TRACE(fault);
        Load("<?xml version=\"1.0\"?>",
             std::string("<IED name=\"R\"><AccessPoint name=\"S1\">\n<LDevice inst=\"LD\">") + fault +
                 "</LDevice></AccessPoint></IED>",
             false, true);
        std::string parsed, read;
        EXPECT_FALSE(service.ParseStreamed(0, part, parsed));
        EXPECT_FALSE(service.ReadStreamed(
            0, part, read, {}, [this](CXmlReader& reader) { return record.Read(reader, members); }));
        EXPECT_NE(parsed, "");
        EXPECT_EQ(read, parsed);
    }
}

// Names of DOIs and SDIs are looked up without regard to case, the first of a name found, among
// few children as among many (which are looked up through an index).
TEST_F(ScdIedRecords, TheFirstChildOfANameIsFoundAmongFewAndMany) {
    for (const int count : {3, 40}) {
        SCOPED_TRACE(count);
        std::string sdis;
        for (int k = count; k > 0; --k)
            sdis += "<SDI name=\"s" + std::to_string(k) + "\" desc=\"" + std::to_string(k) + "\"/>";
        sdis +=
            "<SDI name=\"S2\" desc=\"again\"/><SDI name=\"Sx\" desc=\"x1\"/><SDI name=\"sX\" desc=\"x2\"/>";
        Load("<?xml version=\"1.0\"?>",
             "<IED><AccessPoint><LDevice><LN lnType=\"G\"><DOI name=\"d\">" + sdis +
                 "</DOI></LN></LDevice></AccessPoint></IED>",
             false, true);
        BothWays(0);
        const std::uint32_t doi = record.NodeAt(record.DeviceAt(0).firstLn).firstDoi;
        const CIedRecord::Instance& d = record.InstanceAt(doi);
        CRecordLookup lookup;
        const auto desc = [&](std::string_view name) {
            const std::uint32_t found = lookup.Find(record, d.firstSdi, d.sdis, name);
            return found == kNoElement ? std::string("none")
                                       : std::string(record.Text(record.InstanceAt(found).desc));
        };
        EXPECT_EQ(desc("S2"), "2");
        EXPECT_EQ(desc("s1"), "1");
        EXPECT_EQ(desc("SX"), "x1");
        EXPECT_EQ(desc("s0"), "none");
        EXPECT_EQ(desc("s"), "none");
    }
}

} // namespace
