// Several tills on one PostgreSQL database at once: child processes (this program with
// --till) check out purchases and sales of the same goods and pay the same slips together;
// afterwards the books equal those of the same work done one after another on SQLite. Then
// single meetings of two PCs (--pc), timed by a third connection that holds a row lock: two
// audits adding the same new goods, a deadlock, a hung slip taken up on two PCs, and two tills
// paying from one member's stored value.
#include "data/db.h"
#include "data/dm.h"
#include "data/postgres.h"
#include "data/server.h"
#include "domain/finance/payments.h"
#include "domain/master/catalogue.h"
#include "domain/finance/methods.h"
#include "domain/members/loyalty.h"
#include "domain/members/members.h"
#include "ui/slips/slipdialogs.h"
#include "domain/slips/slipdomain.h"
#include "ui/slips/slipwindow.h"
#include "domain/slips/till.h"
#include "support/pgcluster.h"
#include "support/testkit.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <cstdio>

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

// One PC's step, run as a child: "checkout <kind> <code>…" checks out a slip of one of each
// goods (their names "货<code>", which need not be in the catalogue); "hold <number>" takes up
// the hung wholesale slip, says "held" and keeps it until its input closes.
int pc(const QString& folder, const QStringList& args) {
    usePortableFolder(folder);
    Server::setKeychainEnabled(false);
    QString why;
    if (!DM1::create(&why)) {
        qCritical("pc: %s", qPrintable(why));
        return 2;
    }
    try {
        if (args.value(0) == QLatin1String("checkout")) {
            QList<TillLine> lines;
            for (const QString& code : args.mid(2)) lines.append({code, QStringLiteral("货") + code, "1", "2"});
            tillCheckOut(Kind(args.value(1).toInt()), lines, QStringLiteral("甲厂"), false);
        } else if (args.value(0) == QLatin1String("stored")) {
            // "stored <code> <card> <amount>": one of the goods, paid from the member's stored value.
            const QString card = args.value(2);
            const qint64 member = Db::scalar(QStringLiteral("select id from hy where hykh=?"), {card}).toLongLong();
            const Decimal amount = D(args.value(3).toUtf8().constData());
            try {
                tillCheckOut(Kind::Retail, {{args.value(1), QStringLiteral("货") + args.value(1), "1", args.value(3)}}, Till::WalkIn,
                             false, {member, card, {Tender{Methods::StoredValue, amount, {}, {}}}});
            } catch (const Refused& e) {
                printf("%s\n", qPrintable(e.text()));
                fflush(stdout);
                DM1::destroy();
                return 5;
            }
        } else if (args.value(0) == QLatin1String("race")) {
            // "race <code> <card>": one-line sales of the goods until the day has no number
            // left, every other one paying 5.00 of it from the member's stored value; a sale
            // refused (the balance spent by the other till) goes on to the next.
            const QString card = args.value(2);
            const qint64 member = Db::scalar(QStringLiteral("select id from hy where hykh=?"), {card}).toLongLong();
            for (int n = 0;; ++n) {
                TillPayer payer;
                if (n % 2 == 1) payer = {member, card, {Tender{Methods::StoredValue, D("5"), {}, {}}, Tender{Methods::Cash, D("5"), {}, {}}}};
                try {
                    tillCheckOut(Kind::Retail, {{args.value(1), QStringLiteral("货") + args.value(1), "1", "10"}}, Till::WalkIn,
                                 n % 2 == 0, payer);
                } catch (const Refused& e) {
                    if (e.text() == DailyLimit) break;
                } catch (const Db::Error& e) {
                    if (e.text() == DailyLimit) break;
                    throw;
                }
            }
        } else if (args.value(0) == QLatin1String("addgoods")) {
            Catalogue::Entry e{QStringLiteral("饮料"), QStringLiteral("货") + args.value(1), args.value(1), QStringLiteral("瓶"), {}, {}, {}};
            if (std::holds_alternative<Words::Refusal>(Catalogue::saveEntry(e, std::nullopt))) return 4;
        } else if (args.value(0) == QLatin1String("hold")) {
            const qint64 id = Db::scalar(QStringLiteral("select id from xsglz where dh=?"), {args.value(1)}).toLongLong();
            if (!takeUp(kindDesc(Kind::Wholesale), id)) return 3;
            printf("held\n");
            fflush(stdout);
            while (getchar() != EOF) {}
        }
    } catch (const Db::Error& e) {
        qCritical("pc: %s", qPrintable(e.text()));
        return 1;
    }
    DM1::destroy();
    return 0;
}

} // namespace

