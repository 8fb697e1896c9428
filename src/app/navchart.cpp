/*
 * Draws the business navigation chart and makes its parts clickable. paintEvent draws the banner,
 * flow boxes, arrows and master-data strip in design units for a 9-point font. The constructor
 * lays ChartLabel widgets over the same coordinates: underlined text labels and invisible box
 * areas, each tied to a main-window menu item. Painting and widgets share one scale factor and one
 * offset below the banner, so they line up. A click performs its item only when the item is
 * enabled. The chart ticks and unticks the main window's menu item as it opens and closes.
 */
#include "app/navchart.h"
#include "app/mainwindow.h"
#include "ui/windows.h"

#include <QAction>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Boxes of the flow: id, caption, rectangle (in chart coordinates, below the banner).
struct Box { const char* caption; QRect rect; const char* item; };
// The item field is the menu item a click on the box performs. paintEvent reads these boxes by
// index 0 to 4, so their order matters.
const Box kBoxes[] = {
    {"采购入库", {60, 40, 120, 56}, "采购"},
    {"零售出库", {420, 20, 120, 56}, "零售"},
    {"批发出库", {420, 130, 120, 56}, "批发"},
    {"库存异动", {240, 220, 120, 56}, "库存异动"},
    {"商品库存", {240, 90, 120, 56}, "商品库存明细表"},
};

// Draws the line, then two 9-unit strokes at b, each 25° either side of the direction back towards
// a, forming an arrowhead at b.
void arrow(QPainter& p, QPoint a, QPoint b) {
    p.drawLine(a, b);
    QLineF l(b, a);
    QLineF h1 = l; h1.setLength(9); h1.setAngle(l.angle() + 25);
    QLineF h2 = l; h2.setLength(9); h2.setAngle(l.angle() - 25);
    p.drawLine(h1); p.drawLine(h2);
}

} // namespace

ChartLabel::ChartLabel(const QString& text, const QString& menuItem, QWidget* parent)
    : QLabel(text, parent), item_(menuItem) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A label with no text is a click area over a painted box, and is translucent so the painting
    // shows through.
    if (text.isEmpty()) setAttribute(Qt::WA_TranslucentBackground);
}

void ChartLabel::perform() {
    // Through the item, so a disabled item does nothing.
    if (TFmain1* m = TFmain1::instance())
        if (QAction* a = m->action(item_); a && a->isEnabled()) a->trigger();
}

void ChartLabel::enterEvent(QEnterEvent* e) {
    // Only text labels turn green, so box areas stay invisible.
    if (!text().isEmpty()) setStyleSheet(QStringLiteral("color: rgb(0,128,0);"));
    QLabel::enterEvent(e);
}

void ChartLabel::leaveEvent(QEvent* e) {
    setStyleSheet(QString());
    QLabel::leaveEvent(e);
}

void ChartLabel::mouseReleaseEvent(QMouseEvent* e) {
    // Performs only when the button is released inside the label, so moving off before release
    // cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) perform();
    QLabel::mouseReleaseEvent(e);
}

TFdaohang1::TFdaohang1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFdaohang1"));
    setWindowTitle(QStringLiteral("业务导航图"));
    // The scale is 1 for a font of 9 points or less. A 12-point font gives 12/9 ≈ 1.33, which
    // turns the 700×470 minimum into 933×627.
    scale_ = std::max(1.0, font().pointSizeF() / 9.0);
    setMinimumSize(scaled(QRect(0, 0, 700, 470)).size());
    setToolTip(QString());
    // This is the painter's translate(0, 60 + 9) in pixels: 69 at scale 1 and 92 at 1.33.
    const int top = qRound((60 + 9) * scale_);   // below the banner, as the paint's
    struct L { const char* text; const char* item; QPoint pos; };
    const L labels[] = {
        {"采购开单", "采购", {80, 140}},          {"零售开单", "零售", {560, 100}},
        {"批发开单", "批发", {560, 210}},         {"异动开单", "库存异动", {380, 300}},
        {"商品库存查询", "商品库存明细表", {250, 170}},
        {"△厂商", "厂商资料", {30, 340}},          {"△客户", "客户资料", {110, 340}},
        {"△商品", "商品资料", {190, 340}},         {"△网站", "访问柯星软件网站", {460, 340}},
        {"△帮助", "操作说明", {540, 340}},         {"△问答", "常见问题", {620, 340}},
    };
    for (const L& l : labels) {
        auto* w = new ChartLabel(QString::fromUtf8(l.text), QString::fromUtf8(l.item), this);
        w->setObjectName(QStringLiteral("lbl_") + QString::fromUtf8(l.text));
        QFont f = w->font(); f.setPointSizeF(10 * scale_); f.setUnderline(true); w->setFont(f);
        w->adjustSize();
        // Only the position is scaled. The size comes from adjustSize with the already scaled
        // font.
        w->move(scaled(QRect(l.pos, QSize())).topLeft() + QPoint(0, top));
    }
    for (const Box& b : kBoxes) {
        auto* area = new ChartLabel(QString(), QString::fromUtf8(b.item), this);
        area->setObjectName(QStringLiteral("area_") + QString::fromUtf8(b.item));
        // Covers the same rectangle paintEvent draws the box in, so a click anywhere on the box
        // performs its item.
        area->setGeometry(scaled(b.rect).translated(0, top));
    }
    // The banner: its hint, and a double-click opens the maker's web page.
    auto* bannerArea = new QLabel(this);
    bannerArea->setObjectName(QStringLiteral("banner"));
    bannerArea->setToolTip(QStringLiteral("双点图片，打开官方网站"));
    // Keeps mouse events so its tooltip shows over the banner.
    bannerArea->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    bannerArea->setGeometry(banner());
    bannerArea->lower();
    auto* build = new QLabel(QStringLiteral("Build 2014.01.12"), this);
    build->setObjectName(QStringLiteral("build"));
    build->adjustSize();
    build->move(scaled(QRect(580, 380, 0, 0)).topLeft() + QPoint(0, top));
    // Ticks the item however the chart was opened, not only when opened from the menu.
    if (TFmain1* m = TFmain1::instance()) m->setChartTicked(true);
}

