#pragma once
// The calibration tool ("tJUSTAGE V1.0 beta"): from one measured spectrum the user derives the energy and
// peak-width calibration of a gamma spectrometer. The user marks a region of interest around a peak
// (left click: its first channel, right click: the channel behind its last one; the four buttons shift,
// widen and narrow it), the tool finds the peak's position and sigma from quantiles of the region less
// its straight baseline, a double click on a library nuclide makes it a calibration point, and from two
// points on six polynomials are fitted between channel, pulse height, energy and sigma.
//
// Created once per program and kept: spectrum, region, calibration points, library and coefficients
// stay between uses. Two ways in: Calibrate (the gamma detector tools hand it a spectrum) and showing it
// modally (the spectrometer configuration dialog; the user opens a spectrum file, and after OK the
// caller reads the six coefficient fields when RESULTS_VALID is true).
//
// The calibration points live in the grid as texts, written in the format record's separator and read
// back for every fit with "." or "," alike; its columns are as wide as their texts.
// Where the tool cannot compute, it says so instead of going on with half a result: a cell that is no
// number, or a fit without a result, is reported and leaves RESULTS_VALID false (OK disabled) and the
// coefficients as they were; a spectrum file that cannot be read or holds no channel is refused with a
// message and the spectrum shown stays; no calibration point is taken while the region holds no peak; a
// library file of which not one line can be read is reported by its name.

#include "CalibrationTool.h"
#include "Localizer.h"

#include <QDialog>

class PaintBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TCalibrationToolForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalibrationToolForm(QWidget* parent = nullptr);

    QPushButton* OpenSpectrumButton = nullptr;
    QPushButton* OpenLibButton = nullptr;
    QPushButton* ClearCalPointsButton = nullptr;
    QPushButton* ApplyButton = nullptr;
    PaintBox* SpectrumPaintBox = nullptr;
    PaintBox* PeakPaintBox = nullptr;
    PaintBox* RegressionPaintBox = nullptr;
    QGroupBox* ViewControlGroupBox = nullptr;
    QCheckBox* LinLogCheckBox = nullptr;
    QPushButton* RoiShiftLeftButton = nullptr;
    QPushButton* RoiShiftRightButton = nullptr;
    QPushButton* BiggerRoiButton = nullptr;
    QPushButton* SmallerRoiButton = nullptr;
    QLineEdit* PeakPositionEdit = nullptr;
    QLineEdit* PeakWidthEdit = nullptr;
    QLineEdit* FWHMEdit = nullptr;
    QListWidget* LibListBox = nullptr;
    QTableWidget* CalPointsStringGrid = nullptr; // one row per point: name, energy, position, sigma
    QPlainTextEdit* ResultsMemo = nullptr;
    FormTranslator Translator1{QStringLiteral("CalibrationToolForm")};

    CalibrationToolMath::TCalSpectrum SPECTRUM;
    int32_t MARKER1 = -1; // first channel of the region
    int32_t MARKER2 = -1; // channel behind the region
    double ZOOM = 1.0;    // pixels per channel
    CalibrationToolMath::TCalSpectrum ROI;
    CalibrationToolMath::TCalSpectrum NETROI;
    double MEAN = 1.0; // channels from the region's first channel
    double SIGMA = 1.0;
    CalibrationToolMath::TNuclideList NUCLIDELIST;
    bool RESULTS_VALID = false;
    TPolynomCoefficients COEF_EvsCh{};
    TPolynomCoefficients COEF_ChvsE{};
    TPolynomCoefficients COEF_SvsCh{};
    TPolynomCoefficients COEF_VvsE{};
    TPolynomCoefficients COEF_SvsE{};
    TPolynomCoefficients COEF_EvsV{};

    // Shows ThisSpectrum modally. On OK: true, and for CoeffSet 1 COEF_ChvsE and COEF_SvsCh, for
    // CoeffSet 2 COEF_VvsE and COEF_SvsE are copied into EnergyCoeff and SigmaCoeff (other sets copy
    // nothing). Otherwise false and both left alone.
    bool Calibrate(const CalibrationToolMath::TCalSpectrum& ThisSpectrum, uint8_t CoeffSet,
                   TPolynomCoefficients& EnergyCoeff, TPolynomCoefficients& SigmaCoeff);

    void OpenSpectrumButtonClick();
    void OpenLibButtonClick();
    void SpectrumPaintBoxMouseDown(Qt::MouseButton Button, int X);
    void RoiShiftLeftButtonClick();
    void RoiShiftRightButtonClick();
    void BiggerRoiButtonClick();
    void SmallerRoiButtonClick();
    void LibListBoxDblClick();
    void CalPointsStringGridClick();
    void CalPointsStringGridDblClick(int Row);
    void ClearCalPointsButtonClick();
    void LinLogCheckBoxClick();
    void ApplyButtonClick();

    void DrawCalibrationSpectrum();
    void UpdateRoi();
    void DrawPeakView();
    void CalculateRegressions();
    void DrawRegressionView();

    // True while the region holds a peak whose position and sigma were found.
    bool peakFound() const { return m_peakFound; }

private:
    void paintSpectrum(QPainter& Canvas);
    void paintPeak(QPainter& Canvas);
    void paintRegression(QPainter& Canvas);
    // The grid's points that read as numbers, and the index among them of the grid's selected row.
    std::vector<TCalibrationPoint> gridPoints(int& Selected) const;
    void setResultsValid(bool Valid);

    bool m_peakFound = false;
    QString m_spectrumFolder;
    QString m_libraryFolder;
};
