// The device model of an imported IED: groups of at most 200 entries numbered class by class, the
// tap changers' group and its number, the special indications.
#include "points/ScdDeviceModel.h"
#include "tests/support/Found.h"

#include "platform/Archive.h"
#include "projectmodel/InfoModel.h"
#include "projectmodel/TextHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace points;
using namespace projectmodel;

namespace {

CSCDPointRef Ref(const std::string& fcda, const char* category = "遥信") {
    CSCDPointRef r(fcda, "SPS", "");
    r.m_strDesc = fcda;
    r.m_strCategory = category;
    r.m_strOnText = "合";
    r.m_strOffText = "分";
    return r;
}

// The model built from point records stores and compares as the one built from the points.
CDeviceTemplate ExpectRecordsBuildThePointsModel(const CInfoModel& info,
                                                 const std::vector<ScdPointRecord>& records) {
    const CDeviceTemplate fromRefs = BuildDeviceModel(info);
    CDeviceTemplate fromRecords = BuildDeviceModel(info, records);
    platform::CArchive a, b;
    fromRefs.Store(a);
    fromRecords.Store(b);
    EXPECT_EQ(b.Bytes(), a.Bytes());
    EXPECT_TRUE(fromRecords == fromRefs);
    return fromRecords;
}

} // namespace

TEST(DeviceModelTest, GroupsHoldAtMost200EntriesAndClassesKeepTheirNumbers) {
    CInfoModel info;
    info.m_strName = "A";
    info.m_strType = "B";
    for (int i = 0; i < 450; ++i)
        info.m_indications.push_back(
            std::make_unique<CSCDPointRef>(Ref("LD/GGIO1$ST$Ind" + std::to_string(i) + "$stVal")));
    info.m_measurands.push_back(std::make_unique<CSCDPointRef>(Ref("LD/MMXU1$MX$Hz$mag$f", "遥测")));
    info.m_others.push_back(std::make_unique<CSCDPointRef>(Ref("LD/LLN0$SP$SGCB$ActSG", "定值区号")));
    info.m_others.push_back(std::make_unique<CSCDPointRef>(Ref("LD/PTOC1$SG$StrVal$setMag$f", "定值")));
    info.m_others.back()->m_strDesc = "I>=1A";
    const CDeviceTemplate tpl = BuildDeviceModel(info);
    EXPECT_EQ(tpl.m_strName, "A_B");
    std::vector<std::pair<int, int>> groups;
    for (const CInfoGroup& g : tpl.m_groups)
        groups.emplace_back(g.m_nGroupNo, g.m_entries.GetSize());
    EXPECT_EQ(groups, (std::vector<std::pair<int, int>>{
                          {1, 200}, {2, 200}, {3, 50}, {4, 1}, {6, 1}, {7, 1}, {255, 4}}));
    EXPECT_EQ(testsupport::Found(tpl.FindEntry(2, 1))->m_nSeq, 1);
    EXPECT_EQ(testsupport::Found(tpl.FindEntry(3, 50))->m_strReference, "LD/GGIO1$ST$Ind449$stVal");
    EXPECT_EQ(testsupport::Found(tpl.FindEntry(7, 1))->m_strDesc,
              "I> 1A"); // an "=" would have lost the point
}

