#pragma once
// A private PostgreSQL cluster for one test program: initdb into a temporary folder and a server
// on a free port of 127.0.0.1, with password logins only. As root the server runs as the
// postgres user (runuser), as anyone else as that user. It is stopped and its folder removed
// when the fixture goes, and by a watcher process when the test program dies without
// running its destructors (a crash, a kill on timeout).
//
// A cluster of a chain's test (PgCluster::Logical) also publishes and subscribes: wal_level
// logical, slots and senders for a few shops, its log in a file the server names
// (pg_current_logfile), and it may be stopped and started again on its port with its folder
// kept, which is how such a test cuts the line.
#include "data/server.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class PgCluster {
public:
    enum Kind { Plain, Logical };
    explicit PgCluster(Kind kind = Plain);   // starts it; ok() and error() say how that went
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    int port() const { return port_; }
    QString folder() const { return base_; }   // the server's files; gone after the fixture
    // Stops the server (fast: sessions are ended) keeping its folder, and starts it again on
    // the same port; false with a reason in error().
    bool stopServer();
    bool startServer();
    // Stops it as a power cut or a killed server would (immediate: no checkpoint, open
    // transactions lost, recovery at the next start), keeping its folder.
    bool crashServer();
    bool running() const;
    // The server's log as written so far ("" when there is none).
    QString log() const;
    // The superuser's login.
    QString user() const { return QStringLiteral("kxr"); }
    QString password() const { return QStringLiteral("kxr-test-口令"); }
    Server::Settings settings(const QString& database) const;

    // A new, empty database (an old one of the name is dropped first); false with a reason.
    bool createDatabase(const QString& name, QString* why = nullptr);
    // An open QPSQL connection on `database`, added under `connection` (remove it when done).
    QSqlDatabase connect(const QString& database, const QString& connection, QString* why = nullptr) const;
    // Runs one statement as the superuser on `database`; false with the server's text.
    bool exec(const QString& database, const QString& sql, QString* why = nullptr) const;

private:
    bool stopAs(const QString& mode);
    bool start();
    bool launch(QString* out);   // pg_ctl start on port_
    bool run(const QString& program, const QStringList& args, QString* out = nullptr, int msecs = 60000) const;
    void stop();

    QString error_;
    QString bin_;                // the server's bin folder
    QString base_;               // the temporary folder: data/, server.log
    bool asRoot_ = false;
    Kind kind_ = Plain;
    int port_ = 0;
    qint64 watcher_ = 0;
};

// The rows of a select as texts, null shown as "∅"; a failing statement fails the test.
QList<QStringList> textRows(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// A connection to a database of the cluster for the length of a scope.
class PgSession {
public:
    PgSession(const PgCluster& cluster, const QString& database);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    bool isOpen() const { return db().isOpen(); }
    QString error() const { return error_; }
    QList<QStringList> rows(const QString& sql, const QVariantList& values = {}) const { return textRows(db(), sql, values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) const;
    // Runs statements in order; false with the first failure's text.
    bool exec(const QStringList& statements, QString* why = nullptr) const;
private:
    QString name_;
    QString error_;
};
