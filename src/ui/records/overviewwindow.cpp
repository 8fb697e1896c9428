/*
 * Builds a business overview: a summary line of today's and this month's figures above a
 * three-by-two grid of chart views, all filled from one Overview::Data read. The constructor
 * creates the six views once through addChart and keys them by object name in charts_. refresh
 * reads the data inside Chain::reading for the books chosen in the optional BooksBox and passes it
 * to display, which builds a new QChart for each of the six views on every call. Which figures and
 * charts show depends on Ledgers::seesCost and Session::showsStockPrices. saveTo writes the chart
 * area as a PNG grab, or as a landscape A4 PDF page drawn with print fonts that are swapped in for
 * the drawing and restored afterwards.
 */
#include "ui/records/overviewwindow.h"
#include "ui/booksbox.h"
#include "data/clock.h"
#include "data/session.h"
#include "print/printface.h"
#include "print/render.h"
#include "domain/records/ledgers.h"
#include "ui/dialogs.h"
#include "ui/msg.h"

#include <QApplication>
#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// Turns the fixed-point Decimal into a double for the chart axes by dividing its raw integer by
// Decimal::Scale; for example, a raw 12345 over a Scale of 100 gives 123.45.
double value(Decimal d) { return double(d.raw()) / double(Decimal::Scale); }

// A long goods name would squeeze its bars.
QString shortName(const QString& name) { return name.size() > 14 ? name.left(13) + QStringLiteral("…") : name; }

// The value axis from zero (or below, for negative values) to the largest value; an all-zero
// chart keeps a range of its own.
void fitAxis(QValueAxis* axis, const QList<std::pair<QString, QList<double>>>& sets) {
    // Both bounds start at zero, so the axis always includes zero. Values from 5 to 80 give a
    // range of 0..80, and values from -20 to 50 give -20..50.
    double low = 0, high = 0;
    for (const auto& set : sets)
        for (double v : set.second) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    // Keeps a span of at least 1. With values all at 0.4, low stays 0 and high is 0.4, so the span
    // is below 1 and high becomes 1. Empty sets give 0..1.
    if (high - low < 1) high = low + 1;
    axis->setRange(low, high);
    // applyNiceNumbers may widen the range to round tick values, so the range set above is only
    // the least the axis covers.
    axis->applyNiceNumbers();
}

// Common setup for every chart: no animation, the legend at the bottom and narrow margins. The
// caller owns the returned chart until a QChartView takes it over through setChart.
QChart* newChart(const QString& title) {
    auto* c = new QChart;
    c->setTitle(title);
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setAlignment(Qt::AlignBottom);
    c->setMargins(QMargins(4, 4, 4, 4));
    return c;
}

// Bars per category: one set per named series of values.
QChart* barChart(const QString& title, const QStringList& categories,
                 const QList<std::pair<QString, QList<double>>>& sets, bool horizontal) {
    QChart* c = newChart(title);
    // Both bar kinds derive from QAbstractBarSeries, so the rest of the function fills either kind
    // the same way. The casts give the two branches of the conditional one type.
    QAbstractBarSeries* series = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    // Each named set becomes one QBarSet. The i-th value of every set lands on the i-th category,
    // so each set needs one value per category, in category order.
    for (const auto& [name, values] : sets) {
        auto* set = new QBarSet(name);
        for (double v : values) *set << v;
        series->append(set);
    }
    c->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    names->setTruncateLabels(false);
    if (horizontal) {
        // Ten names stacked: smaller letters, so that none is left out for lack of room.
        QFont f = names->labelsFont();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        names->setLabelsFont(f);
    }
    auto* amounts = new QValueAxis;
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    // For a horizontal chart the two axes swap sides: the category names go on the left and the
    // amounts run along the bottom.
    c->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    c->addAxis(amounts, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    // The series is attached to both axes only after the series and the axes have been added to
    // the chart.
    series->attachAxis(names);
    series->attachAxis(amounts);
    // The value range comes from the data through fitAxis, with zero included and a span of at
    // least 1.
    fitAxis(amounts, sets);
    // The legend shows only with two or more sets. The top-goods and stock charts pass one set
    // whose name repeats the title.
    c->legend()->setVisible(sets.size() > 1);
    return c;
}

} // namespace


