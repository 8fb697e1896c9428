/*
 * Three maintenance dialogs and the clearing they drive. Clearing runs each group through the data
 * module's shared datasets. Inside one transaction, each dataset's SQL is replaced by the group's
 * lines and executed, then the journal line is written and the transaction committed. Only
 * afterwards is each dataset reset to its select and reopened. Restore asks first, hands the file
 * to DbFile::restoreFrom and writes its journal line into the restored database. Compaction asks
 * and calls DbFile::compact. Both then notify the data module that the shop may have changed.
 */
#include "admin/maintenance.h"
#include "admin/journal.h"
#include "data/db.h"
#include "data/dbfile.h"
#include "data/dm.h"
#include "ui/dialogs.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- clearing

namespace Clearing {
namespace {

// The lines are added to the dataset one by one, and values bind only to the last line, where the
// clause with the ? sits.
struct Statement {
    const char* dataset;
    QStringList lines;
    QVariantList values;
    QString reopen;
};

QString deleteFrom(const char* table) { return QStringLiteral("delete from ") + QLatin1String(table); }
QString selectFrom(const char* table) { return QStringLiteral("select* from ") + QLatin1String(table); }

Statement plain(const char* dataset, const char* table) {
    return {dataset, {deleteFrom(table)}, {}, selectFrom(table)};
}

// Example: yhsz gets the lines "delete from yhsz" and "where yhmc<>?" with the administrator name
// bound, so only rows whose yhmc equals that name remain.
QList<Statement> statements(Group g) {
    const QString admin = QStringLiteral("系统管理员");
    switch (g) {
    case Basic:
        return {plain("AQghs1", "ghs"), plain("AQkh1", "kh"), plain("AQyg1", "yg"), plain("AQsp1", "sp"),
                plain("AQlb1", "lb"), plain("AQdw1", "dw"),
                {"AQyhsz1", {deleteFrom("yhsz"), QStringLiteral("where yhmc<>?")}, {admin}, selectFrom("yhsz")},
                {"AQquanxian1", {deleteFrom("quanxian"), QStringLiteral("where yh<>?")}, {admin},
                 selectFrom("quanxian")}};
    case Purchase:
        return {plain("AQcgz1", "cgglz"), plain("AQcgc1", "cgglc"), plain("AQcgfx1", "cgfx"),
                plain("AQcghz1", "cghz")};
    case Sales:
        return {plain("AQxsz1", "xsglz"), plain("AQxsc1", "xsglc"), plain("AQxsfx1", "xsfx"),
                plain("AQxshz1", "xshz"), plain("AQxstj3", "xstj3")};
    case Stock:
        // Goods stay, with their prices and unit cost; only quantity and value go to 0.
        return {{"AQkcfx1", {QStringLiteral("update sp"), QStringLiteral("set kcsl=0,kcje=0")}, {},
                 QStringLiteral("select* from  sp")},
                plain("AQkctj1", "kctj"), plain("AQzu1", "zu"), plain("AQchai1", "chai"),
                plain("AQrkz1", "rkglz"), plain("AQrkc1", "rkglc"), plain("AQrkfx1", "rkfx"),
                plain("AQrkhz1", "rkhz"), plain("AQrklx1", "rklx")};
    case Finance:
        return {plain("AQfkfx1", "fkfx"), plain("AQskfx1", "skfx"), plain("AQszxm1", "szxm"),
                plain("AQszfx1", "szfx")};
    }
    // This is reached only for a value outside the enum; clearGroup then writes its journal line
    // and clears nothing.
    return {};
}

// A missing dataset is raised as Db::Error, so callers handle it like a failed statement.
Dataset* datasetOf(const Statement& s) {
    Dataset* ds = dm()->dataset(QString::fromLatin1(s.dataset));
    if (!ds) throw Db::Error(QStringLiteral("数据集不存在：") + QString::fromLatin1(s.dataset));
    return ds;
}

} // namespace

const QStringList& captions() {
    static const QStringList c = {
        QStringLiteral("清除所有基本数据（厂商、客户、商品等）"),
        QStringLiteral("清除所有采购数据（采购、退货、统计等）"),
        QStringLiteral("清除所有销售数据（销售、退货、统计等）"),
        QStringLiteral("清除所有库存数据（异动、库存、统计等）"),
        QStringLiteral("清除所有财务数据（应付、付款、收支等）")};
    return c;
}

void clearGroup(Group group) {
    const QList<Statement> list = statements(group);
    {
        Db::Transaction tx;
        for (const Statement& s : list) {
            Dataset* ds = datasetOf(s);
            // The shared dataset is reused for display, so its previous statement is dropped
            // before the group's lines go in.
            ds->clearSql();
            // Example for yhsz: the delete line gets no values, and the where line gets the
            // administrator name.
            for (int i = 0; i < s.lines.size(); ++i) ds->add(s.lines[i], i == s.lines.size() - 1 ? s.values : QVariantList{});
            ds->exec();
        }
        // The line is written inside the same transaction, so a group that is not committed leaves
        // no journal line either.
        Journal::record(Journal::What::Clearing, captions().value(group));
        tx.commit();
    }
    // Reopening runs after commit; an error thrown here comes with the group already cleared and
    // committed.
    for (const Statement& s : list) {
        Dataset* ds = datasetOf(s);
        ds->clearSql();
        ds->add(s.reopen);
        ds->open();
    }
}

} // namespace Clearing

