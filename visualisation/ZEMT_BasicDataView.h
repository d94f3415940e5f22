#pragma once
// The basic data view ("Basic Data"): one value of one track in detail - time, mean, error, minimum and
// maximum, the GPS position when the value carries one, and for a value of a spectrometer component the
// raw spectrum it was evaluated from, with a logarithmic view, a vertical zoom bar, a channel read-out
// under the mouse, printing, and the entry to the gamma detector tools.
//
// Created once at program start and kept; the diagram shows it (non-modal, beside the diagram) and then
// hands it a value with UpdateBasicDataView. The log view and the zoom stay as the user left them
// between values. The spectrum is drawn by DrawSpectrumView (SPEC_DataExport.h) into the paint box, into
// a printer page, and as a cursor update on every mouse move over a new column.
//
// The value's raw data record is borrowed from the track list the data file reader owns: whoever replaces
// or frees that list must first call ForgetTrackList (or hand a new value), so that nothing is drawn from
// a released record or shown of a value that is gone.

#include "Localizer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QFont>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

class PaintBox;
class QCheckBox;
class QLabel;
class QPaintDevice;
class QPainter;
class QPrinter;
class QPushButton;
class QSlider;
class TGammaCalibrationForm;

class TBasicDataWindow : public QWidget {
    Q_OBJECT
public:
    // GammaCalibrationForm: the program's gamma detector tools (borrowed), opened by CalibrateButton;
    // without one the button opens nothing.
    explicit TBasicDataWindow(TGammaCalibrationForm* GammaCalibrationForm = nullptr, QWidget* parent = nullptr);

    // Shows one value: the instrument's module ID, the value's component, the track record (its value
    // chain is not used) and the value itself (its BasicData, when set, must stay alive while shown).
    // All are copied. Called by the diagram after it has shown the window.
    void UpdateBasicDataView(TZEMT_ModuleID ModuleInfo, TComponentInformation ComponentInfo,
                             TTrack TrackHeaderToShow, TTrackValue TrackValueToShow);

    // The track list the shown value came from is about to be released: the view lets go of the value
    // (its raw data, its texts, the spectrum controls and the calibration entry) and closes.
    void ForgetTrackList();

    void SetGammaCalibrationForm(TGammaCalibrationForm* Form) { m_gammaForm = Form; }

    QLabel* ValueLabel = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* AverageTextLabel = nullptr;
    QLabel* AverageLabel = nullptr;
    QLabel* ErrorTextLabel = nullptr;
    QLabel* ErrorLabel = nullptr;
    QLabel* MaximumTextLabel = nullptr;
    QLabel* MaximumLabel = nullptr;
    QLabel* MinimumTextLabel = nullptr;
    QLabel* MinimumLabel = nullptr;
    QLabel* GPSLabel = nullptr;
    QLabel* DeviationLabel = nullptr;
    QLabel* PositionTextLabel = nullptr;
    QLabel* PositionLabel = nullptr;
    QLabel* AltitudeTextLabel = nullptr;
    QLabel* AltitudeLabel = nullptr;
    PaintBox* BasicDataPaintBox = nullptr;
    QCheckBox* LogViewCheckBox = nullptr;
    QPushButton* CalibrateButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QSlider* ScaleBar = nullptr;
    FormTranslator Translator1{QStringLiteral("BasicDataWindow")};

    TComponentInformation ComponentInformation;
    TZEMT_ModuleID ModuleInformation;
    TTrack TrackHeader;
    TTrackValue TrackValue;
    int32_t ViewControlFlags = 0; // bit 0: logarithmic view
    bool HasSpectrum = false;
    int32_t LastX = -1;
    int32_t Max = 0;  // largest channel count of the shown spectrum
    int32_t Zoom = 0; // handed to the spectrum painter (0: full scale)

    void ResizeBasicDataView();
    void ShowBasicData(QPainter& Canvas);
    void BasicDataPaintBoxMouseMove(int X, int Y);
    void LogViewCheckBoxClick();
    void ScaleBarChange();
    void PrintButtonClick();
    // What printing puts on a page (the printer's, or any other device of a page's size): the track's
    // origin, its name with the value's date and mean as the window shows it, and the spectrum.
    void PrintPage(QPaintDevice& Page);
    void CalibrateButtonClick();
    void ResizeScale();

    // How often the whole spectrum was painted, and how often the mouse asked for a cursor update.
    int FullPaintCount() const { return m_fullPaints; }
    int CursorUpdateCount() const { return m_cursorUpdates; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool hasRawSpectrum() const;
    void fillLabels();
    void repaintSpectrum();
    QFont labelFont(int PixelSize, bool Bold = false) const;

    TGammaCalibrationForm* m_gammaForm = nullptr;
    // The last full painting of the spectrum; a cursor update draws over a copy of it.
    QImage m_picture;
    bool m_pictureValid = false;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;
    int m_fullPaints = 0;
    int m_cursorUpdates = 0;
};