TEST(DeviceModelTest, TapChangersFillGroup18InPairs) {
    CInfoModel info;
    info.m_strName = info.m_strType = "T";
    info.m_controls.push_back(std::make_unique<CSCDPointRef>(Ref("LD/ATCC1$CO$TapChg$Oper$ctlVal", "遥控")));
    info.m_controls.push_back(std::make_unique<CSCDPointRef>(Ref("LD/Q0CSWI1$CO$Pos$Oper$ctlVal", "遥控")));
    info.m_controls.push_back(std::make_unique<CSCDPointRef>(Ref("LD/ATCC2$co$tapchg$Oper$ctlVal", "遥控")));
    const CDeviceTemplate tpl = BuildDeviceModel(info);
    ASSERT_EQ(tpl.m_groups.GetSize(), 3);
    EXPECT_EQ(tpl.m_groups[0].m_nGroupNo, 18); // ahead of the ordinary control group
    EXPECT_EQ(tpl.m_groups[1].m_nGroupNo, 3);
    EXPECT_EQ(tpl.m_groups[0].m_entries.GetSize(), 4);
    EXPECT_EQ(testsupport::Found(tpl.FindEntry(18, 3))->m_strDesc, "档位-升降");
    EXPECT_EQ(testsupport::Found(tpl.FindEntry(18, 4))->m_strReference, "LD/ATCC2$co$tapchg$Oper$ctlVal");
    EXPECT_EQ(testsupport::Found(tpl.FindEntry(3, 1))->m_strDesc, "LD/Q0CSWI1$CO$Pos$Oper$ctlVal");

    // A device whose indications fill groups 1..18 files its tap changers under the next free
    // number, never a second group 18.
    CInfoModel many;
    many.m_strName = many.m_strType = "M";
    for (int i = 0; i < 17 * 200 + 1; ++i)
        many.m_indications.push_back(
            std::make_unique<CSCDPointRef>(Ref("LD/GGIO1$ST$Ind" + std::to_string(i) + "$stVal", "遥信")));
    many.m_controls.push_back(std::make_unique<CSCDPointRef>(Ref("LD/ATCC1$CO$TapChg$Oper$ctlVal", "遥控")));
    many.m_controls.push_back(std::make_unique<CSCDPointRef>(Ref("LD/Q0CSWI1$CO$Pos$Oper$ctlVal", "遥控")));
    const CDeviceTemplate big = BuildDeviceModel(many);
    std::set<int> numbers;
    for (const auto& g : big.m_groups)
        EXPECT_TRUE(numbers.insert(g.m_nGroupNo).second) << "group number " << g.m_nGroupNo << " twice";
    ASSERT_EQ(big.m_groups.GetSize(), 18 + 2 + 1);
    const auto& tapGroup = big.m_groups[18];
    EXPECT_EQ(tapGroup.m_nGroupNo, 19);
    EXPECT_EQ(tapGroup.m_strName, "遥控");
    ASSERT_EQ(tapGroup.m_entries.GetSize(), 2);
    ASSERT_NE(big.FindEntry(19, 2), nullptr);
    EXPECT_EQ(testsupport::Found(big.FindEntry(19, 2))->m_strDesc, "档位-停");
    EXPECT_EQ(testsupport::Found(big.FindEntry(18, 1))->m_strReference, "LD/GGIO1$ST$Ind3400$stVal");
    ASSERT_NE(big.FindEntry(20, 1), nullptr);
    EXPECT_EQ(testsupport::Found(big.FindEntry(20, 1))->m_strReference, "LD/Q0CSWI1$CO$Pos$Oper$ctlVal");

    // Indications in groups 1..9, no measurands, ordinary controls in 11..18: the lowest free
    // number would be 10, which is reserved; the tap changers take 19.
    CInfoModel gap;
    gap.m_strName = gap.m_strType = "G";
    for (int i = 0; i < 9 * 200; ++i)
        gap.m_indications.push_back(
            std::make_unique<CSCDPointRef>(Ref("LD/GGIO1$ST$Ind" + std::to_string(i) + "$stVal", "遥信")));
    gap.m_controls.push_back(std::make_unique<CSCDPointRef>(Ref("LD/ATCC1$CO$TapChg$Oper$ctlVal", "遥控")));
    for (int i = 0; i < 8 * 200; ++i)
        gap.m_controls.push_back(std::make_unique<CSCDPointRef>(
            Ref("LD/CSWI" + std::to_string(i) + "$CO$Pos$Oper$ctlVal", "遥控")));
    const CDeviceTemplate gapped = BuildDeviceModel(gap);
    std::set<int> used;
    for (const auto& g : gapped.m_groups) {
        EXPECT_NE(g.m_nGroupNo, 10) << g.m_strName;
        EXPECT_TRUE(used.insert(g.m_nGroupNo).second) << "group number " << g.m_nGroupNo << " twice";
    }
    ASSERT_NE(gapped.FindEntry(18, 200), nullptr);
    ASSERT_NE(gapped.FindEntry(19, 2), nullptr);
    EXPECT_EQ(testsupport::Found(gapped.FindEntry(19, 2))->m_strDesc, "档位-停");
}

