/*
 * Adds the counter-specific parts to a SlipWindow and runs them around the window's lines and
 * saves. Retail gets the till: a change label, receipt, shift, drawer and settings buttons,
 * counter devices, a scale and a customer display. Purchase and wholesale get a payment-method
 * row, and purchase also gets a labels button. beforeCheckOut keeps the settle panel's outcome in
 * pending_, and saved moves it into last_ once the slip is checked out, so the change shown and
 * the receipt printed are that slip's. The PC's till settings are held in options_ and re-read
 * after TFsysz1, the settings dialog, writes them through PcSettings::setTill.
 */
#include "ui/slips/tillwindow.h"
#include "data/clock.h"
#include "ui/slips/customerside.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "domain/slips/slipdomain.h"
#include "domain/slips/till.h"
#include "data/dataset.h"
#include "data/db.h"
#include "data/pcsettings.h"
#include "ui/devices/counterdevices.h"
#include "ui/devices/customerscreensettings.h"
#include "ui/devices/devicesettings.h"
#include "ui/devices/scalesettings.h"
#include "ui/devices/tillscale.h"
#include "ui/finance/methodwindows.h"
#include "domain/finance/shifts.h"
#include "ui/finance/shiftwindows.h"
#include "domain/master/scale.h"
#include "domain/master/words.h"
#include "ui/print/labelwindow.h"
#include "ui/print/preview.h"
#include "ui/print/printerbox.h"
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
#include <algorithm>

namespace {

// A null box gives a default Decimal; otherwise the trimmed text goes through parseOrZero.
Decimal decOf(const QLineEdit* e) { return e ? Decimal::parseOrZero(e->text().trimmed()) : Decimal(); }

// A row of the window's additions, above its command buttons.
void addRow(SlipWindow* w, QHBoxLayout* row) {
    // The row goes in at count() - 1, just above the layout's last item, so rows added one after
    // another keep their order. With n items, the first row lands at n - 1 and the last item moves
    // to n. The next row then goes in at n, below the first row.
    auto* v = static_cast<QVBoxLayout*>(w->layout());
    v->insertLayout(v->count() - 1, row);
}

} // namespace

// The settings are read when the window opens and after the settings dialog, not on every scan.
SlipExtras::SlipExtras(SlipWindow* window) : QObject(window), w_(window), options_(PcSettings::till()) {}

// Movement slips get no extras. Retail gets the till only. Purchase gets the method row and the
// labels button, and wholesale gets the method row alone.
SlipExtras* SlipExtras::attach(SlipWindow* window) {
    const Slips::Kind kind = window->kind().kind;
    if (kind == Slips::Kind::Movement) return nullptr;
    auto* extras = new SlipExtras(window);
    if (kind == Slips::Kind::Retail) {
        extras->buildTill();
    } else {
        extras->buildMethod();
        if (kind == Slips::Kind::Purchase) extras->buildLabels();
    }
    return extras;
}

// Decides whether slipStarted, addedToLast, beforeCheckOut and saved take their till paths or
// return early.
bool SlipExtras::till() const { return w_->kind().kind == Slips::Kind::Retail; }

