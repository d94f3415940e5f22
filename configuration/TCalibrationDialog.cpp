/*
 * Builds the two-point calibration dialog and runs it. GetCalibration resets the per-opening edit
 * history and fills the captions, point fields and read-only result fields from what
 * TwoPointCalibration::GetCalibration prepares, then runs the dialog modally. Calibrate is wired
 * to CalibrationButton. It hands the four point texts to TwoPointCalibration::Calibrate, which
 * updates the stored points and Gain and Offset; a failure text is shown as an error. Gain and
 * Offset are the state the two share: they are narrowed to float and written to the caller's
 * parameters only when the dialog is accepted.
 */
#include "TCalibrationDialog.h"

#include "Application.h"
#include "ComponentDialogTools.h"
#include "Exceptions.h"
#include "NamedWidget.h"
#include "RealEditControl.h"
#include "TwoPointCalibration.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TCalibrationDialog::TCalibrationDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CalibrationDialog"));
    // Trans is a member, so it is constructed before this body runs and the lambda can use it for
    // every caption.
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };

    X1Label = named(new QLabel(this), "X1Label");
    Y1Label = named(new QLabel(this), "Y1Label");
    X2Label = named(new QLabel(this), "X2Label");
    Y2Label = named(new QLabel(this), "Y2Label");
    // The units in the captions come from the component's block: shown as written, never taken for
    // markup.
    for (QLabel* caption : {X1Label, Y1Label, X2Label, Y2Label})
        caption->setTextFormat(Qt::PlainText);
    X1Edit = named(new QLineEdit(this), "X1Edit");
    Y1Edit = named(new QLineEdit(this), "Y1Edit");
    X2Edit = named(new QLineEdit(this), "X2Edit");
    Y2Edit = named(new QLineEdit(this), "Y2Edit");
    GainEdit = named(new QLineEdit(this), "GainEdit");
    OffsetEdit = named(new QLineEdit(this), "OffsetEdit");
    // The user cannot type a gain or an offset; these fields change only through Calibrate.
    GainEdit->setReadOnly(true);
    OffsetEdit->setReadOnly(true);
    CalibrationButton = named(new QPushButton(tr("Calibrate"), this), "CalibrationButton");
    OKButton = named(new QPushButton(tr("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    OKButton->setDefault(true);
    // With auto-default off, Enter still triggers OK even while the calibrate button has focus.
    CalibrationButton->setAutoDefault(false);

    auto* points = new QGridLayout;
    points->addWidget(X1Label, 0, 0);
    points->addWidget(X1Edit, 0, 1);
    points->addWidget(Y1Label, 0, 2);
    points->addWidget(Y1Edit, 0, 3);
    points->addWidget(X2Label, 1, 0);
    points->addWidget(X2Edit, 1, 1);
    points->addWidget(Y2Label, 1, 2);
    points->addWidget(Y2Edit, 1, 3);
    // Column 2 holds the Y captions, which stay empty until GetCalibration sets them; the minimum
    // width keeps a gap there meanwhile.
    points->setColumnMinimumWidth(2, 12);
    auto* results = new QGridLayout;
    // The button spans both result rows; together with the expanding vertical policy set below, it
    // fills their full height.
    results->addWidget(CalibrationButton, 0, 0, 2, 1);
    results->addWidget(new QLabel(tr("Gain"), this), 0, 1);
    results->addWidget(GainEdit, 0, 2);
    results->addWidget(new QLabel(tr("Offset"), this), 1, 1);
    results->addWidget(OffsetEdit, 1, 2);
    results->setColumnStretch(2, 1);
    CalibrationButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(points);
    all->addSpacing(8);
    all->addLayout(results);
    all->addSpacing(8);
    all->addLayout(buttons);
    for (QLineEdit* edit : {X1Edit, Y1Edit, X2Edit, Y2Edit, GainEdit, OffsetEdit})
        edit->setAlignment(Qt::AlignRight);

    // All four point fields share one EditRecent, which GetCalibration resets, so texts from an
    // earlier opening are not reused.
    for (QLineEdit* edit : {X1Edit, Y1Edit, X2Edit, Y2Edit}) {
        KeepRefusedDecimalsOut(edit);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { RealEditChange(edit, EditRecent); });
    }
    connect(CalibrationButton, &QPushButton::clicked, this, &TCalibrationDialog::Calibrate);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TCalibrationDialog::~TCalibrationDialog() = default;

void TCalibrationDialog::GetCalibration(const QString& HeadLine, const QString& XValue, const QString& YValue,
                                        const QString& XUnit, const QString& YUnit, double PresetX1,
                                        double PresetX2, double PresetY1, double PresetY2, float& CalculatedGain,
                                        float& CalculatedOffset)
{
    // Reset before the fields are filled below, so this opening starts with no recorded texts.
    EditRecent = TEditRecent();
    setWindowTitle(HeadLine);
    // The presets come in the order X1, X2, Y1, Y2. With the test's values, the captions read
    // "Channel [ch] P1" and a preset of 1000/3 is shown as "333.33333".
    const TwoPointCalibration::TOpening opening =
        TwoPointCalibration::GetCalibration(XValue, YValue, XUnit, YUnit, PresetX1, PresetX2, PresetY1, PresetY2,
                                            CalculatedGain, CalculatedOffset);
    // Gain and Offset start as the given values, so OK without a calculation returns them
    // unchanged.
    Gain = opening.Gain;
    Offset = opening.Offset;
    X1Label->setText(opening.X1Label);
    X2Label->setText(opening.X2Label);
    Y1Label->setText(opening.Y1Label);
    Y2Label->setText(opening.Y2Label);
    GainEdit->setText(opening.GainText);
    OffsetEdit->setText(opening.OffsetText);
    SetFieldText(X1Edit, opening.X1Text);
    SetFieldText(X2Edit, opening.X2Text);
    SetFieldText(Y1Edit, opening.Y1Text);
    SetFieldText(Y2Edit, opening.Y2Text);
    X1Edit->setFocus();

    // On Cancel the caller's gain and offset keep their values.
    if (exec() != QDialog::Accepted)
        return;
    CalculatedGain = float(Gain);
    CalculatedOffset = float(Offset);
}

void TCalibrationDialog::Calibrate()
{
    // The points are seeded with the stored values and copied back even on failure, so points read
    // before the failing one stay stored, as the header describes.
    TwoPointCalibration::TPoints points{X1, Y1, X2, Y2};
    const QString failure = TwoPointCalibration::Calibrate(X1Edit->text(), Y1Edit->text(), X2Edit->text(),
                                                           Y2Edit->text(), points, Gain, Offset);
    X1 = points.X1;
    Y1 = points.Y1;
    X2 = points.X2;
    Y2 = points.Y2;
    if (!failure.isEmpty()) {
        ShowException(ZemtError(failure));
        return;
    }
    // For example, a gain of 0.17804154302670623 is shown as "0.1780415".
    GainEdit->setText(TwoPointCalibration::ResultText(Gain));
    OffsetEdit->setText(TwoPointCalibration::ResultText(Offset));
}
