#pragma once
// What each text a user types can hold, by the configuration line that keeps it. The unit and
// older tools read these files, so a text is never escaped: a character its line cannot hold is
// refused where it is typed, with a message naming it.
#include <string>
#include <string_view>
#include <vector>

namespace projectmodel {

// The typed texts the configuration writer puts into its lines.
enum class TextField {
    ProjectName,       // "工程名称=" line of the main file
    BayName,           // a bay's "描述=id,name" line
    EquipmentName,     // a piece of equipment's "描述=id,type,name" line
    DeviceDescription, // the last field of a device table line
    DeviceOptionValue, // a device extension value, a "name(kind)=value" field of a device table line
    OptionValue,       // one row's value of a variable option, "name(kind)=v1,v2,..."
    PortValue,         // a port parameter's "name=value" line
    ReferenceValue,    // an option value of a reference, "引用=numbers,values"
    EntryText,         // a point description or a composite signal's name
};

struct CTextFieldRule {
    TextField field;
    // What the field is, for messages of tests and tools.
    const char* name;
    // The ASCII characters the field's line gives a meaning of its own (line breaks, other control
    // characters and characters GBK cannot hold are refused in every field).
    const char* syntax;
    // Whether a parenthesis must have its partner: the line's splitter does not cut inside a pair,
    // so a lone one joins the fields behind it.
    bool pairedParentheses;
};

// Every field, one rule each.
const std::vector<CTextFieldRule>& TextFieldRules();
const CTextFieldRule& RuleOf(TextField field);

// The first character of text (as UTF-8) the field cannot hold; "" when it holds them all.
// Blanks at either end are not counted: the editors store texts trimmed.
std::string RefusedCharacter(TextField field, std::string_view text);
// The message that names a refused character (GBK's own refusal for a character GBK cannot hold).
std::string RefusalText(std::string_view character);
// True when text holds; otherwise the refusal is shown and false returned.
bool AcceptFieldText(TextField field, std::string_view text);

class CProjectModel;
// Every text of the field that the configuration writer writes for doc, in the order it writes
// them (what a save and an open must keep, and what the round-trip checks compare).
std::vector<std::string> FieldTexts(const CProjectModel& doc, TextField field);

} // namespace projectmodel
