/*
 * Compiles the integer pattern and the decimal pattern from Format.h once, into file-scope
 * objects, and hands out references to them, so every check shares the same compiled expressions.
 */
#include "NumericPatterns.h"

#include "Format.h"

namespace {

QRegularExpression compile(const char* pattern)
{
    QRegularExpression re(QString::fromLatin1(pattern));
    // Compiling the pattern here means the first match does not have to.
    re.optimize();
    return re;
}

// Compiled when the program starts, before any dialog exists.
const QRegularExpression integerPattern = compile("^(?<sign>[+-]?)(?<major>[0-9]*)$");
const QRegularExpression decimalPattern = compile(TypedDecimalPatternText);

} // namespace

const QRegularExpression& IntegerPattern() { return integerPattern; }
const QRegularExpression& DecimalPattern() { return decimalPattern; }
