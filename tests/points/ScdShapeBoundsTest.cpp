// The SCD import's memory and work whatever the shape of the file: padding in every section and at
// any depth inside an IED, many small IEDs, long texts. The bounds are judged by the counts the
// import reports (bytes parsed into trees, left out, parsed only to be judged, checked), never by
// time, and a read that keeps everything is shown to break them.
#include "points/SCDImport.h"

#include "platform/Gbk.h"
#include "projectmodel/ConfigDoc.h"
#include "scl/ElementFilter.h"
#include "tests/points/ScdFileFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace points;
using namespace projectmodel;

namespace {

// Where a shape puts its padding.
enum class Where {
    Header,
    Substation,
    Communication,
    PrivateUnderScl,
    Templates,
    UnusedTypes,
    TinyUnusedTypes,
    InIed
};

struct Shape {
    std::string name;
    Where where = Where::Substation;
    std::size_t paddingBytes = 0;
    int depth = 1;             // the levels the padding is nested in
    int ieds = 1;              // IEDs of the file, each with the padding when it is in the IEDs
    std::size_t textBytes = 8; // the description of each indication
    int strangers = 0;         // access points of the communication that name no IED of the file
    int members = 0;           // data-set members added to the first IED's data set
};

// paddingBytes of empty elements nested depth levels deep, spread evenly over the levels.
std::string Padding(std::size_t paddingBytes, int depth) {
    const std::size_t perLevel = std::max<std::size_t>(1, paddingBytes / 4 / static_cast<std::size_t>(depth));
    std::string level;
    for (std::size_t k = 0; k < perLevel; ++k)
        level += "<q/>";
    std::string out;
    for (int d = 0; d < depth; ++d)
        out += (d ? "<d x=\"1\">" : "") + level;
    for (int d = 1; d < depth; ++d)
        out += "</d>";
    return out;
}

// About bytes of types nothing uses: node types no node names, each with data objects of a type
// that only they reach, whose attribute is a structure of a type only it reaches.
std::string UnusedTypes(std::size_t bytes) {
    std::string out;
    for (int k = 0; out.size() < bytes; ++k) {
        const std::string n = std::to_string(k);
        out += "<LNodeType id=\"Un" + n + "\" lnClass=\"GGIO\"><DO name=\"Ind1\" type=\"UD" + n +
               "\"/><DO name=\"Ind2\" type=\"UD" + n + "\"/></LNodeType><DOType id=\"UD" + n +
               "\" cdc=\"SPS\"><DA name=\"stVal\" bType=\"Struct\" type=\"UA" + n +
               "\" fc=\"ST\"/></DOType>"
               "<DAType id=\"UA" +
               n + "\"><BDA name=\"a\" bType=\"BOOLEAN\"/><BDA name=\"b\" bType=\"BOOLEAN\"/></DAType>";
    }
    return out;
}

// About bytes of the smallest types nothing uses: empty data attribute types, each a few bytes,
// that would cost more held than written.
std::string TinyUnusedTypes(std::size_t bytes) {
    std::string out;
    for (int k = 0; out.size() < bytes; ++k)
        out += "<DAType id=\"" + std::to_string(k) + "\"/>";
    return out;
}

// An IED of three GGIO nodes of 37 described indications each, in one data set, on the access
// point apName; padding in a private of its first node.
std::string Ied(const std::string& name, const std::string& apName, const std::string& desc,
                const std::string& padding, int members = 0) {
    std::string out = "<IED name=\"" + name + "\" type=\"T\"><AccessPoint name=\"" + apName +
                      "\"><Server><LDevice inst=\"LD\">";
    for (int n = 1; n <= 3; ++n) {
        out += "<LN lnClass=\"GGIO\" inst=\"" + std::to_string(n) +
               "\" lnType=\"G\"><DataSet name=\"ds\">"
               "<FCDA ldInst=\"LD\" lnClass=\"GGIO\" lnInst=\"" +
               std::to_string(n) + "\" fc=\"ST\"/>";
        for (int k = 0; n == 1 && k < members; ++k)
            out += "<FCDA ldInst=\"LD\" lnClass=\"GGIO\" lnInst=\"" + std::to_string(k + 4) +
                   "\" fc=\"ST\" doName=\"Ind\"/>";
        out += "</DataSet>";
        for (int o = 1; o <= 37; ++o)
            out += "<DOI name=\"Ind" + std::to_string(o) + "\" desc=\"" + desc + "\"/>";
        if (n == 1)
            out += "<Private>" + padding + "</Private>";
        out += "</LN>";
    }
    return out + "</LDevice></Server></AccessPoint></IED>";
}

// The templates of the IEDs above, with the padding where the shape puts it.
std::string Templates(const Shape& shape) {
    const std::string pad = shape.where == Where::Templates ? Padding(shape.paddingBytes, shape.depth) : "";
    std::string out = "<DataTypeTemplates><LNodeType id=\"G\" lnClass=\"GGIO\">";
    for (int o = 1; o <= 37; ++o)
        out += "<DO name=\"Ind" + std::to_string(o) + "\" type=\"S\"/>";
    return out + "<Private>" + pad +
           "</Private></LNodeType>"
           "<DOType id=\"S\" cdc=\"SPS\"><DA name=\"stVal\" bType=\"BOOLEAN\" fc=\"ST\"/></DOType>"
           "<DAType id=\"Unused\"><BDA name=\"b\" bType=\"BOOLEAN\"/></DAType>" +
           (shape.where == Where::UnusedTypes ? UnusedTypes(shape.paddingBytes) : std::string()) +
           (shape.where == Where::TinyUnusedTypes ? TinyUnusedTypes(shape.paddingBytes) : std::string()) +
           "<EnumType id=\"E\">" + pad + "</EnumType></DataTypeTemplates></SCL>\n";
}

// An SCD of the shape: IEDs of three GGIO nodes of 37 described indications each, in one data set,
// and the padding where the shape puts it.
std::string ShapedScd(const Shape& shape) {
    const std::string pad = Padding(shape.paddingBytes, shape.depth);
    const std::string desc(shape.textBytes, 'd');
    const auto at = [&](Where where) { return shape.where == where ? pad : std::string(); };
    std::string out = "<?xml version=\"1.0\"?>\n<SCL><Header id=\"H\">" + at(Where::Header) +
                      "</Header><Substation name=\"S\"><VoltageLevel name=\"V\">" + at(Where::Substation) +
                      "</VoltageLevel></Substation><Communication><SubNetwork name=\"N\" type=\"8-MMS\">";
    for (int i = 0; i < shape.ieds; ++i)
        out += "<ConnectedAP iedName=\"R" + std::to_string(i) + "\" apName=\"S1\"><Address>" +
               (i == 0 ? at(Where::Communication) : std::string()) + "</Address></ConnectedAP>";
    for (int i = 0; i < shape.strangers; ++i)
        out += "<ConnectedAP iedName=\"X" + std::to_string(i) + "\" apName=\"S1\"/>";
    out += "</SubNetwork></Communication><Private type=\"P\">" + at(Where::PrivateUnderScl) + "</Private>";
    for (int i = 0; i < shape.ieds; ++i)
        out += Ied("R" + std::to_string(i), "S1", desc, at(Where::InIed), i == 0 ? shape.members : 0);
    return out + Templates(shape);
}

// What a parsed tree holds at most: its bytes, up to eight bytes a byte in attributes (a node of
// forty for one of at least five bytes), and up to two nodes of sixty-four bytes a "<" (an element,
// and a text before the next markup).
std::uint64_t TreeBytes(std::uint64_t bytes, std::uint64_t markup) {
    return 9 * bytes + 128 * markup;
}

// An access point held for the walk: its key and the hash set's node and bucket.
constexpr std::uint64_t kAccessPointBytes = 96;

// What the counts of a read say it held and did beyond what any shape may cost, or empty. Held at
// most: the file (mapped while it is cut; the IEDs read afterwards, a part of it on each thread),
// the skeleton (copied, then its tree), the tables of the data types, the records of what the walk
// reads of the IEDs being walked and the data-set members the walks held at once, the points' texts
// and the access points, and on each thread the largest IED parsed into a tree (its bytes, then its
// tree); allowed: twice the file and 300 bytes a point, and on each thread the tree of the largest
// tree parsed, or, when that is bigger than an IED parsed whole may be, of the biggest such IED (a
// "<" every three bytes at most). Work: each byte
// is parsed (into a tree, or as a run only judged) about once, and judged by the well-formedness
// check once, with the skeleton's kept bytes once more.
std::string BoundsBroken(const CSCDImport::ReadCounts& c, std::uint64_t threads) {
    const auto& r = c.reader;
    std::string broken;
    const std::uint64_t held =
        c.fileBytes + r.treeBytes + TreeBytes(r.treeBytes, r.treeMarkup) +
        threads * (r.largestPartBytes + TreeBytes(r.largestPartBytes, r.largestPartMarkup)) + c.textBytes +
        kAccessPointBytes * c.accessPoints + c.memberBytes + c.typeBytes + c.recordBytes;
    constexpr std::uint64_t kWhole = scl::kFilteredElementBytes;
    const std::uint64_t wholeTree =
        r.largestPartBytes < kWhole ? r.largestPartBytes + TreeBytes(r.largestPartBytes, r.largestPartMarkup)
                                    : kWhole + TreeBytes(kWhole, kWhole / 3);
    const std::uint64_t allowed = 2 * c.fileBytes + 300 * c.points + threads * wholeTree;
    if (held > allowed)
        broken += "held " + std::to_string(held) + " > " + std::to_string(allowed) + "; ";
    // The start and end tags of big elements are judged once more beside their content.
    const std::uint64_t parsed = r.treeBytes + r.partBytes + r.runBytes;
    if (parsed > c.fileBytes + c.fileBytes / 16)
        broken += "parsed " + std::to_string(parsed) + " > the file and a sixteenth; ";
    if (r.checkedBytes > c.fileBytes + r.treeBytes)
        broken += "checked " + std::to_string(r.checkedBytes) + " > the file and the skeleton; ";
    return broken;
}

class ScdShapeBounds : public scdtest::ScdFileFixture {
protected:
    ScdShapeBounds() : ScdFileFixture("shape.scd") {}

