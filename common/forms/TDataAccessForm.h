#pragma once
// The communication window: shows the step and progress of long transfers and owns the TCP client of
// the instrument server route. Created once and kept until the program ends.

#include "Localizer.h"
#include "TcpClient.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;

class TDataAccessForm : public QDialog {
    Q_OBJECT
public:
    explicit TDataAccessForm(QWidget* parent = nullptr);

    QLabel* DataAccessLabel = nullptr;
    QProgressBar* DataLoadProgressBar = nullptr;
    QCheckBox* chkStopAfterNext = nullptr;
    FormTranslator Trans{QStringLiteral("DataAccessForm")};
    TcpClient ZemtIdTCPClient;
    // How long each read of an instrument exchange over the route waits (tests shorten it).
    int TransferReadTimeout = 32000;

    // Lays the window out around its label, bar and check box.
    void InitDataAccessForm();

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void FormActivate();
};

// The program's one communication window, created on first use.
TDataAccessForm& DataAccessForm();
