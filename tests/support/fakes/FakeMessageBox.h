#pragma once

#include "ui/MessageBox.h"

#include <QList>
#include <QString>

#include <functional>

namespace korvex::test {

// Records every box shown and answers from a queue. With the queue empty it answers
// Ok to an OK box and No to a Yes/No box. onShow runs while the box is "open". A question
// with the caller's buttons answers from `choices`, else with its last button.
class FakeMessageBox final : public MessageBox {
public:
    struct Shown {
        QString text;
        QString title;
        MsgButtons buttons;
        MsgIcon icon;
        QStringList choices; // the buttons of a question with the caller's buttons
    };

    MsgAnswer show(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon) override
    {
        shown.append({text, title, buttons, icon, {}});
        if (onShow)
            onShow(shown.constLast());
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
    }

    int choose(const QString& text, const QString& title, const QStringList& buttons, MsgIcon icon) override
    {
        shown.append({text, title, MsgButtons::Ok, icon, buttons});
        if (onShow)
            onShow(shown.constLast());
        if (!choices.isEmpty())
            return choices.takeFirst();
        return int(buttons.size()) - 1;
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Shown& box : shown)
            result.append(box.text);
        return result;
    }

    QList<Shown> shown;
    QList<MsgAnswer> answers;
    QList<int> choices;
    std::function<void(const Shown&)> onShow;
};

} // namespace korvex::test