void SlipExtras::buildTill() {
    auto* row = new QHBoxLayout;
    change_ = new QLabel(w_);
    change_->setObjectName(QStringLiteral("zl"));
    QFont f = change_->font();
    f.setPointSize(20);
    f.setBold(true);
    change_->setFont(f);
    change_->setStyleSheet(QStringLiteral("color: #c00000;"));
    receipt_ = dialogButton(w_, QStringLiteral("xp"), QStringLiteral("打印小票"));
    receipt_->setToolTip(QStringLiteral("打印最近结单的小票"));
    shift_ = dialogButton(w_, QStringLiteral("jb"), QStringLiteral("交班"));
    shift_->setToolTip(QStringLiteral("清点钱箱，打印交班单"));
    settings_ = dialogButton(w_, QStringLiteral("sysz"), QStringLiteral("收银设置"));
    drawer_ = dialogButton(w_, QStringLiteral("kqx"), QStringLiteral("开钱箱-F3"));
    drawer_->setToolTip(QStringLiteral("不经销售打开钱箱（系统管理员，记入操作日志）"));
    Keys::functionKey(w_, drawer_, Qt::Key_F3);
    // These buttons never take focus, so clicking them leaves the cursor in the entry box the
    // cashier was typing in.
    for (QPushButton* b : {receipt_, shift_, drawer_, settings_}) b->setFocusPolicy(Qt::NoFocus);
    devices_ = new CounterDevices(options_, w_);
    row->addWidget(change_, 1);
    row->addWidget(receipt_);
    row->addWidget(shift_);
    row->addWidget(drawer_);
    row->addWidget(settings_);
    addRow(w_, row);

    // What is received is what the settle panel takes on F8.
    QLineEdit* paid = w_->box(w_->kind().paidField);
    // The paid box cannot be typed into on retail; the amount comes from the settle panel instead.
    paid->setReadOnly(true);
    paid->setToolTip(QStringLiteral("结单时在结算面板中收款"));
    // The text stays the same but showChange runs again, so the accessible description follows the
    // new amount due.
    connect(w_->box(w_->kind().dueField), &QLineEdit::textChanged, this, [this] { showChange(change_->text()); });
    showChange(QString());
    connect(receipt_, &QPushButton::clicked, this, &SlipExtras::printReceipt);
    connect(shift_, &QPushButton::clicked, this, &SlipExtras::openShift);
    connect(settings_, &QPushButton::clicked, this, &SlipExtras::openSettings);
    connect(drawer_, &QPushButton::clicked, this, &SlipExtras::openDrawer);
    // The total to pay on the customer display as the settle panel opens.
    connect(this, &SlipExtras::settling, devices_, &CounterDevices::settle);
    // Made after devices_, from the same options_; openSettings later hands each of them the
    // re-read settings.
    scale_ = new TillScale(w_, options_);
    customer_ = new CustomerSide(w_, options_);
    applyOptions();
}

void SlipExtras::buildMethod() {
    auto* row = new QHBoxLayout;
    method_ = new MethodBox(w_);
    reference_ = new QLineEdit(w_);
    reference_->setObjectName(QStringLiteral("ckh"));
    reference_->setToolTip(QStringLiteral("转账、刷卡的流水号（可不填）"));
    const bool purchase = w_->kind().kind == Slips::Kind::Purchase;
    // A purchase pays the supplier, so its label says 付款方式; wholesale receives money, so it says
    // 收款方式.
    row->addWidget(buddyLabel(purchase ? QStringLiteral("付款方式") : QStringLiteral("收款方式"), method_, w_));
    row->addWidget(method_);
    row->addWidget(buddyLabel(QStringLiteral("参考号"), reference_, w_));
    row->addWidget(reference_, 1);
    addRow(w_, row);
    // The paid amount's method follows it, by Enter and by Tab.
    QLineEdit* paid = w_->box(w_->kind().paidField);
    QLineEdit* bz = w_->box(QStringLiteral("bz"));
    Keys::enterMovesTo(paid, method_);
    Keys::enterMovesTo(method_, reference_);
    Keys::enterMovesTo(reference_, bz);
    QWidget::setTabOrder(paid, method_);
    QWidget::setTabOrder(method_, reference_);
    QWidget::setTabOrder(reference_, bz);
}

// shift_ exists only on retail, so the other kinds skip this.
void SlipExtras::applyOptions() {
    if (shift_) shift_->setVisible(options_.shifts);
}

void SlipExtras::buildLabels() {
    labels_ = dialogButton(w_, QStringLiteral("bq"), QStringLiteral("条码标签"));
    labels_->setToolTip(QStringLiteral("为本单商品打印条码标签（张数＝数量）"));
    labels_->setFocusPolicy(Qt::NoFocus);
    auto* v = static_cast<QVBoxLayout*>(w_->layout());
    // buildMethod has already inserted its row above the last item, so the last item is still the
    // command row, and the button joins it. If that item is not a horizontal layout, the button
    // goes on a line of its own at the bottom.
    if (auto* commands = qobject_cast<QHBoxLayout*>(v->itemAt(v->count() - 1)->layout())) commands->addWidget(labels_);
    else v->addWidget(labels_);
    connect(labels_, &QPushButton::clicked, this, &SlipExtras::printLabels);
}

