#pragma once

#include "app/FMStart.h"
#include "fakes/FakeButton.h"
#include "fakes/FakeCombo.h"
#include "fakes/FakeFileDialog.h"
#include "fakes/FakeForm.h"
#include "fakes/FakeGrid.h"
#include "fakes/FakePrintPreview.h"
#include "fakes/FakeProgressDialog.h"
#include "fakes/FakeSearchLaunchers.h"
#include "fakes/FakeTextBox.h"
#include "fakes/FakeTimer.h"
#include "fakes/SessionHarness.h"

#include <QMap>
#include <QTest>

namespace korvex::test {

// The entries of filters as korvexd keeps them, answering the filter methods of
// Filter.Auswahl: entries per filter number in position order, and the numbers the
// server knows per type with their descriptions.
struct FilterStore {
    struct Entry {
        QString number;
        QString description;
    };
    QHash<QString, QMap<qint64, Entry>> filters; // "<type><filter>" -> position -> entry
    QHash<QString, QString> known;               // "<type><number>" -> description
    qint64 nextPosition = 1000;
    int tillHandovers = 0;
    // The methods of a korvexd that keeps change counts (FilterKeeper.h); without them the
    // store is an older server, which does not know those methods.
    std::function<std::optional<QVariant>(const QString& method, const QVariantList& args)> more;
    bool refuseBlocks = false; // a korvexd without block reads

    // The answer of a single entry read: cursor "|" row, or "|" after the last entry.
    QString entryAfter(const QString& typ, const QString& filter, const QString& cursor)
    {
        const auto& entries = filters[typ + filter];
        auto it = cursor.isEmpty() ? entries.begin() : entries.upperBound(cursor.toLongLong());
        if (it == entries.end())
            return QStringLiteral("|");
        const QString position = QString::number(it.key());
        return position + u'|' + it->number + u'\n' + it->description + u'\n' + position;
    }

    // Whether "SortimentKassa" publishes to the tills' folder (it then answers the number
    // of entries, as korvexd --publish-dir does) or only records the hand-over (null).
    bool tillsPublish = true;

    void add(const QString& typ, const QString& filter, const QString& number)
    {
        filters[typ + filter].insert(nextPosition++, {number, known.value(typ + number)});
    }
    QStringList numbers(const QString& typ, const QString& filter) const
    {
        QStringList result;
        for (const Entry& entry : filters.value(typ + filter))
            result.append(entry.number);
        return result;
    }

    std::optional<QVariant> answer(const QString& method, const QVariantList& args)
    {
        static const QHash<QString, QString> readTypes{
            {QStringLiteral("ArtPosLesen"), QStringLiteral("A")},
            {QStringLiteral("KundPosLesen"), QStringLiteral("K")},
            {QStringLiteral("LiefPosLesen"), QStringLiteral("L")}};
        if (readTypes.contains(method))
            return QVariant(entryAfter(readTypes.value(method), args.value(1).toString(), args.value(2).toString()));
        if (method == QStringLiteral("PosLesenBlock")) {
            if (refuseBlocks)
                throw KorvexError(5004, QStringLiteral("Filter.Auswahl hat keine Methode PosLesenBlock"));
            // As korvexd: the single reads' answers, joined by "|", up to the end's.
            QStringList answers;
            QString cursor = args.value(3).toString();
            while (answers.size() < args.value(4).toInt()) {
                answers.append(entryAfter(args.value(2).toString(), args.value(1).toString(), cursor));
                cursor = answers.constLast().section(u'|', 0, 0);
                if (cursor.isEmpty())
                    break;
            }
            return QVariant(answers.join(u'|'));
        }
        if (method == QStringLiteral("GetBezeich"))
            return QVariant(known.value(args.value(1).toString() + args.value(2).toString()));
        const QString typ = args.value(2).toString();
        const QString filter = args.value(1).toString();
        if (method == QStringLiteral("speichern")) {
            const QString number = args.value(3).toString();
            if (!numbers(typ, filter).contains(number))
                add(typ, filter, number);
            return QVariant();
        }
        if (method == QStringLiteral("loeschen")) {
            auto& entries = filters[typ + filter];
            const qint64 position = args.value(3).toLongLong();
            if (entries.contains(position) && entries.value(position).number == args.value(4).toString())
                entries.remove(position);
            return QVariant();
        }
        if (method == QStringLiteral("SortimentKassa")) {
            ++tillHandovers;
            if (!tillsPublish)
                return QVariant();
            return QVariant(qint64(filters.value(QStringLiteral("A") + args.value(1).toString()).size()));
        }
        if (more)
            return more(method, args);
        throw KorvexError(5004, QStringLiteral("Filter.Auswahl: Methode %1 unbekannt").arg(method));
    }
};

// Company 1 with the user DEM ("Name DEM") signing on from the command line, the
// filters of each type, and their entries in `store`.
struct Fixture {
    SessionHarness h;
    FakeDbServer& server = h.db;
    FakeMessageBox& messages = h.messages;
    FakeProgramControl& program = h.program;
    SessionState& session = h.session;
    FilterStore store;

