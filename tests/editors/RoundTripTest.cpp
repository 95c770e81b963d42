// What is saved is what was shown: from the sample project and from random sequences of the editors'
// model operations (add, rename and delete devices, ports, points, composites, levels, bays,
// equipment, time sources, options and table rows; protocol changes; copies and pastes), the
// project is saved, opened in a fresh document and saved again. The reopened document must hold
// every field as the document held it before the save (every text field of the writer's field
// table and every record's numbers), show the same rows in every view, and its save must give the
// same files byte for byte. Texts are typed from an alphabet of what breaks lines: each typed text
// is stored as typed (trimmed) or refused at entry with a message.
#include "tests/projectmodel/DocFixture.h"
#include "tests/support/CpuTime.h"

#include "configtool/model/ProjectFolderRules.h"
#include "editors/model/AdjusttimeModel.h"
#include "editors/model/BayListModel.h"
#include "editors/model/DevDetailModel.h"
#include "editors/model/DevinfolistModel.h"
#include "editors/model/EquipViewModel.h"
#include "editors/model/PortGridModel.h"
#include "editors/model/PrjbayModel.h"
#include "editors/model/PrjViewModel.h"
#include "editors/model/ProjectTreeModel.h"
#include "editors/model/RefTableModel.h"
#include "editors/model/VarInfoModel.h"
#include "platform/Text.h"
#include "projectmodel/ConfigFileNames.h"
#include "projectmodel/FolderHelpers.h"
#include "projectmodel/TextFieldRule.h"
#include "projectmodel/TextHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

using namespace projectmodel;
using namespace editors;
namespace fs = std::filesystem;

namespace {

// Everything the views show of a project, as their headless row builders give it.
struct Shown {
    CTreeNode tree;
    std::vector<CGridRow> devices, sources, levels;
    std::vector<std::vector<CGridRow>> ports, bays, equipment, tables;

    bool operator==(const Shown&) const = default;
};

Shown Show(const CProjectModel& doc) {
    Shown s;
    s.tree = BuildProjectTree(doc);
    s.devices = CDevinfolistModel::Rows(doc);
    s.sources = CAdjusttimeModel::Rows(doc);
    s.levels = CPrjbayModel::Rows(doc);
    for (const CBoardInfo& board : doc.m_boardCfg.m_boards)
        for (const CPortArray& group : board.m_ports) {
            s.ports.push_back(CPortGridModel::Rows(group));
            for (const CPortRecord& port : group)
                for (const CRefTable& table : port.m_protocol.m_tables)
                    s.tables.push_back(table.IsDeviceTable()
                                           ? CRefTableModel::DeviceRows(table, {})
                                           : CRefTableModel::PointRows(doc, table, 1, {}, "", false));
        }
    for (const CVoltLevel& level : doc.m_voltLevels)
        s.bays.push_back(CBayListModel::Rows(doc, level));
    for (const CPrjBay& bay : doc.m_bays)
        s.equipment.push_back(CEquipViewModel::Rows(doc, bay));
    return s;
}

std::string Describe(const std::vector<CGridRow>& rows) {
    std::string text;
    for (const CGridRow& row : rows) {
        for (const std::string& cell : row.cells)
            text += cell + "|";
        text += "\n";
    }
    return text;
}

// The first line where two texts differ, both ways.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string l, r, section;
    for (int n = 1;; ++n) {
        const bool more = static_cast<bool>(std::getline(x, l)),
                   again = static_cast<bool>(std::getline(y, r));
        if (!more && !again)
            return {};
        if (!more || !again || l != r)
            return "line " + std::to_string(n) + " in " + section + ": \"" + (more ? l : "") + "\" then \"" +
                   (again ? r : "") + "\"\n";
        if (l.find('[') != std::string::npos)
            section = l;
    }
}

// Every record field the writer writes, one "where: value" line each, from the records (not from the
// writer): what a save and an open must keep. The text fields come from the writer's field table.
std::string Join(const CStringArray& values) {
    std::string text;
    for (const std::string& v : values)
        text += "[" + v + "]";
    return text;
}
std::string Numbers(std::initializer_list<int> numbers) {
    std::string text;
    for (int n : numbers)
        text += std::to_string(n) + ",";
    return text;
}
void DumpGroups(std::vector<std::string>& out, const std::string& where, const CItemRecordArray& groups) {
    for (const CItemRecord& g : groups)
        for (std::size_t r = 0; r < g.m_rows.size(); ++r)
            out.push_back(where + " " + g.m_strName + " row " + std::to_string(r) + ": " + Join(g.m_rows[r]));
}
void DumpTables(std::vector<std::string>& out, const std::string& where, const CRefTableArray& tables) {
    for (const CRefTable& t : tables) {
        const std::string at = where + " table " + t.m_strName + "(" + std::to_string(t.m_nType) + ")";
        out.push_back(at + " rows: " +
                      std::to_string(t.IsDeviceTable() ? t.m_devices.GetSize() : t.m_entries.GetSize()));
        for (const CRefTableEntry& e : t.m_entries)
            out.push_back(at + ": " + Numbers({e.m_nAddress, e.m_nGroup, e.m_nEntry, e.m_nFun, e.m_nInf}) +
                          Join(e.m_values));
        for (const CRefTableDevice& d : t.m_devices)
            out.push_back(at + ": " + Numbers({d.m_nBoard, d.m_nAddress, d.m_nMappedAddress}) +
                          Join(d.m_values));
    }
}
std::vector<std::string> Dump(const CProjectModel& doc) {
    std::vector<std::string> out;
    for (const CTextFieldRule& rule : TextFieldRules()) {
        const std::vector<std::string> texts = FieldTexts(doc, rule.field);
        for (std::size_t i = 0; i < texts.size(); ++i)
            out.push_back(std::string(rule.name) + " " + std::to_string(i) + ": " + texts[i]);
    }
    out.push_back("管理机地址: " + std::to_string(doc.m_boardCfg.m_nUnitAddress));
    DumpGroups(out, "unit", doc.m_boardCfg.m_groups);
    for (const CTimeSource& s : doc.m_timeSources)
        out.push_back("time source: " + Numbers({s.m_nBoard, s.m_nPortType, s.m_nPort, s.m_nPriority}));
    for (const CDevice& d : doc.m_devices) {
        const std::string at = "device " + std::to_string(d.m_nAddress);
        out.push_back(at + ": " + Numbers({d.m_nBoard, d.m_nMappedAddress}) + d.m_model.m_strType + "|" +
                      d.m_model.m_strVersion + "|" + d.m_model.m_strName);
        for (const CInfoGroup& g : d.m_model.m_groups)
            for (const CInfoEntry& e : g.m_entries) {
                if (!e.m_bEnabled)
                    continue;
                std::string line =
                    at + " point " + Numbers({g.m_nGroupNo, e.m_nEntry}) + e.m_strField5.str() + "|" +
                    e.m_strField6.str() + "|" + e.m_strField7.str() + "|" + e.m_strField8.str() + "|" +
                    e.m_strExtra.str() + "|" + e.m_strReference.str() + "|" + e.m_strCloseRule.str() + "|" +
                    e.m_strOpenRule.str() + "|" + Numbers({e.m_yx[0], e.m_yx[1], e.m_yx[2]}) +
                    Numbers({e.m_equip[0], e.m_equip[1], e.m_equip[2], e.m_equip[3]});
                if (d.m_nAddress == kCompositeDeviceAddress) {
                    line += " expr " + std::to_string(e.m_expr.m_nOperator) + ":";
                    for (const CExprOperand& op : e.m_expr.m_operands)
                        line += Numbers({op.m_nKind, op.m_nAddress, op.m_nGroup, op.m_nEntry});
                }
                out.push_back(line);
            }
    }
    for (int code : doc.m_voltOrder.m_codes)
        if (const CVoltLevel* level = doc.m_voltLevels.GetById(code)) {
            out.push_back("level " + level->m_strName + " bays " + std::to_string(level->m_bayIds.size()));
            DumpGroups(out, "level " + level->m_strName, level->m_settings.m_groups);
            for (int id : level->m_bayIds)
                if (const CPrjBay* bay = doc.m_bays.GetById(id)) {
                    const std::string at = "bay " + std::to_string(bay->m_nId);
                    out.push_back(at + " equipment " + std::to_string(bay->m_equipmentIds.size()));
                    DumpGroups(out, at, bay->m_settings.m_groups);
                    for (int e : bay->m_equipmentIds)
                        if (const CPrjDevice* equipment = doc.m_prjDevices.GetById(e)) {
                            const std::string where = at + " equipment " + std::to_string(e);
                            std::string linked;
                            for (int a : equipment->m_linkedDevices)
                                linked += std::to_string(a) + ",";
                            out.push_back(where + ": " + equipment->m_settings.m_strName + " linked " +
                                          linked);
                            DumpGroups(out, where, equipment->m_settings.m_groups);
                            DumpTables(out, where, equipment->m_settings.m_tables);
                        }
                }
        }
    for (const CBoardInfo& board : doc.m_boardCfg.m_boards)
        for (const CPortArray& group : board.m_ports)
            for (const CPortRecord& port : group) {
                const std::string at = "board " + std::to_string(board.m_nNumber) + " " + port.m_strType +
                                       std::to_string(port.m_nNumber);
                std::string devices;
                for (int a : port.m_protocol.m_deviceAddresses)
                    devices += std::to_string(a) + ",";
                out.push_back(at + ": " + std::to_string(port.m_nRunning) + " " + port.m_protocol.m_strName +
                              "(" + std::to_string(port.m_protocol.m_nNumber) + ") devices " + devices);
                DumpGroups(out, at, port.m_protocol.m_groups);
                DumpTables(out, at, port.m_protocol.m_tables);
                for (const CPortConfig& config : port.m_protocol.m_configs.m_configs) {
                    DumpGroups(out, at + " " + config.m_strName, config.m_settings.m_groups);
                    DumpTables(out, at + " " + config.m_strName, config.m_settings.m_tables);
                }
            }
    return out;
}

