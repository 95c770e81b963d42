// Every input field of every dialog the menu commands open and of every query form, found by
// walking their children: each adversarial text is typed, the field left as a user leaves it, and
// the outcome judged (refused with a message and nothing sent, or taken as the field shows it).
#include "tests/support/FieldWalk.h"
#include "AppTestRig.h"

#include "monitor/app/CommandIds.h"
#include "monitor/app/OverallView.h"
#include "monitor/core/DevModel.h"
#include "platform/ui/WidgetPrompt.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <functional>
#include <map>

using namespace marindle;
using apptest::AppRig;

namespace {

// One way a user has to a dialog, replayed for every attempt.
struct Route {
    std::string name;
    std::function<void()> go;
};

// The actions a menu offers, its submenus' included, in the order shown.
std::vector<QAction*> MenuActions(QMenu& menu) {
    std::vector<QAction*> out;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            for (QAction* inner : MenuActions(*a->menu()))
                out.push_back(inner);
        else
            out.push_back(a);
    }
    return out;
}

// Finds every way to a dialog the program offers: the frame's commands (menus, submenus, tool
// bar, drop-down menus), the context menus of every view (each row of an item view), and the
// buttons of every open window. Context menus go through the program's menu function, which the
// explorer answers: with no action while the menus are listed, with the chosen one on a route.
class Explorer {
public:
    Explorer() {
        platform::SetMenuRunner([this](QMenu& m, const QPoint&) -> QAction* {
            const std::vector<QAction*> actions = MenuActions(m);
            offered_ = actions.size();
            if (pick_ < 0 || static_cast<std::size_t>(pick_) >= actions.size() ||
                !actions[pick_]->isEnabled())
                return nullptr;
            // As the menu's own loop does, the chosen action is triggered.
            actions[pick_]->trigger();
            return actions[pick_];
        });
    }
    ~Explorer() { platform::SetMenuRunner(nullptr); }

    static bool Leaves(QAction* a) {
        const int id = a->data().toInt();
        return a->text() == QString::fromUtf8("退出(&X)") || id == kCmdDisconnect || id == kCmdConnect;
    }

    std::vector<Route> FrameCommands(QMainWindow& frame, const std::string& state) {
        std::vector<Route> routes;
        for (QAction* a : frame.findChildren<QAction*>()) {
            // A checked command shows or hides a bar and opens nothing.
            if (a->isSeparator() || a->menu() || a->text().isEmpty() || a->isCheckable() || Leaves(a))
                continue;
            QPointer<QAction> action(a);
            routes.push_back({state + " command " + a->text().toStdString(), [action] {
                                  if (action && action->isEnabled())
                                      action->trigger();
                              }});
        }
        return routes;
    }

