#pragma once

#include "ui/SearchLaunchers.h"

#include <QStringList>

namespace korvex::test {

// Search launchers that answer at once with `answer` and record which search was opened
// ("ar", "knr", "lnr").
class FakeSearchLaunchers final : public SearchLaunchers {
public:
    QString kx_ar_su() override { return opened(QStringLiteral("ar")); }
    QString kx_knr_su() override { return opened(QStringLiteral("knr")); }
    QString kx_lnr_su() override { return opened(QStringLiteral("lnr")); }

    QString answer;
    QStringList searches;

private:
    QString opened(const QString& which)
    {
        searches.append(which);
        return answer;
    }
};

} // namespace korvex::test
