#pragma once
// Small pieces the master-data windows share: LIKE patterns over typed text, a guard that
// keeps a dataset's bound controls suspended on every exit path, and report rows over a
// dataset for printing.
#include "data/dataset.h"
#include "print/reportrows.h"

#include <QString>

class DataGrid;

namespace Master {

// LIKE pattern that finds `text` anywhere; a typed "%", "_" or "\" is taken literally.
// Use with the clause "like ? escape '\'".
QString containsPattern(const QString& text);

// The LIKE clause that goes with containsPattern.
inline const QString LikeEscape = QStringLiteral(" like ? escape '\\'");

// Suspends the controls bound to a dataset for the guard's lifetime.
class ControlsOff {
public:
    explicit ControlsOff(Dataset* ds) : ds_(ds) { ds_->disableControls(); }
    ~ControlsOff() { ds_->enableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;
private:
    Dataset* ds_;
};

// The rows of a dataset in its current filter and sort, as the grid shows them.
class DatasetRows : public Print::ReportRows {
public:
    explicit DatasetRows(const Dataset* ds) : ds_(ds) {}
    int count() const override { return ds_->isOpen() ? ds_->recordCount() : 0; }
    QString text(int row, const QString& field) const override { return ds_->textAt(row, field); }
private:
    const Dataset* ds_;
};

// A freshly opened dataset is unsorted: no title of its grid stays bold.
void clearTitleSort(DataGrid* grid);

// Display text of an aggregate (a NULL sum reads "0").
QString sumText(const Dataset* ds, int pos);

} // namespace Master
