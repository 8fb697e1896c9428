#pragma once
// The three address books — suppliers, customers, employees — are one family of windows
// (list, editor, query dialog). What differs between them is held here as data.
#include "domain/master/parties.h"
#include "ui/datagrid.h"

#include <QList>
#include <QString>

class Dataset;

// One box of the editor, in editor order; `field` is the column and the box's objectName.
struct PartyField {
    enum Kind {
        Text,       // trimmed text
        Postcode,   // digits only, at most six
        IdNumber,   // digits only
        Salary,     // number box, never empty, two decimals at most after saving
        Sex,        // editable list "男" / "女", required
    };
    QString field;
    QString label;
    Kind kind = Text;
};

// One box of the query dialog, in dialog order. The first one is the name: its condition
// is always part of the query.
struct PartyQueryField {
    enum Kind {
        Like,       // "and <field> like %text%" when the trimmed text is not empty
        SexChoice,  // list "全部", "男", "女": "and xb=" the choice, nothing for "全部"
    };
    QString field;
    QString label;
    Kind kind = Like;
};

struct PartyDesc {
    const Parties::Book& (*rules)() = nullptr;   // what a save writes and refuses with
    QString table;               // "ghs", "kh", "yg", as read; also the query dialog's mode word
    QString nameField;           // "mc" or "xm"
    QString datasetName;         // "AQghs1", …
    QString listClass;           // "TFghs1"
    QString editorClass;         // "TFtjghs1"
    QString queryClass;          // "TFcxghs1" (suppliers and customers) or "TFcxyg1"
    QString listCaption;
    QString addCaption;
    QString modifyCaption;
    QString noneToModify;
    QString noneToDelete;
    QString deleteQuestion;
    QString importCaption;       // for the import window
    QString printLayout;         // "TFdyghs1" / "TFdyyg1"
    int printVariant = 0;        // the layout's title variant
    QList<ColumnSpec> columns;   // the list grid
    QList<PartyField> fields;    // the editor
    QList<PartyQueryField> query;

    Dataset* dataset() const;
    bool isEmployee() const { return table == QLatin1String("yg"); }
    const Parties::Book& book() const { return rules(); }
};

const PartyDesc& supplierDesc();
const PartyDesc& customerDesc();
const PartyDesc& employeeDesc();
// By table name "ghs", "kh" or "yg"; nullptr for any other.
const PartyDesc* findPartyDesc(const QString& table);

