/*
 * Edits the single row of shop information. Each box is keyed by a field name from Shop::fields().
 * Loading fills every box from Shop::read on each show. Saving gathers every box into a Shop::Info
 * and lets Shop::save either accept it or refuse a named field. On any close, the caption is
 * refreshed from what is stored.
 */
#include "ui/admin/shop.h"
#include "domain/admin/changes.h"
#include "domain/admin/shopinfo.h"
#include "data/db.h"
#include "ui/master/refusal.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

const QStringList& TFdanwei1::fields() { return Shop::fields(); }

TFdanwei1::TFdanwei1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFdanwei1"));
    setWindowTitle(QStringLiteral("填写店铺信息"));
    auto* lay = new QGridLayout(this);
    auto makeBox = [this](const QString& field) {
        auto* b = new QLineEdit(this);
        b->setObjectName(field);
        boxes_.insert(field, b);
        return b;
    };
    // Two columns of label and box for the first eight, then the two footer lines.
    const QStringList labels = {"店铺名称", "打印抬头", "负责人", "电话", "传真", "地址", "备注1", "备注2"};
    // The eight labels pair, in order, with the first eight names of fields(). Each label/box pair
    // sits at row i/2 and columns (i%2)*2 and +1. For example, i=5 (地址) lands on row 2, columns 2
    // and 3. Every name in fields() must get a box here, because load and save fetch boxes by
    // those names.
    for (int i = 0; i < labels.size(); ++i) {
        auto* l = new QLabel(labels[i], this);
        QLineEdit* b = makeBox(fields()[i]);
        b->setMinimumWidth(180);
        l->setBuddy(b);
        lay->addWidget(l, i / 2, (i % 2) * 2);
        lay->addWidget(b, i / 2, (i % 2) * 2 + 1);
    }
    auto* foot = new QLabel(QStringLiteral("销售单据脚注（上下两行）"), this);
    lay->addWidget(foot, 4, 0, 1, 4);
    QLineEdit* bz3 = makeBox(QStringLiteral("bz3"));
    QLineEdit* bz4 = makeBox(QStringLiteral("bz4"));
    bz3->setAccessibleName(QStringLiteral("销售单据脚注（上行）"));
    bz4->setAccessibleName(QStringLiteral("销售单据脚注（下行）"));
    foot->setBuddy(bz3);
    lay->addWidget(bz3, 5, 0, 1, 4);
    lay->addWidget(bz4, 6, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("BBbc"));
    save_->setAutoDefault(false);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("BBgb"));
    close_->setAutoDefault(false);
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    lay->addLayout(buttons, 7, 0, 1, 4);
    connect(save_, &QPushButton::clicked, this, &TFdanwei1::save);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    Keys::install(this, close_, save_, bz4);
}

void TFdanwei1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    load();
    // mczc is the box of the first label, 店铺名称.
    boxes_.value(QStringLiteral("mczc"))->setFocus();
}

void TFdanwei1::load() {
    Msg::attempt(this, [&] {
        const Shop::Info shop = Shop::read();
        for (const QString& f : fields()) boxes_.value(f)->setText(shop.value(f));
    });
}

void TFdanwei1::save() {
    Shop::Info info;
    for (const QString& f : fields()) info.insert(f, boxes_.value(f)->text());
    try {
        // A refusal leaves the dialog open. showRefusal is given a lookup from field name to box
        // so it can point at the refused box. A Db::Error is shown as an error and also keeps the
        // dialog open.
        if (const auto refused = Shop::save(info)) {
            showRefusal(*refused, this, [this](const QString& field) { return boxes_.value(field); });
            return;
        }
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
        return;
    }
    accept();
}

void TFdanwei1::done(int r) {
    // Runs on accept and reject alike, after the dialog has finished.
    QDialog::done(r);
    // The caption shows the shop name as stored, saved or not.
    Changes::shop();
}
