#include "monitor/app/MonitorForm.h"

#include "monitor/app/MarindleApp.h"
#include "monitor/app/WindowManager.h"
#include "monitor/model/MonitorTexts.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace marindle {

CMonitorForm::CMonitorForm(CMarindleApp& app, int kind, const WindowKey& key, QWidget* parent)
    : QWidget(parent), app_(app), kind_(kind), key_(key) {}

CMonitorForm::~CMonitorForm() {
    app_.windows.Closed(this);
}

QLabel* CMonitorForm::MakeCaption() {
    auto* caption = new QLabel(this);
    caption->setObjectName("static1024");
    return caption;
}

void CMonitorForm::TellNotSent(CMarindleApp& app, const std::string& command) {
    app.MessageLater(text::CommandNotSent(command));
}

QAction* CMonitorForm::AddMenuCommand(QMenu& menu, const char* text, int id, const std::string& command,
                                      std::function<void()> run) {
    QAction* a = menu.addAction(QString::fromUtf8(text));
    a->setData(id);
    const QPointer<CMonitorForm> self(this);
    CMarindleApp& app = app_;
    connect(a, &QAction::triggered, &menu, [self, &app, command, run = std::move(run)] {
        if (self)
            run();
        else if (!command.empty())
            TellNotSent(app, command);
    });
    return a;
}

bool CMonitorForm::SendCommand(const std::string& command, const std::function<int()>& send) {
    return app_.SendCommand(command, send) != 0;
}

} // namespace marindle
