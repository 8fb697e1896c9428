#pragma once
// The stock alert TFkcbj1 "库存报警" and the slow movers TFzxsp1 "滞销商品" under "查询统计",
// beside the stock list and with its rights: stock cost and value show with "显示库存价格"
// only. The rules are in domain/records/stockalerts.h.
#include "domain/records/stockalerts.h"
#include "ui/reportwindow.h"

class BooksBox;
class QComboBox;
class QSpinBox;
class QTabBar;

class TFkcbj1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFkcbj1(QWidget* parent = nullptr);
    QTabBar* tabs() const { return tabs_; }   // "低于下限", "高于上限"
    QComboBox* categoryBox() const { return category_; }
    QComboBox* supplierBox() const { return supplier_; }
    const QList<StockAlerts::Row>& rows() const { return rows_; }

    // "生成采购单": hung purchase slips for the rows selected (all of them, when none is and
    // the operator agrees), for operators who may enter purchases.
    void makeSlips();

protected:
    void firstShown() override { compute(); }
    bool run() override;
    void printReport() override;

private:
    StockAlerts::Side side() const;
    void sideChanged();
    QTabBar* tabs_;
    QComboBox* category_;
    QComboBox* supplier_;
    BooksBox* books_ = nullptr;   // head office: whose stock (a shop's limits are for its own)
    QList<StockAlerts::Row> rows_;
};

class TFzxsp1 : public ReportWindow {
    Q_OBJECT
public:
    explicit TFzxsp1(QWidget* parent = nullptr);
    QSpinBox* daysBox() const { return days_; }
    QComboBox* categoryBox() const { return category_; }
    const QList<StockAlerts::SlowMover>& rows() const { return rows_; }

protected:
    void firstShown() override { compute(); }
    bool run() override;
    void printReport() override;

private:
    QSpinBox* days_;
    QComboBox* category_;
    BooksBox* books_ = nullptr;   // head office: which books
    QList<StockAlerts::SlowMover> rows_;
    int daysShown_ = 0;
};