class TstConcurrency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void tillsEqualTheSerialReplay();
    void newGoodsMadeOnce_data();
    void newGoodsMadeOnce();
    void deadlockedAuditRunsAgain();
    void hungSlipTakenUpOnOnePc();
    void storedValueSpentOnce();
    void racersAtTheDaysLastNumbers();

private:
    // A new shop database `name`, this program on it (the connection file in folder_).
    bool openShop(const QString& name);
    QProcess* startPc(const QStringList& args);
    // Lock requests waiting on the cluster now.
    int waiting(const PgSession& s) const { return s.scalar("select count(*) from pg_locks where not granted").toInt(); }

    std::unique_ptr<PgCluster> pg_;
    std::unique_ptr<QTemporaryDir> folder_;
};

void TstConcurrency::initTestCase() {
    pg_ = std::make_unique<PgCluster>();
    QVERIFY2(pg_->ok(), qPrintable(pg_->error()));
}

void TstConcurrency::cleanup() { DM1::destroy(); }

bool TstConcurrency::openShop(const QString& name) {
    QString why;
    folder_ = std::make_unique<QTemporaryDir>();
    usePortableFolder(folder_->path());
    Server::setKeychainEnabled(false);
    const bool ok = pg_->createDatabase(name, &why) && Pg::createShop(pg_->settings(name), pg_->password(), "888", &why)
                    && Server::write(pg_->settings(name), pg_->password(), &why) && DM1::create(&why);
    if (!ok) qWarning("%s", qPrintable(why));
    return ok;
}

QProcess* TstConcurrency::startPc(const QStringList& args) {
    auto* p = new QProcess(this);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), QStringList{"--pc", folder_->path()} + args);
    return p;
}

