/*
 * Makes database backups without writing over earlier ones, and provides the path dialog shared by
 * database file actions. DbFileDialog holds a path box, a browse button and an action button, all
 * described by a DbFileKind. run checks the path and hands it to the virtual act. TFbeifen1
 * proposes the day's KXR name in the backup folder. In act it replaces an existing target with the
 * next free numbered name before Db::backupTo writes it.
 */
#include "ui/admin/backup.h"
#include "data/clock.h"
#include "data/db.h"
#include "data/samefile.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The description is built on first use and shared by every backup dialog.
const DbFileKind& backupKind() {
    static const DbFileKind k{"TFbeifen1", "数据备份（请先关闭其他窗口）", "保存数据备份文件", "BBbf", "备份",
                              Dialogs::FileRequest::Save, false};
    return k;
}

} // namespace

// This is the folder's KXR<yyyyMMdd>.bak for the day, or the next free numbered name when that
// file exists.
QString proposedBackupPath(const QDate& day) {
    return unusedBackupPath(QDir(Db::backupFolder())
                                .filePath(QStringLiteral("KXR") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak")));
}

// A free name is returned unchanged. Otherwise "-n" goes before a .bak ending, keeping that
// ending's case, or after a name without one. For a taken X.bak, n climbs from 1: X.bak exists, so
// X-2.bak is tried, then X-3.bak, until one is free.
QString unusedBackupPath(const QString& wanted) {
    if (!QFileInfo::exists(wanted)) return wanted;
    const QFileInfo fi(wanted);
    QString stem = fi.fileName();
    const QString suffix = stem.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive) ? stem.right(4) : QString();
    stem.chop(suffix.size());
    const auto named = [&](const QString& base, int n) {
        return fi.dir().filePath(n < 2 ? base + suffix : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
    };
    // A name of the series (KXR20261213-2.bak) goes on with the series, not "-2-2".
    int n = 1;
    static const QRegularExpression serial(QStringLiteral("^(.*)-(\\d+)$"));
    // A stem ending in "-digits" counts as a series only if its bare name exists. For example,
    // with X.bak and X-2.bak present, asking for X-2.bak gives X-3.bak.
    if (const QRegularExpressionMatch m = serial.match(stem); m.hasMatch() && QFileInfo::exists(named(m.captured(1), 1))) {
        stem = m.captured(1);
        n = m.captured(2).toInt();
    }
    while (QFileInfo::exists(named(stem, n))) ++n;
    return named(stem, std::max(n, 2));
}

QStringList backupsNewestFirst() {
    // QDir::Time orders by modification time, newest first; only plain files matching *.bak are
    // listed.
    const QFileInfoList found = QDir(Db::backupFolder())
                                    .entryInfoList({QStringLiteral("*.bak")}, QDir::Files, QDir::Time);
    QStringList out;
    for (const QFileInfo& f : found) out << f.filePath();
    return out;
}

QString withBakSuffix(const QString& chosen) {
    // Any ".bak" in the name, in exact lower case, leaves it alone. So "x" becomes "x.bak", and
    // "X.BAK" becomes "X.BAK.bak".
    return chosen.contains(QLatin1String(".bak")) ? chosen : chosen + QStringLiteral(".bak");
}

// ---------------------------------------------------------------- the dialog

DbFileDialog::DbFileDialog(const DbFileKind& kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setObjectName(kind.className);
    setWindowTitle(kind.caption);
    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(kind.label, this);
    v->addWidget(label);
    auto* row = new QHBoxLayout;
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("lj"));
    path_->setMinimumWidth(360);
    label->setBuddy(path_);
    browse_ = dialogButton(this, QStringLiteral("BBll"), QStringLiteral("..."));
    browse_->setAccessibleName(QStringLiteral("浏览"));
    row->addWidget(path_);
    row->addWidget(browse_);
    v->addLayout(row);
    v->addLayout(buttonRow(this, {{&ok_, kind.actionName, kind.actionCaption}, {&cancel_, "BBqx", "取消"}}));
    connect(browse_, &QPushButton::clicked, this, &DbFileDialog::browse);
    connect(ok_, &QPushButton::clicked, this, &DbFileDialog::run);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel_, ok_, path_);
    Keys::setPicker(path_, [this] { browse(); });
}

void DbFileDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // With clearOnShow the box is emptied at every showing; otherwise a path set in the
    // constructor survives.
    if (kind_.clearOnShow) path_->clear();
    path_->setFocus();
}

Dialogs::FileRequest DbFileDialog::request() const {
    return {kind_.fileKind, kind_.label, Db::backupFolder(), {}, QStringLiteral("数据备份文件（*.bak）(*.bak)")};
}

void DbFileDialog::browse() {
    const QString chosen = Dialogs::chooseFile(this, request());
    // The path is shown with native separators; TFbeifen1::act converts them back.
    if (!chosen.isEmpty()) path_->setText(QDir::toNativeSeparators(pathOf(chosen)));
}

void DbFileDialog::run() {
    const QString path = path_->text();
    // A blank path gets a message and the file chooser at once. Any other text goes to act
    // untrimmed.
    if (path.trimmed().isEmpty()) {
        Msg::info(QStringLiteral("数据库备份文件不可为空！"), this);
        browse();
        return;
    }
    act(path);
}

// ---------------------------------------------------------------- backup

TFbeifen1::TFbeifen1(QWidget* parent) : DbFileDialog(backupKind(), parent) {
    pathBox()->setText(QDir::toNativeSeparators(proposedBackupPath(Clock::today())));
}

Dialogs::FileRequest TFbeifen1::request() const {
    Dialogs::FileRequest r = DbFileDialog::request();
    r.proposedName = QStringLiteral("KXR") + Clock::today().toString(QStringLiteral("yyyyMMdd"));
    // There is no overwrite question, because act never writes over an existing backup and picks
    // the next free name instead.
    r.confirmOverwrite = false;
    return r;
}

void TFbeifen1::act(const QString& target) {
    // Never over an earlier backup (the exit's would replace the morning's); the database
    // itself goes to the copy, which refuses it.
    const QString chosen = QDir::fromNativeSeparators(target);
    const QString path = Db::isDatabaseFile(chosen) ? chosen : unusedBackupPath(chosen);
    QString why;
    bool ok = false;
    try {
        // A thrown Db::Error counts as a failure like a false return. Either way one message is
        // shown and the dialog closes.
        ok = Db::backupTo(path, &why, Dialogs::progress(this, QStringLiteral("正在备份，请稍候……")));
    } catch (const Db::Error&) {
        ok = false;
    }
    Msg::info(ok ? QStringLiteral("数据库备份成功！") : QStringLiteral("数据库备份失败！"), this);
    accept();
}
