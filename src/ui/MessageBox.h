#pragma once

#include <QString>
#include <QStringList>

namespace korvex {

enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// A modal message box. Blocks until the user answers.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual MsgAnswer show(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon) = 0;
    // A question with buttons of the caller's ("Trotzdem speichern", "Neu laden",
    // "Abbrechen"): the index of the one chosen. The last button is the default and what
    // Escape or the close box answer, so it must be the one that changes nothing.
    virtual int choose(const QString& text, const QString& title, const QStringList& buttons, MsgIcon icon) = 0;
};

} // namespace korvex
