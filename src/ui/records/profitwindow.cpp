/*
 * Shows a profit-and-loss table over a date range, by day or by month, read through Chain::reading
 * for the chosen books. run reads a Profit::Table into table_, fills the grid and writes the
 * totals into the panels. printReport prints from table_ as it stood at the last run. The
 * cost-derived columns xscb, mlr and jlr are hidden, and their totals blanked, unless
 * Ledgers::seesCost. Fields and figures() are paired by index, so their orders must stay the same.
 */
#include "ui/records/profitwindow.h"
#include "ui/booksbox.h"
#include "domain/records/ledgers.h"
#include "ui/daterange.h"
#include "ui/keys.h"
#include "ui/panelbar.h"
#include "ui/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// The figures only the administrator sees.
const QStringList CostFields = {"xscb", "mlr", "jlr"};
// Index i of Fields names value i of figures(); for example, index 5 (jlr) is r.net().
const QStringList Fields = {"xsje", "xscb", "mlr", "qtsr", "qtzc", "jlr"};

// The net figure comes from Row::net() on each call.
QList<Decimal> figures(const Profit::Row& r) { return {r.sales, r.cost, r.gross, r.income, r.expense, r.net()}; }

} // namespace

TFjylr1::TFjylr1(QWidget* parent)
    : ReportWindow(QStringLiteral("TFjylr1"), QStringLiteral("经营利润表"),
                   {ColumnSpec::centred("qj", "日期", 90), ColumnSpec::number("xsje", "销售收入", 100),
                    ColumnSpec::number("xscb", "销售成本", 100), ColumnSpec::number("mlr", "毛利润", 100),
                    ColumnSpec::number("qtsr", "其他收入", 90), ColumnSpec::number("qtzc", "其他支出", 90),
                    ColumnSpec::number("jlr", "净利润", 100)},
                   {102, 100, 100, 100, 90, 90, 100, 50}, parent) {
    from_ = dateBox(this, QStringLiteral("rq1"));
    to_ = dateBox(this, QStringLiteral("rq2"));
    showLastMonth(from_, to_);
    keepDatesOrdered(from_, to_);
    period_ = new QComboBox(this);
    period_->setObjectName(QStringLiteral("fs"));
    period_->addItems({QStringLiteral("按日统计"), QStringLiteral("按月统计")});
    filterRow()->addWidget(buddyLabel(QStringLiteral("日期从"), from_, this));
    filterRow()->addWidget(from_);
    filterRow()->addWidget(buddyLabel(QStringLiteral("至"), to_, this));
    filterRow()->addWidget(to_);
    filterRow()->addSpacing(8);
    filterRow()->addWidget(buddyLabel(QStringLiteral("统计方式"), period_, this));
    filterRow()->addWidget(period_);
    filterRow()->addSpacing(8);
    books_ = addBooksBox(filterRow(), this);
    filterRow()->addWidget(new QLabel(QStringLiteral("净利润＝毛利润＋其他收入－其他支出"), this));
    filterRow()->addStretch();
    // Pressing Enter in the period box presses the tongji button.
    Keys::enterPresses(period_, button(QStringLiteral("tongji")));
    // Only the first column's title changes here. The rows keep their periods until the next run.
    connect(period_, &QComboBox::currentIndexChanged, this, [this] {
        textGrid()->rowsModel()->setColumnTitle(QStringLiteral("qj"), period_->currentIndex() == 1 ? QStringLiteral("月份")
                                                                                                   : QStringLiteral("日期"));
    });
    for (const QString& f : CostFields) textGrid()->setFieldVisible(f, Ledgers::seesCost());
    // The row index is checked against table_.rows because the model can ask about rows that
    // table_ does not hold. A row turns red only when its net is negative and the user sees cost,
    // so a hidden net figure never shows through colour.
    textGrid()->rowsModel()->rowForeground = [this](int row) {
        return row >= 0 && row < table_.rows.size() && table_.rows[row].net().isNegative() && Ledgers::seesCost()
                   ? QColor(Qt::red)
                   : QColor();
    };
    resize(820, 520);
}

bool TFjylr1::run() {
    // Index 1 means by month, and every other index means by day.
    const Profit::Period period = period_->currentIndex() == 1 ? Profit::Period::Month : Profit::Period::Day;
    table_ = Chain::reading(booksOf(books_), [&] { return Profit::table(from_->date(), to_->date(), period); });
    QList<QHash<QString, QString>> rows;
    for (const Profit::Row& r : table_.rows) {
        QHash<QString, QString> row{{"qj", r.period}};
        const QList<Decimal> f = figures(r);
        // All six figures are written for every row, including the cost ones; they are hidden
        // through column visibility instead.
        for (int i = 0; i < Fields.size(); ++i) row.insert(Fields[i], f[i].toString());
        rows << row;
    }
    textGrid()->setRows(rows);
    panels()->setText(0, QStringLiteral("合计"));
    const QList<Decimal> t = figures(table_.total);
    // Panel 0 holds 合计, so figure i goes to panel i + 1. Cost totals stay blank without the right.
    for (int i = 0; i < Fields.size(); ++i)
        panels()->setText(i + 1, CostFields.contains(Fields[i]) && !Ledgers::seesCost() ? QString() : t[i].toString());
    return true;
}

void TFjylr1::printReport() {
    QList<std::pair<QString, QString>> totals;
    const QList<Decimal> t = figures(table_.total);
    for (int i = 0; i < Fields.size(); ++i) totals.append({Fields[i], t[i].toString()});
    // The title uses table_.from and table_.to, the dates of the last run, not what the date boxes
    // show now.
    const QString title = printHeader() + QStringLiteral("经营利润表（%1至%2）")
                                              .arg(table_.from.toString(Qt::ISODate), table_.to.toString(Qt::ISODate));
    previewGrid(textGrid(), QStringLiteral("jylr"), title, totals, this);
}
