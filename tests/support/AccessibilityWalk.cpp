/*
 * Checks a shown window for use with the keyboard and a screen reader, and collects the texts it
 * shows. controls() picks the widgets that count. namingProblems, mnemonicProblems and tabProblems
 * each turn those controls, or all visible widgets, into readable problem lines, and problems()
 * joins them in that order. tabProblems and tabOrder press real keys through walkWith, so they
 * move the application's focus and need the window shown and active. Widgets are reported through
 * nameOf, and texts are compared and listed in their shown form through shown().
 */
#include "AccessibilityWalk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTreeView>

using namespace Qt::Literals::StringLiterals;

namespace korvex::test {

namespace {

// Names a widget for problem lines: its objectName when set, else its class name, with a button's
// raw text (mnemonic marks kept) added in quotes. A null widget, which walkWith records when
// nothing has the focus, reads "(nothing)".
QString nameOf(const QWidget* widget)
{
    if (!widget)
        return u"(nothing)"_s;
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return u"%1 \"%2\""_s.arg(QString::fromLatin1(widget->metaObject()->className()), button->text());
    return QString::fromLatin1(widget->metaObject()->className());
}

// A widget belongs to the window only when its top-level window is this one and it would be
// visible once the window is; widgets of other top-level windows are left out.
bool inWindow(const QWidget* widget, const QWidget& window)
{
    return widget->window() == &window && widget->isVisibleTo(&window);
}

// Rich text, whether declared or detected under AutoText, goes through HTML to plain text so that
// tags do not show up as words; plain text only loses its mnemonic marks.
QString labelText(const QLabel* label)
{
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    return AccessibilityWalk::shown(label->text());
}

// The text that carries a widget's mnemonic, if it is a kind that has one.
QString mnemonicText(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    // A rich text label gives no mnemonic text, so its ampersands are never read as marks.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->textFormat() == Qt::RichText ? QString() : label->text();
    return {};
}

// The column headers of a table or tree, none for a plain list.
const QHeaderView* headerOf(const QAbstractItemView* view)
{
    if (const auto* table = qobject_cast<const QTableView*>(view))
        return table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->header();
    return nullptr;
}

} // namespace

AccessibilityWalk::AccessibilityWalk(QWidget& window)
    : m_window(window)
{
}

QString AccessibilityWalk::shown(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Each '&' followed by another character is dropped and that character kept: "Save &As"
    // becomes "Save As" and "&&" becomes "&". A lone '&' at the end stays.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size())
            ++i;
        result.append(text.at(i));
    }
    return result;
}

QList<QWidget*> AccessibilityWalk::controls() const
{
    QList<QWidget*> found;
    // Widgets come in findChildren order, not Tab order. A control must be in the window, be
    // enabled and take the focus by Tab, so disabled widgets and widgets reached only by click
    // never count.
    for (QWidget* widget : m_window.findChildren<QWidget*>()) {
        if (!inWindow(widget, m_window) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (widget->focusProxy())
            continue; // the focus goes to its proxy (the line edit of a combo box to the box)
        found.append(widget);
    }
    return found;
}

QStringList AccessibilityWalk::problems() const
{
    return namingProblems() + mnemonicProblems() + tabProblems();
}

QStringList AccessibilityWalk::namingProblems() const
{
    QStringList problems;
    for (QWidget* control : controls()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        // A control without an accessible interface gets only this problem; any other control may
        // get both the name problem and the role problem.
        if (!accessible) {
            problems.append(u"%1 is not accessible"_s.arg(nameOf(control)));
            continue;
        }
        if (accessible->text(QAccessible::Name).trimmed().isEmpty())
            problems.append(u"%1 has no accessible name"_s.arg(nameOf(control)));
        // A plain widget is a "client" to a screen reader: nothing it could tell the user.
        if (accessible->role() == QAccessible::NoRole || accessible->role() == QAccessible::Client)
            problems.append(u"%1 has no accessible role"_s.arg(nameOf(control)));
    }
    for (const QLabel* label : m_window.findChildren<QLabel*>()) {
        if (!inWindow(label, m_window) || label->textFormat() == Qt::RichText)
            continue;
        // A label is taken to name a field when its shown text, trimmed, ends with a colon or when
        // it has a mnemonic. Labels declared rich text were skipped above, but AutoText labels are
        // still checked.
        const bool namesField
            = shown(label->text()).trimmed().endsWith(u':') || !QKeySequence::mnemonic(label->text()).isEmpty();
        if (namesField && !label->buddy())
            problems.append(u"label \"%1\" is the buddy of no field"_s.arg(shown(label->text())));
    }
    return problems;
}

QStringList AccessibilityWalk::mnemonicProblems() const
{
    QHash<QString, QStringList> owners;
    // All visible widgets are scanned, focusable or not, so the mnemonic of a label counts even
    // though the label takes no focus.
    for (const QWidget* widget : m_window.findChildren<QWidget*>()) {
        if (!inWindow(widget, m_window))
            continue;
        const QString text = mnemonicText(widget);
        const QKeySequence key = QKeySequence::mnemonic(text);
        // Keys are grouped by their portable text in upper case, so "&save" and "&Save" fall under
        // one key. Each group lists the shown texts of its owners.
        if (!key.isEmpty())
            owners[key.toString(QKeySequence::PortableText).toUpper()].append(shown(text));
    }
    QStringList problems;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        if (it.value().size() > 1)
            problems.append(u"%1 belongs to %2"_s.arg(it.key(), it.value().join(u", "_s)));
    }
    // QHash iterates in no fixed order, so sorting makes the list the same from run to run.
    problems.sort();
    return problems;
}

