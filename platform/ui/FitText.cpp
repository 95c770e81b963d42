#include "platform/ui/FitText.h"

#include <algorithm>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeView>

namespace platform {

int TextFitWidth(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QMargins margins = edit.textMargins();
    // QLineEdit draws its text 2 pixels in from each side and keeps a pixel for the cursor.
    const int text =
        edit.fontMetrics().horizontalAdvance(edit.text()) + margins.left() + margins.right() + 4 + 1;
    const QSize contents(text, edit.fontMetrics().height());
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width();
}

void KeepWholeTextVisible(QLineEdit* edit) {
    auto fit = [edit] {
        const QScreen* screen = edit->screen() ? edit->screen() : QGuiApplication::primaryScreen();
        const int limit = screen ? screen->availableGeometry().width() * 3 / 4 : 1200;
        edit->setMinimumWidth(std::min(std::max(TextFitWidth(*edit), edit->sizeHint().width()), limit));
    };
    fit();
    QObject::connect(edit, &QLineEdit::textChanged, edit, fit);
}

int CaptionFitWidth(const QWidget& window, const QString& caption) {
    QFont font = window.font();
    font.setBold(true);
    const int button = std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 24);
    return QFontMetrics(font).horizontalAdvance(caption) + 4 * button + 32;
}

void KeepWholeCaptionVisible(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid)
        return;
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const int limit = screen ? screen->availableGeometry().width() * 3 / 4 : 1200;
    // The box sizes itself to its layout's least width when it is shown: a spacer across every
    // column makes that the caption's.
    const int width = std::min(CaptionFitWidth(*box, box->windowTitle()), limit);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void KeepWholeLabelsVisible(QTreeView* tree) {
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->setTextElideMode(Qt::ElideNone);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

} // namespace platform