    // The rows of a widget a context menu may be asked on: each row of an item view, and none
    // (an invalid index: the widget's corner).
    static std::vector<QPersistentModelIndex> MenuRows(QWidget* w) {
        std::vector<QPersistentModelIndex> rows;
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            if (auto* tree = qobject_cast<QTreeView*>(view))
                tree->expandAll();
            std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
                for (int r = 0; r < view->model()->rowCount(parent); ++r) {
                    const QModelIndex index = view->model()->index(r, 0, parent);
                    rows.emplace_back(index);
                    walk(index);
                }
            };
            walk(QModelIndex());
        }
        rows.emplace_back();
        return rows;
    }

    // Brings the page a widget lies on to the front, as a user picks its tab.
    static void Reveal(QWidget* w) {
        for (QWidget* child = w; child && child->parentWidget(); child = child->parentWidget())
            if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget()))
                stack->setCurrentWidget(child);
    }

    static void AskMenu(QWidget* w, const QPersistentModelIndex& row) {
        Reveal(w);
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        QWidget* surface = area ? area->viewport() : w;
        QPoint at(1, 1);
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && row.isValid()) {
            view->scrollTo(row);
            at = view->visualRect(row).center();
        }
        if (w->contextMenuPolicy() == Qt::CustomContextMenu) {
            emit w->customContextMenuRequested(at);
            return;
        }
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, surface->mapToGlobal(at));
        QApplication::sendEvent(surface, &event);
    }

    // Whether a widget is one of the program's own classes (which may give it a menu of its own).
    static bool Own(const QWidget* w) {
        const std::string name = w->metaObject()->className();
        return name.rfind("marindle::", 0) == 0;
    }

    // The window a widget lies in, or null.
    static const CMonitorForm* FormOf(const QWidget* w) {
        for (; w; w = w->parentWidget())
            if (auto* form = qobject_cast<const CMonitorForm*>(w))
                return form;
        return nullptr;
    }

    // The context menus of the program's own views and of the views it gives a menu of its own,
    // in top and not in a window inside it (each window is walked as its own top).
    std::vector<Route> ContextMenus(QWidget& top) {
        std::vector<Route> routes;
        QList<QWidget*> widgets = top.findChildren<QWidget*>();
        widgets.push_back(&top);
        const CMonitorForm* topForm = qobject_cast<CMonitorForm*>(&top);
        for (QWidget* w : widgets) {
            const bool own = w->contextMenuPolicy() == Qt::CustomContextMenu ||
                             (w->contextMenuPolicy() == Qt::DefaultContextMenu && Own(w));
            if (!own || FormOf(w) != topForm)
                continue;
            Reveal(w);
            if (w != &top && !w->isVisibleTo(&top))
                continue;
            QPointer<QWidget> widget(w);
            for (const QPersistentModelIndex& at : MenuRows(w)) {
                offered_ = 0;
                pick_ = -1;
                AskMenu(w, at);
                for (std::size_t j = 0; j < offered_; ++j)
                    routes.push_back({std::string("menu of ") + w->metaObject()->className() + " item " +
                                          std::to_string(j),
                                      [this, widget, at, j] {
                                          if (!widget)
                                              return;
                                          pick_ = static_cast<int>(j);
                                          AskMenu(widget, at);
                                          pick_ = -1;
                                      }});
            }
        }
        return routes;
    }

    // The buttons of a window (its command buttons open the dialogs of its own).
    static std::vector<Route> Buttons(QWidget& window) {
        std::vector<Route> routes;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(&window) || qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b))
                continue;
            QPointer<QAbstractButton> button(b);
            routes.push_back(
                {std::string(window.metaObject()->className()) + " button " + b->text().toStdString(),
                 [button] {
                     if (button && button->isEnabled())
                         button->click();
                 }});
        }
        return routes;
    }

private:
    int pick_ = -1;
    std::size_t offered_ = 0;
};

struct Walk {
    std::size_t fields = 0, attempts = 0;
    std::string faults;
    std::map<std::string, std::size_t> perWindow;

    void Judge(const std::string& where, std::size_t field, const QString& text, fieldwalk::Leave leave,
               const fieldwalk::Attempt& a) {
        ++attempts;
        const std::string fault = a.Fault();
        if (!fault.empty() && faults.size() < 4000)
            faults += where + " field " + std::to_string(field) + " \"" + text.toStdString() + "\" (" +
                      fieldwalk::LeaveName(leave) + "): " + fault + "\n";
    }
};

constexpr fieldwalk::Leave kLeaves[] = {fieldwalk::Leave::kFocusOut, fieldwalk::Leave::kEnter,
                                        fieldwalk::Leave::kOkButton};

// Runs a route with a handler for the first dialog it opens that takes values (later ones are
// cancelled); a file chooser before it is answered with a file, as a user picks one.
void RunRoute(AppRig& rig, const Route& route, const std::function<int(QDialog&)>& first) {
    bool ran = false;
    const std::function<int(QDialog&)> handler = [&](QDialog& d) {
        if (ran)
            return static_cast<int>(QDialog::Rejected);
        if (auto* chooser = qobject_cast<QFileDialog*>(&d)) {
            const std::filesystem::path file = rig.dir.Path() / "picked.bin";
            testsupport::WriteBytes(file, "0123");
            chooser->selectFile(QString::fromStdString(file.string()));
            rig.OnDialog(handler);
            return static_cast<int>(QDialog::Accepted);
        }
        ran = true;
        return first(d);
    };
    rig.OnDialog(handler);
    route.go();
    rig.Settle();
    rig.dialogs.clear();
}

