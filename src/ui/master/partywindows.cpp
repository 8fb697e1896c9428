/*
 * Builds the supplier, customer and employee windows from one PartyDesc each: a record list, an
 * editor for one entry and a query dialog. PartyList shows the desc's dataset and opens the editor
 * and query dialog through makePartyEditor and makePartyQuery. PartyEditor lays out one label and
 * input per desc field. It checks and saves through Parties, then updates the dataset it was
 * given: it refreshes the row after a modify, and it adopts the new id (or opens the whole book)
 * after an add. PartyQuery reopens the desc's dataset on the rows matching its boxes.
 * openPartyEditorAdd lets pickers aim the add editor at their own dataset.
 */
#include "ui/master/partywindows.h"
#include "ui/master/partyeditors.h"
#include "ui/master/import.h"

#include "data/db.h"
#include "data/dm.h"
#include "domain/master/parties.h"
#include "ui/master/refusal.h"
#include "ui/print/preview.h"
#include "print/report.h"
#include "ui/export.h"
#include "ui/datasetrows.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The combo is always named "xb", which is how save() later maps a refused sex field back to this
// widget. With NoInsert, typed text never becomes a new item, and the first item is preselected.
QComboBox* sexList(QWidget* parent, bool editable, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("xb"));
    c->setEditable(editable);
    c->addItems(items);
    c->setCurrentIndex(0);
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

// ---------------------------------------------------------------- editor

PartyEditor::PartyEditor(const PartyDesc& desc, Mode mode, QWidget* parent)
    : QDialog(parent), desc_(desc), mode_(mode), rows_(desc.dataset()) {
    setObjectName(desc.editorClass);
    setWindowTitle(mode == Add ? desc.addCaption : desc.modifyCaption);

    auto* v = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    v->addLayout(form);
    // `last` ends up as the final input widget, which is handed to Keys::install together with the
    // two buttons.
    int row = 0;
    QWidget* last = nullptr;
    for (const PartyField& f : desc.fields) {
        auto* label = new QLabel(f.label, this);
        QWidget* w = nullptr;
        switch (f.kind) {
        case PartyField::Sex:
            // sex_ is the only combo the editor keeps. It stays out of boxes_, so box() never
            // returns it.
            sex_ = sexList(this, true, {QStringLiteral("男"), QStringLiteral("女")});
            w = sex_;
            break;
        case PartyField::Postcode: {
            // Postcodes are limited to six characters, both as digits and as raw length.
            auto* e = new NumberEdit(this, false, NumberEdit::Digits);
            e->setMaxDigits(6);
            e->setMaxLength(6);
            w = e;
            break;
        }
        case PartyField::IdNumber: w = new NumberEdit(this, false, NumberEdit::Digits); break;
        case PartyField::Salary: w = new NumberEdit(this, false, NumberEdit::Decimal); break;
        case PartyField::Text: w = new QLineEdit(this); break;
        }
        // Only line edits are registered by field name. save() reads the salary back through box()
        // and casts it to NumberEdit.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setObjectName(f.field);
            boxes_.insert(f.field, e);
        }
        w->setMinimumWidth(260);
        label->setBuddy(w);
        form->addWidget(label, row, 0);
        form->addWidget(w, row, 1);
        ++row;
        last = w;
    }
    // buttonRow creates the two buttons and stores them in save_ and close_.
    v->addLayout(buttonRow(this, {{&save_, "bao", "保存"}, {&close_, "guan", "关闭"}}));

    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    Keys::install(this, close_, save_, last);

    // The boxes are cleared first so the salary shows "0". Modify mode then overwrites every box
    // with the current row's values.
    clearBoxes();
    if (mode_ == Modify) fillFromRow();
}

QString PartyEditor::modeWord() const { return mode_ == Add ? QStringLiteral("新增") : QStringLiteral("修改"); }

QLineEdit* PartyEditor::box(const QString& field) const { return boxes_.value(field); }

// Focus returns to the name box on every show. Nothing is focused when the name field has no line
// edit.
void PartyEditor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QLineEdit* name = box(desc_.nameField)) name->setFocus();
}

void PartyEditor::clearBoxes() {
    for (const PartyField& f : desc_.fields) {
        if (f.kind == PartyField::Sex) continue;   // the chosen sex stays for the next entry
        // The salary starts at "0" and every other box starts empty.
        if (QLineEdit* e = box(f.field)) e->setText(f.kind == PartyField::Salary ? QStringLiteral("0") : QString());
    }
}

void PartyEditor::fillFromRow() {
    Dataset* ds = rows_;
    // With no dataset (the QPointer clears when it is destroyed), a closed dataset or no current
    // row, the boxes stay cleared and rowId_ stays -1.
    if (!ds || !ds->isOpen() || ds->recNo() < 0) return;
    rowId_ = ds->integer(QStringLiteral("id"));
    for (const PartyField& f : desc_.fields) {
        const QString t = ds->text(f.field);
        if (f.kind == PartyField::Sex) sex_->setCurrentText(t);
        else if (QLineEdit* e = box(f.field)) e->setText(t);
    }
}

