#include "TGammaCalibrationForm.h"

#include "AdministratorAccess.h"
#include "ExchangeBusy.h"
#include "Format.h"
#include "GammaProbeFile.h"
#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "PaintBox.h"
#include "PtyPair.h"
#include "SPEC_GammaEfficiency.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SerialPort.h"
#include "SimulatedModule.h"
#include "TCalibrationToolForm.h"
#include "TEfficiencyForm.h"
#include "TLibraryForm.h"
#include "TestEnvironment.h"
#include "WindowSystemInput.h"
#include "ZEMT_Communication.h"
#include "ZEMT_DataManagement.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

const QString OlderFirmwareText = QStringLiteral(
    "Data had been generated with an older firmware version!\r\rTo apply the \"Tools for Gamma Detectors\" to this "
    "spectrum do following:\r- Create a new peaklist\r- Perform energy and peak width calibration\r- Perform "
    "efficiency calteibration");
const QString AccessCode = QStringLiteral("OpenSesameGamma");

QStringList lines(const QTextEdit* edit)
{
    QStringList out;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty())
            out << b.text();
    return out;
}

QColor lineColour(const QTextEdit* edit, int line)
{
    QTextBlock b = edit->document()->begin();
    for (int i = 0; i < line && b.isValid(); ++i)
        b = b.next();
    return b.isValid() && !b.textFormats().isEmpty() ? b.textFormats().first().format.foreground().color() : QColor();
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The probe's data file read by the data file reader, the program's gamma tools, and the form under test
// with its administrator setting and calibration folder in a temporary home.
class GammaTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        FormatSettings() = TFormatSettings{};
        accessFile = env.path(QStringLiteral("etc/Tovak/tGRAFIK_V3/AdministratorAccess.ini"));
        calFolder = env.path(QStringLiteral("cal"));
        library = std::make_unique<TLibraryForm>();
        tool = std::make_unique<TCalibrationToolForm>();
        efficiency = std::make_unique<TEfficiencyForm>(*library);
        form = std::make_unique<TGammaCalibrationForm>(
            TGammaToolLinks{library.get(), tool.get(), efficiency.get()}, nullptr, accessFile, calFolder);
    }
    void TearDown() override
    {
        form.reset();
        FreeTrackList(tracks);
        SetComPort(TComPort{});
    }

    // Reads the probe's file; the track of the component's first measurand (the dose rate).
    void load(const TSpectrometerConfiguration& c = gammaprobe::Configuration())
    {
        const QString path = env.path(QStringLiteral("probe.tgb"));
        ASSERT_TRUE(gammaprobe::File(c).save(path));
        LoadDataFile(QString(), path, nullptr, configuration, tracks);
        ASSERT_NE(tracks, nullptr);
        for (PTrack t = tracks; t; t = t->NextTrackPtr)
            if (t->ComponentIndex == gammaprobe::ComponentIndex && !doseTrack)
                doseTrack = t;
        ASSERT_NE(doseTrack, nullptr);
        ASSERT_NE(doseTrack->FirstValuePtr, nullptr);
        ASSERT_NE(doseTrack->FirstValuePtr->BasicData, nullptr);
    }

    // Opens the form on the loaded value and runs Inside while it is shown; the form is closed after.
    void open(const std::function<void()>& Inside)
    {
        ModalDriver modals;
        bool ran = false;
        modals.then([&](QWidget*) {
            ran = true;
            Inside();
            if (form->isVisible())
                form->reject();
        });
        form->CalibrateGammaProbe(configuration.ZEMT_ModuleID,
                                  configuration.ZEMT_Components[gammaprobe::ComponentIndex], *doseTrack,
                                  *doseTrack->FirstValuePtr);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(QLatin1Char(',')).toStdString();
    }

    void storeCode(const QString& code)
    {
        // Few iterations keep the test quick; the stored count is what the check uses.
        ASSERT_TRUE(StoreAdministratorCodeHash(accessFile, HashAdministratorCode(code, 1000)));
    }

    bool adminEnabled() const
    {
        return form->EWCalButton->isEnabled() && form->RCalButton->isEnabled() &&
               form->CalculationModeComboBox->isEnabled();
    }
    bool adminDisabled() const
    {
        return !form->EWCalButton->isEnabled() && !form->RCalButton->isEnabled() &&
               !form->CalculationModeComboBox->isEnabled();
    }

    TestEnvironment env;
    ScriptedPrompts prompts;
    QString accessFile;
    QString calFolder;
    std::unique_ptr<TLibraryForm> library;
    std::unique_ptr<TCalibrationToolForm> tool;
    std::unique_ptr<TEfficiencyForm> efficiency;
    std::unique_ptr<TGammaCalibrationForm> form;
    TZEMT_Configuration configuration;
    PTrack tracks = nullptr;
    PTrack doseTrack = nullptr;
};

