// The counter's devices: the receipt as ESC/POS bytes to a network printer (a listener on
// 127.0.0.1) and to a device file, with the cut and, for cash, the drawer's pulse; printers
// that fail, each with its message in time while the slip stays saved; the pole display's
// bytes through a pseudo-terminal in the order of a sale; the test buttons of 收银设置 and the
// administrator's drawer key.
#include "domain/admin/journal.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "ui/devices/counterdevices.h"
#include "ui/devices/devicesettings.h"
#include "print/devices/escpos.h"
#include "print/devices/poledisplay.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipwindow.h"
#include "ui/slips/tillwindow.h"
#include "support/testkit.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int Patience = 15000;   // ms a QTRY waits: more than any device's time limit

void shelf() {
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjls, kcsl, kcjg, kcje) values "
                 "('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?, ?, ?), "
                 "('饮料', '6901234567892', '雪碧柠檬味汽水大瓶装2升家庭分享装', '瓶', ?, ?, ?, ?, ?)",
                 {R("2.1"), R("3"), R("10"), R("2"), R("20"), R("1.8"), R("2.8"), R("4"), R("1.5"), R("6")});
}

// How a sale is settled: 20 in cash handed over, all of it by WeChat, or 5 by WeChat and 10 in cash.
enum class Paid { Cash, WeChat, Split };

// A sale of 3 可口可乐 and 1 雪碧 (11.80), settled in the panel.
void sell(SlipWindow& w, Paid paid = Paid::Cash) {
    QApplication::setActiveWindow(&w);   // again after the last sale's panel
    scanLine(w, "KKKL", "3");
    scanLine(w, "6901234567892", "1");
    DialogScript dialogs;
    dialogs.on<TFjs1>([paid](TFjs1& p) {
        p.amountBox("现金")->setText(paid == Paid::Cash ? "20" : paid == Paid::Split ? "10" : "0");
        if (paid != Paid::Cash) {
            p.amountBox("微信")->setText(paid == Paid::Split ? "5" : "11.80");
            p.referenceBox("微信")->setText("4200001234567890");
        }
        p.confirm();
    });
    w.button("BB4")->click();
}

// A receipt printer on the network: takes what it is sent and answers the status query
// ("online"), or accepts the connection and never reads nor answers.
class FakePrinter : public QObject {
public:
    explicit FakePrinter(bool answers) : answers_(answers) {
        QVERIFY(server_.listen(QHostAddress::LocalHost, 0));
        if (!answers_) return;   // the connection waits in the queue, unread
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    received += s->readAll();
                    if (received.endsWith(EscPos::statusQuery())) s->write("\x12");
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QByteArray received;

private:
    bool answers_;
    QTcpServer server_;
};

// A free port where nothing listens.
quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

// What a roll printer makes of the bytes: its lines of text (GB18030), those printed in double
// size, and the commands in order. Anything it does not know is a fault of the bytes.
struct Printed {
    QStringList lines, big;
    QStringList commands;
    QString fault;
};
Printed decode(const QByteArray& b) {
    Printed p;
    QByteArray line;
    bool big = false;
    for (qsizetype i = 0; i < b.size();) {
        const char c = b[i];
        auto need = [&](int n) { return i + n <= b.size(); };
        if (c == 0x0A) {
            QStringDecoder d("GB18030");
            const QString text = d.decode(line);
            if (d.hasError()) p.fault = "not GB18030: " + line.toHex();
            p.lines << text;
            if (big) p.big << text;
            line.clear();
            ++i;
        } else if (c == 0x1B && need(2) && b[i + 1] == '@') {
            p.commands << "ESC @";
            i += 2;
        } else if (c == 0x1C && need(2) && b[i + 1] == '&') {
            p.commands << "FS &";
            i += 2;
        } else if (c == 0x1B && need(5) && b[i + 1] == 'p') {
            p.commands << QString("ESC p %1 %2 %3").arg(int(b[i + 2])).arg(int(uchar(b[i + 3]))).arg(int(uchar(b[i + 4])));
            i += 5;
        } else if (c == 0x1B && need(3) && b[i + 1] == 'a') {
            i += 3;
        } else if (c == 0x1D && need(3) && b[i + 1] == '!') {
            big = b[i + 2] == 0x11;
            i += 3;
        } else if (c == 0x1D && need(4) && b[i + 1] == 'V') {
            p.commands << QString("GS V %1").arg(int(b[i + 2]));
            i += 4;
        } else if (c == 0x10 && need(3) && b[i + 1] == 0x04) {
            p.commands << "DLE EOT";
            i += 3;
        } else if (uchar(c) < 0x20) {
            p.fault = QString("unknown control 0x%1 at %2").arg(int(uchar(c)), 2, 16, QChar('0')).arg(i);
            return p;
        } else {
            line += c;
            ++i;
        }
    }
    if (!line.isEmpty()) p.fault = "text after the last line feed";
    return p;
}

// Cells on the roll, as the printer counts them: ASCII one, anything else two.
int printerCells(const QString& s) {
    int n = 0;
    for (char32_t c : s.toUcs4()) n += c < 0x80 ? 1 : 2;
    return n;
}

void settings(const std::function<void(PcSettings::Till&)>& change) {
    PcSettings::Till t;
    t.printAfterCheckOut = true;
    change(t);
    QVERIFY(PcSettings::setTill(t));
}

// A pseudo-terminal pair standing in for the display's serial port.
struct Pty {
    int master = -1, slave = -1;
    QString path;
    Pty() {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    QByteArray got;
    const QByteArray& read() {
        char buf[256];
        for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) got.append(buf, n);
        return got;
    }
};

} // namespace

