#pragma once
// Suppliers, customers and employees: the list window, the editor of one entry and the
// query dialog, written once over a PartyDesc; the class names are thin subclasses.
#include "ui/master/partydesc.h"
#include "ui/querydialog.h"
#include "ui/recordlist.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QPushButton;

// The editor of one entry. In add mode it appends to the shared dataset and stays open
// for the next entry; in modify mode it rewrites the dataset's current row and closes.
class PartyEditor : public QDialog {
    Q_OBJECT
public:
    enum Mode { Add, Modify };
    PartyEditor(const PartyDesc& desc, Mode mode, QWidget* parent = nullptr);

    const PartyDesc& desc() const { return desc_; }
    Mode mode() const { return mode_; }
    QString modeWord() const;                  // "新增" / "修改"
    QLineEdit* box(const QString& field) const;
    QComboBox* sexBox() const { return sex_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    // The rows the opener shows, where a new entry is appended (the list's by default).
    void setRows(Dataset* rows) { rows_ = rows; }

    // "保存"; true when a row was written.
    bool save();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void clearBoxes();
    void fillFromRow();
    Parties::Entry entry() const;   // the text boxes; the salary is read by save()

    const PartyDesc& desc_;
    Mode mode_;
    QHash<QString, QLineEdit*> boxes_;
    QComboBox* sex_ = nullptr;
    QPushButton* save_;
    QPushButton* close_;
    QPointer<Dataset> rows_;
    qint64 rowId_ = -1;                        // the row being modified
};

// "按条件查询": fills the shared dataset with the rows that match and closes.
class PartyQuery : public QueryDialog {
    Q_OBJECT
public:
    explicit PartyQuery(const PartyDesc& desc, QWidget* parent = nullptr);

    const PartyDesc& desc() const { return desc_; }
    QString mode() const { return desc_.table; }   // "ghs", "kh" or "yg"
    QLineEdit* box(const QString& field) const { return boxes_.value(field); }
    QComboBox* sexBox() const { return sex_; }
    QPushButton* queryButton() const { return runButton(); }

    // "查询"; true when the dataset was opened.
    bool run() override;

private:
    const PartyDesc& desc_;
    QHash<QString, QLineEdit*> boxes_;
    QComboBox* sex_ = nullptr;
};

class PartyList : public RecordList {
    Q_OBJECT
public:
    explicit PartyList(const PartyDesc& desc, QWidget* parent = nullptr);

    const PartyDesc& desc() const { return desc_; }

    void importRows();      // "导入"
    void printRows();       // "打印"

protected:
    Sql::Select firstRows() const override;
    std::unique_ptr<QDialog> editor(Edit edit) override;
    std::unique_ptr<QDialog> queryDialog() override;
    std::optional<QString> removeRow(qint64 id) override;

private:
    const PartyDesc& desc_;
};

// The window classes by their names.
class TFghs1 : public PartyList {
    Q_OBJECT
public:
    explicit TFghs1(QWidget* parent = nullptr) : PartyList(supplierDesc(), parent) {}
};
class TFkh1 : public PartyList {
    Q_OBJECT
public:
    explicit TFkh1(QWidget* parent = nullptr) : PartyList(customerDesc(), parent) {}
};
class TFyg1 : public PartyList {
    Q_OBJECT
public:
    explicit TFyg1(QWidget* parent = nullptr) : PartyList(employeeDesc(), parent) {}
};

class TFtjghs1 : public PartyEditor {
    Q_OBJECT
public:
    explicit TFtjghs1(Mode mode, QWidget* parent = nullptr) : PartyEditor(supplierDesc(), mode, parent) {}
};
class TFtjkh1 : public PartyEditor {
    Q_OBJECT
public:
    explicit TFtjkh1(Mode mode, QWidget* parent = nullptr) : PartyEditor(customerDesc(), mode, parent) {}
};
class TFtjyg1 : public PartyEditor {
    Q_OBJECT
public:
    explicit TFtjyg1(Mode mode, QWidget* parent = nullptr) : PartyEditor(employeeDesc(), mode, parent) {}
};

// Shared by suppliers and customers; the opener gives the mode "ghs" or "kh".
class TFcxghs1 : public PartyQuery {
    Q_OBJECT
public:
    explicit TFcxghs1(const QString& mode, QWidget* parent = nullptr);
};
class TFcxyg1 : public PartyQuery {
    Q_OBJECT
public:
    explicit TFcxyg1(QWidget* parent = nullptr) : PartyQuery(employeeDesc(), parent) {}
};

// The editor or query dialog of a family, as the list window opens them.
PartyEditor* makePartyEditor(const PartyDesc& desc, PartyEditor::Mode mode, QWidget* parent);
PartyQuery* makePartyQuery(const PartyDesc& desc, QWidget* parent);
