#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

namespace korvex {

class dbgrid;

// The changes made to the shown filter since it was read, as steps that can be taken back
// and made again before saving: an addition, a paste or an import of rows, or a removal of
// one row or several at once.
//
// A step remembers where its rows stood. Steps are taken back from the last one on, and
// the table changes otherwise only by reading further entries, which are added at its
// end: so each row is put back, or taken out, exactly where the step found it.
class FilterUndo final {
public:
    enum class Kind { Added, Pasted, Imported, Removed };

    // A row as the table held it.
    struct Row {
        int row = 0; // its row number when the step was made
        QString text;
        bool isNew = false;
        QVariant key;
    };

    // Forgets every step (after saving, reading the filter afresh or showing another).
    void clear();

    // Rows that the table has just received at their row numbers.
    void added(Kind kind, QVector<Row> rows);
    // A removal of several rows that belong together (the rows selected in the grid): the
    // rows the table is about to lose between begin and end form one step.
    void beginRemoval(const dbgrid& table);
    // Takes note of a row the table is about to lose.
    void removing(const dbgrid& table, int row);
    void endRemoval();

    bool canUndo() const { return !m_done.isEmpty(); }
    bool canRedo() const { return !m_undone.isEmpty(); }
    // What the step does, for the menu: "3 Einträge entfernen".
    QString undoName() const;
    QString redoName() const;

    // Take back the last step, or make the last one taken back again. False when there is none.
    bool undo(dbgrid& table);
    bool redo(dbgrid& table);

private:
    struct Step {
        Kind kind = Kind::Added;
        QVector<Row> rows;      // in the order they were added or removed
        qint32 deletedBefore = 0; // the table's deleted count before a removal
    };
    static QString nameOf(const Step& step);
    static void takeOut(dbgrid& table, const Step& step);
    static void putBack(dbgrid& table, const Step& step);
    void push(Step step);

    QVector<Step> m_done;
    QVector<Step> m_undone;
    bool m_removing = false; // between beginRemoval and endRemoval
};

} // namespace korvex