// The salary is left out here because save() parses it separately through NumberEdit::take, which
// can refuse the text.
Parties::Entry PartyEditor::entry() const {
    Parties::Entry e;
    for (const PartyField& f : desc_.fields) {
        if (f.kind == PartyField::Sex) e.texts.insert(f.field, sex_->currentText().trimmed());
        else if (f.kind != PartyField::Salary) e.texts.insert(f.field, box(f.field)->text().trimmed());
    }
    return e;
}

bool PartyEditor::save() {
    Dataset* ds = rows_;
    if (!ds) return false;
    Dataset::ControlsOff off(ds);
    // The last Salary field is used. The static_cast holds because the constructor builds every
    // Salary field as a decimal NumberEdit.
    const PartyField* salaryField = nullptr;
    for (const PartyField& f : desc_.fields)
        if (f.kind == PartyField::Salary) salaryField = &f;
    auto* salary = salaryField ? static_cast<NumberEdit*>(box(salaryField->field)) : nullptr;
    // The salary shows as it is stored (two decimals) before any check.
    if (salary) salary->roundTyped();

    Parties::Entry e = entry();
    // Maps a refused field name to the widget to focus. The sex combo is matched by its objectName
    // "xb", since box() cannot find it.
    const auto focusBox = [this](const QString& field) -> QWidget* {
        if (sex_ && field == sex_->objectName()) return sex_;
        return box(field);
    };
    // Text checks run before the salary is parsed, so a refused name or postcode is reported
    // before any salary problem.
    if (auto refused = Parties::checkEntry(desc_.book(), e)) {
        showRefusal(*refused, this, focusBox);
        return false;
    }
    if (salary) {
        e.salary = salary->take(salaryField->label);
        // An unset salary means take() refused the text, and nothing is saved.
        if (!e.salary) return false;
    }
    try {
        const Words::Saved saved =
            Parties::saveEntry(desc_.book(), e, mode_ == Add ? std::nullopt : std::optional<qint64>(rowId_));
        // showRefusal returns true when `saved` holds a refusal. Otherwise it holds the written
        // row's id.
        if (showRefusal(saved, this, focusBox)) return false;
        const qint64 id = std::get<qint64>(saved);
        // Modify rereads the edited row. Add on an open dataset adopts the new id, which puts it
        // at the end of the grid.
        if (mode_ == Modify) {
            ds->refreshRow(id);
        } else if (ds->isOpen()) {
            ds->adoptRow(id);
        } else {
            // A closed list opens on the whole book, the new entry current.
            ds->open(Parties::listQuery(desc_.table));
            ds->locateId(id);
        }
    } catch (const Db::Error& e) {
        // Database errors leave the boxes as typed, so the user can correct them and save again.
        Msg::error(e.text(), this);
        return false;
    }

    // Modify closes with accept(). Add clears the boxes (the sex stays) and waits for the next
    // entry.
    if (mode_ == Modify) {
        accept();
        return true;
    }
    clearBoxes();
    box(desc_.nameField)->setFocus();
    return true;
}

// ---------------------------------------------------------------- query dialog

PartyQuery::PartyQuery(const PartyDesc& desc, QWidget* parent)
    : QueryDialog(desc.queryClass, QStringLiteral("按条件查询"), parent), desc_(desc) {
    for (const PartyQueryField& f : desc.query) {
        QWidget* w;
        // The sex choice lists "全部" before the two sexes, so the query can leave sex unrestricted.
        if (f.kind == PartyQueryField::SexChoice) {
            w = sex_ = addList(QStringLiteral("xb"), f.label,
                               {QStringLiteral("全部"), QStringLiteral("男"), QStringLiteral("女")});
        } else {
            w = addText(f.field, f.label);
            // The cast relies on addText returning a QLineEdit. box() later reads its text.
            boxes_.insert(f.field, static_cast<QLineEdit*>(w));
        }
        w->setMinimumWidth(220);
    }
    addButtons(QStringLiteral("cha"), QStringLiteral("查询"), QStringLiteral("guan"), QStringLiteral("关闭"));
}

bool PartyQuery::run() {
    Dataset* ds = desc_.dataset();
    if (!ds) return false;
    QList<Parties::QueryBox> boxes;
    for (const PartyQueryField& f : desc_.query) {
        // Boxes go to Parties::queryFor in desc order. Only the sex choice carries the third
        // value, true.
        if (f.kind == PartyQueryField::SexChoice) boxes.append({f.field, sex_->currentText(), true});
        else boxes.append({f.field, box(f.field)->text()});
    }
    // The result is whether Msg::attempt finished without an error, that is, whether the dataset
    // opened on the query.
    return Msg::attempt(this, [&] {
        ds->open(Parties::queryFor(desc_.table, boxes));
    });
}

