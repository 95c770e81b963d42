// What is saved is what was shown: from the sample project and from random sequences of the editors'
// model operations (add, rename and delete devices, ports, points, composites, levels, bays,
// equipment, time sources, options and table rows; protocol changes; copies and pastes), the
// project is saved, opened in a fresh document and saved again. The second save must give the
// same files byte for byte and the reopened document must show the same rows in every view.
#include "tests/projectmodel/DocFixture.h"
#include "tests/support/CpuTime.h"

#include "editors/model/AdjusttimeModel.h"
#include "editors/model/BayListModel.h"
#include "editors/model/DevinfolistModel.h"
#include "editors/model/EquipViewModel.h"
#include "editors/model/PortGridModel.h"
#include "editors/model/PrjbayModel.h"
#include "editors/model/PrjViewModel.h"
#include "editors/model/ProjectTreeModel.h"
#include "editors/model/RefTableModel.h"
#include "projectmodel/FolderHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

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
    std::string RoundTrip(CConfigDoc& doc) {
        const fs::path folder = root / "Project" / doc.m_strProjectName;
        // The versions of the sequence before go; the project's library copy stays (it is the
        // shipped library, and copying it for every sequence would cost most of the test's time).
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().filename() != "Ini")
                fs::remove_all(e.path(), ec);
        shell.answerVersion = "1.00";
        if (doc.SaveProject(false) != 1)
            return "the first save failed: " + prompts.LastText();
        const fs::path v1 = folder / "ProjectV1.00", v2 = folder / "ProjectV2.00";
        CConfigDoc reopened;
        prompts.Clear();
        if (!reopened.OnOpenDocument(v1 / "QXM7740.ini") || prompts.Count() != 0)
            return "the saved project does not open: " + prompts.LastText();
        std::string failure;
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

// One random edit sequence over the shipped library.
class EditSequence {
public:
    EditSequence(CConfigDoc& doc, unsigned seed) : doc_(doc), random_(seed) {}