// The first field where the reopened document differs from the document before the save.
std::string FirstFieldDifference(const std::vector<std::string>& before,
                                 const std::vector<std::string>& after) {
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        const std::string l = i < before.size() ? before[i] : "(none)";
        const std::string r = i < after.size() ? after[i] : "(none)";
        if (l != r)
            return "field " + std::to_string(i) + " before the save: \"" + l + "\", reopened: \"" + r +
                   "\"\n";
    }
    return {};
}

// The shipped library defines no free-text option of a port, of the unit or of a table row: one is
// added to each in the test's copy, so that typed texts reach every kind of line.
void AddStringOption(const fs::path& file, const std::string& after, const std::string& count,
                     const std::string& added) {
    std::string text = testsupport::ReadGbkText(file);
    const std::size_t at = text.find(after);
    ASSERT_NE(at, std::string::npos) << file << ": " << after;
    const std::size_t end = text.find('\n', at);
    text.insert(end + 1, added + "\n");
    if (!count.empty()) {
        const std::size_t c = text.rfind(count, at);
        ASSERT_NE(c, std::string::npos) << file << ": " << count;
        const std::size_t digits = c + count.size();
        const int n = std::atoi(text.c_str() + digits);
        text.replace(digits, std::to_string(n).size(), std::to_string(n + 1));
    }
    testsupport::WriteGbkText(file, text);
}

class RoundTripTest : public doctest::DocFixture {
protected:
    // Opening a project makes its own library copy the current library: each new project starts
    // over the shipped one again.
    void NewProject(CConfigDoc& doc) {
        auto& c = CProjectContext::Instance();
        c.SetLibraryFolder(root / "Ini");
        c.SetProjectsFolder(root / "Project");
        doc.OnNewDocument();
        prompts.Clear();
    }
    // Saves doc as version 1.00 of its project, opens that in a fresh document, saves it as 2.00
    // and checks files and views; the failure text, or "" when both agree.
    void AddStringOptionsToTheLibrary() {
        for (const char* ports : {"网络配置.ini", "串口配置.ini"})
            ASSERT_NO_FATAL_FAILURE(
                AddStringOption(root / "Ini" / ports, "选项9=", "数目=", "选项10=备注,STRING,无"));
        ASSERT_NO_FATAL_FAILURE(
            AddStringOption(root / "Ini/组态配置.ini", "选项4=遥测死区", "数目=", "选项5=站名,STRING,无"));
        ASSERT_NO_FATAL_FAILURE(AddStringOption(root / "Ini/规约/IEC104.ini", "引用表1扩展属性3=",
                                                "引用表1=遥测转发表,YC,", "引用表1扩展属性4=备注,STRING,无"));
    }
    // plant, when given, changes the files of the first save before they are opened again (a
    // writer's fault, planted).
    std::string RoundTrip(CConfigDoc& doc, const std::function<void(const fs::path&)>& plant = {}) {
        const fs::path folder = root / "Project" / doc.m_strProjectName;
        // The versions of the sequence before go; the project's library copy stays (it is the
        // shipped library, and copying it for every sequence would cost most of the test's time).
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().filename() != "Ini")
                fs::remove_all(e.path(), ec);
        shell.answerVersion = "1.00";
        const std::vector<std::string> held = Dump(doc);
        if (doc.SaveProject(false) != 1)
            return "the first save failed: " + prompts.LastText();
        const fs::path v1 = folder / "ProjectV1.00", v2 = folder / "ProjectV2.00";
        if (plant)
            plant(v1);
        CConfigDoc reopened;
        prompts.Clear();
        if (!reopened.OnOpenDocument(v1 / "QXM7740.ini") || prompts.Count() != 0)
            return "the saved project does not open: " + prompts.LastText();
        std::string failure = FirstFieldDifference(held, Dump(reopened));
        if (!failure.empty())
            failure = "the reopened project lost a field: " + failure;
        const Shown before = Show(doc), after = Show(reopened);
        if (!(before == after)) {
            failure += "the reopened project shows other rows\n";
            if (before.devices != after.devices)
                failure +=
                    "devices before:\n" + Describe(before.devices) + "after:\n" + Describe(after.devices);
            for (std::size_t i = 0; i < std::min(before.ports.size(), after.ports.size()); ++i)
                if (before.ports[i] != after.ports[i])
                    failure += "port group " + std::to_string(i) + " before:\n" + Describe(before.ports[i]) +
                               "after:\n" + Describe(after.ports[i]);
            if (before.sources != after.sources)
                failure += "time sources before:\n" + Describe(before.sources) + "after:\n" +
                           Describe(after.sources);
            if (!(before.tree == after.tree))
                failure += "the project tree differs\n";
        }
        shell.answerVersion = "2.00";
        if (reopened.SaveProject(false) != 1)
            return failure + "the second save failed: " + prompts.LastText();
        for (const auto& e : fs::directory_iterator(v1)) {
            const fs::path again = v2 / e.path().filename();
            if (!fs::exists(again))
                failure += "the second save did not write " + e.path().filename().string() + "\n";
            else if (testsupport::ReadBytes(e.path()) != testsupport::ReadBytes(again))
                failure +=
                    "the second save wrote another " + e.path().filename().string() + "\n" +
                    FirstDifference(testsupport::ReadGbkText(e.path()), testsupport::ReadGbkText(again));
        }
        if (CompareFolderFiles(v1, v2) != 1)
            failure += "the saves hold other files\n";
        return failure;
    }
};

TEST_F(RoundTripTest, TheSampleProjectSavesOpensAndSavesTheSame) {
    CConfigDoc doc;
    NewProject(doc);
    doctest::BuildSampleProject(doc, false);
    EXPECT_EQ(RoundTrip(doc), "");
}

