#pragma once

#include "ui/FileDialog.h"

#include <QList>

namespace korvex::test {

// Answers every save dialog with `answer` (empty: cancelled) and keeps the requests.
class FakeFileDialog final : public FileDialog {
public:
    QString saveFileName(const SaveFileRequest& request) override
    {
        requests.append(request);
        return answer;
    }

    QString answer;
    QList<SaveFileRequest> requests;
};

} // namespace korvex::test
