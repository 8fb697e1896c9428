#pragma once
// A connection of its own to a server database under a login given for one piece of work (the
// server administrator's, which the program does not keep): what the chain's setup runs on both
// sides of a link, where the program's own connection and login cannot reach or may not act.
// Values are bound; names and generated passwords are spliced only after the checks below.
#include "data/error.h"
#include "data/postgres.h"
#include "data/server.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Pg {

class Admin {
public:
    Admin();
    ~Admin();
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    // Connects; false with the reason in Chinese (as Pg::connect gives it).
    bool open(const Server::Settings& s, const QString& password, QString* why = nullptr);
    const Server::Settings& settings() const { return settings_; }

    // Each throws Db::Error with the server's own sentence.
    void exec(const QString& sql, const QVariantList& values = {});
    QVariant scalar(const QString& sql, const QVariantList& values = {});
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {});
    QStringList column(const QString& sql, const QVariantList& values = {});
    // One transaction; statements such as CREATE SUBSCRIPTION run outside any.
    void begin();
    void commit();
    void rollback();   // never throws
    // What the database is to this program (Pg::inspect), with its text.
    State state(QString* text = nullptr);
    bool isSuperuser();

private:
    QString name_;
    Server::Settings settings_;
};

// A name or a password fit to splice into a statement: lower-case letters, digits, "_".
bool plainName(const QString& name);
// 'text' as an SQL literal and as a value of a libpq connection string.
QString literal(const QString& text);
QString conninfoValue(const QString& text);
// A password of letters and digits only, from the system's random source.
QString generatedPassword(int length = 24);

} // namespace Pg