// Texts as users type them: every character the project's file formats use as syntax, blanks at
// either end, tab, CR and LF, characters GBK cannot hold, and texts of several hundred characters.
std::string AdversarialText(std::mt19937& random) {
    static const std::vector<std::string> pieces = {",",  "=",       ";",    "[",  "]", "{", "}",  "#",  "'",
                                                    "\"", "\t",      "\r",   "\n", " ", "€", "𠀀", "한", "(",
                                                    ")",  "线路(1)", "间隔", "A",  "7", "-", "/"};
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::string text;
    switch (pick(6)) {
    case 0: // several hundred characters, now and then with a piece that breaks lines in them
        for (int i = 0; i < 300; ++i)
            text += i % 7 == 0 ? "A" : "长";
        if (pick(2) == 0)
            text.insert(3 * (1 + pick(50)), pieces[pick(pieces.size())]);
        return text;
    case 1: // a text every line holds
        return "文本" + std::to_string(pick(1000));
    case 2: // blanks at either end
        return "  名" + std::to_string(pick(100)) + " \t";
    default:
        text = "名";
        for (std::size_t n = 1 + pick(4); n > 0; --n)
            text += pieces[pick(pieces.size())];
        return pick(3) == 0 ? pieces[pick(pieces.size())] + text : text;
    }
}

// One random edit sequence over the shipped library.
class EditSequence {
public:
    EditSequence(CConfigDoc& doc, unsigned seed, testsupport::PromptRecorder& prompts)
        : doc_(doc), random_(seed), prompts_(prompts) {}

    // How often each kind of edit ran (a kind that never ran edits nothing the round trip sees).
    const std::map<std::string, int>& Kinds() const { return kinds_; }
    // Per text field: how many typed texts were stored and how many were refused at entry.
    const std::map<TextField, int>& Stored() const { return stored_; }
    const std::map<TextField, int>& Refused() const { return refused_; }
    // Typed edits that broke the entry rule (stored otherwise than typed, refused without a
    // message); empty when none did.
    const std::string& EntryFailures() const { return entryFailures_; }

    // Each composite signal gets a forwarding-table row that refers to it, where a port's table
    // takes its category (a port takes another protocol for it when none does).
    void ReferToComposites() {
        const CDevice* composite = doc_.FindDevice(kCompositeDeviceAddress);
        if (!composite)
            return;
        std::vector<std::array<int, 3>> signals;
        for (const CInfoGroup& g : composite->m_model.m_groups)
            for (const CInfoEntry& e : g.m_entries)
                signals.push_back({g.m_nType, g.m_nGroupNo, e.m_nEntry});
        for (const auto& [type, group, entry] : signals)
            for (int attempt = 0; attempt < 6; ++attempt) {
                std::string where;
                CRefTable* table = AnyTable(where);
                if (table && !table->IsDeviceTable() &&
                    CRefTableModel::CategoryFits(table->m_nType, type, false) &&
                    CRefTableModel::AddPoint(doc_, *table, kCompositeDeviceAddress, group, entry, false) ==
                        CRefTableModel::AddResult::Added) {
                    Say("refer to composite " + std::to_string(group) + "-" + std::to_string(entry) + " in " +
                        where);
                    break;
                }
            }
    }

    // Runs one random operation; its name is added to the log.
    void Step() {
        switch (Pick(30)) {
        // The typed edits run more often than the others: each meets a different line.
        case 26:
            Equipment();
            break;
        case 27:
            DeviceOption();
            break;
        case 28:
            PortValue();
            break;
        case 29:
            ReferenceValue();
            break;
        case 22:
            PointText();
            break;
        case 23:
            ReferenceValue();
            break;
        case 24:
            ProjectName();
            break;
        case 25:
            LevelOption();
            break;
        case 0:
        case 1:
            AddDevice();
            break;
        case 2:
            DeleteDevice();
            break;
        case 3:
            RenameDevice();
            break;
        case 4:
            CopyDevice();
            break;
        case 5:
            AddPort();
            break;
        case 6:
            DeletePort();
            break;
        case 7:
            ChangeProtocol();
            break;
        case 8:
            TimeSource();
            break;
        case 9:
            Level();
            break;
        case 10:
            Bay();
            break;
        case 11:
            Equipment();
            break;
        case 12:
        case 13:
            AddPoint();
            break;
        case 14:
            DeleteTableRow();
            break;
        case 15:
            Composite();
            break;
        case 16:
            DeviceOption();
            break;
        case 17:
            PastePortConfig();
            break;
        case 18:
            PortValue();
            break;
        case 19:
            UnitOption();
            break;
        case 20:
            TelesignalLink();
            break;
        default:
            LinkEquipment();
            break;
        }
    }
    const std::string& Log() const { return log_; }

private:
    int Pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
    void Say(const std::string& what) { log_ += what + "\n"; }
    void Ran(const std::string& kind) { ++kinds_[kind]; }

    // One typed text of a field through the model call its view makes (apply: true when stored);
    // stored reads the field's value. A stored text is the typed one trimmed and holds nothing its
    // line cannot; a text with a character its line cannot hold is refused with a message and
    // leaves the value as it was.
    void Typed(TextField field, const std::string& typed, const std::function<std::string()>& stored,
               const std::function<bool(const std::string&)>& apply) {
        const std::string before = stored();
        const std::size_t asked = prompts_.Count();
        const bool ok = apply(typed);
        const std::string after = stored();
        const std::string refused = RefusedCharacter(field, typed);
        const std::string shown = "\"" + typed + "\" as " + RuleOf(field).name;
        if (ok) {
            ++stored_[field];
            if (after != platform::Trim(typed))
                entryFailures_ += shown + " was stored as \"" + after + "\"\n";
            if (!refused.empty())
                entryFailures_ += shown + " was stored though its line cannot hold \"" + refused + "\"\n";
        } else if (!refused.empty()) {
            ++refused_[field];
            if (prompts_.Count() == asked)
                entryFailures_ += shown + " was refused without a message\n";
            if (after != before)
                entryFailures_ += shown + " was refused but changed the value\n";
        }
        Say("type " + shown + (ok ? " (stored)" : " (not stored)"));
    }
    std::string Text() { return AdversarialText(random_); }

    // The ordinary devices; one is added first when there is none, so that the edits of devices and
    // points run in short sequences too.
    std::vector<int> Ordinary() {
        if (std::none_of(doc_.m_devices.begin(), doc_.m_devices.end(),
                         [](const CDevice& d) { return !d.IsVirtual(); }))
            AddDevice();
        std::vector<int> addresses;
        for (const CDevice& d : doc_.m_devices)
            if (!d.IsVirtual())
                addresses.push_back(d.m_nAddress);
        return addresses;
    }
    CPortRecord* AnyPort(std::string* where = nullptr) {
        std::vector<CPortRecord*> all;
        std::vector<std::string> names;
        for (CBoardInfo& board : doc_.m_boardCfg.m_boards)
            for (CPortArray& group : board.m_ports)
                for (CPortRecord& port : group) {
                    all.push_back(&port);
                    names.push_back("板卡" + std::to_string(board.m_nNumber) + port.m_strName +
                                    std::to_string(port.m_nNumber));
                }
        if (all.empty())
            return nullptr;
        const int i = Pick(static_cast<int>(all.size()));
        if (where)
            *where = names[static_cast<std::size_t>(i)];
        return all[static_cast<std::size_t>(i)];
    }

