#include "TCalibrationDialog.h"

#include "Application.h"
#include "ComponentDialogTools.h"
#include "Exceptions.h"
#include "Format.h"
#include "NamedWidget.h"
#include "RealEditControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cfloat>
#include <cmath>

namespace {
// The text of a point as a number in the program's format settings; a text that is none is reported as
// the run-time library reports a failed conversion.
bool ReadPoint(const QLineEdit* Edit, double& Value)
{
    if (TryStrToFloat(Edit->text(), Value))
        return true;
    ShowException(ZemtError(QStringLiteral("'%1' is not a valid floating point value").arg(Edit->text())));
    return false;
}

bool FitsSingle(double Value) { return std::isfinite(Value) && std::fabs(Value) <= FLT_MAX; }

QString General(double Value, int Precision) { return FloatToStrF(Value, TFloatFormat::General, Precision, 0); }
} // namespace

TCalibrationDialog::TCalibrationDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CalibrationDialog"));
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };

    X1Label = named(new QLabel(this), "X1Label");
    Y1Label = named(new QLabel(this), "Y1Label");
    X2Label = named(new QLabel(this), "X2Label");
    Y2Label = named(new QLabel(this), "Y2Label");
    X1Edit = named(new QLineEdit(this), "X1Edit");
    Y1Edit = named(new QLineEdit(this), "Y1Edit");
    X2Edit = named(new QLineEdit(this), "X2Edit");
    Y2Edit = named(new QLineEdit(this), "Y2Edit");
    GainEdit = named(new QLineEdit(this), "GainEdit");
    OffsetEdit = named(new QLineEdit(this), "OffsetEdit");
    GainEdit->setReadOnly(true);
    OffsetEdit->setReadOnly(true);
    CalibrationButton = named(new QPushButton(tr("Calibrate"), this), "CalibrationButton");
    OKButton = named(new QPushButton(tr("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    OKButton->setDefault(true);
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
    points->setColumnMinimumWidth(2, 12);
    auto* results = new QGridLayout;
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

    for (QLineEdit* edit : {X1Edit, Y1Edit, X2Edit, Y2Edit})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { RealEditChange(edit, EditRecent); });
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
    EditRecent = TEditRecent();
    setWindowTitle(HeadLine);
    Gain = CalculatedGain;
    Offset = CalculatedOffset;
    const auto caption = [](const QString& value, const QString& unit, const char* point) {
        return value + QStringLiteral(" [") + unit + QStringLiteral("] ") + QLatin1String(point);
    };
    X1Label->setText(caption(XValue, XUnit, "P1"));
    X2Label->setText(caption(XValue, XUnit, "P2"));
    Y1Label->setText(caption(YValue, YUnit, "P1"));
    Y2Label->setText(caption(YValue, YUnit, "P2"));
    GainEdit->setText(General(CalculatedGain, 8));
    OffsetEdit->setText(General(CalculatedOffset, 8));
    SetFieldText(X1Edit, General(PresetX1, 8));
    SetFieldText(X2Edit, General(PresetX2, 8));
    SetFieldText(Y1Edit, General(PresetY1, 8));
    SetFieldText(Y2Edit, General(PresetY2, 8));
    X1Edit->setFocus();

    if (exec() != QDialog::Accepted)
        return;
    CalculatedGain = float(Gain);
    CalculatedOffset = float(Offset);
}

void TCalibrationDialog::Calibrate()
{
    if (!ReadPoint(X1Edit, X1) || !ReadPoint(Y1Edit, Y1) || !ReadPoint(X2Edit, X2) || !ReadPoint(Y2Edit, Y2))
        return;
    // Two points with one X give no line: refused, where the division would give an infinite gain.
    if (X2 == X1) {
        ShowException(ZemtError(QStringLiteral("Floating point division by zero")));
        return;
    }
    const double gain = (Y2 - Y1) / (X2 - X1);
    const double offset = Y2 - gain * X2;
    // Both go back as single-precision values.
    if (!FitsSingle(gain) || !FitsSingle(offset)) {
        ShowException(ZemtError(QStringLiteral("Floating point overflow")));
        return;
    }
    Gain = gain;
    Offset = offset;
    GainEdit->setText(General(Gain, 7));
    OffsetEdit->setText(General(Offset, 7));
}
