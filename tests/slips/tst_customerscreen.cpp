// The customer screen (客显屏) at the retail till: a sale rung up, a member attached, a line
// deleted, the slip hung and taken up again, the settle panel's method with the shop's payment
// code, the thanks after the check-out; the codes kept per payment method in 收款方式设置; the
// screen's place, its slideshow, its settings; and that nothing secret reaches it.
#include "domain/admin/shopinfo.h"
#include "data/clock.h"
#include "data/pcsettings.h"
#include "data/session.h"
#include "ui/devices/customerscreen.h"
#include "ui/devices/customerscreensettings.h"
#include "domain/devices/customerview.h"
#include "print/devices/qrcode.h"
#include "domain/finance/methods.h"
#include "ui/finance/methodwindows.h"
#include "domain/members/members.h"
#include "domain/members/promotions.h"
#include "ui/members/tillmember.h"
#include "ui/slips/customerside.h"
#include "ui/slips/settlepanel.h"
#include "ui/slips/slipdialogs.h"
#include "ui/slips/slipwindow.h"
#include "ui/slips/tillwindow.h"
#include "support/testkit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace Slips;

namespace {

// Cost 6.17 a 可乐 and 2.71 a 薯片: figures no price, amount or total of the sale below has.
void shelf() {
    TestDb::exec("insert into sp (lb, txm, ppgg, dw, jj, xjls, hyj, kcsl, kcjg, kcje) values "
                 "('饮料', 'KL', '可乐', '瓶', ?, ?, ?, ?, ?, ?), ('零食', 'SP', '薯片', '包', ?, ?, ?, ?, ?, ?)",
                 {R("6.17"), R("10"), R("8"), R("100"), R("6.17"), R("617"), R("2.71"), R("6"), R("0"), R("100"),
                  R("2.71"), R("271")});
}

const QString Mobile = QStringLiteral("13987654321");
const QString Card = QStringLiteral("C1234589");

qint64 member() {
    const Words::Saved s = Members::saveEntry({Card, Mobile, QStringLiteral("李小红"), QStringLiteral("普通会员"), {}, {}},
                                              std::nullopt);
    if (!std::holds_alternative<qint64>(s)) qFatal("member not saved");
    return std::get<qint64>(s);
}

Methods::Method method(const QString& name) {
    for (const Methods::Method& m : Methods::all(true))
        if (m.name == name) return m;
    qFatal("no method %s", qPrintable(name));
}

QByteArray png(const QColor& colour, const QSize& size = {40, 40}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

void storeCode(const QString& name, const Methods::Code& code) {
    const auto saved = Methods::save(method(name), code);
    if (!std::holds_alternative<qint64>(saved)) qFatal("%s", qPrintable(std::get<QString>(saved)));
}

void screenOn(const QString& folder = {}) {
    PcSettings::Till t;
    t.customerScreen = true;   // a movable window: the offscreen platform has one screen
    t.slideFolder = folder;
    QVERIFY(PcSettings::setTill(t));
}

// The screen as the customer sees it once the till's changes are handed over.
TFkxp1* screen(SlipWindow& w) {
    QApplication::processEvents();
    return w.extras()->customer()->screen();
}

// The text of the label of that name the customer sees ("" when none shows).
QString text(TFkxp1* s, const char* name) {
    for (QLabel* l : s->findChildren<QLabel*>(name))
        if (l->isVisibleTo(s)) return l->text();
    return {};
}

// The lines as "name quantity+unit price amount promotion".
QStringList lines(TFkxp1* s) {
    QStringList out;
    QTableWidget* t = s->lineTable();
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c) cells << t->item(r, c)->text();
        out << cells.join(u' ').trimmed();
    }
    return out;
}

void attach(SlipWindow& w, DialogScript& dialogs, const QString& typed) {
    dialogs.next([typed](QDialog& d) {
        auto& box = static_cast<TFhysk1&>(d);
        typeText(box.cardBox(), typed);
        box.okButton()->click();
    });
    pressKey(&w, Qt::Key_F2);
}

