/*
 * Adds the counter's behaviour to a slip window and provides the dialog for this PC's till
 * settings. SlipExtras::attach gives a retail window the cash box, a change label, receipt, drawer
 * and settings buttons and a CounterDevices object, and gives a purchase window only a label
 * button. The window then calls slipStarted for each new slip, addedToLast and lineAdded for
 * scanned lines, beforeCheckOut before saving and saved afterwards. The cash and change kept by
 * beforeCheckOut are what saved puts on the receipt. TFsysz1 writes the settings that openSettings
 * then reloads into options_ and the devices.
 */
#include "slips/tillwindow.h"
#include "data/clock.h"
#include "slips/slipwindow.h"
#include "slips/slipdomain.h"
#include "slips/till.h"
#include "data/dataset.h"
#include "data/db.h"
#include "data/pcsettings.h"
#include "master/words.h"
#include "devices/counterdevices.h"
#include "devices/devicesettings.h"
#include "master/scale.h"
#include "print/labelwindow.h"
#include "print/preview.h"
#include "print/printerbox.h"
#include "print/receipt.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A null box gives a default Decimal instead of being dereferenced, and the text is trimmed before
// parsing.
Decimal decOf(const QLineEdit* e) { return e ? Decimal::parseOrZero(e->text().trimmed()) : Decimal(); }

} // namespace

// The settings are read when the window opens and after the settings dialog, not on every scan.
SlipExtras::SlipExtras(SlipWindow* window) : QObject(window), w_(window), options_(PcSettings::till()) {}

// The extras are a child QObject of the window, so they are destroyed with it. A wholesale or
// movement window gets nullptr.
SlipExtras* SlipExtras::attach(SlipWindow* window) {
    const Slips::Kind kind = window->kind().kind;
    if (kind != Slips::Kind::Retail && kind != Slips::Kind::Purchase) return nullptr;
    auto* extras = new SlipExtras(window);
    if (kind == Slips::Kind::Retail) extras->buildTill();
    else extras->buildLabels();
    return extras;
}

// Only a retail window gets here, so cash_, change_ and devices_ are set exactly for a till.
// Several methods test cash_ or devices_ to tell the cases apart, and the receipt, drawer and
// settings handlers are connected only here.
void SlipExtras::buildTill() {
    auto* row = new QHBoxLayout;
    auto* cash = new NumberEdit(w_, false);
    cash->setObjectName(QStringLiteral("sx"));
    cash->setRoundOnLeave(true);
    cash->setToolTip(QStringLiteral("顾客交来的现金，结单时算出找零"));
    cash->setMaximumWidth(110);
    cash_ = cash;
    change_ = new QLabel(w_);
    change_->setObjectName(QStringLiteral("zl"));
    QFont f = change_->font();
    f.setPointSize(20);
    f.setBold(true);
    change_->setFont(f);
    change_->setStyleSheet(QStringLiteral("color: #c00000;"));
    receipt_ = dialogButton(w_, QStringLiteral("xp"), QStringLiteral("打印小票"));
    receipt_->setToolTip(QStringLiteral("打印最近结单的小票"));
    settings_ = dialogButton(w_, QStringLiteral("sysz"), QStringLiteral("收银设置"));
    drawer_ = dialogButton(w_, QStringLiteral("kqx"), QStringLiteral("开钱箱-F3"));
    drawer_->setToolTip(QStringLiteral("不经销售打开钱箱（系统管理员，记入操作日志）"));
    Keys::functionKey(w_, drawer_, Qt::Key_F3);
    // The side buttons take no focus, so Tab and Enter keep moving through the entry boxes.
    for (QPushButton* b : {receipt_, settings_, drawer_}) b->setFocusPolicy(Qt::NoFocus);
    // The devices start with the settings read at construction; openSettings hands them any later
    // change.
    devices_ = new CounterDevices(options_, w_);
    row->addWidget(buddyLabel(QStringLiteral("收现"), cash_, w_));
    row->addWidget(cash_);
    row->addWidget(change_, 1);
    row->addWidget(receipt_);
    row->addWidget(drawer_);
    row->addWidget(settings_);
    // This relies on the window's top layout being a QVBoxLayout whose last item is the command
    // row. Inserting at count() - 1 places this row just before that row.
    auto* v = static_cast<QVBoxLayout*>(w_->layout());
    v->insertLayout(v->count() - 1, row);   // above the command buttons

    // The tab order runs paid → cash → remark, and Enter in the cash box jumps to the remark.
    QLineEdit* paid = w_->box(w_->kind().paidField);
    QWidget::setTabOrder(paid, cash_);
    QWidget::setTabOrder(cash_, w_->box(QStringLiteral("bz")));
    Keys::enterMovesTo(cash_, w_->box(QStringLiteral("bz")));
    connect(cash_, &QLineEdit::textChanged, this, &SlipExtras::showChange);
    connect(paid, &QLineEdit::textChanged, this, &SlipExtras::showChange);
    // It is called once so the label and its accessible texts are set before either box changes.
    showChange();
    connect(receipt_, &QPushButton::clicked, this, &SlipExtras::printReceipt);
    connect(settings_, &QPushButton::clicked, this, &SlipExtras::openSettings);
    connect(drawer_, &QPushButton::clicked, this, &SlipExtras::openDrawer);
}

