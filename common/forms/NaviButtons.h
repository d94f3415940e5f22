#pragma once
// The "Zurück" / "Weiter" button strip at the foot of the setup wizard's pages.

#include <QFrame>

class QPushButton;

class TfraNaviButtons : public QFrame {
    Q_OBJECT
public:
    explicit TfraNaviButtons(QWidget* parent = nullptr);

    QPushButton* btnPrevious;
    QPushButton* btnNext;
};
