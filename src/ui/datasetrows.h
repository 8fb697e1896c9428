#pragma once
// The rows of a dataset in its current order, as its grid shows them, for a printed report.
#include "data/dataset.h"
#include "print/reportrows.h"

class DatasetRows : public Print::ReportRows {
public:
    explicit DatasetRows(const Dataset* ds) : ds_(ds) {}
    int count() const override { return ds_->isOpen() ? ds_->recordCount() : 0; }
    QString text(int row, const QString& field) const override { return ds_->textAt(row, field); }
private:
    const Dataset* ds_;
};
