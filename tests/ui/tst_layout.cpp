// Layouts that grow with the font: a list grid's rows and columns, and the totals under their
// columns, whatever the font.
#include "data/dm.h"
#include "data/sql.h"
#include "support/testkit.h"
#include "ui/datagrid.h"
#include "ui/panelbar.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

class TstLayout : public QObject {
    Q_OBJECT
private slots:
    void gridAndPanelsFollowTheFont_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("default font") << 1.0;
        QTest::newRow("half as large again") << 1.5;
    }
    void gridAndPanelsFollowTheFont() {
        QFETCH(double, scale);
        TestDb db;
        TestDb::exec("insert into szfx (rq, lb, xm, se, ze) values ('2024-03-01', '收入', '利息收入（三月）', ?, 0)",
                     {R("12345.67")});
        Dataset* ds = dm()->AQszfx1;
        ds->open(Sql::Select("select * from szfx"));
        QWidget window;
        QFont f = QApplication::font();
        f.setPointSizeF(f.pointSizeF() * scale);
        window.setFont(f);
        auto* v = new QVBoxLayout(&window);
        v->setContentsMargins(0, 0, 0, 0);
        auto* grid = new DataGrid(ds, {ColumnSpec::centred("rq", "日期", 90), ColumnSpec::text("xm", "项目", 140),
                                       ColumnSpec::number("se", "收入额", 90), ColumnSpec::text("bz", "备注", 200)},
                                  &window);
        auto* panels = new PanelBar({110, 140, 90, 100}, &window);
        panels->followColumns(grid, {1, 1, 1});
        panels->setText(0, QStringLiteral("总计"));
        panels->setText(1, QStringLiteral("利息收入（三月）"));
        panels->setText(2, QStringLiteral("12345.67"));
        v->addWidget(grid);
        v->addWidget(panels);
        window.resize(900, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The design widths are for the tests' font; a larger one widens the columns with it.
        QCOMPARE(grid->widthFactor(), scale);
        QCOMPARE(grid->columnWidth(1), qRound(140 * scale));
        QVERIFY(grid->rowHeight(0) >= grid->fontMetrics().height());
        // Each panel starts where its column does, also after a column is dragged wider.
        auto aligned = [&] {
            const QHeaderView* h = grid->horizontalHeader();
            for (int i = 1; i < 3; ++i) {
                const int column = grid->viewport()->mapTo(&window, QPoint(h->sectionViewportPosition(i), 0)).x();
                if (panels->panel(i)->mapTo(&window, QPoint()).x() != column) return false;
            }
            return true;
        };
        QTRY_VERIFY(aligned());
        grid->horizontalHeader()->resizeSection(0, grid->columnWidth(0) + 30);
        QTRY_VERIFY(aligned());
        QCOMPARE(clipped(&window), QStringList());
    }
};

QTEST_MAIN(TstLayout)
#include "tst_layout.moc"
