#pragma once
// 系统 → 连锁设置: this server database's part in a chain of shops. A single shop may be made head
// office, or joined to one as a chain shop; head office lists its shops' links. The setup runs
// over the servers' administrator logins typed here, which the program does not keep.
#include "data/server.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TextGrid;

class TFlssz1 : public QDialog {
    Q_OBJECT
public:
    explicit TFlssz1(QWidget* parent = nullptr);
    // The boxes by name: glyh, glymm (this server's administrator), zbdz, zbdk, zbsjk (head
    // office's server), zbyh, zbmm (its administrator), mddm (the shop code).
    QLineEdit* box(const QString& name) const { return boxes_.value(name); }
    QLabel* roleLabel() const { return role_; }
    QLabel* catalogueLinkLabel() const { return catalogueLink_; }
    QPushButton* headOfficeButton() const { return headOffice_; }
    QPushButton* joinButton() const { return join_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* restartButton() const { return restart_; }
    TextGrid* linksGrid() const { return links_; }
    // "设为总部", "加入连锁", "刷新" (a link the line broke is started again first), and
    // "重新启动链路" for the chosen shop's link a refused row stopped.
    void makeHeadOffice();
    void join();
    void refresh();
    void restart();

    // Opens the window on a server database; on this PC's own file says a chain needs a server.
    static void open(QWidget* parent);
    static const QString NeedsServer;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // This database's server under the administrator's login typed in the window; nullopt after
    // the refusal was shown.
    std::optional<Server::Settings> administrator();
    QLineEdit* addBox(const QString& name, const QString& caption, QWidget* page, int row);
    void load();
    QHash<QString, QLineEdit*> boxes_;
    QLabel* role_;
    QLabel* catalogueLink_;
    QWidget* joinPart_;
    QWidget* linksPart_;
    QPushButton* headOffice_;
    QPushButton* join_;
    QPushButton* refresh_;
    QPushButton* restart_;
    QPushButton* close_;
    TextGrid* links_;
};
