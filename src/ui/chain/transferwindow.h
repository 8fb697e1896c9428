#pragma once
// 日常业务 → 调拨入库: at a chain shop the transfers other shops sent it, not received yet; one is
// received whole, or with other quantities typed in 实收数量 and the difference noted. At head
// office the same window lists the chain's goods in transit (在途调拨), read only.
#include "domain/chain/transfers.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFdbrk1 : public QDialog {
    Q_OBJECT
public:
    explicit TFdbrk1(QWidget* parent = nullptr);
    QTableWidget* transfersGrid() const { return transfers_; }   // DBGrid1
    QTableWidget* linesGrid() const { return lines_; }           // DBGrid2: 实收数量 editable at a shop
    QLineEdit* noteBox() const { return note_; }                 // bz
    QPushButton* receiveButton() const { return receive_; }      // sh
    // Reads the list again; the first transfer chosen.
    void refresh();
    // Receives the chosen transfer with the quantities and note on screen; false, saying why,
    // when the rules refuse it (nothing written then).
    bool receive();

    // Opens at a chain shop or head office; elsewhere says transfers need a chain.
    static void open(QWidget* parent);
    static const QString NeedsChain;

private:
    void showLines();
    bool atShop_ = false;
    QList<Transfers::Transfer> list_;
    QLabel* caption_;
    QTableWidget* transfers_;
    QTableWidget* lines_;
    QLineEdit* note_;
    QPushButton* receive_;
    QPushButton* refresh_;
    QPushButton* close_;
};
