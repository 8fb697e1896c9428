// The last line behind the handlers: an error that still reaches the event loop is shown and
// the program goes on.
#include "app/application.h"
#include "data/decimal.h"
#include "support/testkit.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TstSafetyNet : public QObject {
    Q_OBJECT
private slots:
    void errorsReachingTheLoopAreShown() {
        MsgScript msgs;
        QPushButton button("保存");
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            throw Db::Error(QStringLiteral("database is locked"));
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTimer::singleShot(0, [] { Decimal::fromRaw(INT64_MAX) + Decimal::fromInt(1); });
        QTest::qWait(10);
        QCOMPARE(msgs.texts(), (QStringList{"database is locked", "数值超出范围！"}));
        QCOMPARE(msgs.lastKind(), Msg::Kind::Error);
        // Still running: the button works again.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
    }
};

int main(int argc, char** argv) {
    KxrApplication app(argc, argv);
    TstSafetyNet t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_safetynet.moc"
