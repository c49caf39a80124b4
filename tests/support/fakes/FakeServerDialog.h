#pragma once

#include "FakeTextBox.h"
#include "db/session/DialogPorts.h"

#include <QList>

#include <functional>

namespace korvex::test {

// The server dialog as the session reaches it: six boxes with the dialog's form texts,
// the picked entry (255: none), a modal show that runs onShowModal, and the idle timer
// whose every switch is kept in lockTimerHistory.
class FakeServerDialog final : public ServerDialogPort {
public:
    ConnectionData connection() const override
    {
        return {firma.text(), filiale.text(), serverIp.text(), port.text(), nameSpace.text(), wj.text()};
    }
    void setConnection(const ConnectionData& data) override
    {
        firma.setText(data.firma);
        filiale.setText(data.filiale);
        serverIp.setText(data.serverAddress);
        port.setText(data.serverPort);
        nameSpace.setText(data.nameSpace);
        wj.setText(data.wj);
    }
    int ServerObjektID() const override { return serverObjektId; }
    void showModal() override
    {
        ++showCount;
        if (onShowModal)
            onShowModal();
    }
    void hide() override { ++hideCount; }
    void setLockTimerEnabled(bool enabled) override
    {
        lockTimerEnabled = enabled;
        lockTimerHistory.append(enabled);
    }

    FakeTextBox firma{QStringLiteral("1")};
    FakeTextBox filiale{QStringLiteral("0")};
    FakeTextBox serverIp{QStringLiteral("127.0.0.1")};
    FakeTextBox port{QStringLiteral("1973")};
    FakeTextBox nameSpace{QStringLiteral("KORVEX")};
    FakeTextBox wj{QStringLiteral("0")};
    int serverObjektId = 255;
    int showCount = 0;
    int hideCount = 0;
    bool lockTimerEnabled = false;
    QList<bool> lockTimerHistory;
    std::function<void()> onShowModal;
};

} // namespace korvex::test
