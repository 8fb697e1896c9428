// 系统 → 连锁设置 on a head office and a shop server of their own (the setup itself: tst_chain).
#include "app/registry.h"
#include "domain/chain/chain.h"
#include "chain/chainpicture.h"
#include "chain/chainservers.h"
#include "ui/chain/chainwindow.h"
#include "data/db.h"
#include "data/dm.h"
#include "data/postgres.h"
#include "ui/master/goods.h"
#include "support/pgcluster.h"
#include "support/testkit.h"
#include "ui/textgrid.h"
#include "ui/windows.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
const QString Database = QStringLiteral("kxr");
}

class TstChainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Two separate PostgreSQL clusters, both started as PgCluster::Logical, so head office and the
    // shop each run on a server of their own; they are made once in initTestCase and shared by the
    // cases that follow.
    std::unique_ptr<PgCluster> hq_, shop_;

    // Makes the window the active one, so focus checks such as the one after the refused shop code
    // can see which box holds focus.
    static void showActive(QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
    }
    // Closes whatever database is open, then writes c's settings and password into the temporary
    // folder and opens from them; a failed write or open fails the calling test with its reason.
    void openOn(const PgCluster& c) {
        Db::close();
        usePortableFolder(dir_.path());
        QString why;
        QVERIFY2(Server::write(c.settings(Database), c.password(), &why), qPrintable(why));
        QVERIFY2(Db::open(&why), qPrintable(why));
    }
    // Reads the displayed text of a row and named column through the grid's model, so the test
    // compares what a user sees.
    static QString cell(const TextGrid* g, int row, const QString& field) {
        return g->rowsModel()->data(g->rowsModel()->index(row, g->columnOf(field)), Qt::DisplayRole).toString();
    }

