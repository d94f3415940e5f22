#pragma once
// Component type codes and the texts the configuration program shows for them (type list, dialog
// headings, time chart). The texts are the translated ones of the shared text form, read at each call, so
// a change of the language changes what these functions give and accept.

#include <QString>
#include <cstdint>

// The type's text; the empty text for a code outside 1..12.
QString GetComponentTypeName(uint8_t ComponentType);

// The code whose current text equals Name exactly, 0 when none does. Should two texts be equal in some
// language, the code compared last wins; the comparison order is 2, 1, 4, 3, 7, 6, 11, 9, 8, 10, 5, 12.
uint8_t GetComponentTypeFromName(const QString& Name);

// 1..12.
bool IsValidComponentType(uint8_t ComponentType);
