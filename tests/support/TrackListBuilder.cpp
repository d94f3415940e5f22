/*
 * Tracks and values are kept in deques because emplace_back there leaves earlier elements where
 * they are. This keeps the raw next pointers between tracks and between values valid as the
 * builder grows.
 */
#include "TrackListBuilder.h"

#include <algorithm>

PTrack TrackListBuilder::addTrack(const QString& name, const QString& unit, int32_t lineColor, uint8_t yAxisPosition)
{
    TTrack& track = m_tracks.emplace_back();
    // Both indices equal the track's position in the list; ComponentIndex is cut to 8 bits.
    track.TrackIndex = uint16_t(m_tracks.size() - 1);
    track.ComponentIndex = uint8_t(m_tracks.size() - 1);
    track.Visible = true;
    track.TrackValue = name;
    track.TrackUnit = unit;
    track.Style.Valid = true;
    track.Style.Visible = true;
    track.Style.LineColor = lineColor;
    track.Style.LineWidth = 1;
    track.Style.YAxisPosition = yAxisPosition;
    track.Style.ScaleMinimum = -100;
    track.Style.ScaleMaximum = 100;
    if (m_tracks.size() > 1)
        m_tracks[m_tracks.size() - 2].NextTrackPtr = &track;
    return &track;
}

PTrackValue TrackListBuilder::addValue(PTrack track, TDateTime timeStamp, double mean, double deviation, double minimum,
                                       double maximum)
{
    TTrackValue& value = m_values.emplace_back();
    value.TimeStamp = timeStamp;
    value.Result.MeanValue = mean;
    value.Result.Deviation = deviation;
    value.Result.Minimum = minimum;
    value.Result.Maximum = maximum;
    // The totals follow only the mean, not the minimum or maximum. For example, means 5, 3 and 8
    // give TotalMinimum 3 and TotalMaximum 8.
    if (!track->FirstValuePtr) {
        track->FirstValuePtr = &value;
        track->FirstTimeStamp = timeStamp;
        track->TotalMinimum = track->TotalMaximum = mean;
    } else {
        track->LastValuePtr->NextValue = &value;
        track->TotalMinimum = std::min(track->TotalMinimum, mean);
        track->TotalMaximum = std::max(track->TotalMaximum, mean);
    }
    track->LastValuePtr = &value;
    track->LastTimeStamp = timeStamp;
    return &value;
}