private slots:
    void initTestCase() {
        Server::setKeychainEnabled(false);
        Windows::registerAll();
        hq_ = std::make_unique<PgCluster>(PgCluster::Logical);
        // Only a missing PostgreSQL server skips the run; any other failure to start reaches the
        // QVERIFY below and fails.
        if (!hq_->ok() && hq_->error().startsWith(QLatin1String("no PostgreSQL server")))
            QSKIP(qPrintable(hq_->error()));
        shop_ = std::make_unique<PgCluster>(PgCluster::Logical);
        // Both clusters get the same database and are made single shops with code 888, so either
        // one can become head office or join one.
        for (PgCluster* c : {hq_.get(), shop_.get()}) {
            QVERIFY2(c->ok(), qPrintable(c->error()));
            QString why;
            QVERIFY2(c->createDatabase(Database, &why), qPrintable(why));
            QVERIFY2(Pg::createShop(c->settings(Database), c->password(), QStringLiteral("888"), &why), qPrintable(why));
        }
    }
    void cleanupTestCase() { Db::close(); }

    // On this PC's own file the window does not open: a chain needs a server.
    void ownFileNeedsServer() {
        // A TestDb rather than a server, the case the window refuses; the scripts record messages
        // and dialogs instead of showing them.
        TestDb db;
        MsgScript msgs;
        DialogScript dialogs;
        QVERIFY(Windows::open(QStringLiteral("TFlssz1")));
        QCOMPARE(msgs.last(), TFlssz1::NeedsServer);
        // No dialog shown at all, so the refusal comes before the window opens.
        QVERIFY(dialogs.shown().isEmpty());
    }

    // A single shop's server is made head office, then another joins it as shop a; head office
    // lists the shop's link.
    void headOfficeThenShop() {
        openOn(*hq_);
        MsgScript msgs;
        {
            TFlssz1 w;
            showActive(&w);
            QCOMPARE(w.roleLabel()->text(), QStringLiteral("本数据库：单店。可设为总部，或加入一个总部成为门店。"));
            QVERIFY(!w.linksGrid()->isVisibleTo(&w));
            w.box("glyh")->setText(hq_->user());
            w.box("glymm")->setText(hq_->password());
            w.headOfficeButton()->click();
            QCOMPARE(msgs.last(), QStringLiteral("已设为总部！各门店可在“连锁设置”中加入。"));
            QCOMPARE(w.roleLabel()->text(), QStringLiteral("本数据库：总部。"));
            QVERIFY(w.linksGrid()->isVisibleTo(&w));
            QVERIFY(!w.headOfficeButton()->isEnabled());
        }
        openOn(*shop_);
        TFlssz1 w;
        showActive(&w);
        w.box("glyh")->setText(shop_->user());
        w.box("glymm")->setText(shop_->password());
        w.box("zbdz")->setText(QStringLiteral("127.0.0.1"));
        w.box("zbdk")->setText(QString::number(hq_->port()));
        w.box("zbsjk")->setText(Database);
        w.box("zbyh")->setText(hq_->user());
        w.box("zbmm")->setText(hq_->password());
        // A code that cannot name the shop is refused before anything is asked or written.
        w.box("mddm")->setText(QStringLiteral("1a"));
        msgs.clear();
        w.joinButton()->click();
        QCOMPARE(msgs.texts(), QStringList{QStringLiteral("门店代码只能用 1 至 8 个小写字母和数字，以字母开头！")});
        QCOMPARE(QApplication::focusWidget(), w.box("mddm"));
        QCOMPARE(Chain::role(), Chain::Role::Single);

        // A single lowercase letter, the shortest code the rule accepts.
        w.box("mddm")->setText(QStringLiteral("a"));
        w.joinButton()->click();
        QCOMPARE(msgs.last(), QStringLiteral("已作为门店 a 加入连锁！"));
        QCOMPARE(w.roleLabel()->text(), QStringLiteral("本数据库：门店 a，总部 127.0.0.1:%1/kxr。").arg(hq_->port()));
        QVERIFY(!w.joinButton()->isEnabled());
        QVERIFY(w.catalogueLinkLabel()->text().startsWith(QStringLiteral("总部链路：")));
        keepPicture(&w, QStringLiteral("chain-shop.png"));

        // The shop's goods editor says the goods are head office's, and writes nothing.
        {
            QString why;
            QVERIFY2(DM1::create(&why), qPrintable(why));
            dm()->AQsp1->clearSql();
            dm()->AQsp1->add("select * from sp order by id");
            dm()->AQsp1->open();
            TFtjsp1 ed;
            ed.prepareAdd();
            showActive(&ed);
            ed.field("lb")->setText(QStringLiteral("饮料"));
            ed.field("ppgg")->setText(QStringLiteral("雪碧"));
            ed.field("txm")->setText(QStringLiteral("XB"));
            ed.field("dw")->setText(QStringLiteral("瓶"));
            msgs.clear();
            ed.saveButton()->click();
            QCOMPARE(msgs.texts(), QStringList{QStringLiteral("连锁门店不可修改总部的商品资料！")});
            QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
            // The count reads the shop's own database, still open here, and stays 0 after the
            // refused save.
            QCOMPARE(Db::scalar(QStringLiteral("select count(*) from sp")).toInt(), 0);
            ed.close();
            DM1::destroy();
        }
        // After the join the shop code box stays read-only.
        QVERIFY(w.box("mddm")->isReadOnly());

        openOn(*hq_);
        TFlssz1 h;
        showActive(&h);
        // The link's state can lag, so refresh is clicked again and again for up to 30 seconds
        // until exactly one row reads 正常.
        QVERIFY(QTest::qWaitFor([&] {
            h.refreshButton()->click();
            return h.linksGrid()->rowsModel()->rowCount() == 1 && cell(h.linksGrid(), 0, "lzt") == u"正常";
        }, 30000));
        QCOMPARE(cell(h.linksGrid(), 0, "mddm"), QStringLiteral("a"));
        QCOMPARE(cell(h.linksGrid(), 0, "cw"), QString());
        keepPicture(&h, QStringLiteral("chain-head-office.png"));
        // Only a stopped link is started again (tst_chain stops one and starts it again).
        msgs.clear();
        // The first click has no row selected and gets the first message; the second, after
        // selecting row 0, gets the second because that link is not stopped.
        h.restartButton()->click();
        h.linksGrid()->setCurrentIndex(h.linksGrid()->rowsModel()->index(0, 0));
        h.restartButton()->click();
        QCOMPARE(msgs.texts(), (QStringList{QStringLiteral("请先选择要重新启动链路的门店！"), QStringLiteral("门店 a 的链路没有停止！")}));
    }
};

// QTEST_MAIN builds a QApplication, which the windows and focus checks need.
QTEST_MAIN(TstChainWindow)
#include "tst_chainwindow.moc"
