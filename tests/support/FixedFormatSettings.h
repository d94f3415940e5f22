#pragma once
// Fixes the format record (decimal separator, date and time formats) for as long as it lives: the record's
// own defaults, a point as decimal separator, instead of what the machine's locale would seed. A test
// that checks number or date texts holds one (or sets the fields it needs itself). The record as it was
// comes back afterwards.

#include "Format.h"

class FixedFormatSettings {
public:
    FixedFormatSettings() : m_saved(FormatSettings()) { FormatSettings() = TFormatSettings{}; }
    ~FixedFormatSettings() { FormatSettings() = m_saved; }
    FixedFormatSettings(const FixedFormatSettings&) = delete;
    FixedFormatSettings& operator=(const FixedFormatSettings&) = delete;

private:
    TFormatSettings m_saved;
};
