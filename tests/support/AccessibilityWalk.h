#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace korvex::test {

// Walks a shown window as a user without a mouse meets it, with the keyboard and a screen
// reader, and lists what stands in the way; an empty list means the window passes.
//
//     window.show();
//     QVERIFY(QTest::qWaitForWindowActive(&window));
//     const AccessibilityWalk walk(window);
//     QVERIFY2(walk.problems().isEmpty(), qPrintable(walk.problems().join(u'\n')));
//
// A control is a visible, enabled widget that takes the focus with Tab (a combo box and
// the line edit inside it are one control). The checks:
// - naming: every control has an accessible name and a role a screen reader can tell;
//   every label that names a field (it ends with ":" or carries a mnemonic) is that field's
//   buddy, so the field is read with it and the mnemonic reaches it;
// - mnemonics: no two labels, buttons or group boxes of the window share one;
// - Tab order: real Tab presses from the focused control reach every control once and
//   come back to it, and Shift+Tab does the same in the reverse order, so no control keeps
//   the focus and none is out of reach.
// texts() lists what the window shows and says as text (see there), for checks of its
// language.
class AccessibilityWalk final {
public:
    explicit AccessibilityWalk(QWidget& window);

    QStringList problems() const;
    QStringList namingProblems() const;
    QStringList mnemonicProblems() const;
    QStringList tabProblems() const;

    // The window's title, the texts of its labels, buttons, group boxes, tool tips, list
    // and table headers, menu items, and the accessible names and descriptions set on its
    // widgets, as shown (mnemonic marks taken out), each once, sorted. Not what the user
    // types or the server fills in (line edits, combo box entries, cells).
    QStringList texts() const;

    // The controls in the order Tab visits them, by objectName (else class name).
    QStringList tabOrder() const;

    // A text as shown: "&Suchen" is shown as "Suchen", "&&" as "&".
    static QString shown(const QString& text);

private:
    QList<QWidget*> controls() const;
    QList<QWidget*> walkWith(int key, int presses) const;

    QWidget& m_window;
};

} // namespace korvex::test
