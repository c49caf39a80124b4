#pragma once

#include "ui/FileDialog.h"

#include <QList>

namespace korvex::test {

// Answers every save dialog with `answer` and every open dialog with `openAnswer` (empty:
// cancelled), and keeps the requests.
class FakeFileDialog final : public FileDialog {
public:
    QString saveFileName(const SaveFileRequest& request) override
    {
        requests.append(request);
        return answer;
    }

    QString openFileName(const OpenFileRequest& request) override
    {
        openRequests.append(request);
        return openAnswer;
    }

    QString answer;
    QList<SaveFileRequest> requests;
    QString openAnswer;
    QList<OpenFileRequest> openRequests;
};

} // namespace korvex::test
