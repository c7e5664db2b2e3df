/*
 * Makes a table view's cells readable and operable by a screen reader when cells hold button
 * widgets. expose_cell_buttons marks a table and installs a factory once, so Qt builds a
 * ButtonTable for it in place of its own table interface. ButtonTable hands out one TablePart per
 * cell, header or corner as each is asked for, registered with QAccessible and cached by child
 * index until the model changes or the table's interface is deleted. Each TablePart reads its
 * text, geometry and state from the view, model and selection model at the moment it is asked, and
 * offers the cell's pressable buttons as named actions after selection.
 */
#include "widgets/accessible_table.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QWindow>

namespace {

// Dynamic property set by expose_cell_buttons; the factory builds a ButtonTable only for table
// views where it reads true.
const char *const kExposed = "accessible_cell_buttons";

// What a cell's button is read as by itself.
QString button_name(QAbstractButton *button)
{
    // Goes through Qt's own interface for the button, so the name is what Qt would read for the
    // button alone; empty when Qt gives no interface.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    return face ? face->text(QAccessible::Name) : QString();
}

// The table's children are laid out as Qt's own table lays them out, and as
// its view numbers them in its events: row -1 is the header row, column -1
// the header column, child (row + 1) * (columns + 1) + column + 1.
class ButtonTable;

// One accessible child of a ButtonTable: a cell, a column header (row -1), a row header (column
// -1) or the corner (both -1). It holds no widget of its own, only the view and its coordinates,
// so every answer is looked up afresh.
class TablePart : public QAccessibleInterface,
                  public QAccessibleTableCellInterface,
                  public QAccessibleActionInterface {
public:
    TablePart(QTableView *view, int row, int column) : view_(view), row_(row), column_(column) {}

    // Negative coordinates pass, so headers and the corner stay valid while the view and its model
    // exist; a cell turns invalid once the model shrinks below its row or column.
    bool isValid() const override
    {
        return view_ && view_->model() && row_ < view_->model()->rowCount() &&
               column_ < view_->model()->columnCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QAccessible::Role role() const override
    {
        if (row_ < 0 && column_ < 0)
            return QAccessible::Pane;
        if (row_ < 0)
            return QAccessible::ColumnHeader;
        return column_ < 0 ? QAccessible::RowHeader : QAccessible::Cell;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (row_ < 0 && column_ < 0))
            return {};
        // A column header reads the model's horizontal header data for section column_, a row
        // header the vertical header data for section row_; headers have no description.
        if (row_ < 0 || column_ < 0) {
            const Qt::Orientation side = row_ < 0 ? Qt::Horizontal : Qt::Vertical;
            return t == QAccessible::Name ? view_->model()->headerData(row_ < 0 ? column_ : row_, side).toString()
                                          : QString();
        }
        const QModelIndex at = index();
        if (t == QAccessible::Name) {
            QString own = at.data(Qt::AccessibleTextRole).toString();
            if (own.isEmpty())
                own = at.data(Qt::DisplayRole).toString();
            // The buttons come first, then the cell's own text: a cell showing "report.pdf" with
            // buttons read as "Open" and "Delete" reads "Open, Delete: report.pdf"; when either
            // part is empty the other stands alone.
            const QString pressed = button_names().join(QStringLiteral(", "));
            if (pressed.isEmpty() || own.isEmpty())
                return pressed.isEmpty() ? own : pressed;
            return pressed + QStringLiteral(": ") + own;   // the buttons, then what they act on
        }
        if (t == QAccessible::Description) {
            const QString described = at.data(Qt::AccessibleDescriptionRole).toString();
            return described.isEmpty() ? at.data(Qt::ToolTipRole).toString() : described;
        }
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        if (row_ < 0 && column_ < 0)
            return {};
        // A header section is placed by its position in the header's viewport and spans the
        // header's full height (column header) or width (row header), then moved to screen
        // coordinates, as all accessible geometry is global.
        if (row_ < 0 || column_ < 0) {
            QHeaderView *header = row_ < 0 ? view_->horizontalHeader() : view_->verticalHeader();
            const int section = row_ < 0 ? column_ : row_;
            const int at = header->sectionViewportPosition(section);
            const QRect local = row_ < 0 ? QRect(at, 0, header->sectionSize(section), header->height())
                                         : QRect(0, at, header->width(), header->sectionSize(section));
            return local.translated(header->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        return view_->visualRect(index()).translated(view_->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        // A part counts as invisible when its screen rectangle misses the view's, e.g. a row
        // scrolled out of sight; headers get only this and the disabled state.
        QRect shown = view_->rect();
        shown.translate(view_->mapToGlobal(QPoint(0, 0)));
        if (!shown.intersects(rect()))
            st.invisible = true;
        if (!view_->isEnabled())
            st.disabled = true;
        if (row_ < 0 || column_ < 0)
            return st;
        const QModelIndex at = index();
        if (view_->selectionModel()->isSelected(at))
            st.selected = true;
        // Focus follows the selection model's current index, not keyboard focus on the view.
        if (view_->selectionModel()->currentIndex() == at)
            st.focused = true;
        const QVariant check = at.data(Qt::CheckStateRole);
        if (check.toInt() == Qt::Checked)
            st.checked = true;
        const Qt::ItemFlags flags = at.flags();
        // Checkable needs both the flag and a check-state value, so a flagged cell with no
        // CheckStateRole data is neither checkable nor checked.
        if ((flags & Qt::ItemIsUserCheckable) && check.isValid())
            st.checkable = true;
        if (flags & Qt::ItemIsSelectable) {
            st.selectable = true;
            st.focusable = true;
            st.multiSelectable = view_->selectionMode() == QAbstractItemView::MultiSelection;
            st.extSelectable = view_->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        return st;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // ---- table cell ----
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    // Headers and the corner never report selected, since row_ or column_ is negative for them.
    bool isSelected() const override { return isValid() && row_ >= 0 && view_->selectionModel()->isSelected(index()); }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    QAccessibleInterface *table() const override { return parent(); }

    // ---- actions: select (Qt's toggle), then the cell's buttons ----
    QStringList actionNames() const override
    {
        // Headers and the corner offer no actions; a cell lists Qt's toggle action first, then one
        // action per pressable button, named as the button reads.
        if (!isValid() || row_ < 0 || column_ < 0)
            return {};
        return QStringList{toggleAction()} + button_names();
    }
    void doAction(const QString &name) override
    {
        if (!isValid() || row_ < 0 || column_ < 0)
            return;
        // The toggle flips selection of this one cell through the selection model, whatever the
        // view's selection mode.
        if (name == toggleAction()) {
            const auto flag = isSelected() ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
            view_->selectionModel()->select(index(), flag);
            return;
        }
        // Pressed as a click shows itself and runs after this call returns, so a
        // dialog it opens never holds the screen reader's request.
        if (QAbstractButton *button = button_named(name))
            button->animateClick();
    }
    // A button action is described by the button's tool tip; any other name falls back to Qt's
    // default description.
    QString localizedActionDescription(const QString &name) const override
    {
        const QAbstractButton *button = button_named(name);
        return button ? button->toolTip() : QAccessibleActionInterface::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Built under rootIndex so a view showing a subtree addresses the same items it draws.
    QModelIndex index() const { return view_->model()->index(row_, column_, view_->rootIndex()); }

    // The cell widget's buttons a person can press now.
    QList<QAbstractButton *> buttons() const
    {
        QList<QAbstractButton *> out;
        // Only a data cell with an index widget can have buttons.
        QWidget *cell = row_ >= 0 && column_ >= 0 ? view_->indexWidget(index()) : nullptr;
        if (!cell)
            return out;
        // findChildren searches the whole tree under the cell widget, so nested buttons count;
        // hidden, disabled or unnamed ones are left out, so the action list and the cell's name
        // follow what can be pressed now.
        const QList<QAbstractButton *> found = cell->findChildren<QAbstractButton *>();
        for (QAbstractButton *button : found)
            if (button->isVisibleTo(cell) && button->isEnabled() && !button_name(button).isEmpty())
                out << button;
        // When the cell widget is itself an enabled button it leads the list, whatever its
        // visibility or name.
        if (auto *self = qobject_cast<QAbstractButton *>(cell); self && self->isEnabled())
            out.prepend(self);
        return out;
    }
    QStringList button_names() const
    {
        QStringList names;
        for (QAbstractButton *button : buttons())
            names << button_name(button);
        return names;
    }
    QAbstractButton *button_named(const QString &name) const
    {
        // When two buttons read the same name, the first in buttons() order is the one pressed.
        for (QAbstractButton *button : buttons())
            if (button_name(button) == name)
                return button;
        return nullptr;
    }

    // QPointer becomes null when the view is destroyed, so isValid fails and window() returns null
    // instead of reaching a deleted view.
    QPointer<QTableView> view_;
    int row_;
    int column_;
};

// Accessible interface for a marked QTableView that exposes each cell as a TablePart. It owns the
// parts it registers through parts_ and deletes them when destroyed or when the model reports a
// change.
class ButtonTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ButtonTable(QTableView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~ButtonTable() override { forget_parts(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // One child per cell plus a header row and a header column meeting at the corner: a 2-row,
    // 3-column model has (2+1)*(3+1) = 12 children.
    int childCount() const override
    {
        const QAbstractItemModel *model = view()->model();
        return model ? (model->rowCount() + 1) * (model->columnCount() + 1) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        const int columns = columnCount() + 1;
        if (index < 0 || index >= childCount())
            return nullptr;
        // Inverse of child_index: with 3 columns each row of children spans 4, so child 5 is row
        // 5/4-1 = 0, column 5%4-1 = 0, the first cell, and child 2 is the column header of column
        // 1.
        return part(index / columns - 1, index % columns - 1);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Only parts of this table answer; any other interface, or one without a table cell
        // interface, gives -1.
        const QAccessibleTableCellInterface *cell =
            child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
        if (!cell || child->parent() != this)
            return -1;
        return child_index(cell->rowIndex(), cell->columnIndex());
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // A point in the viewport maps to the cell under it; outside it only the visible
        // horizontal header is searched, so anywhere else yields null.
        const QPoint viewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
        if (view()->viewport()->rect().contains(viewport)) {
            const QModelIndex at = view()->indexAt(viewport);
            return at.isValid() ? part(at.row(), at.column()) : nullptr;
        }
        const QHeaderView *header = view()->horizontalHeader();
        const QPoint in_header = header->viewport()->mapFromGlobal(QPoint(x, y));
        if (header->isVisible() && header->viewport()->rect().contains(in_header)) {
            const int column = header->logicalIndexAt(in_header);
            return column >= 0 ? part(-1, column) : nullptr;
        }
        return nullptr;
    }

    // ---- table ----
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        return row >= 0 && column >= 0 && row < rowCount() && column < columnCount() ? part(row, column) : nullptr;
    }
    QString columnDescription(int column) const override
    {
        return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override
    {
        return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
    }
    int selectedCellCount() const override { return static_cast<int>(selection()->selectedIndexes().size()); }
    int selectedColumnCount() const override { return static_cast<int>(selection()->selectedColumns().size()); }
    int selectedRowCount() const override { return static_cast<int>(selection()->selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &at : selection()->selectedIndexes())
            cells << part(at.row(), at.column());
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        for (const QModelIndex &at : selection()->selectedColumns())
            columns << at.column();
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        for (const QModelIndex &at : selection()->selectedRows())
            rows << at.row();
        return rows;
    }
    bool isColumnSelected(int column) const override { return selection()->isColumnSelected(column, view()->rootIndex()); }
    bool isRowSelected(int row) const override { return selection()->isRowSelected(row, view()->rootIndex()); }
    bool selectRow(int row) override { return select(row, -1, QItemSelectionModel::Select | QItemSelectionModel::Rows); }
    bool selectColumn(int column) override
    {
        return select(-1, column, QItemSelectionModel::Select | QItemSelectionModel::Columns);
    }
    bool unselectRow(int row) override
    {
        return select(row, -1, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    bool unselectColumn(int column) override
    {
        return select(-1, column, QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
    }
    // Rows came or went: the parts are made again as they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent *) override { forget_parts(); }

private:
    QTableView *view() const { return static_cast<QTableView *>(widget()); }
    QItemSelectionModel *selection() const { return view()->selectionModel(); }
    // With 3 columns the corner (-1,-1) is child 0, column 2's header is child 3, and cell (1,0)
    // is 2*4+0+1 = 9.
    int child_index(int row, int column) const { return (row + 1) * (columnCount() + 1) + column + 1; }

    QAccessibleInterface *part(int row, int column) const
    {
        // Keyed by child index, so repeated requests for one cell return the same registered
        // interface until forget_parts runs.
        const int key = child_index(row, column);
        if (const auto found = parts_.constFind(key); found != parts_.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *made = new TablePart(view(), row, column);
        // Registration puts the part into QAccessible's cache under a new id; the hash keeps only
        // that id and resolves it back on later requests.
        parts_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    void forget_parts()
    {
        // Each part is deleted through QAccessible so its id leaves the cache as well; later
        // requests build fresh parts that match the new model.
        for (const QAccessible::Id id : std::as_const(parts_))
            QAccessible::deleteAccessibleInterface(id);
        parts_.clear();
    }
    bool select(int row, int column, QItemSelectionModel::SelectionFlags flags)
    {
        const QAbstractItemModel *model = view()->model();
        if (!model || view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        // Row and column selections pass -1 for the other coordinate; clamping to 0 picks an index
        // in that row or column and the Rows or Columns flag widens it, so selectRow(2) selects
        // (2,0) with Rows, i.e. all of row 2. It fails without a model, with selection off, or out
        // of range.
        const QModelIndex at = model->index(std::max(0, row), std::max(0, column), view()->rootIndex());
        if (!at.isValid())
            return false;
        selection()->select(at, flags);
        return true;
    }

    // mutable because parts are made from const queries such as child, cellAt and childAt.
    mutable QHash<int, QAccessible::Id> parts_;
};

QList<QAccessibleInterface *> TablePart::columnHeaderCells() const
{
    // A cell's column header is child column_ + 1 in the header row; it is offered only while the
    // horizontal header is visible.
    auto *table = parent() ? parent()->tableInterface() : nullptr;
    QAccessibleInterface *header = table && view_->horizontalHeader()->isVisible()
                                       ? parent()->child(column_ + 1)
                                       : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

QList<QAccessibleInterface *> TablePart::rowHeaderCells() const
{
    if (!parent() || !view_->verticalHeader()->isVisible())
        return {};
    // The row header is the child at column -1 of row row_: with 3 columns, row 1's header is
    // child 2*4 = 8.
    QAccessibleInterface *header = parent()->child((row_ + 1) * (view_->model()->columnCount() + 1));
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}

// Qt calls installed factories for each object whose interface is asked for; returning null leaves
// every other object to Qt's own interfaces.
QAccessibleInterface *button_table_factory(const QString &, QObject *object)
{
    auto *view = qobject_cast<QTableView *>(object);
    return view && view->property(kExposed).toBool() ? new ButtonTable(view) : nullptr;
}

}  // namespace

void expose_cell_buttons(QTableView *table)
{
    // A function-local static runs its initializer once per process, so the factory is installed a
    // single time however many tables are exposed.
    static const bool installed = [] {
        QAccessible::installFactory(button_table_factory);
        return true;
    }();
    (void)installed;
    // Set before any old interface is deleted, since the factory reads it when Qt next asks for
    // the table's interface.
    table->setProperty(kExposed, true);
    // With a screen reader on, Qt made the table's interface as the table was
    // made: it is made again, now through the factory.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(table); made && !dynamic_cast<ButtonTable *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