// Sets up the toolbar commands sx (refresh) and bc (save), the optional books selector, and then
// the summary label and the six chart views.
TFjygk1::TFjygk1(QWidget* parent) : ListWindow(QStringLiteral("TFjygk1"), QStringLiteral("经营概况"), parent) {
    setCommands({{"sx", "刷新", QStyle::SP_BrowserReload, [this] { refresh(); }},
                 {"bc", "保存", QStyle::SP_DialogSaveButton, [this] { save(); }}});
    statusLabel()->hide();
    statusLabel()->setObjectName(QString());
    // Head office: the whole chain's, its own or one shop's.
    books_ = BooksBox::make(this);
    // BooksBox::make may return null. The selector goes on the toolbar only when one exists, and
    // changing its choice reads the figures again.
    if (books_) {
        addToolbarWidget(books_->label());
        addToolbarWidget(books_);
        connect(books_, &QComboBox::currentIndexChanged, this, &TFjygk1::refresh);
    }

    // area_ holds the summary and all the charts. saveTo grabs or renders only this widget, so
    // anything placed outside it is not saved.
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("tb"));
    area_->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(area_);
    v->setContentsMargins(4, 4, 4, 4);
    summary_ = new QLabel(area_);
    summary_->setObjectName(QStringLiteral("zy"));
    summary_->setWordWrap(true);
    QFont big = summary_->font();
    big.setPointSizeF(big.pointSizeF() * 1.2);
    summary_->setFont(big);
    v->addWidget(summary_);
    // The grid gets stretch 1, so the charts take the spare height and the summary keeps only the
    // height it needs.
    layout_ = new QGridLayout;
    v->addLayout(layout_, 1);
    bodyLayout()->addWidget(area_, 1);
    // display finds each view by these names through charts_.value, which returns null for an
    // unknown key. The six names here must match the ones display uses.
    addChart(QStringLiteral("xs30"), 0, 0);
    addChart(QStringLiteral("xs12"), 0, 1);
    addChart(QStringLiteral("topxs"), 1, 0);
    addChart(QStringLiteral("topml"), 1, 1);
    addChart(QStringLiteral("kcje"), 2, 0);
    addChart(QStringLiteral("zk"), 2, 1);
    // Row stretches of 4:5:4 give the middle row, with the two horizontal top-goods charts, the
    // most height.
    layout_->setRowStretch(0, 4);
    layout_->setRowStretch(1, 5);
    layout_->setRowStretch(2, 4);
    resize(1160, 820);
}

// Stores the view in charts_ under its object name. A repeated name would replace the hash entry
// but leave the earlier view in the layout.
QChartView* TFjygk1::addChart(const QString& name, int row, int column) {
    auto* view = new QChartView(area_);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    // Six of them fit the workspace of a 1366 × 768 screen.
    view->setMinimumSize(300, 140);
    layout_->addWidget(view, row, column);
    charts_.insert(name, view);
    return view;
}

void TFjygk1::refresh() {
    // The wait cursor is restored on both the success path and the Db::Error path, in each case
    // before any chart is built or any message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Overview::load runs with today's date from Clock, inside the books chosen in the
        // selector.
        const Overview::Data d = Chain::reading(booksOf(books_), [] { return Overview::load(Clock::today()); });
        QApplication::restoreOverrideCursor();
        // display is reached only after a successful load. On a Db::Error the previous charts and
        // data_ stay as they were.
        display(d);
    } catch (const Db::Error& e) {
        QApplication::restoreOverrideCursor();
        Msg::error(e.text(), this);
    }
}