TEST(ScdDeviceModelRules, TapChangerReferencesWhateverTheCaseOfTheirClass) {
    const struct {
        const char* fcda;
        bool tap;
    } cases[] = {
        {"LD/ATCC1$CO$TapChg$Oper$ctlVal", true},
        {"X/pATCC3$CO$TapChg", true},
        {"LD/atcc1$CO$TapChg$Oper$ctlVal", true},  // a lower-case class
        {"LD/pAtCc2$co$TAPCHG$Oper$ctlVal", true}, // mixed case throughout
        {"LD/ATCC1$ST$TapChg$stVal", false},       // not a control
        {"LD$CO$TapChg/ATCC", false},              // the class after the "$"
        {"LD/ATC1$CO$TapChg$Oper", false},
        {"LD/ATCC1$CO$TapCh", false}, // cut short
        {"ATCC1$CO$TapChg", false},   // no logical device
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTapChangerReference(c.fcda), c.tap) << c.fcda;
    // A lower-case tap changer goes to its group 18 like an upper-case one.
    CInfoModel info;
    info.m_strName = "T";
    info.m_controls.push_back(std::make_unique<CSCDPointRef>(Ref("LD/atcc1$CO$TapChg$Oper$ctlVal", "遥控")));
    const CDeviceTemplate tpl = BuildDeviceModel(info);
    ASSERT_NE(tpl.FindEntry(18, 1), nullptr);
    EXPECT_EQ(testsupport::Found(tpl.FindEntry(18, 2))->m_strDesc, "档位-停");
}

// An entry built from a point is the entry its line would give ("n,group,n,desc,texts...,options"),
// whatever its description and reference text hold: options with a field of their own, a
// reference holding "=" or ";", blanks around keys and values, parentheses, quotes and commas.
TEST(ScdDeviceModelRules, EntriesAreWhatTheirLinesRead) {
    const struct {
        const char* desc;
        const char* refText;
    } cases[] = {
        {"开关合位", "FCDA=LD/XCBR1$ST$Pos$stVal;CDC=DPC;ctlModel=sbo-with-enhanced-security"},
        {"plain", "FCDA=LD/GGIO1$ST$Ind1$stVal"},
        {"I>=1A", "FCDA=LD/GGIO1$ST$Ind2$stVal;CDC=SPS"},
        {"a;b,c(d", "FCDA=LD/GGIO1$ST$Ind3$stVal;CDC=SPS"},
        {"x", "FCDA=LD/GGIO1$ST$a=b$stVal;CDC=SPS"},
        {"x", " FCDA = LD/GGIO1$ST$Ind4 ; CDC= SPS ;ctlModel =direct "},
        {"x", "FCDA=LD/X;FUN=3;INF=7"},
        {"x", "FCDA=LD/X;fun=4"},
        {"x", "FCDA=LD/X;规则=1+2;分规则=3"},
        {"x", "FCDA=LD/X;;CDC=SPS"},
        {"x", "fcda=LD/X;CDC="},
        {"x", "FCDA=LD/X(1);CDC=SPS"},
        {"x", "CDC=SPS;FCDA=LD/Y;FCDA=LD/Z"},
        {"x", "=x;FCDA=LD/X;"},
        {"x", "FCDA=LD/X;遥信=1,2,3"},
        {"x", "FCDA=LD/X;设备=1;NAME='a'"},
        {"x", "FCDA"},
        {"x", ""},
    };
    CInfoModel info;
    info.m_strName = info.m_strType = "E";
    for (const auto& c : cases) {
        auto ref = std::make_unique<CSCDPointRef>(Ref("LD/GGIO1$ST$Ind$stVal"));
        ref->m_strDesc = c.desc;
        ref->m_strRefText = c.refText;
        info.m_indications.push_back(std::move(ref));
    }
    const CDeviceTemplate tpl = BuildDeviceModel(info);
    for (int n = 1; n <= static_cast<int>(std::size(cases)); ++n) {
        const auto& c = cases[n - 1];
        CInfoGroup lines;
        lines.m_strName = "遥信"; // the group name its entries carry
        const std::string line = std::to_string(n) + ",1," + std::to_string(n) + "," +
                                 ConfigLineSafeText(c.desc, ConfigTextKind::EntryText) + ",,,合,分," +
                                 c.refText;
        const bool read = lines.AddEntryFromText(line) != 0;
        const CInfoEntry* built = tpl.FindEntry(1, n);
        ASSERT_EQ(built != nullptr, read) << line;
        if (!built)
            continue;
        ASSERT_EQ(lines.m_entries.GetSize(), 1);
        const CInfoEntry& expected = lines.m_entries[0];
        platform::CArchive a, b;
        built->Store(a);
        expected.Store(b);
        EXPECT_EQ(a.Bytes(), b.Bytes()) << line;
        EXPECT_EQ(built->m_strCloseRule.View(), expected.m_strCloseRule.View()) << line;
        EXPECT_EQ(built->m_strOpenRule.View(), expected.m_strOpenRule.View()) << line;
        EXPECT_EQ(std::vector<int>(std::begin(built->m_yx), std::end(built->m_yx)),
                  std::vector<int>(std::begin(expected.m_yx), std::end(expected.m_yx)))
            << line;
        EXPECT_EQ(std::vector<int>(std::begin(built->m_equip), std::end(built->m_equip)),
                  std::vector<int>(std::begin(expected.m_equip), std::end(expected.m_equip)))
            << line;
    }
}

