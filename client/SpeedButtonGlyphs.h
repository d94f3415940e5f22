#pragma once
// Glyphs of the 40-by-40 speed buttons of the main windows: the style's standard icons where one fits,
// and a few drawn here where the style has none (a clock, a meter for readings, a memory card).

#include <QIcon>
#include <QStyle>

class QWidget;

// The style's own icon, as the widget's style draws it.
QIcon StyleGlyph(const QWidget* Widget, QStyle::StandardPixmap Pixmap);
// A clock face: setting a clock.
QIcon ClockGlyph();
// A meter with its needle: current readings.
QIcon MeterGlyph();
// A memory card; with Cross, crossed out in red (clearing it); otherwise with a circular arrow
// (resetting it).
QIcon MemoryCardGlyph(bool Cross);
// A gear wheel: settings.
QIcon GearGlyph();
