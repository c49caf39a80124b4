/*
 * Runs a modal QFileDialog over the active window to save or open one file; each call returns the
 * first chosen path, or an empty string when the user cancels.
 */
#include "QtFileDialog.h"

#include <QApplication>
#include <QFileDialog>

namespace korvex {

QString QtFileDialog::saveFileName(const SaveFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory, request.filter);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a path that does not exist yet, which a new save target needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one, e.g. "report" with suffix "pdf" becomes
    // "report.pdf".
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty string instead of failing if nothing was selected.
    return dialog.selectedFiles().value(0);
}

QString QtFileDialog::openFileName(const OpenFileRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory, request.filter);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Unlike saving, only a file that already exists can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace korvex
