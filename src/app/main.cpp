/*
 * Starts the program. It parses the command line, keeps the splash up for at least a second,
 * initialises the application and creates the main window, then runs the login dialog. The main
 * window is shown and the event loop entered only after an accepted login. A failed start returns
 * 1, and a cancelled login returns 0.
 */
#include "app/application.h"
#include "app/login.h"
#include "app/mainwindow.h"
#include "app/options.h"
#include "app/splash.h"
#include "app/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    // Read before any window: --version and --help need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const Options::Parsed options = Options::parse(arguments);
    if (options.action != Options::Parsed::Run) {
        std::fputs(options.text.toLocal8Bit().constData(), options.action == Options::Parsed::Refuse ? stderr : stdout);
        return options.exitCode;
    }

    KxrApplication app(argc, argv);
    KxrSplash splash;
    splash.show();
    splash.repaint();
    app.processEvents();
    QElapsedTimer t;
    t.start();
    // Events are polled about every 20 ms, so the splash keeps painting through its one-second
    // minimum.
    while (t.elapsed() < 1000) {
        app.processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    Startup::initApplication(app);
    TFmain1* main = Startup::createMain();
    splash.close();
    if (!main) return 1;
    {
        TFdl1 login;
        if (!login.loadNames()) return 1;
        if (login.exec() != QDialog::Accepted) return 0;
    }
    main->showPlaced();
    Startup::afterLogin(main);
    const int rc = app.exec();
    delete main;
    return rc;
}
