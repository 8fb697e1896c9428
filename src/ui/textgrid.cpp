/*
 * Backs the read-only text grids and their printing. TextRowsModel serves rows of field-to-text
 * maps held in Print::MemoryRows, and looks each cell up by its column's field; TextGrid shows
 * that model. printColumn turns a grid column into a printed column with the same alignment, and
 * printColumns does this for the shown columns only, flagging the summed fields. previewRows and
 * previewGrid each build a Print::Layout and its Content from such columns and open the print
 * preview: the first over a dataset's rows, the second over the grid's own rows with an optional
 * totals band.
 */
#include "ui/textgrid.h"
#include "ui/print/preview.h"
#include "print/render.h"
#include "data/dm.h"
#include "data/error.h"
#include "ui/datasetrows.h"


TextRowsModel::TextRowsModel(QList<ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), cols_(std::move(columns)) {}

// The reset brackets the swap so that views drop every index and row count they hold, since the
// whole row set changes at once.
void TextRowsModel::setRows(QList<QHash<QString, QString>> rows) {
    beginResetModel();
    rows_ = Print::MemoryRows(std::move(rows));
    endResetModel();
}

// Every column with this field is retitled and each one's header repaints; a field that no column
// has changes nothing and emits nothing.
void TextRowsModel::setColumnTitle(const QString& field, const QString& title) {
    for (int c = 0; c < cols_.size(); ++c)
        if (cols_[c].field == field) {
            cols_[c].title = title;
            emit headerDataChanged(Qt::Horizontal, c, c);
        }
}

int TextRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.count(); }
int TextRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(cols_.size()); }

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
    // An index past the rows or columns, for example one left over from before a reset, gives an
    // empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= rows_.count() || index.column() >= cols_.size()) return {};
    const ColumnSpec& c = cols_[index.column()];
    switch (role) {
    case Qt::DisplayRole: return rows_.text(index.row(), c.field);
    case Qt::TextAlignmentRole: return int(c.align);
    // The row colour wins over the column's. For example, if rowForeground gives red for row 3 and
    // the column is blue, row 3 is red and the other rows blue; with neither valid, the view's
    // default applies.
    case Qt::ForegroundRole: {
        QColor colour = rowForeground ? rowForeground(index.row()) : QColor();
        if (!colour.isValid()) colour = c.color;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    default: return {};
    }
}

// Only horizontal display titles come from the columns; row numbers and other roles go to the base
// class.
QVariant TextRowsModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < cols_.size())
        return cols_[section].title;
    return QAbstractTableModel::headerData(section, o, role);
}

// The model is parented to the grid, so it lives exactly as long as the view.
TextGrid::TextGrid(QList<ColumnSpec> columns, QWidget* parent) : QTableView(parent) {
    model_ = new TextRowsModel(std::move(columns), this);
    setModel(model_);
    setUpListGrid(this, model_->columns());
}

// Linear scan that returns the first column with the field, or -1 when none has it;
// setFieldVisible then ignores the field.
int TextGrid::columnOf(const QString& field) const {
    for (int c = 0; c < model_->columns().size(); ++c)
        if (model_->columns()[c].field == field) return c;
    return -1;
}

void TextGrid::setFieldVisible(const QString& field, bool visible) {
    if (const int c = columnOf(field); c >= 0) setColumnHidden(c, !visible);
}

// Hidden columns are skipped so that the print matches what the user sees. A field listed in sums
// whose column is hidden therefore gets no sum flag.
QList<Print::Column> TextGrid::printColumns(const QStringList& sums) const {
    QList<Print::Column> out;
    for (int c = 0; c < model_->columns().size(); ++c) {
        if (isColumnHidden(c)) continue;
        const ColumnSpec& s = model_->columns()[c];
        out << printColumn(s, sums.contains(s.field));
    }
    return out;
}

// Right is tested first, so a column flagged both right and centre prints right; any other
// alignment, justified included, prints left.
Print::Column printColumn(const ColumnSpec& s, bool sum) {
    const Print::Align align = s.align & Qt::AlignRight    ? Print::Align::Right
                               : s.align & Qt::AlignHCenter ? Print::Align::Center
                                                            : Print::Align::Left;
    return Print::Column{s.title, s.field, align, sum, double(s.width)};
}

namespace {

// Headings and fields of the content in the layout's column order.
Print::Content contentOf(const Print::Layout& l) {
    Print::Content content;
    for (const Print::Column& c : l.columns) {
        content.headings << c.heading;
        content.fields << c.field;
    }
    return content;
}

} // namespace

void previewRows(const Dataset* ds, const QList<ColumnSpec>& columns, const QString& layoutName,
                 const QString& name, QWidget* parent, QPageLayout::Orientation orientation) {
    QString header;
    try {
        header = dm()->shopText(QStringLiteral("mcdy"));
    } catch (const Db::Error&) {
        // Printed without the shop's header rather than not at all.
    }
    Print::Layout l;
    l.name = layoutName;
    l.orientation = orientation;
    // Each column goes in with sum off, and summaryCaption stays unset here.
    for (const ColumnSpec& c : columns) l.columns << printColumn(c);
    Print::Content content = contentOf(l);
    // The shop header is joined directly in front of the name; when the header is empty, the name
    // stands alone.
    content.slotTexts.insert(Print::TitleSlot, header + name);
    const DatasetRows rows(ds);
    // content keeps only the address of the local rows, so the content must not be used after this
    // function returns.
    content.rows = &rows;
    TFdyPreview1::open(Print::layoutReport(l, content), parent);
}

void previewGrid(const TextGrid* grid, const QString& layoutName, const QString& title,
                 const QList<std::pair<QString, QString>>& totals, QWidget* parent,
                 QPageLayout::Orientation orientation) {
    QStringList sums;
    for (const auto& t : totals) sums << t.first;
    Print::Layout l;
    l.name = layoutName;
    l.orientation = orientation;
    l.columns = grid->printColumns(sums);
    // An empty caption goes with no totals, which gives no summary band.
    l.summaryCaption = totals.isEmpty() ? QString() : QStringLiteral("总计");
    Print::Content content = contentOf(l);
    content.slotTexts.insert(Print::TitleSlot, title);
    // The summary cells follow the summed columns in print order.
    int cell = 0;
    for (const Print::Column& c : l.columns) {
        if (!c.sum) continue;
        // The count is raised before matching, so numbering starts at e1 and follows every summed
        // column in print order.
        ++cell;
        for (const auto& [field, text] : totals)
            if (field == c.field) content.slotTexts.insert(QStringLiteral("e%1").arg(cell), text);
    }
    // This points into the grid's model, so the grid must outlive the report content.
    content.rows = &grid->rowsModel()->rows();
    TFdyPreview1::open(Print::layoutReport(l, content), parent);
}