    void AddDevice() {
        if (doc_.m_deviceModels.IsEmpty())
            return;
        const CDeviceTemplate& model = doc_.m_deviceModels[Pick(doc_.m_deviceModels.GetSize())];
        const int address = CDevinfolistModel::AddDevice(
            doc_, model, [](CDevice&, const std::vector<CPortChoice>&, int proposal) { return proposal; });
        Ran("add device");
        Say("add device " + model.m_strName + " at " + std::to_string(address));
    }
    void DeleteDevice() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        const int address = devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))];
        CDevinfolistModel::DeleteDevices(doc_, {address});
        Ran("delete device");
        Say("delete device " + std::to_string(address));
    }
    void RenameDevice() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        const int address = devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))];
        Ran("rename device");
        Typed(
            TextField::DeviceDescription, Text(), [&] { return doc_.FindDevice(address)->m_strDescription; },
            [&](const std::string& typed) {
                return CDevinfolistModel::SetDescription(doc_, address, typed);
            });
    }
    void CopyDevice() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        const int address = devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))];
        CDevinfolistModel::PasteDevices(doc_, CDevinfolistModel::CopyDevices(doc_, {address}));
        Ran("copy device");
        Say("copy and paste device " + std::to_string(address));
    }
    void AddPort() {
        const int board = Pick(doc_.m_boardCfg.m_boards.GetSize());
        const int group = Pick(doc_.m_boardCfg.m_boards[board].m_ports.GetSize());
        if (CPortGridModel::AddPort(doc_, board, group)) {
            Ran("add port");
            Say("add port to board " + std::to_string(board) + " group " + std::to_string(group));
        }
    }
    void DeletePort() {
        const int board = Pick(doc_.m_boardCfg.m_boards.GetSize());
        CPortList& list = doc_.m_boardCfg.m_boards[board].m_ports;
        const int group = Pick(list.GetSize());
        if (list.IsValidIndex(group) && !list[group].IsEmpty()) {
            const int row = Pick(list[group].GetSize());
            const int n = CPortGridModel::DeletePorts(doc_, board, group, {row});
            Ran("delete port");
            Say("delete port " + std::to_string(row) + " of board " + std::to_string(board) + " group " +
                std::to_string(group) + ": " + std::to_string(n));
        }
    }
    void ChangeProtocol() {
        const int board = Pick(doc_.m_boardCfg.m_boards.GetSize());
        CPortList& list = doc_.m_boardCfg.m_boards[board].m_ports;
        const int g = Pick(list.GetSize());
        if (!list.IsValidIndex(g) || list[g].IsEmpty())
            return;
        CPortArray& group = list[g];
        const int row = Pick(group.GetSize());
        for (int k = 0; k < group.m_options.GetSize(); ++k) {
            const COptionItem& def = group.m_options[k];
            if (!def.IsKind("PRTC") || def.m_choices.empty())
                continue;
            const std::string name =
                def.m_choices[static_cast<std::size_t>(Pick(static_cast<int>(def.m_choices.size())))];
            CPortRecord& port = group[row];
            if (!CPortGridModel::ConfirmProtocolChange(doc_, port, k, name) ||
                !CPortGridModel::StoreValue(port, k, name))
                return;
            const CPortGridModel::ProtocolChange change = CPortGridModel::ChangeProtocol(doc_, port, name);
            CPortGridModel::Apply(doc_, change);
            Ran("change protocol");
            Say("protocol of board " + std::to_string(board) + " group " + std::to_string(g) + " port " +
                std::to_string(row) + ": " + name);
            return;
        }
    }
    void PortValue() {
        const int board = Pick(doc_.m_boardCfg.m_boards.GetSize());
        CPortList& list = doc_.m_boardCfg.m_boards[board].m_ports;
        const int g = Pick(list.GetSize());
        if (!list.IsValidIndex(g) || list[g].IsEmpty() || list[g].m_options.IsEmpty())
            return;
        CPortArray& group = list[g];
        const int row = Pick(group.GetSize());
        int k = Pick(group.m_options.GetSize());
        // Half of the values typed go into a free-text parameter when the group has one.
        if (Pick(2) == 0)
            for (int i = 0; i < group.m_options.GetSize(); ++i)
                if (group.m_options[i].IsKind("STRING"))
                    k = i;
        const COptionItem& def = group.m_options[k];
        if (def.IsKind("PRTC") || CPortGridModel::EditorFor(def) != CPortGridModel::Editor::Edit)
            return;
        Ran("port value");
        if (!IsRangedNumber(def)) {
            CPortRecord& port = group[row];
            Typed(
                TextField::PortValue, Text(),
                [&] {
                    return static_cast<std::size_t>(k) < port.m_values.size()
                               ? port.m_values[static_cast<std::size_t>(k)]
                               : std::string();
                },
                [&](const std::string& typed) {
                    const std::optional<std::string> value = CPortGridModel::CheckedValue(def, typed);
                    if (value)
                        CPortGridModel::StoreValue(port, k, *value);
                    return value.has_value();
                });
            return;
        }
        const std::string text = CPortGridModel::CheckedValue(def, std::to_string(Pick(30))).value_or("");
        CPortGridModel::StoreValue(group[row], k, text);
        Say("port value " + std::to_string(k) + " of board " + std::to_string(board) + " group " +
            std::to_string(g) + " port " + std::to_string(row) + ": " + text);
    }
    void TimeSource() {
        const int what = Pick(3);
        if (what != 0 && doc_.m_timeSources.IsEmpty()) {
            CAdjusttimeModel::AddSource(doc_);
            Ran("add time source");
            Say("add time source");
        }
        if (what == 0) {
            CAdjusttimeModel::AddSource(doc_);
            Ran("add time source");
            Say("add time source");
        } else if (what == 1) {
            const int row = Pick(doc_.m_timeSources.GetSize());
            CAdjusttimeModel::DeleteSources(doc_, {row});
            Ran("delete time source");
            Say("delete time source " + std::to_string(row));
        } else {
            const int row = Pick(doc_.m_timeSources.GetSize());
            const std::vector<std::string> boards = CAdjusttimeModel::BoardChoices(doc_);
            if (boards.empty())
                return;
            const std::string board = boards[static_cast<std::size_t>(Pick(static_cast<int>(boards.size())))];
            const auto ports = CAdjusttimeModel::PortChoices(doc_, board);
            if (ports.empty())
                return;
            const auto& port = ports[static_cast<std::size_t>(Pick(static_cast<int>(ports.size())))];
            CAdjusttimeModel::SetPort(doc_, row, board, port.group, port.index);
            CAdjusttimeModel::SetPriority(doc_, row, std::to_string(Pick(300)));
            Ran("time source port");
            Say("time source " + std::to_string(row) + " on " + port.text);
        }
    }
    void Level() {
        const int what = Pick(3);
        if (what == 0 || doc_.m_voltOrder.m_codes.empty()) {
            if (CPrjbayModel::AddLevel(doc_))
                Ran("add level");
            Say("add level");
            return;
        }
        const int row = Pick(static_cast<int>(doc_.m_voltOrder.m_codes.size()));
        if (what == 1) {
            CPrjbayModel::DeleteLevels(doc_, {row});
            Ran("delete level");
            Say("delete level " + std::to_string(row));
        } else {
            const std::vector<std::string> names = CPrjbayModel::NameChoices();
            const std::string name = names[static_cast<std::size_t>(Pick(static_cast<int>(names.size())))];
            CPrjbayModel::Rename(doc_, row, name);
            Ran("rename level");
            Say("rename level " + std::to_string(row) + " " + name);
        }
    }
    // A level, one made first when the project has none (a bay needs one).
    CVoltLevel* AnyLevel() {
        if (doc_.m_voltLevels.IsEmpty() && CPrjbayModel::AddLevel(doc_)) {
            Ran("add level");
            Say("add level");
        }
        if (doc_.m_voltLevels.IsEmpty())
            return nullptr;
        return &doc_.m_voltLevels[Pick(doc_.m_voltLevels.GetSize())];
    }
    void Bay() {
        CVoltLevel* level = AnyLevel();
        if (!level)
            return;
        const int what = Pick(3);
        if (what != 0 && level->m_bayIds.empty() && CBayListModel::AddBay(doc_, *level)) {
            Ran("add bay");
            Say("add bay to " + level->m_strName);
        }
        const int bays = static_cast<int>(level->m_bayIds.size());
        if (what == 0 || bays == 0) {
            if (CBayListModel::AddBay(doc_, *level))
                Ran("add bay");
            Say("add bay to " + level->m_strName);
        } else if (what == 1) {
            const int row = Pick(bays);
            CBayListModel::DeleteBays(doc_, *level, {row});
            Ran("delete bay");
            Say("delete bay " + std::to_string(row) + " of " + level->m_strName);
        } else {
            const int row = Pick(bays);
            const std::vector<CGridRow> rows = CBayListModel::Rows(doc_, *level);
            if (rows.size() <= static_cast<std::size_t>(row) ||
                rows[static_cast<std::size_t>(row)].cells.size() < 2)
                return;
            const int id = level->m_bayIds[static_cast<std::size_t>(row)];
            const std::string shown = rows[static_cast<std::size_t>(row)].cells[1];
            Ran("rename bay");
            Typed(
                TextField::BayName, Text(), [&] { return doc_.m_bays.GetById(id)->m_strName; },
                [&](const std::string& typed) {
                    return CBayListModel::Rename(doc_, *level, row, shown, typed);
                });
        }
    }
    // A bay, one made first (with its level) when the project has none.
    CPrjBay* AnyBay() {
        if (doc_.m_bays.IsEmpty())
            if (CVoltLevel* level = AnyLevel(); level && CBayListModel::AddBay(doc_, *level)) {
                Ran("add bay");
                Say("add bay to " + level->m_strName);
            }
        if (doc_.m_bays.IsEmpty())
            return nullptr;
        return &doc_.m_bays[Pick(doc_.m_bays.GetSize())];
    }
    void Equipment() {
        CPrjBay* bay = AnyBay();
        if (!bay)
            return;
        const int what = Pick(3);
        if (what != 0 && bay->m_equipmentIds.empty() && CEquipViewModel::AddEquipment(doc_, *bay)) {
            Ran("add equipment");
            Say("add equipment to bay " + std::to_string(bay->m_nId));
        }
        const int count = static_cast<int>(bay->m_equipmentIds.size());
        if (what == 0 || count == 0) {
            if (CEquipViewModel::AddEquipment(doc_, *bay))
                Ran("add equipment");
            Say("add equipment to bay " + std::to_string(bay->m_nId));
        } else if (what == 1) {
            const int row = Pick(count);
            CEquipViewModel::DeleteEquipment(doc_, *bay, {row});
            Ran("delete equipment");
            Say("delete equipment " + std::to_string(row) + " of bay " + std::to_string(bay->m_nId));
        } else {
            const int row = Pick(count);
            const int id = bay->m_equipmentIds[static_cast<std::size_t>(row)];
            Ran("rename equipment");
            Typed(
                TextField::EquipmentName, Text(), [&] { return doc_.m_prjDevices.GetById(id)->m_strName; },
                [&](const std::string& typed) { return CEquipViewModel::SetName(doc_, *bay, row, typed); });
        }
    }
    // A random point of an ordinary device: address, group number, entry number.
    bool AnyPoint(int& address, int& group, int& entry) {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return false;
        address = devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))];
        const CDevice* device = doc_.FindDevice(address);
        if (!device || device->m_model.m_groups.IsEmpty())
            return false;
        const CInfoGroup& g = device->m_model.m_groups[Pick(device->m_model.m_groups.GetSize())];
        if (g.m_entries.IsEmpty())
            return false;
        group = g.m_nGroupNo;
        entry = g.m_entries[Pick(g.m_entries.GetSize())].m_nEntry;
        return true;
    }
    // A table of a port's protocol; when no port has one, a port takes another protocol first.
    CRefTable* AnyTable(std::string& where) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            std::vector<std::pair<CRefTable*, std::string>> tables;
            for (CBoardInfo& board : doc_.m_boardCfg.m_boards)
                for (CPortArray& group : board.m_ports)
                    for (CPortRecord& port : group)
                        for (int t = 0; t < port.m_protocol.m_tables.GetSize(); ++t)
                            tables.emplace_back(&port.m_protocol.m_tables[t],
                                                "板卡" + std::to_string(board.m_nNumber) + port.m_strName +
                                                    std::to_string(port.m_nNumber) + " table " +
                                                    std::to_string(t));
            if (!tables.empty()) {
                const auto& chosen = tables[static_cast<std::size_t>(Pick(static_cast<int>(tables.size())))];
                where = chosen.second;
                return chosen.first;
            }
            ChangeProtocol();
        }
        return nullptr;
    }
    // A point of an ordinary device or a composite signal that a table of the type takes.
    bool FittingPoint(int tableType, int& address, int& group, int& entry) {
        std::vector<std::array<int, 3>> points;
        for (const CDevice& d : doc_.m_devices)
            if (!d.IsVirtual() || d.m_nAddress == kCompositeDeviceAddress)
                for (const CInfoGroup& g : d.m_model.m_groups)
                    if (CRefTableModel::CategoryFits(tableType, g.m_nType, false))
                        for (const CInfoEntry& e : g.m_entries)
                            points.push_back({d.m_nAddress, g.m_nGroupNo, e.m_nEntry});
        if (points.empty())
            return false;
        const auto& p = points[static_cast<std::size_t>(Pick(static_cast<int>(points.size())))];
        address = p[0];
        group = p[1];
        entry = p[2];
        return true;
    }
    void AddPoint() {
        std::string where;
        if (CRefTable* table = AnyTable(where))
            AddPointTo(*table, where);
    }
    bool AddPointTo(CRefTable& table, const std::string& where) {
        int address = 0, group = 0, entry = 0;
        if (table.IsDeviceTable() ||
            !(Pick(2) ? FittingPoint(table.m_nType, address, group, entry) : AnyPoint(address, group, entry)))
            return false;
        for (const bool setPoint : {false, true})
            if (CRefTableModel::AddPoint(doc_, table, address, group, entry, setPoint) ==
                CRefTableModel::AddResult::Added) {
                Ran("add point to a table");
                Say("add point " + std::to_string(address) + "-" + std::to_string(group) + "-" +
                    std::to_string(entry) + " to " + where);
                return true;
            }
        return false;
    }
    void DeleteTableRow() {
        std::string where;
        CRefTable* table = AnyTable(where);
        if (table && table->m_entries.IsEmpty())
            AddPointTo(*table, where);
        if (!table || table->m_entries.IsEmpty())
            return;
        const int row = Pick(table->m_entries.GetSize());
        table->m_entries.RemoveAt(row);
        Ran("delete table row");
        Say("delete row " + std::to_string(row) + " of " + where);
    }
    void Composite() {
        CDevice* composite = doc_.FindDevice(kCompositeDeviceAddress);
        const bool remove = Pick(2) == 0;
        // One is added first when there is none to delete.
        if (remove && composite && composite->m_model.m_groups.IsEmpty())
            AddComposite(composite);
        composite = doc_.FindDevice(kCompositeDeviceAddress);
        if (remove && composite && !composite->m_model.m_groups.IsEmpty()) {
            const CInfoGroup& g = composite->m_model.m_groups[Pick(composite->m_model.m_groups.GetSize())];
            if (g.m_entries.IsEmpty())
                return;
            const int group = g.m_nGroupNo, entry = g.m_entries[Pick(g.m_entries.GetSize())].m_nEntry;
            doc_.DeleteCompositeExpression(group, entry);
            Ran("delete composite");
            Say("delete composite " + std::to_string(group) + "-" + std::to_string(entry));
            return;
        }
        AddComposite(composite);
    }
    void AddComposite(CDevice* composite) {
        CInfoEntry e;
        const int type = Pick(2) ? kInfoTypeYX : kInfoTypeYC;
        e.m_strGroupName = type == kInfoTypeYX ? "复合遥信" : "复合遥测";
        const int group = doc_.GetGroupNo(composite ? &composite->m_model : nullptr, e.m_strGroupName, type);
        const int entry = doc_.GetEntryNo(composite ? &composite->m_model : nullptr, group);
        if (group < 0 || entry < 0)
            return;
        e.m_nGroup = group;
        e.m_nEntry = entry;
        e.m_strDesc = "合成" + std::to_string(Pick(100));
        e.m_expr.m_nOperator = 1;
        for (int i = 0; i < 2; ++i) {
            CExprOperand op;
            op.m_nKind = 1;
            int a = 0, g = 0, n = 0;
            if (!AnyPoint(a, g, n))
                return;
            op.m_nAddress = a;
            op.m_nGroup = g;
            op.m_nEntry = n;
            e.m_expr.m_operands.push_back(op);
        }
        if (doc_.SetCompositeExpression(group, type, e) == 1)
            Ran("add composite"), Say("add composite " + std::to_string(group) + "-" + std::to_string(entry));
    }
    void DeviceOption() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        CDevice* device =
            doc_.FindDevice(devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))]);
        if (!device || device->m_optionValues.empty() || doc_.m_deviceExtItems.IsEmpty())
            return;
        const int k =
            Pick(std::min(static_cast<int>(device->m_optionValues.size()), doc_.m_deviceExtItems.GetSize()));
        const COptionItem& def = doc_.m_deviceExtItems[k];
        if (CRefTableModel::EditorFor(def, false) != CRefTableModel::Editor::Edit || IsRangedNumber(def))
            return;
        const int address = device->m_nAddress;
        Ran("device option");
        // As the port form's device list stores a typed extension value.
        Typed(
            TextField::DeviceOptionValue, Text(),
            [&] { return doc_.FindDevice(address)->m_optionValues[static_cast<std::size_t>(k)]; },
            [&](const std::string& typed) {
                const std::optional<std::string> value =
                    CRefTableModel::CheckedValue(def, typed, TextField::DeviceOptionValue);
                if (value)
                    doc_.FindDevice(address)->m_optionValues[static_cast<std::size_t>(k)] = *value;
                return value.has_value();
            });
    }
    // A value of the unit's variable options (system.cfg).
    void UnitOption() {
        Ran("unit option");
        Options(doc_.m_boardCfg.m_groups, "unit");
    }
    void LevelOption() {
        CVoltLevel* level = AnyLevel();
        if (!level)
            return;
        Ran("level option");
        Options(level->m_settings.m_groups, "level " + level->m_strName);
    }
    static bool IsRangedNumber(const COptionItem& def) {
        return def.m_choices.size() == 2 &&
               (def.IsKind("BYTE") || def.IsKind("WORD") || def.IsKind("INT") || def.IsKind("FLOAT"));
    }
    // A value typed into the variable-information dialog over groups, which its OK copies back.
    void Options(CItemRecordArray& groups, const std::string& where) {
        CVarInfoModel model(groups);
        if (model.m_records.IsEmpty())
            return;
        const int tab = Pick(model.m_records.GetSize());
        CItemRecord& record = model.m_records[tab];
        if (record.m_rows.empty() || record.m_items.IsEmpty())
            return;
        int option = Pick(record.m_items.GetSize());
        // Half of the values typed go into a free-text option when the group has one.
        if (Pick(2) == 0)
            for (int i = 0; i < record.m_items.GetSize(); ++i)
                if (record.m_items[i].IsKind("STRING"))
                    option = i;
        const int row = model.IsPropertyList(tab) ? 0 : Pick(static_cast<int>(record.m_rows.size()));
        const COptionItem item = record.m_items[option];
        auto value = [&]() -> std::string {
            const CItemRecord& r = model.m_records[tab];
            const auto v = static_cast<std::size_t>(row);
            return v < r.m_rows.size() && static_cast<std::size_t>(option) < r.m_rows[v].size()
                       ? r.m_rows[v][static_cast<std::size_t>(option)]
                       : std::string();
        };
        const CVarInfoModel::EditorKind editor = model.EditorFor(tab, option);
        if (editor == CVarInfoModel::kComboEditor) {
            const std::vector<std::string> choices = model.ChoicesOf(tab, option);
            if (choices.empty())
                return;
            model.Store(tab, row, option,
                        choices[static_cast<std::size_t>(Pick(static_cast<int>(choices.size())))]);
        } else if (editor == CVarInfoModel::kTextEditor && IsRangedNumber(item)) {
            if (const std::optional<std::string> checked =
                    model.CheckTyped(tab, option, std::to_string(Pick(10))))
                model.Store(tab, row, option, *checked);
        } else if (editor == CVarInfoModel::kTextEditor) {
            Typed(TextField::OptionValue, Text(), value, [&](const std::string& typed) {
                const std::optional<std::string> checked = model.CheckTyped(tab, option, typed);
                if (checked)
                    model.Store(tab, row, option, *checked);
                return checked.has_value();
            });
        } else {
            return;
        }
        groups = model.m_records;
        Say(where + " option " + item.m_strName + "=" + value());
    }
    // A point's description typed into the device's point list.
    void PointText() {
        int address = 0, group = 0, entry = 0;
        if (!AnyPoint(address, group, entry))
            return;
        Ran("point text");
        Typed(
            TextField::EntryText, Text(),
            [&] { return doc_.FindDeviceInfo(address, group, entry)->m_strDesc.str(); },
            [&](const std::string& typed) {
                return CDevDetailModel::SetDescription(*doc_.FindDevice(address), group * 65536LL + entry,
                                                       typed);
            });
    }
    // An option value of a table row typed into the port's reference view.
    void ReferenceValue() {
        std::string where;
        CRefTable* table = nullptr;
        int k = -1;
        // A table with a free-text column (ports take other protocols until one has it), a point
        // added to it when it has no row.
        for (int attempt = 0; attempt < 8 && k < 0; ++attempt) {
            for (CBoardInfo& board : doc_.m_boardCfg.m_boards)
                for (CPortArray& group : board.m_ports)
                    for (CPortRecord& port : group)
                        for (CRefTable& t : port.m_protocol.m_tables)
                            for (int c = 0; c < t.m_columns.GetSize() && k < 0 && !t.IsDeviceTable(); ++c)
                                if (CRefTableModel::EditorFor(t.m_columns[c], false) ==
                                        CRefTableModel::Editor::Edit &&
                                    !IsRangedNumber(t.m_columns[c])) {
                                    table = &t;
                                    k = c;
                                    where =
                                        port.m_strName + std::to_string(port.m_nNumber) + " " + t.m_strName;
                                }
            if (k < 0)
                ChangeProtocol();
        }
        if (k < 0)
            return;
        if (table->m_entries.IsEmpty())
            AddPointTo(*table, where);
        if (table->m_entries.IsEmpty())
            return;
        const int row = Pick(table->m_entries.GetSize());
        const COptionItem& def = table->m_columns[k];
        Ran("reference value");
        CStringArray& values = table->m_entries[row].m_values;
        Typed(
            TextField::ReferenceValue, Text(),
            [&] {
                return static_cast<std::size_t>(k) < values.size() ? values[static_cast<std::size_t>(k)]
                                                                   : std::string();
            },
            [&](const std::string& typed) {
                const std::optional<std::string> value = CRefTableModel::CheckedValue(def, typed);
                if (!value)
                    return false;
                if (values.size() <= static_cast<std::size_t>(k))
                    values.resize(static_cast<std::size_t>(k) + 1);
                values[static_cast<std::size_t>(k)] = *value;
                return true;
            });
    }
    // The project's name as the save dialog takes it (its folder is made below the projects).
    void ProjectName() {
        Ran("project name");
        Typed(
            TextField::ProjectName, Text(), [&] { return doc_.m_strProjectName; },
            [&](const std::string& typed) {
                const std::string name = platform::Trim(typed);
                if (!qxm7740::CProjectFolderRules::IsValidProjectName(name)) {
                    platform::MessageBox(qxm7740::CProjectFolderRules::ProjectNameRefusal(name));
                    return false;
                }
                doc_.m_strProjectName = name;
                return true;
            });
    }
    // A telecontrol point's "遥信=" link to a telesignal of another device.
    void TelesignalLink() {
        int a = 0, g = 0, e = 0, to = 0, tg = 0, te = 0;
        if (!AnyPoint(a, g, e) || !AnyPoint(to, tg, te))
            return;
        CInfoEntry* entry = doc_.FindDeviceInfo(a, g, e);
        const CInfoGroup* group = doc_.FindDevice(a)->m_model.FindGroup(g);
        // Only a telecontrol point has the link (its view offers it there).
        if (!entry || !group || group->m_nType != kInfoTypeYK)
            return;
        entry->m_yx[0] = to;
        entry->m_yx[1] = tg;
        entry->m_yx[2] = te;
        Ran("telesignal link");
        Say("link " + std::to_string(a) + "-" + std::to_string(g) + "-" + std::to_string(e) + " to " +
            std::to_string(to) + "-" + std::to_string(tg) + "-" + std::to_string(te));
    }
    void PastePortConfig() {
        std::string from, to;
        CPortRecord* source = AnyPort(&from);
        CPortRecord* target = AnyPort(&to);
        if (!source || !target || source == target)
            return;
        const CPortRecord copy = *source;
        if (editors::PastePortConfig(&copy, target) == PasteResult::Pasted) {
            Ran("paste port configuration");
            Say("paste the port configuration of " + from + " onto " + to);
        }
    }
    void LinkEquipment() {
        CPrjBay* bay = AnyBay();
        if (bay && bay->m_equipmentIds.empty() && CEquipViewModel::AddEquipment(doc_, *bay)) {
            Ran("add equipment");
            Say("add equipment to bay " + std::to_string(bay->m_nId));
        }
        if (!bay || bay->m_equipmentIds.empty())
            return;
        CPrjDevice* equipment = doc_.m_prjDevices.GetById(bay->m_equipmentIds[static_cast<std::size_t>(
            Pick(static_cast<int>(bay->m_equipmentIds.size())))]);
        if (!equipment || equipment->m_settings.m_tables.IsEmpty())
            return;
        CRefTable& table = equipment->m_settings.m_tables[Pick(equipment->m_settings.m_tables.GetSize())];
        int address = 0, group = 0, entry = 0;
        if (!FittingPoint(table.m_nType, address, group, entry))
            return;
        if (CRefTableModel::AddPoint(doc_, table, address, group, entry, false) ==
            CRefTableModel::AddResult::Added)
            Ran("link point to equipment"),
                Say("link point " + std::to_string(address) + "-" + std::to_string(group) + "-" +
                    std::to_string(entry) + " to equipment " + equipment->m_strName);
    }

    CConfigDoc& doc_;
    std::mt19937 random_;
    testsupport::PromptRecorder& prompts_;
    std::string log_;
    std::map<std::string, int> kinds_;
    std::map<TextField, int> stored_, refused_;
    std::string entryFailures_;
};