// The entries of a group share the blocks of texts they repeat from the entry before, and a
// description that is the reference shares the reference's block.
TEST(ScdDeviceModelRules, EntriesShareTheTextsTheyRepeat) {
    CInfoModel info;
    info.m_strName = info.m_strType = "S";
    for (int i = 0; i < 3; ++i) {
        const std::string fcda = "LD/CSWI1$CO$Pos" + std::to_string(i) + "$Oper$ctlVal";
        auto ref = std::make_unique<CSCDPointRef>(fcda, "DPC", "sbo-with-enhanced-security");
        ref->m_strDesc = i == 2 ? std::string_view(fcda) : std::string_view("断路器位置控制遥控");
        ref->m_strCategory = "遥控";
        info.m_controls.push_back(std::move(ref));
    }
    const CDeviceTemplate tpl = BuildDeviceModel(info);
    const CInfoEntry* first = tpl.FindEntry(3, 1);
    const CInfoEntry* second = tpl.FindEntry(3, 2);
    const CInfoEntry* third = tpl.FindEntry(3, 3);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(second->m_strExtra.View(), ",CDC=DPC;ctlModel=sbo-with-enhanced-security");
    EXPECT_EQ(second->m_strExtra.c_str(), first->m_strExtra.c_str());
    EXPECT_EQ(second->m_strDesc.c_str(), first->m_strDesc.c_str());
    EXPECT_EQ(third->m_strExtra.c_str(), second->m_strExtra.c_str());
    EXPECT_EQ(third->m_strDesc.View(), third->m_strReference.View());
    EXPECT_EQ(third->m_strDesc.c_str(), third->m_strReference.c_str());
}

// A device model built from point records is the one built from the reference records AddPoint
// files for the same points: every class, groups past 200 entries, tap changers, descriptions
// the entry line cannot carry as they are, a class without a group.
TEST(ScdDeviceModelRules, RecordsBuildTheModelTheirPointsWould) {
    CInfoModel info;
    info.m_strName = info.m_strType = "R";
    std::vector<ScdPointRecord> records;
    const auto add = [&](const std::string& reference, const std::string& cdc, const std::string& ctlModel,
                         const std::string& desc, int pointClass) {
        auto p = std::make_unique<CSCDPoint>();
        p->m_strReference = reference;
        p->m_strCDC = cdc;
        p->m_strCtlModel = ctlModel;
        p->m_strDesc = desc;
        p->m_nClass = static_cast<std::uint8_t>(pointClass);
        info.AddPoint(std::move(p));
        ScdPointRecord& r = records.emplace_back();
        r.reference = reference;
        r.cdc = cdc;
        r.ctlModel = ctlModel;
        r.SetDesc(desc);
        r.pointClass = pointClass;
    };
    for (int i = 0; i < 230; ++i)
        add("LD/GGIO1$ST$Ind" + std::to_string(i) + "$stVal", "SPS", "", "开入" + std::to_string(i), 10);
    add("LD/MMXU1$MX$A$phsA$cVal$mag$f", "WYE", "", "A相电流(一次;二次", 11);
    add("LD/MMXU1$MX$Hz$mag$f", "MV", "", "频率=50", 12);
    add("LD/ATCC1$CO$TapChg$Oper$ctlVal", "BSC", "direct-with-normal-security", "档位", 13);
    add("LD/CSWI1$CO$Pos$Oper$ctlVal", "DPC", "sbo-with-enhanced-security", "LD/CSWI1$CO$Pos$Oper$ctlVal",
        13);
    add("LD/LLN0$SP$SGCB$ActSG", "", "", "运行区定值区号", 14);
    add("LD/PTOC1$SG$StrVal$setMag$f", "ASG", "", "过流定值,'I段'", 15);
    add("LD/LPHD1$SP$Par$setVal", "ING", "", "参数", 16);
    add("LD/RDRE1$ST$FltNum$stVal", "INS", "", "故障序号", 17);
    add("LD/X1$ST$Y$stVal", "SPS", "", "no class", 3);
    const CDeviceTemplate fromRecords = ExpectRecordsBuildThePointsModel(info, records);
    // Indications in two groups, one group for each other class, the tap changers, the special one.
    EXPECT_EQ(fromRecords.m_groups.GetSize(), 10);
}

