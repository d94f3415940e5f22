#pragma once
// The one place that turns an instrument or file operation's one-byte result code into what the user
// sees. The English messages are looked up in a fixed table and translated through the localizer; the
// table is kept apart from the message box so it can be checked without a window.

#include "Localizer.h"

#include <QString>

#include <cstdint>
#include <optional>

// Never shown: it exists for its translator, whose domain is the form name.
class TErrorMessageForm {
public:
    static inline const QString Name = QStringLiteral("ErrorMessageForm");
    static inline const QString Caption = QStringLiteral("Error");

    // Text translated by the form's translator.
    QString GetText(const QString& Text) const { return Trans.translate(Text); }

    FormTranslator Trans{Name};
};

// The program-wide instance.
TErrorMessageForm& ErrorMessageForm();

// What ShowErrorMessage would show for ErrorCode: SuccessText unchanged for 0, the translated message
// for a listed code, nothing for a code without a message.
std::optional<QString> ErrorMessageText(uint8_t ErrorCode, const QString& SuccessText);

// Shows the message of ErrorCode (or Text for 0) in the plain message box and waits for the user to
// acknowledge it; shows nothing for a code without a message.
void ShowErrorMessage(uint8_t ErrorCode, const QString& Text);

// Shows the message of ErrorCode for a file that could not be written, with the file's name and the
// reason (the system's words, "No space left on device") on a line of their own.
void ShowFileErrorMessage(uint8_t ErrorCode, const QString& FileName, const QString& Reason);
