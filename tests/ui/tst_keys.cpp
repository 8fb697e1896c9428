/*
 * Tests the keyboard rules that Keys::install, Keys::setPicker and NumberEdit give a window. Each
 * test builds a small Form dialog and presses keys with the kit's helpers. It then checks where
 * the focus lands, which button's counter rose, and what the number box shows or reads.
 * Data-driven cases cover keys, pastes and input-method commits into the number box, rounding when
 * focus leaves it, and reading it against a maximum and the negative setting.
 */
#include "support/testkit.h"
#include "ui/keys.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Every widget is a child of w and is destroyed with it. The dialog is shown and made active so
// that key events reach the focused box.
struct Form {
    QDialog w;
    QLineEdit* a = new QLineEdit(&w);
    QLineEdit* picker = new QLineEdit(&w);
    QCheckBox* check = new QCheckBox(&w);
    NumberEdit* price = new NumberEdit(&w);
    QPushButton* save = new QPushButton("保存", &w);
    QPushButton* close = new QPushButton("关闭", &w);
    int saved = 0, closed = 0, picked = 0;
    Form() {
        auto* l = new QVBoxLayout(&w);
        for (QWidget* x : {static_cast<QWidget*>(a), static_cast<QWidget*>(picker), static_cast<QWidget*>(check),
                           static_cast<QWidget*>(price), static_cast<QWidget*>(save), static_cast<QWidget*>(close)})
            l->addWidget(x);
        QObject::connect(save, &QPushButton::clicked, [this] { ++saved; });
        QObject::connect(close, &QPushButton::clicked, [this] { ++closed; });
        // As the tests use it, Esc presses close, and Enter in price, the last box, presses save.
        Keys::install(&w, close, save, price);
        // The callback only counts openings. Enter in an empty or blank picker box calls it
        // instead of moving on.
        Keys::setPicker(picker, [this] { ++picked; });
        w.show();
        QApplication::setActiveWindow(&w);
    }
};

} // namespace

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void enterWalksTheBoxesThenActs() {
        Form f;
        f.a->setFocus();
        // Enter moves the focus in layout order: a, picker, check, price.
        pressKey(f.a, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.picker);
        typeText(f.picker, "张");
        pressKey(f.picker, Qt::Key_Return);   // not empty: moves on
        QCOMPARE(f.picked, 0);
        QCOMPARE(QApplication::focusWidget(), f.check);
        pressKey(f.check, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.price);
        pressKey(f.price, Qt::Key_Return);    // the last box presses the action
        QCOMPARE(f.saved, 1);
        QCOMPARE(f.closed, 0);
    }

    void enterInEmptyPickerBoxOpensPicker() {
        Form f;
        f.picker->setFocus();
        pressKey(f.picker, Qt::Key_Return);
        QCOMPARE(f.picked, 1);
        // Opening the picker leaves the focus in place. A text of blanks alone counts as empty, so
        // the second Enter opens it again.
        QCOMPARE(QApplication::focusWidget(), f.picker);
        typeText(f.picker, "   ");
        pressKey(f.picker, Qt::Key_Return);
        QCOMPARE(f.picked, 2);
    }

    void escPressesClose() {
        Form f;
        f.price->setFocus();
        pressKey(f.price, Qt::Key_Escape);
        QCOMPARE(f.closed, 1);
    }

    // Esc belongs to the innermost window that declared its buttons, and never to the window
    // behind a dialog that declared none.
    void escGoesToTheInnermostWindow() {
        Form f;
        // inner is a plain child widget with its own install, so Esc from a box inside it goes to
        // innerClose, not to the form's close.
        QWidget inner(&f.w);
        auto* box = new QLineEdit(&inner);
        auto* innerClose = new QPushButton("关闭", &inner);
        int innerClosed = 0;
        QObject::connect(innerClose, &QPushButton::clicked, [&] { ++innerClosed; });
        Keys::install(&inner, innerClose);
        f.w.layout()->addWidget(&inner);
        box->setFocus();
        pressKey(box, Qt::Key_Escape);
        QCOMPARE(innerClosed, 1);
        QCOMPARE(f.closed, 0);

        // A dialog with no install of its own: Esc inside it presses neither close button,
        // although its parent declared one.
        QDialog plain(&f.w);
        auto* other = new QLineEdit(&plain);
        plain.show();
        QApplication::setActiveWindow(&plain);
        other->setFocus();
        pressKey(other, Qt::Key_Escape);
        QCOMPARE(f.closed, 0);
        QCOMPARE(innerClosed, 1);
    }

    void numberBoxFilters_data() {
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters dropped") << false << "1a2b" << "12";
        // The second point is dropped and the digits after it kept: "1.2.3" shows "1.23".
        QTest::newRow("one point") << false << "1.2.3" << "1.23";
        QTest::newRow("no minus") << false << "-5" << "5";
        QTest::newRow("one minus") << true << "-5-" << "-5";
        QTest::newRow("Chinese dropped") << false << "三3" << "3";
    }
    void numberBoxFilters() {
        QFETCH(bool, negative);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Form f;
        f.price->setAllowNegative(negative);
        f.price->setFocus();
        f.price->selectAll();
        // Deleting the whole selection leaves "0" in the box rather than an empty text.
        QTest::keyClick(f.price, Qt::Key_Backspace);
        QCOMPARE(f.price->text(), QStringLiteral("0"));   // never empty
        typeText(f.price, typed);
        QCOMPARE(f.price->text(), shown);
    }

    void leavingANumberBox() {
        Form f;
        f.price->setRoundOnLeave(true);
        f.price->setFocus();
        f.price->setText("12.345");
        f.a->setFocus();
        // "12.345" shows "12.34" once the focus leaves the box.
        QCOMPARE(f.price->text(), QStringLiteral("12.34"));
        f.price->setAllowNegative(true);
        f.price->setFocus();
        f.price->setText("-");
        f.a->setFocus();
        // A lone minus becomes 0 on leaving.
        QCOMPARE(f.price->text(), QStringLiteral("0"));
        // What is no number is left for reading to refuse, not turned into 0.
        f.price->setFocus();
        f.price->setText("1e5");
        f.a->setFocus();
        QCOMPARE(f.price->text(), QStringLiteral("1e5"));
    }

    // Keys, a paste and an input method all meet the same rule.
    void numberBoxTakesOnlyNumbers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pasted letters") << "paste" << "abc" << "7";
        QTest::newRow("pasted percent") << "paste" << "%" << "7";
        QTest::newRow("pasted minus, none allowed") << "paste" << "-3" << "7";
        // The blanks are kept on screen; reading trims them, as the "blanks around" case shows.
        QTest::newRow("pasted with blanks") << "paste" << " 42 " << " 42 ";
        QTest::newRow("emoji key") << "key" << "😀" << "7";
        QTest::newRow("emoji composed") << "ime" << "😀" << "7";
        // Full-width digits and point committed by an input method are shown as plain "12.5".
        QTest::newRow("full-width composed") << "ime" << "１２．５" << "12.5";
        // Sixteen digits are refused as a whole, leaving the earlier "7".
        QTest::newRow("more digits than any number") << "paste" << "1234567890123456" << "7";
    }
    void numberBoxTakesOnlyNumbers() {
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        Form f;
        f.price->setFocus();
        f.price->setText("7");
        // With everything selected, accepted input replaces "7", and refused input leaves it
        // standing.
        f.price->selectAll();
        if (how == "paste") {
            QApplication::clipboard()->setText(input);
            QTest::keyClick(f.price, Qt::Key_V, Qt::ControlModifier);
        } else if (how == "ime") {
            QInputMethodEvent e;
            e.setCommitString(input);
            QApplication::sendEvent(f.price, &e);
        } else {
            QTest::sendKeyEvent(QTest::Click, f.price, Qt::Key_unknown, input, Qt::NoModifier);
        }
        QCOMPARE(f.price->text(), shown);
    }

    void readingANumberBox_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("read");   // the value, or the refusal
        QTest::newRow("a number") << "12.5" << false << "12.5";
        QTest::newRow("blanks around") << " 42 " << false << "42";
        QTest::newRow("a lone minus") << "-" << true << "0";
        QTest::newRow("letters") << "abc" << false << "单价必须是数字！";
        QTest::newRow("percent") << "%" << false << "单价必须是数字！";
        QTest::newRow("beyond the range") << "10000000" << false << "单价超出范围！";
        // Even a value no number can hold is refused as out of range, not as not a number.
        QTest::newRow("beyond any number") << "922337203685478" << false << "单价超出范围！";
        QTest::newRow("negative, none allowed") << "-5" << false << "单价超出范围！";
        QTest::newRow("negative within") << "-9999999" << true << "-9999999";
    }
    void readingANumberBox() {
        QFETCH(QString, text);
        QFETCH(bool, negative);
        QFETCH(QString, read);
        NumberEdit box(nullptr, negative);
        // With this maximum, "10000000" is refused, while "-9999999" is read when negatives are
        // allowed.
        box.setMaximum(Limits::Price);
        box.setText(text);
        const NumberRead r = box.read("单价");
        // A successful read yields a value, compared as text. A refusal yields a message built
        // from the label 单价.
        QCOMPARE(r ? r.value->toString() : r.refusal, read);
    }
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
