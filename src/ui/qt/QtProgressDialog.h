#pragma once

#include "ui/ProgressDialog.h"

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class QProgressDialog;
class QWidget;

namespace korvex {

// A QProgressDialog, modal to the whole program while the work runs so that nothing can
// be started twice. It appears after half a second of work; steps let window events run
// at most every 50 ms, so even a step per row costs little.
class QtProgressDialog final : public ProgressDialog {
public:
    explicit QtProgressDialog(QWidget* owner = nullptr);
    ~QtProgressDialog() override;
    Q_DISABLE_COPY_MOVE(QtProgressDialog)

    void start(const QString& label, int maximum) override;
    bool step(int value) override;
    void finish() override;

private:
    QPointer<QWidget> m_owner;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_started;
    QElapsedTimer m_lastEvents;
};

} // namespace korvex