    // Runs one random operation; its name is added to the log.
    void Step() {
        switch (Pick(22)) {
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

    std::vector<int> Ordinary() const {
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
        Say("add device " + model.m_strName + " at " + std::to_string(address));
    }
    void DeleteDevice() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        const int address = devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))];
        CDevinfolistModel::DeleteDevices(doc_, {address});
        Say("delete device " + std::to_string(address));
    }
    void RenameDevice() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        const int address = devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))];
        const std::string name = "装置" + std::to_string(Pick(1000));
        CDevinfolistModel::SetDescription(doc_, address, name);
        Say("rename device " + std::to_string(address) + " " + name);
    }
    void CopyDevice() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        const int address = devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))];
        CDevinfolistModel::PasteDevices(doc_, CDevinfolistModel::CopyDevices(doc_, {address}));
        Say("copy and paste device " + std::to_string(address));
    }
    void AddPort() {
        const int board = Pick(doc_.m_boardCfg.m_boards.GetSize());
        const int group = Pick(doc_.m_boardCfg.m_boards[board].m_ports.GetSize());
        if (CPortGridModel::AddPort(doc_, board, group))
            Say("add port to board " + std::to_string(board) + " group " + std::to_string(group));
    }
    void DeletePort() {
        const int board = Pick(doc_.m_boardCfg.m_boards.GetSize());
        CPortList& list = doc_.m_boardCfg.m_boards[board].m_ports;
        const int group = Pick(list.GetSize());
        if (list.IsValidIndex(group) && !list[group].IsEmpty()) {
            const int row = Pick(list[group].GetSize());
            const int n = CPortGridModel::DeletePorts(doc_, board, group, {row});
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
        const int k = Pick(group.m_options.GetSize());
        const COptionItem& def = group.m_options[k];
        if (def.IsKind("PRTC") || CPortGridModel::EditorFor(def) != CPortGridModel::Editor::Edit)
            return;
        const std::string text = CPortGridModel::CheckedValue(def, std::to_string(Pick(30))).value_or("");
        CPortGridModel::StoreValue(group[row], k, text);
        Say("port value " + std::to_string(k) + " of board " + std::to_string(board) + " group " +
            std::to_string(g) + " port " + std::to_string(row) + ": " + text);
    }
    void TimeSource() {
        const int what = Pick(3);
        if (what == 0 || doc_.m_timeSources.IsEmpty()) {
            CAdjusttimeModel::AddSource(doc_);
            Say("add time source");
        } else if (what == 1) {
            const int row = Pick(doc_.m_timeSources.GetSize());
            CAdjusttimeModel::DeleteSources(doc_, {row});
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
            Say("time source " + std::to_string(row) + " on " + port.text);
        }
    }
    void Level() {
        const int what = Pick(3);
        if (what == 0 || doc_.m_voltOrder.m_codes.empty()) {
            CPrjbayModel::AddLevel(doc_);
            Say("add level");
            return;
        }
        const int row = Pick(static_cast<int>(doc_.m_voltOrder.m_codes.size()));
        if (what == 1) {
            CPrjbayModel::DeleteLevels(doc_, {row});
            Say("delete level " + std::to_string(row));
        } else {
            const std::vector<std::string> names = CPrjbayModel::NameChoices();
            const std::string name = names[static_cast<std::size_t>(Pick(static_cast<int>(names.size())))];
            CPrjbayModel::Rename(doc_, row, name);
            Say("rename level " + std::to_string(row) + " " + name);
        }
    }
    CVoltLevel* AnyLevel() {
        if (doc_.m_voltLevels.IsEmpty())
            return nullptr;
        return &doc_.m_voltLevels[Pick(doc_.m_voltLevels.GetSize())];
    }
    void Bay() {
        CVoltLevel* level = AnyLevel();
        if (!level)
            return;
        const int what = Pick(3);
        const int bays = static_cast<int>(level->m_bayIds.size());
        if (what == 0 || bays == 0) {
            CBayListModel::AddBay(doc_, *level);
            Say("add bay to " + level->m_strName);
        } else if (what == 1) {
            const int row = Pick(bays);
            CBayListModel::DeleteBays(doc_, *level, {row});
            Say("delete bay " + std::to_string(row) + " of " + level->m_strName);
        } else {
            const int row = Pick(bays);
            const std::vector<CGridRow> rows = CBayListModel::Rows(doc_, *level);
            if (rows.size() <= static_cast<std::size_t>(row) ||
                rows[static_cast<std::size_t>(row)].cells.size() < 2)
                return;
            const std::string name = "间隔" + std::to_string(Pick(100));
            CBayListModel::Rename(doc_, *level, row, rows[static_cast<std::size_t>(row)].cells[1], name);
            Say("rename bay " + std::to_string(row) + " of " + level->m_strName + " " + name);
        }
    }
    CPrjBay* AnyBay() {
        if (doc_.m_bays.IsEmpty())
            return nullptr;
        return &doc_.m_bays[Pick(doc_.m_bays.GetSize())];
    }
    void Equipment() {
        CPrjBay* bay = AnyBay();
        if (!bay)
            return;
        const int what = Pick(3);
        const int count = static_cast<int>(bay->m_equipmentIds.size());
        if (what == 0 || count == 0) {
            CEquipViewModel::AddEquipment(doc_, *bay);
            Say("add equipment to bay " + std::to_string(bay->m_nId));
        } else if (what == 1) {
            const int row = Pick(count);
            CEquipViewModel::DeleteEquipment(doc_, *bay, {row});
            Say("delete equipment " + std::to_string(row) + " of bay " + std::to_string(bay->m_nId));
        } else {
            const int row = Pick(count);
            const std::string name = "设备" + std::to_string(Pick(100));
            CEquipViewModel::SetName(doc_, *bay, row, name);
            Say("rename equipment " + std::to_string(row) + " of bay " + std::to_string(bay->m_nId) + " " +
                name);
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
    CRefTable* AnyTable(std::string& where) {
        CPortRecord* port = AnyPort(&where);
        if (!port || port->m_protocol.m_tables.IsEmpty())
            return nullptr;
        const int t = Pick(port->m_protocol.m_tables.GetSize());
        where += " table " + std::to_string(t);
        return &port->m_protocol.m_tables[t];
    }
    void AddPoint() {
        std::string where;
        CRefTable* table = AnyTable(where);
        int address = 0, group = 0, entry = 0;
        if (!table || table->IsDeviceTable() || !AnyPoint(address, group, entry))
            return;
        for (const bool setPoint : {false, true})
            if (CRefTableModel::AddPoint(doc_, *table, address, group, entry, setPoint) ==
                CRefTableModel::AddResult::Added) {
                Say("add point " + std::to_string(address) + "-" + std::to_string(group) + "-" +
                    std::to_string(entry) + " to " + where);
                return;
            }
    }
    void DeleteTableRow() {
        std::string where;
        CRefTable* table = AnyTable(where);
        if (!table || table->m_entries.IsEmpty())
            return;
        const int row = Pick(table->m_entries.GetSize());
        table->m_entries.RemoveAt(row);
        Say("delete row " + std::to_string(row) + " of " + where);
    }
    void Composite() {
        CDevice* composite = doc_.FindDevice(kCompositeDeviceAddress);
        if (Pick(3) == 0 && composite && !composite->m_model.m_groups.IsEmpty()) {
            const CInfoGroup& g = composite->m_model.m_groups[Pick(composite->m_model.m_groups.GetSize())];
            if (g.m_entries.IsEmpty())
                return;
            const int group = g.m_nGroupNo, entry = g.m_entries[Pick(g.m_entries.GetSize())].m_nEntry;
            doc_.DeleteCompositeExpression(group, entry);
            Say("delete composite " + std::to_string(group) + "-" + std::to_string(entry));
            return;
        }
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
            Say("add composite " + std::to_string(group) + "-" + std::to_string(entry));
    }
    void DeviceOption() {
        const std::vector<int> devices = Ordinary();
        if (devices.empty())
            return;
        CDevice* device =
            doc_.FindDevice(devices[static_cast<std::size_t>(Pick(static_cast<int>(devices.size())))]);
        if (!device || device->m_optionValues.empty())
            return;
        const std::size_t k = static_cast<std::size_t>(Pick(static_cast<int>(device->m_optionValues.size())));
        device->m_optionValues[k] = "选项" + std::to_string(Pick(10));
        Say("option " + std::to_string(k) + " of device " + std::to_string(device->m_nAddress));
    }
    // A value of the unit's variable options (system.cfg).
    void UnitOption() {
        CItemRecordArray& groups = doc_.m_boardCfg.m_groups;
        if (groups.IsEmpty())
            return;
        CItemRecord& group = groups[Pick(groups.GetSize())];
        if (group.m_rows.empty() || group.m_items.IsEmpty())
            return;
        CStringArray& row =
            group.m_rows[static_cast<std::size_t>(Pick(static_cast<int>(group.m_rows.size())))];
        const int k = Pick(group.m_items.GetSize());
        if (static_cast<std::size_t>(k) >= row.size())
            return;
        const COptionItem& item = group.m_items[k];
        row[static_cast<std::size_t>(k)] =
            item.m_choices.empty()
                ? std::to_string(Pick(10))
                : item.m_choices[static_cast<std::size_t>(Pick(static_cast<int>(item.m_choices.size())))];
        Say("unit option " + group.m_strName + " " + item.m_strName + "=" + row[static_cast<std::size_t>(k)]);
    }
    // A telecontrol point's "遥信=" link to a telesignal of another device.
    void TelesignalLink() {
        int a = 0, g = 0, e = 0, to = 0, tg = 0, te = 0;
        if (!AnyPoint(a, g, e) || !AnyPoint(to, tg, te))
            return;
        CInfoEntry* entry = doc_.FindDeviceInfo(a, g, e);
        if (!entry)
            return;
        entry->m_yx[0] = to;
        entry->m_yx[1] = tg;
        entry->m_yx[2] = te;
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
        if (editors::PastePortConfig(&copy, target) == PasteResult::Pasted)
            Say("paste the port configuration of " + from + " onto " + to);
    }
    void LinkEquipment() {
        CPrjBay* bay = AnyBay();
        if (!bay || bay->m_equipmentIds.empty())
            return;
        CPrjDevice* equipment = doc_.m_prjDevices.GetById(bay->m_equipmentIds[static_cast<std::size_t>(
            Pick(static_cast<int>(bay->m_equipmentIds.size())))]);
        int address = 0, group = 0, entry = 0;
        if (!equipment || equipment->m_settings.m_tables.IsEmpty() || !AnyPoint(address, group, entry))
            return;
        CRefTable& table = equipment->m_settings.m_tables[0];
        if (CRefTableModel::AddPoint(doc_, table, address, group, entry, false) ==
            CRefTableModel::AddResult::Added)
            Say("link point " + std::to_string(address) + "-" + std::to_string(group) + "-" +
                std::to_string(entry) + " to equipment " + equipment->m_strName);
    }

    CConfigDoc& doc_;
    std::mt19937 random_;
    std::string log_;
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
    std::mt19937 seeds(seed);
    int failures = 0;
    for (int i = 0; i < sequences && failures < 3; ++i) {
        const unsigned own = only ? static_cast<unsigned>(std::strtoul(only, nullptr, 10)) : seeds();
        CConfigDoc doc;
        NewProject(doc);
        EditSequence edits(doc, own);
        const int steps = 1 + static_cast<int>(own % static_cast<unsigned>(longest));
        for (int s = 0; s < steps; ++s)
            edits.Step();
        prompts.Clear();
        const std::string failure = RoundTrip(doc);
        if (!failure.empty()) {
            ++failures;
            if (const char* keep = std::getenv("QXM_ROUNDTRIP_KEEP"))
                fs::copy(root / "Project", keep, fs::copy_options::recursive);
            ADD_FAILURE() << "sequence " << i << " of seed " << seed << " (its own seed " << own << "):\n"
                          << edits.Log() << failure;
        }
    }
    std::cout << "round-trip sequences: " << sequences << ", seed " << seed << "\n";
}

} // namespace