// Point records whose reference, CDC and control model hold blanks, separators, quotes,
// parentheses and commas in any place build the model their reference records do: the options
// read from a record's texts are those its written reference text gives.
TEST(ScdDeviceModelRules, RecordOptionsAreThoseOfTheirReferenceText) {
    static constexpr std::string_view kPieces[] = {
        "LD/GGIO1$ST$Ind", "$stVal", " ", "\t", ";", "=", ",", "(", ")", "'", "\"", "遥", "x"};
    std::mt19937 random(61);
    const auto text = [&](std::size_t most) {
        std::string t;
        for (std::size_t k = random() % (most + 1); k > 0; --k)
            t += kPieces[random() % std::size(kPieces)];
        return t;
    };
    CInfoModel info;
    info.m_strName = info.m_strType = "G";
    std::vector<ScdPointRecord> records;
    constexpr int kClasses[] = {10, 11, 13, 15};
    for (int i = 0; i < 3000; ++i) {
        auto p = std::make_unique<CSCDPoint>();
        p->m_strReference = text(4) + std::to_string(i);
        p->m_strCDC = text(2);
        p->m_strCtlModel = text(2);
        p->m_strDesc = "点" + std::to_string(i);
        p->m_nClass = static_cast<std::uint8_t>(kClasses[random() % std::size(kClasses)]);
        ScdPointRecord& r = records.emplace_back();
        r.reference = p->m_strReference;
        r.cdc = p->m_strCDC;
        r.ctlModel = p->m_strCtlModel;
        r.SetDesc(p->m_strDesc);
        r.pointClass = p->m_nClass;
        info.AddPoint(std::move(p));
    }
    ExpectRecordsBuildThePointsModel(info, records);
}

// Point records sharing the blocks of their CDC and control model texts, in runs and not, the
// texts plain or not, short or long, between references that are plain or not: each entry has the
// options its own reference text gives, whatever the record before it had.
TEST(ScdDeviceModelRules, RecordsSharingTheirOptionTextsReadThemAsTheirOwn) {
    const CCompactText pool[] = {"",
                                 "SPS",
                                 "DPC",
                                 "sbo-with-enhanced-security",
                                 "direct-with-normal-security",
                                 "direct;with",
                                 "a=(b)",
                                 " padded-long-text ",
                                 "'q'"};
    const std::string_view references[] = {"LD/GGIO1$ST$Ind", "LD/X;Y$ST$", "LD/(A)$ST$",
                                           " LD/CSWI1$CO$Pos "};
    std::mt19937 random(4);
    CInfoModel info;
    info.m_strName = info.m_strType = "S";
    std::vector<ScdPointRecord> records;
    std::size_t cdc = 0, ctlModel = 0;
    for (int i = 0; i < 2000; ++i) {
        if (random() % 3 == 0)
            cdc = random() % std::size(pool);
        if (random() % 3 == 0)
            ctlModel = random() % std::size(pool);
        auto p = std::make_unique<CSCDPoint>();
        p->m_strReference = std::string(references[random() % std::size(references)]) + std::to_string(i);
        p->m_strCDC = pool[cdc];
        p->m_strCtlModel = pool[ctlModel];
        p->m_strDesc = "点" + std::to_string(i);
        p->m_nClass = static_cast<std::uint8_t>(random() % 2 ? 10 : 13);
        ScdPointRecord& r = records.emplace_back();
        r.reference = p->m_strReference;
        r.cdc = pool[cdc];
        r.ctlModel = pool[ctlModel];
        r.SetDesc(p->m_strDesc);
        r.pointClass = p->m_nClass;
        info.AddPoint(std::move(p));
    }
    ExpectRecordsBuildThePointsModel(info, records);
}

