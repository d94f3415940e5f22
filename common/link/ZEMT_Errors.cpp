/*
 * Turns a one-byte result code into the text the user sees. ErrorMessageText scans the fixed table
 * for the code and returns the success text unchanged for 0. For a listed code it translates the
 * English message, either through the shared error form's translator or through the localizer
 * under the row's domain. ShowErrorMessage and ShowFileErrorMessage both go through
 * ErrorMessageText and open a message box only when it yields a value, so codes without a row show
 * nothing.
 */
#include "ZEMT_Errors.h"

#include "Prompt.h"

namespace {

// Chooses the translator for a row: Form goes through ErrorMessageForm().GetText, Global through
// Translate with the row's domain.
enum class By { Form, Global };

struct ErrorRow {
    uint8_t code;
    const char* message;
    By by;
    // Form rows leave it empty; code 3 uses "*" and code 36 the empty domain, and these are looked
    // up as different domains.
    const char* domain; // for By::Global
};

// Codes missing here (2, 7 to 11, 13, 15, 33 and everything above 36) show nothing; 2, 8, 11 and 15
// are still returned by operations and must pass silently.
constexpr ErrorRow errorRows[] = {
    {1, "No access to COM Port! Selected port available at this PC? No access by another application?", By::Form, ""},
    {3, "No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?", By::Global, "*"},
    {4, "Message frame error!", By::Form, ""},
    {5, "Unexpected response!", By::Form, ""},
    {6, "Unable to open file! Wrong file format!", By::Form, ""},
    {12, "Invalid operation! First start or stop measurement!", By::Form, ""},
    {14, "Modem access failed!", By::Form, ""},
    {16, "Access to invalid cycle index!", By::Form, ""},
    {17, "Unexpected Data Block ID", By::Form, ""},
    {18, "Wrong file format", By::Form, ""},
    {19, "Unable to save file", By::Form, ""},
    {20, "Memory card access failed", By::Form, ""},
    {21, "Access to unassigned cycle", By::Form, ""},
    {22, "Unexpected message type", By::Form, ""},
    {23, "Unknown error", By::Form, ""},
    {24, "No data available", By::Form, ""},
    {25, "No background data available", By::Form, ""},
    {26, "Background data export not supported", By::Form, ""},
    {27, "Access to ZigBee coordinator failed", By::Form, ""},
    {28, "No ZigBee instruments associated", By::Form, ""},
    {29, "ZigBee channel selection failed", By::Form, ""},
    {30, "GPS data not available", By::Form, ""},
    {31, "Modem connection could not be established or cancelled by user", By::Form, ""},
    {32, "TCP/IP connection could not be established or cancelled by user", By::Form, ""},
    {34, "Later version of tGRAFIK required", By::Form, ""},
    {35, "Invalid bus address (range 1..250)", By::Form, ""},
    {36,
     "To show your measurement results on embedded Google Maps, a valid Google API key is required. Read manual "
     "how to get the API key.",
     By::Global, ""},
};

} // namespace

TErrorMessageForm& ErrorMessageForm()
{
    // A function-local static is built once, on the first call, and every later call returns that
    // same object.
    static TErrorMessageForm form;
    return form;
}

std::optional<QString> ErrorMessageText(uint8_t ErrorCode, const QString& SuccessText)
{
    // Code 0 gives back SuccessText as it is, even when it is empty, so the box still opens with
    // that text.
    if (ErrorCode == 0)
        return SuccessText; // callers translate their success texts themselves
    // A linear scan where the first row with the code wins; each code appears at most once.
    for (const ErrorRow& row : errorRows) {
        if (row.code != ErrorCode)
            continue;
        const QString english = QString::fromUtf8(row.message);
        if (row.by == By::Form)
            return ErrorMessageForm().GetText(english);
        return Translate(english, QString::fromUtf8(row.domain));
    }
    // An unlisted code, such as 2 or 200, gives no value, and both Show functions then stay
    // silent.
    return std::nullopt;
}

void ShowErrorMessage(uint8_t ErrorCode, const QString& Text)
{
    if (auto message = ErrorMessageText(ErrorCode, Text))
        ShowMessage(*message);
}

void ShowFileErrorMessage(uint8_t ErrorCode, const QString& FileName, const QString& Reason)
{
    // The empty success text means code 0 still shows a box, starting with an empty line. For code
    // 19 the box reads "Unable to save file", a line break, then "name: reason".
    if (auto message = ErrorMessageText(ErrorCode, QString()))
        ShowMessage(*message + QLatin1Char('\n') + FileName + QStringLiteral(": ") + Reason);
}
