/*
 * Turns a dataset into a read-only table for Qt's views. DatasetModel turns the dataset's reset,
 * row-changed, row-inserted and row-removed signals into the matching model signals, and takes
 * each cell's text, alignment and colours from the column specs. DataGrid puts a caching title
 * header in place before setting the model, then applies the shared list look. It keeps the view's
 * current row and the dataset's record number in step in both directions, with syncing_ stopping
 * each side from echoing the other. A title click can re-sort the dataset and make that title
 * bold.
 */
#include "ui/datagrid.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace {

// The column titles' header, whose size hint is kept while what it depends on stays: the view
// asks for it after every row inserted and every reset, and Qt figures it again from every
// title each time (a reset throws its own copy away).
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        // As the table view's own header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    // Each new model gets its own headerDataChanged link, and the old model's link is dropped. The
    // cached hint is cleared now, and again whenever a horizontal title changes; vertical title
    // changes leave it.
    void setModel(QAbstractItemModel* model) override {
        if (this->model()) disconnect(this->model(), &QAbstractItemModel::headerDataChanged, this, nullptr);
        QHeaderView::setModel(model);
        hint_ = {};
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o) {
                if (o == Qt::Horizontal) hint_ = {};
            });
    }

    // The size is worked out by QHeaderView only when nothing is cached or the key differs from
    // the one stored with the hint; otherwise the stored size comes back. The mutable members let
    // this const method fill the cache.
    QSize sizeHint() const override {
        const Key now = key();
        if (!hint_.isValid() || now != key_) {
            hint_ = QHeaderView::sizeHint();
            key_ = now;
        }
        return hint_;
    }

protected:
    bool event(QEvent* e) override {
        // Font and style events clear the cache outright, besides the check the key makes.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) hint_ = {};
        return QHeaderView::event(e);
    }

private:
    // Besides the titles (their changes are signalled): the sections shown, the bold and sorted
    // ones, the font.
    struct Key {
        QList<bool> hidden;
        // -1 when the model is not a DatasetModel or no title is bold; sorted is -1 when no sort
        // indicator is shown.
        int bold = -1;
        int sorted = -1;
        QFont font;
        const QStyle* style = nullptr;
        bool operator==(const Key&) const = default;
    };
    Key key() const {
        Key k;
        // One entry per section, so hiding or showing any column changes the key.
        for (int i = 0; i < count(); ++i) k.hidden << isSectionHidden(i);
        if (const auto* m = qobject_cast<const DatasetModel*>(model())) k.bold = m->boldColumn();
        if (isSortIndicatorShown()) k.sorted = sortIndicatorSection();
        k.font = font();
        k.style = style();
        return k;
    }
    mutable QSize hint_;
    mutable Key key_;
};

} // namespace

