/*
 * Gathers the small tools of the administration menu. The shell helpers find a calculator program
 * and open the website through the desktop. ClickLabel turns left-button releases and
 * double-clicks into signals for the about box. The capitals window and the change calculator are
 * plain widgets closed through Mdi::closeWindow. The capitals window reads a FiguresEdit and
 * writes amountInCapitals of its value. The change calculator redraws tendered minus due on every
 * edit of either box. The contact and about dialogs are built once and fixed at their size hint.
 */
#include "ui/admin/tools.h"
#include "domain/admin/capitals.h"
#include "data/db.h"
#include "data/decimal.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

// ---------------------------------------------------------------- shell

namespace Shell {
QUrl website() { return QUrl(QStringLiteral("http://www.kexing.example/")); }

// On Windows the system calculator is named directly. Elsewhere, the first candidate found on the
// search path wins, in the order listed. An empty result makes openCalculator do nothing.
QString calculatorProgram() {
#ifdef Q_OS_WIN
    return QStringLiteral("calc.exe");
#else
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty()) return path;
    }
    return {};
#endif
}

void openCalculator() {
    const QString program = calculatorProgram();
    if (!program.isEmpty()) Dialogs::startProgram(program);
}

void openWebsite() { Dialogs::openWithDesktop(website()); }

} // namespace Shell

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    // The base handler runs first. clicked fires only for a left release inside the label, so
    // pressing and then dragging out does not count.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit doubleClicked();
}

namespace {

// The figures box of the capitals window: keys and paste give digits and one "." only, at
// most thirteen whole digits (the units the capitals have); a pasted sign is read. Written
// with "0.00" when left. While the operator works in it, an emptied box stays empty, so that
// "转换" can say so.
class FiguresEdit : public NumberEdit {
public:
    // The pattern allows at most thirteen digits before an optional dot and any number after it.
    // For example, "12345678901234" (fourteen digits) is refused, while "12.345" passes the
    // validator.
    explicit FiguresEdit(QWidget* parent) : NumberEdit(parent, true) {
        static const QRegularExpression figures(QStringLiteral("[0-9]{0,13}(\\.[0-9]*)?"));
        setValidator(new QRegularExpressionValidator(figures, this));
        setMayBeEmpty(true);
    }
protected:
    void focusOutEvent(QFocusEvent* e) override {
        // An empty box becomes "0.00". A parseable value is rewritten by format00. Text that does
        // not parse is left as it is, so 转换 can report it.
        if (text().trimmed().isEmpty()) setText(QStringLiteral("0.00"));
        else if (auto d = value()) setText(d->format00());
        // Goes straight to QLineEdit's handler, so no NumberEdit override of focusOutEvent runs.
        QLineEdit::focusOutEvent(e);
    }
};

void conversionError(const QString& text, QWidget* parent) {
    Msg::error(QStringLiteral("“%1”不是有效的数值。").arg(text), parent);
}

// The picture of the about box, drawn rather than shipped.
QPixmap aboutPicture() {
    // A 120 by 160 transparent pixmap holding a rounded card inset 4 pixels, with a gradient from
    // top to bottom.
    QPixmap pm(120, 160);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 160);
    g.setColorAt(0, QColor(40, 110, 200));
    g.setColorAt(1, QColor(10, 50, 120));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 112, 152), 12, 12);
    // A five-pointed star.
    QPainterPath star;
    const QPointF c(60, 62);
    // Ten points alternate between radius 34 on even i and radius 14 on odd i. They are 36° apart,
    // starting straight up. For example, i=0 gives the top tip (60, 28), and i=1 at −54° gives
    // about (68.2, 50.7).
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 14 : 34;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0) star.moveTo(pt); else star.lineTo(pt);
    }
    star.closeSubpath();
    p.setBrush(QColor(255, 210, 60));
    p.drawPath(star);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text sits in a band from y 106 to 142, below the star.
    p.drawText(QRectF(0, 106, 120, 36), Qt::AlignCenter, QStringLiteral("柯星"));
    return pm;
}

} // namespace

// ---------------------------------------------------------------- capitals window

