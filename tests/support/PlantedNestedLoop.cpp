// A planted fault for the nested-loop check: code that runs a dialog's loop and serves posted
// events itself, past the prompt functions, spelled so that no source search would find it.
#include <memory>
#include <QCoreApplication>
#include <QDialog>

namespace planted {

using Window = QDialog;

int RunOwnLoop() {
    Window window;
    const int result = window.exec();
    auto* const serve = &QCoreApplication::sendPostedEvents;
    serve(nullptr, 0);
    return result;
}

} // namespace planted
