#include "platform/ui/ProgramIcon.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace platform {

QIcon DrawProgramIcon(const QColor& colour, const QString& letter) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, letter);
    painter.end();
    return QIcon(pixmap);
}

void SetProgramIcon(QWidget* frame, const QIcon& icon) {
    frame->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

} // namespace platform
