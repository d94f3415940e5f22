/*
 * Maps component type codes to translated texts and back through one table of code and text-getter
 * pairs, where each of 1..12 appears once. Both lookups call the getters on every pass, so results
 * follow the current language. A code lookup returns its row's text; a name lookup scans every row
 * and keeps the last match.
 */
#include "TypeCodeTables.h"

#include "translations.h"

namespace {

struct TypeRow {
    uint8_t Code;
    QString (*Text)();
};

// The order in which names are matched; a later match replaces an earlier one.
constexpr TypeRow nameOrder[] = {
    {2, &TTL::C_cdAIN12},   {1, &TTL::C_cdAIN08},   {4, &TTL::C_cdCNT16},     {3, &TTL::C_cdDIN},
    {7, &TTL::C_cdDOUT},    {6, &TTL::C_cdSPEC64},  {11, &TTL::C_cdSPEC256},  {9, &TTL::C_cdDAC12},
    {8, &TTL::C_cdVREG},    {10, &TTL::C_cdBinary16}, {5, &TTL::C_cdCMP12},   {12, &TTL::C_cdTransmitter},
};

} // namespace

QString GetComponentTypeName(uint8_t ComponentType)
{
    for (const TypeRow& row : nameOrder)
        if (row.Code == ComponentType)
            return row.Text();
    return QString();
}

uint8_t GetComponentTypeFromName(const QString& Name)
{
    uint8_t found = 0;
    for (const TypeRow& row : nameOrder)
        if (row.Text() == Name)
            found = row.Code;
    return found;
}

// Checks the range only, not the table; the table holds each code 1..12 once.
bool IsValidComponentType(uint8_t ComponentType) { return ComponentType >= 1 && ComponentType <= 12; }
