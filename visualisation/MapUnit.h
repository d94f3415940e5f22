#pragma once
// The map window: measured values as markers on a map, either the values of the diagram's cursor track
// inside the shown period, placed where the instrument recorded them, or the latest reading of the
// recent readings window. The map control comes from outside (MapView.h): the real one by default,
// a recording one in the tests of the windows that use the map.

#include "MapView.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <QWidget>
#include <memory>

// The marker title of a track value: "<track name>: <mean value, fixed, two decimals><unit>", the
// decimal separator that of the global format settings.
QString TrackValueTitle(const QString& TrackName, double MeanValue, const QString& TrackUnit);

// A position of exactly latitude 0 and longitude 0 is no position.
bool IsNoPosition(double Lattitude, double Longitude);

class TGoogleMapsForm : public QWidget {
    Q_OBJECT
public:
    // With the real map control.
    explicit TGoogleMapsForm(QWidget* parent = nullptr);
    // With the given map control (owned by the form from now on); nullptr makes the real one.
    explicit TGoogleMapsForm(std::unique_ptr<MapView> map, QWidget* parent = nullptr);
    ~TGoogleMapsForm() override;

    // Markers for the values of SelectedTrack whose time lies in StartTime .. EndTime (ends included),
    // then the view spanning the track's first position and the last in-period one. TrackList is the
    // diagram's list the track belongs to; the markers need only the track itself.
    void drawData(PTrack TrackList, const TTrack& SelectedTrack, TDateTime StartTime, TDateTime EndTime);
    // One marker for a single reading, zoomed in on it; none when Value is empty or there is no position.
    void addValue(double Lattitude, double Longitude, const QString& Name, const QString& value);

    // The map control filling the window (owned by the form).
    MapView* map1 = nullptr;

private:
    std::unique_ptr<MapView> m_map;
};