void TFjygk1::display(const Overview::Data& d) {
    // Keeps a copy of the data so that data() returns exactly the figures on screen.
    data_ = d;
    const bool cost = Ledgers::seesCost();
    const bool prices = Session::showsStockPrices();

    // The month figures come from the last row of d.months, just as today's sales come from the
    // last row of d.days. With no month rows they stay default-constructed.
    Decimal monthSales, monthGross;
    if (!d.months.isEmpty()) {
        monthSales = d.months.last().sales;
        monthGross = d.months.last().gross;
    }
    // With no day rows, today's sales show the text "0" rather than a Decimal.
    QStringList parts{QStringLiteral("今日销售：%1").arg(d.days.isEmpty() ? QStringLiteral("0") : d.days.last().sales.toString()),
                      QStringLiteral("本月销售：%1").arg(monthSales.toString())};
    // Gross profit appears only with the cost right, and stock value only with the stock price
    // right. The remaining figures always appear.
    if (cost) parts << QStringLiteral("本月毛利：%1").arg(monthGross.toString());
    if (prices) parts << QStringLiteral("库存金额：%1").arg(d.stockValue.toString());
    parts << QStringLiteral("应收账款：%1").arg(d.receivables.toString())
          << QStringLiteral("应付账款：%1").arg(d.payables.toString())
          << QStringLiteral("预收款：%1").arg(d.storedOwed.toString())
          << QStringLiteral("低于库存下限：%1种").arg(d.belowMinimum);
    // Today's money by method, as the daily closing counts it.
    QStringList takings;
    // One "method amount" entry per takings pair, joined with full-width commas. The whole takings
    // item is left out when there are none.
    for (const auto& [method, amount] : d.takings) takings << method + u' ' + amount.toString();
    if (!takings.isEmpty()) parts << QStringLiteral("今日收款：") + takings.join(QStringLiteral("，"));
    // Items are separated by two ideographic spaces, and the label word-wraps when they do not fit
    // on one line.
    summary_->setText(parts.join(QStringLiteral("　　")));

    // Always builds a sales set and adds a gross set only when cost shows. sets[1] exists only
    // when cost is true, which the guard inside the loop matches. For example, three rows with
    // cost give two sets of three values each.
    auto series = [cost](const QList<Profit::Row>& rows) {
        QList<std::pair<QString, QList<double>>> sets{{QStringLiteral("销售收入"), {}}};
        if (cost) sets.append({QStringLiteral("毛利润"), {}});
        for (const Profit::Row& r : rows) {
            sets[0].second << value(r.sales);
            if (cost) sets[1].second << value(r.gross);
        }
        return sets;
    };

    // The last 30 days as lines over the days.
    {
        // The title gains 与毛利 only when the gross line is drawn.
        QChart* c = newChart(QStringLiteral("近%1天销售%2").arg(Overview::Days).arg(cost ? QStringLiteral("与毛利") : QString()));
        QStringList days;
        // Each label drops the first five characters of the period. For a period of the form
        // yyyy-MM-dd, that leaves MM-dd.
        for (const Profit::Row& r : d.days) days << r.period.mid(5);
        auto* axisX = new QBarCategoryAxis;
        axisX->append(days);
        // Vertical labels let a label for each of the days fit under a chart half the window wide.
        axisX->setLabelsAngle(-90);
        axisX->setTruncateLabels(false);
        auto* axisY = new QValueAxis;
        axisY->setLabelFormat(QStringLiteral("%.0f"));
        c->addAxis(axisX, Qt::AlignBottom);
        c->addAxis(axisY, Qt::AlignLeft);
        const auto sets = series(d.days);
        for (const auto& [name, values] : sets) {
            auto* line = new QLineSeries;
            line->setName(name);
            // Each point sits at x = i, its index, which is how a line series lines up with a
            // category axis: the i-th value falls on the i-th day label.
            for (int i = 0; i < values.size(); ++i) line->append(i, values[i]);
            c->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
        // The axis is fitted after all the lines are added, so its range covers both sales and
        // gross.
        fitAxis(axisY, sets);
        // setChart gives the new chart to the view, and the chart shown before is deleted.
        charts_.value(QStringLiteral("xs30"))->setChart(c);
    }

    QStringList months;
    for (const Profit::Row& r : d.months) months << r.period.mid(2);   // "24-03"
    charts_.value(QStringLiteral("xs12"))
        ->setChart(barChart(QStringLiteral("近%1个月销售%2").arg(Overview::Months).arg(cost ? QStringLiteral("与毛利") : QString()),
                            months, series(d.months), false));

    // Top goods: the largest at the top of a horizontal chart, which draws its first category lowest.
    auto top = [](const QList<Overview::Goods>& goods, Decimal Overview::Goods::*figure, const QString& title) {
        QStringList names;
        QList<double> values;
        // Walking the list backwards means that goods A, B, C, with the largest first, become the
        // categories C, B, A, so A is drawn at the top.
        for (auto it = goods.crbegin(); it != goods.crend(); ++it) {
            names << shortName(it->name);
            // The pointer to member picks sales or profit from the same Goods rows, so one lambda
            // serves both top charts.
            values << value((*it).*figure);
        }
        return barChart(title, names, {{title, values}}, true);
    };
    charts_.value(QStringLiteral("topxs"))
        ->setChart(top(d.topSales, &Overview::Goods::sales, QStringLiteral("近%1天销售额前%2名商品").arg(Overview::Days).arg(Overview::Top)));
    charts_.value(QStringLiteral("topml"))
        ->setChart(top(d.topProfit, &Overview::Goods::profit, QStringLiteral("近%1天毛利润前%2名商品").arg(Overview::Days).arg(Overview::Top)));
    // The profit chart is still built without the cost right, but its view is hidden, and a hidden
    // view takes no room in the grid.
    charts_.value(QStringLiteral("topml"))->setVisible(cost);

    QStringList categories;
    QList<double> stock;
    // The stock categories are reversed in the same way. A category with an empty name is labelled
    // （无类别）.
    for (auto it = d.stock.crbegin(); it != d.stock.crend(); ++it) {
        categories << (it->name.isEmpty() ? QStringLiteral("（无类别）") : it->name);
        stock << value(it->value);
    }
    charts_.value(QStringLiteral("kcje"))
        ->setChart(barChart(QStringLiteral("库存金额（按类别）"), categories, {{QStringLiteral("库存金额"), stock}}, true));
    charts_.value(QStringLiteral("kcje"))->setVisible(prices);

    // Receivables and payables form two categories of a single set, so the chart has no legend.
    charts_.value(QStringLiteral("zk"))
        ->setChart(barChart(QStringLiteral("应收与应付账款"), {QStringLiteral("应收账款"), QStringLiteral("应付账款")},
                            {{QStringLiteral("欠款"), {value(d.receivables), value(d.payables)}}}, false));
}

// Proposes a PNG name carrying today's date in the form yyyyMMdd. saveTo decides the format from
// the chosen path's suffix, not from the filter the user picked.
void TFjygk1::save() {
    Dialogs::FileRequest r;
    r.kind = Dialogs::FileRequest::Save;
    r.caption = QStringLiteral("保存经营概况");
    r.folder = QDir::homePath();
    r.proposedName = QStringLiteral("经营概况_%1.png").arg(Clock::today().toString(QStringLiteral("yyyyMMdd")));
    r.filter = QStringLiteral("PNG 图片 (*.png);;PDF 文件 (*.pdf)");
    const QString path = Dialogs::chooseFile(this, r);
    // An empty path means the dialog was cancelled: nothing is written and no message is shown.
    if (path.isEmpty()) return;
    Msg::info(saveTo(path) ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"), this);
}

bool TFjygk1::saveTo(const QString& path) {
    // Any suffix other than pdf, in any letter case and including no suffix at all, writes a PNG
    // of area_ at its size on screen.
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        return area_->grab().save(path, "PNG");
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    pdf.setTitle(windowTitle());
    QPainter p;
    // If the painter cannot start on the writer, the method returns false before any font is
    // changed, so there is nothing to restore.
    if (!p.begin(&pdf)) return false;
    // The page's text in the print faces, whose text a PDF gives back whole (the desktop's
    // faces lose digits after letters and name some ideographs by radicals); as before after.
    Print::installReportFonts();
    // Holds one closure per changed font, each bringing back the font shown before. They all run
    // after painting ends.
    QList<std::function<void()>> undo;
    // Copies the shown font and changes only its family to 黑体, keeping its size and weight. It
    // passes the result through Print::faithfulFont, applies it through the given setter and
    // records how to restore the original.
    auto printed = [&undo](const QFont& shown, const std::function<void(const QFont&)>& set) {
        QFont f(shown);
        f.setFamily(QStringLiteral("黑体"));
        set(Print::faithfulFont(f));
        undo << [shown, set] { set(shown); };
    };
    // The summary, and then for each chart its title, its legend and the labels of each of its
    // axes, get the print font.
    printed(summary_->font(), [this](const QFont& f) { summary_->setFont(f); });
    for (QChartView* view : std::as_const(charts_)) {
        QChart* c = view->chart();
        printed(c->titleFont(), [c](const QFont& f) { c->setTitleFont(f); });
        printed(c->legend()->font(), [c](const QFont& f) { c->legend()->setFont(f); });
        for (QAbstractAxis* axis : c->axes())
            printed(axis->labelsFont(), [axis](const QFont& f) { axis->setLabelsFont(f); });
    }
    // The charts laid out again for the faces before they are drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The charts drawn as they are on screen, scaled to the page: lines and text stay sharp.
    const QSize size = area_->size();
    // A uniform scale by the smaller ratio keeps the proportions. For an area of 1000×600 on a
    // page of 3000×2000 device units the ratios are 3.0 and 3.33, so the scale is 3.0 and the
    // drawing fills 3000×1800.
    const double scale = std::min(pdf.width() / double(size.width()), pdf.height() / double(size.height()));
    p.scale(scale, scale);
    // The widget and its children are drawn through the scaled painter, so lines and text are
    // drawn at page resolution rather than enlarged from a screen bitmap.
    area_->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    // The result of ending the page is returned, and the fonts are restored whether or not it
    // succeeded.
    const bool ok = p.end();
    for (const auto& back : std::as_const(undo)) back();
    return ok;
}
