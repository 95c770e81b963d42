#pragma once
// Text fields that show their whole text: a path or name field is never cut at the window's
// default size.
class QLineEdit;
class QMessageBox;
class QString;
class QTreeView;
class QWidget;

namespace platform {

// The width a line edit needs to show its whole current text (frame and text margins included).
int TextFitWidth(const QLineEdit& edit);

// Keeps the edit at least as wide as its text, now and whenever the text changes, up to most of
// the screen's width; the window's layout grows with it.
void KeepWholeTextVisible(QLineEdit* edit);

// The width a window needs for its title bar to show its whole caption: the caption in a bold
// title font, and room for the window's icon and three title buttons (each as wide as the title
// bar is high) with their margins.
int CaptionFitWidth(const QWidget& window, const QString& caption);

// Makes a message box at least as wide as its caption needs: a short message would otherwise give
// a box whose title bar cuts the caption ("QXM7... 组态工具").
void KeepWholeCaptionVisible(QMessageBox* box);

// Keeps a tree's labels whole: its one column is as wide as its widest label, and a label wider
// than the tree is scrolled to, not cut short with "…".
void KeepWholeLabelsVisible(QTreeView* tree);

} // namespace platform
