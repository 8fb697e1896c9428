/*
 * Qt test cases for Decimal, a fixed-point number held as a 64-bit count of ten-thousandths, and
 * for normaliseTypedNumber. Each *_data function fills a table of rows, and the slot of the same
 * name reads each row's columns by name with QFETCH. The expected values pin down half-to-even
 * rounding wherever digits are dropped: at the fifth decimal on parsing and division, and at the
 * third on two-decimal output. They also pin the exceptions thrown on overflow and on division by
 * a default-constructed Decimal, and which typed texts read as zero, as a number, or as none.
 */
#include "data/decimal.h"
#include "ui/keys.h"

#include <QTest>

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    // Column names must match the QFETCH names in parse exactly, or the test aborts at run time.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        // raw() counts ten-thousandths, so "12" becomes 12 × 10000 = 120000.
        QTest::newRow("integer") << "12" << true << qint64(120000);
        QTest::newRow("decimals") << "12.345" << true << qint64(123450);
        QTest::newRow("leading point") << ".25" << true << qint64(2500);
        QTest::newRow("trailing point") << "3." << true << qint64(30000);
        QTest::newRow("negative") << "-0.125" << true << qint64(-1250);
        QTest::newRow("plus") << "+1" << true << qint64(10000);
        QTest::newRow("blanks") << " 7.5 " << true << qint64(75000);
        // A fifth decimal of exactly 5 is a tie. 0.00005 is 0.5 ten-thousandths, which rounds to
        // the even 0.
        QTest::newRow("fifth decimal half even down") << "0.00005" << true << qint64(0);
        // 0.00015 is 1.5 ten-thousandths, which rounds up to the even 2.
        QTest::newRow("fifth decimal half even up") << "0.00015" << true << qint64(2);
        // Digits past the fifth break the tie: 0.51 ten-thousandths rounds up to 1.
        QTest::newRow("beyond half") << "0.000051" << true << qint64(1);
        // For refused rows the raw column is never compared and only fills the row.
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("minus alone") << "-" << false << qint64(0);
        QTest::newRow("letters") << "12a" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        // Only ASCII digits are accepted; other Unicode digits make the parse fail.
        QTest::newRow("full-width digits") << "１２" << false << qint64(0);
        // Twenty nines times 10000 does not fit in 64 bits, so the parse fails instead of
        // wrapping.
        QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        auto d = Decimal::parse(text);
        QCOMPARE(d.has_value(), ok);
        // d is dereferenced only when a value is expected, so refused rows never touch an empty
        // optional.
        if (ok) QCOMPARE(d->raw(), raw);
    }

    // Amounts the program stores: "0.00" rounds the magnitude half to even.
    void format00_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Two-decimal output also rounds half to even: 0.125 keeps the even 2, while 0.135 goes up
        // to the even 4.
        QTest::newRow("0.125") << "0.125" << "0.12";
        QTest::newRow("0.135") << "0.135" << "0.14";
        // Rounding works on the magnitude, so negatives mirror positives and do not round toward
        // minus infinity.
        QTest::newRow("-0.125") << "-0.125" << "-0.12";
        QTest::newRow("-0.135") << "-0.135" << "-0.14";
        QTest::newRow("whole") << "3" << "3.00";
        // -0.001 rounds to zero and is shown without a sign, never as "-0.00".
        QTest::newRow("tiny negative") << "-0.001" << "0.00";
        QTest::newRow("12.355") << "12.355" << "12.36";
    }
    void format00() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Every row's value must parse, since the optional is dereferenced unchecked.
        QCOMPARE(Decimal::parse(value)->format00(), expected);
    }

    void lineAmounts_data() {
        QTest::addColumn<QString>("sl");
        QTest::addColumn<QString>("jg");
        QTest::addColumn<QString>("je");
        // 3 × 0.125 is exactly 0.375. At two decimals that is a tie, and half to even gives 0.38.
        QTest::newRow("3 x 0.125") << "3" << "0.125" << "0.38";
        QTest::newRow("1 x 0.125") << "1" << "0.125" << "0.12";
        QTest::newRow("3 x 2.5") << "3" << "2.5" << "7.50";
        // A negative quantity gives a negative amount: -2 × 1.255 is exactly -2.51, with no
        // rounding.
        QTest::newRow("return") << "-2" << "1.255" << "-2.51";
        // 0.3333 × 3 is 0.9999, which rounds to 1.00 only when shown. The product itself keeps
        // four decimals.
        QTest::newRow("fine quantity") << "0.3333" << "3" << "1.00";
    }
    void lineAmounts() {
        QFETCH(QString, sl);
        QFETCH(QString, jg);
        QFETCH(QString, je);
        QCOMPARE((*Decimal::parse(sl) * *Decimal::parse(jg)).format00(), je);
    }

    void shortestForm_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // toString drops trailing zeros, and the point too once no decimals remain.
        QTest::newRow("7.50") << "7.50" << "7.5";
        QTest::newRow("3.0000") << "3.0000" << "3";
        // Negative zero parses to raw 0 and prints without a sign.
        QTest::newRow("zero") << "-0" << "0";
        QTest::newRow("four decimals") << "-1.2345" << "-1.2345";
    }
    void shortestForm() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::parse(value)->toString(), expected);
    }

    void quotientRoundsHalfEven() {
        // Unit cost 10 / 3 and 0.0001 / 2 (a tie at the fifth decimal).
        QCOMPARE((Decimal::fromInt(10) / Decimal::fromInt(3)).toString(), QStringLiteral("3.3333"));
        // 1 ten-thousandth / 2 is a tie at 0.5 raw, which rounds to the even 0.
        QCOMPARE((Decimal::fromRaw(1) / Decimal::fromInt(2)).raw(), qint64(0));
        // 3 / 2 gives 1.5 raw, which rounds to the even 2.
        QCOMPARE((Decimal::fromRaw(3) / Decimal::fromInt(2)).raw(), qint64(2));
        // Dividing by a default-constructed Decimal throws DecimalError instead of returning a
        // value.
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromInt(1) / Decimal());
    }

    void overflowIsAnError() {
        // Half of INT64_MAX plus one, so doubling it passes INT64_MAX by one.
        const Decimal big = Decimal::fromRaw(INT64_MAX / 2 + 1);
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, big + big);
        // The product 3 × big goes far beyond 64 bits and must throw, not wrap.
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, big * Decimal::fromInt(3));
        // INT64_MIN has no positive counterpart in 64 bits, so negating it throws.
        QVERIFY_THROWS_EXCEPTION(DecimalOverflow, -Decimal::fromRaw(INT64_MIN));
    }

    // The one reading of a typed number: what its box shows once left, or nothing.
    void fromTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");   // "none": not a number
        // Blank, a lone sign, a lone point and "-." all read as zero, not as none.
        QTest::newRow("blank") << "  " << "0";
        QTest::newRow("minus alone") << "-" << "0";
        QTest::newRow("point alone") << "." << "0";
        QTest::newRow("minus point") << "-." << "0";
        // Blanks around the text are ignored, and toString shows the shortest form, so "3.10"
        // comes back as "3.1".
        QTest::newRow("exact") << " 3.10 " << "3.1";
        QTest::newRow("two decimals kept exactly") << "-7.05" << "-7.05";
        // Typed values are rounded to two decimals half to even: 12.345 gives 12.34.
        QTest::newRow("three decimals, half to even") << "12.345" << "12.34";
        QTest::newRow("three decimals, up") << "12.355" << "12.36";
        QTest::newRow("negative rounded") << "-0.125" << "-0.12";
        // Only text that cannot be a number gives none; the slot maps an empty optional to "none".
        QTest::newRow("no number") << "12a" << "none";
        QTest::newRow("two points") << "1.2.3" << "none";
        QTest::newRow("out of range") << "99999999999999999999" << "none";
    }
    void fromTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        const std::optional<Decimal> d = Decimal::fromTyped(typed);
        QCOMPARE(d ? d->toString() : QStringLiteral("none"), value);
    }

    // A number box being left.
    void typedNumbers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("12.345") << "12.345" << "12.34";
        QTest::newRow("12.355") << "12.355" << "12.36";
        QTest::newRow("minus") << "-" << "0";
        QTest::newRow("empty") << "" << "0";
        // normaliseTypedNumber returns text for the box, so a value already at two decimals keeps
        // its trailing zero, unlike fromTyped's toString.
        QTest::newRow("two decimals kept") << "3.10" << "3.10";
        QTest::newRow("negative rounded") << "-0.125" << "-0.12";
    }
    void typedNumbers() {
        QFETCH(QString, typed);
        QFETCH(QString, left);
        QCOMPARE(normaliseTypedNumber(typed), left);
    }
};

// QTEST_APPLESS_MAIN builds main without a QApplication, so these tests must not need one.
QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
