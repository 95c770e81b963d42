#include "projectmodel/TextFieldRule.h"

#include "projectmodel/ProjectModel.h"
#include "projectmodel/TextHelpers.h"

#include "platform/Gbk.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace projectmodel {

namespace {

// Quotes group the pieces of a comma-separated line; commas cut it.
constexpr const char* kListSyntax = ",'\"";

} // namespace

const std::vector<CTextFieldRule>& TextFieldRules() {
    static const std::vector<CTextFieldRule> rules = {
        {TextField::ProjectName, "工程名称", "", false},
        {TextField::BayName, "间隔名称", kListSyntax, true},
        {TextField::EquipmentName, "设备名称", kListSyntax, true},
        {TextField::DeviceDescription, "装置描述", kListSyntax, true},
        {TextField::DeviceOptionValue, "装置扩展值", kListSyntax, true},
        {TextField::OptionValue, "可变信息值", kListSyntax, true},
        {TextField::PortValue, "端口参数值", "", false},
        {TextField::ReferenceValue, "引用选项值", kListSyntax, true},
        {TextField::EntryText, "信息描述", ",;='\"", true},
    };
    return rules;
}

const CTextFieldRule& RuleOf(TextField field) {
    for (const CTextFieldRule& rule : TextFieldRules())
        if (rule.field == field)
            return rule;
    return TextFieldRules().front();
}

std::string RefusedCharacter(TextField field, std::string_view typed) {
    const CTextFieldRule& rule = RuleOf(field);
    const std::string_view text = TrimView(typed);
    int depth = 0;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = std::min(platform::Utf8CharLength(lead), text.size() - i);
        const std::string_view ch = text.substr(i, std::max<std::size_t>(length, 1));
        if (lead < 0x20 || lead == 0x7F)
            return std::string(ch);
        if (lead < 0x80 && std::string_view(rule.syntax).find(text[i]) != std::string_view::npos)
            return std::string(ch);
        if (rule.pairedParentheses && lead == '(') {
            if (depth++ == 0)
                open = i;
        } else if (rule.pairedParentheses && lead == ')' && --depth < 0) {
            return ")";
        }
        if (lead >= 0x80 && !platform::SurvivesGbk(ch))
            return std::string(ch);
        i += ch.size();
    }
    if (depth > 0 && open != std::string_view::npos)
        return "(";
    return {};
}

std::string RefusalText(std::string_view character) {
    if (character.empty())
        return {};
    const auto lead = static_cast<unsigned char>(character[0]);
    if (lead >= 0x80)
        return platform::kTextNotGbk;
    if (lead == '\r' || lead == '\n')
        return "输入内容不能含有换行符!";
    if (lead < 0x20 || lead == 0x7F)
        return platform::StrFormat("输入内容不能含有控制字符(0x%02X)!", lead);
    return platform::StrFormat("输入内容不能含有字符\"%.*s\"!", static_cast<int>(character.size()),
                               character.data());
}

namespace {

void AddRows(std::vector<std::string>& out, const CItemRecordArray& groups) {
    for (const CItemRecord& group : groups)
        for (const CStringArray& row : group.m_rows)
            for (int i = 0; i < group.m_items.GetSize() && static_cast<std::size_t>(i) < row.size(); ++i)
                out.push_back(row[static_cast<std::size_t>(i)]);
}

void AddReferences(std::vector<std::string>& out, const CRefTableArray& tables) {
    for (const CRefTable& table : tables) {
        if (table.IsDeviceTable()) {
            for (const CRefTableDevice& d : table.m_devices)
                out.insert(out.end(), d.m_values.begin(), d.m_values.end());
        } else {
            for (const CRefTableEntry& e : table.m_entries)
                out.insert(out.end(), e.m_values.begin(), e.m_values.end());
        }
    }
}

// The bays and equipment the writer writes: those its levels and bays list.
template <class Fn> void ForEachWrittenBay(const CProjectModel& doc, Fn fn) {
    for (int code : doc.m_voltOrder.m_codes)
        if (const CVoltLevel* level = doc.m_voltLevels.GetById(code))
            for (int id : level->m_bayIds)
                if (const CPrjBay* bay = doc.m_bays.GetById(id))
                    fn(*level, *bay);
}

template <class Fn> void ForEachWrittenPort(const CProjectModel& doc, Fn fn) {
    for (const CBoardInfo& board : doc.m_boardCfg.m_boards)
        for (const CPortArray& group : board.m_ports)
            for (const CPortRecord& port : group)
                fn(group, port);
}

} // namespace

