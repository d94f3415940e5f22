/*
 * Builds a fixed-size setup wizard of five stacked pages, each with its own header caption, and
 * writes the chosen setup into an application config. Each of the two visible start-page choices
 * shows its page and then finishes at once. Normal setup stores INI settings under local
 * application data, and portable setup stores them in the program's directory. Cancel, Escape and
 * the close button all go through FormCloseQuery. It asks for confirmation and, on Yes, falls back
 * to session-only standard settings. InstallConfigForms registers the wizard and the config error
 * window as the handlers the config code calls.
 */
#include "tGRAFIK_ConfigWizard.h"

#include "Application.h"
#include "KVConfigUtilsErrorWin.h"
#include "NaviButtons.h"
#include "Prompt.h"
#include "tGRAFIK_Config.h"
#include "WindowPlacement.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// The page is parented to the stack and appended to it. Its object name is the name under which
// the page is later found.
QWidget* makePage(QStackedWidget* pages, const QString& name)
{
    auto* page = new QWidget(pages);
    page->setObjectName(name);
    pages->addWidget(page);
    return page;
}

// The choices are whole sentences; a command link button keeps its title on one line and cuts it at the
// window's edge, so these paint their arrow and title themselves and wrap the title.
class ChoiceButton : public QCommandLinkButton
{
public:
    using QCommandLinkButton::QCommandLinkButton;

protected:
    // Draws only the bevel from the style, then paints the icon and a bold, word-wrapped title
    // itself.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Text and icon are removed from the option so that the bevel draws neither. Otherwise the
        // title would appear twice, once unwrapped.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButtonBevel, option);

        const int margin = 8;
        const QSize arrow = iconSize();
        // The icon sits in the top-left corner at the button's icon size, 2 pixels lower than the
        // text. With a 20-pixel icon it spans x 8..27, so the title rectangle starts at 27 + 8 =
        // 35 and ends 8 pixels before the right edge.
        const QRect arrowRect(margin, margin + 2, arrow.width(), arrow.height());
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon().paint(&painter, arrowRect, Qt::AlignCenter, mode);

        QFont title = font();
        title.setBold(true);
        painter.setFont(title);
        // The pen follows the enabled state, so the title of a disabled choice greys out like its
        // icon.
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        const QRect textRect = rect().adjusted(arrowRect.right() + margin, margin, -margin, -margin);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());

        // A flat button's bevel shows nothing of the keyboard focus: the choice that Space or Return takes
        // gets the style's focus frame, as every other control does.
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies the shared option fields, such as state, palette and direction, into the
            // focus option before its rectangle is set.
            focus.QStyleOption::operator=(option);
            focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
};

QCommandLinkButton* makeChoice(QWidget* parent, const QString& name, const QString& text)
{
    auto* button = new ChoiceButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    // The minimum height leaves room for a title wrapped onto several lines. Nothing here makes
    // the button grow with longer text.
    button->setMinimumHeight(60);
    return button;
}

} // namespace

