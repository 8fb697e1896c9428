// "导出" of the supplier, customer and employee lists hands the grid to the spreadsheet export.
#include "ui/master/partywindows.h"

#include "data/db.h"
#include "ui/export.h"
#include "support/testkit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TstPartyExport : public QObject {
    Q_OBJECT
private slots:
    void exportRows_data();
    void exportRows();
};

void TstPartyExport::exportRows_data() {
    QTest::addColumn<QString>("table");
    for (const char* t : {"ghs", "kh", "yg"}) QTest::newRow(t) << QString::fromLatin1(t);
}

void TstPartyExport::exportRows() {
    QFETCH(QString, table);
    TestDb db;
    MsgScript msgs;
    QTemporaryDir out;
    // Pointing the export folder at the temporary directory keeps the written file there, so the
    // test can check the opened path against it.
    GridExport::setFolder(out.path());
    QStringList opened;
    DialogScript dialogs;
    // The name column comes from the table's party description, and the value holds an apostrophe
    // and a percent sign, so the exported grid must carry characters that are special in SQL text.
    TestDb::exec(QStringLiteral("insert into %1 (%2) values (?)").arg(table, findPartyDesc(table)->nameField),
                 {QStringLiteral("甲'50%")});
    std::unique_ptr<PartyList> list;
    if (table == "ghs") list = std::make_unique<TFghs1>();
    else if (table == "kh") list = std::make_unique<TFkh1>();
    else list = std::make_unique<TFyg1>();
    list->show();
    list->button("daochu")->click();
    // The opened file list is taken before the folder is reset to empty, and both happen before
    // any compare can return early.
    opened = dialogs.openedFiles();
    GridExport::setFolder(QString());
    // The export must finish without a single message box.
    QCOMPARE(msgs.texts(), QStringList{});
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].startsWith(out.path()));
    // A non-empty file shows that rows were written, not just that a file was opened.
    QVERIFY(QFileInfo(opened[0]).size() > 0);
}

QTEST_MAIN(TstPartyExport)
#include "tst_party_export.moc"
