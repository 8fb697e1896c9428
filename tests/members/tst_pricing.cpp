// The price of a till line: the lowest valid one of retail, the member's and the promotions
// in force, over dates, hours, weekdays, members-only and quantity prices.
#include "domain/members/pricing.h"
#include "support/testkit.h"

#include <QtTest>

using namespace Pricing;

namespace {

// 2024-03-11 is a Monday; every promotion names goods 1 (饮料) or its category.
Promotion promo(const char* key) {
    // The week set below runs Monday to Sunday with both ends included. Only 周五 and 周末 widen it to
    // the month. A key that matches no branch returns a promotion that has only its name and these
    // dates set.
    Promotion p;
    p.name = QString::fromUtf8(key);
    p.from = QDate(2024, 3, 11);
    p.to = QDate(2024, 3, 17);
    const QString k = QString::fromUtf8(key);
    if (k == "早市") {          // 特价 7, 09:00–12:00 that week
        p.id = 1, p.kind = Kind::Special, p.goods = 1, p.price = D("7");
        // The rows show that start counts and end does not: 09:00 gets 7, 08:59:59 and 12:00 get
        // retail 10.
        p.start = QTime(9, 0), p.end = QTime(12, 0);
    } else if (k == "周五") {   // 饮料 9折 on Fridays of the month
        p.id = 2, p.kind = Kind::Discount, p.category = "饮料", p.rate = D("0.9");
        // Weekday digits are read with Monday as 1. The Friday four days after the Monday matches
        // "5", and the Saturday after it matches "67".
        p.from = QDate(2024, 3, 1), p.to = QDate(2024, 3, 31), p.weekdays = "5";
    } else if (k == "周末") {   // 饮料 8折 on Saturdays and Sundays of the month
        p.id = 3, p.kind = Kind::Discount, p.category = "饮料", p.rate = D("0.8");
        p.from = QDate(2024, 3, 1), p.to = QDate(2024, 3, 31), p.weekdays = "67";
    } else if (k == "第二件半价") {
        // Only the second unit is halved, so two units cost 10 + 5 = 15, a unit price of 7.5.
        p.id = 4, p.kind = Kind::Nth, p.goods = 1, p.nth = 2, p.rate = D("0.5");
    } else if (k == "第三件6元") {
        // The third unit costs 6, so three units cost 10 + 10 + 6 = 26, shown as 8.6667 a unit.
        p.id = 5, p.kind = Kind::Nth, p.goods = 1, p.nth = 3, p.price = D("6");
    } else if (k == "会员日") {   // 特价 6, members only
        p.id = 6, p.kind = Kind::Special, p.goods = 1, p.price = D("6"), p.membersOnly = true;
    } else if (k == "已停") {
        // At 1 it would beat every other price, so the retail rows for it show that a stopped
        // promotion is skipped.
        p.id = 7, p.kind = Kind::Special, p.goods = 1, p.price = D("1"), p.stopped = true;
    } else if (k == "全场95折") {
        // With neither goods nor category set, it applies to any goods: 10 × 0.95 = 9.5.
        p.id = 8, p.kind = Kind::Discount, p.rate = D("0.95");
    } else if (k == "他类") {
        p.id = 9, p.kind = Kind::Discount, p.category = "零食", p.rate = D("0.5");
    } else if (k == "特价8") {
        // It equals the member price of 8, which is the tie case.
        p.id = 10, p.kind = Kind::Special, p.goods = 1, p.price = D("8");
    } else if (k == "他货") {
        p.id = 11, p.kind = Kind::Special, p.goods = 2, p.price = D("1");
    }
    return p;
}

} // namespace

