/*
 * A modal dialog for checking and adjusting a gamma spectrometer's calibration against one
 * recorded spectrum. CalibrateGammaProbe decodes the module's configuration and spectrum, fills
 * the unit, method and detector lists, evaluates, and then blocks in exec. Each later edit changes
 * SpectrometerConfiguration, reruns Evaluate (which rebuilds BasicResultList and the Results
 * chain), and refreshes the views that read them. The ROI view is painted lazily: DrawRoiView only
 * stores an index, and paintRoi reads it. Changes leave the dialog either as an encoded component
 * passed to OnApplyNewConfigEvent, or as a configuration written to the matching component of the
 * connected instrument.
 */
#include "TGammaCalibrationForm.h"

#include "Application.h"
#include "CalibrationTool.h"
#include "CalibrationToolMath.h"
#include "Exceptions.h"
#include "ExchangeBusy.h"
#include "Format.h"
#include "GammaToolsFont.h"
#include "ItemViewKeys.h"
#include "PaintBox.h"
#include "Prompt.h"
#include "SPEC_GammaEfficiency.h"
#include "SPEC_ResultCalculations.h"
#include "SpecialFolders.h"
#include "TCalibrationToolForm.h"
#include "TEfficiencyForm.h"
#include "TLibraryForm.h"
#include "ZEMT_Access.h"
#include "ZEMT_Communication.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// The calculation mode required for evaluation, transfer and the instrument search; a spectrum
// with any other mode gets the older-firmware message instead of results.
constexpr uint8_t GammaQuantifierMode = 8;
// The two component types that FindSpectrometerComponent accepts as spectrometers; components of
// any other type are skipped.
constexpr uint8_t SpectrometerType = 6;
constexpr uint8_t SpectrometerModuleType = 11;
// Lengths of the unit and detector lists; a stored value at or above these counts selects nothing
// (index -1).
constexpr int ActivityUnitCount = 9;
constexpr int DetectorTypeCount = 5;
// Fallback dose-rate factor, used when the edit's text does not parse or falls outside (0, 255].
constexpr uint8_t DefaultDoseRateCal = 60;

// std::nearbyint follows the current rounding mode, which is ties-to-even by default, so 2.5 gives
// 2 and 3.5 gives 4.
int Round(double v) { return int(std::nearbyint(v)); }

QString general6(double v) { return FloatToStrF(v, TFloatFormat::General, 6, 0); }

// The result node that belongs to peak Index: the nodes after the dose-rate node, one per peak.
PTrackValue peakNode(PTrackValue Head, int Index)
{
    // Index 0 is the node right after the head; a chain shorter than Index+2 nodes yields nullptr,
    // which callers must check.
    PTrackValue node = Head ? Head->NextValue : nullptr;
    for (int i = 0; i < Index && node; ++i)
        node = node->NextValue;
    return node;
}

// The calibration folder's parent: APPDATA as the suite maps it, never a relative path.
QString applicationDataFolder()
{
    const QString appData = GetEnvironmentVariable(QStringLiteral("APPDATA"));
    if (!appData.isEmpty() && QDir::isAbsolutePath(appData))
        return QDir::fromNativeSeparators(appData);
    // Reached when APPDATA is unset, empty or relative.
    return GetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
}

} // namespace

