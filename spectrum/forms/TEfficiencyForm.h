#pragma once
// The efficiency calibration ("Efficiency Calibration"): from calibration points (nuclide line, energy,
// branch, source activity, net count rate) the detector efficiency curve is fitted: a power law
// A0 * E^B0 above the cut energy, a straight line of slope m below it. The gamma detector tools open it
// through GetEfficiencyCurveFromSpectrum with the peaks quantified in a reference spectrum; the user
// edits branch, activity and count rate in the grid, adds or removes peaks through the peak list editor,
// fits the curve, keeps calibrations in ".rcal" files and accepts the result with OK.
//
// Created once per program and kept; the points and the calibration persist between calls. The curve is
// drawn once into a picture; the cursor line that follows the mouse is drawn over it (inverting the
// pixels under it), so moving it never spoils the curve.
//
// Every number field and grid cell reads a number typed with "." or "," alike, whatever the format
// record's separator; a text that is no number takes the field's fallback (0 in a cell, 150 for the cut
// point, 0 for the slope). The grid's columns are as wide as their texts.
//
// Failures are reported, never half-done: a text in "Parameter A" or "Parameter B" that is no number is
// reported and the calibration keeps the last value read (a text on its way to a number, "-" or "0,",
// only when the user leaves the field or confirms: TypedDecimalField.h); a fit without a result is reported and the
// parameters stay; a ".rcal" file that cannot be read is reported and changes nothing; one that cannot be
// written is reported ("Unable to save file") and an earlier file stays as it was.

#include "GammaQuantifier.h"
#include "Localizer.h"
#include "SPEC_GammaEfficiency.h"

#include <QDialog>
#include <QImage>

class PaintBox;
class QLineEdit;
class QPainter;
class QPushButton;
class QTableWidget;
class TLibraryForm;
class TypedDecimalField;

class TEfficiencyForm : public QDialog {
    Q_OBJECT
public:
    // LibraryForm is the program's peak list editor, opened by AddButton.
    explicit TEfficiencyForm(TLibraryForm& LibraryForm, QWidget* parent = nullptr);

    PaintBox* CurvePaintBox = nullptr;
    QTableWidget* CalPointStringGrid = nullptr; // one row per point; name and energy fixed
    QLineEdit* A1Edit = nullptr;
    QLineEdit* B1Edit = nullptr;
    QLineEdit* EcutEdit = nullptr;
    QLineEdit* mEdit = nullptr;
    QLineEdit* CursorInfoEdit = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* CalibrateButton = nullptr;
    QPushButton* OKButton = nullptr;
    FormTranslator Translator1{QStringLiteral("EfficiencyForm")};

    TCalPointList CalPoints;
    TEfficiencyCalibration RCal;

    // Makes the points of the peaks found (status 0) in BasicResults, asking for the sample interval
    // when ThisSampleTime is 0 or less and for the reference activity (in RadUnit), and shows the form
    // modally. On OK: EfficiencyCalibration gets the calibration (m and Ecut as the edits give them) and
    // the result is true; otherwise it is left alone.
    bool GetEfficiencyCurveFromSpectrum(const TZEMTPeakList& ThisPeakList, const TGammaQuantifierResultList& BasicResults,
                                        int32_t ThisSampleTime, const QString& RadUnit,
                                        TEfficiencyCalibration& EfficiencyCalibration);

    void A1EditChange();
    void B1EditChange();
    void CurvePaintBoxMouseMove(int X);
    void AddButtonClick();
    void CalPointStringGridSetEditText(int Row, int Column);
    void CalibrateButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();

    void DrawEfficiencyCurve();
    void ShowEfficiencyParameters();
    void ShowCalPoints();
    void ReadCalPoints();
    static bool SamePeak(const TZEMTPeak& A, const TZEMTPeak& B);
    void CalculateEfficiencyCalibration();

    // The column of the cursor line over the curve, -1 when none is drawn.
    int cursorX() const { return m_cursorX; }

private:
    void paintCurve(QPainter& Canvas);
    void renderCurve();
    double editNumber(QLineEdit* Edit, double Default) const;

    TLibraryForm& m_libraryForm;
    TypedDecimalField* m_parameterA = nullptr; // A1Edit's
    TypedDecimalField* m_parameterB = nullptr; // B1Edit's
    QImage m_curve;
    int m_cursorX = -1;
    bool m_filling = false;
    QString m_folder;
};
