#pragma once
// The program's application object.
#include <QApplication>

// Every handler shows its own errors; this is the last line behind them: an exception that
// still reaches the event loop is shown through the message service (its transaction rolled
// back on the way out) instead of ending the program.
class KxrApplication : public QApplication {
    Q_OBJECT
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
