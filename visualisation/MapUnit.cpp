#include "MapUnit.h"

#include "Format.h"
#include "WebMapView.h"
#include "styleconfig.h"

#include <QVBoxLayout>

QString TrackValueTitle(const QString& TrackName, double MeanValue, const QString& TrackUnit)
{
    QString number = QString::number(MeanValue, 'f', 2);
    number.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return TrackName + QStringLiteral(": ") + number + TrackUnit;
}

bool IsNoPosition(double Lattitude, double Longitude)
{
    return Lattitude == 0 && Longitude == 0;
}

TGoogleMapsForm::TGoogleMapsForm(QWidget* parent)
    : TGoogleMapsForm(nullptr, parent)
{
}

TGoogleMapsForm::TGoogleMapsForm(std::unique_ptr<MapView> map, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_map(map ? std::move(map) : CreateMapView())
{
    setObjectName(QStringLiteral("GoogleMapsForm"));
    setWindowTitle(QStringLiteral("GoogleMapsForm"));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    setFont(font);
    resize(624, 441);

    map1 = m_map.get();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* view = map1->widget()) {
        view->setObjectName(QStringLiteral("map1"));
        layout->addWidget(view);
    }
}

// The map control goes before the window's children: its widget is one of them.
TGoogleMapsForm::~TGoogleMapsForm() = default;

void TGoogleMapsForm::drawData(PTrack TrackList, const TTrack& SelectedTrack, TDateTime StartTime, TDateTime EndTime)
{
    Q_UNUSED(TrackList);
    map1->clearMarkers();
    const TTrackValue* value = SelectedTrack.FirstValuePtr;
    // Without a value there is no first corner: the map stays empty.
    if (!value)
        return;
    const MapCoordinate first{value->GlobalPosition.Lattitude, value->GlobalPosition.Longitude};
    // Without a value in the period the view goes to the first position alone.
    MapCoordinate last = first;
    // Every value of the chain stamped in the period, by the diagram's rule for a value (both passes of
    // the hour a module on summer time stamps twice). The map looks at each value itself, not at the
    // diagram's parts of the track: a part is passed over by the first and last of its stamps, which
    // need not bound the others where the stamps step back.
    for (; value; value = value->NextValue) {
        if (!InShownPeriod(value->TimeStamp, StartTime, EndTime))
            continue;
        const TGlobalPosition& position = value->GlobalPosition;
        last = {position.Lattitude, position.Longitude};
        if (!IsNoPosition(position.Lattitude, position.Longitude))
            map1->addMarker(last, TrackValueTitle(SelectedTrack.TrackValue, value->Result.MeanValue, SelectedTrack.TrackUnit));
    }
    map1->zoomToBounds(first, last);
}

void TGoogleMapsForm::addValue(double Lattitude, double Longitude, const QString& Name, const QString& value)
{
    map1->clearMarkers();
    if (value.isEmpty() || IsNoPosition(Lattitude, Longitude))
        return;
    const MapCoordinate at{Lattitude, Longitude};
    map1->addMarker(at, Name + QStringLiteral(": ") + value);
    map1->zoomToBounds(at, at);
    map1->setZoomLevel(15);
}