// The probe's values worked out by hand in the gamma quantifier's test: the form shows what the reader's
// evaluation gave the tracks.
TEST_F(GammaTools, ReEvaluationShowsTheValuesOfTheEvaluation)
{
    load();
    open([&] {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Gamma Detector Tools"));
        EXPECT_EQ(form->DoseRateLabel->text(), QStringLiteral("Dose rate"));
        // 6.226423 uSv/h with 3 decimals
        EXPECT_EQ(form->DoseRateEdit->text(), QString::fromUtf8("6.226µSv/h"));
        ASSERT_NE(form->Results, nullptr);
        EXPECT_NEAR(form->Results->Result.MeanValue, 6.226423028268458, 1e-9);
        // The reader evaluated the same record into the tracks: the dose rate, then one activity per peak.
        int sub = 0;
        PTrackValue node = form->Results;
        for (PTrack t = tracks; t && node; t = t->NextTrackPtr) {
            if (t->ComponentIndex != gammaprobe::ComponentIndex)
                continue;
            EXPECT_EQ(t->ComponentSubIndex, sub);
            EXPECT_EQ(t->FirstValuePtr->Result.MeanValue, node->Result.MeanValue) << "measurand " << sub;
            EXPECT_EQ(t->FirstValuePtr->Result.Maximum, node->Result.Maximum) << "measurand " << sub;
            node = node->NextValue;
            ++sub;
        }
        EXPECT_EQ(sub, 6);

        EXPECT_EQ(items(form->PeakListBox),
                  (QStringList{"Cs137; 662keV", "K40; 1460keV", "Bi214; 2204keV", "Ba133; 356keV", "Tl208; 2614keV"}));
        EXPECT_EQ(form->PeakListBox->currentRow(), 0);
        const QStringList r = lines(form->ResultRichEdit);
        ASSERT_EQ(r.size(), 5);
        // Cs-137: 63450 net counts, 8593.16 Bq, shown with 4 significant digits and 2 decimals; the found
        // width against the expected one first. K-40: 40346.44 Bq has more digits than 4 before the point.
        EXPECT_TRUE(r[0].startsWith(QStringLiteral("R: "))) << r[0].toStdString();
        EXPECT_TRUE(r[0].endsWith(QStringLiteral("; Area: 63450cts; Activity: 8593.00Bq"))) << r[0].toStdString();
        EXPECT_TRUE(r[1].endsWith(QStringLiteral("; Area: 18382cts; Activity: 4.035E04Bq"))) << r[1].toStdString();
        // Ba-133: no curvature, a detection limit of 118.94 Bq; Tl-208: its region leaves the spectrum.
        EXPECT_EQ(r[3].toStdString(), "No maximum found! Activity: <118.90Bq");
        EXPECT_EQ(r[4].toStdString(), "ROI outside spectrum! Activity: <0.00Bq");
        EXPECT_EQ(lineColour(form->ResultRichEdit, 0), QColor(Qt::red));
        EXPECT_EQ(lineColour(form->ResultRichEdit, 3), QColor(Qt::black));

        EXPECT_EQ(form->CalConstMemo->toPlainText().split(QLatin1Char('\n')),
                  (QStringList{"Energy Calibration", "******************", "C0 = 0", "C1 = 0.813802", "C2 = 0",
                               "C3 = 0", "", "Peak Width Calibration", "******************", "W0 = 10",
                               "W1 = 0.05", "W2 = 0", "", "Efficiency Calibration", "******************",
                               "A0 = 5", "B0 = -0.9", "E cut = 100", "m = 0.0001"}));
        EXPECT_EQ(form->ActivityUnitComboBox->currentText(), QStringLiteral("Bq"));
        EXPECT_EQ(form->DetectorTypeComboBox->currentIndex(), 1);
        EXPECT_EQ(form->CalculationModeComboBox->currentText(), QStringLiteral("Peak Shape"));
        EXPECT_EQ(form->DoseCalibrationEdit->text(), QStringLiteral("95.0"));
        EXPECT_TRUE(adminDisabled());
        SaveScreenshot(form.get(), QStringLiteral("TGammaCalibrationForm"));
    });
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

// A spectrum of an older firmware (calculation mode 5) shows the message and its constants only.
TEST_F(GammaTools, OlderFirmwareShowsTheMessageAndTheConstants)
{
    TSpectrometerConfiguration c = gammaprobe::Configuration();
    c.CalculationMode = 5;
    load(c);
    open([&] {
        EXPECT_EQ(form->PeakListBox->count(), 0);
        EXPECT_TRUE(lines(form->ResultRichEdit).isEmpty());
        EXPECT_TRUE(form->CalConstMemo->toPlainText().startsWith(QStringLiteral("Energy Calibration")));
    });
    EXPECT_EQ(prompts.messageTexts(), QStringList{OlderFirmwareText});
}

TEST_F(GammaTools, DoseRateFactorRules)
{
    load();
    // The dose rate is proportional to the factor: 6.226423 uSv/h at 95 %.
    const struct {
        const char* typed;
        const char* shown;
        uint8_t factor;
        const char* doseRate;
    } cases[] = {
        {"300", "60.0", 60, "3.932"},   // above 255: 6.226423 * 60 / 95 = 3.932478
        {"abc", "60.0", 60, "3.932"},   // no number
        {"0", "60.0", 60, "3.932"},     // not above 0
        {"-12", "60.0", 60, "3.932"},
        {"255", "255.0", 255, "16.713"}, // 6.226423 * 255 / 95 = 16.712830
        {"47.5", "48.0", 48, "3.146"},   // rounded half to even: 48; 6.226423 * 48 / 95 = 3.145982
        {"100", "100.0", 100, "6.554"},  // 6.554129
    };
    open([&] {
        for (const auto& c : cases) {
            typeInto(form->DoseCalibrationEdit, QString::fromLatin1(c.typed));
            EXPECT_EQ(form->DoseCalibrationEdit->text(), QString::fromLatin1(c.shown)) << c.typed;
            EXPECT_EQ(form->SpectrometerConfiguration.DoseRateCal, c.factor) << c.typed;
            EXPECT_EQ(form->DoseRateEdit->text(), QString::fromLatin1(c.doseRate) + QString::fromUtf8("µSv/h"))
                << c.typed;
        }
    });
}

// "Dose rate cal. [%]" reads a factor typed with either separator under either format record, and shows
// it in the format record's separator; a text that is no number still gives 60.
TEST_F(GammaTools, DoseRateFactorTypedWithEitherSeparator)
{
    load();
    const struct {
        const char* typed; // '#' stands for the separator typed
        const char* shown; // '#' stands for the format record's separator
        uint8_t factor;
        const char* doseRate;
    } cases[] = {
        {"47#5", "48#0", 48, "3#146"},    // rounded half to even; 6.226423 * 48 / 95 = 3.145982
        {"120#4", "120#0", 120, "7#865"}, // 6.226423 * 120 / 95 = 7.864955
        {"254#6", "255#0", 255, "16#713"},
        {"95#0", "95#0", 95, "6#226"},
        {"47#5%", "60#0", 60, "3#932"},   // no number
    };
    const QChar separators[] = {QLatin1Char('.'), QLatin1Char(',')};
    open([&] {
        for (const QChar format : separators)
            for (const QChar typedSeparator : separators)
                for (const auto& c : cases) {
                    FormatSettings().DecimalSeparator = format;
                    const QString typed = QString::fromLatin1(c.typed).replace(QLatin1Char('#'), typedSeparator);
                    const std::string what = typed.toStdString() + " under '" + char(format.unicode()) + "'";
                    typeInto(form->DoseCalibrationEdit, typed);
                    EXPECT_EQ(form->DoseCalibrationEdit->text(), QString::fromLatin1(c.shown).replace(QLatin1Char('#'), format))
                        << what;
                    EXPECT_EQ(form->SpectrometerConfiguration.DoseRateCal, c.factor) << what;
                    EXPECT_EQ(form->DoseRateEdit->text(),
                              QString::fromLatin1(c.doseRate).replace(QLatin1Char('#'), format) + QString::fromUtf8("µSv/h"))
                        << what;
                }
    });
    FormatSettings().DecimalSeparator = QLatin1Char('.');
}

TEST_F(GammaTools, UnitDetectorTypeAndPeakListChanges)
{
    load();
    open([&] {
        // Another unit changes the texts only: the values stay.
        form->ActivityUnitComboBox->setCurrentIndex(5);
        emit form->ActivityUnitComboBox->activated(5);
        EXPECT_EQ(form->SpectrometerConfiguration.UnitScheme, 5);
        EXPECT_TRUE(lines(form->ResultRichEdit)[0].endsWith(QStringLiteral("Activity: 8593.00pCi")));

        // Detector type 0 gives a count rate.
        form->DetectorTypeComboBox->setCurrentIndex(0);
        emit form->DetectorTypeComboBox->activated(0);
        EXPECT_EQ(form->SpectrometerConfiguration.DetectorType, 0);
        EXPECT_EQ(form->DoseRateLabel->text(), QStringLiteral("Count rate"));
        EXPECT_TRUE(form->DoseRateEdit->text().endsWith(QStringLiteral("cps")));
        EXPECT_EQ(form->Results->Result.Specifier, SpecifierCountRate);

        // The peak list editor: only Cs-137 is kept.
        ModalDriver editor;
        editor.then([&](QWidget*) {
            library->PEAKLIST.Size = 1;
            library->accept();
        });
        form->PeakListButton->click();
        EXPECT_EQ(editor.handled, QStringList{QStringLiteral("LibraryForm")});
        EXPECT_EQ(items(form->PeakListBox), QStringList{QStringLiteral("Cs137; 662keV")});
        const QStringList r = lines(form->ResultRichEdit);
        ASSERT_EQ(r.size(), 1);
        EXPECT_TRUE(r[0].endsWith(QStringLiteral("; Area: 63450cts; Activity: 8593.00pCi"))) << r[0].toStdString();
        EXPECT_EQ(form->BasicResultList.Size, 1);
    });
}

TEST_F(GammaTools, AdministratorCode)
{
    const struct {
        const char* name;
        bool configured;
        QString typed;
        bool enabled;
    } cases[] = {
        {"the code", true, AccessCode, true},
        {"one letter in the wrong case", true, QStringLiteral("OpenSesameGammA"), false},
        {"a prefix", true, QStringLiteral("OpenSesameGamm"), false},
        {"with a blank before", true, QLatin1Char(' ') + AccessCode, false},
        {"no code configured", false, AccessCode, false},
        {"no code configured, empty text", false, QString(), false},
    };
    load();
    for (const auto& c : cases) {
        QFile::remove(accessFile);
        if (c.configured)
            storeCode(AccessCode);
        open([&] {
            EXPECT_EQ(form->AdministratorCodeConfigured(), c.configured) << c.name;
            EXPECT_EQ(form->AdministratorEdit->echoMode(), QLineEdit::Password) << c.name;
            EXPECT_TRUE(adminDisabled()) << c.name;
            form->AdministratorEdit->setFocus();
            QTest::keyClicks(form->AdministratorEdit, c.typed);
            EXPECT_EQ(adminEnabled(), c.enabled) << c.name;
            EXPECT_EQ(adminDisabled(), !c.enabled) << c.name;
        });
        // Closing disables the functions again and leaves no code in the edit.
        EXPECT_TRUE(adminDisabled()) << c.name;
        EXPECT_TRUE(form->AdministratorEdit->text().isEmpty()) << c.name;
        if (c.configured) {
            // The stored setting holds no trace of the code itself.
            QFile f(accessFile);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_FALSE(f.readAll().contains(AccessCode.toUtf8())) << c.name;
        }
    }
}

TEST_F(GammaTools, CalculationMethodBehindTheLogin)
{
    storeCode(AccessCode);
    load();
    open([&] {
        QTest::keyClicks(form->AdministratorEdit, AccessCode);
        ASSERT_TRUE(adminEnabled());
        form->CalculationModeComboBox->setCurrentIndex(1);
        emit form->CalculationModeComboBox->activated(1);
        EXPECT_EQ(form->SpectrometerConfiguration.PeakList.Mode, 1);
        // The trapezoid method names no widths.
        for (const QString& line : lines(form->ResultRichEdit))
            EXPECT_FALSE(line.startsWith(QStringLiteral("R: "))) << line.toStdString();
        EXPECT_TRUE(lines(form->ResultRichEdit)[0].startsWith(QStringLiteral("Area: ")));
    });
}

// The calibration tool gets the spectrum bounded by its 4097 channels, and its result becomes the
// energy and peak-width calibration.
TEST_F(GammaTools, EnergyCalibrationThroughTheCalibrationTool)
{
    storeCode(AccessCode);
    load();
    // A 16384-channel spectrometer: more channels than the tool holds.
    configuration.ZEMT_Components[gammaprobe::ComponentIndex].HardwareCapability = 0x040804;
    open([&] {
        for (int i = 0; i < MaxSpectrumChannels; ++i)
            form->Spectrum.Channel[size_t(i)] = i;
        form->Spectrum.SampleTime = 600;
        QTest::keyClicks(form->AdministratorEdit, AccessCode);
        ModalDriver calibration;
        calibration.then([&](QWidget*) {
            EXPECT_EQ(tool->SPECTRUM.Size, 4097);
            EXPECT_EQ(tool->SPECTRUM.Channels[4096], 4096);
            EXPECT_EQ(tool->SPECTRUM.AdcResolution, 1024);
            EXPECT_EQ(tool->SPECTRUM.RefVoltage, 2500);
            EXPECT_EQ(tool->SPECTRUM.LifeTime, 600);
            tool->COEF_VvsE = {1.5, 0.8, 0.001, 2e-7, 0};
            tool->COEF_SvsE = {9, 0.04, 1e-6, 0, 0};
            tool->RESULTS_VALID = true;
            tool->accept();
        });
        form->EWCalButton->click();
        EXPECT_EQ(calibration.handled, QStringList{QStringLiteral("CalibrationToolForm")});
        const auto& c = form->SpectrometerConfiguration;
        EXPECT_EQ(c.EnergyOffset, 1.5f);
        EXPECT_EQ(c.EnergyGain, 0.8f);
        EXPECT_EQ(c.ECal2, 0.001f);
        EXPECT_EQ(c.Ecal3, 2e-7f);
        EXPECT_EQ(c.CalibrationConstants[0], 9.0f);
        EXPECT_EQ(c.CalibrationConstants[1], 0.04f);
        EXPECT_EQ(c.CalibrationConstants[2], 1e-6f);
        EXPECT_TRUE(form->CalConstMemo->toPlainText().contains(QStringLiteral("C0 = 1.5\nC1 = 0.8\nC2 = 0.001\nC3 = 2E-7")))
            << form->CalConstMemo->toPlainText().toStdString();
    });
}

TEST_F(GammaTools, CalibrationFolderIsListedByItsPath)
{
    QDir().mkpath(calFolder);
    TEfficiencyCalibration stored{4.5f, -0.75f, 150, 2e-4f};
    ASSERT_TRUE(SaveEfficiencyCalibrationFile(calFolder + QStringLiteral("/Marinelli.rcal"), stored));
    ASSERT_TRUE(SaveEfficiencyCalibrationFile(calFolder + QStringLiteral("/Beaker.rcal"), stored));
    for (const char* other : {"/notes.txt", "/UPPER.RCAL"}) {
        QFile f(calFolder + QString::fromLatin1(other));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789abcdef");
    }
    load();
    const QString current = QDir::currentPath();
    open([&] {
        EXPECT_EQ(items(form->RCalFileListBox), (QStringList{"Beaker.rcal", "Marinelli.rcal"}));
        form->RCalFileListBox->setCurrentRow(1);
        emit form->RCalFileListBox->itemClicked(form->RCalFileListBox->item(1));
        const auto& k = form->SpectrometerConfiguration.CalibrationConstants;
        EXPECT_EQ(k[3], 4.5f);
        EXPECT_EQ(k[4], -0.75f);
        EXPECT_EQ(k[5], 150.0f);
        EXPECT_EQ(k[6], 2e-4f);
        EXPECT_TRUE(form->CalConstMemo->toPlainText().endsWith(QStringLiteral("A0 = 4.5\nB0 = -0.75\nE cut = 150\nm = 0.0002")));
    });
    // The program's current folder stays where it was.
    EXPECT_EQ(QDir::currentPath(), current);
}

// Return or Space, typed as the window system hands them, on a peak shows its region and on a calibration file
// loads it, as a click does; the arrow keys only move.
TEST_F(GammaTools, ReturnOrSpaceOnAPeakOrAFileActsAsAClick)
{
    QDir().mkpath(calFolder);
    ASSERT_TRUE(SaveEfficiencyCalibrationFile(calFolder + QStringLiteral("/Beaker.rcal"),
                                              TEfficiencyCalibration{3.5f, -0.5f, 120, 1e-4f}));
    ASSERT_TRUE(SaveEfficiencyCalibrationFile(calFolder + QStringLiteral("/Marinelli.rcal"),
                                              TEfficiencyCalibration{4.5f, -0.75f, 150, 2e-4f}));
    load();
    open([&] {
        QApplication::setActiveWindow(form.get());
        const auto roi = [&] { return form->RoiPaintBox->grab().toImage(); };
        form->PeakListBox->setFocus(Qt::TabFocusReason);
        form->PeakListBox->setCurrentRow(0);
        const QImage first = roi();
        TypeKey(form.get(), Qt::Key_Down);
        EXPECT_EQ(form->PeakListBox->currentRow(), 1);
        EXPECT_TRUE(roi() == first) << "an arrow key showed another region";
        TypeKey(form.get(), Qt::Key_Return);
        const QImage second = roi();
        EXPECT_FALSE(second == first) << "Return showed no other region";
        TypeKey(form.get(), Qt::Key_Up);
        TypeKey(form.get(), Qt::Key_Space);
        EXPECT_TRUE(roi() == first) << "Space showed no other region";

        const auto& k = form->SpectrometerConfiguration.CalibrationConstants;
        const float before = k[3];
        form->RCalFileListBox->setFocus(Qt::TabFocusReason);
        form->RCalFileListBox->setCurrentRow(0);
        TypeKey(form.get(), Qt::Key_Down);
        EXPECT_EQ(k[3], before) << "an arrow key loaded a file";
        TypeKey(form.get(), Qt::Key_Return);
        EXPECT_EQ(k[3], 4.5f);
        TypeKey(form.get(), Qt::Key_Up);
        TypeKey(form.get(), Qt::Key_Space);
        EXPECT_EQ(k[3], 3.5f);
    });
}

// Without a folder given, the calibration folder lies below APPDATA, also when APPDATA is relative.
TEST(GammaToolsFolder, BelowApplicationData)
{
    const struct {
        const char* name;
        bool relative;
    } cases[] = {{"absolute APPDATA", false}, {"relative APPDATA", true}};
    for (const auto& c : cases) {
        TestEnvironment env;
        ScriptedPrompts prompts;
        const QString current = QDir::currentPath();
        env.set("APPDATA", c.relative ? QStringLiteral("relative/appdata") : env.path(QStringLiteral("roaming")));
        env.set("XDG_DATA_HOME", env.path(QStringLiteral("local")));
        TGammaCalibrationForm form({}, nullptr, env.path(QStringLiteral("access.ini")));
        const QString expected = c.relative ? env.path(QStringLiteral("local/Tovak/CAL"))
                                            : env.path(QStringLiteral("roaming/Tovak/CAL"));
        EXPECT_EQ(form.CalibrationFolder(), expected) << c.name;
        EXPECT_TRUE(QDir(expected).exists()) << c.name;
        EXPECT_EQ(QDir::currentPath(), current) << c.name;
        EXPECT_FALSE(QDir(current + QStringLiteral("/relative")).exists()) << c.name;
    }
}

TEST_F(GammaTools, ApplyToFileHandsTheNewComponent)
{
    load();
    TComponentInformation handed;
    int calls = 0;
    form->OnApplyNewConfigEvent = [&](const TComponentInformation& c) {
        handed = c;
        ++calls;
    };
    open([&] {
        form->DetectorTypeComboBox->setCurrentIndex(3);
        emit form->DetectorTypeComboBox->activated(3);
        typeInto(form->DoseCalibrationEdit, QStringLiteral("120"));
        form->ApplyToFileButton->click();
        EXPECT_FALSE(form->isVisible());
    });
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(handed.ComponentRevision, 7);
    EXPECT_TRUE(handed.ComponentAvailability & 0x80);
    TSpectrometerConfiguration decoded;
    DecodeSpectrometerConfiguration(handed, decoded, 0, 0);
    TSpectrometerConfiguration expected = gammaprobe::Configuration();
    expected.DetectorType = 3;
    expected.DoseRateCal = 120;
    EXPECT_EQ(decoded, expected);
}

// ---------------------------------------------------------------------------------------------------
// The transfer into the connected instrument, against the simulated module on a pty.

class Transfer : public GammaTools {
protected:
    // The connected module: the probe's identity, its spectrometer at Index with its own detector type,
    // dose factor and an older calibration.
    void connect(const std::function<void(SimulatedModule::Content&)>& change = {}, uint8_t index = gammaprobe::ComponentIndex)
    {
        module.reset();
        pty.reset();
        pty = std::make_unique<PtyPair>();
        module = std::make_unique<SimulatedModule>(pty->primary());
        module->configure([&](SimulatedModule::Content& m) {
            m = SimulatedModule::Content{};
            m.ModuleID.DeviceType = gammaprobe::DeviceType;
            m.ModuleID.DeviceNumber = gammaprobe::DeviceNumber;
            m.ModuleID.SoftwareVersion = gammaprobe::SoftwareVersion;
            m.ModuleID.ComponentCount = 62;
            m.ModuleID.ComponentAvailabilityBitControl = int32_t((1u << 1) | (index < 32 ? 1u << index : 0));
            TComponentInformation& other = m.Components[1];
            other.ComponentType = ctCNT16;
            other.ComponentName = "CNT";
            other.ComponentConfigurationBlockSize = 126;
            TComponentInformation& spec = m.Components[index];
            spec.ComponentName = "GAMMA";
            spec.ComponentDataRecordSize = int16_t(SpectrumRecordSize(1024));
            TSpectrometerConfiguration own = gammaprobe::Configuration();
            own.DetectorType = 2;
            own.DoseRateCal = 80;
            own.EnergyGain = 0.5f;
            own.CalibrationConstants[0] = 1;
            own.CalibrationConstants[7] = 77; // a constant the tools do not own
            own.PeakList.Size = 1;
            gammaprobe::Encode(own, spec);
            if (change)
                change(m);
        });
        env.mapComPort(7, QString::fromStdString(pty->secondaryPath()));
        TComPort port;
        port.Handle = OpenComPort(7);
        ASSERT_TRUE(IsOpenPort(port.Handle));
        port.ReadTotalTimeOut = 1000;
        port.Bridge = 1;
        port.BaudRate = 9600;
        SetComPort(port);
    }
    void TearDown() override
    {
        TComPort port = GetComPort();
        if (IsOpenPort(port.Handle))
            CloseComPort(port.Handle);
        GammaTools::TearDown();
        module.reset();
        pty.reset();
    }
    TSpectrometerConfiguration instrumentConfiguration(uint8_t index = gammaprobe::ComponentIndex) const
    {
        TSpectrometerConfiguration c;
        DecodeSpectrometerConfiguration(module->content().Components[index], c, 0, 0);
        return c;
    }
    std::vector<std::vector<uint8_t>> writes() const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& r : module->requests())
            if (!r.empty() && (r[0] == 5 || r[0] == 30))
                out.push_back(r);
        return out;
    }

    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<SimulatedModule> module;
};

