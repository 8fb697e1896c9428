/*
 * Edits the single shop record of the data module through ten line edits keyed by field name.
 * Every show reloads all boxes from the record. Saving requires a name and a print header, then
 * edits the record, sets all ten fields and posts, and cancels the edit if any step throws.
 * Closing by any path notifies the data module, so the caption follows the stored name.
 */
#include "admin/shop.h"
#include "data/db.h"
#include "data/dm.h"
#include "ui/keys.h"
#include "ui/msg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Order matters: the first eight pair by index with the constructor's labels, and bz3 and bz4 come
// last, getting boxes of their own.
const QStringList& TFdanwei1::fields() {
    static const QStringList f = {"mczc", "mcdy", "lxr", "dh", "cz", "dz", "bz1", "bz2", "bz3", "bz4"};
    return f;
}

TFdanwei1::TFdanwei1(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFdanwei1"));
    setWindowTitle(QStringLiteral("填写店铺信息"));
    auto* lay = new QGridLayout(this);
    // Each box is stored in boxes_ under its field name, which is how load, save and showEvent
    // find it.
    auto makeBox = [this](const QString& field) {
        auto* b = new QLineEdit(this);
        b->setObjectName(field);
        boxes_.insert(field, b);
        return b;
    };
    // Two columns of label and box for the first eight, then the two footer lines.
    const QStringList labels = {"店铺名称", "打印抬头", "负责人", "电话", "传真", "地址", "备注1", "备注2"};
    for (int i = 0; i < labels.size(); ++i) {
        auto* l = new QLabel(labels[i], this);
        QLineEdit* b = makeBox(fields()[i]);
        b->setMinimumWidth(180);
        l->setBuddy(b);
        // Example: i=5 goes to row 2, columns 2 and 3; the eight fields fill rows 0 to 3, leaving
        // row 4 for the footer label.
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
    // Loading on every show discards unsaved edits from an earlier opening.
    load();
    boxes_.value(QStringLiteral("mczc"))->setFocus();
}

void TFdanwei1::load() {
    try {
        Dataset* shop = dm()->shop();
        // A Db::Error stops the loop partway, so later boxes keep their previous text; the error
        // is then shown.
        for (const QString& f : fields()) boxes_.value(f)->setText(shop->text(f));
    } catch (const Db::Error& e) {
        Msg::error(e.text(), this);
    }
}

void TFdanwei1::save() {
    QLineEdit* name = boxes_.value(QStringLiteral("mczc"));
    QLineEdit* header = boxes_.value(QStringLiteral("mcdy"));
    if (name->text().trimmed().isEmpty()) {
        Msg::info(QStringLiteral("店铺名称不可为空！"), this);
        name->setFocus();
        return;
    }
    if (header->text().trimmed().isEmpty()) {
        Msg::info(QStringLiteral("打印抬头不可为空！"), this);
        header->setFocus();
        return;
    }
    // The pointer is declared outside the try so the catch can cancel a pending edit; it stays
    // null if dm()->shop() itself throws.
    Dataset* shop = nullptr;
    try {
        shop = dm()->shop();
        shop->edit();
        for (const QString& f : fields()) shop->setText(f, boxes_.value(f)->text());
        shop->post();
    } catch (const Db::Error& e) {
        if (shop && shop->editing()) shop->cancel();
        Msg::error(e.text(), this);
        return;
    }
    // The dialog is reached here only after a successful post; on any error above it stays open.
    accept();
}

void TFdanwei1::done(int r) {
    // This runs for accept and reject alike, after the base class has set the result.
    QDialog::done(r);
    // The caption shows the shop name, saved or not.
    dm()->notifyShopChanged();
}
