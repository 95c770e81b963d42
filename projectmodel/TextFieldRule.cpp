#include "projectmodel/TextFieldRule.h"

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

bool AcceptFieldText(TextField field, std::string_view text) {
    const std::string refused = RefusedCharacter(field, text);
    if (refused.empty())
        return true;
    platform::MessageBox(RefusalText(refused), "错误", platform::Icon::Error, platform::Buttons::Ok);
    return false;
}

} // namespace projectmodel