// A function key of the till, its window active again after a dialog.
void tillKey(SlipWindow& w, int k) {
    QApplication::setActiveWindow(&w);
    pressKey(&w, k);
}

// Every text a widget under `top` carries: captions, tooltips, accessible names, titles and
// every cell and heading of its item views.
QStringList allTexts(QWidget* top) {
    QStringList out;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        out << w->windowTitle() << w->toolTip() << w->accessibleName() << w->accessibleDescription() << w->whatsThis()
            << w->statusTip();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            const QAbstractItemModel* m = v->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    for (int role : {Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole, Qt::StatusTipRole})
                        out << m->data(m->index(r, c), role).toString();
            for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(); ++r) out << m->headerData(r, Qt::Vertical).toString();
        }
    }
    out.removeAll(QString());
    return out;
}

} // namespace

class TstCustomerScreen : public QObject {
    Q_OBJECT
private slots:
    void init() {
        day_.emplace(QDate(2024, 3, 11));
        Session::set("系统管理员", true, true);
    }
    void cleanup() { QTest::qWait(0); }

    // A sale as the cashier rings it up, read back from the customer screen after each step.
    void followsTheTill() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        member();
        screenOn();
        auto w = openSlipWindow<TFtjxsd1>();
        TFkxp1* s = screen(*w);
        QVERIFY(s && s->isVisible());
        // Between customers, without pictures: the shop's name.
        const QString shop = Shop::read().value("mczc");
        QCOMPARE(s->page(), QString("slides"));
        QCOMPARE(text(s, "dmdz"), shop);

        scanLine(*w, "KL", "2");
        QCOMPARE(screen(*w)->page(), QString("sale"));
        QCOMPARE(lines(screen(*w)), QStringList{"可乐 2瓶 10.00 20.00"});
        scanLine(*w, "SP", "3");
        QCOMPARE(lines(screen(*w)), (QStringList{"可乐 2瓶 10.00 20.00", "薯片 3包 6.00 18.00"}));
        QCOMPARE(text(s, "js"), QString("5"));
        QCOMPARE(text(s, "hj"), QString("¥38.00"));
        QCOMPARE(text(s, "dm"), shop);
        QCOMPARE(text(s, "hy"), QString());

        // The member: masked card, level and points; the lines at the member's price.
        attach(*w, dialogs, Mobile);
        QCOMPARE(lines(screen(*w)), (QStringList{"可乐 2瓶 8.00 16.00 会员价", "薯片 3包 6.00 18.00"}));
        QCOMPARE(text(s, "hy"), QString("会员 C12****89  普通会员  积分 0"));
        QCOMPARE(text(s, "hj"), QString("¥34.00"));

        // The line deleted goes.
        w->grid()->setCurrentIndex(w->grid()->model()->index(1, 0));
        msgs.answer(true);
        tillKey(*w, Qt::Key_F11);
        QCOMPARE(lines(screen(*w)), QStringList{"可乐 2瓶 8.00 16.00 会员价"});
        QCOMPARE(text(s, "js"), QString("2"));

        // Hung: the screen goes back to the slideshow; taken up: the slip comes back.
        tillKey(*w, Qt::Key_F9);
        QCOMPARE(screen(*w)->page(), QString("slides"));
        QCOMPARE(lines(s), QStringList());
        dialogs.on<SlipChooser>([](SlipChooser& d) { d.chooseButton()->click(); });
        tillKey(*w, Qt::Key_F6);
        QCOMPARE(screen(*w)->page(), QString("sale"));
        QCOMPARE(lines(s), QStringList{"可乐 2瓶 8.00 16.00 会员价"});
        QCOMPARE(text(s, "hy"), QString("会员 C12****89  普通会员  积分 0"));

