#pragma once
// The gamma detector tools ("Gamma Detector Tools"): review and recalibration of a gamma spectrometer
// (calculation mode 8) on one measured spectrum of a data file. The form re-runs the gamma quantifier on
// the spectrum with the spectrometer's configuration and shows each peak's region and result, the dose
// or count rate and the calibration constants; the user changes the peak list, the activity unit, the
// detector type and the dose-rate factor. Behind the administrator login it opens the energy and
// peak-width calibration (calibration tool), the efficiency calibration and the choice of the peak
// evaluation method. The result goes into the connected instrument's spectrometer component, or to the
// main window (OnApplyNewConfigEvent), which re-reads a data file with it.
//
// Created once at program start and kept; every CalibrateGammaProbe replaces module, component,
// configuration, spectrum and results.
//
// The administrator code is no text of the program: the all-users setting holds a salted hash of it
// (AdministratorAccess.h), and without one the administrator functions stay disabled. The edit is
// cleared whenever the form closes.
//
// The efficiency calibration files ("*.rcal") are listed from the calibration folder by its path; the
// program's current folder is never changed, so the other files the program opens by a relative name
// stay where they were.

#include "AdministratorAccess.h"
#include "GammaQuantifier.h"
#include "Localizer.h"
#include "SPEC_Definitions.h"
#include "ZEMT_Communication.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>
#include <functional>

class PaintBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class TCalibrationToolForm;
class TEfficiencyForm;
class TLibraryForm;

using TApplyNewConfigEvent = std::function<void(const TComponentInformation&)>;

// The tools this form opens (borrowed; the program's single instances).
struct TGammaToolLinks {
    TLibraryForm* LibraryForm = nullptr;
    TCalibrationToolForm* CalibrationToolForm = nullptr;
    TEfficiencyForm* EfficiencyForm = nullptr;
};

class TGammaCalibrationForm : public QDialog {
    Q_OBJECT
public:
    // Access: where the administrator code's hash is read; empty: the program's all-users setting.
    // CalibrationFolder: empty for the calibration folder below APPDATA (created when missing).
    explicit TGammaCalibrationForm(const TGammaToolLinks& Links = {}, QWidget* parent = nullptr,
                                   const QString& AccessSettingsFile = QString(),
                                   const QString& CalibrationFolder = QString());
    ~TGammaCalibrationForm() override;

    void SetLinks(const TGammaToolLinks& Links) { m_links = Links; }

    QLineEdit* AdministratorEdit = nullptr;
    QPushButton* PeakListButton = nullptr;
    QPushButton* EWCalButton = nullptr;
    QPushButton* RCalButton = nullptr;
    PaintBox* RoiPaintBox = nullptr;
    QPlainTextEdit* CalConstMemo = nullptr;
    QListWidget* PeakListBox = nullptr;
    QTextEdit* ResultRichEdit = nullptr;
    QListWidget* RCalFileListBox = nullptr;
    QComboBox* CalculationModeComboBox = nullptr;
    QComboBox* ActivityUnitComboBox = nullptr;
    QComboBox* DetectorTypeComboBox = nullptr;
    QLineEdit* DoseCalibrationEdit = nullptr;
    QLineEdit* DoseRateEdit = nullptr;
    QLabel* DoseRateLabel = nullptr;
    QPushButton* ApplyToFileButton = nullptr;
    QPushButton* TransferButton = nullptr;
    FormTranslator Translator1{QStringLiteral("GammaCalibrationForm")};

    // Called by ApplyToFileButtonClick with the new component record; set by the main window.
    TApplyNewConfigEvent OnApplyNewConfigEvent;

    TZEMT_ModuleID ModuleInfo;
    TComponentInformation ComponentInfo;
    TSpectrometerConfiguration SpectrometerConfiguration;
    TSpectrum Spectrum;
    TGammaQuantifierResultList BasicResultList;
    PTrackValue Results = nullptr; // owned: the dose-rate node, then one node per peak

    // Loads the spectrum of TrackValue (which must carry its raw record) and shows the form modally.
    // TrackHeader is not used.
    void CalibrateGammaProbe(TZEMT_ModuleID ThisModuleInfo, TComponentInformation ThisComponentInfo,
                             TTrack TrackHeader, TTrackValue TrackValue);

    void AdministratorEditChange();
    void PeakListButtonClick();
    void EWCalButtonClick();
    void RCalButtonClick();
    void RCalFileListBoxClick();
    void CalculationModeComboBoxSelect();
    void ActivityUnitComboBoxSelect();
    void DetectorTypeComboBoxSelect();
    // The factor typed with "." or ","; 60 for a text that is no number or out of range.
    void DoseCalibrationEditChange();
    void PeakListBoxClick();
    void TransferButtonClick();
    void ApplyToFileButtonClick();

    // The calibration folder and its "*.rcal" files (names only, sorted).
    const QString& CalibrationFolder() const { return m_calFolder; }
    void RefreshCalibrationFiles();

    // Evaluates the spectrum with the configuration: BasicResultList and a new Results chain.
    void Evaluate();
    void ShowGammaPeakList();
    void ShowPeakResults();
    void ShowCalibrationConstants();
    void ShowDoseRate();
    // Draws the region of result Index into the paint box (the first peak after an evaluation).
    void DrawRoiView(int Index);

    // The region drawing, on any canvas of W x H pixels.
    static void DrawRoi(QPainter& Canvas, int W, int H, const TGammaPeakResult& Peak);
    static void DrawRoiMessage(QPainter& Canvas, int W, int H, const QString& Message);

    // Whether the administrator functions can be enabled at all (a code is configured).
    bool AdministratorCodeConfigured() const { return m_access.configured(); }

protected:
    void done(int r) override;

private:
    void setupCalibrationFolder(const QString& Folder);
    void paintRoi(QPainter& Canvas);
    void setAdministratorControls(bool Enabled);
    void releaseResults();
    // Transfer helpers: the connected module's spectrometer component of this spectrum's origin.
    uint8_t FindSpectrometerComponent(const TComPort& Port, TZEMT_ModuleID& Connected, TComponentInformation& Found,
                                      bool& Located);
    bool SameModule(const TZEMT_ModuleID& Connected) const;
    uint8_t WriteSpectrometerConfiguration(const TComPort& Port, const TZEMT_ModuleID& Connected,
                                           TComponentInformation& Target);
    void AddColoredLine(const QString& Text, const QColor& Colour);
    void showDoseCalibration();

    TGammaToolLinks m_links;
    TAdministratorAccess m_access;
    QString m_calFolder;
    int m_roiIndex = 0;
    bool m_filling = false;
};