// Runs each route once and walks every input field of each dialog it opens first, in every mode
// of the dialog (a switch clicked or a choice picked), a dialog once however many routes reach it.
void WalkDialogs(AppRig& rig, const std::vector<Route>& routes, std::map<std::string, std::string>& dialogs,
                 Walk& walk) {
    for (const Route& route : routes) {
        std::string name;
        std::vector<fieldwalk::Mode> modes;
        RunRoute(rig, route, [&](QDialog& d) {
            name = d.metaObject()->className() + std::string(" ") + d.objectName().toStdString();
            modes = fieldwalk::Modes(d);
            return static_cast<int>(QDialog::Rejected);
        });
        // A file chooser names a file, not a value.
        if (name.empty() || name.rfind("QFileDialog", 0) == 0 || dialogs.count(name))
            continue;
        std::vector<fieldwalk::ModeField> fields;
        for (const fieldwalk::Mode& mode : modes)
            RunRoute(rig, route, [&](QDialog& d) {
                fieldwalk::EnterMode(d, mode);
                fieldwalk::AddNewFields(fields, mode, fieldwalk::FieldKeys(d));
                return static_cast<int>(QDialog::Rejected);
            });
        if (fields.empty())
            continue;
        dialogs.emplace(name, route.name);
        for (const fieldwalk::ModeField& field : fields) {
            ++walk.fields;
            ++walk.perWindow[name];
            for (const QString& text : fieldwalk::AdversarialTexts())
                for (const fieldwalk::Leave leave : kLeaves) {
                    fieldwalk::Attempt a;
                    rig.prompts.Clear();
                    rig.ClearSent();
                    RunRoute(rig, route, [&](QDialog& d) {
                        fieldwalk::EnterMode(d, field.mode);
                        QWidget* w = fieldwalk::FieldAt(d, field.key);
                        if (!w)
                            return static_cast<int>(QDialog::Rejected);
                        a.initial = fieldwalk::Shown(w);
                        a.typed = fieldwalk::TypeAndLeave(d, w, text, leave);
                        a.after = fieldwalk::Shown(w);
                        a.accepted = d.result() == QDialog::Accepted;
                        return d.result();
                    });
                    a.messages = rig.prompts.Texts().size();
                    a.sent = rig.SentBodies();
                    walk.Judge(name + " (" + field.mode.Name() + ")", static_cast<std::size_t>(field.key),
                               text, leave, a);
                }
        }
    }
}

} // namespace

