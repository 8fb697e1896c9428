/*
 * Builds the counter scale group of this PC's till settings from a PcSettings::Till, writes the
 * boxes back into one through fill, and reads the scale once with the values as they stand. The
 * test uses a CounterScale of its own. When another CounterScale already holds the chosen port,
 * that one is stopped and remembered in lent_ and lentSettings_. giveBack restarts it when the
 * test ends in tested, or when the group is destroyed.
 */
#include "ui/devices/scalesettings.h"
#include "print/devices/counterscale.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSerialPortInfo>

namespace {

using ScaleFrame::Protocol;

} // namespace

ScaleSettings::ScaleSettings(const PcSettings::Till& t, QWidget* parent)
    : QGroupBox(QStringLiteral("收银秤（计重商品在收银时称重）"), parent) {
    setObjectName(QStringLiteral("syc"));
    auto* g = new QGridLayout(this);
    port_ = new QComboBox(this);
    port_->setObjectName(QStringLiteral("cck"));
    port_->setEditable(true);
    // Item 0 carries empty data, so an empty saved scalePort is found at index 0, and fill reads
    // that item back as no port.
    port_->addItem(QStringLiteral("不使用"), QString());
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts()) port_->addItem(p.systemLocation(), p.systemLocation());
    // A saved port that is not attached right now is still offered, so opening and saving the
    // settings does not lose it.
    if (!t.scalePort.isEmpty() && port_->findData(t.scalePort) < 0) port_->addItem(t.scalePort, t.scalePort);
    // findData returns -1 when nothing matches; std::max turns that into index 0, the no-port
    // item. The speed and protocol boxes do the same: a saved speed of 38400 is not listed, so
    // 1200 is shown.
    port_->setCurrentIndex(std::max(0, port_->findData(t.scalePort)));
    baud_ = new QComboBox(this);
    baud_->setObjectName(QStringLiteral("csl"));
    for (int b : {1200, 2400, 4800, 9600, 19200}) baud_->addItem(QString::number(b), b);
    baud_->setCurrentIndex(std::max(0, baud_->findData(t.scaleBaud)));
    protocol_ = new QComboBox(this);
    protocol_->setObjectName(QStringLiteral("cxy"));
    // The protocol is stored as its int value, and fill casts it back to Protocol.
    for (Protocol p : {Protocol::Continuous, Protocol::Toledo, Protocol::Demand}) protocol_->addItem(ScaleFrame::caption(p), int(p));
    protocol_->setCurrentIndex(std::max(0, protocol_->findData(int(t.scaleProtocol))));
    manual_ = new QCheckBox(QStringLiteral("允许手工录入重量（收银秤没有响应时）"), this);
    manual_->setObjectName(QStringLiteral("yxsglrzl"));
    manual_->setChecked(t.manualWeight);
    test_ = dialogButton(this, QStringLiteral("cssyc"), QStringLiteral("测试收银秤"));
    // Keeps the button from acting as a default button, so Enter in the boxes does not start a
    // test.
    test_->setAutoDefault(false);
    g->addWidget(buddyLabel(QStringLiteral("串口"), port_, this), 0, 0);
    g->addWidget(port_, 0, 1);
    g->addWidget(buddyLabel(QStringLiteral("速率"), baud_, this), 0, 2);
    g->addWidget(baud_, 0, 3);
    g->addWidget(test_, 0, 4);
    g->addWidget(buddyLabel(QStringLiteral("通讯协议"), protocol_, this), 1, 0);
    g->addWidget(protocol_, 1, 1, 1, 3);
    g->addWidget(manual_, 2, 0, 1, 5);
    g->setColumnStretch(1, 1);
    connect(test_, &QPushButton::clicked, this, &ScaleSettings::test);
}

ScaleSettings::~ScaleSettings() { giveBack(); }

void ScaleSettings::giveBack() {
    // The tester is stopped first so the port is free before the lent scale reopens it. lent_ is a
    // QPointer, so a till scale destroyed in the meantime is not restarted. Clearing it makes a
    // second call, such as the destructor after tested, leave the till alone.
    if (tester_) tester_->stop();
    if (lent_) lent_->start(lentSettings_);
    lent_ = nullptr;
}

void ScaleSettings::fill(PcSettings::Till& t) const {
    const QString typed = port_->currentText().trimmed();
    // The port box is editable. Only index 0 with its own text unchanged means no port; any other
    // text, trimmed, is taken as the port name.
    t.scalePort = port_->currentIndex() == 0 && typed == port_->itemText(0) ? QString() : typed;
    t.scaleBaud = baud_->currentData().toInt();
    t.scaleProtocol = Protocol(protocol_->currentData().toInt());
    t.manualWeight = manual_->isChecked();
}

void ScaleSettings::test() {
    PcSettings::Till t;
    fill(t);
    if (t.scalePort.isEmpty()) {
        Msg::info(QStringLiteral("请先选择收银秤所接的串口！"), this);
        return;
    }
    // One tester is made and reused for every later test; its changed signal drives tested.
    if (!tester_) {
        tester_ = new CounterScale(this);
        connect(tester_, &CounterScale::changed, this, &ScaleSettings::tested);
    }
    tester_->stop();
    // The till opened from has the port: it lends it for the test.
    if (CounterScale* till = CounterScale::holding(t.scalePort); till && till != tester_) {
        lent_ = till;
        // The settings are read before stop, so giveBack restarts the till's scale as it ran.
        lentSettings_ = till->settings();
        till->stop();
    }
    // Stays disabled until tested has an outcome, which rules out overlapping tests.
    test_->setEnabled(false);
    tester_->start({t.scalePort, t.scaleBaud, t.scaleProtocol});
}

// The first reading, or why there is none, ends the test.
void ScaleSettings::tested() {
    const CounterScale::State s = tester_->state();
    // Off and Starting are not an outcome yet; a later changed signal comes back here.
    if (s == CounterScale::State::Off || s == CounterScale::State::Starting) return;
    // The reading and the problem are read before giveBack stops the tester.
    const std::optional<ScaleFrame::Reading> r = tester_->reading();
    const QString problem = tester_->problem();
    giveBack();
    test_->setEnabled(true);
    // A reading shows the weight; without one, the tester's problem text is the warning.
    if (r) Msg::info(QStringLiteral("收银秤当前重量：") + ScaleFrame::shown(*r), this);
    else Msg::warn(problem, this);
}
