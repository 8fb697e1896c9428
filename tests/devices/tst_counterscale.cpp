// The counter scale (收银秤): the frames of each output read into readings, whole, cut between
// reads, and refused when they are no weight; the scale through a pseudo-terminal standing in
// for its serial port, answering, asked, silent or missing; its settings and test button; and
// a sale of weighed goods at the till as a cashier rings it up, the scale settling, refusing,
// or silent with typing allowed or not.
#include "data/pcsettings.h"
#include "data/session.h"
#include "print/devices/counterscale.h"
#include "data/devices/scaleframe.h"
#include "data/dataset.h"
#include "ui/devices/scalesettings.h"
#include "ui/devices/tillscale.h"
#include "domain/master/scale.h"
#include "ui/slips/slipwindow.h"
#include "ui/slips/tillwindow.h"
#include "support/testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using ScaleFrame::Protocol;
using ScaleFrame::Reading;

namespace {

constexpr int Patience = 6000;   // ms a QTRY waits: more than the scale's silence and the till's wait

// A reading in short: S stable, U unstable, O overload, Z under zero, X refused; the weight in
// kg; "n" when net. "S0.5", "U0.48n", "Z-0.02", "O", "X".
QString brief(const Reading& r) {
    static const char* letters[] = {"S", "U", "O", "Z", "X"};
    QString s = QLatin1String(letters[int(r.state)]);
    if (r.kg) s += r.kg->toString();
    if (r.net) s += u'n';
    return s;
}

// A Toledo frame: the status words, six figures of weight and of tare, CR and its checksum.
QByteArray toledo(char swa, char swb, char swc, const char* weight) {
    QByteArray f = QByteArray(1, 0x02) + swa + swb + swc + weight + "000000\r";
    return f + ScaleFrame::toledoChecksum(f);
}
// 0x2D: three decimals, ×1; 0x30: kg, gross, stable; 0x20: the unit of SWB.
QByteArray toledoKg(const char* weight, char swb = 0x30) { return toledo(0x2D, swb, 0x20, weight); }

// A pseudo-terminal pair standing in for the scale's serial port. It sends a frame every
// 100 ms (a continuous scale), or answers each "W" it is sent (a demand scale), or is silent.
class ScalePty : public QObject {
public:
    ScalePty() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(name);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(20);
    }
    ~ScalePty() override {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    void send(const QByteArray& frame) {
        frame_ = frame;
        answer_ = false;
    }
    void answer(const QByteArray& frame) {
        frame_ = frame;
        answer_ = true;
    }
    void quiet() { frame_.clear(); }
    void write(const QByteArray& b) { QCOMPARE(::write(master_, b.constData(), size_t(b.size())), ssize_t(b.size())); }
    QString path;
    QByteArray asked;   // what the program sent

private:
    void tick() {
        char buf[256];
        int ws = 0;
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) {
            asked.append(buf, n);
            ws += int(std::count(buf, buf + n, 'W'));
        }
        if (frame_.isEmpty()) return;
        if (answer_) {
            for (int i = 0; i < ws; ++i) write(frame_);
        } else if (++ticks_ % 5 == 0) {
            write(frame_);
        }
    }
    int master_ = -1, slave_ = -1;
    QTimer timer_;
    QByteArray frame_;
    bool answer_ = false;
    int ticks_ = 0;
};

void settings(const std::function<void(PcSettings::Till&)>& change) {
    PcSettings::Till t;
    change(t);
    QVERIFY(PcSettings::setTill(t));
}

// Apples by the 斤 and pork by the kilogram, both weighed; cola by the bottle.
void shelf() {
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, xjls, kcsl, kcjg, jz) values "
                 "('水果', 'PG', '苹果', '斤', ?, ?, ?, 1), ('肉类', 'ZR', '猪肉', '公斤', ?, ?, ?, 1), "
                 "('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?, 0)",
                 {R("6"), R("100"), R("3"), R("30"), R("50"), R("20"), R("3"), R("24"), R("2")});
}

// A code scanned and Enter: the focus goes to the quantity box.
void scan(SlipWindow& w, const QString& code) {
    QLineEdit* txm = w.box("txm");
    txm->setFocus();
    typeText(txm, code);
    pressKey(txm, Qt::Key_Return);
}

