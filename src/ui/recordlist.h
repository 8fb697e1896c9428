#pragma once
// Base of the lists whose rows are added, modified and deleted through an editor dialog
// (suppliers, customers, employees, payments, other income and expense, members,
// promotions). It owns the path they share: opening the list, the guards and the confirm of
// a delete, following the change notices of its table, the record count. A family gives
// its words and what its rows are: the statement, the editor, the query, the delete rule.
#include "ui/listwindow.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace Sql { struct Select; }

// The words and the table of a family.
struct RecordListDesc {
    QString table;            // whose change notices the list follows ("ghs", "fkfx", "szfx")
    QString noneToModify;     // "没有收支可修改！"
    QString noneToDelete;     // "没有收支可删除！"
    QString deleteQuestion;   // "确定要删除此收支么？"
    QStringList warnings = {};   // errors of the delete rule that are refusals: shown as warnings
    bool openBeforeAdd = false;  // the editor adds into the rows shown: a closed list opens first
};

class RecordList : public ListWindow {
    Q_OBJECT
public:
    enum class Edit { Add, Modify };

    RecordList(const QString& className, const QString& caption, const RecordListDesc& desc,
               QWidget* parent = nullptr);

    // The rows the grid shows.
    Dataset* dataset() const { return grid() ? grid()->dataset() : nullptr; }

    void load();        // on first show: the family's first rows
    void addRow();      // "新增"
    void modifyRow();   // "修改", double-click
    void deleteRow();   // "删除", button and pop-up menu
    void query();       // "查询"
    QString exportRows();   // "导出": the written file, "" when nothing was written

protected:
    // What the list shows when it opens.
    virtual Sql::Select firstRows() const = 0;
    // The editor of a new row or of the current one.
    virtual std::unique_ptr<QDialog> editor(Edit edit) = 0;
    // The query dialog (none: the list has no query).
    virtual std::unique_ptr<QDialog> queryDialog() { return nullptr; }
    // Deletes the row through the family's rule: a refusal to warn of, or none when deleted.
    virtual std::optional<QString> removeRow(qint64 id) = 0;
    // Whether the current row may be modified / deleted; warns when not.
    virtual bool mayModify() { return true; }
    virtual bool mayDelete() { return true; }

    void firstShown() override { load(); }
    Dataset* closedWithWindow() const override { return dataset(); }
    // The record count by default; lists with totals show those instead.
    void rowsChanged() override;

    const RecordListDesc& recordDesc() const { return desc_; }

private:
    RecordListDesc desc_;
};
