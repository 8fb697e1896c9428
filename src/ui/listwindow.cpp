/*
 * Builds a dialog of three stacked parts: a toolbar, a body row holding the grid (with an optional
 * side panel before it), and a status label. Subclasses fill the toolbar from a table of
 * ListCommand entries. setGrid must come before setCommands, because setCommands wires menu
 * entries and the row action onto grid_. The dataset's row signals feed the virtual rowsChanged
 * hook, showEvent calls firstShown once, and an accepted close closes the dataset that
 * closedWithWindow returns. ready() guards commands, and follow/followLater re-read rows after
 * change notices.
 */
#include "ui/listwindow.h"
#include "data/dataset.h"
#include "ui/keys.h"
#include "ui/mdi.h"
#include "ui/msg.h"

#include <QTimer>
#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

ListWindow::ListWindow(const QString& className, const QString& caption, QWidget* parent) : QDialog(parent) {
    setObjectName(className);
    setWindowTitle(caption);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("ToolBar1"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar_->setIconSize(QSize(20, 20));
    v->addWidget(bar_);
    // body_ sits in row_ with stretch 1, so a side panel later inserted at index 0 keeps its own
    // width and the grid takes the rest.
    row_ = new QHBoxLayout;
    body_ = new QVBoxLayout;
    row_->addLayout(body_, 1);
    v->addLayout(row_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_->setMinimumHeight(22);
    v->addWidget(status_);
    resize(760, 480);
}

QToolButton* ListWindow::addButton(const QString& name, const QString& caption, const QString& icon) {
    auto* b = new QToolButton(bar_);
    b->setObjectName(name);
    b->setText(caption);
    b->setAccessibleName(caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setMinimumSize(52, 42);
    // The icon is looked up as a resource, so "add" loads ":/icons/add.svg". An empty name leaves
    // the button without an icon.
    if (!icon.isEmpty()) b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    bar_->addWidget(b);
    return b;
}

QToolButton* ListWindow::addButton(const QString& name, const QString& caption, QStyle::StandardPixmap glyph) {
    // Goes through the string overload with no resource icon, so SP_CustomBase ends up as a button
    // with no glyph at all.
    QToolButton* b = addButton(name, caption);
    if (glyph != QStyle::SP_CustomBase) b->setIcon(style()->standardIcon(glyph));
    return b;
}

void ListWindow::addSeparator() { bar_->addSeparator(); }

void ListWindow::addToolbarWidget(QWidget* w) { bar_->addWidget(w); }

// findChild searches every descendant of the window by objectName, not only the toolbar, and
// yields nullptr when nothing matches.
QToolButton* ListWindow::button(const QString& name) const { return findChild<QToolButton*>(name); }

DataGrid* ListWindow::setGrid(Dataset* ds, QList<ColumnSpec> columns) {
    grid_ = new DataGrid(ds, std::move(columns), this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    body_->addWidget(grid_, 1);
    if (ds) {
        // Inserts, changes, removals and resets all end in rowsChanged. Because the window is the
        // context object, these connections drop when the window is destroyed.
        for (auto signal : {&Dataset::rowInserted, &Dataset::rowChanged, &Dataset::rowRemoved})
            connect(ds, signal, this, [this] { rowsChanged(); });
        connect(ds, &Dataset::reset, this, [this] { rowsChanged(); });
    }
    return grid_;
}

// Buttons are made in table order. An entry with an empty name gets no button but can still get a
// menu entry. Menu entries are collected first and added after sorting.
void ListWindow::setCommands(const QList<ListCommand>& commands, const CloseCommand& close) {
    QList<const ListCommand*> menu;
    for (const ListCommand& c : commands) {
        if (!c.name.isEmpty()) {
            QToolButton* b = addButton(c.name, c.caption, c.glyph);
            if (c.buttonMenu) {
                b->setMenu(c.buttonMenu);
                b->setPopupMode(QToolButton::InstantPopup);
            } else {
                // A button with a buttonMenu never runs c.run on click; InstantPopup opens the
                // menu as soon as the button is pressed.
                connect(b, &QToolButton::clicked, this, c.run);
            }
        }
        if (!c.menuName.isEmpty()) menu << &c;
        // The row action is wired only when setGrid ran first; without a grid it is silently
        // skipped.
        if (c.onActivate && grid_) connect(grid_, &DataGrid::rowActivated, this, c.run);
    }
    // The stable sort keeps table order among equal places, so places 2, 0, 2 give the 0 entry
    // first, then the two 2 entries as listed.
    std::stable_sort(menu.begin(), menu.end(), [](auto* a, auto* b) { return a->menuPlace < b->menuPlace; });
    for (const ListCommand* c : menu) {
        // The actions are parented to grid_ so that menuAction finds them as direct children. Any
        // menuName therefore needs a grid.
        auto* a = new QAction(c->menuCaption.isEmpty() ? c->caption : c->menuCaption, grid_);
        a->setObjectName(c->menuName);
        connect(a, &QAction::triggered, this, c->run);
        grid_->addAction(a);
    }
    // With ActionsContextMenu, the grid's right-click menu is exactly the actions added above.
    if (!menu.isEmpty()) grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (close.separated) addSeparator();
    QToolButton* b = addButton(close.name, QStringLiteral("关闭"), close.glyph);
    // By default the button closes the window and gets Esc through setCloseButton. With
    // closesFrame, the click closes the MDI frame instead, and only the key binding is installed.
    if (!close.closesFrame) return setCloseButton(b);
    connect(b, &QAbstractButton::clicked, this, [this] { Mdi::closeWindow(this); });
    Keys::install(this, b);
}

QAction* ListWindow::menuAction(const QString& name) const {
    // FindDirectChildrenOnly limits the lookup to the actions setCommands parented to the grid.
    return grid_ ? grid_->findChild<QAction*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

void ListWindow::setGuard(std::function<bool()> isOpen, const QString& notOpen) {
    isOpen_ = std::move(isOpen);
    notOpen_ = notOpen;
}

// The open check comes first, and the row check runs only when noRows is given. Example:
// ready("none") on an open but empty dataset warns "none" and returns false. With no grid, a
// custom guard that passes still fails the row check.
bool ListWindow::ready(const QString& noRows) {
    Dataset* ds = grid_ ? grid_->dataset() : nullptr;
    // A guard set by setGuard replaces the dataset's own open state entirely.
    const bool open = isOpen_ ? isOpen_() : ds && ds->isOpen();
    if (!open) {
        Msg::warn(notOpen_, this);
        return false;
    }
    if (!noRows.isEmpty() && (!ds || ds->isEmpty())) {
        Msg::warn(noRows, this);
        return false;
    }
    return true;
}

void ListWindow::setSidePanel(QWidget* w) { row_->insertWidget(0, w); }

void ListWindow::setStatus(const QString& text) { status_->setText(text); }

void ListWindow::follow(const QList<qint64>& ids) {
    Dataset* ds = grid_ ? grid_->dataset() : nullptr;
    if (!ds || !ds->isOpen()) return;
    Msg::attempt(this, [&] {
        // An empty id list reopens the whole statement; otherwise only the named rows are
        // followed.
        if (ids.isEmpty()) ds->reopen();
        else ds->followRows(ids);
    });
}

void ListWindow::followLater() {
    // Coalesces notices: calls made before the zero-delay timer fires return here, so several
    // notices cause a single re-read.
    if (followPending_) return;
    followPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before follow, so a notice that arrives during the re-read schedules
        // another one.
        followPending_ = false;
        follow({});
    });
}

void ListWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!shown_) {
        shown_ = true;
        firstShown();
    }
}

void ListWindow::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    // If the close was refused (the event was left ignored), the dataset stays open.
    if (!e->isAccepted()) return;
    if (Dataset* ds = closedWithWindow()) ds->close();
}

QLabel* ListWindow::addCountLabel() {
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("jls"));
    count_->setMinimumWidth(110);
    count_->setContentsMargins(6, 0, 10, 0);
    bar_->addWidget(count_);
    // The count label takes over from the status line. setCount(0) shows the count text straight
    // away.
    status_->hide();
    setCount(0);
    return count_;
}

void ListWindow::setCount(int rows) {
    // Does nothing until addCountLabel has created the label.
    if (count_) count_->setText(QStringLiteral("记录数：") + QString::number(rows));
}

void ListWindow::setCloseButton(QAbstractButton* b) {
    // UniqueConnection keeps a second call on the same button from connecting close twice.
    connect(b, &QAbstractButton::clicked, this, &QWidget::close, Qt::UniqueConnection);
    Keys::install(this, b);
}
