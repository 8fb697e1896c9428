#pragma once
// The shop information "填写店铺信息": the one row of danwei that titles the printouts.
#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;

class TFdanwei1 : public QDialog {
    Q_OBJECT
public:
    explicit TFdanwei1(QWidget* parent = nullptr);
    // The box of a danwei column: mczc, mcdy, lxr, dh, cz, dz, bz1 … bz4.
    QLineEdit* box(const QString& field) const { return boxes_.value(field); }
    QPushButton* saveButton() const { return save_; }
    void save();
    void done(int r) override;
    static const QStringList& fields();
protected:
    void showEvent(QShowEvent* e) override;
private:
    void load();
    QHash<QString, QLineEdit*> boxes_;
    QPushButton* save_;
    QPushButton* close_;
};
