#pragma once
// How one track of the diagram is drawn, as the track style dialog edits it: the entries of its lists,
// the sample it paints of a style, and the rules by which a confirmed style is completed before it goes
// into the track and the settings cache. The form itself is TTrackStyleDialog.

#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QPainter;

// The colour box's standard colours in its order, with the names it shows (0x00BBGGRR).
struct TNamedColor {
    int32_t Color;
    const char* Name;
};
const std::array<TNamedColor, 16>& StandardColors();

// "1 pt" to "5 pt"; the entry of a width (entry 0 for a width outside 1 to 5).
QStringList LineWidthTexts();
int LineWidthEntry(int width);
// The styles' texts before translation, index = LineStyle; the entry of a style (0 outside 0 to 3).
QStringList LineStyleTexts();
int LineStyleEntry(int lineStyle);
// Smoothing entries carry 0 to 5: "No Smoothing", then "Smoothing over 2d+1 values". The entry shown for
// a stored range is the first whose value is not below it; -1 (none) above 5.
constexpr int SmoothingEntryCount = 6;
QString SmoothingText(int range);
int SmoothingEntry(int32_t smoothRange);
// The integral entries: "No Integral" (false), "Calculate Integral" (true).
QString IntegralText(bool calculate);

// The sample of a style in a box of width w and height h.
void DrawLineStyleSample(QPainter& canvas, int w, int h, const TTrackStyle& style);

// Completes a style the user confirmed: the scale bounds in order and at least 1 apart, or the track's
// total range when auto-scaled (even when that is empty), the chosen smoothing and integral, and the
// track's current visibility.
void ConfirmTrackStyle(TTrackStyle& style, const TTrack& track, int32_t smoothRange, bool calculateIntegral);