void SlipExtras::buildLabels() {
    labels_ = dialogButton(w_, QStringLiteral("bq"), QStringLiteral("条码标签"));
    labels_->setToolTip(QStringLiteral("为本单商品打印条码标签（张数＝数量）"));
    labels_->setFocusPolicy(Qt::NoFocus);
    auto* v = static_cast<QVBoxLayout*>(w_->layout());
    // When the last layout item is a horizontal layout, the button joins it; otherwise it goes
    // below everything on its own.
    if (auto* commands = qobject_cast<QHBoxLayout*>(v->itemAt(v->count() - 1)->layout())) commands->addWidget(labels_);
    else v->addWidget(labels_);
    connect(labels_, &QPushButton::clicked, this, &SlipExtras::printLabels);
}

void SlipExtras::showChange() {
    try {
        // When Till::changeFor yields a change for the paid amount and the cash given, it is shown
        // after "找零：" with two decimals; otherwise the label is empty.
        const Till::Change c = Till::changeFor(decOf(w_->box(w_->kind().paidField)), decOf(cash_));
        change_->setText(c.change ? QStringLiteral("找零：") + c.change->format00() : QString());
    } catch (const DecimalOverflow&) {
        // An overflow only blanks the label here; beforeCheckOut repeats the computation and shows
        // the message.
        change_->clear();   // 结单 says why
    }
    // A screen reader hears the amount, and what is due, as the cashier sees them.
    change_->setAccessibleName(change_->text().isEmpty() ? QStringLiteral("找零") : change_->text());
    // The due box is read again each time the paid or cash box changes.
    change_->setAccessibleDescription(QStringLiteral("应收额：") + w_->box(w_->kind().dueField)->text());
}

void SlipExtras::slipStarted() {
    // Only a till acts; the purchase window returns at once.
    if (!cash_) return;
    QLineEdit* kh = w_->box(w_->kind().partnerField);
    // An empty customer box gets the walk-in customer; a name already there stays.
    if (kh->text().isEmpty()) kh->setText(Till::WalkIn);
    // This PC's cashier (开店向导), while the employee is still on the books.
    QLineEdit* jsr = w_->box(QStringLiteral("jsr"));
    // The configured cashier is filled in only when the handler box is empty and the name is still
    // found among yg.xm. A database failure leaves the box empty rather than stopping the new
    // slip.
    try {
        if (jsr && jsr->text().isEmpty() && !options_.cashier.isEmpty()
            && Words::taken(QStringLiteral("yg"), QStringLiteral("xm"), options_.cashier))
            jsr->setText(options_.cashier);
    } catch (const Db::Error&) {
        // Left empty: 结单 asks for the handler.
    }
    // Selecting the customer lets a typed name replace the default. Setting the cash to "0" also
    // redraws the change through textChanged.
    kh->selectAll();
    cash_->setText(QStringLiteral("0"));
}