TfrmConfigWizard::TfrmConfigWizard(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfigWizard"));
    setWindowTitle(QStringLiteral("Einrichtungsassistent"));
    // Only a title bar and a close button are requested. Together with the fixed 542 x 370 size,
    // this keeps the window from being resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(542, 370);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    // With zero margins, the header and the pages reach the edges of the white window.
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* headerLayout = new QHBoxLayout(header);
    txtCaption = new QLabel(header);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    QFont bold = txtCaption->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    txtCaption->setFont(bold);
    txtCaption->setWordWrap(true);
    imgHeader = new QLabel(header);
    imgHeader->setObjectName(QStringLiteral("imgHeader"));
    // Space is reserved for a 48 x 48 header image, but no picture is set here.
    imgHeader->setFixedSize(48, 48);
    headerLayout->addWidget(txtCaption, 1);
    headerLayout->addWidget(imgHeader);
    layout->addWidget(header);

    pgcPages = new QStackedWidget(this);
    pgcPages->setObjectName(QStringLiteral("pgcPages"));
    layout->addWidget(pgcPages, 1);

    tsStartup = makePage(pgcPages, QStringLiteral("tsStartup"));
    tsAutoSetup = makePage(pgcPages, QStringLiteral("tsAutoSetup"));
    tsPortableSetup = makePage(pgcPages, QStringLiteral("tsPortableSetup"));
    tsExtendedOptions = makePage(pgcPages, QStringLiteral("tsExtendedOptions"));
    tsCommonSoftwareSetup = makePage(pgcPages, QStringLiteral("tsCommonSoftwareSetup"));
    // Captions are keyed by page widget. ShowPage looks up the caption of each page it shows, and
    // a page without an entry gets an empty caption.
    FPageCaptions[tsStartup] = QStringLiteral("Willkommen");
    FPageCaptions[tsAutoSetup] = QStringLiteral("Optionale Einstellungen für das automatische Setup");
    FPageCaptions[tsPortableSetup] = QStringLiteral("Optionen für die portable Nutzung");
    FPageCaptions[tsExtendedOptions] = QStringLiteral("Assistent für erweiterte Optionen - Seite 1 von 3");
    FPageCaptions[tsCommonSoftwareSetup] = QStringLiteral("Informationen für den Betrieb der Software eingeben");

    // Start page.
    auto* startLayout = new QVBoxLayout(tsStartup);
    lblStartupAdvice = new QLabel(tsStartup);
    lblStartupAdvice->setObjectName(QStringLiteral("lblStartupAdvice"));
    lblStartupAdvice->setWordWrap(true);
    lblStartupAdvice->setText(QStringLiteral("Dieser Assistent führt Sie durch die Einrichtung der Software.\n\n"
                                             "Wie soll die Software verwendet werden?"));
    btnInstallNormal = makeChoice(tsStartup, QStringLiteral("btnInstallNormal"),
                                  QStringLiteral("Die Software normal installieren und für den aktuellen Benutzer einrichten. (empfohlen)"));
    btnInstallPortable = makeChoice(tsStartup, QStringLiteral("btnInstallPortable"),
                                    QStringLiteral("Die Software portabel installieren. Dies ist für den Betrieb auf einem USB-Stick gedacht."));
    btnExtendedOptions = makeChoice(tsStartup, QStringLiteral("btnExtendedOptions"),
                                    QStringLiteral("Erweiterte Einstellungen für erfahrene Benutzer anzeigen, dies erlaubt weitere Optionen."));
    // The extended page (place and file type) is not offered: only INI files and the registry are stored.
    btnExtendedOptions->setVisible(false);
    startLayout->addWidget(lblStartupAdvice);
    startLayout->addWidget(btnInstallNormal);
    startLayout->addWidget(btnInstallPortable);
    startLayout->addWidget(btnExtendedOptions);
    startLayout->addStretch();

    // Pages passed on the way to the end, each with its navigation strip.
    TfraNaviButtons** frames[] = {&fraNaviButtons1, &fraNaviButtons2, &fraNaviButtons3};
    // The three intermediate pages share one shape: optional radio groups on top, a stretch, then
    // a navigation strip. Whichever page the strip sits on, Next always leads to the last page and
    // Previous back to the start page.
    QWidget* framePages[] = {tsAutoSetup, tsPortableSetup, tsExtendedOptions};
    for (int i = 0; i < 3; ++i) {
        auto* pageLayout = new QVBoxLayout(framePages[i]);
        // Only the extended page gets the two group boxes. They must exist before the radio
        // buttons below are added into them.
        if (framePages[i] == tsExtendedOptions) {
            rgSettingsLocation = new QGroupBox(QStringLiteral("Wo sollen die Einstellungen gespeichert werden?"), tsExtendedOptions);
            rgSettingsLocation->setObjectName(QStringLiteral("rgSettingsLocation"));
            rgSettingsFileType = new QGroupBox(
                QStringLiteral("In welchem Format sollen die Einstellungen gespeichert werden (nur bei Dateiformaten)"),
                tsExtendedOptions);
            rgSettingsFileType->setObjectName(QStringLiteral("rgSettingsFileType"));
            pageLayout->addWidget(rgSettingsLocation);
            pageLayout->addWidget(rgSettingsFileType);
        }
        pageLayout->addStretch();
        *frames[i] = new TfraNaviButtons(framePages[i]);
        (*frames[i])->setObjectName(QStringLiteral("fraNaviButtons%1").arg(i + 1));
        pageLayout->addWidget(*frames[i]);
        connect((*frames[i])->btnNext, &QPushButton::clicked, this, [this] { ShowPage(tsCommonSoftwareSetup); });
        connect((*frames[i])->btnPrevious, &QPushButton::clicked, this, [this] { ShowPage(tsStartup); });
    }

    // Radio groups of the extended page: places, then file types.
    FLocationButtons = new QButtonGroup(this);
    auto* locationLayout = new QVBoxLayout(rgSettingsLocation);
    const std::pair<TConfigLocation, QString> places[] = {
        {cloSession, QStringLiteral("Nirgends, die Einstellungen sollen nur für die Sitzung gelten")},
        {cloAppDir, QStringLiteral("Portabel im Verzeichnis dieses Programms, dort hat das Programm Schreibrechte")},
        {cloLocalAppData, QStringLiteral("Lokal im Anwendungsdatenverzeichnis für diesen Benutzer und PC speichern")},
        {cloRoamingAppData, QStringLiteral("So speichern, dass sie bei einer Netzwerkanmeldung auf allen PC für diesen Benutzer gelten - EMPFOHLEN")},
        {cloRegistryCurUser, QStringLiteral("In der Registry für den aktuellen Benutzer speichern.")},
    };
    // Each radio button's group id is its TConfigLocation value, so checkedId yields the chosen
    // place directly.
    for (const auto& [place, text] : places) {
        auto* radio = new QRadioButton(text, rgSettingsLocation);
        FLocationButtons->addButton(radio, place);
        locationLayout->addWidget(radio);
    }
    // Buttons are listed in the order they were added, so index 3 is the roaming application data
    // choice, which is checked by default.
    FLocationButtons->buttons().at(3)->setChecked(true);
    FFileTypeButtons = new QButtonGroup(this);
    auto* typeLayout = new QVBoxLayout(rgSettingsFileType);
    const std::pair<TConfigLocationType, QString> types[] = {
        {cltXmlFile, QStringLiteral("XML-Dateien (Textdateien, standardisiert, manuell bearbeitbar) - EMPFOHLEN")},
        {cltINIFile, QStringLiteral("INI-Dateien (Textdateien, Format ist seit 1995 veraltet und stammt aus der 16-Bit Zeit)")},
    };
    for (const auto& [type, text] : types) {
        auto* radio = new QRadioButton(text, rgSettingsFileType);
        FFileTypeButtons->addButton(radio, type);
        typeLayout->addWidget(radio);
    }
    // Index 1 is the INI file type, which is checked by default.
    FFileTypeButtons->buttons().at(1)->setChecked(true);
    // Only clicks on a location update whether the file type group is enabled.
    connect(FLocationButtons, &QButtonGroup::idClicked, this, [this](int) { rgSettingsLocationClick(); });

    // Last page.
    auto* commonLayout = new QVBoxLayout(tsCommonSoftwareSetup);
    edtUserName = new QLineEdit(tsCommonSoftwareSetup);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    btnFinish = new QPushButton(QStringLiteral("Fertigstellen"), tsCommonSoftwareSetup);
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    commonLayout->addWidget(edtUserName);
    commonLayout->addStretch();
    commonLayout->addWidget(btnFinish, 0, Qt::AlignRight);

    connect(btnInstallNormal, &QPushButton::clicked, this, &TfrmConfigWizard::btnInstallNormalClick);
    connect(btnInstallPortable, &QPushButton::clicked, this, &TfrmConfigWizard::btnInstallPortableClick);
    connect(btnExtendedOptions, &QPushButton::clicked, this, &TfrmConfigWizard::btnExtendedOptionsClick);
    connect(btnFinish, &QPushButton::clicked, this, &TfrmConfigWizard::btnFinishClick);
}