TEST(FieldWalk, EveryDialogAndFormFieldRefusesWithAMessageOrSendsWhatItShows) {
    Walk walk;
    std::map<std::string, std::string> dialogs; // dialog, the route that first reached it
    {
        // Disconnected: the commands offered before a link (the unit's address and port).
        AppRig offline;
        offline.prompts.SetDefaultAnswer(platform::Answer::No);
        Explorer explorer;
        WalkDialogs(offline, explorer.FrameCommands(*offline.app->Frame(), "offline"), dialogs, walk);
    }
    // The sample unit, with a third port holding only a reference table (shown by the second tree).
    AppRig rig;
    rig.app->OnConnect();
    rig.Feed(montest::Dsdu({14, 1, 2, 3, 4}));
    rig.Feed(montest::Dsdu({15, 1}));
    montest::Bytes ports = montest::SamplePortInfo();
    ports[2] = 2; // two serial ports: the second one with no device and one table
    montest::Bytes tableOnly = {3};
    tableOnly = montest::Cat(tableOnly, montest::Text("COM3", 10));
    tableOnly = montest::Cat(tableOnly, {0, 1, 9, 1});
    tableOnly = montest::Cat(tableOnly, montest::Text("TAB9", 10));
    ports.insert(ports.begin() + 3 + 1 + 10 + 1 + 4 + 1 + 1 + 1 + 10, tableOnly.begin(), tableOnly.end());
    rig.Feed(montest::Dsdu(montest::Cat({17}, ports)));
    rig.ClearSent();
    rig.prompts.Clear();
    rig.prompts.SetDefaultAnswer(platform::Answer::No);
    Explorer explorer;
    QMainWindow* frame = rig.app->Frame();
    frame->resize(1280, 1024);
    frame->show();
    for (const auto& port : rig.app->model.Ports())
        for (const auto& device : port->Devices())
            rig.Ready(device->address);
    // Every tab of the frame picked once (a page may make its view only when first shown), then
    // every node's window of every tree opened as a double-click on the node opens it.
    for (QTabWidget* tabs : frame->findChildren<QTabWidget*>())
        for (int i = tabs->count() - 1; i >= 0; --i)
            tabs->setCurrentIndex(i);
    for (COverallView* tree : frame->findChildren<COverallView*>()) {
        std::vector<QTreeWidgetItem*> nodes;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            nodes.push_back(*it);
        for (QTreeWidgetItem* node : nodes) {
            emit tree->itemDoubleClicked(node, 0);
            rig.Settle();
        }
    }
    ASSERT_GE(rig.app->windows.Windows().size(), 5u);
    const std::vector<Route> commands = explorer.FrameCommands(*frame, "online");
    ASSERT_GE(commands.size(), 10u);
    WalkDialogs(rig, commands, dialogs, walk);
    // Then the context menus of every view and the buttons of every window now open.
    std::vector<Route> more = explorer.ContextMenus(*frame);
    std::vector<QPointer<CMonitorForm>> windows;
    for (CMonitorForm* form : rig.app->windows.Windows())
        windows.emplace_back(form);
    for (const QPointer<CMonitorForm>& form : windows) {
        if (!form)
            continue;
        const std::vector<Route> menus = explorer.ContextMenus(*form);
        more.insert(more.end(), menus.begin(), menus.end());
        const std::vector<Route> buttons = Explorer::Buttons(*form);
        more.insert(more.end(), buttons.begin(), buttons.end());
    }
    WalkDialogs(rig, more, dialogs, walk);
    // The walk reaches the dialogs behind a command off line, a node's menu and a window's menu.
    for (const char* dialog :
         {"marindle::CCommParamDlg CCommParamDlg", "marindle::CFramePropDlg CFramePropDlg",
          "marindle::CFindCharDlg CFindCharDlg"})
        EXPECT_TRUE(dialogs.count(dialog)) << dialog;

    // The fields of every window open, one window of each kind; a window's button 1015 sends what
    // is typed.
    std::size_t forms = 0;
    std::map<std::string, bool> kinds;
    for (const QPointer<CMonitorForm>& form : windows) {
        if (!form)
            continue;
        const std::string name =
            form->metaObject()->className() + std::string(" ") + form->objectName().toStdString();
        const std::vector<QWidget*> fields = fieldwalk::InputFields(*form);
        if (fields.empty() || !kinds.emplace(name, true).second)
            continue;
        ++forms;
        auto* send = form->findChild<QPushButton*>("button1015");
        for (std::size_t field = 0; field < fields.size(); ++field) {
            ++walk.fields;
            ++walk.perWindow[name];
            for (const QString& text : fieldwalk::AdversarialTexts())
                for (const fieldwalk::Leave leave : kLeaves) {
                    fieldwalk::Attempt a;
                    rig.prompts.Clear();
                    rig.ClearSent();
                    a.initial = fieldwalk::Shown(fields[field]);
                    a.typed = fieldwalk::TypeAndLeaveForm(*form, fields[field], text, leave, send);
                    rig.Settle();
                    a.after = fieldwalk::Shown(fields[field]);
                    a.accepted = send != nullptr;
                    a.messages = rig.prompts.Texts().size();
                    a.sent = rig.SentBodies();
                    walk.Judge(name, field, text, leave, a);
                }
        }
    }
    EXPECT_EQ(walk.faults, "");
    for (const auto& [window, n] : walk.perWindow)
        std::printf("%-40s %zu fields\n", window.c_str(), n);
    for (const auto& [dialog, route] : dialogs)
        std::printf("%-40s reached by %s\n", dialog.c_str(), route.c_str());
    std::printf("%zu dialogs, %zu forms, %zu fields, %zu attempts\n", dialogs.size(), forms, walk.fields,
                walk.attempts);
}