// It returns true whenever the scan was taken over, even if the edit was then refused or failed,
// so the window never adds a second line for the same scan.
bool SlipExtras::addedToLast(Decimal quantity) {
    if (!cash_ || !options_.addRepeatedScan) return false;
    Dataset* ds = w_->lineDataset();
    const int last = ds->recordCount() - 1;
    // Only a line added on this slip and not yet saved is changed.
    if (last < 0 || ds->textAt(last, QStringLiteral("bj")) != QLatin1String("dz")) return false;
    const Till::ScanLine before{ds->textAt(last, QStringLiteral("txm")), ds->textAt(last, QStringLiteral("ppgg")),
                                ds->textAt(last, QStringLiteral("dw")), ds->decAt(last, QStringLiteral("sl")),
                                ds->decAt(last, QStringLiteral("jg")), ds->decAt(last, QStringLiteral("cbjg"))};
    const Till::ScanLine scanned{w_->box(QStringLiteral("txm"))->text(), w_->box(QStringLiteral("ppgg"))->text(),
                                 w_->box(QStringLiteral("dw"))->text(), quantity, decOf(w_->box(QStringLiteral("jg"))),
                                 decOf(w_->box(QStringLiteral("cbjg")))};
    // Till::addsToLast compares the two ScanLine values and decides whether the scan joins the
    // last line.
    if (!Till::addsToLast(before, scanned)) return false;
    const qint64 id = ds->valueAt(last, ds->fieldIndex(QStringLiteral("id"))).toLongLong();
    try {
        // The line as if its quantity had been edited: the line-edit rule prices it.
        const auto edited = Slips::editedLine(w_->kind(), id, {before.quantity + quantity, {}}, {before.price, {}});
        if (const auto* refused = std::get_if<Slips::LineRefusal>(&edited)) {
            Msg::info(refused->text, w_);
            return true;
        }
        Slips::editWorkingLine(w_->kind(), id, std::get<Slips::Line>(edited));
        // The cursor goes back to the changed row, and only that row is re-read by its id.
        ds->setRecNo(last);
        ds->refreshRow(id);
    } catch (const DecimalOverflow& e) {
        Msg::info(QString::fromUtf8(e.what()), w_);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
    }
    return true;
}

void SlipExtras::lineAdded(const Slips::Line& line) {
    // devices_ is null outside the till, hence the test.
    if (devices_) devices_->lineAdded(line.price);
}