TEST_F(RoundTripTest, RandomEditSequencesSaveOpenAndSaveTheSame) {
    // A fixed seed, so that a failure repeats; QXM_ROUNDTRIP_SEED and QXM_ROUNDTRIP_COUNT run others
    // (a failure names the steps and its own seed, QXM_ROUNDTRIP_ONLY runs that one again, and
    // QXM_ROUNDTRIP_KEEP names a folder that receives the failing project's files).
    unsigned seed = 20240305;
    int sequences = 200;
    if (const char* s = std::getenv("QXM_ROUNDTRIP_SEED"))
        seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    if (const char* s = std::getenv("QXM_ROUNDTRIP_COUNT"))
        sequences = std::atoi(s);
    // The longest sequence; QXM_ROUNDTRIP_STEPS runs longer ones.
    int longest = 12;
    if (const char* s = std::getenv("QXM_ROUNDTRIP_STEPS"))
        longest = std::max(1, std::atoi(s));
    // QXM_ROUNDTRIP_ONLY runs the one sequence of that own seed (as a failure names it; with the
    // same QXM_ROUNDTRIP_STEPS).
    const char* only = std::getenv("QXM_ROUNDTRIP_ONLY");
    if (only)
        sequences = 1;
    AddStringOptionsToTheLibrary();
    std::mt19937 seeds(seed);
    int failures = 0;
    std::map<std::string, int> kinds;
    std::map<TextField, int> stored, refused;
    for (int i = 0; i < sequences && failures < 3; ++i) {
        const unsigned own = only ? static_cast<unsigned>(std::strtoul(only, nullptr, 10)) : seeds();
        CConfigDoc doc;
        NewProject(doc);
        EditSequence edits(doc, own, prompts);
        const int steps = 1 + static_cast<int>(own % static_cast<unsigned>(longest));
        for (int s = 0; s < steps; ++s)
            edits.Step();
        for (const auto& [kind, n] : edits.Kinds())
            kinds[kind] += n;
        for (const auto& [field, n] : edits.Stored())
            stored[field] += n;
        for (const auto& [field, n] : edits.Refused())
            refused[field] += n;
        prompts.Clear();
        const std::string failure = edits.EntryFailures() + RoundTrip(doc);
        if (!failure.empty()) {
            ++failures;
            if (const char* keep = std::getenv("QXM_ROUNDTRIP_KEEP"))
                fs::copy(root / "Project", keep, fs::copy_options::recursive);
            ADD_FAILURE() << "sequence " << i << " of seed " << seed << " (its own seed " << own << "):\n"
                          << edits.Log() << failure;
        }
    }
    std::cout << "round-trip sequences: " << sequences << ", seed " << seed << "\n";
    for (const auto& [kind, n] : kinds)
        std::cout << "  " << kind << ": " << n << "\n";
    for (const CTextFieldRule& rule : TextFieldRules())
        std::cout << "  typed " << rule.name << ": " << stored[rule.field] << " stored, "
                  << refused[rule.field] << " refused\n";
    if (only)
        return;
    // Every kind of edit ran, and every text field of the writer's table was typed into: stored,
    // and refused where its line cannot hold what was typed.
    for (const char* kind : {"add device",
                             "delete device",
                             "rename device",
                             "copy device",
                             "add port",
                             "delete port",
                             "change protocol",
                             "add time source",
                             "delete time source",
                             "time source port",
                             "add level",
                             "delete level",
                             "rename level",
                             "add bay",
                             "delete bay",
                             "rename bay",
                             "add equipment",
                             "delete equipment",
                             "rename equipment",
                             "add point to a table",
                             "delete table row",
                             "add composite",
                             "delete composite",
                             "device option",
                             "paste port configuration",
                             "port value",
                             "unit option",
                             "level option",
                             "telesignal link",
                             "link point to equipment",
                             "point text",
                             "reference value",
                             "project name"})
        EXPECT_GT(kinds[kind], 0) << "no edit of the kind \"" << kind << "\" ran";
    for (const CTextFieldRule& rule : TextFieldRules()) {
        EXPECT_GT(stored[rule.field], 0) << "no typed " << rule.name << " was stored";
        EXPECT_GT(refused[rule.field], 0) << "no typed " << rule.name << " was refused";
    }
}

