#pragma once

#include "fakes/FakeButton.h"
#include "fakes/FakeDialogWindow.h"
#include "fakes/FakeListBox.h"
#include "fakes/FakeMainWindow.h"
#include "fakes/FakePopupMenu.h"
#include "fakes/FakeTextBox.h"
#include "fakes/FakeTimer.h"
#include "fakes/RecordingSettingsStore.h"
#include "fakes/SessionHarness.h"
#include "signin/FMPass.h"
#include "signin/FMServer.h"

namespace korvex::test {

// Both sign-in dialogs' logic on fake controls, registered with a cacheapi on the
// session harness's fake server, with settings that record their writes in order.
struct SigninFixture {
    SigninFixture();
    Q_DISABLE_COPY_MOVE(SigninFixture)

    // A connection entry on the server and its row in ConnStrg.
    void addEntry(const QString& id, const QString& name, const QVariantMap& properties);
    // Stores a standard server the way Sichern does.
    void storeStandardServer(const QString& server);
    // The user's click on the latching "Ändern": the button flips, then the handler runs.
    void clickEdit();
    // As after a sign-on as ABC (password "geheim") of the permission group: only a
    // signed-on administrator may change entries.
    void signedOn(const QString& group = QStringLiteral("ADMIN"));
    QString setting(const QString& key) const;

    SessionHarness h;
    RecordingSettingsStore settings;
    cacheapi api;
    QList<QVariantList> entryRows;

    FakeDialogWindow serverForm;
    FakeListBox ctList;
    FakeTextBox BSERVERIP, BPORT, BFIRMA, BFIL, BNAMESPACE, BWJ;
    FakeButton BUEdit;
    FakeTimer Lock;
    FakePopupMenu HRechts;
    FMServer server;

    FakeDialogWindow passForm;
    FakeTextBox BPASSWORT, BUSER;
    FMPass pass;
    FakeMainWindow mainWindow;
};

} // namespace korvex::test
