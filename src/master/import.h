#pragma once
// The import window TFdr1, opened by "导入" of the goods, supplier, customer and employee lists.
//
// A list calls, from its "导入" button:
//     openImport("ghs", this);                 // "sp", "ghs", "kh" or "yg"; modal
//     const int n = reloadImported("ghs");     // the shared dataset, in table order
//     setStatus("记录数：" + QString::number(n));
// in every case, imported or not (openImport returns the rows added, 0 when none).
#include <QDialog>
#include <functional>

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

// Reopens the table's shared dataset (AQsp1, AQghs1, AQkh1, AQyg1) with
// "select * from <table>" "order by id", so the new rows show last; returns its row count.
// An engine error is shown and gives 0.
int reloadImported(const QString& table);

namespace Import {

// What "选择文件" asks (and Enter in the empty source box): a path, or "" when cancelled.
// Default: the file-open dialog "选择正确的源文件", opening in `folder` (the templates').
// nullptr restores it.
using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
void setFileChooser(FileChooser chooser);

// What "打开模版" does with the template's path; false when nothing opens it.
// Default: the desktop's associated program. nullptr restores it.
using TemplateOpener = std::function<bool(const QString& path)>;
void setTemplateOpener(TemplateOpener opener);

// How openImport runs the window; default exec(). Tests drive it without a nested loop.
using ModalRunner = std::function<int(TFdr1& window)>;
void setModalRunner(ModalRunner runner);

} // namespace Import