TEST_F(Transfer, WritesTheCalibrationAndKeepsTheInstrumentsOwnSettings)
{
    load();
    connect();
    open([&] {
        // Changed here, but the instrument keeps its own detector type and dose factor.
        form->DetectorTypeComboBox->setCurrentIndex(4);
        emit form->DetectorTypeComboBox->activated(4);
        typeInto(form->DoseCalibrationEdit, QStringLiteral("120"));
        form->ActivityUnitComboBox->setCurrentIndex(6);
        emit form->ActivityUnitComboBox->activated(6);
        form->TransferButton->click();
    });
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Calibration parameters have been transferred!")});
    // One configuration write (5, index, the block within the 128-byte payload: 125 bytes) and one
    // extended block write (30, index, 126 bytes), both for component 4.
    const auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0][0], 5);
    EXPECT_EQ(w[0][1], gammaprobe::ComponentIndex);
    EXPECT_EQ(w[0].size(), 2u + 125u);
    EXPECT_EQ(w[1][0], 30);
    EXPECT_EQ(w[1][1], gammaprobe::ComponentIndex);
    EXPECT_EQ(w[1].size(), 128u);

    const TSpectrometerConfiguration got = instrumentConfiguration();
    TSpectrometerConfiguration expected = gammaprobe::Configuration();
    expected.DetectorType = 2;  // the instrument's
    expected.DoseRateCal = 80;  // the instrument's
    expected.UnitScheme = 6;    // pCi/kg, chosen in the form
    expected.CalibrationConstants[7] = 77;
    EXPECT_EQ(got, expected);
}

