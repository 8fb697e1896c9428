#pragma once
// Export of what a list grid shows to a new spreadsheet (.xlsx), opened for the user.
#include <QString>

class QTableView;
class QWidget;

// Writes the grid's model — every row, fetched to the end, in the view's current order —
// into a new .xlsx file in the export folder: the horizontal header titles in row 1 at the
// columns' grid positions (hidden columns stay empty), then one row per model row with the
// trimmed display texts, every titled column in the text format "@". Then opens the file
// (Dialogs::openWithDesktop).
// Shows "数据导出失败！" when the file cannot be written (returns ""); when nothing opens it, the
// file stays and a message says where it is. Returns the path of the written file.
QString exportGrid(QTableView* grid, QWidget* parent = nullptr);

namespace GridExport {

// The folder new files go to; "" restores the default, the export folder in the data folder.
void setFolder(const QString& folder);
QString folder();

} // namespace GridExport
