// The SCD import's ceilings against real stations' texts, the ceilings of the texts themselves,
// and a file that does not fit in memory told as such.
#include "points/SCDImport.h"
#include "projectmodel/ConfigDoc.h"
#include "projectmodel/InfoModel.h"
#include "projectmodel/ProjectContext.h"
#include "tests/points/ScdFileFixture.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestFiles.h"

#include "platform/Gbk.h"
#include "scl/TypeWalkBudget.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

using namespace points;
using namespace projectmodel;
namespace fs = std::filesystem;

namespace {

class ScdImportTexts : public scdtest::ScdFileFixture {
protected:
    ScdImportTexts() : ScdFileFixture("texts.scd") {}
};

// A Chinese description of `characters` characters.
std::string Chinese(int characters) {
    static const char* const kWords[] = {"母", "线", "保", "护", "开", "关", "位", "置"};
    std::string text;
    for (int k = 0; k < characters; ++k)
        text += kWords[k % 8];
    return text;
}

// An IED "R" of `nodes` control nodes of `objects` breaker controls each (one point a control),
// every control described by a DOI of `characters` Chinese characters; before it, `padding` bytes
// of a comment.
std::string ControlStation(int nodes, int objects, int characters, std::size_t padding = 0) {
    const std::string desc = Chinese(characters);
    std::string lns;
    for (int n = 1; n <= nodes; ++n) {
        lns += "<LN lnClass=\"CSWI\" inst=\"" + std::to_string(n) + "\" lnType=\"C\">";
        for (int o = 0; o < objects; ++o)
            lns += "<DOI name=\"P" + std::to_string(o) + "\" desc=\"" + desc + "\"/>";
        lns += "</LN>";
    }
    std::string types = "<LNodeType id=\"C\" lnClass=\"CSWI\">";
    for (int o = 0; o < objects; ++o)
        types += "<DO name=\"P" + std::to_string(o) + "\" type=\"DPC\"/>";
    types += "</LNodeType><DOType id=\"DPC\" cdc=\"DPC\"><DA name=\"Oper\" bType=\"Struct\" type=\"Op\" "
             "fc=\"CO\"/></DOType><DAType id=\"Op\"><BDA name=\"ctlVal\" bType=\"BOOLEAN\"/></DAType>";
    // The padding in a comment between the root's children, which the document keeps.
    const std::string comment = padding ? "<!--" + std::string(padding, 'p') + "-->" : std::string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SCL>" + comment + "<Substation name=\"S\"/>" +
           "<Communication><SubNetwork name=\"N\" type=\"8-MMS\"><ConnectedAP iedName=\"R\" apName=\"S1\"/>"
           "</SubNetwork></Communication><IED name=\"R\" type=\"T\"><AccessPoint name=\"S1\"><Server>"
           "<LDevice inst=\"LD\">" +
           lns + "</LDevice></Server></AccessPoint></IED><DataTypeTemplates>" + types +
           "</DataTypeTemplates></SCL>\n";
}

} // namespace

// Points are counted as points whatever their texts carry: a busbar protection of 30,320 points
// described in 71 Chinese characters each (once refused as beyond 60,000 points), and one of 20,080
// points of 160 characters, are imported whole.
TEST_F(ScdImportTexts, CeilingsCountPointsNotTheBytesOfTheirTexts) {
    for (const auto& [nodes, characters] : {std::pair{379, 71}, std::pair{251, 160}}) {
        CConfigDoc doc;
        CSCDImport import;
        ASSERT_EQ(Load(doc, import, ControlStation(nodes, 80, characters)), 1);
        EXPECT_TRUE(prompts.Texts().empty()) << prompts.LastText();
        EXPECT_EQ(import.PointsRead(), static_cast<std::size_t>(nodes) * 80);
        ASSERT_EQ(doc.m_infoModels.size(), 1u);
        const auto& points = doc.m_infoModels[0]->m_allPoints;
        ASSERT_EQ(points.size(), static_cast<std::size_t>(nodes) * 80);
        EXPECT_EQ(points[0]->m_strDesc, Chinese(characters));
        EXPECT_EQ(points[0]->m_strReference, "LD/CSWI1$CO$P0$Oper$ctlVal");
    }
}

