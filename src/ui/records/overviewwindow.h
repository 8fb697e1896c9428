#pragma once
// The business overview TFjygk1 "经营概况" under "查询统计": charts of sales and gross profit
// per day (last 30 days) and per month (last 12), the ten goods that sold and earned most in
// the 30 days,
// the stock value per category and the receivables and payables (domain/records/overview.h). Gross
// profit shows to the system administrator only and stock value with the stock price right,
// as in the tables they come from. "保存" writes the charts as a PNG picture or a PDF file.
#include "domain/records/overview.h"
#include "ui/listwindow.h"

#include <QHash>

class BooksBox;
class QChartView;
class QGridLayout;
class QLabel;

class TFjygk1 : public ListWindow {
    Q_OBJECT
public:
    explicit TFjygk1(QWidget* parent = nullptr);

    const Overview::Data& data() const { return data_; }
    // The charts by objectName: "xs30", "xs12", "topxs", "topml", "kcje", "zk".
    QChartView* chart(const QString& name) const { return charts_.value(name); }
    QLabel* summary() const { return summary_; }
    QWidget* chartArea() const { return area_; }

    void refresh();                      // "刷新": reads the figures again
    void save();                         // "保存": asks where, then saveTo
    bool saveTo(const QString& path);    // ".pdf" a PDF page, anything else a PNG picture

protected:
    void firstShown() override { refresh(); }

private:
    void display(const Overview::Data& d);
    QChartView* addChart(const QString& name, int row, int column);
    QWidget* area_;
    QGridLayout* layout_;
    QLabel* summary_;
    QHash<QString, QChartView*> charts_;
    Overview::Data data_;
    BooksBox* books_ = nullptr;   // head office: which books
};
