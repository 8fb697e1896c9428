#pragma once
// Base of the list windows: a toolbar of flat buttons (glyph above caption), a read-only
// grid over a shared dataset, a status line under it, Esc to close. Works as an MDI work
// window or as a modal dialog (exec()).
#include "ui/datagrid.h"

#include <QDialog>
#include <QStyle>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QToolBar;
class QToolButton;
class QVBoxLayout;

class ListWindow : public QDialog {
    Q_OBJECT
public:
    ListWindow(const QString& className, const QString& caption, QWidget* parent = nullptr);

    // A flat button with the caption under a glyph; objectName = name.
    QToolButton* addButton(const QString& name, const QString& caption, const QString& icon = {});
    // The same with one of the style's standard glyphs.
    QToolButton* addButton(const QString& name, const QString& caption, QStyle::StandardPixmap glyph);
    void addSeparator();
    // Any other widget in the toolbar (a legend, a label).
    void addToolbarWidget(QWidget* w);
    // The grid, placed in the body; call once.
    DataGrid* setGrid(Dataset* ds, QList<ColumnSpec> columns);
    DataGrid* grid() const { return grid_; }
    // A widget placed left of the grid (e.g. a category tree).
    void setSidePanel(QWidget* w);
    QLabel* statusLabel() const { return status_; }
    // The "记录数：" label at the left of the toolbar, in place of the status line; call before
    // the buttons are added.
    QLabel* addCountLabel();
    QLabel* countLabel() const { return count_; }
    void setCount(int rows);
    void setStatus(const QString& text);
    // Esc presses this button; it closes the window by default.
    void setCloseButton(QAbstractButton* b);
    QToolButton* button(const QString& name) const;
    QVBoxLayout* bodyLayout() const { return body_; }

protected:
    // Called once, when the window is first shown: brought forward later, it keeps what it shows.
    virtual void firstShown() {}
    // The shared dataset the window closes when it closes (none by default).
    virtual Dataset* closedWithWindow() const { return nullptr; }
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool shown_ = false;
    QToolBar* bar_;
    QVBoxLayout* body_;
    QHBoxLayout* row_;
    DataGrid* grid_ = nullptr;
    QLabel* status_;
    QLabel* count_ = nullptr;
};
