#pragma once
// The profit and loss table TFjylr1 "经营利润表" under "查询统计": per day or month of a period,
// sales, cost, gross profit, other income and expense and the net result (domain/records/profit.h).
// Cost, gross profit and net result show to the system administrator only, as in the sales
// detail and summary tables.
#include "domain/records/profit.h"
#include "ui/reportwindow.h"

class BooksBox;
class QComboBox;
class QDateEdit;

class TFjylr1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFjylr1(QWidget* parent = nullptr);
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    QComboBox* periodBox() const { return period_; }
    const Profit::Table& table() const { return table_; }

protected:
    void firstShown() override { compute(); }
    bool run() override;
    void printReport() override;

private:
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* period_;
    BooksBox* books_ = nullptr;   // head office: which books
    Profit::Table table_;
};
