#include "QtGrid.h"

#include "QtFocus.h"
#include "QtGridModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// The "Code" editor: up to six digits and the cell button.
class CodeEditor final : public QWidget {
public:
    explicit CodeEditor(QWidget* parent)
        : QWidget(parent)
        , box(new QLineEdit(this))
        , button(new QToolButton(this))
    {
        setObjectName(u"CodeEditor"_s);
        box->setObjectName(u"Code"_s);
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,6}"_s), box));
        box->setFrame(false);
        button->setObjectName(u"CodeButton"_s);
        button->setText(u"…"_s);
        button->setToolTip(u"Suchen (F4)"_s);
        button->setFocusPolicy(Qt::NoFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(box, 1);
        row->addWidget(button);
        setFocusProxy(box);
        setAutoFillBackground(true);
    }
    ~CodeEditor() override
    {
        // The box still has the focus when a view drops its editor (a reset): QWidget's
        // destructor takes the focus from it after this one has run, and the delegate
        // must not hear that as the box being left, or it commits a plain QLineEdit.
        if (m_boxFilter)
            box->removeEventFilter(m_boxFilter);
    }
    CodeEditor(const CodeEditor&) = delete;
    CodeEditor& operator=(const CodeEditor&) = delete;

    void watchBox(QObject* filter)
    {
        m_boxFilter = filter;
        box->installEventFilter(filter);
    }

    QLineEdit* box;
    QToolButton* button;
    bool closed = false;     // handed back to the view: no more commits from here
    bool committing = false; // its number is being checked (a message box may take the focus)

protected:
    void hideEvent(QHideEvent* event) override
    {
        closed = true;
        QWidget::hideEvent(event);
    }

private:
    QPointer<QObject> m_boxFilter;
};

