#include "monitor/coreui/TypedDateEdit.h"

#include "platform/ui/WidgetPrompt.h"
#include "unitlink/UnitTime.h"

#include <array>

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimeEdit>

namespace marindle {

namespace {

// The editor's own reading of an unfinished text puts the last good value back: the typed text is
// shown again after it, so that what the field shows is what the user typed.
template <class Base> class CTypedEdit : public Base {
public:
    explicit CTypedEdit(QWidget* parent) : Base(parent) {}

protected:
    void focusOutEvent(QFocusEvent* e) override {
        KeepTyped([&] { Base::focusOutEvent(e); });
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            KeepTyped([&] { Base::keyPressEvent(e); });
        else
            Base::keyPressEvent(e);
    }

private:
    template <class Fn> void KeepTyped(const Fn& interpret) {
        QString typed = this->text();
        const QString kept = typed;
        int pos = 0;
        const bool unfinished = this->validate(typed, pos) != QValidator::Acceptable;
        interpret();
        if (unfinished && this->text() != kept) {
            // Quietly: the editor's own reading of the text would put its value back at once.
            const QSignalBlocker quiet(this->lineEdit());
            this->lineEdit()->setText(kept);
        }
    }
};

} // namespace

QDateEdit* MakeTypedDateEdit(QWidget* parent) {
    auto* edit = new CTypedEdit<QDateEdit>(parent);
    // Any year can be typed, so that one the unit cannot carry is refused as typed.
    edit->setDisplayFormat("yyyy-MM-dd");
    return edit;
}

QTimeEdit* MakeTypedTimeEdit(QWidget* parent) {
    auto* edit = new CTypedEdit<QTimeEdit>(parent);
    edit->setDisplayFormat("HH:mm:ss");
    return edit;
}

namespace {

std::string FieldsRefusal(const QString& text, QChar separator, std::size_t first,
                          std::array<std::string, 6> texts) {
    const QStringList parts = text.split(separator);
    for (qsizetype i = 0; i < 3; ++i)
        texts[first + static_cast<std::size_t>(i)] =
            parts.size() == 3 ? platform::Ss(parts[i]) : std::string();
    std::array<int, 6> values{};
    return unitlink::UnitTimeTextsRefusal(texts, values);
}

} // namespace

std::string TypedDateRefusal(const QDateEdit* edit) {
    return FieldsRefusal(edit->text(), '-', 0, {"", "", "", "0", "0", "0"});
}

std::string TypedTimeRefusal(const QTimeEdit* edit) {
    return FieldsRefusal(edit->text(), ':', 3, {"2000", "1", "1", "", "", ""});
}

} // namespace marindle