    struct Read {
        CSCDImport::ReadCounts counts;
        std::string cache; // the cache file the import wrote
        std::size_t models = 0;
    };
    // The whole import of the shape's file on two threads, leaving out what it does not read (the
    // default) or not.
    Read Import(const std::string& text, bool leaveOut) {
        const std::filesystem::path file = tmp / "shape.scd";
        testsupport::WriteBytes(file, text);
        CConfigDoc doc;
        CSCDImport import;
        import.SetThreads(kThreads);
        import.SetUnreadLeftOut(leaveOut);
        prompts.Clear();
        import.ImportSCD(doc, file.string());
        Read read;
        read.counts = import.LastReadCounts();
        // (A file refused writes none.)
        if (std::filesystem::exists(CSCDImport::CacheFilePath()))
            read.cache = testsupport::ReadBytes(CSCDImport::CacheFilePath());
        read.models = doc.m_infoModels.size();
        return read;
    }

    static constexpr std::uint64_t kThreads = 2;
};

// Every shape imports as a read that keeps everything does (the same cache, point for point), within
// the bounds.
TEST_F(ScdShapeBounds, EveryShapeImportsWithinTheBounds) {
    constexpr std::size_t kPadding = 1 << 20;
    const std::vector<Shape> shapes = {
        {"header", Where::Header, kPadding},
        {"substation", Where::Substation, kPadding},
        {"substation nested 40 deep", Where::Substation, kPadding, 40},
        {"communication", Where::Communication, kPadding, 3},
        {"private under SCL", Where::PrivateUnderScl, kPadding, 2},
        {"templates", Where::Templates, kPadding / 2, 5},
        {"types nothing uses", Where::UnusedTypes, 4 * kPadding},
        {"tiny types nothing uses", Where::TinyUnusedTypes, 4 * kPadding},
        {"IED, depth 1", Where::InIed, kPadding},
        {"IED, depth 33", Where::InIed, kPadding, 33},
        {"IED, depth 2000", Where::InIed, kPadding, 2000},
        {"many small IEDs", Where::InIed, 8 << 10, 2, 200},
        {"long texts", Where::Substation, 0, 1, 4, 4000},
        {"access points naming no IED", Where::Substation, 0, 1, 2, 8, 120000},
        {"many data-set members", Where::Substation, 0, 1, 1, 8, 0, 40000},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const std::string text = ShapedScd(shape);
        const Read read = Import(text, true);
        ASSERT_TRUE(prompts.Texts().empty()) << prompts.LastText();
        EXPECT_EQ(read.models, static_cast<std::size_t>(shape.ieds));
        EXPECT_EQ(read.counts.points, 111u * static_cast<std::uint64_t>(shape.ieds));
        EXPECT_EQ(read.counts.fileBytes, text.size());
        EXPECT_EQ(BoundsBroken(read.counts, kThreads), "");
        // The IEDs are read into records in the scan that judges them: no IED has a tree.
        EXPECT_EQ(read.counts.reader.partBytes, 0u);
        EXPECT_GT(read.counts.reader.readBytes, 0u);
        EXPECT_GT(read.counts.largestRecordBytes, 0u);
        // Only the access points an IED looks up are held.
        EXPECT_EQ(read.counts.accessPoints, static_cast<std::uint64_t>(shape.ieds));
        const Read whole = Import(text, false);
        EXPECT_EQ(read.cache, whole.cache);
        EXPECT_EQ(read.counts.points, whole.counts.points);
    }
}

// The bounds are shown to catch what they guard against: a read that keeps what the import never
// reads (the padding of a section in the skeleton's tree, that of an IED in its own) breaks them,
// on the same files the default read keeps within them.
TEST_F(ScdShapeBounds, AReadThatKeepsThePaddingBreaksTheBounds) {
    constexpr std::size_t kPadding = 1 << 20;
    for (const Shape& shape : {Shape{"substation", Where::Substation, kPadding},
                               Shape{"communication", Where::Communication, kPadding, 3},
                               Shape{"templates", Where::Templates, kPadding / 2, 5},
                               Shape{"types nothing uses", Where::UnusedTypes, 4 * kPadding},
                               Shape{"IED, depth 33", Where::InIed, kPadding, 33},
                               Shape{"access points naming no IED", Where::Substation, 0, 1, 2, 8, 120000},
                               Shape{"many data-set members", Where::Substation, 0, 1, 1, 8, 0, 40000}}) {
        SCOPED_TRACE(shape.name);
        const std::string text = ShapedScd(shape);
        EXPECT_EQ(BoundsBroken(Import(text, true).counts, kThreads), "");
        const std::string broken = BoundsBroken(Import(text, false).counts, kThreads);
        EXPECT_NE(broken.find("held "), std::string::npos) << broken;
    }
}

// The data-set members of an IED are held once and compactly: the count the walks report covers
// the members' texts, and the same members held as full texts (each three times, as strings, with a
// hash and two table slots in each of two indexes) would break the bounds on the same file.
TEST_F(ScdShapeBounds, MembersHeldAsFullTextsBreakTheBounds) {
    const Shape shape{"many data-set members", Where::Substation, 0, 1, 1, 8, 0, 40000};
    std::uint64_t textBytes = 0;
    for (int n = 1; n <= 3; ++n)
        textBytes += ("LD/GGIO" + std::to_string(n) + "$ST$$").size();
    for (int k = 0; k < shape.members; ++k)
        textBytes += ("LD/GGIO" + std::to_string(k + 4) + "$ST$Ind$").size();
    const std::uint64_t members = 3 + static_cast<std::uint64_t>(shape.members);
    const Read read = Import(ShapedScd(shape), true);
    ASSERT_TRUE(prompts.Texts().empty()) << prompts.LastText();
    EXPECT_EQ(read.counts.largestMembers, members);
    EXPECT_GE(read.counts.memberBytes, textBytes);
    EXPECT_EQ(BoundsBroken(read.counts, kThreads), "");
    CSCDImport::ReadCounts fullTexts = read.counts;
    fullTexts.memberBytes = 3 * (sizeof(std::string) * members + textBytes) + members * 2 * (8 + 2 * 4);
    const std::string broken = BoundsBroken(fullTexts, kThreads);
    EXPECT_NE(broken.find("held "), std::string::npos) << broken;
}

// The communication read from its bytes finds the access points the tree finds: those of the
// subnetworks of MMS (the type in any case), by local name, where an access point's name and "+"
// and its IED's name make the key the communication gives (also when the "+" falls elsewhere), and
// nothing of other subnetworks, deeper elements or a second communication.
TEST_F(ScdShapeBounds, TheCommunicationReadFromItsBytesFindsWhatTheTreeFinds) {
    const std::string desc = "d";
    const std::string text =
        "<?xml version=\"1.0\"?>\n<SCL xmlns:n=\"urn:n\"><Communication>"
        "<SubNetwork name=\"A\" type=\"8-mms\"><ConnectedAP iedName=\"R0\" apName=\"S1\"/>"
        "<n:ConnectedAP iedName=\"R1\" apName=\"S1\"><Address/></n:ConnectedAP>"
        "<ConnectedAP iedName=\"X+R2\" apName=\"S1\"/><ConnectedAP iedName=\"R5\" apName=\"\"/>"
        "<Private><ConnectedAP iedName=\"R3\" apName=\"S1\"/></Private></SubNetwork>"
        "<n:SubNetwork name=\"G\" type=\"IECGOOSE\"><ConnectedAP iedName=\"R4\" "
        "apName=\"S1\"/></n:SubNetwork>"
        "<n:SubNetwork name=\"B\" type=\"8-MMS\"><ConnectedAP iedName=\"R6\" "
        "apName=\"S&amp;1\"/></n:SubNetwork>"
        "</Communication><Communication><SubNetwork type=\"8-MMS\"><ConnectedAP iedName=\"R7\" "
        "apName=\"S1\"/>"
        "</SubNetwork></Communication>" +
        Ied("R0", "S1", desc, "") + Ied("R1", "S1", desc, "") + Ied("R2", "S1+X", desc, "") +
        Ied("R3", "S1", desc, "") + Ied("R4", "S1", desc, "") + Ied("R5", "S1", desc, "") +
        Ied("R6", "S&amp;1", desc, "") + Ied("R7", "S1", desc, "") + Templates(Shape{});
    const Read read = Import(text, true);
    ASSERT_TRUE(prompts.Texts().empty()) << prompts.LastText();
    // R0, R1, R2 and R6 are read: four IEDs of 111 points.
    EXPECT_EQ(read.counts.points, 4 * 111u);
    EXPECT_EQ(read.counts.accessPoints, 4u);
    const Read whole = Import(text, false);
    EXPECT_EQ(read.cache, whole.cache);
    EXPECT_EQ(whole.counts.points, read.counts.points);
}

// A communication that breaks XML's rules, in the markup the tree parser refuses or in what only
// the check refuses, is refused with the message, line and column of a read that parses it whole.
TEST_F(ScdShapeBounds, ACommunicationThatIsNoXmlIsRefusedAsWhenReadWhole) {
    const std::string faults[] = {
        "<ConnectedAP iedName=\"R0\" apName=\"S1\"></ConnectedAp>",
        "<ConnectedAP iedName=\"R0\" apName=\"S1\" iedName=\"R1\"/>",
        "<ConnectedAP iedName=\"R0\" apName=\"a & b\"/>",
        "<ConnectedAP iedName=\"R0\" apName=\"<\"/>",
        "<Address>\n]]></Address>",
        "<Address><x:P/></Address>",
        "<Address>\xEF\xBF\xBF</Address>",
        "<!-- a -- b -->",
        "<ConnectedAP iedName=\"R0\" apName=\"S1\">",
    };
    for (const std::string& fault : faults) {
        SCOPED_TRACE(fault);
        const std::string text =
            "<?xml version=\"1.0\"?>\n<SCL><Communication>\n<SubNetwork type=\"8-MMS\">" + fault +
            "</SubNetwork></Communication>" + Ied("R0", "S1", "d", "") + Templates(Shape{});
        const Read read = Import(text, true);
        const std::string refused = prompts.LastText();
        EXPECT_EQ(read.models, 0u);
        EXPECT_NE(refused.find("导入SCD失败"), std::string::npos) << refused;
        Import(text, false);
        EXPECT_EQ(refused, prompts.LastText());
    }
}

// The data types read from the templates' bytes are those the tree holds, as the walk finds them:
// element names with a prefix (not attributes), references in ids, names and classes, ids told
// apart only by case, the first of an id and of the templates standing, types and children nested
// deeper than the walk looks, references to missing types, loops, attributes missing (an empty id
// then matching an empty reference) or doubled, GBK files, and files refused inside the templates
// or the substation: the same cache and the same messages, text, line and column, as a read of the
// file in one tree.
TEST_F(ScdShapeBounds, TheTypesReadFromTheirBytesAreThoseOfTheTree) {
    const std::string ind =
        "<DOType id=\"S\" cdc=\"SPS\"><DA name=\"stVal\" bType=\"BOOLEAN\" fc=\"ST\"/></DOType>";
    const struct {
        const char* what;
        std::string templates;
        std::string lnType = "G";
        int points = -1; // of the IED's three nodes (-1: the file is refused)
        std::string substation = {};
    } cases[] = {
        {"prefixed elements",
         "<n:DataTypeTemplates xmlns:n=\"urn:n\"><n:LNodeType id=\"G\"><n:DO name=\"A\" type=\"S\"/>"
         "<DO name=\"B\" n:type=\"S\"/><DO name=\"C\" type=\"S\" n:name=\"x\"/></n:LNodeType>"
         "<n:DOType id=\"S\" cdc=\"SPS\"><n:DA name=\"stVal\" bType=\"BOOLEAN\" fc=\"ST\"/><x:DA "
         "xmlns:x=\"urn:x\" "
         "name=\"q\" bType=\"Quality\" fc=\"ST\"/></n:DOType></n:DataTypeTemplates>",
         "G", 6},
        {"references",
         "<DataTypeTemplates><LNodeType id=\"G&amp;1\"><DO name=\"Ind&#49;\" type=\"S&amp;T\"/>"
         "<DO name=\"I&lt;2\" type=\"s&#38;t\"/></LNodeType><DOType id=\"S&amp;T\" cdc=\"SP&#83;\"><DA "
         "name=\"st&#x56;al\" bType=\"BOOLEAN\" fc=\"S&#84;\"/></DOType></DataTypeTemplates>",
         "g&amp;1", 6},
        {"ids by case, the first standing",
         "<DataTypeTemplates><LNodeType id=\"g\"><DO name=\"A\" type=\"s\"/></LNodeType>"
         "<LNodeType id=\"G\"><DO name=\"B\" type=\"S\"/><DO name=\"C\" type=\"S\"/></LNodeType>"
         "<DOType id=\"S\" cdc=\"SPS\"><DA name=\"stVal\" bType=\"BOOLEAN\" fc=\"ST\"/><DA name=\"q\" "
         "bType=\"Quality\" "
         "fc=\"ST\"/></DOType><DOType id=\"s\" cdc=\"SPS\"/></DataTypeTemplates>",
         "G", 3},
        {"the first templates",
         "<DataTypeTemplates><LNodeType id=\"G\"><DO name=\"A\" type=\"S\"/></LNodeType>" + ind +
             "</DataTypeTemplates><DataTypeTemplates><LNodeType id=\"G\"><DO name=\"B\" type=\"S\"/><DO "
             "name=\"C\" "
             "type=\"S\"/></LNodeType><DOType id=\"T\" cdc=\"SPS\"/></DataTypeTemplates>",
         "G", 3},
        {"nested deeper",
         "<DataTypeTemplates><LNodeType id=\"G\"><DO name=\"A\" type=\"S\"/><Private><DO name=\"B\" "
         "type=\"S\"/><DOType id=\"S\"/></Private></LNodeType><Private><LNodeType id=\"G\"/></Private>" +
             ind + "</DataTypeTemplates>",
         "G", 3},
        {"missing types",
         "<DataTypeTemplates><LNodeType id=\"G\"><DO name=\"A\" type=\"S\"/><DO name=\"B\" type=\"X\"/>"
         "<DO name=\"C\" type=\"P\"/></LNodeType>" +
             ind +
             "<DOType id=\"P\" cdc=\"MV\"><DA name=\"mag\" bType=\"Struct\" type=\"None\" fc=\"MX\"/><SDO "
             "name=\"s\" "
             "type=\"None\"/></DOType></DataTypeTemplates>",
         "G", 3},
        {"a loop",
         "<DataTypeTemplates><LNodeType id=\"G\"><DO name=\"A\" type=\"P\"/></LNodeType><DOType id=\"P\" "
         "cdc=\"MV\"><DA name=\"mag\" bType=\"Struct\" type=\"L\" fc=\"MX\"/></DOType><DAType id=\"L\"><BDA "
         "name=\"f\" bType=\"Struct\" type=\"l\"/></DAType></DataTypeTemplates>"},
        {"attributes missing",
         "<DataTypeTemplates><LNodeType id=\"G\"><DO name=\"A\"/><DO type=\"S\"/></LNodeType>"
         "<DOType cdc=\"SPS\"><DA name=\"stVal\" bType=\"BOOLEAN\" fc=\"ST\"/><DA bType=\"BOOLEAN\" "
         "fc=\"ST\"/></DOType>" +
             ind + "</DataTypeTemplates>",
         "G", 6},
        {"an attribute doubled",
         "<DataTypeTemplates><LNodeType id=\"G\"><DO name=\"A\" type=\"S\" type=\"S\"/></LNodeType>" + ind +
             "</DataTypeTemplates>"},
        {"refused in the templates",
         "<DataTypeTemplates><LNodeType id=\"G\"><DO name=\"A\" type=\"S\"/></LNodeType>\n  " + ind +
             "<EnumType id=\"E\"><EnumVal ord=\"1\">a &amp b</EnumVal></EnumType></DataTypeTemplates>"},
        {"refused in the substation", "<DataTypeTemplates/>", "G", -1,
         "<Substation>\n <V><W></V></Substation>"},
    };
    for (const auto& c : cases) {
        std::string ied = Ied("R0", "S1", "d", "");
        for (std::size_t at = ied.find("lnType=\"G\""); at != std::string::npos;
             at = ied.find("lnType=\"G\"", at + 1))
            ied.replace(at + 8, 1, c.lnType);
        const std::string text = "<?xml version=\"1.0\"?>\n<SCL>" + c.substation +
                                 "<Communication><SubNetwork type=\"8-MMS\"><ConnectedAP iedName=\"R0\" "
                                 "apName=\"S1\"/></SubNetwork></Communication>" +
                                 ied + c.templates + "</SCL>\n";
        // Each case also in GBK, its names and ids in Chinese (some then differ where they differed
        // only by case).
        std::string gbk;
        std::string chinese = text;
        for (std::size_t at = chinese.find("\"G"); at != std::string::npos; at = chinese.find("\"G", at + 1))
            chinese.replace(at + 1, 1, "类型");
        ASSERT_TRUE(platform::Utf8ToGbk(chinese, gbk));
        gbk.replace(gbk.find("?>"), 0, " encoding=\"GBK\"");
        for (const bool inGbk : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inGbk ? " (GBK)" : ""));
            const std::string& file = inGbk ? gbk : text;
            const Read read = Import(file, true);
            const std::vector<std::string> told = prompts.Texts();
            const Read whole = Import(file, false);
            EXPECT_EQ(told, prompts.Texts());
            EXPECT_EQ(read.cache, whole.cache);
            EXPECT_EQ(read.counts.points, whole.counts.points);
            if (c.points < 0) {
                EXPECT_EQ(told.size(), 1u);
                EXPECT_EQ(read.models, 0u);
            } else {
                EXPECT_TRUE(told.empty()) << told.front();
                if (!inGbk) {
                    EXPECT_EQ(read.counts.points, static_cast<std::uint64_t>(c.points));
                }
            }
        }
    }
}

} // namespace
