#pragma once
// A user's way through every input field of a dialog: the fields are found by walking the dialog's
// children (line edits, date, time and spin boxes, combo boxes with text), a text is typed into
// one, the field is left as a user leaves it (focus out, Enter, the OK button), and what happened
// is judged: the text refused with a message and nothing sent, or taken as the field shows it.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fieldwalk {

// The fields a user types into, in the dialog's own child order; an editor inside a spin box or a
// combo box counts as its owner.
inline std::vector<QWidget*> InputFields(QWidget& d) {
    std::vector<QWidget*> fields;
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (!w->isEnabled() || !w->isVisibleTo(&d))
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QWidget* owner = edit->parentWidget();
            if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner))
                continue;
            if (!edit->isReadOnly())
                fields.push_back(w);
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            fields.push_back(w);
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
            fields.push_back(w);
        }
    }
    return fields;
}

// A field's place in its window: its index among the window's children, the same in every
// instance of the window.
inline int FieldKey(QWidget& d, QWidget* field) {
    return static_cast<int>(d.findChildren<QWidget*>().indexOf(field));
}
inline QWidget* FieldAt(QWidget& d, int key) {
    const QList<QWidget*> all = d.findChildren<QWidget*>();
    return key >= 0 && key < all.size() ? all[key] : nullptr;
}

// A way a window is set before typing, as a user sets it to reach a field the window shows or
// enables only then: nothing, one switch (check box or radio button) clicked, or one choice of a
// combo box without text picked.
struct Mode {
    int button = -1; // the index of the switch among the window's switches
    int combo = -1;  // the index of the combo box among the window's fixed-choice combo boxes
    int item = -1;   // the choice picked
    std::string Name() const {
        if (button >= 0)
            return "switch " + std::to_string(button);
        if (combo >= 0)
            return "choice " + std::to_string(item) + " of combo " + std::to_string(combo);
        return "as opened";
    }
};

inline std::vector<QAbstractButton*> Switches(QWidget& d) {
    std::vector<QAbstractButton*> out;
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
        if (b->isCheckable() && b->isEnabled() && b->isVisibleTo(&d))
            out.push_back(b);
    return out;
}
inline std::vector<QComboBox*> Choices(QWidget& d) {
    std::vector<QComboBox*> out;
    for (QComboBox* c : d.findChildren<QComboBox*>())
        if (!c->isEditable() && c->isEnabled() && c->isVisibleTo(&d) && c->count() > 1)
            out.push_back(c);
    return out;
}

// Every mode of a window as opened: each switch clicked once, each other choice of each combo box.
inline std::vector<Mode> Modes(QWidget& d) {
    std::vector<Mode> modes = {Mode{}};
    const std::vector<QAbstractButton*> switches = Switches(d);
    for (std::size_t i = 0; i < switches.size(); ++i)
        modes.push_back({static_cast<int>(i), -1, -1});
    const std::vector<QComboBox*> choices = Choices(d);
    for (std::size_t c = 0; c < choices.size(); ++c)
        for (int item = 0; item < choices[c]->count(); ++item)
            if (item != choices[c]->currentIndex())
                modes.push_back({-1, static_cast<int>(c), item});
    return modes;
}

// Sets a window as opened to a mode, as a user clicks or picks (the window's own handlers run).
inline void EnterMode(QWidget& d, const Mode& m) {
    if (m.button >= 0) {
        const std::vector<QAbstractButton*> switches = Switches(d);
        if (static_cast<std::size_t>(m.button) < switches.size())
            switches[static_cast<std::size_t>(m.button)]->click();
    } else if (m.combo >= 0) {
        const std::vector<QComboBox*> choices = Choices(d);
        if (static_cast<std::size_t>(m.combo) < choices.size())
            choices[static_cast<std::size_t>(m.combo)]->setCurrentIndex(m.item);
    }
}

// The places of the fields a window shows now.
inline std::vector<int> FieldKeys(QWidget& d) {
    std::vector<int> keys;
    for (QWidget* f : InputFields(d))
        keys.push_back(FieldKey(d, f));
    return keys;
}

// A field to walk: the mode that shows it and its place.
struct ModeField {
    Mode mode;
    int key = -1;
};

// Adds the fields a window shows in a mode that `found` lacks.
inline void AddNewFields(std::vector<ModeField>& found, const Mode& mode, const std::vector<int>& keys) {
    for (const int key : keys)
        if (std::none_of(found.begin(), found.end(), [key](const ModeField& f) { return f.key == key; }))
            found.push_back({mode, key});
}

inline QLineEdit* EditorOf(QWidget* field) {
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit;
    return field->findChild<QLineEdit*>();
}

inline QString Shown(QWidget* field) {
    QLineEdit* edit = EditorOf(field);
    return edit ? edit->text() : QString();
}

enum class Leave { kFocusOut, kEnter, kOkButton };
inline const char* LeaveName(Leave l) {
    return l == Leave::kFocusOut ? "focus out" : l == Leave::kEnter ? "Enter" : "OK";
}

// The dialog's OK button: the default one, or the one named or captioned as OK.
inline QPushButton* OkButton(QDialog& d) {
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->isDefault() || b->objectName() == "ok" || b->text() == QString::fromUtf8("确定") ||
            b->text() == "OK")
            return b;
    return nullptr;
}

