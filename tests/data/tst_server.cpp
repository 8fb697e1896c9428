// The connection file of the shop server and its password, kept beside it when no keychain
// answers (as on the test machine).
#include "data/db.h"
#include "data/server.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each test runs in a temporary folder used as the portable folder, with the keychain switched
// off, so a saved password can only land in the file beside the settings or nowhere.
class TstServer : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Overwrites the settings file with raw bytes to stand for a hand-edited file; a failed open
    // is recorded but only returns from this helper, and the calling test goes on.
    static void writeIni(const QByteArray& text) {
        QFile f(Server::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    // Runs once before all tests; the keychain must be off before any save so the Vault checks
    // below can expect File or None only.
    void initTestCase() {
        Server::setKeychainEnabled(false);
        usePortableFolder(dir_.path());
    }
    // Runs before every test function and every data row; remove must succeed even when nothing is
    // saved, so each case starts with no settings and no password files.
    void init() { QVERIFY(Server::remove()); }

    // An absent file is not an error: read fails but leaves why empty, unlike the incomplete files
    // further down.
    void nothingSavedMeansTheLocalFile() {
        QVERIFY(!Server::configured());
        QString why;
        QVERIFY(!Server::read(&why));
        QCOMPARE(why, QString());
        // Seeded with Keychain so the check shows password() really sets it to None.
        Server::Vault v = Server::Vault::Keychain;
        QCOMPARE(Server::password(&v), QString());
        QCOMPARE(v, Server::Vault::None);
    }

    // Kept and read back as given; the password apart from the settings, scrambled, for its
    // owner only; saving again leaves one password.
    void savedAndReadBack_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "secret";
        // Quotes, backslash, semicolon, equals sign and non-ASCII, to show the password comes back
        // byte for byte.
        QTest::newRow("what a connection string must quote") << "店员 p'w;\\x= \"q\"";
        // 300 copies of a character that takes three bytes in UTF-8, 900 bytes in all.
        QTest::newRow("long") << QString(300, u'密');
        // An empty password leaves no password file, and the vault reads None.
        QTest::newRow("none") << "";
    }
    void savedAndReadBack() {
        QFETCH(QString, password);
        const Server::Settings s{"shop-server.local", 5433, "柯星商店", "till1"};
        QString why;
        // Saves other settings and another password first, so the test shows a second write
        // replaces them and leaves one password.
        QVERIFY(Server::write(Server::Settings{"old", 1, "old", "old"}, "an older password", &why));
        QVERIFY2(Server::write(s, password, &why), qPrintable(why));
        QVERIFY(Server::configured());
        // value_or gives default settings on a failed read, so the comparison fails instead of
        // touching an empty optional.
        QCOMPARE(Server::read(&why).value_or(Server::Settings{}), s);
        Server::Vault v = Server::Vault::Keychain;
        QCOMPARE(Server::password(&v), password);
        QCOMPARE(v, password.isEmpty() ? Server::Vault::None : Server::Vault::File);
        QFile ini(Server::filePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray settingsText = ini.readAll();
        QFile key(Server::passwordFilePath());
        QCOMPARE(key.exists(), !password.isEmpty());
        if (!password.isEmpty()) {
            QVERIFY(key.open(QIODevice::ReadOnly));
            const QByteArray keyText = key.readAll();
            // Neither file may hold the password as UTF-8 or as its base64.
            for (const QByteArray& shown : {settingsText, keyText}) {
                QVERIFY(!shown.contains(password.toUtf8()));
                QVERIFY(!shown.contains(password.toUtf8().toBase64()));
            }
            // Group and other users must have no read or write bit on the password file.
            QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                     QFile::Permissions());
        }
    }

    // Settings that cannot name a database are refused, the box at fault named; the old stay.
    void refused_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // A host of blanks only counts as empty.
        QTest::newRow("no server") << "  " << 5432 << "shop" << "kxr" << "host" << "服务器不可为空！";
        QTest::newRow("port 0") << "db" << 0 << "shop" << "kxr" << "port" << "端口号不正确！";
        // One past the largest port number.
        QTest::newRow("port too high") << "db" << 65536 << "shop" << "kxr" << "port" << "端口号不正确！";
        QTest::newRow("no database") << "db" << 5432 << "" << "kxr" << "database" << "数据库名称不可为空！";
        QTest::newRow("no user") << "db" << 5432 << "shop" << " " << "user" << "用户名不可为空！";
    }
    void refused() {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, field);
        QFETCH(QString, text);
        const Server::Settings kept{"kept", 5432, "shop", "kxr"};
        QVERIFY(Server::write(kept, "pw"));
        const Server::Settings s{host, port, database, user};
        // check returns a problem only when the settings are refused; field names the box at fault
        // and text is the message shown.
        const auto r = Server::check(s);
        QVERIFY(r);
        QCOMPARE(r->field, field);
        QCOMPARE(r->text, text);
        QString why;
        // write runs the same check and puts its text into why; the settings and password saved
        // earlier must stay as they were.
        QVERIFY(!Server::write(s, "new", &why));
        QCOMPARE(why, text);
        QCOMPARE(Server::read().value_or(Server::Settings{}), kept);
        QCOMPARE(Server::password(), QString("pw"));
    }

    // A file edited by hand into something incomplete says so, and gives no settings.
    void incompleteFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("port not a number") << QByteArray("[server]\nhost=db\nport=abc\ndatabase=shop\nuser=kxr\n");
        QTest::newRow("no user") << QByteArray("[server]\nhost=db\nport=5432\ndatabase=shop\n");
        QTest::newRow("empty") << QByteArray();
        // Given with an explicit length of 12 because the embedded zero byte would otherwise end
        // the literal there.
        QTest::newRow("not an ini file") << QByteArray("\x00\x01\xff garbage", 12);
    }
    void incompleteFile() {
        QFETCH(QByteArray, text);
        writeIni(text);
        QString why;
        QVERIFY(!Server::read(&why));
        QVERIFY2(why.startsWith("数据库连接设置文件不完整："), qPrintable(why));
        // With the settings unreadable, no password is given either.
        QCOMPARE(Server::password(), QString());
    }

    // A damaged password file gives no password rather than a wrong one.
    void damagedPasswordFile() {
        QVERIFY(Server::write(Server::Settings{"db", 5432, "shop", "kxr"}, "secret"));
        QFile key(Server::passwordFilePath());
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Keeps a prefix before the colon, but the rest is not base64.
        key.write("kxr1:@@not base64@@");
        key.close();
        QCOMPARE(Server::password(), QString());
    }

    void removeForgetsAll() {
        QVERIFY(Server::write(Server::Settings{"db", 5432, "shop", "kxr"}, "secret"));
        QVERIFY(Server::setReplicationLogin(Server::Replication::Up, {"kxr_zb_a", "up-secret"}));
        QVERIFY(Server::setReplicationLogin(Server::Replication::Down, {"kxr_md_a", "down-secret"}));
        // Read back before remove, so the checks afterwards show remove cleared a login that was
        // really there.
        QCOMPARE(Server::replicationLogin(Server::Replication::Down).value_or(Server::Login{}).password, QString("down-secret"));
        QVERIFY(Server::remove());
        QVERIFY(!Server::configured());
        QVERIFY(!QFile::exists(Server::passwordFilePath()));
        // For both directions the password file is gone and no login is given.
        for (auto which : {Server::Replication::Up, Server::Replication::Down}) {
            QVERIFY(!QFile::exists(Server::replicationPasswordFilePath(which)));
            QVERIFY(!Server::replicationLogin(which));
        }
        QCOMPARE(Server::password(), QString());
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TstServer)
#include "tst_server.moc"
