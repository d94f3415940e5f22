/*
 * A modal dialog that keeps a phone book of named dial numbers and dials the chosen one over a
 * serial modem with AT commands. Showing it reloads the phone book and modem parameters from the
 * application directory. Ending it through done saves the parameters, and the phone book only when
 * it changed. The selection box rows, Connections and CurrentConnection must stay in step by
 * position. While dialling, m_busy makes the buttons and done do nothing, and the reply ends the
 * dialog as Accepted or ModalAbort.
 */
#include "TConnectionPanel.h"

#include "BlockingWait.h"
#include "ExchangeBusy.h"
#include "Prompt.h"
#include "TModemParameterPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TConnectionPanel::TConnectionPanel(QWidget* parent, TModemParameterPanel* Parameters)
    : QDialog(parent), Modem(DefaultModem()), m_parameters(Parameters)
{
    // With no panel passed in, a parameter panel is made a child of this dialog and deleted with
    // it.
    if (!m_parameters)
        m_parameters = new TModemParameterPanel(this);
    setObjectName(QStringLiteral("ConnectionPanel"));
    setWindowTitle(Translator1.translate(QStringLiteral("Modem Connection")));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    SelectionBox = new QComboBox(this);
    SelectionBox->setObjectName(QStringLiteral("SelectionBox"));
    DialNumberEdit = new QLineEdit(this);
    DialNumberEdit->setObjectName(QStringLiteral("DialNumberEdit"));
    CommandEdit = new QLineEdit(this);
    CommandEdit->setObjectName(QStringLiteral("CommandEdit"));
    CommandEdit->setReadOnly(true);
    ResponseEdit = new QLineEdit(this);
    ResponseEdit->setObjectName(QStringLiteral("ResponseEdit"));
    ResponseEdit->setReadOnly(true);
    TestModeCheckBox = new QCheckBox(Translator1.translate(QStringLiteral("Show Response")), this);
    TestModeCheckBox->setObjectName(QStringLiteral("TestModeCheckBox"));
    form->addRow(Translator1.translate(QStringLiteral("Connection")), SelectionBox);
    form->addRow(Translator1.translate(QStringLiteral("Dial Number")), DialNumberEdit);
    form->addRow(Translator1.translate(QStringLiteral("AT Command")), CommandEdit);
    form->addRow(Translator1.translate(QStringLiteral("Modem Response")), ResponseEdit);
    form->addRow(QString(), TestModeCheckBox);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(Translator1.translate(QString::fromLatin1(caption)), this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, Enter in the dial number edit presses none of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    NewButton = makeButton("NewButton", "ADD");
    RemoveButton = makeButton("RemoveButton", "REMOVE");
    ModemButton = makeButton("ModemButton", "MODEM");
    DialButton = makeButton("DialButton", "DIAL");
    layout->addLayout(buttons);

    connect(NewButton, &QPushButton::clicked, this, &TConnectionPanel::NewButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TConnectionPanel::RemoveButtonClick);
    connect(ModemButton, &QPushButton::clicked, this, &TConnectionPanel::ModemButtonClick);
    connect(DialButton, &QPushButton::clicked, this, &TConnectionPanel::DialButtonClick);
    // activated is only emitted on a user's choice, so the refill in fillSelectionBox never
    // selects a connection by itself.
    connect(SelectionBox, &QComboBox::activated, this, &TConnectionPanel::SelectionBoxSelect);
}

// Replaces the translated default title with the modem's name.
void TConnectionPanel::showCaption() { setWindowTitle(QString::fromLatin1(Modem.Name)); }

void TConnectionPanel::fillSelectionBox()
{
    SelectionBox->clear();
    // Row i names Connections[i]; the remove and select handlers rely on this.
    for (const TPhoneBookEntry& e : Connections)
        SelectionBox->addItem(QString::fromLatin1(e.Location));
    // Nothing is shown as chosen until the user picks a line.
    SelectionBox->setCurrentIndex(-1);
}

void TConnectionPanel::showEvent(QShowEvent* event)
{
    // Each show starts from the stored state, with nothing changed and nothing chosen.
    PhoneBookChanged = false;
    Connections = LoadConnections(ApplicationDirectory);
    CurrentConnection = -1;
    fillSelectionBox();
    LoadModemParameters(ApplicationDirectory, Modem);
    showCaption();
    QDialog::showEvent(event);
}

void TConnectionPanel::NewButtonClick()
{
    if (m_busy)
        return;
    const QString title = Translator1.translate(QStringLiteral("Modem Connection"));
    QString location, number;
    if (!Prompts().inputQuery(title, Translator1.translate(QStringLiteral("Enter location")), location))
        return;
    if (!Prompts().inputQuery(title, Translator1.translate(QStringLiteral("Enter dial number")), number))
        return;
    // Both texts are converted to Latin-1 and cut to ShortTextMaxLength bytes; cancelling either
    // prompt adds nothing.
    Connections.push_back({location.toLatin1().left(ShortTextMaxLength), number.toLatin1().left(ShortTextMaxLength)});
    fillSelectionBox();
    PhoneBookChanged = true;
}

void TConnectionPanel::RemoveButtonClick()
{
    if (m_busy)
        return;
    const int index = SelectionBox->currentIndex();
    if (index < 0 || size_t(index) >= Connections.size())
        return;
    // With CurrentConnection 2, removing row 1 moves it to 1, while removing row 2 clears it and
    // the number field.
    Connections.erase(Connections.begin() + index);
    // The chosen connection must never name a removed entry.
    if (CurrentConnection == index) {
        CurrentConnection = -1;
        DialNumberEdit->clear();
    } else if (CurrentConnection > index) {
        --CurrentConnection;
    }
    fillSelectionBox();
    PhoneBookChanged = true;
}

void TConnectionPanel::SelectionBoxSelect(int Index)
{
    if (Index < 0 || size_t(Index) >= Connections.size())
        return;
    CurrentConnection = Index;
    DialNumberEdit->setText(QString::fromLatin1(Connections[size_t(Index)].DialNumber));
}

void TConnectionPanel::ModemButtonClick()
{
    // While dialling, the modem is busy with the dial sequence and its parameters are in use.
    if (m_busy)
        return;
    // The panel is handed this dialog's timings before it edits the parameters.
    m_parameters->Timings = Timings;
    m_parameters->EditModemParameters(Modem, ComPort);
    showCaption();
}

void TConnectionPanel::sendShown(const QString& Command, int Retries, QString& Answer)
{
    CommandEdit->setText(Command);
    ResponseEdit->clear();
    // The command and its reply stay on show; with Show Response checked, each exchange is
    // followed by StepPause.
    SendATCommand(ComPort, Command, Retries, Answer, Timings);
    ResponseEdit->setText(Answer);
    if (TestModeCheckBox->isChecked())
        BlockingWait::Pause(Timings.StepPause);
}

void TConnectionPanel::DialButtonClick()
{
    // Needs a chosen, existing entry, a non-empty number and an open port; otherwise the dialog
    // simply stays open.
    if (m_busy || CurrentConnection < 0 || size_t(CurrentConnection) >= Connections.size())
        return;
    const QByteArray number = Connections[size_t(CurrentConnection)].DialNumber;
    if (number.isEmpty() || ComPort == InvalidPortHandle)
        return;
    m_busy = true;
    // Closing the panel while it dials stops the dialling where it waits: the connection is given up.
    const TExchangeWindow under(this);
    ConfigureModemPort(ComPort, Timings);
    const QStringList commands = SplitATSequence(QString::fromLatin1(Modem.DialInSequence));
    bool okSeen = false;
    QString answer;
    // okSeen is updated from the previous command's answer just before the next command goes out.
    // With ATZ, ATE0, ATD, an OK to ATZ is seen before ATE0 is sent, so ATD follows.
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const bool last = i == commands.size() - 1;
        QString command = commands[i];
        int retries = 0;
        if (last) {
            command += QString::fromLatin1(number);
            // The dial command alone gets retries, derived from the modem's connection timeout.
            retries = DialRetries(Modem.ConnectionTimeOut);
        }
        // The dial command goes out only after an earlier command was acknowledged.
        if (last && !okSeen)
            break;
        if (answer == QLatin1String("OK"))
            okSeen = true;
        sendShown(command, retries, answer);
    }
    // Cleared before done, which would otherwise ignore the result.
    m_busy = false;
    // Only a reply starting with CONNECT accepts; any other last answer, including the empty one
    // left when no command went out, ends with ModalAbort.
    if (answer.startsWith(QLatin1String("CONNECT"))) {
        BlockingWait::Pause(Timings.StepPause);
        done(QDialog::Accepted);
    } else {
        done(ModalAbort);
    }
}

void TConnectionPanel::DisconnectModem()
{
    ConfigureModemPort(ComPort, Timings);
    // GuardTime passes before the hang-up sequence; "+++" is sent with 2 retries, every other
    // command with none.
    BlockingWait::Pause(Timings.GuardTime);
    QString answer;
    for (const QString& command : SplitATSequence(QString::fromLatin1(Modem.HangUpSequence)))
        sendShown(command, command == QLatin1String("+++") ? 2 : 0, answer);
}

void TConnectionPanel::done(int r)
{
    // Dialling lets the message loop run; the dialog stays until dialling has ended.
    if (m_busy)
        return;
    // Parameters are written on every close, the phone book only after an add or remove.
    if (PhoneBookChanged)
        SaveConnections(ApplicationDirectory, Connections);
    SaveModemParameters(ApplicationDirectory, Modem);
    QDialog::done(r);
}
