#pragma once
// Shared test fixture: a fresh database in a temporary program folder, scripted messages,
// and typing of any text (Chinese included) one key event per character.
#include "data/clock.h"
#include "data/decimal.h"
#include "slips/slipdomain.h"
#include "ui/dialogs.h"
#include "ui/msg.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

class QDialog;
class QWidget;

// Makes `folder` the program folder of a portable program: everything stays in it.
void usePortableFolder(const QString& folder);

// The engine the tests run on: KXR_TEST_ENGINE=postgres puts every TestDb on a fresh database
// of a private server (one per test program, see PgCluster); otherwise SQLite files.
bool testOnServer();
class PgCluster;
// The test program's server, started on first use; nullptr on SQLite (and fails the test
// when the server cannot start).
PgCluster* testCluster();

class TestDb {
public:
    // Creates a portable program folder with a new database and opens the data module. On the
    // server the folder holds the connection file of a new database instead.
    explicit TestDb(bool openDataModule = true);
    // The same on a fixed day: the clock stands on it while the database lives.
    explicit TestDb(const QDate& day);
    ~TestDb();
    QString folder() const { return dir_.path(); }
    QString dbPath() const;
    QString serverDatabase() const { return database_; }   // "" on SQLite
    // Runs a statement on the connection (fixture rows); fails the test on error.
    static void exec(const QString& sql, const QVariantList& values = {});
    static QVariant scalar(const QString& sql, const QVariantList& values = {});
    static qint64 count(const QString& table, const QString& where = {}, const QVariantList& values = {});
    // From now on every update of the table's rows (of the row `id` only, when given) fails with
    // `message`, as a full disk would: a trigger on either engine.
    static void failUpdates(const QString& table, const QString& message, qint64 id = 0);
    // The same for every delete from the table, and for inserts (those of rows where `when`
    // holds, a condition on new.<column>, when given).
    static void failDeletes(const QString& table, const QString& message);
    static void failInserts(const QString& table, const QString& message, const QString& when = {});
    // The shop's tables on the open engine, by name.
    static QStringList tables();
    // A backup the engine wrote: a sound database file on SQLite, a dump on the server.
    static bool soundBackup(const QString& path);
private:
    QTemporaryDir dir_;
    std::unique_ptr<Clock::Fixed> day_;
    QString database_;
};

// Scripts the message service: answers questions from a queue (OK when empty) and
// records everything shown. Restores the dialogs when destroyed.
class MsgScript {
public:
    MsgScript();
    ~MsgScript();
    void answer(bool yes) { answers_.append(yes); }
    // Runs a function when the next message is shown (e.g. to inspect a dialog).
    QStringList texts() const { return Msg::texts(); }
    QString last() const { return Msg::log().isEmpty() ? QString() : Msg::log().last().text; }
    Msg::Kind lastKind() const { return Msg::log().isEmpty() ? Msg::Kind::Info : Msg::log().last().kind; }
    void clear() { Msg::clearLog(); }
private:
    QList<bool> answers_;
};

// Scripts the dialog service for its lifetime (nested scripts: the inner one answers): modal dialogs are shown, handed to the handler
// (the next() queue first, then the handler of their class) and closed if still open, without
// a nested event loop; a dialog with no handler is recorded and rejected. File choosers take
// the queued answers ("" when none: cancelled); the desktop and programs are not started.
class DialogScript : public Dialogs::Answerer {
public:
    DialogScript();
    ~DialogScript() override;
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // Every dialog of this class (the latest handler given for it).
    template <class D> void on(std::function<void(D&)> f) {
        handlers_.prepend({[](QDialog& d) { return qobject_cast<D*>(&d) != nullptr; },
                           [f](QDialog& d) { f(static_cast<D&>(d)); }});
    }
    // The next dialog run, once.
    void next(std::function<void(QDialog&)> f) { next_.append(std::move(f)); }
    void answerFile(const QString& path) {
        files_.append([path](const Dialogs::FileRequest&) { return path; });
    }
    void answerFile(std::function<QString(const Dialogs::FileRequest&)> f) { files_.append(std::move(f)); }
    // Every file request after the queued ones.
    void answerFiles(std::function<QString(const Dialogs::FileRequest&)> f) { everyFile_ = std::move(f); }
    void cancelNextWork() { cancel_ = true; }

