// The chart's handling of a module and a cycle as they come from a module or a file: whatever the
// component count, types, availability bytes, step count, interval and time stamps, the rows stay within
// the control table and name components that take part, a cycle never holds more than 64 steps, the step
// under any time is one of them, x positions stay at the chart, and adding, deleting and cutting steps
// keeps the count within 0..64.
//
// Input: byte 0 the component count; then for each of the 62 components one byte (low nibble the type,
// bit 4 "takes part"); then the step count, the interval (4 bytes little-endian) and up to 64 steps of
// time stamp, mask and first value (4 bytes little-endian each); missing bytes read as 0. Behind the
// steps: hours, minutes and seconds of a step to add and the index of a step to delete, a byte each.
#include "TimeChartUnit.h"
#include "TimeStampDefinitionUnit.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return int32_t(v);
    }
};

bool sorted(const TZEMT_Cycle& c)
{
    for (int s = 1; s < ClampStepCount(c.CycleInformation.NumberOfSteps); ++s)
        if (c.ActualSystemStatus[size_t(s - 1)].TimeStamp >= c.ActualSystemStatus[size_t(s)].TimeStamp)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    TZEMT_Configuration module;
    module.ZEMT_ModuleID.ComponentCount = in.byte();
    for (TComponentInformation& c : module.ZEMT_Components) {
        const uint8_t b = in.byte();
        c.ComponentType = b & 0x0F;
        c.ComponentAvailability = (b & 0x10) ? 0x02 : 0x00;
    }
    const TControlTable table = BuildControlTable(module);
    if (table.RowCount > 124)
        std::abort();
    for (int r = 0; r < table.RowCount; ++r) {
        const int32_t c = table.Rows[size_t(r)];
        if (c != HeaderRow && (c < 0 || c >= MaxComponents || !TakesPartInCycles(module.ZEMT_Components[size_t(c)])))
            std::abort();
        if (c == HeaderRow && (r + 1 >= table.RowCount || table.Rows[size_t(r + 1)] == HeaderRow))
            std::abort(); // a header always stands above a component
    }

    TZEMT_Cycle cycle;
    cycle.CycleInformation.Valid = 1;
    cycle.CycleInformation.NumberOfSteps = in.byte();
    cycle.CycleInformation.CycleInterval = in.word();
    for (TSystemStatus& s : cycle.ActualSystemStatus) {
        s.TimeStamp = in.word();
        s.SwitchMask = uint32_t(in.word());
        s.Values[0] = in.word();
    }
    PrepareChartCycle(cycle, QStringLiteral("New Cycle"));
    const int steps = cycle.CycleInformation.NumberOfSteps;
    if (steps > MaxCycleSteps)
        std::abort();

    TZoom zoom;
    ResetZoom(zoom, cycle.CycleInformation.CycleInterval);
    for (const auto& [w, h, names] : {std::tuple{640, 480, 60}, std::tuple{100, 30, 200}, std::tuple{2000, 1200, 0}}) {
        const TTimeChartGeometry g = TimeChartGeometry(w, h, table.RowCount, names);
        if (g.ComponentSpace < 0 || g.TableHeight < 0)
            std::abort();
        for (int s = 0; s < steps; ++s) {
            const int32_t t = cycle.ActualSystemStatus[size_t(s)].TimeStamp;
            const int x = TimeToX(g, {zoom.LeftBorderTime, zoom.RightBorderTime}, t);
            if (x < g.OffsetX - 2 || x > std::max(g.Width, g.OffsetX) + 2)
                std::abort();
            const int before = StepBefore(cycle, XToTime(g, {zoom.LeftBorderTime, zoom.RightBorderTime}, x));
            if (before < 0 || before >= std::max(steps, 1))
                std::abort();
            ZoomMark(zoom, t);
        }
        for (int y = -1; y < h + 2; y += 7) {
            const int row = RowAt(g, y);
            if (row >= table.RowCount || (row >= 0) != (ChartRegionAt(g, g.OffsetX, y) == TChartRegion::Chart))
                std::abort();
        }
    }

    const bool wasSorted = sorted(cycle);
    TZEMT_Cycle edited = cycle;
    const uint8_t hours = in.byte(), minutes = in.byte(), seconds = in.byte();
    const TAddTimeStampOutcome added = AddTimeStamp(edited, hours, minutes, seconds);
    const int after = edited.CycleInformation.NumberOfSteps;
    if (after > MaxCycleSteps || (added == TAddTimeStampOutcome::Added) != (after == steps + 1))
        std::abort();
    if (added == TAddTimeStampOutcome::Added && wasSorted && !sorted(edited))
        std::abort();
    const int index = int(int8_t(in.byte()));
    const bool deleted = DeleteTimeStamp(edited, index);
    if (edited.CycleInformation.NumberOfSteps != after - (deleted ? 1 : 0))
        std::abort();
    if (TimeStampListSelection(edited, in.word()) >= std::max(1, int(edited.CycleInformation.NumberOfSteps)))
        std::abort();

    const int32_t interval = in.word();
    if (CheckCycleInterval(edited, interval) != TIntervalCheck::Invalid) {
        CutCycleAtInterval(edited, interval);
        if (edited.CycleInformation.NumberOfSteps > after)
            std::abort();
    }
    return 0;
}
