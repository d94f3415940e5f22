#pragma once
// The one global format record (decimal separator, date and time formats) by which numbers and dates are
// shown, written and parsed, and the number and date texts written through it. Seeded from the system
// locale; tests fix it.
//
// The float texts follow the run-time library the programs' files were first written with, so that files
// and reports read the same as before:
//   General   the shortest text of at most Precision significant digits; fixed notation while the number
//             has at most Precision digits before the point and is at least 0.0001 (after rounding),
//             otherwise scientific "1.5E-5" / "1E15" (no "+", at least Digits exponent digits, at most 4).
//   Exponent  "-d.ddddddE+ddd": Precision significant digits, always a signed exponent of at least
//             Digits digits (at most 4).
//   Fixed     "-ddd.dd" with exactly Digits decimals; a number with more than Precision digits before
//             the point is written as General with the same Precision.
// Rounding: the value is first taken to 18 significant digits, then rounded half away from zero to the
// digits shown (0.125 with 2 decimals gives "0.13", 2.5 with none gives "3"). A minus sign is written
// only when a non-zero digit is shown: negative zero and -0.001 with 2 decimals read "0" and "0.00".
// Not-a-number and the infinities read "NAN", "INF" and "-INF" in every format.

#include "DayNumber.h"

#include <QChar>
#include <QString>
#include <optional>

class QLocale;
class QTime;

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy"); // Qt date format pattern
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");    // Qt time format pattern
    // The words for the halves of the day that an AM/PM field of LongTimeFormat shows.
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
};

TFormatSettings& FormatSettings();
// Fills the record from the system locale (done once on first use).
void LoadFormatSettingsFromLocale();
// Fills the record from Locale.
void LoadFormatSettingsFromLocale(const QLocale& Locale);

// The long time format taken from Locale: the hours, minutes and seconds of the locale's long form with
// the separators between them, the unit the locale writes after the last of them ("秒", "초", " s"),
// and its AM/PM marker only where the locale's short time form has one too. The time zone (wherever it
// stands), milliseconds and any other text before the first or after the last of these fields are left
// out: every time of the axes, the pickers and the text export goes through this format, and a zone
// name behind each time breaks the spreadsheets that read the export.
QString LongTimeFormatOf(const QLocale& Locale);
// The same from the two Qt time format patterns (LongForm, ShortForm); "HH:mm:ss" when LongForm lacks
// hours, minutes or seconds.
QString LongTimeFormatOf(const QString& LongForm, const QString& ShortForm);

// A text that came from a file, a module or a peer, as a message quotes it: the text itself when it
// has at most 40 characters, else its first 40 and "…". A message that quotes a whole damaged line of
// a megabyte takes long to show and says no more.
QString QuotedExcerpt(const QString& Text);

enum class TFloatFormat { General, Exponent, Fixed };

// Precision is taken between 1 and 18; Digits between 0 and 18 for Fixed, 0 and 4 for the exponent.
QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
// General with 15 significant digits: the plain text of a number.
QString FloatToStr(double Value);

// Texts of a date-time in the short date and long time formats; DateTimeToStr leaves the time out when
// it is exactly midnight.
QString DateToStr(TDateTime Value);
QString TimeToStr(TDateTime Value);
QString DateTimeToStr(TDateTime Value);
// A time of day in the long time format, its AM/PM field written with the record's TimeAMString and
// TimePMString: "AP" and "A" in capitals, "ap" and "a" in small letters, "Ap" and "aP" as the words
// stand. So every time text reads as the time pickers of the windows show it in the same locale,
// not with the English "AM" and "PM" that a Qt time format alone writes.
QString TimeOfDayToStr(const QTime& Time);

// A decimal number in the format record's decimal separator: optional blanks, an optional sign, digits
// with at most one separator, an optional exponent ("E" or "e", optional sign, digits), optional blanks.
// False (Value untouched) for anything else, and for a number beyond the range of a double.
bool TryStrToFloat(const QString& Text, double& Value);

// A decimal as a user types it: sign, whole digits, "." or "," as separator whatever the format record
// says, fraction digits, an exponent letter, its sign and digits; every part optional, so that each text
// on the way to a number ("", "-", "0,", "1e") is one. The number fields' check compiles the same text
// (NumericPatterns.h), so that what it lets through and what DecimalNumber reads are one set of texts.
inline constexpr char TypedDecimalPatternText[] =
    "^(?<sign>[+-]?)(?<major>[0-9]*)[.,]?(?<minor>[0-9]*)[eE]?(?<expsign>[+-]?)(?<expmajor>[0-9]*)$";

// The number a form reads from a decimal field or grid cell when it takes the text over: exactly the
// texts of TypedDecimalPatternText, "." and "," alike whatever the format record says, so that a number
// typed with the other separator is never read as something else, and a text a field's check let
// through is read as it stands. An exponent begun but not finished counts
// as none ("2e" and "2e-" are 2), as in the check's value. The number is the double nearest to the text
// as written ("2.5" is 2.5, and rounds to 2), not the check's value with its single-precision powers of
// ten (DecimalValue.h of the configuration program). Blanks around the text are passed over (a grid cell
// that no check watches may hold them).
//
// Nothing for a text without a digit before the exponent (the empty text, a lone sign, separator or
// exponent letter): the caller's fallback for a field left without a number applies. Nothing either for
// a text the pattern refuses or a number beyond the range of a double; one too small for a double is 0.
std::optional<double> DecimalNumber(const QString& Text);

// Whether Text, a text DecimalNumber reads, writes its digits grouped by the format record's thousands
// separator: that separator (where it is not the decimal one) between digits and exactly three digits
// after it, as in "1,000" or "-10,000e2" where the record writes 1,000.5. DecimalNumber takes either
// separator for the decimal one and would read 1; whoever takes a typed number refuses such a text
// instead. "1,5", "1,50" and "1,0005" are decimals under any record.
bool GroupedDecimalText(const QString& Text);
