#include "QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

namespace korvex {

namespace {

// A box a screen reader announces with its title and reads with its text.
void describe(QMessageBox& box, const QString& title, const QString& text)
{
    box.setAccessibleName(title);
    box.setAccessibleDescription(text);
}

// The captions with a mnemonic each, unique within the box: one the caller gave, else the
// first letter not taken yet ("Trotzdem speichern", "Neu laden", "Abbrechen" become
// "&Trotzdem speichern", "&Neu laden", "&Abbrechen").
QStringList withMnemonics(const QStringList& captions)
{
    QSet<QChar> taken;
    for (const QString& caption : captions) {
        const qsizetype mark = caption.indexOf(u'&');
        if (mark >= 0 && mark + 1 < caption.size() && caption.at(mark + 1) != u'&')
            taken.insert(caption.at(mark + 1).toLower());
    }
    QStringList marked;
    for (const QString& caption : captions) {
        if (caption.contains(u'&')) {
            marked.append(caption);
            continue;
        }
        qsizetype at = -1;
        for (qsizetype i = 0; i < caption.size() && at < 0; ++i) {
            if (caption.at(i).isLetterOrNumber() && !taken.contains(caption.at(i).toLower()))
                at = i;
        }
        if (at < 0) {
            marked.append(caption);
            continue;
        }
        taken.insert(caption.at(at).toLower());
        marked.append(caption.left(at) + u'&' + caption.mid(at));
    }
    return marked;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgAnswer QtMessageBox::show(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon)
{
    QMessageBox::StandardButtons qtButtons = QMessageBox::Ok;
    if (buttons == MsgButtons::YesNo)
        qtButtons = QMessageBox::Yes | QMessageBox::No;
    else if (buttons == MsgButtons::YesNoCancel)
        qtButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(qtIcon(icon), title, text, qtButtons, QApplication::activeWindow());
    describe(box, title, text);
    box.setDefaultButton(buttons == MsgButtons::Ok ? QMessageBox::Ok : QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        // Escape or the close box: "No" for a Yes/No box, "Abbrechen" where it is offered.
        if (buttons == MsgButtons::YesNoCancel)
            return MsgAnswer::Cancel;
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
}

int QtMessageBox::choose(const QString& text, const QString& title, const QStringList& buttons, MsgIcon icon)
{
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    describe(box, title, text);
    QList<QPushButton*> added;
    for (const QString& caption : withMnemonics(buttons))
        added.append(box.addButton(caption, QMessageBox::ActionRole));
    if (added.isEmpty())
        return -1;
    // The last one changes nothing: Enter, Escape and the close box answer it.
    box.setDefaultButton(added.constLast());
    box.setEscapeButton(added.constLast());
    box.exec();
    const auto chosen = added.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return chosen < 0 ? int(added.size()) - 1 : int(chosen);
}

} // namespace korvex