QList<QWidget*> AccessibilityWalk::walkWith(int key, int presses) const
{
    QList<QWidget*> visited;
    // Each press goes to the widget that has the focus now, or to the window when none has it, and
    // the focus after the press is recorded. The list therefore has exactly presses entries and
    // may hold null.
    for (int i = 0; i < presses; ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &m_window, Qt::Key(key));
        visited.append(QApplication::focusWidget());
    }
    return visited;
}

QStringList AccessibilityWalk::tabProblems() const
{
    const QList<QWidget*> all = controls();
    if (all.isEmpty())
        return {};
    QWidget* start = QApplication::focusWidget();
    // The walk starts from the focused control. When the focus is elsewhere, the first control in
    // findChildren order gets it; if that control refuses, this is the only problem reported,
    // since no walk could start.
    if (!all.contains(start)) {
        all.first()->setFocus(Qt::TabFocusReason);
        start = QApplication::focusWidget();
        if (start != all.first())
            return {u"%1 does not take the focus"_s.arg(nameOf(all.first()))};
    }
    // n presses should visit every control once and end where they began: with controls a, b and c
    // and the focus on a, Tab should give b, c, a.
    const int n = int(all.size());
    QStringList problems;
    const auto check = [&](const QString& keyName, const QList<QWidget*>& visited) {
        const QSet<QWidget*> distinct(visited.cbegin(), visited.cend());
        for (QWidget* control : all) {
            if (!distinct.contains(control))
                problems.append(u"%1 never reaches %2"_s.arg(keyName, nameOf(control)));
        }
        // Two equal neighbours mean that a press left the focus where it was.
        for (int i = 1; i < n; ++i) {
            if (visited.at(i) == visited.at(i - 1))
                problems.append(u"%1 does not leave %2"_s.arg(keyName, nameOf(visited.at(i))));
        }
        if (visited.constLast() != start)
            problems.append(u"%1 pressed %2 times from %3 ends at %4"_s.arg(keyName).arg(n).arg(
                nameOf(start), nameOf(visited.constLast())));
    };
    const QList<QWidget*> forward = walkWith(Qt::Key_Tab, n);
    check(u"Tab"_s, forward);
    const QList<QWidget*> backward = walkWith(Qt::Key_Backtab, n);
    check(u"Shift+Tab"_s, backward);
    // Shift+Tab from the start visits Tab's order backwards: c(n-1) ... c1, start.
    for (int i = 0; i + 1 < n && problems.isEmpty(); ++i) {
        if (backward.at(i) != forward.at(n - 2 - i))
            problems.append(u"Shift+Tab visits %1 where Tab's order backwards has %2"_s.arg(
                nameOf(backward.at(i)), nameOf(forward.at(n - 2 - i))));
    }
    return problems;
}

QStringList AccessibilityWalk::tabOrder() const
{
    const QList<QWidget*> all = controls();
    QStringList names;
    // Presses Tab once per control from wherever the focus is now, so the list starts with the
    // control after the focused one and ends back on it. Like tabProblems, this moves the focus.
    for (QWidget* control : walkWith(Qt::Key_Tab, int(all.size())))
        names.append(nameOf(control));
    return names;
}

QStringList AccessibilityWalk::texts() const
{
    QSet<QString> found;
    // Blank texts are skipped, and the set keeps each text once.
    const auto add = [&found](const QString& text) {
        if (!text.trimmed().isEmpty())
            found.insert(text);
    };
    add(m_window.windowTitle());
    for (const QWidget* widget : m_window.findChildren<QWidget*>()) {
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
            // A context menu is a window of its own while open, but belongs to this one.
            if (menu->parentWidget() && menu->parentWidget()->window() == &m_window) {
                for (const QAction* action : menu->actions())
                    add(shown(action->text()));
            }
            continue;
        }
        if (!inWindow(widget, m_window))
            continue;
        add(widget->toolTip());
        add(widget->accessibleName());
        add(widget->accessibleDescription());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(labelText(label));
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(shown(button->text()));
        else if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            add(shown(box->title()));
        const QAbstractItemView* view = qobject_cast<const QAbstractItemView*>(widget);
        if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            view = combo->view(); // its headers show when it opens
        // Only table and tree views have headers here, so a combo box with a plain list adds
        // nothing. One header text is read from the model for each column, and only while the
        // header is not hidden.
        if (const QHeaderView* header = headerOf(view); header && !header->isHidden() && view->model()) {
            for (int column = 0; column < view->model()->columnCount(); ++column)
                add(view->model()->headerData(column, Qt::Horizontal).toString());
        }
    }
    // QSet has no order, so the result is sorted for stable comparisons.
    QStringList sorted(found.cbegin(), found.cend());
    sorted.sort();
    return sorted;
}

} // namespace korvex::test
