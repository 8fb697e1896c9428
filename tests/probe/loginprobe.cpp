// Loaded into the installed program by the package test (LD_PRELOAD), never shipped: it works
// the program's own windows as a user would and prints what it met, one "key: value" a line.
// The program itself has no test hook: the login is the real one, with the real password.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWizard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

void report(const char* key, const QString& value) {
    std::printf("%s: %s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

QWidget* shown(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

// Files the program asks the desktop to open: recorded, not opened.
class Opened : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { report("opened", url.toLocalFile()); }
};

class Probe : public QObject {
public:
    Probe() {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened_, "open");
        connect(&tick_, &QTimer::timeout, this, &Probe::step);
        tick_.start(100);
        QTimer::singleShot(60000, [] {
            const QWidget* modal = QApplication::activeModalWidget();
            report("failed", QStringLiteral("timed out") + (modal ? QStringLiteral(" at ") + modal->windowTitle() : QString()));
            QCoreApplication::exit(3);
        });
    }

private:
    void step() {
        if (!loggedIn_) {
            QWidget* login = shown("TFdl1");
            if (!login) return;
            loggedIn_ = true;
            report("hint", login->findChild<QLabel*>(QStringLiteral("hint"))->text());
            // The offscreen platform activates no window by itself. Keys go where the focus is:
            // the name list (the listed administrator), Enter, the password, Enter.
            QApplication::setActiveWindow(login);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("888"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            return;
        }
        // A new shop's first start: the opening guide, gone through as an owner would.
        if (auto* guide = qobject_cast<QWizard*>(shown("TFkdxd1"))) {
            if (guideDone_) return;
            guideDone_ = true;
            report("guide", guide->windowTitle());
            guide->findChild<QLineEdit*>(QStringLiteral("mczc"))->setText(QStringLiteral("便民小店"));
            guide->findChild<QLineEdit*>(QStringLiteral("mcdy"))->setText(QStringLiteral("便民小店销售单"));
            guide->next();
            guide->findChild<QLineEdit*>(QStringLiteral("xm"))->setText(QStringLiteral("王芳"));
            guide->findChild<QComboBox*>(QStringLiteral("xb"))->setCurrentIndex(2);
            guide->next();
            guide->next();
            guide->button(QWizard::FinishButton)->click();
            return;
        }
        auto* main = qobject_cast<QMainWindow*>(shown("TFmain1"));
        if (!main) return;
        tick_.stop();
        report("title", main->windowTitle());
        report("operator", main->findChild<QLabel*>(QStringLiteral("panel1"))->text());
        report("icon", main->windowIcon().isNull() ? QStringLiteral("none") : QStringLiteral("set"));
        // The navigation chart, an MDI child, shows the program's icon too.
        const QWidget* chart = main->findChild<QWidget*>(QStringLiteral("TFdaohang1"));
        report("chart icon", chart && chart->parentWidget()->windowIcon().cacheKey() == main->windowIcon().cacheKey()
                                 ? QStringLiteral("same")
                                 : QStringLiteral("other"));
        // Help opens in the program's own windows, whatever the desktop has.
        for (const char* item : {"操作说明", "常见问题"}) {
            main->findChild<QAction*>(QString::fromUtf8(item))->trigger();
            const QWidget* active = main->findChild<QMdiArea*>()->activeSubWindow()->widget();
            const auto* text = active->findChild<QTextBrowser*>();
            report("help", active->windowTitle() + QStringLiteral("|") + text->document()->toPlainText().section(u'\n', 0, 0).trimmed());
        }
        // The about box gives the version.
        QTimer::singleShot(0, [] {
            QWidget* about = QApplication::activeModalWidget();
            if (!about) return;
            report("about", about->findChild<QLabel*>(QStringLiteral("bb"))->text());
            about->close();
        });
        main->findChild<QAction*>(QStringLiteral("关于本软件"))->trigger();
        // The goods list's import dialog names the template it offers, and opens it.
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            report("template", dialog->findChild<QLineEdit*>(QStringLiteral("mblj"))->text());
            dialog->findChild<QAbstractButton*>(QStringLiteral("BBmb"))->click();
            dialog->findChild<QAbstractButton*>(QStringLiteral("BBqx"))->click();
        });
        main->findChild<QAction*>(QStringLiteral("商品资料"))->trigger();
        QWidget* goods = main->findChild<QWidget*>(QStringLiteral("TFsp1"));
        if (QAbstractButton* import = goods ? goods->findChild<QAbstractButton*>(QStringLiteral("daoru")) : nullptr)
            import->click();
        report("done", QString());
        QCoreApplication::exit(0);
    }

    QTimer tick_;
    Opened opened_;
    bool loggedIn_ = false;
    bool guideDone_ = false;
};

// Runs while the application is still being made: the probe starts with its first events.
void start() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { new Probe; }, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)

#include "loginprobe.moc"
