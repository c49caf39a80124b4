/*
 * Declares the Label adapter over a QLabel it does not own.
 */
#pragma once

#include "ui/Label.h"

#include <QPointer>

class QLabel;

namespace korvex {

// Label over a QLabel.
class QtLabel final : public Label {
public:
    explicit QtLabel(QLabel* label);

    QString caption() const override;
    void setCaption(const QString& caption) override;

private:
    // Null once the QLabel is destroyed; both caption methods check it.
    QPointer<QLabel> m_label;
};

} // namespace korvex
