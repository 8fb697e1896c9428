#pragma once
// The shop server under 系统: the connection settings "数据库连接设置", tested against the server
// before they are kept, and the copy of this PC's shop database to the server.
#include "data/postgres.h"

#include <QDialog>
#include <QHash>
#include <optional>

class QLineEdit;
class QPushButton;

class TFsjklj1 : public QDialog {
    Q_OBJECT
public:
    explicit TFsjklj1(QWidget* parent = nullptr);
    // The boxes by field: host, port, database, user, password.
    QLineEdit* box(const QString& field) const { return boxes_.value(field); }
    QPushButton* testButton() const { return test_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* localButton() const { return local_; }
    QPushButton* webLoginButton() const { return webLogin_; }
    // "测试": connects and says what the server holds.
    void test();
    // "保存": keeps the settings once the server has answered that the shop can use it.
    void save();
    // "使用本机数据库": forgets the settings.
    void useLocal();
    // "建立只读登录": the read-only login the owner's web view (手机查看) connects with, made
    // with the login typed here (one that may create roles) and kept beside the settings.
    void makeWebLogin();
protected:
    void showEvent(QShowEvent* e) override;
private:
    std::optional<Server::Settings> typed();
    Pg::Probe probe(const Server::Settings& s);
    // Shows the outcome of a probe (when fine only if `quietWhenFine` is false); true when usable.
    bool report(const Pg::Probe& p, bool quietWhenFine);
    void load();
    QHash<QString, QLineEdit*> boxes_;
    QPushButton* test_;
    QPushButton* save_;
    QPushButton* local_;
    QPushButton* webLogin_;
    QPushButton* cancel_;
};

namespace ServerCopy {
// "复制数据到服务器": this PC's shop database into the empty server database of the settings.
void run(QWidget* parent);
}
