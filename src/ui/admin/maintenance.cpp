#include "ui/admin/maintenance.h"
#include "domain/admin/changes.h"
#include "domain/admin/clearing.h"
#include "domain/admin/journal.h"
#include "data/db.h"
#include "data/dbfile.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DbFileKind& restoreKind() {
    static const DbFileKind k{"TFhuifu1", "数据恢复（请先关闭其他窗口）", "打开数据备份文件", "BBhf", "恢复",
                              Dialogs::FileRequest::Open, true};
    return k;
}


} // namespace

// ---------------------------------------------------------------- restore

TFhuifu1::TFhuifu1(QWidget* parent) : DbFileDialog(restoreKind(), parent) {
    auto* label = new QLabel(QStringLiteral("备份文件（最新的在前）"), this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("bflb"));
    label->setBuddy(list_);
    auto* v = static_cast<QVBoxLayout*>(layout());
    v->insertWidget(2, label);
    v->insertWidget(3, list_);
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) pathBox()->setText(item->data(Qt::UserRole).toString());
    });
    connect(list_, &QListWidget::itemActivated, this, [this] { restore(); });
}

void TFhuifu1::showEvent(QShowEvent* e) {
    DbFileDialog::showEvent(e);
    list_->clear();
    for (const QString& path : backupsNewestFirst()) {
        const QFileInfo f(path);
        auto* item = new QListWidgetItem(f.fileName() + QStringLiteral("　")
                                             + f.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")),
                                         list_);
        item->setData(Qt::UserRole, QDir::toNativeSeparators(path));
    }
}

void TFhuifu1::act(const QString& source) {
    if (!Msg::ask(QStringLiteral("真的要恢复数据库吗？"), this)) return;
    // Only a sound database of this program replaces the shop's data; the second line says
    // why not (on the server: other PCs still connected, as clearing says).
    QString why;
    if (!DbFile::restoreFrom(QDir::fromNativeSeparators(source), &why)) {
        Msg::info(QStringLiteral("数据库恢复失败！") + (why.isEmpty() ? QString() : u'\n' + why), this);
        return;
    }
    // The line goes into the restored database: the one replaced is gone. The lists and the
    // caption (the restored file may carry another shop name) follow.
    Msg::attempt(this, [&] {
        Journal::record(Journal::What::Restore, QDir::toNativeSeparators(source.trimmed()));
    });
    Msg::attempt(this, [] { Changes::restored(); });
    Msg::info(QStringLiteral("数据库恢复成功！"), this);
    accept();
}

// ---------------------------------------------------------------- compaction

TFyasuo1::TFyasuo1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFyasuo1"));
    setWindowTitle(QStringLiteral("压缩数据（请先关闭其他窗口）"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("1、压缩数据能有效减少数据文件大小，提高软件运行速度"), this));
    v->addWidget(new QLabel(QStringLiteral("2、软件使用一段时间后，数据会越来越多，文件越来越大"), this));
    v->addLayout(buttonRow(this, {{&ok_, "BBys", "压缩"}, {&cancel_, "BBqx", "取消"}}));
    connect(ok_, &QPushButton::clicked, this, &TFyasuo1::compact);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel_);
}

void TFyasuo1::compact() {
    if (Msg::ask(QStringLiteral("确定要压缩当前数据库吗？"), this)) {
        const bool ok = DbFile::compact();
        // The caption is read again from the compacted file.
        Changes::shop();
        Msg::info(ok ? QStringLiteral("数据库压缩成功！") : QStringLiteral("数据库压缩失败！"), this);
    }
    accept();
}

// ---------------------------------------------------------------- clearing window

TFqingkong1::TFqingkong1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFqingkong1"));
    setWindowTitle(QStringLiteral("数据清空（请先关闭其他窗口）"));
    auto* v = new QVBoxLayout(this);
    int i = 0;
    for (const QString& c : Clearing::captions()) {
        auto* b = new QCheckBox(c, this);
        b->setObjectName(QStringLiteral("CheckBox%1").arg(++i));
        boxes_ << b;
        v->addWidget(b);
    }
    v->addLayout(buttonRow(this, {{&ok_, "BBqc", "清除"}, {&cancel_, "BBqx", "取消"}}));
    connect(ok_, &QPushButton::clicked, this, &TFqingkong1::clear);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel_);
}

void TFqingkong1::clear() {
    for (int g = 0; g < boxes_.size(); ++g) {
        if (!boxes_[g]->isChecked()) continue;
        try {
            // The lists showing the group's tables follow.
            Clearing::clearGroup(Clearing::Group(g));
        } catch (const Clearing::Refused& e) {
            // Other PCs are connected: nothing of this group or those after it is cleared.
            Msg::info(e.text(), this);
            return;
        } catch (const Db::Error& e) {
            // The groups before stay cleared; this one was rolled back.
            Msg::error(e.text(), this);
            return;
        }
    }
    Msg::info(QStringLiteral("数据清除完毕！"), this);
    accept();
}