// The bytes of the points' texts have ceilings of their own, for an IED and for the file, told
// apart from the points' ceilings; the paths a walk builds too.
TEST_F(ScdImportTexts, TextsHaveTheirOwnCeilings) {
    // 100 points of 60 characters (180 bytes) and about 50 bytes of names each.
    const std::string text = ControlStation(10, 10, 60);
    scl::TypeWalkLimits limits;
    limits.textBytesPerIed = 10'000;
    CConfigDoc doc;
    CSCDImport import;
    import.SetWalkLimits(limits);
    EXPECT_EQ(Load(doc, import, text), 0);
    EXPECT_EQ(prompts.Texts(),
              std::vector<std::string>{"导入SCD失败：装置(R)的测点文字超出上限(每个装置至多10000字节)!"});
    EXPECT_TRUE(doc.m_infoModels.empty());
    // Well above it, the same file is imported.
    limits.textBytesPerIed = 30'000;
    import.SetWalkLimits(limits);
    EXPECT_EQ(Load(doc, import, text), 1);
    EXPECT_TRUE(prompts.Texts().empty()) << prompts.LastText();

    // The file's ceilings, reached by the second IED; a point is one point whatever its texts.
    using Budget = scl::CTypeWalkBudget;
    scl::TypeWalkLimits file;
    file.textBytesPerFile = 1000;
    file.pathBytesPerFile = 1000;
    file.pointsPerFile = 3;
    const struct {
        bool point;
        std::size_t bytes;
        Budget::Overflow what;
        const char* reason;
    } cases[] = {
        {true, 600, Budget::Overflow::FileTexts,
         "读到装置(B)时，全文件的测点文字超出上限(每个文件至多1000字节)"},
        {false, 600, Budget::Overflow::FilePaths,
         "读到装置(B)时，全文件展开的数据超出上限(每个文件的名称至多1000字节)"},
        {true, 0, Budget::Overflow::FilePoints, "读到装置(B)时，全文件的测点超出上限(每个文件至多3个)"}};
    for (const auto& c : cases) {
        Budget budget(file);
        budget.StartFile();
        budget.StartIed("A");
        EXPECT_TRUE(c.point ? budget.CountPoint(c.bytes) && budget.CountPoint(c.bytes / 2)
                            : budget.CountNode(c.bytes) && budget.CountNode(c.bytes / 2));
        budget.StartIed("B");
        EXPECT_FALSE(c.point ? budget.CountPoint(c.bytes) && budget.CountPoint(c.bytes)
                             : budget.CountNode(c.bytes));
        EXPECT_EQ(budget.What(), c.what);
        EXPECT_EQ(budget.Reason(), c.reason);
    }
}

namespace {

// Allocations of the XML parser from this size on fail while armed.
std::atomic<std::size_t> failFrom{SIZE_MAX};
void* Allocate(std::size_t size) {
    return size >= failFrom.load() ? nullptr : std::malloc(size);
}

struct FailingParser {
    explicit FailingParser(std::size_t from) {
        failFrom = from;
        pugi::set_memory_management_functions(&Allocate, &std::free);
    }
    ~FailingParser() { failFrom = SIZE_MAX; }
};

} // namespace

// A well-formed file the parser has no memory for says so (here the part outside the IEDs,
// 256 KB of a comment between the root's children), instead of calling it unparsable; the same
// file is imported once there is memory.
TEST_F(ScdImportTexts, AParseOutOfMemorySaysSo) {
    const std::string padded = ControlStation(1, 1, 4, 256 << 10);
    const fs::path scd = tmp / "texts.scd";
    CConfigDoc doc;
    CSCDImport import;
    {
        // Buffers above the parser's pages of 32 KB fail.
        const FailingParser failing((32 << 10) + 1);
        EXPECT_EQ(Load(doc, import, padded), 0);
    }
    EXPECT_EQ(prompts.Texts(),
              std::vector<std::string>{"导入SCD失败：文件(" + scd.string() + ")过大，内存不足!"});
    EXPECT_TRUE(doc.m_infoModels.empty());
    EXPECT_EQ(Load(doc, import, padded), 1);
    EXPECT_TRUE(prompts.Texts().empty()) << prompts.LastText();
}

