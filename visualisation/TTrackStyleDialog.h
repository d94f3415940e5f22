#pragma once
// The track style dialog: the diagram opens it modally for one track; a confirmed style goes into the
// track and, at once, into the settings cache under the instrument and the track, so that the next data
// file of the instrument shows the track the same way. Created once and shown again for every edit.

#include "Localizer.h"
#include "ZEMT_GlobalDefinitions.h"
#include "styleconfig.h"

#include <QDialog>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TypedDecimalField;

class TTrackStyleDialog : public QDialog {
    Q_OBJECT
public:
    enum { ResultOK = 1, ResultCancel = 2 };

    // `cache` is where confirmed styles are stored; without one, the program's settings cache.
    explicit TTrackStyleDialog(QWidget* parent = nullptr, TDMStyleConfig* cache = nullptr);
    ~TTrackStyleDialog() override;

    // Edits the style of DataTrack (borrowed) of the instrument Device. Returns ResultOK when the user
    // confirmed (the track and the cache then hold the new style), else ResultCancel and nothing changed.
    int EditTrackStyle(const TZEMT_ModuleID& Device, PTrack DataTrack);

    // The track being edited and the working copy every control writes into.
    PTrack ThisTrack = nullptr;
    TTrackStyle TrackStyle;

    QLabel* TrackOriginLabel = nullptr;
    QPlainTextEdit* TrackOriginMemo = nullptr;
    QComboBox* LineColorBox = nullptr;
    QComboBox* LineWidthComboBox = nullptr;
    QComboBox* LineStyleComboBox = nullptr;
    QFrame* LineStylePaintBoxBevel = nullptr;
    QWidget* LineStylePaintBox = nullptr;
    QLabel* ScaleLabel = nullptr;
    QLabel* ScaleMaxLabel = nullptr;
    QLabel* ScaleMinLabel = nullptr;
    QLineEdit* ScaleMaxEdit = nullptr;
    QLineEdit* ScaleMinEdit = nullptr;
    QLabel* ScaleMaxUnitLabel = nullptr;
    QLabel* ScaleMinUnitLabel = nullptr;
    QFrame* AutoScaleBevel = nullptr;
    QCheckBox* AutoScaleCheckBox = nullptr;
    QGroupBox* AxisPositionRadioGroup = nullptr;
    QRadioButton* AxisLeftButton = nullptr;
    QRadioButton* AxisRightButton = nullptr;
    QComboBox* SmoothingRangeEdit = nullptr;
    QComboBox* CalculateIntegralBox = nullptr;
    QLabel* LineStyleLabel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("TrackStyleDialog")};

    // Handlers.
    void InitTRackStyleDialog();
    void ChangeLineColor();
    void ChangeLineWidth();
    void ChangeLineStyle();
    void ChangeScaleMaximum();
    void ChangeScaleMinimum();
    void ChangeScaleMode();
    void ChangeYAxisPosition();
    void PaintLineStyleBox(QPainter& canvas);
    // Select the list entries for the stored values.
    void GetSmoothingRange();
    void GetCalculateIntegral();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layoutControls();
    // Reads a scale field as typed, "." or "," alike; a text that is no number leaves the value as it was
    // and is reported, a text on its way to a number ("-", "40.") only once the value is taken: the field
    // left, or OK (TypedDecimalField.h).
    void readScaleField(TypedDecimalField* field, double& value);
    int32_t chosenSmoothRange() const;
    bool chosenCalculateIntegral() const;

    TDMStyleConfig* m_cache = nullptr;
    TypedDecimalField* m_scaleMaximum = nullptr; // ScaleMaxEdit's
    TypedDecimalField* m_scaleMinimum = nullptr; // ScaleMinEdit's
    TZEMT_ModuleID m_device;
    // True while the dialog fills its own controls: only the user's edits write into TrackStyle.
    bool m_filling = false;
    // The values the smoothing and integral entries carry, in entry order.
    std::vector<std::unique_ptr<IntegerHolder>> m_smoothingValues;
    std::vector<std::unique_ptr<BooleanHolder>> m_integralValues;
};
