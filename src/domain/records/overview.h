#pragma once
// The business overview (经营概况): the figures behind its charts — sales and gross profit per
// day over the last 30 days and per month over the last 12 (rows of the profit and loss table),
// the ten goods that sold most and that earned most over those 30 days (lines of the sales
// summary), the stock value per category (the stock list's sums), what customers owe and is
// owed to suppliers (the receivables and payables lists' totals), the stored value owed to
// members (预收款, what their ledgers hold), how many goods are below
// their minimum stock (the stock alert's list) and today's money by payment method (the daily
// closing's rows of every operator). No widgets here.
#include "data/decimal.h"
#include "domain/records/profit.h"

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

namespace Overview {

inline constexpr int Days = 30;
inline constexpr int Months = 12;
inline constexpr int Top = 10;

struct Goods {
    QString code, name, unit;
    Decimal sales;    // Σ je
    Decimal profit;   // Σ maoli
};

struct Share {
    QString name;     // the category ("" shows as such)
    Decimal value;
};

struct Data {
    QDate today;
    QList<Profit::Row> days;     // today and the 29 days before, oldest first
    QList<Profit::Row> months;   // this month and the 11 before, oldest first
    QList<Goods> topSales;       // over the 30 days, largest sales first (ties by code, name, unit)
    QList<Goods> topProfit;      // over the 30 days, largest gross profit first
    QList<Share> stock;          // stock value per category, largest first
    Decimal stockValue;          // Σ kcje
    Decimal receivables;         // Σ qk of audited sales slips
    Decimal payables;            // Σ qk of audited purchase slips
    Decimal storedOwed;          // 预收款: Σ members' stored value
    int belowMinimum = 0;        // goods below their minimum stock
    QList<std::pair<QString, Decimal>> takings;   // today's balance by method (the closing's rows)
};

// The first day of the twelve months that end with today's.
QDate monthsFrom(const QDate& today);

// Throws Db::Error, DecimalOverflow.
Data load(const QDate& today);

} // namespace Overview
