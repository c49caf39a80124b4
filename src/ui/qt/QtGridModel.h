#pragma once

#include "ui/Grid.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <limits>

namespace korvex {

// The rows of an unbound grid as a table model. It keeps no rows of its own beyond one
// block of those on screen: every row comes from the window's handlers (GridRows), and
// only the rows the view shows are asked for.
//
// Rows: the rows the window holds, then, while the end of the list is unknown,
// placeholder rows up to the window's estimate (so the scroll bar can reach past what is
// read), then the new-row line. A placeholder that comes into view makes the model read
// on in steps from the event loop, so painting goes on and the progress shows; the
// count follows each step. The vertical header is the record selector: "*" on the
// new-row line, "neu" on rows not saved yet, the row number otherwise.
class QtGridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int DefaultScreenRows = 64; // a screen and more, for a view not shown yet

    QtGridModel(const QStringList& captions, QObject* parent = nullptr);

    void setHandlers(GridRows* rows);

    // Grid operations. Rebinding reads `screenRows` rows at once: those the view shows.
    void rebind(int screenRows = DefaultScreenRows);
    void refresh();
    void setApproxCount(double rows, qint32 knownRows);
    void setCurrentRow(int row);
    int currentRow() const { return m_current; }
    // The row whose cell value is being committed (checked, then added or written), or
    // -1. The view moves its current index before it commits the open editor (an arrow
    // key out of a cell), so during the commit this row, not the view's, is current.
    int committingRow() const { return m_committing; }
    // Whether the last edit handed to setData was refused.
    bool lastEditRefused() const { return m_refused; }
    QString value(int row, int column);
    void setValue(int row, int column, const QString& value);
    // AddRow for the new-row line, WriteRow for a row the window holds. False when the
    // row is not one the window can take (a placeholder, an empty new-row line).
    bool commitRow(int row);
    // Deletes the rows (indexes of the model) the window holds; the count deleted.
    int deleteRows(QList<int> rows);

    // Reads on, step by step from the event loop, until the window holds every row
    // (readProgress tells the steps and the end).
    void readToEnd() const { scheduleRead(std::numeric_limits<int>::max() - 1); }

    int newRowLine() const { return m_shown; }
    bool isPlaceholder(int row) const { return row >= m_known && row < m_shown; }
    bool isUnsaved(int row);
    qint32 knownRows() const { return m_known; }
    bool endKnown() const { return m_exact; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A new row was added; the view puts the cursor on the new-row line.
    void rowAdded();
    // An edit of "Code" was refused: the user stays in the cell.
    void editRefused(const QModelIndex& index);
    // Reading on: rows known so far; done when the reading stops.
    void readProgress(qint32 knownRows, bool done);

private:
    struct Block {
        int first = -1; // model row of the first entry
        QVector<QStringList> values;
        QVector<bool> unsaved;
    };
    // The block that holds `row` (a row the window holds), read when needed.
    const Block& blockFor(int row) const;
    QStringList rowValues(int row) const;
    void applyCount();
    void invalidate();
    void scheduleRead(int row) const;
    void readStep();

    QStringList m_captions;
    GridRows* m_rows = nullptr;
    int m_shown = 0;         // rows before the new-row line
    qint32 m_known = 0;      // rows the window holds
    double m_estimate = 0;   // the window's approximate count
    bool m_exact = true;     // no rows beyond m_known
    int m_busy = 0;          // inside a request to the window: counts wait for applyCount
    bool m_pending = false;  // a count announced during a request
    double m_pendingEstimate = 0;
    qint32 m_pendingKnown = 0;
    int m_current = -1;
    int m_committing = -1;
    bool m_refused = false;
    int m_editRow = -1;      // the row whose values m_edit holds while it is being changed
    QStringList m_edit;
    mutable Block m_block;
    mutable qint32 m_readTarget = 0; // rows wanted: read on until the window holds them
    mutable bool m_readQueued = false;
    int m_stepRows = 0; // rows per step of reading on, sized by the last step's speed
};

} // namespace korvex