void TstConcurrency::tillsEqualTheSerialReplay() {
    QVERIFY(openShop("shop"));
    seed();
    DM1::destroy();
    const QTemporaryDir& server = *folder_;
    QString why;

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

// An audit adds goods not in the catalogue yet, and is held up, with its new row made, by a
// lock on its next goods. A second audit adding the same goods waits and adds to that row; the
// goods editor adding them waits and is refused as a duplicate. Never a second row.
void TstConcurrency::newGoodsMadeOnce_data() {
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stock");
    // A purchase and a movement: their slip numbers never meet, only their goods.
    QTest::newRow("second audit") << "audits" << QStringList{"checkout", QString::number(int(Kind::Movement)), "AXIN", "ZZZ"} << 0
                                  << "2";
    QTest::newRow("goods editor") << "editor" << QStringList{"addgoods", "AXIN"} << 4 << "1";
}

void TstConcurrency::newGoodsMadeOnce() {
    QFETCH(QString, shop);
    QFETCH(QStringList, second);
    QFETCH(int, exitCode);
    QFETCH(QString, stock);
    QVERIFY(openShop(shop));
    Db::exec("insert into sp (lb, txm, ppgg, dw) values ('饮料', 'ZZZ', '货ZZZ', '瓶')");
    PgSession blocker(*pg_, shop);
    QVERIFY(blocker.exec({"begin", "select 1 from sp where txm='ZZZ' for update"}));
    QProcess* first = startPc({"checkout", QString::number(int(Kind::Purchase)), "AXIN", "ZZZ"});
    QTRY_COMPARE_WITH_TIMEOUT(waiting(blocker), 1, 30000);
    QProcess* other = startPc(second);
    QTRY_COMPARE_WITH_TIMEOUT(waiting(blocker), 2, 30000);
    QVERIFY(blocker.exec({"rollback"}));
    QVERIFY(first->waitForFinished(60000));
    QCOMPARE(first->exitCode(), 0);
    QVERIFY(other->waitForFinished(60000));
    QCOMPARE(other->exitCode(), exitCode);
    QCOMPARE(Db::scalar("select count(*) from sp where txm='AXIN'").toInt(), 1);
    QCOMPARE(Db::scalar("select kcsl from sp where txm='AXIN'").toLongLong(), D(qPrintable(stock)).raw());
}

// A till's audit and another connection lock two goods in opposite order: the server breaks
// the till's transaction off (the other waits far longer before it looks for a deadlock), and
// the till runs its save again, unseen, once the other is done.
void TstConcurrency::deadlockedAuditRunsAgain() {
    QVERIFY(openShop("deadlock"));
    Db::exec("insert into sp (lb, txm, ppgg, dw) values ('饮料', 'AAA', '货AAA', '瓶'), ('饮料', 'BBB', '货BBB', '瓶')");
    PgSession other(*pg_, "deadlock");
    QVERIFY(other.exec({"set deadlock_timeout = '60s'", "begin", "select 1 from sp where txm='BBB' for update"}));
    QProcess* till = startPc({"checkout", QString::number(int(Kind::Purchase)), "AAA", "BBB"});
    QTRY_COMPARE_WITH_TIMEOUT(waiting(other), 1, 30000);
    // Waits until the till's side of the deadlock gives way.
    QString why;
    QVERIFY2(other.exec({"select 1 from sp where txm='AAA' for update"}, &why), qPrintable(why));
    QVERIFY(other.exec({"rollback"}));
    QVERIFY(till->waitForFinished(60000));
    QCOMPARE(till->exitCode(), 0);
    QCOMPARE(Db::scalar("select count(*) from cgglz").toInt(), 1);
    QCOMPARE(Db::scalar("select sum(kcsl) from sp").toLongLong(), D("2").raw());
}

// A hung slip taken up on one PC is refused on another with a prompt, and that window keeps
// what it had; once the first lets it go, the second takes it.
void TstConcurrency::hungSlipTakenUpOnOnePc() {
    QVERIFY(openShop("hung"));
    const QString dh = "PFD20240315001";
    savedSlip(Kind::Wholesale, dh, "张三", "2", "5", "0", false);
    QProcess* first = startPc({"hold", dh});
    QVERIFY(first->waitForReadyRead(30000));
    QCOMPARE(first->readLine().trimmed(), QByteArray("held"));

    MsgScript msgs;
    DialogScript dialogs;
    dialogs.on<SlipChooser>([](SlipChooser& d) { d.chooseButton()->click(); });
    TFtjpfd1 w;
    w.show();
    QTest::qWait(0);
    const QString proposed = w.box("dh")->text();
    w.button("BB2")->click();
    QCOMPARE(msgs.texts(), QStringList{TakenElsewhere.arg(dh)});
    QCOMPARE(msgs.lastKind(), Msg::Kind::Info);
    QCOMPARE(w.box("dh")->text(), proposed);
    QCOMPARE(w.headerId(), 0);
    QCOMPARE(dialogs.shown().size(), 1);
    // Nor is it deleted from the records while the other PC has it.
    QVERIFY(!deleteSlip(kindDesc(Kind::Wholesale), dh));
    QCOMPARE(Db::scalar("select count(*) from xsglz where dh=?", {dh}).toInt(), 1);

    first->closeWriteChannel();
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitCode(), 0);
    msgs.clear();
    w.button("BB2")->click();
    QCOMPARE(msgs.texts(), QStringList());
    QCOMPARE(w.box("dh")->text(), dh);
    QVERIFY(w.headerId() != 0);
    w.close();
}

