/*
 * Implements the path shared by the record lists. load opens the grid's dataset with the family's
 * first rows and then refreshes the count. Add and modify open the family's editor. Delete guards
 * and confirms, removes the row through the family rule, then forgets it locally. Query opens the
 * family's dialog when there is one. The constructor subscribes to the change hub, so rows written
 * elsewhere in this list's table are followed by id, and a replaced table is followed with an
 * empty id list.
 */
#include "ui/recordlist.h"
#include "domain/admin/changes.h"
#include "data/dataset.h"
#include "data/error.h"
#include "data/sql.h"
#include "ui/dialogs.h"
#include "ui/export.h"
#include "ui/msg.h"

RecordList::RecordList(const QString& className, const QString& caption, const RecordListDesc& desc, QWidget* parent)
    : ListWindow(className, caption, parent), desc_(desc) {
    // Rows written anywhere — another window, a picker's editor, an import, clearing — show here.
    auto ofTable = [this](const QString& table, const QList<qint64>& ids) {
        if (table == desc_.table) follow(ids);
    };
    connect(Changes::hub(), &Changes::rowsChanged, this, ofTable);
    connect(Changes::hub(), &Changes::tablesReplaced, this, [this](const QStringList& tables) {
        if (tables.contains(desc_.table)) follow({});
    });
}

void RecordList::rowsChanged() {
    Dataset* ds = dataset();
    // A missing or closed dataset shows a count of 0, not the last count.
    setCount(ds && ds->isOpen() ? ds->recordCount() : 0);
}

void RecordList::load() {
    Dataset* ds = dataset();
    if (!ds) return;
    Msg::attempt(this, [&] {
        Dataset::ControlsOff off(ds);
        ds->open(firstRows());
    });
    rowsChanged();
}

void RecordList::addRow() {
    // With openBeforeAdd set, a closed list is loaded first so the editor has shown rows to add
    // into; without it the editor runs whatever state the list is in.
    if (desc_.openBeforeAdd && dataset() && !dataset()->isOpen()) load();
    if (std::unique_ptr<QDialog> ed = editor(Edit::Add)) Dialogs::exec(*ed);
}

void RecordList::modifyRow() {
    if (!ready(desc_.noneToModify) || !mayModify()) return;
    if (std::unique_ptr<QDialog> ed = editor(Edit::Modify)) Dialogs::exec(*ed);
}

void RecordList::deleteRow() {
    if (!ready(desc_.noneToDelete) || !mayDelete()) return;
    if (!Msg::ask(desc_.deleteQuestion, this)) return;
    Dataset* ds = dataset();
    try {
        const qint64 id = ds->integer(QStringLiteral("id"));
        // A refusal from the family rule is warned of and the row stays; only a deletion that went
        // through is forgotten from the dataset.
        if (const std::optional<QString> refused = removeRow(id)) Msg::warn(*refused, this);
        else ds->forgetRow(id);
    } catch (const Db::Error& e) {
        // Errors listed in the family's warnings are refusals and shown as warnings; any other
        // database error is shown as an error.
        if (desc_.warnings.contains(e.text())) Msg::warn(e.text(), this);
        else Msg::error(e.text(), this);
    }
    // The count is refreshed whether the delete worked, was refused or failed.
    rowsChanged();
}

void RecordList::query() {
    if (std::unique_ptr<QDialog> q = queryDialog()) Dialogs::exec(*q);
}

QString RecordList::exportRows() {
    if (!ready()) return {};
    return exportGrid(grid(), this);
}
