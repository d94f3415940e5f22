/*
 * Builds the fixed-size settings error dialog with absolute geometry and shows it modally for a
 * configuration exception, returning 6 for Reparieren and 2 for anything else. The memo sits at y
 * 96, right at the collapsed height. It is only visible once Details grows the dialog to 241.
 */
#include "KVConfigUtilsErrorWin.h"

#include "WindowPlacement.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The memo's top equals the collapsed height; its 137 pixels end at 233, inside the expanded 241.
constexpr int collapsedHeight = 96;
constexpr int expandedHeight = 241;
// Result codes passed to done and returned by ShowErrorWin.
constexpr int mrYes = 6;
constexpr int mrCancel = 2;
} // namespace

TfrmKVConfigUtilsErrorWin::TfrmKVConfigUtilsErrorWin(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKVConfigUtilsErrorWin"));
    setWindowTitle(QStringLiteral("Fehler beim Laden der Einstellungen"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(385, collapsedHeight);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setText(QStringLiteral("Beim Laden der Einstellungen ist ein Fehler aufgetreten!\n\n"
                                     "Sollen die Einstellungen repariert werden?"));
    lblError->setGeometry(8, 8, 369, 50);

    btnDetails = new QPushButton(QStringLiteral("Details"), this);
    btnDetails->setObjectName(QStringLiteral("btnDetails"));
    btnDetails->setGeometry(8, 63, 75, 25);
    btnRepair = new QPushButton(QStringLiteral("Reparieren"), this);
    btnRepair->setObjectName(QStringLiteral("btnRepair"));
    btnRepair->setGeometry(221, 63, 75, 25);
    // Default button, so Enter chooses Reparieren.
    btnRepair->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(302, 63, 75, 25);

    memError = new QPlainTextEdit(this);
    memError->setObjectName(QStringLiteral("memError"));
    memError->setReadOnly(true);
    memError->setGeometry(7, collapsedHeight, 371, 137);

    connect(btnDetails, &QPushButton::clicked, this, &TfrmKVConfigUtilsErrorWin::btnDetailsClick);
    connect(btnRepair, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmKVConfigUtilsErrorWin::btnDetailsClick()
{
    // Toggles by comparing with the collapsed height; a fixed height also keeps the user from
    // resizing between the two states.
    setFixedHeight(height() == collapsedHeight ? expandedHeight : collapsedHeight);
}

int TfrmKVConfigUtilsErrorWin::ShowErrorWin(const EConfigException& AException)
{
    // Lives on the stack, so it is freed when ShowErrorWin returns; exec blocks until a button or
    // closing ends it.
    TfrmKVConfigUtilsErrorWin window;
    window.memError->setPlainText(AException.message());
    PlaceCentredOnScreen(&window);
    const int result = window.exec();
    // Closing the window without a button counts as "Abbrechen".
    return result == mrYes ? mrYes : mrCancel;
}
