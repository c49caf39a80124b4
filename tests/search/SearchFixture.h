#pragma once

#include "fakes/FakeCombo.h"
#include "fakes/FakeForm.h"
#include "fakes/FakeLabel.h"
#include "fakes/FakeMaskedTextBox.h"
#include "fakes/FakeModalShow.h"
#include "fakes/FakeTimer.h"
#include "fakes/FakeVirtualList.h"
#include "fakes/SessionHarness.h"
#include "search/FMArtsu.h"
#include "search/KorvexSu.h"
#include "search/NrSuDialog.h"

#include <QStringList>

namespace korvex::test {

// The search module and the three dialogs' logic on fake controls, over the session
// harness's fake server. The article search is scripted: `articles` holds the hits the
// server finds ("nr`text`dept"); the first-page command starts at the first, the
// next-page command goes on four at a time. `commands` records every article command.
struct SearchFixture {
    SearchFixture();
    Q_DISABLE_COPY_MOVE(SearchFixture)

    // Hits "<first + i>`Artikel <i>`<dept>" for i = 1..count.
    static QStringList numberedArticles(int count, int first = 100000);
    // The dialog's list showing row r: it asks for the row; when that starts the page
    // timer, the timer fires once the list has painted and the list asks again.
    VirtualListRow articleRow(int row);
    // Rows for KkrSuche: number, short text, name, postcode, street.
    static QList<QVariantList> partnerRows(int count, int first = 10001);

    SessionHarness h;
    KorvexSu su{h.api};
    FakeModalShow articleDialog;
    FakeModalShow customerDialog;
    FakeModalShow supplierDialog;

    QStringList articles;
    QStringList commands;
    int articleCursor = 0;
    int searchConnection = 0; // the fake server's search belongs to one connection

    FakeForm artForm;
    FakeMaskedTextBox SKBEZ{QStringLiteral(">CCCCCCCCCCCCCCCCCC")};
    FakeCombo SAKTIV, SGEL, SHGRP, SUGRP, SABTNR;
    FakeMaskedTextBox SLNR{QStringLiteral("999999")};
    FakeMaskedTextBox LBEZ{QStringLiteral(">CCCCCCCCCCCCCCCCCC")};
    FakeVirtualList ARTSULI;
    FakeTimer pageTimer;
    FakeLabel artNote;
    FMArtsu art{su, {artForm, SKBEZ, SAKTIV, SGEL, SLNR, LBEZ, SHGRP, SUGRP, SABTNR, ARTSULI, pageTimer, artNote}};

    FakeForm knrForm;
    FakeMaskedTextBox knrSKBEZ{QStringLiteral(">CCCCCCCCCCCCCCCCCC")};
    FakeCombo SKGRP;
    FakeVirtualList KNRSULI;
    FakeLabel knrNote;
    FMKnrsu knr{su, {knrForm, knrSKBEZ, SKGRP, KNRSULI, knrNote}};

    FakeForm lnrForm;
    FakeMaskedTextBox lnrSKBEZ{QStringLiteral(">CCCCCCCCCCCCCCCCCC")};
    FakeCombo SSKTOK;
    FakeVirtualList LNRSULI;
    FakeLabel lnrNote;
    FMLnrsu lnr{su, {lnrForm, lnrSKBEZ, SSKTOK, LNRSULI, lnrNote}};
};

} // namespace korvex::test
