#pragma once
// Tells a barcode scanner from the keyboard: a scanner types its code as a fast burst of keys
// ended by Enter. Within a window, such a burst is taken as one scan and none of its keys reach
// the box or grid that has the focus; keys typed at human pace pass on unchanged (held back
// for a few milliseconds while it is still open whether they start a burst).
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QLineEdit;
class QWidget;

class ScanCatcher : public QObject {
    Q_OBJECT
public:
    // `gapMs`: the longest pause between two keys of one burst; `minLength`: the shortest code.
    ScanCatcher(QWidget* scope, std::function<void(const QString& code)> onScan, int gapMs = 40, int minLength = 3);
    ~ScanCatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Held {
        QPointer<QWidget> target;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    void release();   // the held keys go on to the focus, as typed
    QWidget* scope_;
    std::function<void(const QString&)> onScan_;
    int gapMs_, minLength_;
    QList<Held> held_;
    QElapsedTimer last_;
    QTimer timer_;
    bool replaying_ = false;
};

// Looks a code box's text up: at once when the program sets the text; for typed keys once the
// typing pauses, so that a scanner's burst of keys is one look-up, made at once on whatever
// ends it (its Enter, any other key, a click) before that acts. Keys typed at human pace are
// each looked up as they come.
class CodeLookUp : public QObject {
    Q_OBJECT
public:
    CodeLookUp(QLineEdit* box, std::function<void(const QString& code)> lookUp, int gapMs = 40);
    ~CodeLookUp() override;
    void flush();   // a pending look-up, now

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_;
    std::function<void(const QString&)> lookUp_;
    QTimer timer_;
    bool edited_ = false;
};