void TfrmConfigWizard::ShowPage(QWidget* APage)
{
    // Keeps the header caption in step with the page being shown.
    pgcPages->setCurrentWidget(APage);
    txtCaption->setText(FPageCaptions.value(APage));
}

int TfrmConfigWizard::ShowModal(TAppConfig* AConfig)
{
    // The config is held as a plain pointer, which btnFinishClick and FormCloseQuery use while
    // exec runs.
    FConfig = AConfig;
    ShowPage(tsStartup);
    // Every call starts again on the start page.
    PlaceCentredOnScreen(this);
    return exec();
}

void TfrmConfigWizard::rgSettingsLocationClick()
{
    const int place = FLocationButtons->checkedId();
    // The file type choice is enabled only for places from cloAppDir through cloAllUserAppData.
    // Which places fall in that range follows from the declared order of the TConfigLocation
    // values.
    rgSettingsFileType->setEnabled(place >= cloAppDir && place <= cloAllUserAppData);
}

void TfrmConfigWizard::btnInstallNormalClick()
{
    // The page is shown before finishing. If finishing fails, the user stays on it, and from there
    // Next leads to the last page and Previous back to the choices.
    ShowPage(tsAutoSetup);
    FConfigType = cftAuto;
    btnFinishClick();
}

void TfrmConfigWizard::btnInstallPortableClick()
{
    ShowPage(tsPortableSetup);
    FConfigType = cftPortable;
    btnFinishClick();
}