// A writer that drops a field is caught: the reopened document is compared with the document as it
// was before the save, not with another save (which the same writer would drop the same way).
// Planted here by taking the field out of the first save's files, as such a writer would write them.
TEST_F(RoundTripTest, AFieldTheWriterDropsFailsTheRoundTrip) {
    auto project = [&](CConfigDoc& doc) {
        NewProject(doc);
        doctest::BuildSampleProject(doc, false);
        ASSERT_FALSE(doc.m_deviceExtItems.IsEmpty());
        bool valued = false;
        for (CDevice& d : doc.m_devices)
            if (!d.IsVirtual() && !d.m_optionValues.empty()) {
                d.m_optionValues[0] = "一号间隔";
                valued = true;
            }
        ASSERT_TRUE(valued);
        bool linked = false;
        for (const CPrjDevice& e : doc.m_prjDevices)
            for (const CRefTable& t : e.m_settings.m_tables)
                linked = linked || !t.m_entries.IsEmpty();
        ASSERT_TRUE(linked) << "the sample project links no point to equipment";
    };
    CConfigDoc whole;
    ASSERT_NO_FATAL_FAILURE(project(whole));
    EXPECT_EQ(RoundTrip(whole), "");

    // Every device option value dropped from the device table lines of the bay file.
    CConfigDoc options;
    ASSERT_NO_FATAL_FAILURE(project(options));
    std::string failure = RoundTrip(options, [](const fs::path& version) {
        const fs::path file = version / cfgfile::kBayFile;
        std::istringstream in(testsupport::ReadGbkText(file));
        std::string text, line;
        while (std::getline(in, line)) {
            if (line.find(")=") != std::string::npos && line.find("描述=") != std::string::npos) {
                std::string kept;
                for (const std::string& part : SplitToStringList(line, ','))
                    kept +=
                        (kept.empty() ? "" : ",") +
                        (part.find(")=") != std::string::npos ? part.substr(0, part.find(")=") + 2) : part);
                line = "  " + kept;
            }
            text += line + "\n";
        }
        testsupport::WriteGbkText(file, text);
    });
    EXPECT_NE(failure.find("the reopened project lost a field"), std::string::npos) << failure;
    EXPECT_NE(failure.find("装置扩展值"), std::string::npos) << failure;

    // Every point linked to equipment dropped from the equipment's related entries.
    CConfigDoc links;
    ASSERT_NO_FATAL_FAILURE(project(links));
    failure = RoundTrip(links, [](const fs::path& version) {
        const fs::path file = version / cfgfile::kBayFile;
        std::istringstream in(testsupport::ReadGbkText(file));
        std::string text, line;
        bool related = false;
        while (std::getline(in, line)) {
            const std::string t = platform::Trim(line);
            related = related || t == cfgfile::kRelatedEntries;
            if (related && t.rfind(std::string(cfgfile::kKeyReference) + "=", 0) == 0)
                continue;
            if (related && t.rfind(std::string(cfgfile::kKeyTableSize) + "=", 0) == 0)
                line = line.substr(0, line.find('=') + 1) + "0";
            text += line + "\n";
        }
        testsupport::WriteGbkText(file, text);
    });
    EXPECT_NE(failure.find("the reopened project lost a field"), std::string::npos) << failure;
}

} // namespace

