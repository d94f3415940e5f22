/*
 * Builds the Zurück / Weiter strip with a leading stretch, so both buttons sit at the right end,
 * and exposes them for the wizard pages to connect.
 */
#include "NaviButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

TfraNaviButtons::TfraNaviButtons(QWidget* parent)
    : QFrame(parent)
{
    btnPrevious = new QPushButton(QStringLiteral("Zurück"), this);
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnNext = new QPushButton(QStringLiteral("Weiter"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addStretch();
    layout->addWidget(btnPrevious);
    layout->addWidget(btnNext);
}