void SlipExtras::showChange(const QString& text) {
    change_->setText(text);
    // A screen reader hears the amount, and what is due, as the cashier sees them.
    change_->setAccessibleName(text.isEmpty() ? QStringLiteral("找零") : text);
    change_->setAccessibleDescription(QStringLiteral("应收额：") + w_->box(w_->kind().dueField)->text());
}

// The method kinds only have the reference cleared for the new slip. The till also fills in the
// walk-in customer and the cashier.
void SlipExtras::slipStarted() {
    if (reference_) reference_->clear();
    if (!till()) return;
    QLineEdit* kh = w_->box(w_->kind().partnerField);
    // A partner already typed in is kept.
    if (kh->text().isEmpty()) kh->setText(Till::WalkIn);
    // This PC's cashier (开店向导), while the employee is still on the books.
    QLineEdit* jsr = w_->box(QStringLiteral("jsr"));
    try {
        if (jsr && jsr->text().isEmpty() && !options_.cashier.isEmpty()
            && Words::taken(QStringLiteral("yg"), QStringLiteral("xm"), options_.cashier))
            jsr->setText(options_.cashier);
    } catch (const Db::Error&) {
        // Left empty: 结单 asks for the handler.
    }
    // Selected, so the first thing typed replaces the walk-in name.
    kh->selectAll();
}

// Returns true when the scan was used up here, even if it was refused or failed, so the caller
// adds no line of its own. It returns false when the scan should become a new line. For example, a
// last line with quantity 2 and a matching scan with quantity 1 becomes one line with quantity 3
// at its old price. Till::addsToLast decides whether the scan matches.
bool SlipExtras::addedToLast(Decimal quantity) {
    if (!till() || !options_.addRepeatedScan) return false;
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
        // The cursor goes back to the changed row before refreshRow reads it again from the store.
        ds->setRecNo(last);
        ds->refreshRow(id);
    } catch (const DecimalOverflow& e) {
        Msg::info(QString::fromUtf8(e.what()), w_);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
    }
    return true;
}

// True when shifts are turned off or one is already open. Otherwise the opening dialog, TFbyj1,
// must be accepted. A failed database lookup counts as not started.
bool SlipExtras::shiftStarted() {
    if (!options_.shifts) return true;
    bool open = false;
    if (!Msg::attempt(w_, [&] { open = Shifts::current().has_value(); })) return false;
    if (open) return true;
    TFbyj1 dialog(w_);
    return Dialogs::exec(dialog) == QDialog::Accepted;
}

void SlipExtras::lineAdded(const Slips::Line& line) {
    // devices_ exists only on retail; the other kinds send nothing to a display.
    if (devices_) devices_->lineAdded(line.price);
}

bool SlipExtras::beforeCheckOut(Slips::Header& h) {
    if (!till()) {
        // With no till, the paid amount becomes one tender with the chosen method and reference.
        // If paid is zero, the header's tenders are left as they are.
        if (method_ && !h.paid.isZero()) h.tenders = {Slips::Tender{method_->method(), h.paid, reference_->text(), {}}};
        return true;
    }
    // Cleared first, so a refusal or a cancelled panel below leaves no outcome from an earlier try
    // for saved to pick up.
    pending_ = {};
    // A scale's label scanned where the customer goes is no name.
    QLineEdit* kh = w_->box(w_->kind().partnerField);
    bool label = false;
    if (!Msg::attempt(w_, [&] { label = Scale::isLabel(kh->text()); })) return false;
    if (label) {
        Msg::info(Scale::labelInWrongBox(w_->kind().partnerCaption, kh->text()), w_);
        kh->setFocus();
        kh->selectAll();
        return false;
    }
    if (!shiftStarted()) return false;
    if (options_.warnNegativeStock) {
        try {
            // The slip's lines are checked against stock by its number. The cashier can still go
            // on by answering yes to the question.
            const QList<Till::Short> going = Till::goodsGoingNegative(w_->kind(), w_->slipNumber());
            if (!going.isEmpty() && !Msg::ask(Till::negativeStockQuestion(going), w_)) return false;
        } catch (const DecimalOverflow& e) {
            Msg::info(QString::fromUtf8(e.what()), w_);
            return false;
        } catch (const Db::Error& e) {
            Msg::error(e.text(), w_);
            return false;
        }
    }
    const Decimal due = decOf(w_->box(w_->kind().dueField));
    // With nothing due, the slip is checked out without the panel, and pending_ stays empty.
    if (due.isZero()) return true;   // nothing to take
    QList<Methods::Method> methods;
    if (!Msg::attempt(w_, [&] { methods = Methods::all(); })) return false;
    if (methods.isEmpty()) {
        Msg::warn(QStringLiteral("没有可用的收款方式，请先在“收款方式设置”中添加！"), w_);
        return false;
    }
    Settle::Wallet wallet;
    if (!Msg::attempt(w_, [&] { wallet = Settle::walletOf(h.member); })) return false;
    customer_->settling(due);
    // The panel is kept between slips and only rebuilt when it cannot offer these methods for this
    // sign of amount. A negative amount due means money is paid back.
    if (panel_ && panel_->offers(methods, due.isNegative())) {
        panel_->start(due, wallet);
    } else {
        delete panel_;
        panel_ = new TFjs1(due, methods, w_, wallet);
        connect(panel_, &TFjs1::methodChosen, customer_, &CustomerSide::methodChosen);
    }
    emit settling(due);
    // The customer display is told the panel has closed whether it was accepted or not.
    const bool settledThere = Dialogs::exec(*panel_) == QDialog::Accepted;
    customer_->settleEnded();
    if (!settledThere) return false;
    pending_ = panel_->outcome();
    h.tenders = pending_.tenders;
    return true;
}