// Each data row prices goods 1 (retail 10, member price 8) under one set of promotions, member
// terms, quantities and moment, and checks the unit price, amount and rule text.
class TestPricing : public QObject {
    Q_OBJECT
private slots:
    void lowestValidPrice_data() {
        QTest::addColumn<QStringList>("promotions");
        QTest::addColumn<QString>("member");   // "": none; "rate,memberPrice"
        QTest::addColumn<QString>("quantity");
        // The number of units of the same goods already on the slip before this line; quantity
        // prices count from it.
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("rule");
        // Wednesday 10:00 lies inside 早市's hours, and Friday 15:00 lies outside them.
        const QDateTime wed10(QDate(2024, 3, 13), QTime(10, 0));
        const QDateTime fri15(QDate(2024, 3, 15), QTime(15, 0));
        // It returns the QTestData reference so that each row's values can be chained with <<.
        auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
        // Goods 1: retail 10, member price 8.
        row("retail alone") << QStringList{} << "" << "2" << "0" << wed10 << "10" << "20.00" << "";
        row("member price") << QStringList{} << "1,1" << "1" << "0" << wed10 << "8" << "8.00" << "会员价";
        // 10 × 0.75 = 7.5 beats the member price of 8, so the level rate wins.
        row("level discount below member price") << QStringList{} << "0.75,1" << "1" << "0" << wed10 << "7.5" << "7.50"
                                                 << "会员7.5折";
        row("member price below level discount") << QStringList{} << "0.9,1" << "1" << "0" << wed10 << "8" << "8.00" << "会员价";
        // Flag 0 turns the member price off, so only the level rate applies: 10 × 0.9 = 9.
        row("level without member price") << QStringList{} << "0.9,0" << "1" << "0" << wed10 << "9" << "9.00" << "会员9折";
        // Hours: [09:00, 12:00).
        row("special within its hours") << QStringList{"早市"} << "" << "1" << "0" << wed10 << "7" << "7.00" << "特价：早市";
        row("special at its first minute") << QStringList{"早市"} << "" << "1" << "0"
                                           << QDateTime(QDate(2024, 3, 13), QTime(9, 0)) << "7" << "7.00" << "特价：早市";
        row("special a second before") << QStringList{"早市"} << "" << "1" << "0"
                                       << QDateTime(QDate(2024, 3, 13), QTime(8, 59, 59)) << "10" << "10.00" << "";
        row("special at its end") << QStringList{"早市"} << "" << "1" << "0" << QDateTime(QDate(2024, 3, 13), QTime(12, 0))
                                  << "10" << "10.00" << "";
        // Dates: both days included.
        row("special on its first day") << QStringList{"早市"} << "" << "1" << "0"
                                        << QDateTime(QDate(2024, 3, 11), QTime(11, 59)) << "7" << "7.00" << "特价：早市";
        row("special on its last day") << QStringList{"早市"} << "" << "1" << "0"
                                       << QDateTime(QDate(2024, 3, 17), QTime(11, 59)) << "7" << "7.00" << "特价：早市";
        row("special the day after") << QStringList{"早市"} << "" << "1" << "0" << QDateTime(QDate(2024, 3, 18), QTime(10, 0))
                                     << "10" << "10.00" << "";
        row("special the day before") << QStringList{"早市"} << "" << "1" << "0" << QDateTime(QDate(2024, 3, 10), QTime(10, 0))
                                      << "10" << "10.00" << "";
        // Weekdays.
        row("discount on its weekday") << QStringList{"周五", "周末"} << "" << "3" << "0" << fri15 << "9" << "27.00"
                                       << "折扣：周五";
        row("discount on another weekday") << QStringList{"周五", "周末"} << "" << "1" << "0"
                                           << QDateTime(QDate(2024, 3, 16), QTime(15, 0)) << "8" << "8.00" << "折扣：周末";
        row("no discount midweek") << QStringList{"周五", "周末"} << "" << "1" << "0" << wed10 << "10" << "10.00" << "";
        // Members only.
        row("members-only without a member") << QStringList{"会员日"} << "" << "1" << "0" << wed10 << "10" << "10.00" << "";
        // "1,0" still makes a member, with no level discount and no member price, which is enough
        // for the members-only special of 6.
        row("members-only with a member") << QStringList{"会员日"} << "1,0" << "1" << "0" << wed10 << "6" << "6.00"
                                          << "特价：会员日";
        row("stopped") << QStringList{"已停"} << "" << "1" << "0" << wed10 << "10" << "10.00" << "";
        // What it names.
        row("all goods") << QStringList{"全场95折"} << "" << "1" << "0" << wed10 << "9.5" << "9.50" << "折扣：全场95折";
        row("another category") << QStringList{"他类"} << "" << "1" << "0" << wed10 << "10" << "10.00" << "";
        row("other goods") << QStringList{"他货"} << "" << "1" << "0" << wed10 << "10" << "10.00" << "";
        // The lowest wins, never two at once; on a tie the member's before a promotion.
        row("lowest of four") << QStringList{"周五", "全场95折", "早市"} << "0.9,1" << "1" << "0"
                              << QDateTime(QDate(2024, 3, 15), QTime(10, 0)) << "7" << "7.00" << "特价：早市";
        // Member price and 特价8 are both 8, and the rule text shows that the member's price is
        // kept.
        row("tie goes to the member's") << QStringList{"特价8"} << "1,1" << "1" << "0" << wed10 << "8" << "8.00" << "会员价";
        // Quantity prices count whole units over the slip.
        row("first unit, full price") << QStringList{"第二件半价"} << "" << "1" << "0" << wed10 << "10" << "10.00" << "";
        row("second unit on its own line") << QStringList{"第二件半价"} << "" << "1" << "1" << wed10 << "5" << "5.00"
                                          << "第2件：第二件半价";
        // Units 1 and 2 cost 10 + 5 = 15, a unit price of 7.5.
        row("two in one line") << QStringList{"第二件半价"} << "" << "2" << "0" << wed10 << "7.5" << "15.00"
                               << "第2件：第二件半价";
        // Only unit 2 is the second unit, so the cost is 10 + 5 + 10 = 25, shown as 8.3333 a unit
        // while the amount stays 25.00.
        row("three in one line") << QStringList{"第二件半价"} << "" << "3" << "0" << wed10 << "8.3333" << "25.00"
                                 << "第2件：第二件半价";
        // Half a unit makes no second whole unit, so 1.5 × 10 = 15.00 at retail.
        row("part units count nothing") << QStringList{"第二件半价"} << "" << "1.5" << "0" << wed10 << "10" << "15.00" << "";
        row("third at a price") << QStringList{"第三件6元"} << "" << "3" << "0" << wed10 << "8.6667" << "26.00"
                                << "第3件：第三件6元";
        // The special gives 2 × 7 = 14, which is below the quantity price's 15, so the special is
        // chosen.
        row("special beats the quantity price") << QStringList{"第二件半价", "早市"} << "" << "2" << "0" << wed10 << "7"
                                                << "14.00" << "特价：早市";
        // Returns: the lowest unit price, and no quantity price.
        row("return at the member price") << QStringList{"第二件半价"} << "1,1" << "-2" << "0" << wed10 << "8" << "-16.00"
                                          << "会员价";
        row("return, no quantity price") << QStringList{"第二件半价"} << "" << "-2" << "0" << wed10 << "10" << "-20.00" << "";
    }
    void lowestValidPrice() {
        QFETCH(QStringList, promotions);
        QFETCH(QString, member);
        QFETCH(QString, quantity);
        QFETCH(QString, earlier);
        QFETCH(QDateTime, at);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(QString, rule);
        QList<Promotion> list;
        // The keys go through UTF-8 again because promo takes a C string.
        for (const QString& k : promotions) list << promo(k.toUtf8().constData());
        std::optional<Terms> terms;
        // The part before the comma is the level rate, and "1" after it turns the goods' member
        // price on.
        if (!member.isEmpty()) terms = Terms{D(member.section(',', 0, 0).toUtf8()), member.section(',', 1) == "1"};
        const Goods g{1, QStringLiteral("饮料"), D("10"), D("8")};
        // earlier is passed as its own argument, separate from quantity, so that quantity prices
        // can count units across lines.
        const Priced p = Pricing::price(g, D(quantity.toUtf8()), D(earlier.toUtf8()), terms, list, at);
        QCOMPARE(p.price.toString(), price);
        QCOMPARE(p.amount.format00(), amount);
        QCOMPARE(p.rule, rule);
        // A promotion id is set exactly when the rule names a promotion; rules that begin with 会员
        // are the member's own prices.
        QCOMPARE(p.promotion != 0, !rule.isEmpty() && !rule.startsWith("会员"));
    }

    // Goods without a member price, or a member price of 0, take none.
    void noMemberPriceWhenNone() {
        // The member price is 0 while the member terms ask for it, so the expected price is
        // retail.
        const Goods g{1, QStringLiteral("饮料"), D("10"), D("0")};
        const Priced p = Pricing::price(g, D("1"), D("0"), Terms{D("1"), true}, {}, QDateTime(QDate(2024, 3, 13), QTime(10, 0)));
        QCOMPARE(p.price, D("10"));
        QCOMPARE(p.rule, QString());
    }
};

// No QApplication is created because pricing needs no event loop or widgets.
QTEST_APPLESS_MAIN(TestPricing)
#include "tst_pricing.moc"
