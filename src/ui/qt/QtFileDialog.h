#pragma once

#include "ui/FileDialog.h"

namespace korvex {

// Qt's file dialog over the active window; asks before overwriting an existing file.
class QtFileDialog final : public FileDialog {
public:
    QString saveFileName(const SaveFileRequest& request) override;
    QString openFileName(const OpenFileRequest& request) override;
};

} // namespace korvex
