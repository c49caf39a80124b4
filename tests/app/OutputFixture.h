#pragma once

#include "fakes/FakeButton.h"
#include "fakes/FakeProgressDialog.h"
#include "fakes/FakeRowSource.h"
#include "fakes/SessionHarness.h"
#include "ui/MousePointer.h"

#include <QStringList>

namespace korvex::test {

using Rows = QList<FakeRowSource::Row>;

// What the tests of "Export" and "Drucken" share: the session, the progress window, the
// filter's rows and the button that starts the work.
struct OutputFixture {
    explicit OutputFixture(const QString& caption)
        : button(caption)
    {
    }

    // What a finished run has not put back: the button still disabled, the pointer not
    // the normal one, the progress window still open. Empty when all is back.
    QStringList notRestored() const
    {
        QStringList left;
        if (!button.enabled)
            left.append(QStringLiteral("button disabled"));
        if (h.pointer.current != Pointer::Default)
            left.append(QStringLiteral("pointer not normal"));
        if (progress.open)
            left.append(QStringLiteral("progress window open"));
        return left;
    }

    SessionHarness h;
    FakeProgressDialog progress;
    FakeButton button;
    FakeRowSource rows;
};

} // namespace korvex::test
