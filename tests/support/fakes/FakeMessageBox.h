#pragma once

#include "ui/MessageBox.h"

#include <QList>
#include <QString>

#include <functional>

namespace korvex::test {

// Records every box shown and answers from a queue. With the queue empty it answers
// Ok to an OK box and No to a Yes/No box. onShow runs while the box is "open".
class FakeMessageBox final : public MessageBox {
public:
    struct Shown {
        QString text;
        QString title;
        MsgButtons buttons;
        MsgIcon icon;
    };

    MsgAnswer show(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon) override
    {
        shown.append({text, title, buttons, icon});
        if (onShow)
            onShow(shown.constLast());
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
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
    std::function<void(const Shown&)> onShow;
};

} // namespace korvex::test
