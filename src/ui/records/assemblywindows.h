#pragma once
// The assembly window TFzu1 and the split window TFchai1: one window over the two bills,
// driven by AssemblyScreen. The rules live in domain/records/assembly.h.
#include "ui/master/pickercaller.h"
#include "domain/records/assembly.h"

#include <QDialog>

// What the window shows of a bill, over the rules' words.
struct AssemblyScreen : Assembly::Texts {
    QString className;        // "TFzu1" / "TFchai1"
    QString caption;
    QString stepOne;
    QString quantityHint1;
    QString quantityHint2;
    QString stepTwo;
    QString coefficientHint1;
    QString coefficientHint2;
    QString quantityColumn;   // "组装所需数量"
    QString confirmCaption;   // "确定组装"
    QString wholeMode;        // picker mode words "zu1" / "chai1"
    QString partMode;
};
const AssemblyScreen& assemblyScreen(Assembly::Kind kind);

class DataGrid;
class NumberEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class AssemblyWindow : public QDialog, public PickerCaller {
    Q_OBJECT
public:
    AssemblyWindow(Assembly::Kind kind, QWidget* parent = nullptr);
    ~AssemblyWindow() override;

    Assembly::Kind kind() const { return kind_; }
    QWidget* callerWindow() const override { return const_cast<AssemblyWindow*>(this); }
    QString pickerMode() const override { return pickMode_; }

    // Boxes by name: txm1 ppgg1 dw1 kcsl1 spid1 sl, txm2 ppgg2 dw2 kcsl2 spid2 xs.
    QLineEdit* box(const QString& name) const;
    DataGrid* grid() const { return grid_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* wholeButton() const { return pickWhole_; }
    QToolButton* partButton() const { return pickPart_; }

    void lookUpWhole(const QString& code);
    void lookUpPart(const QString& code);
    void pickWhole();        // the goods picker, "选择整件"
    void pickPart();         // "选择零件"
    void addPart();          // "新增"
    void removePart();       // "删除"
    void confirm();          // "确定组装" / "确定拆分"
    void reloadBill();

    void done(int r) override;

private:
    void lookUp(int which, const QString& code);
    void wholeChanged();
    void resetPart();
    void resetWhole();
    void updateEnter(int which);
    qint64 wholeId() const;
    qint64 partId() const;
    void focusOn(Assembly::Refusal::Field field);

    Assembly::Kind kind_;
    QString pickMode_;
    QLineEdit* txm_[3] = {};
    QLineEdit* ppgg_[3] = {};
    QLineEdit* dw_[3] = {};
    QLineEdit* kcsl_[3] = {};
    QLineEdit* spid_[3] = {};
    NumberEdit* quantity_;
    NumberEdit* coefficient_;
    QLabel* smbj_;
    QToolButton* pickWhole_;
    QToolButton* pickPart_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* confirm_;
    QPushButton* cancel_;
    DataGrid* grid_;
};

class TFzu1 : public AssemblyWindow {
    Q_OBJECT
public:
    explicit TFzu1(QWidget* parent = nullptr) : AssemblyWindow(Assembly::Kind::Assemble, parent) {}
};

class TFchai1 : public AssemblyWindow {
    Q_OBJECT
public:
    explicit TFchai1(QWidget* parent = nullptr) : AssemblyWindow(Assembly::Kind::Split, parent) {}
};