// An entry that takes its point's reference or description whole shares the point's block (no
// copy is made), and keeps it when the points go; a text the entry trims is its own.
TEST(ScdDeviceModelRules, EntriesShareTheirPointsTexts) {
    CInfoModel info;
    info.m_strName = info.m_strType = "P";
    std::vector<ScdPointRecord> records;
    const auto add = [&](const std::string& reference, const std::string& desc) {
        auto p = std::make_unique<CSCDPoint>();
        p->m_strReference = reference;
        p->m_strCDC = "SPS";
        p->m_strDesc = desc;
        p->m_nClass = 10;
        ScdPointRecord& r = records.emplace_back();
        r.reference = reference;
        r.cdc = "SPS";
        r.SetDesc(desc);
        r.pointClass = 10;
        info.AddPoint(std::move(p));
    };
    add("LD/GGIO1$ST$Ind1$stVal", "第一个开入");
    add("LD/GGIO1$ST$Ind2$stVal", "第二个开入");
    add("LD/GGIO1$ST$Ind3$stVal ", "第三个开入 ");
    add("LD/GGIO1$ST$Ind4$stVal", "开入,4");
    add("LD/GGIO1$ST$Ind5$stVal", "LD/GGIO1$ST$Ind5$stVal");
    const CDeviceTemplate fromRefs = BuildDeviceModel(info);
    CDeviceTemplate fromRecords = BuildDeviceModel(info, records);
    ASSERT_TRUE(fromRecords == fromRefs);
    const CInfoGroup& group = fromRecords.m_groups[0];
    ASSERT_EQ(group.m_entries.GetSize(), 5);
    for (int i : {0, 1, 3, 4}) {
        EXPECT_EQ(group.m_entries[i].m_strReference.c_str(),
                  records[static_cast<std::size_t>(i)].reference.c_str())
            << i;
        EXPECT_EQ(fromRefs.m_groups[0].m_entries[i].m_strReference.c_str(),
                  info.m_indications[static_cast<std::size_t>(i)]->m_strFCDA.c_str())
            << i;
    }
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(group.m_entries[i].m_strDesc.c_str(), records[static_cast<std::size_t>(i)].desc.c_str())
            << i;
    EXPECT_EQ(group.m_entries[2].m_strReference.View(), "LD/GGIO1$ST$Ind3$stVal");
    EXPECT_EQ(group.m_entries[2].m_strDesc.View(), "第三个开入");

    platform::CArchive before;
    fromRecords.Store(before);
    records.clear();
    info.Clear();
    platform::CArchive after;
    fromRecords.Store(after);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    EXPECT_TRUE(fromRecords == fromRefs);
}

// Every model ends with the special indications read from their lines, its own group: what one
// model's editing does to it leaves the next model's whole.
TEST(ScdDeviceModelRules, EveryModelHasSpecialIndicationsOfItsOwn) {
    CInfoGroup expected;
    expected.m_strName = "特殊遥信";
    expected.m_nType = InfoTypeFromName("YX");
    for (const char* line :
         {"1,255,1,网络状态1,,5,通,断,FUN=255;INF=1", "2,255,2,网络状态2,,5,通,断,FUN=255;INF=2",
          "3,255,3,装置通讯状态,,5,通,断,FUN=255;INF=3", "4,255,4,检修状态,,5,合,分,FUN=255;INF=4"})
        ASSERT_TRUE(expected.AddEntryFromText(line));
    CInfoModel info;
    info.m_strName = info.m_strType = "S";
    info.m_indications.push_back(std::make_unique<CSCDPointRef>(Ref("LD/GGIO1$ST$Ind1$stVal")));
    for (int i = 0; i < 3; ++i) {
        CDeviceTemplate model = BuildDeviceModel(info);
        ASSERT_EQ(model.m_groups.GetSize(), 2);
        CInfoGroup& special = model.m_groups[1];
        EXPECT_TRUE(special == expected) << i;
        special.m_entries[0].m_strDesc = "改过的";
        special.RemoveEntryAt(3);
        special.m_strName.clear();
    }
}
