#pragma once
// The import window TFdr1, opened by "导入" of the goods, supplier, customer and employee lists.
//
// A list calls, from its "导入" button:
//     openImport("ghs", this);                 // "sp", "ghs", "kh" or "yg"; modal
//     const int n = reloadImported("ghs", ds); // its own dataset, in table order
//     setStatus("记录数：" + QString::number(n));
// in every case, imported or not (openImport returns the rows added, 0 when none).
#include <QDialog>

class Dataset;

class QLabel;
class QLineEdit;
class QPushButton;

namespace Import { struct Target; }

class TFdr1 : public QDialog {
    Q_OBJECT
public:
    // table: "sp", "ghs", "kh" or "yg".
    explicit TFdr1(const QString& table, QWidget* parent = nullptr);

    QString table() const;                                 // the hidden target word `drbj`
    QLineEdit* templateBox() const { return template_; }  // `mblj`, read-only
    QLineEdit* sourceBox() const { return source_; }       // `ywj`
    QPushButton* openTemplateButton() const { return openTemplate_; }   // "打开模版"
    QPushButton* chooseButton() const { return choose_; }               // "选择文件"
    QPushButton* importButton() const { return import_; }               // "导入"
    QPushButton* cancelButton() const { return cancel_; }               // "取消"

    // Rows the import added (the window then closes); 0 until an import succeeds.
    int added() const { return added_; }

    void openTemplate();
    void chooseFile();
    void runImport();

protected:
    void showEvent(QShowEvent* e) override;

private:
    const Import::Target* target_;
    QLabel* word_;
    QLineEdit* template_;
    QLineEdit* source_;
    QPushButton* openTemplate_;
    QPushButton* choose_;
    QPushButton* import_;
    QPushButton* cancel_;
    int added_ = 0;
};

// Opens TFdr1 modally for the table; returns the rows added (0 when cancelled or failed).
int openImport(const QString& table, QWidget* parent);

// Reopens the list's dataset `ds` with "select * from <table>" "order by id", so the new rows
// show last; returns its row count. An engine error is shown and gives 0.
int reloadImported(const QString& table, Dataset* ds);