void TfrmConfigWizard::btnExtendedOptionsClick()
{
    ShowPage(tsExtendedOptions);
    // The extended path only shows its page. For cftExtended, btnFinishClick writes no settings
    // before it accepts.
    FConfigType = cftExtended;
}

void TfrmConfigWizard::btnFinishClick()
{
    // Without a config, Finish does nothing and the wizard stays open.
    if (!FConfig)
        return;
    // A folder that cannot be created is shown as the application's handler would show it; the wizard
    // stays open so that the user can choose again.
    try {
        // Both paths set the base directory source, apply the standard settings and then set the
        // location, each time with the INI file type.
        if (FConfigType == cftAuto) {
            FConfig->setBaseDirectorySource(QStringLiteral("APPDATA"));
            FConfig->ApplyStandardSettings();
            FConfig->Location().SetConfigLocation(cloLocalAppData, cltINIFile);
        } else if (FConfigType == cftPortable) {
            FConfig->setBaseDirectorySource(QStringLiteral("-"));
            FConfig->ApplyStandardSettings();
            FConfig->Location().SetConfigLocation(cloAppDir, cltINIFile);
        }
    } catch (const ZemtError& e) {
        ShowException(e);
        return;
    }
    // With cftFinished set, any later close query returns true without asking.
    FConfigType = cftFinished;
    accept();
}

bool TfrmConfigWizard::FormCloseQuery()
{
    if (FConfigType == cftFinished)
        return true;
    const int answer = Prompts().messageBox(
        QStringLiteral("Einrichtung abbrechen?"),
        QStringLiteral("Soll die Einrichtung wirklich abgebrochen werden?\r\n\r\n"
                       "In dem Fall werden Standardeinstellungen geladen, die nur für diese Sitzung gelten. "
                       "Diese werden nirgends gespeichert und beim nächsten Start erscheint dieser Dialog erneut!"),
        PromptKind::Warning, pbYes | pbNo | pbCancel);
    // Only Yes goes on; No and Cancel both keep the wizard open.
    if (answer != pbYes)
        return false;
    if (FConfig) {
        try {
            // The settings of the previous place stay where they are: they may only have failed to load.
            FConfig->Location().SetConfigLocation(cloSession, cltDefault, false);
            // If storing the session settings fails, the error is shown and the close is refused,
            // so the wizard stays open.
            FConfig->LoadStandardSettings();
        } catch (const ZemtError& e) {
            ShowException(e);
            return false;
        }
    }
    return true;
}

void TfrmConfigWizard::reject()
{
    // Escape and an explicit reject come here, so they ask the same question as the close button.
    if (FormCloseQuery())
        QDialog::reject();
}

void TfrmConfigWizard::closeEvent(QCloseEvent* event)
{
    // The close event itself is always ignored. reject hides the dialog when the query passes, so
    // the close button takes the same path as Escape.
    event->ignore();
    reject();
}

void InstallConfigForms()
{
    // The wizard exists only for the duration of the call, and its exec result is what the
    // registered setup function returns.
    SetSetupWizard([](TAppConfig& AConfig) {
        TfrmConfigWizard wizard;
        return wizard.ShowModal(&AConfig);
    });
    // The registered handler returns whatever the error window's ShowErrorWin returns for the
    // exception.
    SetConfigErrorWindow([](const EConfigException& AException) { return TfrmKVConfigUtilsErrorWin::ShowErrorWin(AException); });
}
