#pragma once
// Base of the list windows: a toolbar of flat buttons (glyph above caption), a read-only
// grid over a shared dataset, a status line under it, Esc to close. Works as an MDI work
// window or as a modal dialog (exec()).
#include "ui/datagrid.h"

#include <QDialog>
#include <QStyle>
#include <functional>

class QAbstractButton;
class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// One command of a list window: its toolbar button, and where asked its entry in the grid's
// pop-up menu and the row action (double-click or Enter). The windows' tables of these are
// their whole toolbar.
struct ListCommand {
    QString name;                    // the button's objectName ("": in the pop-up menu only)
    QString caption;                 // "新增"
    QStyle::StandardPixmap glyph = QStyle::SP_CustomBase;   // SP_CustomBase: none
    std::function<void()> run;
    QString menuName = {};           // also in the pop-up menu, under this objectName ("sc", "N1")
    QString menuCaption = {};        // its caption there, when not the button's
    int menuPlace = 0;               // the menu's order (entries of equal place: as listed)
    bool onActivate = false;         // the row action
    QMenu* buttonMenu = nullptr;     // the button opens this menu at once instead of running
};

// The close button that ends every toolbar, and what differs in it between the lists.
struct CloseCommand {
    QString name = QStringLiteral("guan");
    QStyle::StandardPixmap glyph = QStyle::SP_DialogCloseButton;   // SP_CustomBase: none
    bool separated = false;          // a separator before it
    bool closesFrame = false;        // closes its MDI frame at once rather than the window alone
};

class ListWindow : public QDialog {
    Q_OBJECT
public:
    ListWindow(const QString& className, const QString& caption, QWidget* parent = nullptr);

    // A flat button with the caption under a glyph; objectName = name.
    QToolButton* addButton(const QString& name, const QString& caption, const QString& icon = {});
    // The same with one of the style's standard glyphs (SP_CustomBase: none).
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

    // The toolbar from a table of commands (after setGrid), ending with the close button.
    void setCommands(const QList<ListCommand>& commands, const CloseCommand& close = {});
    // An entry of the grid's pop-up menu, by objectName.
    QAction* menuAction(const QString& name) const;
    // What "open" means for the commands' guard: by default the grid's dataset is open.
    void setGuard(std::function<bool()> isOpen, const QString& notOpen = QStringLiteral("数据表未打开，请先查询！"));
    // The guard of a command that needs the list: warns "数据表未打开，请先查询！" when it is not
    // open, or `noRows` when it has no rows (none given: rows are not needed).
    bool ready(const QString& noRows = {});

protected:
    // Called once, when the window is first shown: brought forward later, it keeps what it shows.
    virtual void firstShown() {}
    // The shared dataset the window closes when it closes (none by default).
    virtual Dataset* closedWithWindow() const { return nullptr; }
    // After any change of the rows the grid shows (a load, a query, a row saved or deleted).
    virtual void rowsChanged() {}
    // The grid's rows follow a change notice (Changes): those named are read again (dropped
    // when gone) or taken in; none named, the list's statement runs again. Nothing while the
    // list is closed.
    void follow(const QList<qint64>& ids);
    // The list's statement runs again once the work of the moment is done (several notices,
    // one read): a list that follows another window's saves never holds up that save, a
    // check-out at the till least of all.
    void followLater();
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool shown_ = false;
    bool followPending_ = false;
    QToolBar* bar_;
    QVBoxLayout* body_;
    QHBoxLayout* row_;
    DataGrid* grid_ = nullptr;
    QLabel* status_;
    QLabel* count_ = nullptr;
    std::function<bool()> isOpen_;
    QString notOpen_ = QStringLiteral("数据表未打开，请先查询！");
};
