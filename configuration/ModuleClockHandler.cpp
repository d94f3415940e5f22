#include "ModuleClockHandler.h"

#include "DayNumber.h"
#include "ExchangeBusy.h"
#include "Format.h"
#include "Prompt.h"
#include "TZMT_ManagerWindow.h"
#include "ZEMT_Errors.h"
#include "ZEMT_ModuleClock.h"

#include <QDateTime>
#include <QToolButton>

TModuleClockHandler::TModuleClockHandler(TZMT_ManagerWindow& Window)
    : QObject(&Window), m_window(Window)
{
    m_window.PlugIn(m_window.SetTimeButton, [this] { SetModuleClock(); });
}

void TModuleClockHandler::SetModuleClock()
{
    // One exchange from the clock's reading to its setting: nothing starts while another holds the line,
    // and a close of the window cancels both.
    const TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    const TModuleClockQuestion q = ReadModuleClockForQuestion(GetComPort());
    // Cancelled by the close of the window: the program is ending, and asks and shows nothing more.
    if (q.Result == TransferCancelled)
        return;
    if (!q.Identified) {
        ShowErrorMessage(q.Result, QString());
        return;
    }
    if (q.Result == 0) {
        const TDateTime shown = QDateTimeToDayNumber(QDateTime(q.ShownDate, q.ShownTime));
        const QString when = DateToStr(shown) + QLatin1Char(' ') + TimeToStr(shown);
        // The question has always been German and is not translated.
        const QString text = QStringLiteral("Aktuelle Zeit der Geräteuhr: ") + when
                             + QStringLiteral(" Soll die Geräteuhr auf PC Zeit eingestellt werden?");
        if (Prompts().messageBox(when, text, PromptKind::Warning, pbYes | pbNo | pbDefaultNo) != pbYes)
            return;
    }

    const TModuleClockSetting s = SetModuleClockToComputerTime(GetComPort(), q.ByteOrder, QDateTime::currentDateTime());
    if (s.Result == TransferCancelled)
        return;
    QString text = m_window.Translator1.translate(QStringLiteral("Clock set to: "));
    if (s.Result == 0) {
        const TDateTime setTo = QDateTimeToDayNumber(s.SetTo);
        text += DateToStr(setTo) + QLatin1Char(' ') + TimeToStr(setTo);
    }
    // Shown also in quiet mode.
    m_window.ShowOperationResult(s.Result, text, false);
}
