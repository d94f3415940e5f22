// The spectrometer dialog's view of arbitrary blocks: the texts its calibration table shows for every
// calculation mode, and what reading those texts back puts into the configuration.
//
// Input: component revision, byte order, language (1 byte each), the 126-byte configuration block, the
// 126-byte extended block. Missing bytes read as 0.
//
// Checks: reading back the untouched texts keeps every finite constant shown as a number, every packed
// peak window bit for bit, and every NaI peak definition; no row reaches past the 16 constants.
#include "Format.h"
#include "SPEC_ConfigurationUnit.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto byte = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
    TComponentInformation component;
    component.ComponentType = ctSPEC64;
    component.ComponentRevision = byte(0);
    for (size_t i = 0; i < component.ComponentConfiguration.size(); ++i)
        component.ComponentConfiguration[i] = byte(3 + i);
    for (size_t i = 0; i < component.ExtComponentConfiguration.size(); ++i)
        component.ExtComponentConfiguration[i] = byte(3 + component.ComponentConfiguration.size() + i);
    FormatSettings().DecimalSeparator = QLatin1Char('.');

    TSpectrometerConfiguration config;
    DecodeSpectrometerConfiguration(component, config, byte(2), byte(1) & 1);

    for (uint8_t mode = 0; mode < 12; ++mode) {
        QStringList values;
        for (int row = 0; row < 17; ++row) {
            const TConstantRow r = ConstantRow(mode, row, config.CalibrationConstants);
            if (r.Tag.isEmpty())
                break;
            for (int constant : ConstantsOfRow(mode, row))
                Check(constant >= 0 && constant < int(config.CalibrationConstants.size()));
            values.append(r.Value);
        }
        TCalibrationConstants read = config.CalibrationConstants;
        ReadConstantRows(mode, values, read);
        for (int row = 0; row < values.size(); ++row) {
            const TConstantRow r = ConstantRow(mode, row, config.CalibrationConstants);
            for (int constant : ConstantsOfRow(mode, row)) {
                const float before = config.CalibrationConstants[size_t(constant)];
                const float after = read[size_t(constant)];
                if (r.Tag == CalibrationRowTag::Float() && std::isfinite(before))
                    Check(after == before);
                if (r.Tag == CalibrationRowTag::Integer() && !std::isnan(before))
                    Check(std::bit_cast<uint32_t>(after) == std::bit_cast<uint32_t>(before));
            }
        }
        // The one constant no row shows keeps its value.
        if (mode == 3)
            Check(std::bit_cast<uint32_t>(read[15]) == std::bit_cast<uint32_t>(config.CalibrationConstants[15]));
    }

    for (const TNaIPeakDef& def : config.NaIPeakDefs.PeakDef) {
        TNaIPeakDef back;
        ReadNaIPeakDefCells(NaIPeakDefCells(def), back);
        Check(back == def);
    }
    return 0;
}