TFntoc1::TFntoc1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFntoc1"));
    setWindowTitle(QStringLiteral("人民币大小写转换"));
    auto* lay = new QGridLayout(this);
    auto* l1 = new QLabel(QStringLiteral("金额小写"), this);
    figures_ = new FiguresEdit(this);
    figures_->setObjectName(QStringLiteral("jexx"));
    figures_->setMinimumWidth(260);
    l1->setBuddy(figures_);
    auto* l2 = new QLabel(QStringLiteral("金额大写"), this);
    capitals_ = new QLineEdit(this);
    capitals_->setObjectName(QStringLiteral("jedx"));
    capitals_->setReadOnly(true);
    l2->setBuddy(capitals_);
    convert_ = dialogButton(this, QStringLiteral("BBzh"), QStringLiteral("转换"));
    cancel_ = dialogButton(this, QStringLiteral("BBqx"), QStringLiteral("取消"));
    lay->addWidget(l1, 0, 0);
    lay->addWidget(figures_, 0, 1, 1, 2);
    lay->addWidget(l2, 1, 0);
    lay->addWidget(capitals_, 1, 1, 1, 2);
    lay->addWidget(convert_, 2, 1);
    lay->addWidget(cancel_, 2, 2);
    figures_->setText(QStringLiteral("0.00"));
    capitals_->setText(QStringLiteral("零"));
    connect(convert_, &QPushButton::clicked, this, &TFntoc1::convert);
    connect(cancel_, &QPushButton::clicked, this, [this] { Mdi::closeWindow(this); });
    Keys::install(this, cancel_, convert_, figures_);
    // Enter in the figures box presses 转换.
    Keys::enterPresses(figures_, convert_);
}

void TFntoc1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Focus is set only on the first show, so showing the window again keeps focus where the
    // operator left it.
    if (!shown_) {
        shown_ = true;
        figures_->setFocus();
    }
}

void TFntoc1::convert() {
    const QString t = figures_->text().trimmed();
    // An empty box gets its own message and focus. Text that fails to parse gets conversionError
    // instead.
    if (t.isEmpty()) {
        Msg::info(QStringLiteral("小写金额不可为空！"), this);
        figures_->setFocus();
        return;
    }
    const auto amount = figures_->value();
    if (!amount) {
        conversionError(t, this);
        return;
    }
    // A negative amount (pasted in) reads "负" + the capitals of its absolute value.
    capitals_->setText(amountInCapitals(*amount));
}

// ---------------------------------------------------------------- change calculator

TFzhaoling1::TFzhaoling1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFzhaoling1"));
    setWindowTitle(QStringLiteral("计算零钱"));
    auto* lay = new QGridLayout(this);
    auto* l1 = new QLabel(QStringLiteral("应付/应收"), this);
    due_ = new NumberEdit(this, true);
    due_->setObjectName(QStringLiteral("ys"));
    l1->setBuddy(due_);
    auto* l2 = new QLabel(QStringLiteral("实付/实收"), this);
    tendered_ = new NumberEdit(this, true);
    tendered_->setObjectName(QStringLiteral("ss"));
    l2->setBuddy(tendered_);
    auto* l3 = new QLabel(QStringLiteral("找零金额"), this);
    change_ = new QLineEdit(QStringLiteral("0"), this);
    change_->setObjectName(QStringLiteral("zl"));
    change_->setReadOnly(true);
    l3->setBuddy(change_);
    close_ = dialogButton(this, QStringLiteral("BBgb"), QStringLiteral("关闭"));
    lay->addWidget(l1, 0, 0);
    lay->addWidget(due_, 0, 1);
    lay->addWidget(l2, 1, 0);
    lay->addWidget(tendered_, 1, 1);
    lay->addWidget(l3, 2, 0);
    lay->addWidget(change_, 2, 1);
    lay->addWidget(close_, 3, 1, Qt::AlignRight);
    connect(due_, &QLineEdit::textChanged, this, &TFzhaoling1::dueChanged);
    connect(tendered_, &QLineEdit::textChanged, this, &TFzhaoling1::tenderedChanged);
    connect(close_, &QPushButton::clicked, this, [this] { Mdi::closeWindow(this); });
    Keys::install(this, close_);
    Keys::enterMovesTo(due_, tendered_);
}