TEST_F(Transfer, RefusesAnotherInstrument)
{
    const struct {
        const char* name;
        std::function<void(SimulatedModule::Content&)> change;
        uint8_t index;
    } cases[] = {
        {"another device number", [](SimulatedModule::Content& m) { m.ModuleID.DeviceNumber = 816; }, 4},
        {"another software version", [](SimulatedModule::Content& m) { m.ModuleID.SoftwareVersion = 10; }, 4},
        {"another device type", [](SimulatedModule::Content& m) { m.ModuleID.DeviceType = 3; }, 4},
        {"the spectrometer at component 40", {}, 40},
        {"another spectrometer name",
         [](SimulatedModule::Content& m) {
             TSpectrometerConfiguration c = gammaprobe::Configuration();
             c.SpectrometerName = QStringLiteral("LaBr");
             gammaprobe::Encode(c, m.Components[4]);
         },
         4},
        {"the spectrometer in another mode",
         [](SimulatedModule::Content& m) {
             TSpectrometerConfiguration c = gammaprobe::Configuration();
             c.CalculationMode = 5;
             gammaprobe::Encode(c, m.Components[4]);
         },
         4},
    };
    load();
    for (const auto& c : cases) {
        prompts.recorded.clear();
        connect(c.change, c.index);
        const auto before = module->content().Components;
        open([&] { form->TransferButton->click(); });
        EXPECT_EQ(prompts.messageTexts(),
                  QStringList{QStringLiteral("Spectrum origin and conneced instrument are not identical!")})
            << c.name;
        EXPECT_TRUE(writes().empty()) << c.name;
        EXPECT_EQ(module->content().Components, before) << c.name;
        TComPort port = GetComPort();
        CloseComPort(port.Handle);
        SetComPort(TComPort{});
    }
}