    // "objectName|windowTitle" (the name alone without a title) of every dialog run.
    QStringList shown() const { return shown_; }
    QList<Dialogs::FileRequest> asked() const { return asked_; }
    QList<QUrl> opened() const { return opened_; }
    QStringList openedFiles() const;   // the local files among them
    QStringList started() const { return started_; }
    int ended() const { return ended_; }
    bool openSucceeds = true;   // what opening with the desktop and starting programs answer

    int dialog(QDialog& d) override;
    QString file(const Dialogs::FileRequest& r) override;
    bool open(const QUrl& u) override;
    bool start(const QString& program, const QStringList& args) override;
    void end() override { ++ended_; }
    bool cancelWork() override { return std::exchange(cancel_, false); }

private:
    struct Handler {
        std::function<bool(QDialog&)> matches;
        std::function<void(QDialog&)> run;
    };
    Dialogs::Answerer* before_;
    QList<Handler> handlers_;
    QList<std::function<void(QDialog&)>> next_;
    QList<std::function<QString(const Dialogs::FileRequest&)>> files_;
    std::function<QString(const Dialogs::FileRequest&)> everyFile_;
    bool cancel_ = false;
    QStringList shown_;
    QList<Dialogs::FileRequest> asked_;
    QList<QUrl> opened_;
    QStringList started_;
    int ended_ = 0;
};

// Every visible label, button and line edit under `top` that is smaller than its text needs
// ("objectName|text"): what a larger font would clip.
QStringList clipped(QWidget* top);

// Every entry under a folder with its size and time: what "nothing was written there" compares.
QMap<QString, QString> snapshot(const QString& folder);

// One key event per character, so any text can be typed.
void typeText(QWidget* w, const QString& text);
void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Runs `f` on the modal dialog that the next exec() shows, and closes it if `f` did not (for
// tests without a DialogScript).
void onModal(std::function<void(QDialog*)> f);
// The widget that owns the focus: a combo box or date box rather than its line edit.
QWidget* focused();

// From now on this program is the till named `name` (this PC's name in its settings file).
void bePc(const QString& name);

// One member of a zip file (an exported workbook's part); empty when missing.
QByteArray unzipped(const QString& zipPath, const QString& member);

// Decimal from text, for table-driven cases.
inline Decimal D(const char* s) { return Decimal::parse(QString::fromUtf8(s)).value(); }
// The same as a decimal column stores it, for binding into fixture rows.
inline QVariant R(const char* s) { return QVariant::fromValue<qlonglong>(D(s).raw()); }

// A slip saved as its entry window saves it: one line of KKKL 可口可乐 瓶, `sl` at `jg` (a sales line
// at unit cost `cost`), `paid` paid (nullptr: all of it), hung or checked out.
struct SlipFixture {
    QString date = QStringLiteral("2024-03-10");
    QString handler = QStringLiteral("王小明");
    const char* cost = "0";
    QString maker = {};   // the operator who checks it out
    QList<Slips::Tender> tenders = {};   // the check-out's tenders (none: `paid` by cash)
};
void savedSlip(Slips::Kind kind, const QString& dh, const QString& partner, const char* sl, const char* jg,
               const char* paid, bool audited, const SlipFixture& more = {});

// One slip checked out as a till does it: the number proposed first, the lines entered under
// it as this program's (goods of unit 瓶; a sales line at the goods' cost now), then the
// save, which makes the number final. Returns the number kept. Throws Db::Error.
struct TillLine {
    QString code, name;
    const char* sl;
    QString price;
};
QString tillCheckOut(Slips::Kind kind, const QList<TillLine>& lines, const QString& partner, bool paidInFull);
