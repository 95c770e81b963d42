#pragma once
// The programs' icons, drawn here: a program's main frame, its sub-windows and its dialogs show it
// (without one every sub-window shows Qt's own logo).
#include <QColor>
#include <QIcon>
#include <QString>

class QWidget;

namespace platform {

// A rounded square of the program's colour with its letter in white.
QIcon DrawProgramIcon(const QColor& colour, const QString& letter);

// Sets the icon on the main frame and as the application's, which every window without one of
// its own takes.
void SetProgramIcon(QWidget* frame, const QIcon& icon);

} // namespace platform