// Any mode other than "kh" gives the supplier desc.
TFcxghs1::TFcxghs1(const QString& mode, QWidget* parent)
    : PartyQuery(mode == QLatin1String("kh") ? customerDesc() : supplierDesc(), parent) {}

// ---------------------------------------------------------------- list window

PartyList::PartyList(const PartyDesc& desc, QWidget* parent)
    : RecordList(desc.listClass, desc.listCaption, {desc.table, desc.noneToModify, desc.noneToDelete, desc.deleteQuestion},
                 parent),
      desc_(desc) {
    addCountLabel();
    setGrid(desc.dataset(), desc.columns);
    setCommands({
        {"daoru", "导入", QStyle::SP_DialogOpenButton, [this] { importRows(); }},
        {"xin", "新增", QStyle::SP_FileIcon, [this] { addRow(); }},
        {"xiu", "修改", QStyle::SP_FileDialogDetailedView, [this] { modifyRow(); }, {}, {}, 0, true},
        {"chu", "删除", QStyle::SP_TrashIcon, [this] { deleteRow(); }, "N1"},
        {"cha", "查询", QStyle::SP_FileDialogContentsView, [this] { query(); }},
        {"dayin", "打印", QStyle::SP_DialogSaveButton, [this] { printRows(); }},
        {"daochu", "导出", QStyle::SP_DriveFDIcon, [this] { exportRows(); }},
    });
    rowsChanged();
    resize(900, 520);
}

// The list opens on the whole book of its table.
Sql::Select PartyList::firstRows() const { return Parties::listQuery(desc_.table); }

std::unique_ptr<QDialog> PartyList::editor(Edit edit) {
    return std::unique_ptr<QDialog>(
        makePartyEditor(desc_, edit == Edit::Add ? PartyEditor::Add : PartyEditor::Modify, this));
}

std::unique_ptr<QDialog> PartyList::queryDialog() { return std::unique_ptr<QDialog>(makePartyQuery(desc_, this)); }

// Deletion goes straight to Parties::remove, and no refusal text is ever returned here.
std::optional<QString> PartyList::removeRow(qint64 id) {
    Parties::remove(desc_.book(), id);
    return std::nullopt;
}

void PartyList::importRows() {
    if (!ready()) return;
    openImport(desc_.table, this);
    // Reloaded whatever the outcome: the rows come back in table order.
    reloadImported(desc_.table, dataset());
    rowsChanged();
}

// The shared report form is reset before use, so nothing from an earlier print carries over. It
// prints the rows currently in the list's dataset, with the shop text "mcdy" as the variant's
// value. Any error is shown by Msg::attempt.
void PartyList::printRows() {
    if (!ready()) return;
    Msg::attempt(this, [&] {
        Print::ReportForm& f = Print::form(desc_.printLayout);
        f.reset();
        f.useVariant(desc_.printVariant, dm()->shopText(QStringLiteral("mcdy")));
        f.setRows(std::make_shared<const DatasetRows>(dataset()));
        Print::preview(f, this);
    });
}

// ---------------------------------------------------------------- openers

PartyEditor* makePartyEditor(const PartyDesc& desc, PartyEditor::Mode mode, QWidget* parent) {
    // Any table other than "kh" or "yg" gets the supplier editor.
    if (desc.table == QLatin1String("kh")) return new TFtjkh1(mode, parent);
    if (desc.table == QLatin1String("yg")) return new TFtjyg1(mode, parent);
    return new TFtjghs1(mode, parent);
}

PartyQuery* makePartyQuery(const PartyDesc& desc, QWidget* parent) {
    // Suppliers and customers share TFcxghs1, which takes the table as its mode and chooses the
    // customer desc only for "kh".
    if (desc.isEmployee()) return new TFcxyg1(parent);
    return new TFcxghs1(desc.table, parent);
}

void openPartyEditorAdd(const QString& table, QWidget* parent, Dataset* rows) {
    const PartyDesc* desc = findPartyDesc(table);
    // An unknown table opens nothing. The editor is deleted when exec returns, because the
    // unique_ptr owns it.
    if (!desc) return;
    std::unique_ptr<PartyEditor> ed(makePartyEditor(*desc, PartyEditor::Add, parent));
    // Redirects new rows to the caller's dataset instead of the desc's own list dataset.
    if (rows) ed->setRows(rows);
    Dialogs::exec(*ed);
}

QString wholesaleRemark(const Dataset& kh) {
    // For example, lxdz "Road 1" and lxdh "555" give "Road 1555".
    return kh.text(QStringLiteral("lxdz")) + kh.text(QStringLiteral("lxdh"));
}
