// Several tills on one PostgreSQL database at once: child processes (this program with
// --till) check out purchases and sales of the same goods and pay the same slips together;
// afterwards the books equal those of the same work done one after another on SQLite.
#include "data/db.h"
#include "data/dm.h"
#include "data/postgres.h"
#include "data/server.h"
#include "finance/payments.h"
#include "slips/slipdomain.h"
#include "support/pgcluster.h"
#include "support/testkit.h"

#include <QProcess>
#include <QtTest>

using namespace Slips;

namespace {

constexpr int Tills = 4;
constexpr int Rounds = 6;

void pay(const Payments::Side& side, const QString& number, const QString& party) {
    const auto saved = Payments::savePayment(
        side, Payments::Payment{Clock::today().toString(Qt::ISODate), number, party, D("100"), D("1.5"), "王小明", {}});
    if (const auto* refusal = std::get_if<Payments::Refusal>(&saved)) throw Db::Error(refusal->text);
}

const QStringList Owed{"CGD20200101001", "CGD20200101002", "PFD20200101001", "PFD20200101002"};

// One till's work: every round a purchase (at the goods' own cost, and of 雪碧 at a price of
// its own), a retail sale, a wholesale sale on credit, and a payment or receipt on each owed slip.
void work(int till) {
    for (int r = 0; r < Rounds; ++r) {
        tillCheckOut(Kind::Purchase, {{"KKKL", "可口可乐", "3", "10"}, {"XB", "雪碧", "2", QString::number(5 + till)}},
                 QStringLiteral("甲厂"), false);
        tillCheckOut(Kind::Retail, {{"KKKL", "可口可乐", "2", "15"}}, QStringLiteral("零售"), true);
        tillCheckOut(Kind::Wholesale, {{"KKKL", "可口可乐", "1", "14"}}, QStringLiteral("张三"), false);
        for (const QString& dh : Owed) {
            const bool purchase = dh.startsWith(u'C');
            pay(purchase ? Payments::paymentSide() : Payments::receiptSide(), dh,
                purchase ? QStringLiteral("甲厂") : QStringLiteral("张三"));
        }
    }
}

// The goods, the owed slips: what every run starts from.
void seed() {
    Db::exec(QStringLiteral("insert into sp (lb, txm, ppgg, dw, kcsl, kcjg, kcje) values "
                            "('饮料', 'KKKL', '可口可乐', '瓶', ?, ?, ?), ('饮料', 'XB', '雪碧', '瓶', 0, 0, 0)"),
             {R("1000"), R("10"), R("10000")});
    SlipFixture old;
    old.date = QStringLiteral("2020-01-01");
    old.cost = "10";
    for (const QString& dh : Owed)
        savedSlip(dh.startsWith(u'C') ? Kind::Purchase : Kind::Wholesale, dh, dh.startsWith(u'C') ? "甲厂" : "张三", "10",
                  "10", "0", true, old);
}

// The books as text: goods, numbers, slips and money, ledger sums. Which till got which number
// depends on who saved first, so slips are compared as a set, the owed ones by number.
QStringList books() {
    QStringList out;
    auto rows = [&](const QString& sql) {
        Db::Rows q = Db::query(sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columns(); ++i) row << q.value(i).toString();
            out << sql.left(40) + u'|' + row.join(u' ');
        }
    };
    rows(QStringLiteral("select txm, kcsl, kcje, kcjg from sp order by txm"));
    for (const QString& t : {QStringLiteral("cgglz"), QStringLiteral("xsglz")}) {
        const QString money = t == QLatin1String("cgglz") ? QStringLiteral("yfe, sfe") : QStringLiteral("yse, sse");
        rows(QStringLiteral("select dh from %1 order by dh").arg(t));
        rows(QStringLiteral("select hjsl, hjje, %2, qk from %1 where kdrq<>'' order by hjsl, hjje, %2, qk").arg(t, money));
        rows(QStringLiteral("select dh, %2, qk from %1 where rq='2020-01-01' order by dh").arg(t, money));
    }
    // Each slip's totals are its own lines' and its ledger rows': no line passed to another till's slip.
    rows(QStringLiteral("select count(*) from cgglz h where hjsl<>(select coalesce(sum(sl), 0) from cgfx f where f.dh=h.dh)"));
    rows(QStringLiteral("select count(*) from xsglz h where hjsl<>(select coalesce(sum(sl), 0) from xsfx f where f.dh=h.dh)"));
    rows(QStringLiteral("select count(*), sum(sl), sum(je) from cgfx"));
    rows(QStringLiteral("select count(*), sum(sl), sum(je), sum(cbje), sum(maoli) from xsfx"));
    rows(QStringLiteral("select count(*), sum(je) from fkfx"));
    rows(QStringLiteral("select count(*), sum(je) from skfx"));
    rows(QStringLiteral("select count(*) from cgglc where bj<>'yz' or hh<>''"));
    rows(QStringLiteral("select count(*) from xsglc where bj<>'yz' or hh<>''"));
    return out;
}

int till(const QString& folder, int n) {
    usePortableFolder(folder);
    Server::setKeychainEnabled(false);
    QString why;
    if (!DM1::create(&why)) {
        qCritical("till %d: %s", n, qPrintable(why));
        return 2;
    }
    try {
        work(n);
    } catch (const Db::Error& e) {
        qCritical("till %d: %s", n, qPrintable(e.text()));
        return 1;
    }
    DM1::destroy();
    return 0;
}

} // namespace

class TstConcurrency : public QObject {
    Q_OBJECT
private slots:
    void tillsEqualTheSerialReplay();
};

void TstConcurrency::tillsEqualTheSerialReplay() {
    PgCluster cluster;
    QVERIFY2(cluster.ok(), qPrintable(cluster.error()));
    QString why;
    QVERIFY2(cluster.createDatabase(QStringLiteral("shop"), &why), qPrintable(why));
    QVERIFY2(Pg::createShop(cluster.settings(QStringLiteral("shop")), cluster.password(), QStringLiteral("888"), &why),
             qPrintable(why));

    QTemporaryDir server;
    usePortableFolder(server.path());
    Server::setKeychainEnabled(false);
    QVERIFY2(Server::write(cluster.settings(QStringLiteral("shop")), cluster.password(), &why), qPrintable(why));
    QVERIFY2(DM1::create(&why), qPrintable(why));
    seed();
    DM1::destroy();

    QList<QProcess*> tills;
    for (int n = 0; n < Tills; ++n) {
        auto* p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(), {"--till", server.path(), QString::number(n)});
        tills << p;
    }
    for (QProcess* p : tills) {
        QVERIFY(p->waitForFinished(300000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }
    usePortableFolder(server.path());
    QVERIFY2(DM1::create(&why), qPrintable(why));
    const QStringList together = books();
    DM1::destroy();

    {
        // The same work one till after another, on the embedded engine.
        TestDb serial;
        seed();
        for (int n = 0; n < Tills; ++n) work(n);
        QCOMPARE(together, books());
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--till") == 0) {
        QCoreApplication app(argc, argv);
        return till(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    QApplication app(argc, argv);
    TstConcurrency t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_concurrency.moc"
