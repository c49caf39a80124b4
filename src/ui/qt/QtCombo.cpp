#include "QtCombo.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

namespace korvex {

namespace {

// The whole entry text as added, both columns with their line feed.
constexpr int EntryTextRole = Qt::UserRole + 1;
constexpr int EntryDataRole = Qt::UserRole + 2;

} // namespace

QtCombo::QtCombo(QComboBox* box, const QStringList& headers)
    : m_box(box)
    , m_model(new QStandardItemModel(0, int(headers.size()), box))
{
    m_model->setHorizontalHeaderLabels(headers);
    auto* list = new QTreeView(box);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->header()->setStretchLastSection(true);
    list->setMinimumWidth(360);
    box->setEditable(true);
    // The line edit is made now, after the window's other controls: put it beside its box in
    // the focus chain, or Shift+Tab would reach the box from the window's first control.
    QWidget::setTabOrder(box, box->lineEdit());
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setModel(m_model);
    box->setView(list);
    box->setModelColumn(0);
    list->header()->resizeSection(0, 80);
    box->setEditText(QString());
}

void QtCombo::clear()
{
    if (m_box)
        m_box->clear();
}

void QtCombo::addEntry(const QString& text)
{
    const int separator = int(text.indexOf(u'\n'));
    QList<QStandardItem*> row;
    auto* first = new QStandardItem(separator < 0 ? text : text.left(separator));
    first->setData(text, EntryTextRole);
    first->setEditable(false);
    row.append(first);
    for (int column = 1; column < m_model->columnCount(); ++column) {
        auto* item = new QStandardItem(column == 1 && separator >= 0 ? text.mid(separator + 1) : QString());
        item->setEditable(false);
        row.append(item);
    }
    // QComboBox selects the first row added to an empty list; an added entry must not
    // change the selection or what the user typed.
    const int selected = m_box ? m_box->currentIndex() : -1;
    const QString typed = this->text();
    m_model->appendRow(row);
    if (m_box && selected < 0 && m_box->currentIndex() >= 0) {
        m_box->setCurrentIndex(-1);
        m_box->setEditText(typed);
    }
}

int QtCombo::entryCount() const
{
    return m_model->rowCount();
}

QString QtCombo::entryText(int index) const
{
    if (index < 0 || index >= m_model->rowCount())
        return QString();
    return m_model->item(index, 0)->data(EntryTextRole).toString();
}

QVariant QtCombo::entryData(int index) const
{
    if (index < 0 || index >= m_model->rowCount())
        return QVariant();
    return m_model->item(index, 0)->data(EntryDataRole);
}

void QtCombo::setEntryData(int index, const QVariant& data)
{
    if (index < 0 || index >= m_model->rowCount())
        return;
    m_model->item(index, 0)->setData(data, EntryDataRole);
}

QString QtCombo::text() const
{
    return m_box ? m_box->currentText() : QString();
}

void QtCombo::setText(const QString& text)
{
    if (!m_box)
        return;
    m_box->setCurrentIndex(-1);
    m_box->setEditText(text);
}

} // namespace korvex
