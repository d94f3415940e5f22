#pragma once
// Track lists built by hand for the tests of the diagram and its dialogs: tracks with value chains as the
// data file reader leaves them (first and last time stamp, totals, the chain linked in order), owned by
// the builder, so a test never releases a chain itself.

#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <deque>

class TrackListBuilder {
public:
    // A visible track with a visible, valid style of width 1, line style 0, scale -100 to 100, appended to
    // the list.
    PTrack addTrack(const QString& name, const QString& unit, int32_t lineColor, uint8_t yAxisPosition = 0);
    // A value appended to the track's chain; the track's time stamps and totals follow.
    PTrackValue addValue(PTrack track, TDateTime timeStamp, double mean, double deviation = 0, double minimum = 0,
                         double maximum = 0);
    PTrack root() const { return m_tracks.empty() ? nullptr : const_cast<PTrack>(&m_tracks.front()); }

private:
    std::deque<TTrack> m_tracks;
    std::deque<TTrackValue> m_values;
};
