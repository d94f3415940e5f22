#include "TDataAccessForm.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TDataAccessForm::TDataAccessForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("DataAccessForm"));
    setWindowTitle(Trans.translate(QStringLiteral("Communication")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102)); // 6750207
    setPalette(pal);
    setAutoFillBackground(true);

    DataAccessLabel = new QLabel(this);
    DataAccessLabel->setObjectName(QStringLiteral("DataAccessLabel"));
    DataLoadProgressBar = new QProgressBar(this);
    DataLoadProgressBar->setObjectName(QStringLiteral("DataLoadProgressBar"));
    DataLoadProgressBar->setTextVisible(false);
    chkStopAfterNext = new QCheckBox(Trans.translate(QStringLiteral("Stop after next value")), this);
    chkStopAfterNext->setObjectName(QStringLiteral("chkStopAfterNext"));

    ZemtIdTCPClient.ConnectTimeout = 20000;
    ZemtIdTCPClient.Port = 50000;
    ZemtIdTCPClient.ReadTimeout = 20;
    ZemtIdTCPClient.Host = QHostInfo::localHostName();

    InitDataAccessForm();
}

void TDataAccessForm::InitDataAccessForm()
{
    const int clientWidth = 420;
    DataAccessLabel->adjustSize();
    DataAccessLabel->move(10, 10);
    DataLoadProgressBar->setGeometry(10, DataAccessLabel->y() + DataAccessLabel->height() + 10, clientWidth - 20, 15);
    DataLoadProgressBar->setMinimum(0);
    chkStopAfterNext->adjustSize();
    const int barRight = DataLoadProgressBar->x() + DataLoadProgressBar->width();
    chkStopAfterNext->move(barRight - chkStopAfterNext->width(),
                           DataLoadProgressBar->y() + DataLoadProgressBar->height() + 10);
    setFixedSize(clientWidth, chkStopAfterNext->y() + chkStopAfterNext->height() + 10);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TDataAccessForm::FormActivate() { DataLoadProgressBar->repaint(); }

void TDataAccessForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TDataAccessForm::enterEvent(QEnterEvent* event)
{
    QDialog::enterEvent(event);
    FormActivate();
}

TDataAccessForm& DataAccessForm()
{
    // Lives until the program ends; never destroyed after the application object.
    static TDataAccessForm* form = new TDataAccessForm;
    return *form;
}