std::vector<std::string> FieldTexts(const CProjectModel& doc, TextField field) {
    std::vector<std::string> out;
    switch (field) {
    case TextField::ProjectName:
        out.push_back(doc.m_strProjectName);
        break;
    case TextField::BayName:
        ForEachWrittenBay(doc, [&](const CVoltLevel&, const CPrjBay& bay) { out.push_back(bay.m_strName); });
        break;
    case TextField::EquipmentName:
        ForEachWrittenBay(doc, [&](const CVoltLevel&, const CPrjBay& bay) {
            for (int id : bay.m_equipmentIds)
                if (const CPrjDevice* e = doc.m_prjDevices.GetById(id))
                    out.push_back(e->m_strName);
        });
        break;
    case TextField::DeviceDescription:
        for (const CDevice& d : doc.m_devices)
            out.push_back(d.m_strDescription);
        break;
    case TextField::DeviceOptionValue:
        for (const CDevice& d : doc.m_devices)
            for (int i = 0; i < doc.m_deviceExtItems.GetSize(); ++i)
                out.push_back(static_cast<std::size_t>(i) < d.m_optionValues.size()
                                  ? d.m_optionValues[static_cast<std::size_t>(i)]
                                  : std::string());
        break;
    case TextField::OptionValue:
        AddRows(out, doc.m_boardCfg.m_groups);
        ForEachWrittenBay(doc, [&](const CVoltLevel&, const CPrjBay& bay) {
            AddRows(out, bay.m_settings.m_groups);
            for (int id : bay.m_equipmentIds)
                if (const CPrjDevice* e = doc.m_prjDevices.GetById(id))
                    AddRows(out, e->m_settings.m_groups);
        });
        for (int code : doc.m_voltOrder.m_codes)
            if (const CVoltLevel* level = doc.m_voltLevels.GetById(code))
                AddRows(out, level->m_settings.m_groups);
        for (const CDevice& d : doc.m_devices)
            AddRows(out, d.m_model.m_optionGroups);
        ForEachWrittenPort(doc, [&](const CPortArray&, const CPortRecord& port) {
            AddRows(out, port.m_protocol.m_groups);
            for (const CPortConfig& config : port.m_protocol.m_configs.m_configs)
                AddRows(out, config.m_settings.m_groups);
        });
        break;
    case TextField::PortValue:
        ForEachWrittenPort(doc, [&](const CPortArray& group, const CPortRecord& port) {
            for (int i = 0; i < group.m_options.GetSize(); ++i) {
                const COptionItem& def = group.m_options[i];
                if (def.IsKind("PRTC") || def.IsKind("DEVSUM") || def.IsKind("TABSUM"))
                    continue;
                out.push_back(static_cast<std::size_t>(i) < port.m_values.size()
                                  ? port.m_values[static_cast<std::size_t>(i)]
                                  : std::string());
            }
        });
        break;
    case TextField::ReferenceValue:
        ForEachWrittenBay(doc, [&](const CVoltLevel&, const CPrjBay& bay) {
            for (int id : bay.m_equipmentIds)
                if (const CPrjDevice* e = doc.m_prjDevices.GetById(id))
                    AddReferences(out, e->m_settings.m_tables);
        });
        ForEachWrittenPort(doc, [&](const CPortArray&, const CPortRecord& port) {
            AddReferences(out, port.m_protocol.m_tables);
            for (const CPortConfig& config : port.m_protocol.m_configs.m_configs)
                AddReferences(out, config.m_settings.m_tables);
        });
        break;
    case TextField::EntryText:
        for (const CDevice& d : doc.m_devices)
            for (const CInfoGroup& group : d.m_model.m_groups)
                for (const CInfoEntry& e : group.m_entries)
                    if (e.m_bEnabled)
                        out.push_back(e.m_strDesc.str());
        break;
    }
    return out;
}

bool AcceptFieldText(TextField field, std::string_view text) {
    const std::string refused = RefusedCharacter(field, text);
    if (refused.empty())
        return true;
    platform::MessageBox(RefusalText(refused), "错误", platform::Icon::Error, platform::Buttons::Ok);
    return false;
}

} // namespace projectmodel