TFdaohang1::~TFdaohang1() {
    // The destructor and closeEvent both untick the item, and the second call changes nothing.
    if (TFmain1* m = TFmain1::instance()) m->setChartTicked(false);
}

void TFdaohang1::closeEvent(QCloseEvent* e) {
    if (TFmain1* m = TFmain1::instance()) m->setChartTicked(false);
    QWidget::closeEvent(e);
}

QList<ChartLabel*> TFdaohang1::labels() const { return findChildren<ChartLabel*>(); }

// The banner is 700×60 design units, scaled; at 1.33 it is 933×80.
QRect TFdaohang1::banner() const { return scaled(QRect(0, 0, 700, 60)); }

QRect TFdaohang1::scaled(const QRect& r) const {
    return QRect(qRound(r.x() * scale_), qRound(r.y() * scale_), qRound(r.width() * scale_), qRound(r.height() * scale_));
}

void TFdaohang1::mouseDoubleClickEvent(QMouseEvent* e) {
    // The click point is in widget pixels, so it is tested against the scaled banner.
    if (banner().contains(e->position().toPoint())) Windows::open(QStringLiteral("website"));
    QWidget::mouseDoubleClickEvent(e);
}

void TFdaohang1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(250, 250, 245));
    // Banner
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(20, 90, 160));
    g.setColorAt(1, QColor(90, 160, 220));
    // Filled in pixels before scaling, across the current width, so the banner stretches with the
    // window.
    p.fillRect(QRect(0, 0, width(), banner().height()), g);
    // The rest in design units: the font sizes and positions below are for a 9-point font.
    p.scale(scale_, scale_);
    // Converts the width back to design units, so the title box spans the window once scaled.
    const int chartWidth = qRound(width() / scale_);
    const int bannerHeight = 60;
    p.setPen(Qt::white);
    QFont bf = font(); bf.setPointSizeF(16); bf.setBold(true);
    p.setFont(bf);
    p.drawText(QRect(20, 0, chartWidth - 40, bannerHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("柯星软件通用行业版 — 业务导航图"));
    // From here on, coordinates match kBoxes and the labels' offset below the banner.
    p.translate(0, bannerHeight + 9);
    // Flow: purchase into stock, stock out to retail and wholesale, movements both ways.
    QPen line(QColor(60, 60, 60), 2);
    p.setPen(line);
    auto centre = [](const QRect& r) { return r.center(); };
    const QRect pur = kBoxes[0].rect, ret = kBoxes[1].rect, who = kBoxes[2].rect, mov = kBoxes[3].rect,
                stk = kBoxes[4].rect;
    // The arrows run from purchase to stock and from stock to retail and wholesale, and the last
    // one rises from movements into stock. The two outgoing arrows start 10 units above and below
    // the centre, so they do not begin at one point.
    arrow(p, QPoint(pur.right(), centre(pur).y()), QPoint(stk.left(), centre(stk).y()));
    arrow(p, QPoint(stk.right(), centre(stk).y() - 10), QPoint(ret.left(), centre(ret).y()));
    arrow(p, QPoint(stk.right(), centre(stk).y() + 10), QPoint(who.left(), centre(who).y()));
    arrow(p, QPoint(centre(mov).x(), mov.top()), QPoint(centre(stk).x(), stk.bottom()));
    // Fixed point sizes inside the scaled painter grow with scale_, like the labels' fonts.
    QFont f = font(); f.setPointSize(11); f.setBold(true);
    p.setFont(f);
    for (const Box& b : kBoxes) {
        QPainterPath path;
        path.addRoundedRect(b.rect, 8, 8);
        p.fillPath(path, QColor(225, 238, 250));
        p.setPen(QPen(QColor(20, 90, 160), 2));
        p.drawPath(path);
        p.setPen(QColor(20, 50, 90));
        p.drawText(b.rect, Qt::AlignCenter, QString::fromUtf8(b.caption));
    }
    // The master-data strip.
    p.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    // Frames the strip of △ labels placed at y 340, with its caption centred inside.
    p.drawRoundedRect(QRect(15, 325, 670, 45), 6, 6);
    p.setPen(QColor(100, 100, 100));
    QFont sf = font(); sf.setPointSize(9);
    p.setFont(sf);
    p.drawText(QRect(270, 325, 180, 45), Qt::AlignCenter, QStringLiteral("基本资料与帮助"));
}