// Builds a fixed-size layout in code; every widget is parented to the dialog, so Qt deletes them
// with it. The access settings are read from AccessSettingsFile, and the calibration folder is set
// up and listed before the first spectrum arrives.
TGammaCalibrationForm::TGammaCalibrationForm(const TGammaToolLinks& Links, QWidget* parent,
                                             const QString& AccessSettingsFile, const QString& CalibrationFolder)
    : QDialog(parent)
    , m_links(Links)
    , m_access(AccessSettingsFile)
{
    setObjectName(QStringLiteral("GammaCalibrationForm"));
    auto tr = [this](const char* text) { return Translator1.translate(QString::fromUtf8(text)); };
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    // Captions are not kept as members: they are never changed after construction.
    auto caption = [this](const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    setWindowTitle(tr("Gamma Detector Tools"));
    setFixedSize(538, 597);
    setFont(GammaToolsFont());

    RoiPaintBox = named(new PaintBox(this), "RoiPaintBox");
    RoiPaintBox->setGeometry(8, 8, 394, 267);
    // The paint box only calls back, so each repaint draws whatever m_roiIndex holds at that
    // moment.
    RoiPaintBox->OnPaint = [this](QPainter& c) { paintRoi(c); };

    PeakListBox = named(new QListWidget(this), "PeakListBox");
    PeakListBox->setGeometry(410, 8, 120, 267);
    connect(PeakListBox, &QListWidget::itemClicked, this, [this] { PeakListBoxClick(); });
    // Return or Space on a peak shows its region, as a click does.
    OnItemKeys(PeakListBox, {Qt::Key_Return, Qt::Key_Space}, [this] { PeakListBoxClick(); });

    ResultRichEdit = named(new QTextEdit(this), "ResultRichEdit");
    ResultRichEdit->setGeometry(8, 283, 394, 94);
    ResultRichEdit->setReadOnly(true);

    DoseRateLabel = named(new QLabel(tr("Dose rate"), this), "DoseRateLabel");
    DoseRateLabel->setGeometry(410, 283, 120, 14);
    DoseRateEdit = named(new QLineEdit(this), "DoseRateEdit");
    DoseRateEdit->setGeometry(410, 299, 120, 22);
    DoseRateEdit->setReadOnly(true);
    caption(tr("Dose rate cal. [%]"), 410, 333);
    // Starts at the same value as DefaultDoseRateCal until a spectrum's own factor replaces it.
    DoseCalibrationEdit = named(new QLineEdit(QStringLiteral("60"), this), "DoseCalibrationEdit");
    DoseCalibrationEdit->setGeometry(410, 349, 120, 22);
    // The factor is taken when the user has typed it (Enter or leaving the field): taking it at every
    // keystroke would replace a half-typed number at once.
    connect(DoseCalibrationEdit, &QLineEdit::editingFinished, this, [this] { DoseCalibrationEditChange(); });

    CalConstMemo = named(new QPlainTextEdit(this), "CalConstMemo");
    CalConstMemo->setGeometry(8, 385, 170, 204);
    CalConstMemo->setReadOnly(true);

    caption(tr("Peak activity unit"), 186, 385);
    ActivityUnitComboBox = named(new QComboBox(this), "ActivityUnitComboBox");
    ActivityUnitComboBox->setGeometry(186, 401, 170, 22);
    // activated fires only on a user's choice, not on setCurrentIndex, so refilling the lists does
    // not re-evaluate.
    connect(ActivityUnitComboBox, &QComboBox::activated, this, [this] { ActivityUnitComboBoxSelect(); });
    caption(tr("DetectorType"), 186, 429);
    DetectorTypeComboBox = named(new QComboBox(this), "DetectorTypeComboBox");
    DetectorTypeComboBox->setGeometry(186, 445, 170, 22);
    connect(DetectorTypeComboBox, &QComboBox::activated, this, [this] { DetectorTypeComboBoxSelect(); });
    caption(tr("Calculation method"), 186, 473);
    CalculationModeComboBox = named(new QComboBox(this), "CalculationModeComboBox");
    CalculationModeComboBox->setGeometry(186, 489, 170, 22);
    connect(CalculationModeComboBox, &QComboBox::activated, this, [this] { CalculationModeComboBoxSelect(); });
    RCalFileListBox = named(new QListWidget(this), "RCalFileListBox");
    RCalFileListBox->setGeometry(186, 519, 170, 70);
    RCalFileListBox->setToolTip(tr("Select the used detector geometry to load the related efficiency calibration"));
    connect(RCalFileListBox, &QListWidget::itemClicked, this, [this] { RCalFileListBoxClick(); });
    // Return or Space on a file loads it, as a click does.
    OnItemKeys(RCalFileListBox, {Qt::Key_Return, Qt::Key_Space}, [this] { RCalFileListBoxClick(); });

    caption(tr("Administrator Login"), 364, 385);
    AdministratorEdit = named(new QLineEdit(this), "AdministratorEdit");
    AdministratorEdit->setGeometry(364, 401, 166, 22);
    AdministratorEdit->setEchoMode(QLineEdit::Password);
    // Checked on every keystroke, so the controls unlock as soon as the typed text matches.
    connect(AdministratorEdit, &QLineEdit::textChanged, this, [this] { AdministratorEditChange(); });
    PeakListButton = named(new QPushButton(tr("Create/Edit Peak List"), this), "PeakListButton");
    PeakListButton->setGeometry(364, 431, 166, 26);
    connect(PeakListButton, &QPushButton::clicked, this, [this] { PeakListButtonClick(); });
    EWCalButton = named(new QPushButton(tr("Energy/Peakwidth Calibration"), this), "EWCalButton");
    EWCalButton->setGeometry(364, 461, 166, 26);
    connect(EWCalButton, &QPushButton::clicked, this, [this] { EWCalButtonClick(); });
    RCalButton = named(new QPushButton(tr("Efficiency Calibration"), this), "RCalButton");
    RCalButton->setGeometry(364, 491, 166, 26);
    connect(RCalButton, &QPushButton::clicked, this, [this] { RCalButtonClick(); });
    ApplyToFileButton = named(new QPushButton(tr("Apply to File"), this), "ApplyToFileButton");
    ApplyToFileButton->setGeometry(364, 531, 166, 26);
    ApplyToFileButton->setToolTip(tr("Apply changed configuration to data file"));
    connect(ApplyToFileButton, &QPushButton::clicked, this, [this] { ApplyToFileButtonClick(); });
    TransferButton = named(new QPushButton(tr("Transfer to Instrument"), this), "TransferButton");
    TransferButton->setGeometry(364, 563, 166, 26);
    connect(TransferButton, &QPushButton::clicked, this, [this] { TransferButtonClick(); });

    // Enter in an edit takes the edit's text; it presses no button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Administrator controls start locked and are relocked in done.
    setAdministratorControls(false);
    setupCalibrationFolder(CalibrationFolder);
}

// Frees the last evaluation's result chain.
TGammaCalibrationForm::~TGammaCalibrationForm() { releaseResults(); }

void TGammaCalibrationForm::releaseResults() { ReleaseResultChain(Results); }

void TGammaCalibrationForm::setAdministratorControls(bool Enabled)
{
    EWCalButton->setEnabled(Enabled);
    RCalButton->setEnabled(Enabled);
    CalculationModeComboBox->setEnabled(Enabled);
}

void TGammaCalibrationForm::setupCalibrationFolder(const QString& Folder)
{
    QString folder = Folder;
    if (folder.isEmpty()) {
        const QString first = applicationDataFolder() + QStringLiteral("/Tovak");
        folder = first + QStringLiteral("/CAL");
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        // Without the folder there is nothing to list; the form stays usable.
        Prompts().messageBox(QString(), Translator1.translate(QStringLiteral("Unable to create folder")) +
                                            QStringLiteral(" ") + folder,
                             PromptKind::Error, pbOk);
    }
    // Kept even when creation failed; the listing is then empty.
    m_calFolder = folder;
    RefreshCalibrationFiles();
}

void TGammaCalibrationForm::RefreshCalibrationFiles()
{
    RCalFileListBox->clear();
    // Only plain files ending in .rcal, sorted by name, then narrowed by
    // IsEfficiencyCalibrationFileName; clearing first stops repeated calls from duplicating
    // entries.
    const QStringList names = QDir(m_calFolder).entryList({QStringLiteral("*.rcal")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        if (IsEfficiencyCalibrationFileName(name))
            RCalFileListBox->addItem(name);
}

// Entry point for one spectrum: loads it into the form, shows results, and returns only when the
// dialog is closed. The track argument is unused.
void TGammaCalibrationForm::CalibrateGammaProbe(TZEMT_ModuleID ThisModuleInfo, TComponentInformation ThisComponentInfo,
                                                TTrack, TTrackValue TrackValue)
{
    // Settings are reread on each call, so a changed administrator code applies to the next
    // showing.
    m_access.reload();
    ModuleInfo = ThisModuleInfo;
    ComponentInfo = ThisComponentInfo;
    // Reset before decoding so fields the decoder does not set cannot carry over from the previous
    // spectrum.
    SpectrometerConfiguration = TSpectrometerConfiguration{};
    DecodeSpectrometerConfiguration(ComponentInfo, SpectrometerConfiguration, ModuleInfo.Language,
                                    ModuleInfo.ByteOrder);
    Spectrum = TSpectrum{};
    if (TrackValue.BasicData) {
        const TBasicData& raw = *TrackValue.BasicData;
        // The decoder is given no more than the buffer holds: a Size of 5000 with a 4096-byte
        // buffer decodes 4096 bytes.
        const size_t size = std::min<size_t>(raw.Size, raw.Buffer.size());
        DecodeSpectrum(0, TByteSpan(raw.Buffer.data(), size), ModuleInfo.ByteOrder, ComponentInfo.HardwareCapability,
                       Spectrum);
    }
    // Results of the previous spectrum are released before anything new is evaluated.
    releaseResults();
    BasicResultList = TGammaQuantifierResultList{};
    m_roiIndex = 0;

    // Guards the select handlers while the lists are rebuilt; each handler returns at once while
    // m_filling is set.
    m_filling = true;
    // The unit and the method of this spectrum are chosen before any result line is written: the lines
    // carry the selected unit's text.
    ActivityUnitComboBox->clear();
    for (int i = 0; i < ActivityUnitCount; ++i)
        ActivityUnitComboBox->addItem(GetActivityUnitText(uint8_t(i)));
    // An out-of-range stored value becomes -1 (no selection); a UnitScheme of 12, for example,
    // selects nothing, and the handlers ignore -1.
    ActivityUnitComboBox->setCurrentIndex(
        SpectrometerConfiguration.UnitScheme < ActivityUnitCount ? SpectrometerConfiguration.UnitScheme : -1);
    CalculationModeComboBox->clear();
    for (const char* method : {"Peak Shape", "Trapezoid", "Brutto ROI"})
        CalculationModeComboBox->addItem(QString::fromLatin1(method));
    CalculationModeComboBox->setCurrentIndex(SpectrometerConfiguration.PeakList.Mode < 3 ? SpectrometerConfiguration.PeakList.Mode
                                                                                          : -1);
    DetectorTypeComboBox->clear();
    for (int i = 0; i < DetectorTypeCount; ++i)
        DetectorTypeComboBox->addItem(GetDetectorTypeText(uint8_t(i)));
    DetectorTypeComboBox->setCurrentIndex(SpectrometerConfiguration.DetectorType < DetectorTypeCount
                                              ? SpectrometerConfiguration.DetectorType
                                              : -1);
    m_filling = false;

    // The factor as the form shows it; a text that changes runs the edit's rules as for a user's edit.
    const QString shown = FloatToStrF(SpectrometerConfiguration.DoseRateCal, TFloatFormat::Fixed, 5, 1);
    // Only a differing text triggers the change handler, which normalises the factor and
    // re-evaluates.
    if (DoseCalibrationEdit->text() != shown) {
        DoseCalibrationEdit->setText(shown);
        DoseCalibrationEditChange();
    }

    // With an older mode nothing is evaluated; the peak list, results and ROI view stay empty, but
    // the constants are still shown.
    if (SpectrometerConfiguration.CalculationMode != GammaQuantifierMode) {
        ShowMessage(Translator1.translate(
            QStringLiteral("Data had been generated with an older firmware version!\r\rTo apply the \"Tools for Gamma "
                           "Detectors\" to this spectrum do following:\r- Create a new peaklist\r- Perform energy and "
                           "peak width calibration\r- Perform efficiency calteibration")));
    } else {
        Evaluate();
        ShowGammaPeakList();
        DrawRoiView(0);
        ShowPeakResults();
        ShowDoseRate();
    }
    ShowCalibrationConstants();

    // Relisted so files added to the folder since construction appear.
    RefreshCalibrationFiles();
    exec();
}

// Every way out of the dialog (accept, reject, close) passes through done.
void TGammaCalibrationForm::done(int r)
{
    // The administrator functions are for one showing only, and the typed code does not stay behind.
    setAdministratorControls(false);
    {
        // Blocks textChanged, so clearing does not run AdministratorEditChange.
        const QSignalBlocker quiet(AdministratorEdit);
        AdministratorEdit->clear();
    }
    QDialog::done(r);
}

void TGammaCalibrationForm::AdministratorEditChange()
{
    // A non-matching text never relocks; once unlocked, the controls stay enabled until done.
    if (m_access.matches(AdministratorEdit->text()))
        setAdministratorControls(true);
}

// Recomputes every result from the current configuration and spectrum. Callers must redisplay
// afterwards, because nothing here touches the widgets.
void TGammaCalibrationForm::Evaluate()
{
    // The old chain is released before EvaluateGammaQuantifier writes the new one into Results,
    // and the peak list is reset so a shorter peak list leaves no stale peaks.
    releaseResults();
    BasicResultList = TGammaQuantifierResultList{};
    EvaluateGammaQuantifier(ComponentInfo.HardwareCapability, ComponentInfo.ComponentRevision,
                            SpectrometerConfiguration, Spectrum, BasicResultList, Results);
}

void TGammaCalibrationForm::PeakListButtonClick()
{
    // Without a library form the unchanged peak list is simply evaluated again.
    if (m_links.LibraryForm)
        m_links.LibraryForm->GetPeakList(SpectrometerConfiguration.PeakList);
    Evaluate();
    ShowGammaPeakList();
    ShowPeakResults();
    // Back to the first peak, since the peak list may have changed length.
    DrawRoiView(0);
    ShowDoseRate();
}

void TGammaCalibrationForm::EWCalButtonClick()
{
    const uint8_t mode = SpectrometerConfiguration.CalculationMode;
    // For any other mode the handler returns before anything is refreshed.
    if (mode != 3 && mode != 5 && mode != 6 && mode != 8)
        return;
    if (m_links.CalibrationToolForm) {
        using namespace CalibrationToolMath;
        const TSpectrometerHardware hw = GetSpectrometerHardware(ComponentInfo.HardwareCapability);
        auto cal = std::make_unique<TCalSpectrum>();
        // The tool holds at most 4097 channels; a larger spectrum is handed over up to there.
        cal->Size = std::clamp<int32_t>(hw.SpectrumChannels, 0, MaxCalChannels);
        cal->Offset = SpectrometerConfiguration.WindowOffset;
        cal->AdcResolution = GetAdcChannelCount(SpectrometerConfiguration.ADCResolution);
        cal->RefVoltage = hw.ReferenceVoltage;
        cal->LifeTime = Spectrum.SampleTime;
        // Only the first Size channels are copied; the rest of the tool's buffer stays as
        // make_unique left it.
        for (int32_t i = 0; i < cal->Size; ++i)
            cal->Channels[size_t(i)] = Spectrum.Channel[size_t(i)];
        TPolynomCoefficients energy{};
        TPolynomCoefficients sigma{};
        // Both the call's result and RESULTS_VALID must hold; otherwise the configuration is left
        // unchanged, but the displays below are still refreshed.
        if (m_links.CalibrationToolForm->Calibrate(*cal, 2, energy, sigma) &&
            m_links.CalibrationToolForm->RESULTS_VALID) {
            // Energy coefficients 0 to 3 go to offset, gain, ECal2 and Ecal3, in that order; width
            // coefficients 0 to 2 go to constant slots 0 to 2 (W0 to W2 in the memo).
            SpectrometerConfiguration.EnergyOffset = float(energy[0]);
            SpectrometerConfiguration.EnergyGain = float(energy[1]);
            SpectrometerConfiguration.ECal2 = float(energy[2]);
            SpectrometerConfiguration.Ecal3 = float(energy[3]);
            for (int i = 0; i < 3; ++i)
                SpectrometerConfiguration.CalibrationConstants[size_t(i)] = float(sigma[size_t(i)]);
            Evaluate();
            DrawRoiView(0);
        }
    }
    ShowPeakResults();
    ShowCalibrationConstants();
    ShowDoseRate();
}

void TGammaCalibrationForm::RCalButtonClick()
{
    auto& k = SpectrometerConfiguration.CalibrationConstants;
    // Seeded from slots 3 to 6, so the constants stay as they were when no efficiency form is
    // linked or it leaves the curve unchanged.
    TEfficiencyCalibration cal{k[3], k[4], k[5], k[6]};
    if (m_links.EfficiencyForm)
        m_links.EfficiencyForm->GetEfficiencyCurveFromSpectrum(SpectrometerConfiguration.PeakList, BasicResultList,
                                                               Spectrum.SampleTime, ActivityUnitComboBox->currentText(),
                                                               cal);
    k[3] = cal.A0;
    k[4] = cal.B0;
    k[5] = cal.Ecut;
    k[6] = cal.m;
    Evaluate();
    ShowPeakResults();
    ShowCalibrationConstants();
    ShowDoseRate();
}

void TGammaCalibrationForm::RCalFileListBoxClick()
{
    const QListWidgetItem* item = RCalFileListBox->currentItem();
    // No selected file, nothing happens.
    if (!item)
        return;
    TEfficiencyCalibration cal;
    // Only EInOutError is caught; it is shown, and the constants stay unchanged.
    try {
        LoadEfficiencyCalibrationFile(m_calFolder + QLatin1Char('/') + item->text(), cal);
    } catch (const EInOutError& e) {
        ShowException(e);
        return;
    }
    // The same slots 3 to 6 the efficiency button fills: A0, B0, Ecut, m.
    auto& k = SpectrometerConfiguration.CalibrationConstants;
    k[3] = cal.A0;
    k[4] = cal.B0;
    k[5] = cal.Ecut;
    k[6] = cal.m;
    Evaluate();
    ShowPeakResults();
    ShowCalibrationConstants();
    ShowDoseRate();
}

void TGammaCalibrationForm::CalculationModeComboBoxSelect()
{
    if (m_filling || CalculationModeComboBox->currentIndex() < 0)
        return;
    // The index is the mode itself, following the order of the items: 0 Peak Shape, 1 Trapezoid, 2
    // Brutto ROI. ShowPeakResults adds the R ratio only for mode 0.
    SpectrometerConfiguration.PeakList.Mode = uint8_t(CalculationModeComboBox->currentIndex());
    Evaluate();
    ShowPeakResults();
    DrawRoiView(0);
    ShowDoseRate();
}

void TGammaCalibrationForm::ActivityUnitComboBoxSelect()
{
    if (m_filling || ActivityUnitComboBox->currentIndex() < 0)
        return;
    // Only the result lines are rewritten, and they carry the new unit's text; the values come
    // from the last Evaluate.
    SpectrometerConfiguration.UnitScheme = uint8_t(ActivityUnitComboBox->currentIndex());
    ShowPeakResults();
}

void TGammaCalibrationForm::DetectorTypeComboBoxSelect()
{
    if (m_filling || DetectorTypeComboBox->currentIndex() < 0)
        return;
    // Re-evaluates, but refreshes only the dose-rate field.
    SpectrometerConfiguration.DetectorType = uint8_t(DetectorTypeComboBox->currentIndex());
    Evaluate();
    ShowDoseRate();
}

void TGammaCalibrationForm::DoseCalibrationEditChange()
{
    // Text that does not parse as a number gives the default.
    const double v = DecimalNumber(DoseCalibrationEdit->text()).value_or(DefaultDoseRateCal);
    // "72.6" becomes 73; "0", "-5" or "300" all become 60.
    SpectrometerConfiguration.DoseRateCal = (v > 0 && v <= 255) ? uint8_t(Round(v)) : DefaultDoseRateCal;
    // The edit then shows the normalised value; setText does not emit editingFinished, so this
    // does not loop.
    showDoseCalibration();
    Evaluate();
    ShowDoseRate();
}

// Same format as CalibrateGammaProbe uses; text that is already equal is not replaced, so the
// cursor stays where it is.
void TGammaCalibrationForm::showDoseCalibration()
{
    const QString shown = FloatToStrF(SpectrometerConfiguration.DoseRateCal, TFloatFormat::Fixed, 5, 1);
    if (DoseCalibrationEdit->text() != shown)
        DoseCalibrationEdit->setText(shown);
}

void TGammaCalibrationForm::PeakListBoxClick()
{
    const int row = PeakListBox->currentRow();
    // Bounded by the result count rather than the list's rows: a row without a result draws
    // nothing.
    if (row >= 0 && row < BasicResultList.Size)
        DrawRoiView(row);
}

void TGammaCalibrationForm::ShowGammaPeakList()
{
    PeakListBox->clear();
    const TZEMTPeakList& list = SpectrometerConfiguration.PeakList;
    // At most MaxPeakListSize entries, however large Size claims to be.
    const int n = std::min<int>(list.Size, MaxPeakListSize);
    for (int i = 0; i < n; ++i) {
        const TZEMTPeak& p = list.Peak[size_t(i)];
        PeakListBox->addItem(p.Name + QStringLiteral("; ") + QString::number(p.Energy) + QStringLiteral("keV"));
    }
    // Selects the first row, matching the DrawRoiView(0) call that follows it at each caller.
    if (PeakListBox->count() > 0)
        PeakListBox->setCurrentRow(0);
}

void TGammaCalibrationForm::AddColoredLine(const QString& Text, const QColor& Colour)
{
    QTextCharFormat format;
    format.setFont(GammaToolsFont());
    format.setForeground(Colour);
    QTextCursor cursor(ResultRichEdit->document());
    cursor.movePosition(QTextCursor::End);
    // A new block only after existing text, so the first line has no empty line above it.
    if (!ResultRichEdit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(Text, format);
}

// Writes one line per peak result, coloured by status: red for a peak found (status 0), black for
// a failure with its reason.
void TGammaCalibrationForm::ShowPeakResults()
{
    ResultRichEdit->clear();
    // Empty when no unit is selected.
    const QString unit = ActivityUnitComboBox->currentText();
    const auto fixed2 = [](double v) { return FloatToStrF(v, TFloatFormat::Fixed, 4, 2); };
    static const char* const failures[] = {"ROI outside spectrum! ", "No maximum found! ",
                                           "No inflection point found! ", "Sigma mismatch! ", "Not significant! "};
    const int n = std::clamp<int32_t>(BasicResultList.Size, 0, MaxPeakListSize);
    for (int i = 0; i < n; ++i) {
        const TGammaPeakResult& peak = BasicResultList.Peak[size_t(i)];
        // The result node at position i carries peak i's activity.
        const PTrackValue node = peakNode(Results, i);
        QString activity;
        // Activity text appears only when the node exists and its Specifier is 0; otherwise the
        // line shows no activity.
        if (node && node->Result.Specifier == 0) {
            // A failed peak shows its Maximum as an upper limit, with "<".
            if (peak.Status != 0)
                activity = QStringLiteral("Activity: <") + fixed2(node->Result.Maximum) + unit;
            else
                activity = QStringLiteral("Activity: ") + fixed2(node->Result.MeanValue) + unit;
        }
        const QString area = QStringLiteral("Area: ") + QString::number(peak.NetCounts) + QStringLiteral("cts; ");
        if (peak.Status == 0) {
            QString line;
            // For Peak Shape the line starts with R, found width over expected width: found 3.3
            // and expected 3.0 give 1.1. An expected width of 0 shows 0.
            if (SpectrometerConfiguration.PeakList.Mode == 0)
                line = QStringLiteral("R: ") + fixed2(peak.ExpectedWidth != 0 ? peak.FoundWidth / peak.ExpectedWidth : 0) +
                       QStringLiteral("; ") + area + activity;
            else
                line = area + activity;
            AddColoredLine(line, Qt::red);
        } else if (peak.Status <= 5) {
            AddColoredLine(QString::fromLatin1(failures[peak.Status - 1]) + activity, Qt::black);
        }
    }
}

void TGammaCalibrationForm::ShowCalibrationConstants()
{
    const TSpectrometerConfiguration& c = SpectrometerConfiguration;
    // Constant slots 0 to 2 hold the width calibration and 3 to 6 the efficiency calibration, the
    // same slots the calibration handlers write.
    const auto& k = c.CalibrationConstants;
    const QString stars = QStringLiteral("******************");
    QStringList lines{QStringLiteral("Energy Calibration"),
                      stars,
                      QStringLiteral("C0 = ") + general6(c.EnergyOffset),
                      QStringLiteral("C1 = ") + general6(c.EnergyGain),
                      QStringLiteral("C2 = ") + general6(c.ECal2),
                      QStringLiteral("C3 = ") + general6(c.Ecal3),
                      QString(),
                      Translator1.translate(QStringLiteral("Peak Width Calibration")),
                      stars,
                      QStringLiteral("W0 = ") + general6(k[0]),
                      QStringLiteral("W1 = ") + general6(k[1]),
                      QStringLiteral("W2 = ") + general6(k[2]),
                      QString(),
                      Translator1.translate(QStringLiteral("Efficiency Calibration")),
                      stars,
                      QStringLiteral("A0 = ") + general6(k[3]),
                      QStringLiteral("B0 = ") + general6(k[4]),
                      QStringLiteral("E cut = ") + general6(k[5]),
                      QStringLiteral("m = ") + general6(k[6])};
    CalConstMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TGammaCalibrationForm::ShowDoseRate()
{
    QString unit;
    // The head of the chain decides the field: a dose-rate specifier shows µSv/h, anything else a
    // count rate in cps.
    if (Results && Results->Result.Specifier == SpecifierDoseRate) {
        DoseRateLabel->setText(Translator1.translate(QStringLiteral("Dose rate")));
        unit = Translator1.translate(QStringLiteral("µSv/h"));
    } else {
        DoseRateLabel->setText(Translator1.translate(QStringLiteral("Count rate")));
        unit = Translator1.translate(QStringLiteral("cps"));
    }
    // With no chain (nothing evaluated) the field is empty.
    DoseRateEdit->setText(Results ? FloatToStrF(Results->Result.MeanValue, TFloatFormat::Fixed, 12, 3) + unit : QString());
}

void TGammaCalibrationForm::DrawRoiView(int Index)
{
    m_roiIndex = Index;
    // update only schedules a repaint; paintRoi draws the stored index when it comes.
    RoiPaintBox->update();
}

void TGammaCalibrationForm::paintRoi(QPainter& Canvas)
{
    const int W = RoiPaintBox->width();
    const int H = RoiPaintBox->height();
    // An index beyond the results (such as index 0 with no evaluation) draws an empty framed box.
    if (m_roiIndex >= 0 && m_roiIndex < std::min<int32_t>(BasicResultList.Size, MaxPeakListSize)) {
        DrawRoi(Canvas, W, H, BasicResultList.Peak[size_t(m_roiIndex)]);
        return;
    }
    Canvas.fillRect(0, 0, W, H, Qt::white);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.drawRect(0, 0, W - 1, H - 1);
}

// Draws a white box crossed corner to corner, with Message centred horizontally near the top.
void TGammaCalibrationForm::DrawRoiMessage(QPainter& Canvas, int W, int H, const QString& Message)
{
    Canvas.fillRect(0, 0, W, H, Qt::white);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.drawRect(0, 0, W - 1, H - 1);
    Canvas.drawLine(0, 0, W - 1, H - 1);
    Canvas.drawLine(0, H - 1, W - 1, 0);
    const QFontMetrics fm = Canvas.fontMetrics();
    const int x = (W - fm.horizontalAdvance(Message)) / 2;
    // The text's top edge at one text height plus one.
    Canvas.drawText(x, fm.height() + 1 + fm.ascent(), Message);
}

// Draws one peak's region as grey bars, a red smoothed curve, a blue second derivative about its
// own zero line, and green lines for the expected position and width.
void TGammaCalibrationForm::DrawRoi(QPainter& Canvas, int W, int H, const TGammaPeakResult& Peak)
{
    // save and restore keep the pen and brush changes from leaking into later painting.
    Canvas.save();
    Canvas.fillRect(0, 0, W, H, Qt::white);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.drawRect(0, 0, W - 1, H - 1);
    // The bin count is clamped to 0..MaxRegionBins before any bin is read.
    const int n = std::clamp<int32_t>(Peak.BinCount, 0, MaxRegionBins);
    double lo = 1e12;
    double hi = -1e12;
    for (int i = 0; i < n; ++i) {
        lo = std::min(lo, Peak.Bins[size_t(i)]);
        hi = std::max(hi, Peak.Bins[size_t(i)]);
    }
    // Fewer than two bins or a flat region lands here: with no bins lo stays above hi, and with
    // one bin hi equals lo.
    if (hi - lo <= 0) {
        DrawRoiMessage(Canvas, W, H, QStringLiteral("No valid ROI"));
        Canvas.restore();
        return;
    }
    // Bar width in whole pixels: W 394 with n 50 gives 7, so the bars fill 350 px and the right
    // edge stays empty.
    const int B = int(std::floor(double(W) / n));
    // Maps lo..hi onto 0..H, so the lowest bin has height 0 and the highest spans the box.
    const double S = H / (hi - lo);

    // The bins.
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.setBrush(QColor(0xC0, 0xC0, 0xC0));
    for (int i = 0; i < n; ++i) {
        const int top = H - Round((Peak.Bins[size_t(i)] - lo) * S);
        Canvas.drawRect(QRect(QPoint(B * i, top), QPoint(B * i + B - 1, H - 1)));
    }
    Canvas.setBrush(Qt::NoBrush);

    // The smoothed bins.
    std::array<double, MaxRegionBins> filtered{};
    // The smoothed values use the raw bins' scale, lo and S, so each red line is drawn at the
    // centre of its bar.
    ApplyFilter7(SmoothingFilter, Peak.Bins.data(), n, filtered.data());
    Canvas.setPen(QPen(Qt::red, 2));
    for (int i = 0; i < n; ++i) {
        const int x = B * i + B / 2;
        Canvas.drawLine(x, H - Round((filtered[size_t(i)] - lo) * S), x, H);
    }

    // The second derivative on its own scale, about its zero line.
    ApplyFilter7(SecondDerivativeFilter, Peak.Bins.data(), n, filtered.data());
    double lo2 = 1e12;
    double hi2 = -1e12;
    for (int i = 0; i < n; ++i) {
        lo2 = std::min(lo2, filtered[size_t(i)]);
        hi2 = std::max(hi2, filtered[size_t(i)]);
    }
    // A flat derivative draws no blue parts at all.
    if (hi2 - lo2 > 0) {
        const double S2 = H / (hi2 - lo2);
        // Puts hi2 at the top and lo2 at the bottom: hi2 20 and lo2 -60 with H 267 give S2 about
        // 3.34 and a zero line at y 67.
        const int y0 = Round(hi2 * S2);
        Canvas.setPen(QPen(Qt::blue, 1));
        Canvas.drawLine(0, y0, W, y0);
        Canvas.setPen(QPen(Qt::blue, 2));
        for (int i = 0; i < n; ++i) {
            // Shifted 2 px right of the red lines; positive values rise above the zero line,
            // negative ones fall below it.
            const int x = i * B + B / 2 + 2;
            Canvas.drawLine(x, y0 - Round(filtered[size_t(i)] * S2), x, y0);
        }
    }

    // The expected position and the edges of the expected width.
    const QColor green(0x00, 0x80, 0x00);
    Canvas.setPen(QPen(green, 2));
    // PeakPosition is in bins, so it is scaled by the bar width B.
    const int xp = Round(Peak.PeakPosition * B);
    Canvas.drawLine(xp, 0, xp, H);
    Canvas.setPen(QPen(green, 1));
    // The edges lie 1.25 expected widths either side: position 25 and width 4 give bins 20 and 30,
    // x 140 and 210 with B at 7.
    for (double edge : {Peak.PeakPosition - 1.25 * Peak.ExpectedWidth, Peak.PeakPosition + 1.25 * Peak.ExpectedWidth}) {
        const int x = Round(edge * B);
        Canvas.drawLine(x, 0, x, H);
    }
    Canvas.restore();
}

bool TGammaCalibrationForm::SameModule(const TZEMT_ModuleID& Connected) const
{
    // A module counts as the same only when type, number and software version all match the
    // spectrum's module.
    return Connected.DeviceType == ModuleInfo.DeviceType && Connected.DeviceNumber == ModuleInfo.DeviceNumber &&
           Connected.SoftwareVersion == ModuleInfo.SoftwareVersion;
}

// Looks on the instrument for the spectrometer that recorded the spectrum. It returns a nonzero
// communication result on failure, otherwise 0, with Located telling whether a match was found.
uint8_t TGammaCalibrationForm::FindSpectrometerComponent(const TComPort& Port, TZEMT_ModuleID& connected,
                                                         TComponentInformation& Found, bool& Located)
{
    Located = false;
    uint8_t result = 0;
    CmdGetModuleID(true, Port, connected, result);
    // A different module returns 0 with Located false, which the caller reports as a mismatch.
    if (result != 0 || !SameModule(connected))
        return result;
    // Each set bit i of the availability mask names a component at index i, which is then queried.
    for (int i = 0; i < 32; ++i) {
        if ((uint32_t(connected.ComponentAvailabilityBitControl) & (1u << i)) == 0)
            continue;
        TComponentInformation component;
        CmdGetComponentInformation(Port, uint8_t(i), component, result);
        if (result != 0)
            return result;
        if (component.ComponentType != SpectrometerType && component.ComponentType != SpectrometerModuleType)
            continue;
        TSpectrometerConfiguration config;
        DecodeSpectrometerConfiguration(component, config, connected.Language, connected.ByteOrder);
        // The first component with the quantifier mode and the spectrum's spectrometer name wins.
        if (config.CalculationMode == GammaQuantifierMode &&
            config.SpectrometerName == SpectrometerConfiguration.SpectrometerName) {
            Found = component;
            // The bit index is stored because WriteSpectrometerConfiguration addresses the
            // component by ComponentIndex.
            Found.ComponentIndex = uint8_t(i);
            Located = true;
            return 0;
        }
    }
    return 0;
}

uint8_t TGammaCalibrationForm::WriteSpectrometerConfiguration(const TComPort& Port, const TZEMT_ModuleID& Connected,
                                                              TComponentInformation& Target)
{
    TSpectrometerConfiguration instrument;
    // Starts from the instrument's own configuration, so only the energy and width constants, the
    // efficiency constants, the peak list and the unit are overwritten.
    DecodeSpectrometerConfiguration(Target, instrument, Connected.Language, Connected.ByteOrder);
    const TSpectrometerConfiguration& mine = SpectrometerConfiguration;
    instrument.EnergyGain = mine.EnergyGain;
    instrument.EnergyOffset = mine.EnergyOffset;
    instrument.ECal2 = mine.ECal2;
    instrument.Ecal3 = mine.Ecal3;
    for (size_t i = 0; i <= 6; ++i)
        instrument.CalibrationConstants[i] = mine.CalibrationConstants[i];
    instrument.PeakList = mine.PeakList;
    // With no unit selected, the instrument keeps its own.
    if (ActivityUnitComboBox->currentIndex() >= 0)
        instrument.UnitScheme = uint8_t(ActivityUnitComboBox->currentIndex()); // the list holds the units in index order
    EncodeSpectrometerConfiguration(instrument, Target, Connected.Language, Connected.ByteOrder);
    uint8_t result = 0;
    // Target now holds the encoded configuration, and this sends it to the component at
    // Target.ComponentIndex.
    CmdSetComponentConfiguration(Port, Target.ComponentIndex, Target, result);
    return result;
}

void TGammaCalibrationForm::TransferButtonClick()
{
    const auto say = [this](const char* text) { ShowMessage(Translator1.translate(QString::fromUtf8(text))); };
    const TComPort port = GetComPort();
    // A bridge of 0 means no connection, so nothing is sent.
    if (port.Bridge == 0) {
        say("Connection to instrument not established. Use the connect button in the main window!");
        return;
    }
    if (SpectrometerConfiguration.CalculationMode != GammaQuantifierMode) {
        say("Firmware does not support this function!");
        return;
    }
    // One exchange with the instrument at a time: while another one runs (or this one waits for the
    // instrument, letting the loop run), a click starts nothing.
    const TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    // Closing the tools stops the transfer where it stands; it then shows nothing, as when the program
    // is being closed or the route turned it away.
    const TExchangeWindow under(this);
    // A cancelled or refused exchange, or a closed window, ends the transfer without a message.
    const auto stopped = [&under](uint8_t Result) {
        return Result == TransferCancelled || Result == TransferRouteBusy || under.Closed();
    };
    TZEMT_ModuleID connected;
    TComponentInformation target;
    bool located = false;
    // A nonzero result ends the transfer before anything is written.
    if (const uint8_t result = FindSpectrometerComponent(port, connected, target, located); result != 0) {
        if (!stopped(result))
            say("Communication error!");
        return;
    }
    if (!located) {
        say("Spectrum origin and conneced instrument are not identical!");
        return;
    }
    const uint8_t result = WriteSpectrometerConfiguration(port, connected, target);
    if (stopped(result))
        return;
    say(result != 0 ? "Communication error!" : "Calibration parameters have been transferred!");
}

void TGammaCalibrationForm::ApplyToFileButtonClick()
{
    // Works on copies, so the form's own component and configuration stay unchanged.
    TComponentInformation component = ComponentInfo;
    component.ComponentRevision = 7;
    component.ComponentAvailability |= 0x80;
    TSpectrometerConfiguration config = SpectrometerConfiguration;
    // Forces the quantifier mode, so the next CalibrateGammaProbe with this data evaluates it
    // rather than showing the older-firmware message.
    config.CalculationMode = GammaQuantifierMode;
    EncodeSpectrometerConfiguration(config, component, ModuleInfo.Language, ModuleInfo.ByteOrder);
    // With no handler set, the encoded component is dropped, but the dialog still closes as
    // accepted.
    if (OnApplyNewConfigEvent)
        OnApplyNewConfigEvent(component);
    accept();
}
