#pragma once
// Shared test fixture: a fresh database in a temporary program folder, scripted messages,
// and typing of any text (Chinese included) one key event per character.
#include "data/decimal.h"
#include "ui/msg.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

// Makes `folder` the program folder of a portable program: everything stays in it.
void usePortableFolder(const QString& folder);

class TestDb {
public:
    // Creates a portable program folder with a new database and opens the data module.
    explicit TestDb(bool openDataModule = true);
    ~TestDb();
    QString folder() const { return dir_.path(); }
    QString dbPath() const;
    // Runs a statement on the connection (fixture rows); fails the test on error.
    static void exec(const QString& sql, const QVariantList& values = {});
    static QVariant scalar(const QString& sql, const QVariantList& values = {});
    static qint64 count(const QString& table, const QString& where = {}, const QVariantList& values = {});
private:
    QTemporaryDir dir_;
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

// Every entry under a folder with its size and time: what "nothing was written there" compares.
QMap<QString, QString> snapshot(const QString& folder);

// One key event per character, so any text can be typed.
void typeText(QWidget* w, const QString& text);
void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Runs `f` on the modal dialog that the next exec() shows, and closes it if `f` did not.
void onModal(std::function<void(QDialog*)> f);
// The widget that owns the focus: a combo box or date box rather than its line edit.
QWidget* focused();

// One member of a zip file (an exported workbook's part); empty when missing.
QByteArray unzipped(const QString& zipPath, const QString& member);

// Decimal from text, for table-driven cases.
inline Decimal D(const char* s) { return Decimal::parse(QString::fromUtf8(s)).value(); }
// The same as a decimal column stores it, for binding into fixture rows.
inline QVariant R(const char* s) { return QVariant::fromValue<qlonglong>(D(s).raw()); }

namespace Slips { enum class Kind; }

// A slip saved as its entry window saves it: one line of KKKL 可口可乐 瓶, `sl` at `jg` (a sales line
// at unit cost `cost`), `paid` paid (nullptr: all of it), hung or checked out.
struct SlipFixture {
    QString date = QStringLiteral("2024-03-10");
    QString handler = QStringLiteral("王小明");
    const char* cost = "0";
    QString maker = {};   // the operator who checks it out
};
void savedSlip(Slips::Kind kind, const QString& dh, const QString& partner, const char* sl, const char* jg,
               const char* paid, bool audited, const SlipFixture& more = {});
