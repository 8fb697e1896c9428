#pragma once
// What the pickers need of the supplier, customer and employee windows.
#include <QString>

class Dataset;
class QWidget;

// Opens the add-mode editor of "ghs", "kh" or "yg" modally ("新增厂商资料", "新增客户资料",
// "新增员工资料") and returns when it closes. New rows are appended to `rows`, the opener's
// own (the list's dataset AQghs1, AQkh1, AQyg1 when none), so a picker showing them gets
// them at the end of its grid.
void openPartyEditorAdd(const QString& table, QWidget* parent, Dataset* rows = nullptr);

// The wholesale slip's remark for the customer on the current row of `kh` (AQkh1):
// the address `lxdz` immediately followed by the telephone `lxdh`, no separator.
QString wholesaleRemark(const Dataset& kh);