DatasetModel::DatasetModel(Dataset* ds, QList<ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), ds_(ds), cols_(std::move(columns)) {
    connect(ds, &Dataset::reset, this, [this] {
        // A result without a sort has no bold title.
        if (ds_ && ds_->sortExpr().isEmpty()) bold_ = -1;
        // The dataset has already changed by the time the signal arrives, so an empty begin/end
        // pair is enough: the view asks for the counts and cells again.
        beginResetModel();
        endResetModel();
    });
    connect(ds, &Dataset::rowChanged, this, [this](int r) {
        // The whole row, column 0 through the last, is repainted.
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
    // A line added at the counter is one row more for the view, not a new layout of every row.
    connect(ds, &Dataset::rowInserted, this, [this](int r) {
        beginInsertRows({}, r, r);
        endInsertRows();
    });
    // Removals are rare: a reset keeps the view in step.
    connect(ds, &Dataset::rowRemoved, this, [this](int) { beginResetModel(); endResetModel(); });
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    // No rows for a child index, or when the dataset is closed or gone (the QPointer becomes null
    // once the dataset is destroyed).
    if (parent.isValid() || !ds_ || !ds_->isOpen()) return 0;
    return ds_->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_.size(); }

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    // A row past the dataset's count gives an empty value rather than reaching textAt.
    if (!index.isValid() || !ds_ || index.row() >= ds_->recordCount()) return {};
    const ColumnSpec& c = cols_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        // The column's format function wins; without one, an empty field gives empty text and any
        // other field gives the dataset's text.
        if (c.format) return c.format(*ds_, index.row());
        if (c.field.isEmpty()) return QString();
        return ds_->textAt(index.row(), c.field);
    case Qt::TextAlignmentRole: return int(c.align);
    case Qt::ForegroundRole: {
        // The row colour function wins over the column's colour whenever it returns a valid
        // colour; an invalid colour falls through to the column, then to the default.
        if (rowForeground) { QColor col = rowForeground(*ds_, index.row()); if (col.isValid()) return col; }
        if (c.color.isValid()) return c.color;
        return {};
    }
    case Qt::BackgroundRole:
        if (rowBackground) { QColor col = rowBackground(*ds_, index.row()); if (col.isValid()) return col; }
        return {};
    default: return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const {
    // The vertical header numbers rows from 1: section 0 shows 1.
    if (o != Qt::Horizontal) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= cols_.size()) return {};
    switch (role) {
    case Qt::DisplayRole: return cols_[section].title;
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::FontRole: {
        QFont f;
        // Bold only on bold_; its -1 matches no section.
        f.setBold(section == bold_);
        return f;
    }
    default: return {};
    }
}

void DatasetModel::setColumnTitle(int column, const QString& title) {
    if (column < 0 || column >= cols_.size()) return;
    cols_[column].title = title;
    // Only this column is signalled, and TitleHeader drops its cached hint on the signal.
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DatasetModel::setBoldColumn(int column) {
    bold_ = column;
    // The old and new bold titles can be anywhere, so every column is signalled; the last index is
    // floored at 0.
    emit headerDataChanged(Qt::Horizontal, 0, std::max<int>(0, cols_.size() - 1));
}

void setUpListGrid(QTableView* view, const QList<ColumnSpec>& columns) {
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A row is the font's height plus 6 px, but never under 22: a 20 px font gives 26.
    view->verticalHeader()->setDefaultSectionSize(std::max(22, view->fontMetrics().height() + 6));
    view->verticalHeader()->setFixedWidth(12);
    view->verticalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setHighlightSections(false);
    view->setAlternatingRowColors(false);
    // The widths are made for a 9-point font; a larger one widens them, a smaller one never narrows.
    const double factor = std::max(1.0, view->font().pointSizeF() / 9.0);
    for (int i = 0; i < columns.size(); ++i) {
        view->setColumnWidth(i, int(columns[i].width * factor));
        view->setColumnHidden(i, !columns[i].visible);
    }
}

DataGrid::DataGrid(Dataset* ds, QList<ColumnSpec> columns, QWidget* parent) : QTableView(parent) {
    // The header must be replaced before setModel, so that TitleHeader::setModel connects to the
    // model. setUpListGrid comes after, because column widths need the model's columns.
    setHorizontalHeader(new TitleHeader(this));
    model_ = new DatasetModel(ds, std::move(columns), this);
    setModel(model_);
    setUpListGrid(this, model_->columns());
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (titleSort_) sortByColumn(c);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        // The view moving drives the dataset. syncing_ keeps the dataset's own currentChanged,
        // which reaches syncCurrent, from turning round and moving the view again.
        if (syncing_ || !cur.isValid() || !dataset()) return;
        syncing_ = true;
        if (dataset()->recNo() != cur.row()) dataset()->setRecNo(cur.row());
        syncing_ = false;
    });
    // The dataset drives the view: after its record moves, after a reset, and after a row is
    // inserted.
    connect(ds, &Dataset::currentChanged, this, [this](int) { syncCurrent(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { syncCurrent(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { syncCurrent(); });
}

double DataGrid::widthFactor() const {
    // The same factor setUpListGrid applies.
    return std::max(1.0, font().pointSizeF() / 9.0);
}

void DataGrid::syncCurrent() {
    if (syncing_ || !dataset()) return;
    const int r = dataset()->recNo();
    // A record number outside the rows, such as -1 on an empty result, leaves the view's current
    // cell as it is.
    if (r < 0 || r >= model_->rowCount()) return;
    syncing_ = true;
    // The current column is kept, skipping right past hidden ones. If column 2 is hidden and 3 is
    // shown, 3 is used; if no shown column lies to the right, column 0 is used.
    int col = currentIndex().isValid() ? currentIndex().column() : 0;
    while (col < model_->columnCount() && isColumnHidden(col)) ++col;
    if (col >= model_->columnCount()) col = 0;
    setCurrentIndex(model_->index(r, col));
    syncing_ = false;
}

void DataGrid::sortByColumn(int column) {
    Dataset* ds = dataset();
    if (!ds || !ds->isOpen()) return;
    if (column < 0 || column >= model_->columns().size()) return;
    const QString field = model_->columns()[column].field;
    if (field.isEmpty()) return;
    // The old title loses its bold before the sort runs, and the clicked one gains it once setSort
    // returns.
    model_->setBoldColumn(-1);
    const QString asc = field + QStringLiteral(" ASC");
    // Ascending unless the sort is already exactly this field ascending. For a field "qty", the
    // first click gives "qty ASC", the second "qty DESC", and the third "qty ASC" again.
    ds->setSort(ds->sortExpr() != asc ? asc : field + QStringLiteral(" DESC"));
    model_->setBoldColumn(column);
}

void DataGrid::setColumnVisibleSpec(int column, bool visible) { setColumnHidden(column, !visible); }

void DataGrid::keyPressEvent(QKeyEvent* e) {
    // Return and Enter never reach the base class, so they don't move the current cell.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        emit rowActivated();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // The base class runs first, so a clicked row is already current when the signal goes out.
    QTableView::mouseDoubleClickEvent(e);
    // Anywhere in the grid, rows or not: on an empty list the action says there is nothing.
    emit rowActivated();
}