namespace {

// What holds a reference to the point (address, group, entry): every holder the project has, looked
// at one by one.
struct Holdings {
    // (holder, address, group, entry) of every point reference, and the device-table rows and
    // equipment device links by address.
    std::vector<std::tuple<std::string, int, int, int>> points;
    std::vector<std::pair<std::string, int>> devices;
};

Holdings Hold(const CProjectModel& doc) {
    Holdings h;
    auto table = [&](const std::string& holder, const CRefTable& t) {
        for (const CRefTableEntry& e : t.m_entries)
            h.points.emplace_back(holder, e.m_nAddress, e.m_nGroup, e.m_nEntry);
        for (const CRefTableDevice& d : t.m_devices)
            h.devices.emplace_back(holder, d.m_nAddress);
    };
    for (const CBoardInfo& board : doc.m_boardCfg.m_boards)
        for (const CPortArray& group : board.m_ports)
            for (const CPortRecord& port : group) {
                for (const CRefTable& t : port.m_protocol.m_tables)
                    table("port", t);
                for (const CPortConfig& config : port.m_protocol.m_configs.m_configs)
                    for (const CRefTable& t : config.m_settings.m_tables)
                        table("port", t);
            }
    for (const CPrjDevice& e : doc.m_prjDevices) {
        for (const CRefTable& t : e.m_settings.m_tables)
            table("equipment", t);
        for (int a : e.m_linkedDevices)
            h.devices.emplace_back("equipment", a);
    }
    for (const CDevice& d : doc.m_devices)
        for (const CInfoGroup& g : d.m_model.m_groups)
            for (const CInfoEntry& e : g.m_entries) {
                const std::string holder = std::to_string(d.m_nAddress) + "-" + std::to_string(g.m_nGroupNo) +
                                           "-" + std::to_string(e.m_nEntry);
                if (e.m_yx[0] != -1 || e.m_yx[1] != -1 || e.m_yx[2] != -1)
                    h.points.emplace_back(holder, e.m_yx[0], e.m_yx[1], e.m_yx[2]);
                for (const CExprOperand& op : e.m_expr.m_operands)
                    if (op.m_nKind <= 5)
                        h.points.emplace_back(holder, op.m_nAddress, op.m_nGroup, op.m_nEntry);
            }
    return h;
}

} // namespace

