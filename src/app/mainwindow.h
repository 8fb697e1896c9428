#pragma once
#include <QHash>
#include <QMainWindow>
#include <QStringList>

class QAction;
class QLabel;
class QMdiArea;
class QTimer;
class QToolBar;
class QToolButton;

// The main window: MDI frame with menu, toolbar, status bar and clock.
class TFmain1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TFmain1(QWidget* parent = nullptr);
    static TFmain1* instance();

    // The menu item with this caption ("采购", "销售单据", …); the top-level items too.
    QAction* action(const QString& caption) const { return actions_.value(caption); }
    QStringList actionCaptions() const { return actions_.keys(); }
    // The window class a menu item opens ("" for items that open none).
    QString windowOf(const QString& caption) const { return windowOf_.value(caption); }
    QMdiArea* mdiArea() const { return mdi_; }

    // Shows the window maximised on this PC's first start, afterwards as it was last left.
    void showPlaced();
    // Reads the operator's permissions and enables the items (once per run).
    void applyPermissions();
    // Caption from the shop row.
    bool rebuildCaption();
    void showNavigationChart();
    void setChartTicked(bool on);

    // Captions of the status panels.
    QString statusText(int panel) const;
    // The stock alert in the status bar: how many goods are below their minimum ("" for none).
    // Read at login and once a minute; a click opens 库存报警.
    QString stockAlertText() const;
    void refreshStockAlert();
    // The line the administrator sees once at login when goods are below their minimum.
    QToolBar* loginNotice() const { return notice_; }
    static QString clockText(const QDateTime& t);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void buildLoginNotice();
    void openWindow(const QString& windowClass);

    QMdiArea* mdi_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QString> windowOf_;
    QList<QLabel*> panels_;
    QTimer* clock_;
    int ticks_ = 0;
    QToolButton* alert_;
    QToolBar* notice_;
    QLabel* noticeText_;
    bool permissionsApplied_ = false;
};
