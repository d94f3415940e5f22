#pragma once
// The German first-run wizard: one click on its start page chooses a normal or a portable installation,
// fills in the standard folders and stores the configuration; closing it keeps standard folders for this
// run only.

#include <QDialog>
#include <QMap>

class QButtonGroup;
class QCommandLinkButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TAppConfig;
class TfraNaviButtons;

enum TConfigType { cftAuto = 0, cftPortable = 1, cftExtended = 2, cftFinished = 3 };

class TfrmConfigWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConfigWizard(QWidget* parent = nullptr);

    // Shows the start page modally for AConfig; returns the modal result.
    int ShowModal(TAppConfig* AConfig);
    TConfigType ConfigType() const { return FConfigType; }

    QLabel* txtCaption;
    QLabel* imgHeader;
    QStackedWidget* pgcPages;
    QWidget* tsStartup;
    QWidget* tsAutoSetup;
    QWidget* tsPortableSetup;
    QWidget* tsExtendedOptions;
    QWidget* tsCommonSoftwareSetup;
    QLabel* lblStartupAdvice;
    QCommandLinkButton* btnInstallNormal;
    QCommandLinkButton* btnInstallPortable;
    QCommandLinkButton* btnExtendedOptions;
    QGroupBox* rgSettingsLocation;
    QGroupBox* rgSettingsFileType;
    QButtonGroup* FLocationButtons;
    QButtonGroup* FFileTypeButtons;
    QLineEdit* edtUserName;
    QPushButton* btnFinish;
    TfraNaviButtons* fraNaviButtons1;
    TfraNaviButtons* fraNaviButtons2;
    TfraNaviButtons* fraNaviButtons3;

    void ShowPage(QWidget* APage);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormCloseQuery();
    void btnInstallNormalClick();
    void btnInstallPortableClick();
    void btnExtendedOptionsClick();
    void btnFinishClick();
    void rgSettingsLocationClick();
    void txtCaptionClick() {}

    TAppConfig* FConfig = nullptr;
    TConfigType FConfigType = cftAuto;
    QMap<QWidget*, QString> FPageCaptions;
};

// Installs this wizard and the settings error window (TfrmKVConfigUtilsErrorWin) as the windows the
// application configuration shows. Every program linking zemt_common has it done before main runs;
// tests of the forms call it themselves.
void InstallConfigForms();
