#pragma once

#include <QString>

namespace korvex {

enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// A modal message box. Blocks until the user answers.
class MessageBox {
public:
    virtual ~MessageBox() = default;
    virtual MsgAnswer show(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon) = 0;
};

} // namespace korvex
