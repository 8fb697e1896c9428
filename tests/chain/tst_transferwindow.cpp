// The windows of a transfer between chain shops, on three private servers (head office, shops
// a and b): a's movement slip sends to b, b's 调拨入库 receives, head office lists what is in
// transit. The rules themselves: tst_transfer. The cases run in order on one chain.
#include "domain/chain/chain.h"
#include "chain/chainpicture.h"
#include "chain/chainservers.h"
#include "ui/chain/transferwindow.h"
#include "data/db.h"
#include "data/postgres.h"
#include "data/server.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipwindow.h"
#include "support/pgcluster.h"
#include "support/testdb.h"
#include "support/testkit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
const QString Database = QStringLiteral("kxr");
}

class TstTransferWindow : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<PgCluster> hq_, a_, b_;
    QString sent_;

    void openOn(const PgCluster& c) {
        Db::close();
        usePortableFolder(dir_.path());
        QString why;
        QVERIFY2(Server::write(c.settings(Database), c.password(), &why), qPrintable(why));
        QVERIFY2(Db::open(&why), qPrintable(why));
    }
    static QString at(const PgCluster& c, const QString& sql) {
        PgSession s(c, Database);
        return s.scalar(sql).toString();
    }
    static bool arrives(const PgCluster& c, const QString& sql, const QString& expected) {
        return QTest::qWaitFor([&] { return at(c, sql) == expected; }, 30000);
    }
    static QStringList column(const QTableWidget* t, int c) {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
        return out;
    }

private slots:
    void initTestCase() {
        Server::setKeychainEnabled(false);
        bool noServer = false;
        const QString notStarted = startChainServers(hq_, a_, b_, Database, &noServer);
        if (noServer) QSKIP(qPrintable(notStarted));
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
        openOn(*a_);
        Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) "
                                "values ('饮料', 'KKKL', '可口可乐', '瓶', 100000, 20000, 200000)"));
        QString why = makeChain(*hq_, *a_, *b_, Database);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(arrives(*a_, QStringLiteral("select count(*) from lsmd"), QStringLiteral("2")));
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from sp"), QStringLiteral("1")));
    }
    void cleanupTestCase() { Db::close(); }

    // On a shop outside a chain there is nothing to transfer.
    void singleShopHasNoTransfers() {
        TestDb db;
        MsgScript msgs;
        TFdbrk1::open(nullptr);
        QCOMPARE(msgs.last(), TFdbrk1::NeedsChain);
    }

    // At a chain shop the movement slip names the shop the goods go to; without it the audit
    // is refused and nothing moves.
    void movementSlipSendsToAShop() {
        openOn(*a_);
        MsgScript msgs;
        auto w = openSlipWindow<TFtjrkd1>();
        QVERIFY(w->box("dbmd"));
        // The reasons to pick from offer it.
        QCOMPARE(at(*a_, QStringLiteral("select count(*) from rklx where lx = '调拨出库'")), QStringLiteral("1"));
        w->box("lx")->setText(Slips::TransferOut);
        scanLine(*w, QStringLiteral("KKKL"), QStringLiteral("-3"));
        w->box("bz")->setFocus();
        pressKey(w->box("bz"), Qt::Key_F8);
        QCOMPARE(msgs.last(), QStringLiteral("调入门店不可为空！"));
        QCOMPARE(at(*a_, QStringLiteral("select kcsl from sp")), QStringLiteral("100000"));
        w->box("dbmd")->setText(QStringLiteral("b"));
        msgs.clear();
        pressKey(w->box("bz"), Qt::Key_F8);
        QCOMPARE(msgs.texts(), QStringList());
        QCOMPARE(at(*a_, QStringLiteral("select kcsl from sp")), QStringLiteral("70000"));
        sent_ = at(*a_, QStringLiteral("select dh from rkglz where dbmd = 'b'"));
        QVERIFY(!sent_.isEmpty());
    }

    // Head office lists the transfer in transit; b's 调拨入库 lists it, refuses a difference
    // without a note and receives it with one; then head office lists nothing.
    void receivedInTheWindow() {
        QVERIFY(arrives(*b_, QStringLiteral("select count(*) from lsdb"), QStringLiteral("1")));
        openOn(*hq_);
        {
            TFdbrk1 w;
            QCOMPARE(w.windowTitle(), QStringLiteral("在途调拨"));
            QCOMPARE(column(w.transfersGrid(), 1), QStringList{sent_});
            QVERIFY(!w.receiveButton()->isVisibleTo(&w));
            w.resize(900, 420);
            keepPicture(&w, QStringLiteral("chain-in-transit.png"));
        }
        openOn(*b_);
        MsgScript msgs;
        TFdbrk1 w;
        QCOMPARE(w.windowTitle(), QStringLiteral("调拨入库"));
        QCOMPARE(column(w.transfersGrid(), 1), QStringList{sent_});
        QCOMPARE(column(w.linesGrid(), 5), QStringList{QStringLiteral("3")});
        w.linesGrid()->item(0, 5)->setText(QStringLiteral("2"));
        QVERIFY(!w.receive());
        QCOMPARE(msgs.last(), Transfers::DifferenceUnnoted);
        QCOMPARE(at(*b_, QStringLiteral("select count(*) from rkglz")), QStringLiteral("0"));
        w.noteBox()->setText(QStringLiteral("少一瓶"));
        w.resize(900, 520);
        keepPicture(&w, QStringLiteral("chain-transfer-in.png"));
        QVERIFY(w.receive());
        QVERIFY2(msgs.last().startsWith(QStringLiteral("调拨单 %1 已收货，调拨入库单号：").arg(sent_)), qPrintable(msgs.last()));
        QCOMPARE(w.transfersGrid()->rowCount(), 0);
        QCOMPARE(at(*b_, QStringLiteral("select kcsl || '/' || kcjg from sp")), QStringLiteral("20000/20000"));
        QVERIFY(arrives(*hq_, QStringLiteral("select count(*) from lsdb where shdh = ''"), QStringLiteral("0")));
        openOn(*hq_);
        TFdbrk1 h;
        QCOMPARE(h.transfersGrid()->rowCount(), 0);
    }
};

QTEST_MAIN(TstTransferWindow)
#include "tst_transferwindow.moc"