// Types text into target key by key; a character beyond ASCII comes as the text of a key, as an
// input method sends it.
inline void TypeKeys(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(target, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Types `text` over what the field holds, as keys, and leaves the field; then, unless Enter has
// ended the dialog, presses OK. Returns what the field showed once typed.
inline QString TypeAndLeave(QDialog& d, QWidget* field, const QString& text, Leave leave) {
    d.show();
    field->setFocus();
    QLineEdit* edit = EditorOf(field);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else if (edit)
        edit->selectAll();
    QWidget* target = edit ? static_cast<QWidget*>(edit) : field;
    QTest::keyClick(target, Qt::Key_Delete);
    if (edit)
        edit->clear();
    TypeKeys(target, text);
    const QString typed = Shown(field);
    if (leave == Leave::kEnter) {
        QTest::keyClick(target, Qt::Key_Return);
        if (d.result() != QDialog::Accepted && d.isVisible()) {
            // A dialog without a default button: the user then clicks OK.
            if (QPushButton* ok = OkButton(d); ok && ok->isEnabled())
                ok->click();
        }
        return typed;
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    if (edit && edit != field)
        QApplication::sendEvent(edit, &out);
    if (leave == Leave::kOkButton) {
        if (QPushButton* ok = OkButton(d); ok && ok->isEnabled())
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            d.accept();
    } else {
        d.accept();
    }
    return typed;
}

// The same in a form, whose fields are sent by its button `send` (none: the field is left only).
// Returns what the field showed once typed.
inline QString TypeAndLeaveForm(QWidget& form, QWidget* field, const QString& text, Leave leave,
                                QPushButton* send) {
    form.show();
    field->setFocus();
    QLineEdit* edit = EditorOf(field);
    QWidget* target = edit ? static_cast<QWidget*>(edit) : field;
    if (edit)
        edit->clear();
    TypeKeys(target, text);
    const QString typed = Shown(field);
    if (leave == Leave::kEnter) {
        QTest::keyClick(target, Qt::Key_Return);
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
        if (edit && edit != field)
            QApplication::sendEvent(edit, &out);
    }
    if (send && send->isEnabled())
        send->click();
    return typed;
}

// The texts a user may leave in a field: unfinished, out of range, blanks, signs, other scripts,
// overlong.
inline const std::vector<QString>& AdversarialTexts() {
    static const std::vector<QString> texts = {"",
                                               " ",
                                               " 1",
                                               "1 ",
                                               "+-0",
                                               "12abc",
                                               "70000",
                                               "4294967296",
                                               "-1",
                                               "20",
                                               "203",
                                               "1e3",
                                               "0x10",
                                               "1.5",
                                               QString(40, '9'),
                                               QString::fromUtf8("１"),
                                               QString::fromUtf8("一"),
                                               QString::fromUtf8("٣")};
    return texts;
}

// Whether a field's text is a plain decimal number, as a number field shows one.
inline bool IsNumberText(const QString& text) {
    static const QRegularExpression number("^-?[0-9]+(\\.[0-9]+)?$");
    return number.match(text).hasMatch();
}

// Whether the bytes carry the whole number n: as its four little-endian bytes or its digits.
inline bool Carries(const std::vector<std::vector<std::uint8_t>>& frames, unsigned long long n) {
    const std::string digits = std::to_string(n);
    for (const auto& f : frames) {
        if (n <= 0xFFFFFFFFull)
            for (std::size_t i = 0; i + 4 <= f.size(); ++i)
                if ((f[i] | f[i + 1] << 8 | f[i + 2] << 16 |
                     static_cast<unsigned long long>(f[i + 3]) << 24) == n)
                    return true;
        if (std::string(f.begin(), f.end()).find(digits) != std::string::npos)
            return true;
    }
    return false;
}

// What one attempt came to, and the judgement of it ("" when sound).
struct Attempt {
    QString initial;                             // the field's text before typing
    QString typed;                               // what it showed once typed
    QString after;                               // what it showed when the dialog ended
    bool accepted = false;                       // the dialog ended with OK
    std::size_t messages = 0;                    // boxes shown meanwhile
    std::vector<std::vector<std::uint8_t>> sent; // frames the command sent

    std::string Fault() const {
        if (messages > 0) {
            if (!accepted && !sent.empty())
                return "refused with a message, yet sent";
            return {};
        }
        if (!accepted)
            return {};
        // Blanks around a number may go; nothing else of what was typed.
        if (after != typed && !(IsNumberText(after.trimmed()) && after.trimmed() == typed.trimmed()))
            return "left showing \"" + after.toStdString() + "\" in place of \"" + typed.toStdString() + "\"";
        // Blanks around a number leave it the number shown.
        if (IsNumberText(initial) && !typed.trimmed().isEmpty() && !IsNumberText(typed.trimmed()))
            return "a number field took \"" + typed.toStdString() + "\" without a word";
        bool whole = false;
        const unsigned long long n = typed.trimmed().toULongLong(&whole);
        if (IsNumberText(initial) && whole && n > 0xFFFF && !sent.empty() && !Carries(sent, n))
            return "took " + typed.toStdString() + " and sent another number";
        return {};
    }
};

} // namespace fieldwalk
