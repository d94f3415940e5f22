#pragma once
// The small German window that shows a configuration load or save failure. "Details" unfolds the memo
// with the failure's message below the visible area.

#include "KVAccessManager.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmKVConfigUtilsErrorWin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKVConfigUtilsErrorWin(QWidget* parent = nullptr);

    // Creates the window, shows the message modally, frees it; returns 6 (Reparieren) or 2 (Abbrechen).
    static int ShowErrorWin(const EConfigException& AException);

    QLabel* lblError;
    QPushButton* btnDetails;
    QPushButton* btnRepair;
    QPushButton* btnCancel;
    QPlainTextEdit* memError;

private:
    void btnDetailsClick();
};