class CodeDelegate final : public QStyledItemDelegate {
public:
    CodeDelegate(QtGrid& grid, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_grid(grid)
    {
        // Whoever closes an editor (Enter, Tab and Escape in the delegate's own filter, the
        // button, F4), the view lets go of it before it moves the focus back to itself: the
        // box's focus-out below must not commit or close it a second time, or the view
        // warns that the editor does not belong to it. This connection is made before the
        // view's own, so the mark is set first.
        connect(this, &QAbstractItemDelegate::closeEditor, this, [](QWidget* editor) {
            if (auto* code = dynamic_cast<CodeEditor*>(editor))
                code->closed = true;
        });
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 0)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* editor = new CodeEditor(parent);
        editor->watchBox(const_cast<CodeDelegate*>(this));
        // The button leaves the cell without taking what was typed, then opens the search.
        connect(editor->button, &QToolButton::clicked, editor, [this, editor] {
            editor->closed = true;
            emit const_cast<CodeDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
            QTimer::singleShot(0, &m_grid, [grid = &m_grid] { grid->pressCodeButton(); });
        });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* code = dynamic_cast<CodeEditor*>(editor))
            code->box->setText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* code = dynamic_cast<CodeEditor*>(editor))
            model->setData(index, code->box->text(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The editor's box has the focus, so the editor the view knows never hears that
        // it is left: commit and close it here when the focus goes elsewhere.
        if (auto* code = dynamic_cast<CodeEditor*>(watched->parent()); code && watched == code->box) {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
                code->closed = true;
                emit closeEditor(code, QAbstractItemDelegate::NoHint);
                QTimer::singleShot(0, &m_grid, [grid = &m_grid] { grid->pressCodeButton(); });
                return true;
            }
            if (event->type() == QEvent::KeyPress && !code->closed) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    commitNow(code);
                    return true;
                }
            }
            // A hidden editor is one the view has let go (a reset, its row removed): the
            // focus leaves it because it was hidden, and nothing is to be committed. So is
            // one the view has committed and closed itself (the cursor moved to another
            // row): the view no longer holds it for its cell when it takes the focus back.
            const auto* view = qobject_cast<const QAbstractItemView*>(parent());
            if (event->type() == QEvent::FocusOut && view
                && view->indexWidget(view->indexAt(code->geometry().center())) != code)
                code->closed = true;
            if (event->type() == QEvent::FocusOut && !code->closed && !code->committing && code->isVisible()
                && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                QWidget* focus = QApplication::focusWidget();
                if (!focus || !code->isAncestorOf(focus)) {
                    code->closed = true;
                    emit commitData(code);
                    emit closeEditor(code, QAbstractItemDelegate::NoHint);
                }
            }
            return false;
        }
        // Keys the box leaves alone (Enter, Escape, F4) reach the editor itself.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
            if (auto* code = dynamic_cast<CodeEditor*>(watched)) {
                code->closed = true;
                emit closeEditor(code, QAbstractItemDelegate::NoHint);
                QTimer::singleShot(0, &m_grid, [grid = &m_grid] { grid->pressCodeButton(); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

    // Commits the editor's number and closes it now, not queued as the delegate does it:
    // digits and Enter that follow at once (a scanner) belong to the next row, and a
    // second queued commit would find an editor the view has let go.
    void commitNow(CodeEditor* code)
    {
        const QPointer<CodeEditor> alive(code);
        code->committing = true;
        emit commitData(code);
        if (!alive)
            return; // the check's message box let the view drop it
        code->committing = false;
        if (!code->closed)
            emit closeEditor(code, QAbstractItemDelegate::SubmitModelCache);
    }

private:
    QtGrid& m_grid;
};

} // namespace

QtGrid::QtGrid(QTableView* view, QtGridModel* model)
    : m_view(view)
    , m_model(model)
{
    view->setModel(model);
    view->setItemDelegate(new CodeDelegate(*this, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { m_model->setCurrentRow(current.isValid() ? current.row() : -1); });
    connect(model, &QtGridModel::readProgress, this, [this](qint32, bool done) {
        // Read to the end, or stopped (a failed read): the new-row line either way.
        if (done && m_goingToEnd) {
            m_goingToEnd = false;
            showNewRowLine();
        }
    });
    connect(model, &QtGridModel::rowAdded, this, [this] {
        // A number accepted where it was typed (Enter, the search) is followed by the next
        // one on the new-row line; an arrow key that left the cell has put the cursor on
        // the row the user wants instead.
        const QModelIndex current = m_view ? m_view->currentIndex() : QModelIndex();
        if (!current.isValid() || current.row() == m_model->newRowLine())
            QTimer::singleShot(0, this, [this] { editNewRowLine(); });
    });
    connect(model, &QtGridModel::editRefused, this, [this](const QModelIndex& index) {
        const QPersistentModelIndex cell(index);
        QTimer::singleShot(0, this, [this, cell] {
            if (m_view && cell.isValid()) {
                m_view->setCurrentIndex(cell);
                m_view->edit(cell);
            }
        });
    });
}

void QtGrid::setHandlers(GridRows* rows)
{
    m_rows = rows;
    m_model->setHandlers(rows);
}

bool QtGrid::isEnabled() const
{
    return m_view && m_view->isEnabled();
}

void QtGrid::setEnabled(bool enabled)
{
    if (m_view)
        m_view->setEnabled(enabled);
}

void QtGrid::rebind()
{
    // Only the rows that fit on the screen are read now (a partly shown one counts); the
    // rest come as the view scrolls to them. A view not shown yet has no height to go by.
    if (!m_view || !m_view->isVisible()) {
        m_model->rebind();
        return;
    }
    const int rowHeight = qMax(1, m_view->verticalHeader()->defaultSectionSize());
    m_model->rebind(qMax(1, (m_view->viewport()->height() + rowHeight - 1) / rowHeight));
}

void QtGrid::refresh()
{
    m_model->refresh();
}

bool QtGrid::setFocus()
{
    return takeFocus(m_view);
}

void QtGrid::setApproxCount(double rows, qint32 knownRows)
{
    m_model->setApproxCount(rows, knownRows);
}

// The row being committed; else the view's current row (rows inserted above it move it
// without a signal), else the new-row line.
int QtGrid::currentRow() const
{
    if (const int committing = m_model->committingRow(); committing >= 0)
        return committing;
    const QModelIndex current = m_view ? m_view->currentIndex() : QModelIndex();
    const int row = current.isValid() ? current.row() : m_model->newRowLine();
    m_model->setCurrentRow(row);
    return row;
}

QString QtGrid::columnValue(int column) const
{
    return m_model->value(currentRow(), column);
}

void QtGrid::setColumnValue(int column, const QString& value)
{
    m_model->setValue(currentRow(), column, value);
}

void QtGrid::commitCurrentRow()
{
    m_model->commitRow(currentRow());
}

bool QtGrid::deleteSelectedRows()
{
    if (!m_view)
        return false;
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && m_view->currentIndex().isValid())
        rows.append(m_view->currentIndex().row());
    return m_model->deleteRows(rows) > 0;
}

QWidget* QtGrid::openEditor() const
{
    if (!m_view)
        return nullptr;
    auto* code = dynamic_cast<CodeEditor*>(m_view->indexWidget(m_view->currentIndex()));
    return code && !code->closed ? code : nullptr;
}

QString QtGrid::pendingCode() const
{
    auto* code = static_cast<CodeEditor*>(openEditor());
    if (!code)
        return {};
    const QString typed = code->box->text().trimmed();
    // An open cell that shows the row's own number holds no change.
    return typed == m_model->value(m_view->currentIndex().row(), 0) ? QString() : typed;
}

bool QtGrid::acceptPendingCode()
{
    auto* code = static_cast<CodeEditor*>(openEditor());
    if (!code || pendingCode().isEmpty())
        return true;
    static_cast<CodeDelegate*>(m_view->itemDelegate())->commitNow(code);
    return !m_model->lastEditRefused();
}

int QtGrid::currentBookmark() const
{
    const int row = currentRow();
    return row >= 0 && row < m_model->knownRows() ? row + 1 : 0;
}

void QtGrid::setCurrentBookmark(int bookmark)
{
    if (!m_view)
        return;
    const int row = bookmark >= 1 && bookmark <= m_model->knownRows() ? bookmark - 1 : m_model->newRowLine();
    const QModelIndex cell = m_model->index(row, 0);
    m_view->setCurrentIndex(cell);
    m_view->scrollTo(cell, QAbstractItemView::PositionAtCenter);
}

void QtGrid::pressCodeButton()
{
    if (!m_rows || !m_view || !m_view->isEnabled())
        return;
    const QModelIndex current = m_view->currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    if (current.isValid() && m_model->isPlaceholder(current.row()))
        return;
    if (!current.isValid() || !(m_model->flags(current) & Qt::ItemIsEditable))
        m_view->setCurrentIndex(m_model->index(m_model->newRowLine(), 0)); // a search adds a row
    m_rows->CodeButton(column == 0 || !current.isValid() ? 0 : column);
}

void QtGrid::editNewRowLine()
{
    if (!m_view)
        return;
    const QModelIndex cell = m_model->index(m_model->newRowLine(), 0);
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != m_view.data() && m_view->isAncestorOf(focus))
        return; // keys typed at once have opened the line already
    m_view->setCurrentIndex(cell);
    m_view->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    if (m_view->hasFocus())
        m_view->edit(cell);
}