// Two tills pay 20.00 each from a member's 30.00 of stored value at once: both wait on the
// member's row (held by a third connection), then one is paid and the other refused with the
// balance left; the balance is exactly the ledger's, and the refused slip left nothing.
void TstConcurrency::storedValueSpentOnce() {
    QVERIFY(openShop("stored"));
    Db::exec("insert into sp (lb, txm, ppgg, dw) values ('饮料', 'AAA', '货AAA', '瓶'), ('饮料', 'BBB', '货BBB', '瓶')");
    const Words::Saved saved = Members::saveEntry({"C1", "13800000001", "李小红", "普通会员", {}, {}}, std::nullopt);
    QVERIFY(std::holds_alternative<qint64>(saved));
    const qint64 member = std::get<qint64>(saved);
    QVERIFY(std::holds_alternative<Loyalty::Voucher>(Loyalty::topUp({member, D("30"), D("0"), "现金", {}, {}})));

    PgSession blocker(*pg_, "stored");
    QVERIFY(blocker.exec({"begin", QStringLiteral("select 1 from hy where id=%1 for update").arg(member)}));
    QList<QProcess*> tills{startPc({"stored", "AAA", "C1", "20"}), startPc({"stored", "BBB", "C1", "20"})};
    QTRY_COMPARE_WITH_TIMEOUT(waiting(blocker), 2, 30000);
    QVERIFY(blocker.exec({"rollback"}));
    QList<int> codes;
    QStringList said;
    for (QProcess* p : tills) {
        QVERIFY(p->waitForFinished(60000));
        codes << p->exitCode();
        said << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
    }
    std::sort(codes.begin(), codes.end());
    QCOMPARE(codes, (QList<int>{0, 5}));
    QVERIFY2(said.contains(Loyalty::StoredShort.arg("10.00")), qPrintable(said.join('|')));
    QCOMPARE(Db::scalar("select czye from hy where id=?", {member}).toLongLong(), D("10").raw());
    QCOMPARE(Loyalty::unbalanced(), QList<qint64>());
    QCOMPARE(Db::scalar("select count(*) from czmx where lx=?", {Loyalty::Kind::Spent}).toInt(), 1);
    QCOMPARE(Db::scalar("select count(*) from xsglz where shbj='已审核'").toInt(), 1);
    QCOMPARE(Db::scalar("select count(*) from xsglz").toInt(), 1);
    QCOMPARE(Db::scalar("select sum(kcsl) from sp").toLongLong(), D("-1").raw());
}

// Two tills sell at once on the day's last numbers, proposing the same ones, until the day has
// none left; half the sales pay from one member's stored value, which runs out. Every audited
// slip is exactly its saved lines and its ledger rows.
void TstConcurrency::racersAtTheDaysLastNumbers() {
    QVERIFY(openShop("race"));
    Db::exec("insert into sp (lb, txm, ppgg, dw, kcsl) values ('饮料', 'AAA', '货AAA', '瓶', 0), ('饮料', 'BBB', '货BBB', '瓶', 0)");
    const Words::Saved saved = Members::saveEntry({"C1", "13800000001", "李小红", "普通会员", {}, {}}, std::nullopt);
    QVERIFY(std::holds_alternative<qint64>(saved));
    QVERIFY(std::holds_alternative<Loyalty::Voucher>(Loyalty::topUp({std::get<qint64>(saved), D("40"), D("0"), "现金", {}, {}})));
    // The day's numbers up to 960 are taken already.
    const QString today = Clock::today().toString(Qt::ISODate);
    Db::exec(QStringLiteral("insert into xsglz (dh, rq, kdrq, kh, shbj) select 'XSD' || ? || lpad(n::text, 3, '0'), ?, ?, '散客', '未审核' "
                            "from generate_series(1, 960) n"),
             {Clock::today().toString("yyyyMMdd"), today, today});
    QList<QProcess*> tills{startPc({"race", "AAA", "C1"}), startPc({"race", "BBB", "C1"})};
    for (QProcess* p : tills) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitCode(), 0);
    }
    QCOMPARE(Db::scalar("select count(*) from xsglz").toInt(), 999);
    // Each audited slip: its header, its saved lines and its ledger rows agree.
    const auto mismatched = [](const QString& what, const QString& sum) {
        return Db::scalar(QStringLiteral("select string_agg(h.dh, ' ') from xsglz h where h.shbj='已审核' and h.hjsl <> "
                                         "(select coalesce(sum(%1), 0) from %2 c where c.dh=h.dh%3)")
                              .arg(sum, what, what == QLatin1String("xsglc") ? QStringLiteral(" and c.bj<>'dz'") : QString()))
            .toString();
    };
    QCOMPARE(mismatched("xsglc", "c.sl"), QString());
    QCOMPARE(mismatched("xsfx", "c.sl"), QString());
    QCOMPARE(Db::scalar("select count(*) from xsglc c where c.bj<>'dz' and not exists "
                        "(select 1 from xsfx f where f.dh=c.dh and f.txm=c.txm and f.sl=c.sl and f.je=c.je)").toInt(), 0);
    QCOMPARE(Loyalty::unbalanced(), QList<qint64>());
}

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--till") == 0) {
        QCoreApplication app(argc, argv);
        return till(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    }
    if (argc >= 4 && qstrcmp(argv[1], "--pc") == 0) {
        QCoreApplication app(argc, argv);
        return pc(QString::fromLocal8Bit(argv[2]), app.arguments().mid(3));
    }
    QApplication app(argc, argv);
    TstConcurrency t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_concurrency.moc"