QString lines(SlipWindow& w) {
    QStringList out;
    Dataset* ds = w.lineDataset();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->textAt(r, "ppgg") + " " + ds->decAt(r, "sl").toString() + " " + ds->decAt(r, "je").format00();
    return out.join("; ");
}

} // namespace

class TestCounterScale : public QObject {
    Q_OBJECT
private slots:
    void init() { Session::set("系统管理员", true, true); }

    // Each output's frames, fed in the pieces given: what is a weight, and what never is.
    void frames_data() {
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QStringList>("readings");
        using L = QList<QByteArray>;
        const Protocol C = Protocol::Continuous, T = Protocol::Toledo, W = Protocol::Demand;
        QTest::newRow("continuous: stable kg") << C << L{"ST,GS,+000.500kg\r\n"} << QStringList{"S0.5"};
        QTest::newRow("continuous: unstable, then stable net")
            << C << L{"US,NT,+000.480kg\r\nST,NT,+001.250kg\r\n"} << QStringList{"U0.48n", "S1.25n"};
        QTest::newRow("continuous: grams, no gross field") << C << L{"ST,+00500.0  g\r\n"} << QStringList{"S0.5"};
        QTest::newRow("continuous: blanks in the figures, lone LF") << C << L{"ST,GS,+  12.345kg\n"} << QStringList{"S12.345"};
        QTest::newRow("continuous: negative") << C << L{"ST,GS,-000.020kg\r\n"} << QStringList{"Z-0.02"};
        QTest::newRow("continuous: overload") << C << L{"OL,GS,+9999.999kg\r\n"} << QStringList{"O"};
        QTest::newRow("continuous: pounds") << C << L{"ST,GS,+001.000lb\r\n"} << QStringList{"X"};
        QTest::newRow("continuous: garbage") << C << L{QByteArray("\xff\x00hello,,9\r\n", 12)} << QStringList{"X"};
        QTest::newRow("continuous: two points") << C << L{"ST,GS,+0.0.5kg\r\n"} << QStringList{"X"};
        QTest::newRow("continuous: torn across reads") << C << L{"ST,GS,+00", "0.500kg\r", "\nST,GS,+000.5", "10kg\r\n"}
                                                       << QStringList{"S0.5", "S0.51"};
        QTest::newRow("continuous: joined mid-frame") << C << L{"0.500kg\r\nST,GS,+000.510kg\r\n"} << QStringList{"X", "S0.51"};
        QTest::newRow("continuous: endless line, then a frame")
            << C << L{QByteArray(100, '7'), "\r\nST,GS,+000.500kg\r\n"} << QStringList{"X", "S0.5"};

        QTest::newRow("toledo: stable kg") << T << L{toledoKg("000500")} << QStringList{"S0.5"};
        QTest::newRow("toledo: in motion, then stable net")
            << T << L{toledoKg("000480", 0x38) + toledoKg("001250", 0x31)} << QStringList{"U0.48", "S1.25n"};
        QTest::newRow("toledo: grams") << T << L{toledo(0x2A, 0x30, 0x21, "000500")} << QStringList{"S0.5"};
        QTest::newRow("toledo: negative") << T << L{toledoKg("000020", 0x32)} << QStringList{"Z-0.02"};
        QTest::newRow("toledo: overload") << T << L{toledoKg("999999", 0x34)} << QStringList{"O"};
        QTest::newRow("toledo: pounds") << T << L{toledoKg("000500", 0x20)} << QStringList{"X"};
        QByteArray bad = toledoKg("000500");
        bad[17] = char(bad[17] ^ 0x01);
        QTest::newRow("toledo: bad checksum") << T << L{bad} << QStringList{"X"};
        QByteArray wrongFigure = toledoKg("000500");
        wrongFigure[7] = '6';   // a figure changed on the line: the checksum no longer fits
        QTest::newRow("toledo: a figure changed") << T << L{wrongFigure} << QStringList{"X"};
        const QByteArray f = toledoKg("000500");
        QTest::newRow("toledo: torn across reads") << T << L{f.first(7), f.sliced(7, 10), f.sliced(17)} << QStringList{"S0.5"};
        QTest::newRow("toledo: cut short by the next") << T << L{f.first(10) + f} << QStringList{"X", "S0.5"};
        QTest::newRow("toledo: garbage, then a frame") << T << L{"abc" + f} << QStringList{"X", "S0.5"};

        QTest::newRow("W: stable") << W << L{"\x02" "01.234\r"} << QStringList{"S1.234"};
        QTest::newRow("W: in motion, then stable") << W << L{"\x02?\x61\r", "\x02" "00.500\r"} << QStringList{"U", "S0.5"};
        QTest::newRow("W: over capacity") << W << L{"\x02?\x62\r"} << QStringList{"O"};
        QTest::newRow("W: under zero") << W << L{"\x02?\x64\r"} << QStringList{"Z"};
        QTest::newRow("W: not zeroed at power-on") << W << L{"\x02?\x68\r"} << QStringList{"Z"};
        QTest::newRow("W: garbage") << W << L{"\x02" "ab\r"} << QStringList{"X"};
        QTest::newRow("W: torn across reads") << W << L{"\x02" "00.", "500\r\n"} << QStringList{"S0.5"};
        QTest::newRow("W: cut short by the next") << W << L{"\x02" "01.", "\x02" "00.500\r"} << QStringList{"X", "S0.5"};
    }
    void frames() {
        QFETCH(Protocol, protocol);
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QStringList, readings);
        ScaleFrame::Parser p(protocol);
        QStringList got;
        for (const QByteArray& b : reads)
            for (const Reading& r : p.feed(b)) got << brief(r);
        QCOMPARE(got, readings);
    }

    // The weight in the goods' unit, as a label scale's: kg, 斤 twice, 两 twenty times, 克 a
    // thousand times, three decimals.
    void quantity_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("kg") << "公斤" << "0.535";
        QTest::newRow("斤") << "斤" << "1.07";
        QTest::newRow("两") << "两" << "10.7";
        QTest::newRow("克") << "克" << "535";
    }
    void quantity() {
        QFETCH(QString, unit);
        QFETCH(QString, quantity);
        Reading r = ScaleFrame::Parser(Protocol::Continuous).feed("ST,GS,+000.535kg\r\n").value(0);
        QCOMPARE(r.quantity(Scale::unitsPerKg(unit)).toString(), quantity);
    }

    // The scale through a pseudo-terminal: a continuous scale's readings as they come, a demand
    // scale asked with "W"; then silent, and said so.
    void device_data() {
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("continuous") << Protocol::Continuous << QByteArray("ST,GS,+000.500kg\r\n");
        QTest::newRow("toledo") << Protocol::Toledo << toledoKg("000500");
        QTest::newRow("W") << Protocol::Demand << QByteArray("\x02" "00.500\r");
    }
    void device() {
        QFETCH(Protocol, protocol);
        QFETCH(QByteArray, frame);
        ScalePty pty;
        QVERIFY(!pty.path.isEmpty());
        if (protocol == Protocol::Demand) pty.answer(frame);
        else pty.send(frame);
        CounterScale scale;
        scale.start({pty.path, 9600, protocol});
        QTRY_VERIFY_WITH_TIMEOUT(scale.reading().has_value(), Patience);
        QCOMPARE(brief(*scale.reading()), QString("S0.5"));
        QCOMPARE(scale.state(), CounterScale::State::Live);
        if (protocol == Protocol::Demand) QVERIFY(pty.asked.startsWith("W"));
        else QCOMPARE(pty.asked, QByteArray());
        pty.quiet();
        QTRY_COMPARE_WITH_TIMEOUT(scale.state(), CounterScale::State::Silent, Patience);
        QVERIFY(!scale.reading());
        QCOMPARE(scale.problem(), CounterScale::silentText());
        // Back again: live without being started anew.
        if (protocol == Protocol::Demand) pty.answer(frame);
        else pty.send(frame);
        QTRY_COMPARE_WITH_TIMEOUT(scale.state(), CounterScale::State::Live, Patience);
    }

    // A port that is not there, and a scale that sends what no output has: no weight, and why.
    void deviceFails() {
        CounterScale missing;
        missing.start({QDir::temp().filePath("kxr-no-such-tty"), 9600, Protocol::Continuous});
        QCOMPARE(missing.state(), CounterScale::State::Failed);
        QCOMPARE(missing.problem(), "收银秤的串口 " + QDir::temp().filePath("kxr-no-such-tty") + " 不存在！");

        ScalePty pty;
        pty.send("ST,GS,+000.500kg\r\n");   // a continuous scale read as Toledo
        CounterScale wrong;
        wrong.start({pty.path, 9600, Protocol::Toledo});
        QTRY_COMPARE_WITH_TIMEOUT(wrong.state(), CounterScale::State::Silent, Patience);
        QVERIFY2(wrong.problem().startsWith("收银秤发来的数据无法识别"), qPrintable(wrong.problem()));
    }

    // 收银设置: the scale's boxes, its test button with the boxes as they stand, and 保存.
    void settingsDialog() {
        TestDb db;
        MsgScript msgs;
        ScalePty pty;
        pty.send("ST,NT,+001.250kg\r\n");
        TFsysz1 d;
        ScaleSettings* s = d.scale();
        QVERIFY(s);
        s->testButton()->click();
        QCOMPARE(msgs.last(), QString("请先选择收银秤所接的串口！"));
        s->portBox()->setEditText(pty.path);
        s->baudBox()->setCurrentText("2400");
        s->testButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.last(), QString("收银秤当前重量：1.250kg 稳定"), Patience);
        QVERIFY(s->testButton()->isEnabled());
        pty.quiet();
        s->testButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.last(), CounterScale::silentText(), Patience);

        s->protocolBox()->setCurrentIndex(s->protocolBox()->findData(int(Protocol::Demand)));
        s->manualBox()->setChecked(true);
        d.save();
        QCOMPARE(msgs.last(), QString("设置成功！"));
        const PcSettings::Till t = PcSettings::till();
        QCOMPARE(t.scalePort, pty.path);
        QCOMPARE(t.scaleBaud, 2400);
        QCOMPARE(t.scaleProtocol, Protocol::Demand);
        QVERIFY(t.manualWeight);
    }

    // The test button while the till holds the scale's port: the till lends it, and has it back.
    void testWhileSelling() {
        TestDb db;
        MsgScript msgs;
        ScalePty pty;
        pty.send("ST,GS,+000.500kg\r\n");
        settings([&](PcSettings::Till& t) { t.scalePort = pty.path; });
        auto w = openSlipWindow<TFtjxsd1>();
        CounterScale* till = w->extras()->scale()->scale();
        QTRY_COMPARE_WITH_TIMEOUT(till->state(), CounterScale::State::Live, Patience);
        {
            TFsysz1 d(w.get());
            d.scale()->testButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(msgs.last(), QString("收银秤当前重量：0.500kg 稳定"), Patience);
        }
        QTRY_COMPARE_WITH_TIMEOUT(till->state(), CounterScale::State::Live, Patience);
        QCOMPARE(msgs.texts().size(), 1);
    }

    // Weighed goods at the till: the weight shows beside the quantity; Enter while it settles
    // waits, and the stable weight becomes the line's quantity in the goods' unit.
    void weighedSale_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("key");   // what adds the line: Enter in 数量, or F10
        QTest::addColumn<QString>("line");
        QTest::newRow("by the 斤") << "PG" << int(Qt::Key_Return) << "苹果 1.07 6.42";
        QTest::newRow("by the kg") << "ZR" << int(Qt::Key_Return) << "猪肉 0.535 16.05";
        QTest::newRow("by the kg, F10") << "ZR" << int(Qt::Key_F10) << "猪肉 0.535 16.05";
    }
    void weighedSale() {
        QFETCH(QString, code);
        QFETCH(int, key);
        QFETCH(QString, line);
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        ScalePty pty;
        pty.send("US,GS,+000.480kg\r\n");
        settings([&](PcSettings::Till& t) { t.scalePort = pty.path; });
        auto w = openSlipWindow<TFtjxsd1>();
        auto* cz = w->findChild<QLabel*>("cz");
        QVERIFY(cz);
        QTRY_COMPARE_WITH_TIMEOUT(cz->text(), QString("秤：0.480kg 不稳定"), Patience);
        scan(*w, code);
        QCOMPARE(QApplication::focusWidget(), w->box("sl"));
        pressKey(w->box("sl"), key);
        QCOMPARE(w->lineDataset()->recordCount(), 0);   // waiting for the scale to settle
        pty.send("ST,GS,+000.535kg\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(lines(*w), line, Patience);
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(QApplication::focusWidget(), w->box("txm"));

        // Goods not weighed keep the quantity typed, whatever the scale says.
        scanLine(*w, "KKKL", "2");
        QCOMPARE(lines(*w), line + "; 可口可乐 2 6.00");
        QCOMPARE(msgs.texts(), QStringList());
    }

    // A weight that is no sale: Enter waits, then says why, and adds nothing.
    void refused_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        QTest::newRow("unstable") << QByteArray("US,GS,+000.480kg\r\n") << TillScale::notStable();
        QTest::newRow("nothing on it") << QByteArray("ST,GS,+000.000kg\r\n") << TillScale::nothingOn();
        QTest::newRow("below zero") << QByteArray("ST,GS,-000.020kg\r\n") << QString("秤显示负数，请将秤清零后再称！");
        QTest::newRow("overload") << QByteArray("OL,GS,+9999.999kg\r\n") << QString("秤已超载，请取下部分商品！");
    }
    void refused() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        ScalePty pty;
        pty.send(frame);
        settings([&](PcSettings::Till& t) {
            t.scalePort = pty.path;
            t.manualWeight = true;
        });
        auto w = openSlipWindow<TFtjxsd1>();
        QTRY_COMPARE_WITH_TIMEOUT(w->extras()->scale()->scale()->state(), CounterScale::State::Live, Patience);
        scan(*w, "PG");
        typeText(w->box("sl"), "3");   // typed over: a scale that answers is not overruled
        pressKey(w->box("sl"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(msgs.texts(), QStringList{message}, Patience);
        QCOMPARE(w->lineDataset()->recordCount(), 0);
        QCOMPARE(QApplication::focusWidget(), w->box("sl"));
    }

    // A scale that does not answer is said within seconds; the cashier then types the weight
    // when this PC allows it, and is refused when it does not.
    void silent_data() {
        QTest::addColumn<bool>("manual");
        QTest::newRow("typing allowed") << true;
        QTest::newRow("typing refused") << false;
    }
    void silent() {
        QFETCH(bool, manual);
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        ScalePty pty;
        pty.send("ST,GS,+000.500kg\r\n");
        settings([&](PcSettings::Till& t) {
            t.scalePort = pty.path;
            t.manualWeight = manual;
        });
        auto w = openSlipWindow<TFtjxsd1>();
        QTRY_COMPARE_WITH_TIMEOUT(w->extras()->scale()->scale()->state(), CounterScale::State::Live, Patience);
        scan(*w, "PG");
        pty.quiet();   // the cable pulled while the apples are on the scale
        QTRY_COMPARE_WITH_TIMEOUT(msgs.texts(), QStringList{CounterScale::silentText()}, Patience);
        QCOMPARE(w->findChild<QLabel*>("cz")->text(), QString("秤：无响应"));
        QCOMPARE(QApplication::focusWidget(), w->box("sl"));
        typeText(w->box("sl"), "1.5");
        pressKey(w->box("sl"), Qt::Key_Return);
        if (manual) {
            QCOMPARE(lines(*w), QString("苹果 1.5 9.00"));
            QCOMPARE(msgs.texts().size(), 1);
        } else {
            QCOMPARE(lines(*w), QString());
            QCOMPARE(msgs.texts(), (QStringList{CounterScale::silentText(), TillScale::noManual()}));
        }
        // Goods not weighed sell on either way.
        w->box("txm")->clear();
        scanLine(*w, "KKKL", "1");
        QVERIFY(lines(*w).endsWith("可口可乐 1 3.00"));
    }

    // KXR_SCREENSHOTS=<folder> writes till-scale.png (收银设置's scale group) there.
    void screenshot() {
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README picture");
        TestDb db;
        settings([](PcSettings::Till& t) {
            t.scalePort = "/dev/ttyUSB1";
            t.scaleBaud = 9600;
            t.scaleProtocol = Protocol::Continuous;
            t.manualWeight = true;
        });
        TFsysz1 d;
        d.show();
        QApplication::processEvents();
        QDir().mkpath(folder);
        QVERIFY(d.scale()->grab().save(folder + "/till-scale.png"));
    }
};

QTEST_MAIN(TestCounterScale)
#include "tst_counterscale.moc"
