#include "ui/panelbar.h"

#include <QHBoxLayout>
#include <QLabel>

PanelBar::PanelBar(const QList<int>& widths, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusBar1"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (int i = 0; i < widths.size(); ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("panel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setFixedWidth(widths[i]);
        l->setMinimumHeight(22);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(l);
        panels_ << l;
    }
    h->addStretch(1);
}

void PanelBar::setText(int panel, const QString& text) {
    if (panel >= 0 && panel < panels_.size()) panels_[panel]->setText(text);
}

QString PanelBar::text(int panel) const {
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}