TEST_F(Transfer, NoConnectionOldFirmwareAndSilence)
{
    load();
    // No connection at all.
    open([&] { form->TransferButton->click(); });
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{QStringLiteral(
                  "Connection to instrument not established. Use the connect button in the main window!")});

    // A module that does not answer.
    prompts.recorded.clear();
    connect();
    module->setFault(ModuleFault::Silence);
    TComPort port = GetComPort();
    port.ReadTotalTimeOut = 200;
    SetComPort(port);
    open([&] { form->TransferButton->click(); });
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Communication error!")});
    module->clearFault();
    EXPECT_TRUE(writes().empty());
}

// The instrument's explicit refusal of the block or of the extended block is a failed transfer; an
// instrument that answers the writes in its own way has taken them, as before.
TEST_F(Transfer, ARefusedWriteIsNoTransfer)
{
    const auto answer = [](std::vector<uint8_t> payload, bool flag) {
        return [payload, flag](const std::vector<uint8_t>&, SimulatedModule::Content&) {
            return std::optional<SimulatedReply>(SimulatedReply{payload, flag});
        };
    };
    const struct {
        const char* name;
        std::function<void(SimulatedModule&)> answers;
        QString shown;
    } cases[] = {
        {"block refused",
         [](SimulatedModule& m) { m.configure([](SimulatedModule::Content& c) { c.Refusals[5] = 1; }); },
         QStringLiteral("Communication error!")},
        {"extended block refused",
         [](SimulatedModule& m) { m.configure([](SimulatedModule::Content& c) { c.Refusals[30] = 7; }); },
         QStringLiteral("Communication error!")},
        {"replies of its own",
         [&](SimulatedModule& m) {
             m.setHandler(5, answer({5}, true));
             m.setHandler(30, answer({11, 1}, false));
         },
         QStringLiteral("Calibration parameters have been transferred!")},
    };
    load();
    for (const auto& c : cases) {
        prompts.recorded.clear();
        connect();
        c.answers(*module);
        open([&] { form->TransferButton->click(); });
        EXPECT_EQ(prompts.messageTexts(), QStringList{c.shown}) << c.name;
        EXPECT_FALSE(writes().empty()) << c.name;
        TComPort port = GetComPort();
        CloseComPort(port.Handle);
        SetComPort(TComPort{});
    }
}

