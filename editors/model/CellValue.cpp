#include "editors/model/CellValue.h"

#include "platform/Prompt.h"
#include "platform/Text.h"

using platform::Buttons;
using platform::Icon;

namespace editors {

std::string ClampIntText(std::string_view text, long long min, long long max) {
    long long value = platform::AtoLL(text);
    if (value < min) {
        platform::MessageBox(kClampedToMinimum, {}, Icon::Warning, Buttons::Ok);
        value = min;
    } else if (value > max) {
        platform::MessageBox(kClampedToMaximum, {}, Icon::Warning, Buttons::Ok);
        value = max;
    }
    return platform::StrFormat("%lld", value);
}

std::string ClampFloatText(std::string_view text, double min, double max) {
    double value = platform::AtoF(text);
    // A value that does not compare (a typed "nan") is no valid number either: it takes the minimum.
    if (!(value >= min)) {
        platform::MessageBox(kClampedToMinimum, {}, Icon::Warning, Buttons::Ok);
        value = min;
    } else if (value > max) {
        platform::MessageBox(kClampedToMaximum, {}, Icon::Warning, Buttons::Ok);
        value = max;
    }
    return platform::StrFormat("%f", value);
}

std::string NotANumberText(std::string_view text) {
    return platform::StrFormat("输入 %.*s 非法！", static_cast<int>(text.size()), text.data());
}

bool IsNumberText(std::string_view typed, bool real) {
    const std::string text = platform::Trim(typed);
    if (text.empty())
        return false;
    if (!real) {
        std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
        if (i == text.size())
            return false;
        for (; i < text.size(); ++i)
            if (text[i] < '0' || text[i] > '9')
                return false;
        return true;
    }
    // Digits with at most one point and an exponent; no "nan", "inf" or hexadecimal forms.
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == from)
            return false;
    }
    return i == text.size();
}

std::optional<std::string> CheckOptionValue(std::string_view kind, const std::string* minText,
                                            const std::string* maxText, std::string_view typed,
                                            projectmodel::TextField field) {
    const std::string text = platform::Trim(typed);
    if (!projectmodel::AcceptFieldText(field, text))
        return std::nullopt;
    if (!minText || !maxText)
        return text;
    const bool whole = platform::EqualsNoCase(kind, "BYTE") || platform::EqualsNoCase(kind, "WORD") ||
                       platform::EqualsNoCase(kind, "INT");
    const bool real = platform::EqualsNoCase(kind, "FLOAT");
    if ((whole || real) && !IsNumberText(text, real)) {
        platform::MessageBox(NotANumberText(text), "错误", Icon::Error, Buttons::Ok);
        return std::nullopt;
    }
    if (whole)
        return ClampIntText(text, platform::AtoLL(*minText), platform::AtoLL(*maxText));
    if (real)
        return ClampFloatText(text, platform::AtoF(*minText), platform::AtoF(*maxText));
    return text;
}

} // namespace editors