void TFzhaoling1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    due_->setFocus();
}

void TFzhaoling1::dueChanged() {
    // A lone "-" in the due box, the start of a negative number, treats the due amount as zero.
    // For example, due "-" with tendered "50" shows "50".
    if (due_->text().trimmed() == QLatin1String("-")) change_->setText(tendered_->text());
    else showDifference();
}

void TFzhaoling1::tenderedChanged() {
    // A lone "-" in the tendered box shows a change of "0".
    if (tendered_->text().trimmed() == QLatin1String("-")) change_->setText(QStringLiteral("0"));
    else showDifference();
}

void TFzhaoling1::showDifference() {
    const auto due = due_->value();
    // Runs on every text change, so each unparseable edit shows the error at once.
    if (!due) return conversionError(due_->text(), this);
    const auto tendered = tendered_->value();
    if (!tendered) return conversionError(tendered_->text(), this);
    try {
        // For example, tendered 100 and due 37.5 give 62.5 before format00. A short payment gives
        // a negative change. On DecimalOverflow the error is shown and the change box keeps its
        // previous text.
        change_->setText((*tendered - *due).format00());
    } catch (const DecimalOverflow& e) {
        Msg::error(QString::fromUtf8(e.what()), this);
    }
}

// ---------------------------------------------------------------- contact and about

TFlianxi1::TFlianxi1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFlianxi1"));
    setWindowTitle(QStringLiteral("联系本软件"));
    auto* v = new QVBoxLayout(this);
    const QStringList lines = {
        QStringLiteral("感谢使用柯星软件，我们的发展离不开您的支持。欢"),
        QStringLiteral("迎您把软件使用过程中遇到的问题，或改进的意见及时反馈"),
        QStringLiteral("给我们。"),
        QString(),
        QStringLiteral("服务网站：") + Shell::website().toString(),
        QStringLiteral("服务邮箱：service@kexing.example"),
    };
    // Each entry becomes its own label, so the empty string makes a blank row.
    for (const QString& l : lines) v->addWidget(new QLabel(l, this));
    QPushButton* ok;
    v->addLayout(buttonRow(this, {{&ok, "BBzdl", "知道了"}}));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    Keys::install(this, ok);
    // Fixed at the size hint after the layout is complete, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

TFgy1::TFgy1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFgy1"));
    setWindowTitle(QStringLiteral("关于本软件"));
    auto* h = new QHBoxLayout(this);
    picture_ = new ClickLabel(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setPixmap(aboutPicture());
    picture_->setToolTip(QStringLiteral("双点图片，打开官方网站"));
    h->addWidget(picture_, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    auto* product = new QLabel(QStringLiteral("柯星软件＿通用行业版"), this);
    QFont f = product->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    product->setFont(f);
    v->addWidget(product);
    // The project's version, as `kxr --version` and the package give it.
    auto* version = new QLabel(QStringLiteral("版本信息：") + QCoreApplication::applicationVersion(), this);
    version->setObjectName(QStringLiteral("bb"));
    v->addWidget(version);
    web_ = new ClickLabel(QStringLiteral("官方网站：") + Shell::website().toString(), this);
    web_->setObjectName(QStringLiteral("wz"));
    web_->setToolTip(QStringLiteral("双点打开官方网站"));
    web_->setCursor(Qt::PointingHandCursor);
    web_->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
    v->addWidget(web_);
    v->addWidget(new QLabel(QStringLiteral("服务邮箱：service@kexing.example"), this));
    v->addWidget(new QLabel(QStringLiteral("柯星软件 版权所有"), this));
    v->addStretch();
    QPushButton* ok;
    v->addLayout(buttonRow(this, {{&ok, "BBqd", "确定"}}));
    h->addLayout(v);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The picture reacts to a double-click and the website line to a single click. Both open the
    // same website.
    connect(picture_, &ClickLabel::doubleClicked, this, [] { Shell::openWebsite(); });
    connect(web_, &ClickLabel::clicked, this, [] { Shell::openWebsite(); });
    Keys::install(this, ok);
    setFixedSize(sizeHint());
}