// labels_ exists only on purchase, so there every save, hung or checked out, becomes the slip
// printLabels falls back to.
void SlipExtras::saved(const QString& number, bool checkedOut) {
    if (labels_) lastNumber_ = number;
    if (!till() || !checkedOut) return;
    lastNumber_ = number;
    last_ = pending_;
    pending_ = {};
    lastTime_ = Clock::now().time();
    // The change is shown only when a tender had money handed over. A slip paid entirely by other
    // means clears the label.
    const bool cash = std::any_of(last_.tenders.begin(), last_.tenders.end(),
                                  [](const Slips::Tender& t) { return !t.handed.isZero(); });
    showChange(cash ? QStringLiteral("找零：") + last_.change.format00() : QString());
    emit settled(number, last_);
    customer_->checkedOut(last_.tendered, last_.change, last_.due.isNegative());
    const PcSettings::Till& o = options_;
    // Nothing to show or print it on: the receipt is not read back.
    if (!o.printAfterCheckOut && !devices_->anyDevice()) return;
    // The slip is saved: whatever the devices do now, it stays so.
    try {
        std::optional<Print::Receipt> r = Till::receiptOf(number);
        if (!r) return;
        // The time of the check-out on this PC is added to the receipt's time.
        r->time += lastTime_.toString(QStringLiteral(" hh:mm:ss"));
        // A device that took the receipt returns true. The number is marked printed only when
        // printing after check-out is on. When no device takes it, the system printer is used, and
        // only then if printing after check-out is on.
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
        // With no check-out yet in this window, the last retail slip in the store is used.
        const QString number = lastNumber_.isEmpty() ? Till::lastRetailSlip() : lastNumber_;
        std::optional<Print::Receipt> r = number.isEmpty() ? std::nullopt : Till::receiptOf(number);
        if (!r) {
            Msg::warn(Till::Text::NoReceipt, w_);
            return;
        }
        if (number == lastNumber_) r->time += lastTime_.toString(QStringLiteral(" hh:mm:ss"));
        // A slip of an earlier session may well have had its receipt.
        r->reprint = number != lastNumber_ || printed_.contains(number);
        const PcSettings::Till& o = options_;
        // A device that prints directly reprints it; otherwise a preview opens with the system
        // printer set.
        if (devices_->printsDirectly()) devices_->reprint(*r);
        else TFdyPreview1::open(Print::receiptDocument(*r, o.rollWidth), w_, o.receiptPrinter);
    } catch (const Db::Error& e) {
        Msg::error(e.text(), w_);
    }
}

void SlipExtras::openShift() {
    TFjb1 dialog(w_);
    // The dialog opens only when there is a shift to hand over.
    if (dialog.hasShift()) Dialogs::exec(dialog);
}

