/*
 * Drives one QProgressDialog that is created lazily. start() creates it on its first call and
 * reuses it for later phases, only changing the label and range. step() limits event passes and
 * shows the dialog late, and finish() destroys it. m_started runs from the first start() and times
 * the show delay; m_lastEvents runs from the last event pass and times the throttle.
 */
#include "QtProgressDialog.h"

#include <QApplication>
#include <QProgressDialog>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

constexpr qint64 ShowAfterMs = 500;
constexpr qint64 EventsEveryMs = 50;

} // namespace

QtProgressDialog::QtProgressDialog(QWidget* owner)
    : m_owner(owner)
{
}

QtProgressDialog::~QtProgressDialog() = default;

void QtProgressDialog::start(const QString& label, int maximum)
{
    if (!m_dialog) {
        // With no owner given, or once the given owner is gone, the window active at start time
        // becomes the parent.
        QWidget* owner = m_owner ? m_owner.data() : QApplication::activeWindow();
        m_dialog = std::make_unique<QProgressDialog>(
            label, QCoreApplication::translate("QtProgressDialog", "Abbrechen"), 0, maximum, owner);
        m_dialog->setObjectName(u"Fortschritt"_s);
        m_dialog->setWindowTitle(u"KORVEX Listora"_s);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // Without auto reset and auto close, reaching the maximum would reset and hide the dialog
        // while later phases still run.
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        // Shown by step() once the work takes long enough, never by its own timer.
        m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
        m_started.start();
    } else {
        m_dialog->setLabelText(label);
        m_dialog->setRange(0, maximum);
    }
    m_dialog->setValue(0);
    m_lastEvents.start();
}

bool QtProgressDialog::step(int value)
{
    if (!m_dialog)
        return true;
    // Between event passes only the cancel flag is read, so a cancel seen in an earlier pass still
    // stops the work at once.
    if (m_lastEvents.elapsed() < EventsEveryMs)
        return !m_dialog->wasCanceled();
    m_lastEvents.restart();
    // A maximum of 0 leaves the value untouched, so the dialog keeps its busy display.
    if (m_dialog->maximum() > 0)
        m_dialog->setValue(qMin(value, m_dialog->maximum()));
    if (!m_dialog->isVisible() && m_started.elapsed() >= ShowAfterMs)
        m_dialog->show();
    QApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void QtProgressDialog::finish()
{
    m_dialog.reset();
}

} // namespace korvex