// While the transfer waits for the instrument (the program lets its loop run then), a second click on
// Transfer - here queued by the window system while the module keeps silent about the first one's
// identification request - starts nothing: the instrument gets one request, and the user one message.
// (The transfer used to go without the program's busy flag: its wait held the window still, and the
// click, taken once the first transfer was over, sent everything a second time.) Closing the tools while
// the transfer waits stops it there and shows nothing of it.
TEST_F(Transfer, ASecondClickOrACloseDuringTheTransferStartsNothingAndShowsNothing)
{
    // The program's reply waits, as its main window has them.
    const TExchangeWaits waits;
    load();
    for (const bool closeTheTools : {false, true}) {
        SCOPED_TRACE(closeTheTools ? "the tools closed" : "a second click");
        prompts.recorded.clear();
        connect();
        TComPort port = GetComPort();
        port.ReadTotalTimeOut = closeTheTools ? 60000 : 3000;
        SetComPort(port);
        std::atomic<int> identifications = 0;
        module->setHandler(msgModuleID, [&](const std::vector<uint8_t>&, SimulatedModule::Content&)
                                            -> std::optional<SimulatedReply> {
            if (++identifications == 1)
                QMetaObject::invokeMethod(form.get(), [this, closeTheTools] {
                    if (closeTheTools)
                        QueueWindowSystemClose(form.get());
                    else
                        QueueWindowSystemClick(form->TransferButton, form->TransferButton->rect().center());
                }, Qt::QueuedConnection);
            return std::nullopt;
        });
        open([&] {
            QueueWindowSystemClick(form->TransferButton, form->TransferButton->rect().center());
            // The first click's transfer runs in here, and the second click (when it gets through) after it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return identifications > 0 && !TExchangeBusy::Busy(); }, 120000));
            EXPECT_TRUE(QTest::qWaitFor([] { return WindowSystemQueueEmpty(); }, 30000));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        });
        EXPECT_EQ(identifications, 1);
        EXPECT_EQ(prompts.messageTexts(),
                  closeTheTools ? QStringList{} : QStringList{QStringLiteral("Communication error!")});
        EXPECT_TRUE(writes().empty());
        EXPECT_FALSE(BlockingWait::CancelRequested());
        CloseComPort(GetComPort().Handle);
        SetComPort(TComPort{});
    }
}

