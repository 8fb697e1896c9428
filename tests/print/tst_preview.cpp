// The print preview window: page moves and the page panel, zoom, the menus, no printer,
// saving as PDF, closing.
#include "ui/print/preview.h"
#include "print/report.h"
#include "support/testkit.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <optional>

using namespace Print;

namespace {

// Slip numbers are padded to three digits from 1, so row 0 gets a suffix of 001. Every row carries
// the same values, so the totals are simple multiples of count.
std::shared_ptr<MemoryRows> slipListRows(int count) {
    auto rows = std::make_shared<MemoryRows>();
    for (int r = 0; r < count; ++r)
        rows->append({{"rq", "2024-03-01"},
                      {"dh", QStringLiteral("XSD20240301%1").arg(r + 1, 3, 10, QLatin1Char('0'))},
                      {"kh", "张记小吃"},
                      {"hjsl", "2"},
                      {"hjje", "10.00"},
                      {"qk", "0.00"}});
    return rows;
}

// The sales slip list over `count` rows, filled as its window fills it.
ReportForm& salesList(int count) {
    // form returns a shared instance that outlives each test, so reset clears what earlier tests
    // filled in before it is filled again.
    ReportForm& f = form("TFdycggl1");
    f.reset();
    // The name passed here begins the document title that window() checks and the PDF name that
    // savesPdf() checks.
    f.useVariant(1, QStringLiteral("柯星便利店"));
    f.setRows(slipListRows(count));
    // The slots carry the column totals: 2 and 10 per row, times count.
    f.setSlot("e1", QString::number(2 * count));
    f.setSlot("e2", QString::number(10 * count));
    f.setSlot("e3", "0");
    return f;
}

// qFatal stops the whole run, so a renamed button fails at once rather than through a null
// pointer.
QToolButton* button(TFdyPreview1& w, const char* name) {
    auto* b = w.findChild<QToolButton*>(QString::fromLatin1(name));
    if (!b) qFatal("no button %s", name);
    return b;
}

QString panel(TFdyPreview1& w) { return w.findChild<QLabel*>("pagePanel")->text(); }

// It returns -1 if the file cannot be opened or lacks the PDF header. Counting "/Type /Page" only
// when a newline, slash or > follows leaves out "/Type /Pages".
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    if (!data.startsWith("%PDF")) return -1;
    return int(data.count("/Type /Page\n") + data.count("/Type /Page\r") + data.count("/Type /Page/") +
               data.count("/Type /Page>"));
}

