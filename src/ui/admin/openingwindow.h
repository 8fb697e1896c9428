#pragma once
// 开店向导 (TFkdxd1): on the first start of a new shop, after login — the shop's name and
// print header, the first cashier, the units and categories (ticked, changeable), and goods
// from a spreadsheet if wanted. "跳过" ends it for good, as "完成" does.
#include "domain/admin/opening.h"

#include <QHash>
#include <QWizard>

class QCheckBox;
class QComboBox;
class QLineEdit;

class TFkdxd1 : public QWizard {
    Q_OBJECT
public:
    enum Page { ShopPage, CashierPage, WordsPage, GoodsPage };
    explicit TFkdxd1(QWidget* parent = nullptr);

    // The boxes by name: mczc, mcdy, xm, qtdw (more units), qtlb (more categories).
    QLineEdit* box(const QString& name) const { return boxes_.value(name); }
    QComboBox* sexBox() const { return sex_; }
    // The tick of a usual unit or category, by its word.
    QCheckBox* unitTick(const QString& word) const { return units_.value(word); }
    QCheckBox* categoryTick(const QString& word) const { return categories_.value(word); }
    QCheckBox* importTick() const { return import_; }
    Opening::Choices choices() const;

    // Shows the guide when the shop is new (Opening::needed); then the goods import if ticked.
    static void offer();

    bool validateCurrentPage() override;
    void reject() override;

private:
    QWizardPage* shopPage();
    QWizardPage* cashierPage();
    QWizardPage* wordsPage();
    QWizardPage* goodsPage();
    QLineEdit* addBox(QWizardPage* page, const QString& name, const QString& caption);
    // Sends the focus to the box of a refusal, on its page.
    void showRefusal(const Words::Refusal& r);

    QHash<QString, QLineEdit*> boxes_;
    QComboBox* sex_ = nullptr;
    QHash<QString, QCheckBox*> units_, categories_;
    QCheckBox* import_ = nullptr;
    bool done_ = false;
};