TEST_F(Transfer, OldFirmwareIsRefused)
{
    TSpectrometerConfiguration c = gammaprobe::Configuration();
    c.CalculationMode = 5;
    load(c);
    connect();
    open([&] { form->TransferButton->click(); });
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{OlderFirmwareText, QStringLiteral("Firmware does not support this function!")}));
    EXPECT_TRUE(module->requests().empty());
}

// The region drawing: a flat region has no valid ROI, a peak is drawn in its colours.
TEST(GammaRoiView, FlatRegionAndPeak)
{
    QImage flat(200, 100, QImage::Format_RGB32);
    {
        QPainter p(&flat);
        TGammaPeakResult peak;
        peak.BinCount = 12;
        peak.Bins.fill(40);
        TGammaCalibrationForm::DrawRoi(p, 200, 100, peak);
    }
    // Both diagonals: a black pixel near (50, 25) and near (50, 75).
    const auto blackNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            if (flat.pixelColor(x, y + dy) == QColor(Qt::black))
                return true;
        return false;
    };
    EXPECT_TRUE(blackNear(50, 25));
    EXPECT_TRUE(blackNear(50, 74));
    EXPECT_FALSE(blackNear(50, 50));

    QImage image(240, 100, QImage::Format_RGB32);
    {
        QPainter p(&image);
        TGammaPeakResult peak;
        peak.BinCount = 24; // B = 10 pixels
        for (int i = 0; i < 24; ++i)
            peak.Bins[size_t(i)] = 100 + 400 * std::exp(-0.5 * (i - 12) * (i - 12) / 4.0);
        peak.PeakPosition = 12;
        peak.ExpectedWidth = 4; // edges at 12 -+ 5 bins: x 70 and 170
        TGammaCalibrationForm::DrawRoi(p, 240, 100, peak);
    }
    const QColor green(0, 0x80, 0);
    EXPECT_EQ(image.pixelColor(120, 2), green); // the position line, full height
    EXPECT_EQ(image.pixelColor(70, 2), green);
    EXPECT_EQ(image.pixelColor(170, 2), green);
    EXPECT_EQ(image.pixelColor(123, 95), QColor(0xC0, 0xC0, 0xC0)); // the highest bin's bar
}

} // namespace
