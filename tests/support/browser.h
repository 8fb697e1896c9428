#pragma once
// Headless Chromium for the web view's tests, driven through chromedriver's WebDriver API
// (Debian's chromium and chromium-driver). chromedriver listens on a free port of 127.0.0.1
// and Chromium gets a fresh profile; both are ended, and the profile removed, when it goes.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A port of 127.0.0.1 that nothing listens on just now.
int freePort();

class Browser {
public:
    explicit Browser(QSize window = QSize(412, 915));   // a phone's screen
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;
    bool ok() const { return !session_.isEmpty(); }
    QString error() const { return error_; }

    void go(const QString& url);
    QString url();
    QString title();
    bool exists(const QString& css);
    // The text of the first element the selector finds; "" when none.
    QString text(const QString& css);
    void type(const QString& css, const QString& text);
    void clear(const QString& css);
    void click(const QString& css);
    // Runs a script in the page and returns what it returns.
    QJsonValue script(const QString& js, const QJsonArray& args = {});
    // The cells' texts of the body rows of a table.
    QList<QStringList> rows(const QString& tableCss);
    QJsonArray cookies();
    QByteArray screenshot();   // PNG of the window

private:
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    QString element(const QString& css);
    QProcess driver_;
    QTemporaryDir profile_;
    int port_ = 0;
    QString session_;
    QString error_;
};
