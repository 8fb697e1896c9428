/*
 * The backup window and its two naming helpers. The constructor fills the path box with the day's
 * proposed file. The browse button, or the picker key, opens a save dialog whose answer passes
 * through withBakSuffix. The backup button hands the path to Db::backupTo. Paths are shown with
 * native separators and converted back before use, so a hand-edited box works too. Every outcome,
 * whether success, a false return or a thrown Db::Error, ends in one message and an accepted
 * dialog.
 */
#include "admin/backup.h"
#include "data/clock.h"
#include "data/db.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The day is formatted as eight digits, year then month then day. QDir::filePath joins with a
// forward slash, and the dialog converts that only for display.
QString proposedBackupPath(const QDate& day) {
    return QDir(Db::backupFolder()).filePath(QStringLiteral("KXR") + day.toString(QStringLiteral("yyyyMMdd"))
                                             + QStringLiteral(".bak"));
}

// Example: "x.bak.old" is returned unchanged, while "x" becomes "x.bak".
QString withBakSuffix(const QString& chosen) {
    return chosen.contains(QLatin1String(".bak")) ? chosen : chosen + QStringLiteral(".bak");
}

TFbeifen1::TFbeifen1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFbeifen1"));
    setWindowTitle(QStringLiteral("数据备份（请先关闭其他窗口）"));
    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("保存数据备份文件"), this);
    v->addWidget(label);
    auto* row = new QHBoxLayout;
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("lj"));
    path_->setMinimumWidth(360);
    label->setBuddy(path_);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    browse_->setObjectName(QStringLiteral("BBll"));
    browse_->setAccessibleName(QStringLiteral("浏览"));
    browse_->setAutoDefault(false);
    row->addWidget(path_);
    row->addWidget(browse_);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("备份"), this);
    ok_->setObjectName(QStringLiteral("BBbf"));
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("BBqx"));
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    v->addLayout(buttons);
    // The box is prefilled, so the backup button works without browsing first.
    path_->setText(QDir::toNativeSeparators(proposedBackupPath(Clock::today())));
    connect(browse_, &QPushButton::clicked, this, &TFbeifen1::browse);
    connect(ok_, &QPushButton::clicked, this, &TFbeifen1::backup);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter: browse while the path is blank, else back up.
    Keys::install(this, cancel_, ok_, path_);
    Keys::setPicker(path_, [this] { browse(); });
}

void TFbeifen1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Focus is set after the base handler, each time the dialog shows.
    path_->setFocus();
}

void TFbeifen1::browse() {
    const QString folder = Db::backupFolder();
    // The folder and a suffix-less name are passed separately; the suffix is added afterwards by
    // withBakSuffix when missing.
    const QString proposed = QStringLiteral("KXR") + Clock::today().toString(QStringLiteral("yyyyMMdd"));
    const QString chosen = Dialogs::chooseFile(this, {Dialogs::FileRequest::Save, QStringLiteral("保存数据备份文件"), folder,
                                                      proposed, QStringLiteral("数据备份文件（*.bak）(*.bak)"), false});
    // A cancelled picker returns an empty string and leaves the box as it was.
    if (chosen.isEmpty()) return;
    path_->setText(QDir::toNativeSeparators(withBakSuffix(chosen)));
}

void TFbeifen1::backup() {
    const QString target = path_->text();
    // A blank or whitespace-only path gives a message and then opens the picker; nothing is
    // written and the dialog stays open.
    if (target.trimmed().isEmpty()) {
        Msg::info(QStringLiteral("数据库备份文件不可为空！"), this);
        browse();
        return;
    }
    QString why;
    bool ok = false;
    try {
        // The reason left in why is not shown; the user sees only success or failure, and a thrown
        // Db::Error counts as failure.
        ok = Db::backupTo(QDir::fromNativeSeparators(target), &why);
    } catch (const Db::Error&) {
        ok = false;
    }
    Msg::info(ok ? QStringLiteral("数据库备份成功！") : QStringLiteral("数据库备份失败！"), this);
    // The dialog closes as accepted whether the backup succeeded or not.
    accept();
}
