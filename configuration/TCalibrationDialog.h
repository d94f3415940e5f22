#pragma once
// The two-point calibration dialog: a gain and an offset from two points (X1, Y1) and (X2, Y2), with
// Gain = (Y2 - Y1) / (X2 - X1) and Offset = Y2 - Gain * X2. The spectrometer dialog uses it for the
// energy calibration. Created once at program start and shown modally for each calibration.

#include "EditControl.h"
#include "Localizer.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class TCalibrationDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCalibrationDialog(QWidget* parent = nullptr);
    ~TCalibrationDialog() override;

    // Shows the dialog with the two preset points and the given gain and offset. On OK the two
    // parameters receive the dialog's gain and offset (the values given, unless a calculation changed
    // them); on Cancel they keep their values.
    void GetCalibration(const QString& HeadLine, const QString& XValue, const QString& YValue, const QString& XUnit,
                        const QString& YUnit, double PresetX1, double PresetX2, double PresetY1, double PresetY2,
                        float& CalculatedGain, float& CalculatedOffset);

    // Click of CalibrationButton. A point that is no complete number, two points with the same X, or a
    // gain or offset beyond single precision is reported and leaves Gain and Offset as they were (the
    // points read before the failure stay stored).
    void Calibrate();

    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double Gain = 0, Offset = 0;
    // The last valid text of each point field; a new one at each opening.
    TEditRecent EditRecent;

    QLabel* X1Label = nullptr;
    QLabel* Y1Label = nullptr;
    QLabel* X2Label = nullptr;
    QLabel* Y2Label = nullptr;
    QLineEdit* X1Edit = nullptr;
    QLineEdit* Y1Edit = nullptr;
    QLineEdit* X2Edit = nullptr;
    QLineEdit* Y2Edit = nullptr;
    QLineEdit* GainEdit = nullptr;
    QLineEdit* OffsetEdit = nullptr;
    QPushButton* CalibrationButton = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("CalibrationDialog")};
};