// The checks run in this order, and the first that fails returns false: a scale label in the cash
// or customer box, a cash refusal, then the optional negative-stock question. Only when all of
// them pass is the due amount sent to the devices.
bool SlipExtras::beforeCheckOut() {
    if (!cash_) return true;
    // A scale's label scanned where the cash or the customer goes is no amount and no name.
    try {
        for (QLineEdit* box : {cash_, w_->box(w_->kind().partnerField)}) {
            if (!Scale::isLabel(box->text())) continue;
            Msg::info(Scale::labelInWrongBox(box == cash_ ? QStringLiteral("收现") : w_->kind().partnerCaption, box->text()), w_);
            box->setFocus();
            box->selectAll();
            return false;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
        return false;
    }
    Till::Change c;
    try {
        c = Till::changeFor(decOf(w_->box(w_->kind().paidField)), decOf(cash_));
    } catch (const DecimalOverflow& e) {
        // An overflow is treated like a refusal from changeFor, so it takes the same
        // message-and-focus path.
        c.refusal = QString::fromUtf8(e.what());
    }
    if (!c.refusal.isEmpty()) {
        Msg::info(c.refusal, w_);
        cash_->setFocus();
        return false;
    }
    // The cash is kept only together with a change, so a slip without change records no cash
    // either. saved reads these two values, so they must come from the beforeCheckOut of the same
    // slip.
    pendingCash_ = c.change ? std::optional<Decimal>(decOf(cash_)) : std::nullopt;
    pendingChange_ = c.change;
    if (options_.warnNegativeStock) {
        try {
            const QList<Till::Short> going = Till::goodsGoingNegative(w_->kind(), w_->slipNumber());
            // Declining the question stops the check-out, and so does a failure to compute the
            // shortages.
            if (!going.isEmpty() && !Msg::ask(Till::negativeStockQuestion(going), w_)) return false;
        } catch (const DecimalOverflow& e) {
            Msg::info(QString::fromUtf8(e.what()), w_);
            return false;
        } catch (const Db::Error& e) {
            Msg::error(e.text(), w_);
            return false;
        }
    }
    // The settle: what is to pay, on the customer display.
    devices_->settle(decOf(w_->box(w_->kind().dueField)));
    return true;
}

void SlipExtras::saved(const QString& number, bool checkedOut) {
    // In a purchase window any save, checked out or not, becomes the slip that printLabels falls
    // back to. In a retail window only a checked-out save changes the last-slip state.
    if (labels_) {
        lastNumber_ = number;
        return;
    }
    if (!cash_ || !checkedOut) return;
    lastNumber_ = number;
    lastCash_ = pendingCash_;
    lastChange_ = pendingChange_;
    // The save time is kept so that later reprints from this window carry the same time.
    lastTime_ = Clock::now().time();
    change_->setText(lastChange_ ? QStringLiteral("找零：") + lastChange_->format00() : QString());
    const PcSettings::Till& o = options_;
    // The slip is saved: whatever the devices do now, it stays so.
    try {
        std::optional<Print::Receipt> r = Till::receiptOf(number);
        if (!r) return;
        r->time += lastTime_.toString(QStringLiteral(" hh:mm:ss"));
        r->cash = lastCash_;
        r->change = lastChange_;
        // The devices get the receipt first. If they dealt with it, it counts as printed only when
        // auto-printing is on. If they did not, auto-printing falls back to the system printer,
        // and only a successful print records the number.
        if (devices_->checkedOut(*r, o.printAfterCheckOut)) {
            if (o.printAfterCheckOut) printed_ << number;
        } else if (o.printAfterCheckOut && Print::printDirect(Print::receiptDocument(*r, o.rollWidth), o.receiptPrinter, w_)) {
            printed_ << number;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
    }
}

void SlipExtras::printReceipt() {
    try {
        // With nothing saved in this window, the last retail slip is used. Its cash, change and
        // time are unknown here and stay as receiptOf gives them.
        const QString number = lastNumber_.isEmpty() ? Till::lastRetailSlip() : lastNumber_;
        std::optional<Print::Receipt> r = number.isEmpty() ? std::nullopt : Till::receiptOf(number);
        if (!r) {
            Msg::warn(Till::Text::NoReceipt, w_);
            return;
        }
        if (number == lastNumber_) {
            r->time += lastTime_.toString(QStringLiteral(" hh:mm:ss"));
            r->cash = lastCash_;
            r->change = lastChange_;
        }
        // A slip of an earlier session may well have had its receipt.
        r->reprint = number != lastNumber_ || printed_.contains(number);
        const PcSettings::Till& o = options_;
        // A direct-printing device reprints on its own; otherwise the receipt opens in the preview
        // with the chosen printer.
        if (devices_->printsDirectly()) devices_->reprint(*r);
        else TFdyPreview1::open(Print::receiptDocument(*r, o.rollWidth), w_, o.receiptPrinter);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
    }
}

void SlipExtras::openSettings() {
    TFsysz1 dialog(w_);
    Dialogs::exec(dialog);
    // The settings are re-read whether the dialog saved or was closed, so options_ and the devices
    // match what PcSettings::till() returns.
    options_ = PcSettings::till();
    devices_->setSettings(options_);
}

void SlipExtras::openDrawer() {
    // Without a direct-printing device, the user is told and Till is not asked at all.
    if (!devices_->printsDirectly()) {
        Msg::warn(CounterDevices::drawerNeedsPrinter(), w_);
        return;
    }
    try {
        // An empty string means the drawer may open; any text is the refusal. A database failure
        // also keeps the drawer shut.
        const QString refused = Till::openDrawerByHand();
        if (!refused.isEmpty()) {
            Msg::warn(refused, w_);
            return;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
        return;
    }
    devices_->openDrawer();
}

void SlipExtras::printLabels() {
    // A slip on screen with lines comes first. With an empty grid, the last slip saved in this
    // window is used. With neither, no lookup is made and the warning follows.
    const QString number = w_->lineDataset()->recordCount() > 0 ? w_->slipNumber() : lastNumber_;
    QList<Print::LabelGoods> goods;
    try {
        if (!number.isEmpty()) goods = Till::labelGoodsOfSlip(w_->kind(), number);
    } catch (const DecimalOverflow& e) {
        Msg::info(QString::fromUtf8(e.what()), w_);
        return;
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
        return;
    }
    if (goods.isEmpty()) {
        Msg::warn(QStringLiteral("没有商品可打印标签！"), w_);
        return;
    }
    TFbqdy1 dialog({}, goods, w_);
    Dialogs::exec(dialog);
}

// ------------------------------------------------------------------ settings

TFsysz1::TFsysz1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFsysz1"));
    setWindowTitle(QStringLiteral("收银设置（本机）"));
    const PcSettings::Till t = PcSettings::till();
    auto* form = new QFormLayout;
    printer_ = ::printerBox(this, QStringLiteral("dyj"), t.receiptPrinter);
    width_ = new QComboBox(this);
    width_->setObjectName(QStringLiteral("kd"));
    width_->addItem(QStringLiteral("58毫米"), 58);
    width_->addItem(QStringLiteral("80毫米"), 80);
    // Any stored width other than 80 shows as 58 mm.
    width_->setCurrentIndex(t.rollWidth == 80 ? 1 : 0);
    form->addRow(buddyLabel(QStringLiteral("小票打印机"), printer_, this), printer_);
    form->addRow(buddyLabel(QStringLiteral("小票宽度"), width_, this), width_);
    // DeviceSettings gets a callback to options(), so it can read the dialog's current printer,
    // width and check boxes.
    devices_ = new DeviceSettings(t, [this] { return options(); }, this);
    form->addRow(devices_);
    connect(devices_, &DeviceSettings::systemPrinterChosen, printer_, &QWidget::setEnabled);
    // The printer box is enabled only while the output is the system printer, both at start and
    // whenever DeviceSettings reports a change.
    printer_->setEnabled(t.output == PcSettings::ReceiptOutput::System);
    auto addCheck = [&](const char* name, const char* caption, bool on) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        form->addRow(c);
    };
    addCheck("zddy", "结单后自动打印小票", t.printAfterCheckOut);
    addCheck("ljsl", "重复扫描上一行的商品时累加其数量", t.addRepeatedScan);
    addCheck("fkc", "结单使库存小于零时先提醒", t.warnNegativeStock);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* save = dialogButton(this, QStringLiteral("bc"), QStringLiteral("保存"));
    QPushButton* close = dialogButton(this, QStringLiteral("gb"), QStringLiteral("关闭"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    v->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TFsysz1::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close, save, check(QStringLiteral("fkc")));
}

QCheckBox* TFsysz1::check(const QString& name) const { return findChild<QCheckBox*>(name); }

PcSettings::Till TFsysz1::options() const {
    // What this dialog does not show (the cashier the opening guide set) stays as it was.
    PcSettings::Till t = PcSettings::till();
    t.receiptPrinter = chosenPrinter(printer_);
    t.rollWidth = width_->currentData().toInt();
    t.printAfterCheckOut = check(QStringLiteral("zddy"))->isChecked();
    t.addRepeatedScan = check(QStringLiteral("ljsl"))->isChecked();
    t.warnNegativeStock = check(QStringLiteral("fkc"))->isChecked();
    return t;
}

void TFsysz1::save() {
    PcSettings::Till t = options();
    // If fill refuses, nothing is written and the dialog stays open. A failed write also keeps the
    // dialog open and names the settings file.
    if (const std::optional<QString> refused = devices_->fill(t)) {
        Msg::info(*refused, this);
        return;
    }
    if (!PcSettings::setTill(t)) {
        Msg::warn(QStringLiteral("设置无法保存到文件：") + PcSettings::filePath(), this);
        return;
    }
    Msg::info(QStringLiteral("设置成功！"), this);
    accept();
}