namespace {

// The button is not auto-default, so Enter does not fall to whichever button has focus;
// Keys::install decides what Enter does.
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The new file may carry another shop name.
void refreshCaption() {
    dm()->notifyShopChanged();
}

} // namespace

// ---------------------------------------------------------------- restore

TFhuifu1::TFhuifu1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFhuifu1"));
    setWindowTitle(QStringLiteral("数据恢复（请先关闭其他窗口）"));
    auto* v = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("打开数据备份文件"), this);
    v->addWidget(label);
    auto* row = new QHBoxLayout;
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("lj"));
    path_->setMinimumWidth(360);
    label->setBuddy(path_);
    browse_ = makeButton(QStringLiteral("BBll"), QStringLiteral("..."), this);
    browse_->setAccessibleName(QStringLiteral("浏览"));
    row->addWidget(path_);
    row->addWidget(browse_);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = makeButton(QStringLiteral("BBhf"), QStringLiteral("恢复"), this);
    cancel_ = makeButton(QStringLiteral("BBqx"), QStringLiteral("取消"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    v->addLayout(buttons);
    connect(browse_, &QPushButton::clicked, this, &TFhuifu1::browse);
    connect(ok_, &QPushButton::clicked, this, &TFhuifu1::restore);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Enter: browse while the path is blank, else restore.
    Keys::install(this, cancel_, ok_, path_);
    Keys::setPicker(path_, [this] { browse(); });
}

void TFhuifu1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The box is emptied on every show, so each restore starts from a fresh choice and Enter first
    // opens the picker.
    path_->clear();
    path_->setFocus();
}

void TFhuifu1::browse() {
    const QString folder = Db::backupFolder();
    const QString chosen = Dialogs::chooseFile(this, {Dialogs::FileRequest::Open, QStringLiteral("打开数据备份文件"), folder,
                                                      {}, QStringLiteral("数据备份文件（*.bak）(*.bak)")});
    // A cancelled picker leaves the box as it was.
    if (!chosen.isEmpty()) path_->setText(QDir::toNativeSeparators(chosen));
}

void TFhuifu1::restore() {
    const QString source = path_->text();
    // A blank path gives a message and then opens the picker; nothing is restored.
    if (source.trimmed().isEmpty()) {
        Msg::info(QStringLiteral("数据库备份文件不可为空！"), this);
        browse();
        return;
    }
    // Declining the question returns silently with the dialog still open.
    if (!Msg::ask(QStringLiteral("真的要恢复数据库吗？"), this)) return;
    // Only a sound database of this program replaces the shop's data.
    if (!DbFile::restoreFrom(QDir::fromNativeSeparators(source))) {
        // On failure the dialog stays open with the path kept, so another file can be tried.
        Msg::info(QStringLiteral("数据库恢复失败！"), this);
        return;
    }
    // The line goes into the restored database: the one replaced is gone.
    try {
        Journal::record(Journal::What::Restore, QDir::toNativeSeparators(source.trimmed()));
    } catch (const Db::Error& e) {
        // The error is only reported: the restore stands, and the caption refresh and success
        // message still follow.
        Msg::error(e.text(), this);
    }
    refreshCaption();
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
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = makeButton(QStringLiteral("BBys"), QStringLiteral("压缩"), this);
    cancel_ = makeButton(QStringLiteral("BBqx"), QStringLiteral("取消"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    v->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &TFyasuo1::compact);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel_);
}

void TFyasuo1::compact() {
    if (Msg::ask(QStringLiteral("确定要压缩当前数据库吗？"), this)) {
        const bool ok = DbFile::compact();
        // The caption is refreshed whether compaction succeeded or not.
        refreshCaption();
        Msg::info(ok ? QStringLiteral("数据库压缩成功！") : QStringLiteral("数据库压缩失败！"), this);
    }
    // The dialog is accepted even when the question is declined, so it closes either way.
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
        // Boxes are named CheckBox1 to CheckBox5 in caption order, which is why box index g stands
        // for Group(g) in clear.
        b->setObjectName(QStringLiteral("CheckBox%1").arg(++i));
        boxes_ << b;
        v->addWidget(b);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = makeButton(QStringLiteral("BBqc"), QStringLiteral("清除"), this);
    cancel_ = makeButton(QStringLiteral("BBqx"), QStringLiteral("取消"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    v->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &TFqingkong1::clear);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, cancel_);
}

void TFqingkong1::clear() {
    // Groups run from Basic to Finance whatever order the boxes were ticked in; with none ticked,
    // nothing is cleared and the done message still shows.
    for (int g = 0; g < boxes_.size(); ++g) {
        if (!boxes_[g]->isChecked()) continue;
        try {
            Clearing::clearGroup(Clearing::Group(g));
        } catch (const Db::Error& e) {
            // The groups before stay cleared; this one was rolled back.
            Msg::error(e.text(), this);
            return;
        }
    }
    Msg::info(QStringLiteral("数据清除完毕！"), this);
    accept();
}