        // Settling: the amount due; cash 20 handed over, then the thanks with paid and change.
        dialogs.on<TFjs1>([&](TFjs1& p) {
            QCOMPARE(screen(*w)->page(), QString("sale"));
            QCOMPARE(text(s, "yf"), QString("¥16.00"));
            p.amountBox("现金")->setText("20");
            p.confirm();
        });
        tillKey(*w, Qt::Key_F8);
        QCOMPARE(TestDb::count("xsglz", "shbj='已审核'"), 1);
        QCOMPARE(screen(*w)->page(), QString("thanks"));
        QCOMPARE(text(s, "xx"), QString("谢谢惠顾"));
        QCOMPARE(text(s, "ss"), QString("实收 ¥20.00"));
        QCOMPARE(text(s, "zl"), QString("找零 ¥4.00"));
        // The next customer's first line ends the thanks at once; without one its time does.
        w->box("jsr")->setText("王小明");   // a slip taken up starts the next one afresh
        scanLine(*w, "SP", "1");
        QCOMPARE(screen(*w)->page(), QString("sale"));
        QCOMPARE(lines(s), QStringList{"薯片 1包 6.00 6.00"});
        QCOMPARE(text(s, "hy"), QString());
        dialogs.on<TFjs1>([](TFjs1& p) { p.confirm(); });
        tillKey(*w, Qt::Key_F8);
        QCOMPARE(TestDb::count("xsglz", "shbj='已审核'"), 2);
        QCOMPARE(screen(*w)->page(), QString("thanks"));
        QCOMPARE(text(s, "zl"), QString());   // no change to give
        w->extras()->customer()->thanksOver();
        QCOMPARE(screen(*w)->page(), QString("slides"));
        QCOMPARE(msgs.texts(), QStringList{"确定要删除此明细么？"});
        // It goes with the retail window, and never keeps the program from ending.
        QVERIFY(!s->testAttribute(Qt::WA_QuitOnClose));
        const QPointer<TFkxp1> gone(s);
        w.reset();
        QVERIFY(!gone);
    }

    // At the settle panel the method's key (or the focus entering its line) shows the shop's
    // code of that method with the amount its line holds; a method without one shows the lines.
    void paymentCode_data() {
        QTest::addColumn<int>("key");          // the method's F-key at the panel
        QTest::addColumn<QString>("typed");    // typed over what the key offered ("" none)
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("amount");
        QTest::newRow("微信, a code from its text") << int(Qt::Key_F2) << "" << "code" << "微信" << "¥26.00";
        QTest::newRow("微信, part of the amount") << int(Qt::Key_F2) << "10" << "code" << "微信" << "¥10.00";
        QTest::newRow("支付宝, a picture") << int(Qt::Key_F3) << "" << "code" << "支付宝" << "¥26.00";
        QTest::newRow("银行卡, no code") << int(Qt::Key_F4) << "" << "sale" << "" << "";
        QTest::newRow("其他, a picture that cannot be read") << int(Qt::Key_F5) << "" << "sale" << "" << "";
    }
    void paymentCode() {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(QString, page);
        QFETCH(QString, method);
        QFETCH(QString, amount);
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        const QByteArray picture = png(QColor(0, 160, 230), {120, 120});
        storeCode("微信", {"wxp://f2f0shop-0001", {}});
        storeCode("支付宝", {{}, picture});
        storeCode("其他", {{}, "GIF89a, cut short"});
        screenOn();
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KL", "2");
        scanLine(*w, "SP", "1");
        TFkxp1* s = screen(*w);
        dialogs.on<TFjs1>([&](TFjs1& p) {
            // Cash is offered first: no code.
            QCOMPARE(screen(*w)->page(), QString("sale"));
            pressKey(&p, key);
            if (!typed.isEmpty()) {
                NumberEdit* box = p.lines()[key - Qt::Key_F1].amount;
                box->selectAll();
                typeText(box, typed);
            }
            QCOMPARE(screen(*w)->page(), page);
            QCOMPARE(text(s, "fs"), page == "code" ? method : QString());
            if (page == "code") {
                QCOMPARE(text(s, "je"), amount);
                const QImage expected = method == "支付宝" ? QImage::fromData(picture) : Qr::image("wxp://f2f0shop-0001");
                QCOMPARE(s->codeImage(), expected);
                QVERIFY(!s->findChild<QLabel*>("skm")->pixmap().isNull());
            } else {
                QCOMPARE(text(s, "yf"), QString("¥26.00"));
            }
            // The focus back on cash: the lines again.
            QFocusEvent toCash(QEvent::FocusIn);
            QCoreApplication::sendEvent(p.amountBox("现金"), &toCash);
            QCOMPARE(screen(*w)->page(), QString("sale"));
            // Going back to the method by its line shows the code again; Esc leaves the panel.
            QFocusEvent in(QEvent::FocusIn);
            QCoreApplication::sendEvent(p.lines()[key - Qt::Key_F1].amount, &in);
            QCOMPARE(screen(*w)->page(), page);
            p.reject();
        });
        tillKey(*w, Qt::Key_F8);
        QCOMPARE(TestDb::count("xsglz", "shbj='已审核'"), 0);
        QCOMPARE(screen(*w)->page(), QString("sale"));
        QCOMPARE(text(s, "yf"), QString());
        QCOMPARE(msgs.texts(), QStringList());
    }

    // A code changed or taken off in 收款方式设置 while the till is open shows as it is now.
    void codeChangedMeanwhile() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        storeCode("微信", {"wxp://old", {}});
        screenOn();
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KL", "1");
        QImage shown;
        dialogs.on<TFjs1>([&](TFjs1& p) {
            pressKey(&p, Qt::Key_F2);
            shown = screen(*w)->codeImage();
            p.reject();
        });
        tillKey(*w, Qt::Key_F8);
        QCOMPARE(shown, Qr::image("wxp://old"));
        storeCode("微信", {"wxp://new", {}});
        tillKey(*w, Qt::Key_F8);
        QCOMPARE(shown, Qr::image("wxp://new"));
        storeCode("微信", {});
        tillKey(*w, Qt::Key_F8);
        QVERIFY(shown.isNull());
        QCOMPARE(msgs.texts(), QStringList());
    }

    // Nothing secret is ever in the screen's widgets: not the member's mobile number or full
    // card, not the goods' cost or the sale's profit, not the cashier's window titles; it
    // takes no focus and is no dialog.
    void nothingSecret() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        member();
        Clock::Fixed at(QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
        Promotions::Entry e;
        e.name = "早市薯片";
        e.kind = Pricing::Kind::Special;
        e.goods = TestDb::scalar("select id from sp where txm='SP'").toLongLong();
        e.price = D("5");
        e.from = e.to = QDate(2024, 3, 11);
        QVERIFY(std::holds_alternative<qint64>(Promotions::saveEntry(e, std::nullopt)));
        storeCode("微信", {"wxp://f2f0shop-0001", {}});
        screenOn();
        auto w = openSlipWindow<TFtjxsd1>();
        TFkxp1* s = screen(*w);
        scanLine(*w, "KL", "2");
        scanLine(*w, "SP", "2");
        attach(*w, dialogs, Card);
        // 可乐 2 × 8 = 16 (cost 12.34, profit 3.66); 薯片 2 × 5 = 10 (cost 5.42, profit 4.58).
        QCOMPARE(lines(screen(*w)), (QStringList{"可乐 2瓶 8.00 16.00 会员价", "薯片 2包 5.00 10.00 特价：早市薯片"}));
        const QStringList secrets{Mobile, Card, "李小红", "6.17", "2.71", "12.34", "5.42", "17.76", "3.66", "4.58", "8.24",
                                  w->windowTitle(), "收银设置", "结算"};
        QStringList seen;
        auto look = [&](const QString& when) {
            const QStringList texts = allTexts(screen(*w));
            for (const QString& secret : secrets)
                for (const QString& t : texts)
                    if (t.contains(secret)) seen << when + ": " + secret + " in " + t;
        };
        look("sale");
        dialogs.on<TFjs1>([&](TFjs1& p) {
            pressKey(&p, Qt::Key_F2);
            QCOMPARE(screen(*w)->page(), QString("code"));
            look("code");
            p.amountBox("微信")->setText("0");
            p.amountBox("现金")->setText("30");
            p.confirm();
        });
        tillKey(*w, Qt::Key_F8);
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(screen(*w)->page(), QString("thanks"));
        look("thanks");
        QCOMPARE(seen, QStringList());

        QVERIFY(!qobject_cast<QDialog*>(s));
        QVERIFY(s->isWindow());
        QVERIFY(s->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QStringList focusable;
        for (QWidget* c : s->findChildren<QWidget*>())
            if (c->focusPolicy() != Qt::NoFocus) focusable << c->metaObject()->className() + QString("|") + c->objectName();
        QCOMPARE(focusable, QStringList());
        // No child of the cashier's window either: its own searches never find the screen.
        QVERIFY(!w->findChild<TFkxp1*>());
    }

    // The screen's place: full screen on the screen named; a window that can be moved when
    // none is named or the one named is not there (unplugged).
    void placement_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("the screen named") << TFkxp1::screenKey(QGuiApplication::primaryScreen()) << true;
        QTest::newRow("a movable window") << "" << false;
        QTest::newRow("unplugged") << "HDMI-9" << false;
    }
    void placement() {
        QFETCH(QString, name);
        QFETCH(bool, fullScreen);
        TFkxp1 s;
        QCOMPARE(s.place(name), fullScreen || name.isEmpty());
        QVERIFY(s.isVisible());
        QCOMPARE(s.isFullScreen(), fullScreen);
        QCOMPARE(s.windowFlags().testFlag(Qt::FramelessWindowHint), fullScreen);
        QCOMPARE(s.screen(), QGuiApplication::primaryScreen());
        // The window leaves most of the cashier's screen free.
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        if (!fullScreen) QVERIFY(free.contains(s.geometry()) && s.width() <= free.width() / 2);
    }

    // The slideshow takes the files an image reader can read, in name order, whatever their
    // names say; a picture gone or spoilt since is skipped; none readable: the shop's name.
    void slideshow() {
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write("1.png", png(Qt::red));
        write("2-broken.png", "not a picture at all");
        write("3.jpg", png(Qt::green));   // a PNG named .jpg: the reader goes by the bytes
        write("4.txt", "活动：满100减10");
        write("5.png", png(Qt::blue));
        TFkxp1 s;
        s.setShop("柯星便利店");
        // The folder is listed and its pictures read aside: what is shown follows.
        auto next = [&] {
            s.nextSlide();
            QTRY_VERIFY(!s.readingSlides());
        };
        s.setSlides(dir.path());
        QTRY_VERIFY(!s.readingSlides());
        QCOMPARE(s.slides(), (QStringList{dir.filePath("1.png"), dir.filePath("3.jpg"), dir.filePath("5.png")}));
        QCOMPARE(s.slide(), 0);
        QVERIFY(s.findChild<QLabel*>("tp")->isVisibleTo(&s));
        QVERIFY(!s.findChild<QLabel*>("dmdz")->isVisibleTo(&s));
        QFile::remove(dir.filePath("3.jpg"));
        next();
        QCOMPARE(s.slide(), 2);
        next();
        QCOMPARE(s.slide(), 0);
        write("1.png", "spoilt");
        write("5.png", "");
        next();
        QCOMPARE(s.slide(), -1);
        QVERIFY(s.findChild<QLabel*>("dmdz")->isVisibleTo(&s));
        QCOMPARE(s.findChild<QLabel*>("dmdz")->text(), QString("柯星便利店"));
        s.setSlides(dir.filePath("no such folder"));
        QTRY_VERIFY(!s.readingSlides());
        QCOMPARE(s.slides(), QStringList());
        QCOMPARE(s.slide(), -1);
    }

    // A card as the customer sees it.
    void maskedCard_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("shown");
        QTest::newRow("long") << "C1234589" << "C12****89";
        QTest::newRow("very long") << "6222020200112233445" << "622****45";
        QTest::newRow("five") << "V0012" << "V****2";
        QTest::newRow("short") << "C1" << "C****";
        QTest::newRow("none") << "" << "";
    }
    void maskedCard() {
        QFETCH(QString, card);
        QFETCH(QString, shown);
        QCOMPARE(Customer::maskedCard(card), shown);
    }

    // 收银设置: the screen and the slideshow's folder kept for this PC; a folder that is not
    // there is refused and nothing is kept. Off, the till opens no screen.
    void settings() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        QTemporaryDir pictures;
        dialogs.answerFile(pictures.filePath("海报.png"));
        {
            TFsysz1 d;
            CustomerScreenSettings* c = d.customerScreen();
            QCOMPARE(c->screenBox()->currentText(), QString("不使用"));
            c->screenBox()->setCurrentIndex(c->screenBox()->count() - 1);   // a movable window
            c->browseButton()->click();
            QCOMPARE(QDir::fromNativeSeparators(c->folderBox()->text()), pictures.path());
            c->folderBox()->setText(pictures.filePath("gone"));
            d.save();
            QCOMPARE(msgs.last(), "幻灯片文件夹不存在：" + pictures.filePath("gone"));
            QVERIFY(!PcSettings::till().customerScreen);
            c->folderBox()->setText(pictures.path());
            d.save();
        }
        PcSettings::Till t = PcSettings::till();
        QVERIFY(t.customerScreen);
        QCOMPARE(t.customerScreenName, QString());
        QCOMPARE(t.slideFolder, pictures.path());
        // Chosen again, the screen named (then unplugged) stays chosen.
        t.customerScreenName = "HDMI-9";
        QVERIFY(PcSettings::setTill(t));
        {
            TFsysz1 d;
            QCOMPARE(d.customerScreen()->screenBox()->currentText(), QString("HDMI-9（未连接）"));
            d.customerScreen()->screenBox()->setCurrentIndex(0);
            d.save();
        }
        QVERIFY(!PcSettings::till().customerScreen);
        auto w = openSlipWindow<TFtjxsd1>();
        QVERIFY(!w->extras()->customer()->screen());
    }

    // 收款方式设置: a method's code is a picture (its bytes, in the database) or the text behind
    // it; a file that is no picture is refused; the list shows which; the rules refuse both at
    // once, a text too long for a QR code and a picture too large, changing nothing.
    void codesOfMethods() {
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        QTemporaryDir dir;
        const QByteArray picture = png(Qt::darkGreen);
        QFile f(dir.filePath("wx.png"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(picture);
        f.close();
        QFile bad(dir.filePath("wx2.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("<html>not a picture</html>");
        bad.close();
        const qint64 wx = method("微信").id;
        {
            TFtjskfs1 d(method("微信"));
            QCOMPARE(d.codeKindBox()->currentText(), QString("无"));
            d.codeKindBox()->setCurrentIndex(1);
            QVERIFY(!d.save());
            QCOMPARE(msgs.last(), QString("请选择收款码图片！"));
            dialogs.answerFile(bad.fileName());
            d.imageButton()->click();
            QCOMPARE(msgs.last(), QString("所选文件不是可以显示的图片！"));
            QVERIFY(d.imageBytes().isEmpty());
            dialogs.answerFile(f.fileName());
            d.imageButton()->click();
            QVERIFY(!d.imageLabel()->pixmap().isNull());
            QVERIFY(d.save());
        }
        QCOMPARE(Methods::codeOf(wx).image, picture);
        QCOMPARE(Methods::codeOf(wx).text, QString());
        {
            TFtjskfs1 d(method("微信"));
            QCOMPARE(d.codeKindBox()->currentText(), QString("图片"));
            d.codeKindBox()->setCurrentIndex(2);
            typeText(d.codeTextBox(), " wxp://f2f0shop ");
            QVERIFY(d.save());
        }
        QCOMPARE(Methods::codeOf(wx).text, QString("wxp://f2f0shop"));
        QVERIFY(Methods::codeOf(wx).image.isEmpty());
        QCOMPARE(Methods::codes().keys(), QStringList{"微信"});
        TFskfs1 list;
        list.load();
        QVERIFY(list.dataset()->locateId(wx));
        QCOMPARE(list.dataset()->text("skm"), QString("文字"));
        {
            // Stored value and points take no code.
            TFtjskfs1 d(method("储值卡"));
            QVERIFY(!d.codeKindBox()->isEnabled());
        }
        const QList<std::pair<Methods::Code, QString>> refused{
            {{"wxp://a", picture}, Methods::CodeBoth},
            {{QString(Methods::CodeTextMax + 1, u'a'), {}}, Methods::CodeTextLong},
            {{{}, QByteArray(Methods::CodeImageMax + 1, 'x')}, Methods::CodeImageLarge}};
        for (const auto& [code, why] : refused) {
            const auto saved = Methods::save(method("微信"), code);
            QCOMPARE(std::get<QString>(saved), why);
        }
        QCOMPARE(Methods::codeOf(wx).text, QString("wxp://f2f0shop"));
        // Taken off again: nothing left of it.
        storeCode("微信", {});
        QVERIFY(Methods::codes().isEmpty());
        QCOMPARE(TestDb::count("skfs", "skmtp is not null or skmwz<>''"), 0);
    }

    void screenshot() {
        // KXR_SCREENSHOTS=<folder> writes customer-screen.png and customer-screen-code.png there.
        const QString folder = qEnvironmentVariable("KXR_SCREENSHOTS");
        if (folder.isEmpty()) QSKIP("set KXR_SCREENSHOTS to write the README pictures");
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        shelf();
        member();
        Shop::Info shop = Shop::read();
        shop["mczc"] = "柯星便利店";
        QVERIFY(!Shop::save(shop));
        Clock::Fixed at(QDateTime(QDate(2024, 3, 11), QTime(10, 0)));
        Promotions::Entry e;
        e.name = "早市薯片";
        e.kind = Pricing::Kind::Special;
        e.goods = TestDb::scalar("select id from sp where txm='SP'").toLongLong();
        e.price = D("5");
        e.from = e.to = QDate(2024, 3, 11);
        QVERIFY(std::holds_alternative<qint64>(Promotions::saveEntry(e, std::nullopt)));
        storeCode("微信", {"wxp://f2f0shop-0001", {}});
        screenOn();
        auto w = openSlipWindow<TFtjxsd1>();
        scanLine(*w, "KL", "2");
        scanLine(*w, "SP", "3");
        attach(*w, dialogs, Card);
        QDir().mkpath(folder);
        dialogs.on<TFjs1>([&](TFjs1& p) {
            TFkxp1* s = screen(*w);
            s->resize(1024, 600);
            QApplication::processEvents();
            QVERIFY(s->grab().save(folder + "/customer-screen.png"));
            pressKey(&p, Qt::Key_F2);
            screen(*w);
            QVERIFY(s->grab().save(folder + "/customer-screen-code.png"));
            p.reject();
        });
        tillKey(*w, Qt::Key_F8);
    }

private:
    std::optional<Clock::Fixed> day_;
};

QTEST_MAIN(TstCustomerScreen)
#include "tst_customerscreen.moc"