// The view's own Ctrl+End would land on the new-row line below the placeholder rows,
// which then move it further down as they are read.
void QtGrid::goToEnd()
{
    if (!m_view)
        return;
    if (!m_model->endKnown()) {
        m_goingToEnd = true;
        m_model->readToEnd();
        return;
    }
    showNewRowLine();
}

void QtGrid::showNewRowLine()
{
    if (!m_view)
        return;
    const QModelIndex cell = m_model->index(m_model->newRowLine(), 0);
    m_view->setCurrentIndex(cell);
    m_view->scrollTo(cell, QAbstractItemView::PositionAtCenter);
}

bool QtGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Only keys for the view itself: an open editor keeps Delete and Ctrl+V for its text.
    QWidget* focus = QApplication::focusWidget();
    const bool editing = focus && focus != m_view.data() && m_view && m_view->isAncestorOf(focus);
    if (watched == m_view && event->type() == QEvent::KeyPress && !editing) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4) {
            pressCodeButton();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            emit deleteRequested();
            return true;
        }
        if (key->matches(QKeySequence::MoveToEndOfDocument)) {
            goToEnd();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            const QString text = QApplication::clipboard()->text();
            emit pasteRequested(text.split(QRegularExpression(u"[\r\n]+"_s), Qt::SkipEmptyParts));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace korvex