namespace {

// A station of one IED whose controls carry the descriptions given, in that order.
std::string DescribedControls(const std::vector<std::string>& descs) {
    std::string lns = "<LN lnClass=\"CSWI\" inst=\"1\" lnType=\"C\">";
    std::string types = "<LNodeType id=\"C\" lnClass=\"CSWI\">";
    for (std::size_t o = 0; o < descs.size(); ++o) {
        lns += "<DOI name=\"P" + std::to_string(o) + "\" desc=\"" + descs[o] + "\"/>";
        types += "<DO name=\"P" + std::to_string(o) + "\" type=\"DPC\"/>";
    }
    lns += "</LN>";
    types += "</LNodeType><DOType id=\"DPC\" cdc=\"DPC\"><DA name=\"Oper\" bType=\"Struct\" type=\"Op\" "
             "fc=\"CO\"/></DOType><DAType id=\"Op\"><BDA name=\"ctlVal\" bType=\"BOOLEAN\"/></DAType>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SCL><Communication><SubNetwork name=\"N\" "
           "type=\"8-MMS\"><ConnectedAP iedName=\"R\" apName=\"S1\"/></SubNetwork></Communication>"
           "<IED name=\"R\" type=\"T\" desc=\"主变\"><AccessPoint name=\"S1\"><Server><LDevice inst=\"LD\">" +
           lns + "</LDevice></Server></AccessPoint></IED><DataTypeTemplates>" + types +
           "</DataTypeTemplates></SCL>\n";
}

} // namespace

// Descriptions holding characters GBK cannot hold (a no-break space, µ, ², ©, ™, •, ä, Korean, an
// emoji) are imported as the cache file holds them, with '?' in their place, and the import says
// how many there were and names the first; the device models, the project's points and the cache
// hold the same texts, which the project's GBK files can hold.
TEST_F(ScdImportTexts, DescriptionsGbkCannotHoldAreStoredAsTheCacheHoldsThem) {
    const std::vector<std::string> descs = {"开关位置", "测温\xC2\xA0表", "电流µA",  "面积m²",
                                            "版权©",    "商标™",          "要点•",   "Gerät",
                                            "한국",     "告警😀",          "合闸位置"};
    CConfigDoc doc;
    CSCDImport import;
    const fs::path scd = tmp / "texts.scd";
    testsupport::WriteBytes(scd, DescribedControls(descs));
    prompts.Clear();
    import.ImportSCD(doc, scd.string());
    ASSERT_EQ(prompts.Count(), 1u);
    EXPECT_EQ(
        prompts.LastText(),
        "SCD文件中有9个描述含有GBK编码无法表示的字符，这些字符已改为“?”(与装置列表缓存文件相同)，第一个是"
        "装置(R)的测点(LD/CSWI1$CO$P1$Oper$ctlVal)的描述“测温\xC2\xA0表”");
    // Every entry's description is one GBK holds, and is what its GBK form reads back as; so in
    // the cache read back.
    for (const bool fromCache : {false, true}) {
        SCOPED_TRACE(fromCache ? "read back from the cache" : "imported");
        CConfigDoc reopened;
        if (fromCache) {
            ASSERT_TRUE(reopened.LoadIEDListFromSCD());
        }
        const projectmodel::CDeviceTemplate* model =
            (fromCache ? reopened : doc).m_deviceModels.FindByName("R_T");
        ASSERT_NE(model, nullptr);
        std::vector<std::string> stored;
        for (int g = 0; g < model->m_groups.GetSize(); ++g)
            for (int e = 0; e < model->m_groups[g].m_entries.GetSize(); ++e)
                stored.push_back(std::string(model->m_groups[g].m_entries[e].m_strDesc.View()));
        ASSERT_GE(stored.size(), descs.size());
        for (std::size_t k = 0; k < descs.size(); ++k) {
            EXPECT_TRUE(platform::SurvivesGbk(stored[k])) << stored[k];
            EXPECT_EQ(stored[k], platform::FromGbk(platform::ToGbk(descs[k])));
        }
        EXPECT_EQ(stored[0], "开关位置");
        EXPECT_EQ(stored[2], "电流?A");
    }
    // A file of texts GBK holds says nothing more.
    testsupport::WriteBytes(scd, DescribedControls({"开关位置", "合闸"}));
    prompts.Clear();
    import.ImportSCD(doc, scd.string());
    EXPECT_TRUE(prompts.Texts().empty()) << prompts.LastText();
}
