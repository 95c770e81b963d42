#pragma once
// Date and time editors that keep what the user typed. A plain editor puts back the last date it
// could read when a text is unfinished ("203-12-13") as the field is left or Enter is pressed, so
// the date held before would go out unseen; these leave the typed text showing, and the refusal
// rules below read that text and refuse it with their message.
#include <string>

class QDateEdit;
class QTimeEdit;
class QWidget;

namespace marindle {

// A "yyyy-MM-dd" date editor and a "HH:mm:ss" time editor that keep an unfinished text.
QDateEdit* MakeTypedDateEdit(QWidget* parent);
QTimeEdit* MakeTypedTimeEdit(QWidget* parent);

// Why the date a date editor shows ("yyyy-MM-dd") cannot go to the unit, "" when it can: its year
// outside 2000-2099, a month or a day outside its range, or a text that is no date.
std::string TypedDateRefusal(const QDateEdit* edit);
// The same for the time of day a time editor shows ("HH:mm:ss").
std::string TypedTimeRefusal(const QTimeEdit* edit);

} // namespace marindle