// The question before devices are deleted counts what the deletion takes: over random projects of
// the edit sequences, random devices are deleted and the count the question names is compared with
// a count made from what went (the composites that went found by looking, every holder looked at):
// references to the deleted devices' points and to the composites that went, device-table rows and
// equipment device links, not counting what the deleted devices and the going composites held of
// each other.
TEST_F(RoundTripTest, TheDeviceDeletionQuestionCountsWhatTheDeletionTakes) {
    std::mt19937 seeds(20240611);
    int deletions = 0, withComposites = 0, withReferences = 0, referredComposites = 0;
    for (int i = 0; i < 60; ++i) {
        const unsigned own = seeds();
        CConfigDoc doc;
        NewProject(doc);
        EditSequence edits(doc, own, prompts);
        for (int s = 0; s < 16; ++s)
            edits.Step();
        edits.ReferToComposites();
        std::vector<int> ordinary;
        for (const CDevice& d : doc.m_devices)
            if (!d.IsVirtual())
                ordinary.push_back(d.m_nAddress);
        if (ordinary.empty())
            continue;
        std::mt19937 pick(own);
        std::shuffle(ordinary.begin(), ordinary.end(), pick);
        const std::vector<int> deleted(
            ordinary.begin(),
            ordinary.begin() + 1 + static_cast<long>(pick() % std::min<std::size_t>(2, ordinary.size())));
        const auto gone = [&](int a) {
            return std::find(deleted.begin(), deleted.end(), a) != deleted.end();
        };
        std::set<std::pair<int, int>> compositesBefore;
        if (const CDevice* c = doc.FindDevice(kCompositeDeviceAddress))
            for (const CInfoGroup& g : c->m_model.m_groups)
                for (const CInfoEntry& e : g.m_entries)
                    compositesBefore.emplace(g.m_nGroupNo, e.m_nEntry);
        const Holdings before = Hold(doc);

        prompts.Clear();
        prompts.Script({platform::Answer::Yes});
        ASSERT_TRUE(CDevinfolistModel::DeleteDevices(doc, deleted));
        int asked = 0;
        for (const std::string& text : prompts.Texts())
            if (const std::size_t at = text.find("所选装置的信息被引用"); at != std::string::npos)
                asked = std::atoi(text.c_str() + at + std::string("所选装置的信息被引用").size());

        std::set<std::pair<int, int>> went;
        const CDevice* c = doc.FindDevice(kCompositeDeviceAddress);
        for (const auto& key : compositesBefore)
            if (!c || !c->m_model.FindEntry(key.first, key.second))
                went.insert(key);
        const auto taken = [&](int a, int g, int e) {
            return gone(a) || (a == kCompositeDeviceAddress && went.count({g, e}) != 0);
        };
        int counted = 0;
        for (const auto& [holder, a, g, e] : before.points) {
            if (!taken(a, g, e))
                continue;
            // What a deleted device holds goes with it; a going composite's hold of another one too.
            int ha = 0, hg = 0, he = 0;
            const bool entry = std::sscanf(holder.c_str(), "%d-%d-%d", &ha, &hg, &he) == 3;
            if (entry && gone(ha))
                continue;
            if (entry && ha == kCompositeDeviceAddress && went.count({hg, he}) != 0 &&
                a == kCompositeDeviceAddress)
                continue;
            ++counted;
        }
        // Device-table rows and device links: those that went.
        const Holdings after = Hold(doc);
        for (const auto& [holder, a] : before.devices)
            counted += gone(a);
        for (const auto& [holder, a] : after.devices)
            counted -= gone(a);
        // Every reference to a point that went is gone.
        for (const auto& [holder, a, g, e] : after.points)
            EXPECT_FALSE(taken(a, g, e)) << holder << " still holds " << a << "-" << g << "-" << e;
        ++deletions;
        withComposites += !went.empty();
        for (const auto& [holder, a, g, e] : before.points)
            if (holder == "port" && a == kCompositeDeviceAddress && went.count({g, e}) != 0) {
                ++referredComposites;
                break;
            }
        withReferences += counted > 0;
        EXPECT_EQ(asked, counted) << "deleting";
        if (asked != counted) {
            for (int a : deleted)
                std::cout << " " << a;
            std::cout << "\n" << edits.Log();
        }
    }
    std::cout << "deletions: " << deletions << ", with references: " << withReferences
              << ", taking composites: " << withComposites << " (with forwarding rows: " << referredComposites
              << ")\n";
    EXPECT_GT(withReferences, 5);
    EXPECT_GT(withComposites, 0);
    EXPECT_GT(referredComposites, 0);
}