class TestDevices : public QObject {
    Q_OBJECT
private slots:
    void init() { Session::set("系统管理员", true, true); }

    // The receipt over the network in GB18030: the slip's texts within 32 or 48 columns
    // (Chinese counted double), each tender, the totals that stand out in double size, the cut,
    // the status query, and the drawer's pulse first when cash was among the tenders.
    void networkReceipt_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cash");
        QTest::newRow("58 mm, cash") << 58 << true;
        QTest::newRow("80 mm, cash") << 80 << true;
        QTest::newRow("58 mm, WeChat") << 58 << false;
    }
    void networkReceipt() {
        QFETCH(int, width);
        QFETCH(bool, cash);
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        FakePrinter printer(true);
        settings([&](PcSettings::Till& t) {
            t.output = PcSettings::ReceiptOutput::Network;
            t.printerHost = "127.0.0.1";
            t.printerPort = printer.port();
            t.rollWidth = width;
            t.cashDrawer = true;
        });
        auto w = openSlipWindow<TFtjxsd1>();
        sell(*w, cash ? Paid::Cash : Paid::WeChat);
        QCOMPARE(TestDb::count("xsglz"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(printer.received.endsWith(EscPos::statusQuery()), Patience);
        QTRY_VERIFY(!w->extras()->devices()->findChild<DeviceLink*>()->busy());
        QCOMPARE(msgs.texts(), QStringList());

        const Printed p = decode(printer.received);
        QCOMPARE(p.fault, QString());
        QStringList expected{"ESC @", "FS &"};
        if (cash) expected << "ESC p 0 25 250";
        expected << "GS V 66" << "DLE EOT";
        QCOMPARE(p.commands, expected);
        const int cols = width == 80 ? 48 : 32;
        for (const QString& l : p.lines)
            QVERIFY2(printerCells(l) <= (p.big.contains(l) ? cols / 2 : cols), qPrintable(l));
        QVERIFY(p.lines.contains("单号：XSD20240315001"));
        QVERIFY(p.lines.contains("操作员：系统管理员"));
        QVERIFY(p.lines.contains(QString(cols, '-')));
        QVERIFY(p.big.contains("应收额：" + QString(cols / 2 - 8 - 5, ' ') + "11.80"));
        QVERIFY(p.lines.contains("总金额：" + QString(cols - 8 - 5, ' ') + "11.80"));
        QVERIFY(p.lines.contains("实收额：" + QString(cols - 8 - 5, ' ') + "11.80"));
        if (cash) {
            QVERIFY(p.lines.contains("  现金" + QString(cols - 6 - 5, ' ') + "11.80"));
            QVERIFY(p.lines.contains("收现：" + QString(cols - 6 - 5, ' ') + "20.00"));
            QVERIFY(p.big.contains("找零：" + QString(cols / 2 - 6 - 4, ' ') + "8.20"));
        } else {
            QVERIFY2(p.lines.contains("  微信（尾号7890）" + QString(cols - 18 - 5, ' ') + "11.80"), qPrintable(p.lines.join('\n')));
            QVERIFY(!p.lines.join('\n').contains("收现"));
        }
        // The goods' lines: on 80 mm the figures beside the name, on 58 mm under it.
        const QString figures = width == 80 ? QString("可口可乐") + QString(22 - 8, ' ') + "       3     3.00     9.00"
                                            : QString("       3       3.00         9.00");
        QVERIFY2(p.lines.contains(figures), qPrintable(p.lines.join('\n')));
        // A long name goes on over the next lines.
        const QStringList tail = width == 80 ? QStringList{"升家庭分享装"} : QStringList{"雪碧柠檬味汽水大瓶装2升家庭分享", "装"};
        for (const QString& t : tail) QVERIFY2(p.lines.contains(t), qPrintable(p.lines.join('\n')));
        QVERIFY(p.lines.contains("谢谢惠顾，欢迎再次光临！"));
    }

    // A device file takes the same bytes (here a file that stands in for /dev/usb/lp0).
    void deviceFileReceipt() {
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        QTemporaryDir dir;
        const QString path = dir.filePath("lp0");
        QFile(path).open(QIODevice::WriteOnly);
        settings([&](PcSettings::Till& t) {
            t.output = PcSettings::ReceiptOutput::DeviceFile;
            t.deviceFile = path;
            t.cashDrawer = true;
        });
        auto w = openSlipWindow<TFtjxsd1>();
        sell(*w);
        QFile f(path);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0 && !w->extras()->devices()->findChild<DeviceLink*>()->busy(),
                                 Patience);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Printed p = decode(f.readAll());
        QCOMPARE(p.fault, QString());
        QCOMPARE(p.commands, (QStringList{"ESC @", "FS &", "ESC p 0 25 250", "GS V 66"}));
        QVERIFY(p.lines.contains("单号：XSD20240315001"));
        QCOMPARE(msgs.texts(), QStringList());
    }

    // A printer that is missing, not a device, refuses, or accepts and never reads: its message
    // comes in time, once while it keeps failing, and the slips stay saved.
    void printerFails_data() {
        QTest::addColumn<int>("kind");   // 0 missing file, 1 a folder, 2 refused, 3 never reads
        QTest::newRow("device file that does not exist") << 0;
        QTest::newRow("device path that is a folder") << 1;
        QTest::newRow("nobody listening") << 2;
        QTest::newRow("accepts and never reads") << 3;
    }
    void printerFails() {
        QFETCH(int, kind);
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        QTemporaryDir dir;
        FakePrinter silent(false);
        const quint16 closed = closedPort();
        QString expected;
        settings([&](PcSettings::Till& t) {
            t.output = kind < 2 ? PcSettings::ReceiptOutput::DeviceFile : PcSettings::ReceiptOutput::Network;
            t.deviceFile = kind == 0 ? dir.filePath("usb/lp9") : dir.path();
            t.printerHost = "127.0.0.1";
            t.printerPort = kind == 2 ? closed : silent.port();
        });
        switch (kind) {
        case 0: expected = "小票打印机的设备文件 " + dir.filePath("usb/lp9") + " 不存在！"; break;
        case 1: expected = "小票打印机的设备文件 " + dir.path() + " 打不开："; break;
        case 2: expected = QString("小票打印机（127.0.0.1:%1）拒绝连接，请检查地址和端口！").arg(closed); break;
        case 3: expected = QString("小票打印机（127.0.0.1:%1）没有响应，请检查它是否开机、缺纸或脱机！").arg(silent.port()); break;
        }
        auto w = openSlipWindow<TFtjxsd1>();
        sell(*w);
        QCOMPARE(TestDb::count("xsglz"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(msgs.texts().size(), 1, Patience);
        QVERIFY2(msgs.texts()[0].startsWith(expected), qPrintable(msgs.texts()[0]));
        QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
        // The next sale fails alike without saying it again.
        sell(*w);
        QCOMPARE(TestDb::count("xsglz"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!w->extras()->devices()->findChild<DeviceLink*>()->busy(), Patience);
        QCOMPARE(msgs.texts().size(), 1);
    }

    // The pole display, through a pseudo-terminal: each line's price as it is added, the total
    // as the settle panel opens, then what was handed over by every method and the change.
    void poleDisplay() {
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        settings([&](PcSettings::Till& t) {
            t.printAfterCheckOut = false;
            t.displayPort = pty.path;
            t.displayBaud = 9600;
        });
        auto w = openSlipWindow<TFtjxsd1>();
        sell(*w, Paid::Split);
        QTRY_COMPARE_WITH_TIMEOUT(pty.read(),
                                  QByteArray("\x1bs1\x1bQA3.00\r"      // 可口可乐: the line's price
                                             "\x1bs1\x1bQA2.80\r"      // 雪碧
                                             "\x1bs2\x1bQA11.80\r"     // the total to pay
                                             "\x1bs3\x1bQA15.00\r"     // 5 by WeChat and 10 in cash
                                             "\x1bs4\x1bQA3.20\r"),    // the change, from the cash
                                  Patience);
        QCOMPARE(msgs.texts(), QStringList());
    }

    // A display port that another program holds: said once, and the sale goes on.
    void busyDisplay() {
        TestDb db(QDate(2024, 3, 15));
        MsgScript msgs;
        shelf();
        Pty pty;
        QSerialPort other(pty.path);
        QVERIFY(other.open(QIODevice::WriteOnly));
        settings([&](PcSettings::Till& t) {
            t.printAfterCheckOut = false;
            t.displayPort = pty.path;
        });
        auto w = openSlipWindow<TFtjxsd1>();
        sell(*w);
        QCOMPARE(TestDb::count("xsglz"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->extras()->devices()->findChildren<DeviceLink*>().last()->busy(), Patience);
        QCOMPARE(msgs.texts(), QStringList{"客显的串口 " + pty.path + " 被其他程序占用，或没有使用权限！"});
    }

    // The number on the display: eight digits at most, the last ones kept.
    void displayNumbers_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("price") << "3" << QByteArray("\x1bs1\x1bQA3.00\r");
        QTest::newRow("refund") << "-12.5" << QByteArray("\x1bs1\x1bQA-12.50\r");
        QTest::newRow("nine digits") << "1234567.5" << QByteArray("\x1bs1\x1bQA234567.50\r");
    }
    void displayNumbers() {
        QFETCH(QString, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(PoleDisplay::show(PoleDisplay::Lamp::Price, *Decimal::parse(value)), bytes);
    }

    // 收银设置: each device's test button tries the boxes as they stand, unsaved; 保存 keeps them.
    void settingsDialog() {
        TestDb db;
        MsgScript msgs;
        QTemporaryDir dir;
        const QString path = dir.filePath("lp0");
        QFile(path).open(QIODevice::WriteOnly);
        Pty pty;
        TFsysz1 d;
        DeviceSettings* s = d.devices();
        // The drawer hangs on a printer driven directly.
        s->testButton("csqx")->click();
        QCOMPARE(msgs.last(), CounterDevices::drawerNeedsPrinter());
        QVERIFY(!s->drawerBox()->isEnabled());

        s->outputBox()->setCurrentIndex(1);
        QVERIFY(s->drawerBox()->isEnabled() && !d.printerBox()->isEnabled());
        s->deviceBox()->setText(path);
        s->testButton("cszp")->click();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.last(), QString("小票打印机已收到测试小票！"), Patience);
        s->testButton("csqx")->click();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.last(), QString("已向钱箱发出弹开指令！"), Patience);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Printed p = decode(f.readAll());
        QCOMPARE(p.fault, QString());
        QVERIFY(p.lines.contains("单号：打印测试"));
        QCOMPARE(p.commands, (QStringList{"ESC @", "FS &", "GS V 66", "ESC @", "FS &", "ESC p 0 25 250"}));

        s->displayBox()->setEditText(pty.path);
        s->testButton("cskx")->click();
        QTRY_COMPARE_WITH_TIMEOUT(msgs.last(), QString("客显已显示 8.8.8.8.8.8.8.8.！"), Patience);
        QCOMPARE(pty.read(), QByteArray("\x1b@\x1bs2\x1bs3\x1bs4\x1bs1\x1bQA8.8.8.8.8.8.8.8.\r"));

        // A network printer needs its address; nothing is kept until it has one.
        s->outputBox()->setCurrentIndex(2);
        s->hostBox()->clear();
        d.save();
        QCOMPARE(msgs.last(), QString("打印机地址不可为空！"));
        QCOMPARE(PcSettings::till().output, PcSettings::ReceiptOutput::System);
        s->outputBox()->setCurrentIndex(1);
        s->drawerBox()->setChecked(true);
        s->baudBox()->setCurrentText("9600");
        d.save();
        QCOMPARE(msgs.last(), QString("设置成功！"));
        const PcSettings::Till t = PcSettings::till();
        QCOMPARE(t.output, PcSettings::ReceiptOutput::DeviceFile);
        QCOMPARE(t.deviceFile, path);
        QVERIFY(t.cashDrawer);
        QCOMPARE(t.displayPort, pty.path);
        QCOMPARE(t.displayBaud, 9600);
    }

    // "开钱箱" (F3): the administrator's, written to the journal; anyone else is refused and
    // the drawer stays shut.
    void drawerKey() {
        TestDb db;
        MsgScript msgs;
        QTemporaryDir dir;
        const QString path = dir.filePath("lp0");
        QFile(path).open(QIODevice::WriteOnly);
        settings([&](PcSettings::Till& t) {
            t.output = PcSettings::ReceiptOutput::DeviceFile;
            t.deviceFile = path;
        });
        TestDb::exec("insert into yhsz (yhmc, yhmm) values ('店员', '')");
        Session::set("店员", false, false);
        auto w = openSlipWindow<TFtjxsd1>();
        w->extras()->drawerButton()->click();
        QCOMPARE(msgs.texts(), QStringList{"只有系统管理员可以打开钱箱！"});
        Session::set("系统管理员", true, true);
        pressKey(w->box("txm"), Qt::Key_F3);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 0, Patience);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(decode(f.readAll()).commands, (QStringList{"ESC @", "FS &", "ESC p 0 25 250"}));
        QCOMPARE(TestDb::count("czrz", "cz='开钱箱' and czy='系统管理员'"), 1);
        QCOMPARE(msgs.texts().size(), 1);
    }

    // KXR_SCREENSHOTS=<folder> writes till-devices.png (收银设置 with a network printer, the
    // drawer and a pole display) there.
    void screenshot() {
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README picture");
        TestDb db;
        settings([](PcSettings::Till& t) {
            t.rollWidth = 80;
            t.output = PcSettings::ReceiptOutput::Network;
            t.printerHost = "192.168.1.100";
            t.cashDrawer = true;
            t.displayPort = "/dev/ttyUSB0";
            t.displayBaud = 2400;
        });
        TFsysz1 d;
        d.show();
        QApplication::processEvents();
        QDir().mkpath(folder);
        QVERIFY(d.grab().save(folder + "/till-devices.png"));
    }
};

QTEST_MAIN(TestDevices)
#include "tst_devices.moc"