// Runs `check` on the preview that `Print::preview` opens (under the caller's script if given).
void withPreview(ReportForm& f, const std::function<void(TFdyPreview1&)>& check, DialogScript* script = nullptr) {
    // Counting the calls lets the check below fail when no preview, or more than one, was shown.
    int shown = 0;
    std::optional<DialogScript> own;
    // The optional is emplaced only when the caller passed no script, and it lives until the
    // function returns.
    DialogScript& dialogs = script ? *script : own.emplace();
    // The handler is registered before Print::preview because preview blocks until the window
    // closes.
    dialogs.on<TFdyPreview1>([&](TFdyPreview1& w) {
        ++shown;
        check(w);
    });
    // A failed QCOMPARE inside check returns only from the lambda, so the counter is the only
    // failure this function sees.
    Print::preview(f);
    QCOMPARE(shown, 1);
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    // The fonts are installed once, before any test lays out pages.
    void initTestCase() { installReportFonts(); }
    void window() {
        ReportForm& f = salesList(100);
        withPreview(f, [](TFdyPreview1& w) {
            QCOMPARE(w.objectName(), QStringLiteral("TFdyPreview1"));
            QCOMPARE(w.windowTitle(), QStringLiteral("打印预览"));
            QVERIFY(w.windowState() & Qt::WindowMaximized);
            QVERIFY(w.isVisible());
            QStringList captions;
            for (const char* name : {"btnFirst", "btnPrior", "btnNext", "btnLast", "btnZoom", "btnSetup", "btnPrint",
                                     "btnPdf", "btnClose"})
                captions << button(w, name)->text();
            QCOMPARE(captions, (QStringList{"首页", "上页", "下页", "尾页", "缩放", "设置", "打印", "PDF", "关闭"}));
            QVERIFY(!w.findChild<QProgressBar*>("progress")->isVisible());   // generation is over
            QCOMPARE(w.document().title, QStringLiteral("柯星便利店销售单据汇总表"));
        });
        // The form's rows are checked after withPreview returns, once the preview has closed.
        QVERIFY(!f.rows());   // the form lets go of the rows when the preview closes
    }

    // "上页" on page 1 stays there; each move updates the page panel.
    void pageMoves() {
        withPreview(salesList(100), [](TFdyPreview1& w) {
            // 100 rows fill three pages.
            const int n = w.pageCount();
            QCOMPARE(n, 3);
            QCOMPARE(w.currentPage(), 1);
            // The panel text begins with a space, so the comparisons include it.
            QCOMPARE(panel(w), QStringLiteral(" 第 1 页 共 3 页"));
            QTest::mouseClick(button(w, "btnPrior"), Qt::LeftButton);
            QCOMPARE(w.currentPage(), 1);
            QCOMPARE(panel(w), QStringLiteral(" 第 1 页 共 3 页"));
            QTest::mouseClick(button(w, "btnNext"), Qt::LeftButton);
            QCOMPARE(w.currentPage(), 2);
            QCOMPARE(panel(w), QStringLiteral(" 第 2 页 共 3 页"));
            QTest::mouseClick(button(w, "btnLast"), Qt::LeftButton);
            QCOMPARE(w.currentPage(), 3);
            QCOMPARE(panel(w), QStringLiteral(" 第 3 页 共 3 页"));
            QTest::mouseClick(button(w, "btnNext"), Qt::LeftButton);
            QCOMPARE(w.currentPage(), 3);
            QTest::mouseClick(button(w, "btnPrior"), Qt::LeftButton);
            QCOMPARE(w.currentPage(), 2);
            QTest::mouseClick(button(w, "btnFirst"), Qt::LeftButton);
            QCOMPARE(w.currentPage(), 1);
            QCOMPARE(panel(w), QStringLiteral(" 第 1 页 共 3 页"));
        });
    }

    void emptyListShowsOnePage() {
        withPreview(salesList(0), [](TFdyPreview1& w) {
            QCOMPARE(w.pageCount(), 1);
            QCOMPARE(panel(w), QStringLiteral(" 第 1 页 共 1 页"));
            // Even with no rows, the single page carries the total line.
            QVERIFY(w.document().pages[0].contains("总计"));
        });
    }

    // "缩放" drops its menu on release; the window opens at 100 %.
    void zoom() {
        withPreview(salesList(10), [](TFdyPreview1& w) {
            w.showNormal();   // the offscreen platform does not size a maximised window
            w.resize(1000, 800);
            // The window opens at Actual zoom, which is a factor of 1.0.
            QCOMPARE(w.zoom(), TFdyPreview1::Zoom::Actual);
            QCOMPARE(w.zoomFactor(), 1.0);
            auto* menu = w.findChild<QMenu*>("zoomMenu");
            QStringList entries;
            for (QAction* a : menu->actions()) entries << a->text();
            QCOMPARE(entries, (QStringList{"缩放—全屏", "缩放—页宽", "缩放—100%（实际打印效果）", "缩放—50%"}));
            QToolButton* zoom = button(w, "btnZoom");
            // Pressing the button alone must not open the menu; releasing it does. QTRY_VERIFY
            // waits because the popup may appear later.
            QTest::mousePress(zoom, Qt::LeftButton);
            QVERIFY(!menu->isVisible());
            QTest::mouseRelease(zoom, Qt::LeftButton);
            QTRY_VERIFY(menu->isVisible());
            // The actions are indexed in the order checked above: 3 is 50%, 2 is 100%, 0 is whole
            // page and 1 is page width.
            menu->actions()[3]->trigger();
            menu->close();
            QCOMPARE(w.zoomFactor(), 0.5);
            auto* view = w.findChild<QWidget*>("pageView");
            const int halfWidth = view->width();
            menu->actions()[2]->trigger();
            // The check at 100% asks for more than 1.8 times the 50% width rather than exactly
            // twice, leaving room for margins or rounding.
            QVERIFY(view->width() > 1.8 * halfWidth);
            menu->actions()[0]->trigger();   // whole page: the page fits in the visible area
            auto* area = w.findChild<QScrollArea*>("pageArea");
            QVERIFY(view->height() <= area->viewport()->height());
            QVERIFY(view->width() <= area->viewport()->width());
            menu->actions()[1]->trigger();   // page width
            QVERIFY(view->width() <= area->viewport()->width());
            // Page width must fill most of the viewport, more than 80% of it, while still fitting
            // within it.
            QVERIFY(view->width() > 0.8 * area->viewport()->width());
        });
    }

    void pageMenu() {
        withPreview(salesList(1), [](TFdyPreview1& w) {
            auto* menu = w.findChild<QMenu*>("pageMenu");
            QStringList entries;
            for (QAction* a : menu->actions()) entries << a->text();
            QCOMPARE(entries, (QStringList{"打印", "设置", "关闭"}));
            auto* view = w.findChild<QWidget*>("pageView");
            // Emitting the signal directly opens the page menu without a real right-click.
            emit view->customContextMenuRequested(QPoint(20, 20));
            QTRY_VERIFY(menu->isVisible());
            menu->close();
            // Action 2 is 关闭, and triggering it hides the window.
            menu->actions()[2]->trigger();
            QVERIFY(!w.isVisible());
        });
    }

    void noPrinter() {
        // The printer warnings appear only when no printer is installed, so the test is skipped on
        // a machine that has one.
        if (!QPrinterInfo::availablePrinters().isEmpty()) QSKIP("this machine has a printer");
        // msgs is created before the preview opens so that it captures the messages raised inside
        // it.
        MsgScript msgs;
        withPreview(salesList(3), [&](TFdyPreview1& w) {
            QTest::mouseClick(button(w, "btnSetup"), Qt::LeftButton);
            QCOMPARE(msgs.last(), QStringLiteral("找不到打印机，请安装打印机！"));
            QCOMPARE(msgs.lastKind(), Msg::Kind::Warning);
            QCOMPARE(Msg::log().last().caption, QStringLiteral("警告"));
            msgs.clear();
            QTest::mouseClick(button(w, "btnPrint"), Qt::LeftButton);
            QCOMPARE(msgs.texts(), QStringList{"找不到打印机，请安装打印机！"});
            QVERIFY(w.isVisible());   // the pages are still shown
            // Three rows fit on a single page.
            QCOMPARE(w.pageCount(), 1);
        });
    }

    // A shop without a printer still gets its pages: "PDF" saves them through a save dialog.
    void savesPdf() {
        QTemporaryDir dir;
        QString suggested;
        const QString path = dir.filePath("销售单据");
        DialogScript dialogs;
        // The answer records the proposed folder and name, then returns a path without an
        // extension; the check below reads the same path with .pdf added.
        dialogs.answerFile([&](const Dialogs::FileRequest& r) {
            suggested = QDir(r.folder).filePath(r.proposedName);
            return path;
        });
        withPreview(salesList(100), [](TFdyPreview1& w) {
            QTest::mouseClick(button(w, "btnPdf"), Qt::LeftButton);
            QVERIFY(w.isVisible());
        }, &dialogs);
        QVERIFY(suggested.endsWith("柯星便利店销售单据汇总表.pdf"));
        // The PDF has the same three pages as the preview of 100 rows.
        QCOMPARE(pdfPages(path + ".pdf"), 3);

        // Cancelling the dialog writes nothing.
        dialogs.answerFile(QString());
        withPreview(salesList(1), [](TFdyPreview1& w) { QTest::mouseClick(button(w, "btnPdf"), Qt::LeftButton); }, &dialogs);
        // Only the file from the first save is in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);

        // An unwritable place says so.
        MsgScript msgs;
        // The folders in this path do not exist, so the save fails with a message.
        dialogs.answerFile(dir.filePath("none/such/x.pdf"));
        withPreview(salesList(1), [](TFdyPreview1& w) { QTest::mouseClick(button(w, "btnPdf"), Qt::LeftButton); }, &dialogs);
        QCOMPARE(msgs.texts(), QStringList{"PDF文件保存失败！"});
    }

    void escAndCloseButtonClose() {
        withPreview(salesList(1), [](TFdyPreview1& w) {
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(!w.isVisible());
        });
        withPreview(salesList(1), [](TFdyPreview1& w) {
            QTest::mouseClick(button(w, "btnClose"), Qt::LeftButton);
            QVERIFY(!w.isVisible());
        });
    }

    // The modal run: the caller continues when the preview is closed.
    void modalRun() {
        ReportForm& f = salesList(5);
        bool closedWhileModal = false;
        // A zero-time single shot runs once preview's modal loop is processing events. No
        // DialogScript is used here, so the window is found as the active modal widget and closed
        // with reject.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<TFdyPreview1*>(QApplication::activeModalWidget());
            if (!w) return;
            // Five rows fit on one page; if no modal preview is found, the flag stays false and
            // the check below fails.
            closedWhileModal = w->pageCount() == 1;
            w->reject();
        });
        Print::preview(f);
        QVERIFY(closedWhileModal);
    }
};

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