    FakeForm form;
    FakeButton filttyp;
    FakeCombo lifilter;
    FakeTextBox filtbez;
    FakeGrid grid;
    FakeButton BUSuch{QStringLiteral("Suchen")};
    FakeButton BULoe{QStringLiteral("Position Löschen")};
    FakeButton BUExport{QStringLiteral("Export")};
    FakeButton BUDruck{QStringLiteral("Drucken")};
    FakeButton BuSpeich{QStringLiteral("Speichern")};
    FakeTimer Timer1;
    FakeTextBox status;
    FakeSearchLaunchers launchers;
    FakeFileDialog CommonDialog1;
    FakeProgressDialog progress;
    FakePrintPreview preview;
    FakeButton mRueckgaengig{QStringLiteral("&Rückgängig")};
    FakeButton mWiederholen{QStringLiteral("&Wiederholen")};
    FakeButton mImportieren;
    FakeButton mUmbenennen;
    FakeButton mKopieren;
    FakeButton mFilterLoeschen;
    FakeButton mVerlauf;
    int signInShown = 0;
    int aboutShown = 0;
    // The filter dialog answers with `filterAnswer` (nothing: cancelled), the history
    // window only counts; both keep what they were asked for.
    QList<FilterDialogRequest> filterDialogs;
    std::optional<FilterData> filterAnswer;
    QList<HistoryRequest> histories;
    FMStart window{h.api,
                   {form, filttyp, lifilter, filtbez, grid, BUSuch, BULoe, BUExport, BUDruck, BuSpeich, Timer1, status},
                   {[this] { ++signInShown; }, [this] { ++aboutShown; },
                    [this](const FilterDialogRequest& request) {
                        filterDialogs.append(request);
                        return filterAnswer;
                    },
                    [this](const HistoryRequest& request) { histories.append(request); }},
                   launchers,
                   {CommonDialog1, progress, preview},
                   {mRueckgaengig, mWiederholen, mImportieren, mUmbenennen, mKopieren, mFilterLoeschen, mVerlauf}};

    Fixture()
    {
        h.addUser(QStringLiteral("DEM"), QStringLiteral("demo"));
        h.commandLine = QStringLiteral("1 0 DEM demo");
        // Rows as the server sends them: id, number, description in its 7-bit form.
        server.setRows(QStringLiteral("Filter.Auswahl"), QStringLiteral("ArtBezeich"),
                       {{QStringLiteral("1||7"), QStringLiteral("7"), QStringLiteral("Gr}ne Woche")},
                        {QStringLiteral("1||12"), QStringLiteral("12"), QStringLiteral("Kasse")},
                        {QStringLiteral("1||30"), QStringLiteral("30"), QStringLiteral("Aktion")}});
        server.setRows(QStringLiteral("Filter.Auswahl"), QStringLiteral("KundBezeich"),
                       {{QStringLiteral("1||2"), QStringLiteral("2"), QStringLiteral("Stammkunden")}});
        server.setRows(QStringLiteral("Filter.Auswahl"), QStringLiteral("LiefBezeich"),
                       {{QStringLiteral("1||4"), QStringLiteral("4"), QStringLiteral("Gro~h{ndler")}});
        server.onCall = [this](const QString& className, const QString& method,
                               const QVariantList& args) -> std::optional<QVariant> {
            if (className != QStringLiteral("Filter.Auswahl"))
                return std::nullopt;
            return store.answer(method, args);
        };
        // The grid raises AddRow and DeleteRow with its current row, as the real one does
        // (a row without a number is no entry).
        grid.onCommit = [this] {
            if (grid.current.value(0).isEmpty())
                return;
            GridRowBuffer row = GridRowBuffer::ofRow(grid.current);
            QVariant bookmark;
            window.TDBGrid1_AddRow(row, bookmark);
            grid.current = QStringList{QString(), QString()};
        };
        grid.onDelete = [this] {
            if (gridRow < 1)
                return false;
            window.TDBGrid1_DeleteRow(gridRow);
            return true;
        };
    }

    // The state after start-up and the first tick.
    void started()
    {
        window.Form_Load();
        window.Timer1_Timer();
        server.log.clear();
        messages.shown.clear();
    }

    // Started with `numbers` in filter 12 of the type, that filter shown and read to its end.
    void showing(const QString& typ, const QStringList& numbers, const QString& filter = QStringLiteral("12"))
    {
        for (const QString& number : numbers) {
            store.known.insert(typ + number, QStringLiteral("Bez ") + number);
            store.add(typ, filter, number);
        }
        started();
        while (window.filterType() != typ)
            window.filttyp_Click();
        lifilter.setText(filter);
        window.lifilter_Click();
        QVERIFY(window.fetchAllRows());
        server.log.clear();
        messages.shown.clear();
    }

    // Started with `entries` article numbers from 500 on in filter 12, shown and not read yet.
    void showingUnread(int entries)
    {
        for (int i = 0; i < entries; ++i)
            store.add(QStringLiteral("A"), QStringLiteral("12"), QString::number(500 + i));
        started();
        lifilter.setText(QStringLiteral("12"));
        window.lifilter_Click();
        server.log.clear();
    }

    // Types `number` into the new-row line and accepts it as the grid does.
    bool typeNewRow(const QString& number)
    {
        grid.current = QStringList{number, QString()};
        bool cancel = false;
        window.TDBGrid1_CheckCode(0, QString(), cancel);
        if (cancel) {
            grid.current = QStringList{QString(), QString()};
            return false;
        }
        grid.commitCurrentRow();
        return true;
    }

    QStringList tableNumbers()
    {
        QStringList result;
        for (int row = 1; row <= window.table().rowCount; ++row)
            result.append(window.table().DatenTab(row, 0));
        return result;
    }

    // Buttons switched by vis, in its order.
    QList<bool> visButtons() const { return {BULoe.enabled, BUExport.enabled, BUDruck.enabled, BUSuch.enabled}; }

    int gridRow = 0; // the row the fake grid's deletion removes
};

} // namespace korvex::test