void SlipExtras::openSettings() {
    TFsysz1 dialog(w_);
    Dialogs::exec(dialog);
    // Re-read whether the dialog saved or was closed, and handed to every till part. Only retail
    // has this button, so devices_, scale_ and customer_ exist here.
    options_ = PcSettings::till();
    applyOptions();
    devices_->setSettings(options_);
    scale_->setSettings(options_);
    customer_->setSettings(options_);
}

void SlipExtras::slipChanged() {
    if (customer_) customer_->slipChanged();
}

void SlipExtras::openDrawer() {
    // The drawer is opened through a printer that prints directly, so without one the cashier is
    // only told so.
    if (!devices_->printsDirectly()) {
        Msg::warn(CounterDevices::drawerNeedsPrinter(), w_);
        return;
    }
    try {
        // An empty text means the opening is allowed. Any other text is the refusal shown. A
        // database error opens nothing.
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
    // With lines on screen the slip being entered is used; otherwise the last slip saved here. An
    // empty number leaves the list empty, and the warning below is shown.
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
    // Only 80 selects the second entry; any other stored width shows as 58 mm.
    width_->setCurrentIndex(t.rollWidth == 80 ? 1 : 0);
    form->addRow(buddyLabel(QStringLiteral("小票打印机"), printer_, this), printer_);
    form->addRow(buddyLabel(QStringLiteral("小票宽度"), width_, this), width_);
    // DeviceSettings reads the dialog's current choices through options() whenever it needs them.
    devices_ = new DeviceSettings(t, [this] { return options(); }, this);
    form->addRow(devices_);
    connect(devices_, &DeviceSettings::systemPrinterChosen, printer_, &QWidget::setEnabled);
    // The printer box is usable only while output goes to the system printer; DeviceSettings turns
    // it on and off as the choice changes.
    printer_->setEnabled(t.output == PcSettings::ReceiptOutput::System);
    // The customer's side in a column of its own: the dialog fits a 1366 × 768 screen.
    auto* customerSide = new QVBoxLayout;
    screen_ = new CustomerScreenSettings(t, this);
    customerSide->addWidget(screen_);
    scale_ = new ScaleSettings(t, this);
    customerSide->addWidget(scale_);
    customerSide->addStretch();
    auto addCheck = [&](const char* name, const char* caption, bool on) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), this);
        // options() finds each box again by this object name, so the names here and there must
        // match.
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        form->addRow(c);
    };
    addCheck("zddy", "结单后自动打印小票", t.printAfterCheckOut);
    addCheck("ljsl", "重复扫描上一行的商品时累加其数量", t.addRepeatedScan);
    addCheck("fkc", "结单使库存小于零时先提醒", t.warnNegativeStock);
    addCheck("qyjb", "启用交班（首笔销售时登记备用金）", t.shifts);
    pc_ = new QLabel(PcSettings::pcName(), this);
    pc_->setObjectName(QStringLiteral("dn"));
    pc_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(new QLabel(QStringLiteral("本机名称"), this), pc_);
    auto* v = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    columns->addLayout(customerSide, 1);
    v->addLayout(columns);
    QPushButton *save, *close;
    v->addLayout(buttonRow(this, {{&save, "bc", "保存"}, {&close, "gb", "关闭"}}));
    connect(save, &QPushButton::clicked, this, &TFsysz1::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close, save, check(QStringLiteral("qyjb")));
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
    t.shifts = check(QStringLiteral("qyjb"))->isChecked();
    return t;
}

void TFsysz1::save() {
    // The checks run in this order: the devices may refuse, the scale cannot, then the customer
    // screen may refuse. Any refusal leaves the dialog open with nothing written.
    PcSettings::Till t = options();
    if (const std::optional<QString> refused = devices_->fill(t)) {
        Msg::info(*refused, this);
        return;
    }
    scale_->fill(t);
    if (const std::optional<QString> refused = screen_->fill(t)) {
        Msg::info(*refused, this);
        return;
    }
    // A failed write names the settings file and keeps the dialog open; only a saved file closes
    // it as accepted.
    if (!PcSettings::setTill(t)) {
        Msg::warn(QStringLiteral("设置无法保存到文件：") + PcSettings::filePath(), this);
        return;
    }
    Msg::info(QStringLiteral("设置成功！"), this);
    accept();
}
