/*
 * Builds the text that describes a device from its family, type, serial number and software
 * version. modelPart looks the family and type up in fixed tables and returns the model name,
 * usually followed by a translated serial label. GetDeviceDescription then appends the serial
 * number and software version, except where the family or type rules them out.
 */
#include "Tovak_DeviceIdentification.h"

#include "Localizer.h"

namespace {
QString T(const char* text) { return Translate(QString::fromUtf8(text), QStringLiteral("*")); }
// Gives ", SN:" before translation; the serial number that GetDeviceDescription appends follows
// it.
QString snLabel() { return QStringLiteral(", ") + T("SN") + QLatin1Char(':'); }

// Families outside 1 to 5 get an empty string, as do types not listed for families 1, 2 and 4.
// Families 3 and 5 ignore the type.
QString modelPart(uint8_t family, uint8_t type)
{
    struct Row {
        uint8_t type;
        const char* model;
    };
    static const Row family1[] = {{1, "BRAXvel"},
                                  {2, "BRAXvel-PRO"},
                                  {3, "ElPARN"},
                                  {4, "GWL5204"},
                                  {5, "Analogous Radon Sensor"},
                                  {6, "Analogous Progeny Sensor"}};
    static const Row family2[] = {{1, "Orvel-Vexil (1)"}, {2, "Orvel-Vexil"},         {3, "Orvel-Vexil Plus"},
                                  {4, "GWL5204-2"},       {5, "Orvel-Vexil PMT"},     {6, "Ismera-Vexil"},
                                  {7, "Orvel-Vexil Home"}, {8, "Orvel-Vexil Home P"}};
    // These carry their label untranslated.
    static const Row family2Fixed[] = {{9, "Orvel-Vexil Home CO2, SN:"},
                                       {11, "Orvel-Vexil Pro, SN:"},
                                       {12, "Orvel-Vexil Pro P, SN:"},
                                       {13, "Orvel-Vexil Pro CO2, SN:"},
                                       {14, "Brisk Gas Tracer, SN:"}};
    switch (family) {
    case 1:
        for (const Row& r : family1)
            if (r.type == type)
                return T(r.model) + snLabel();
        break;
    case 2:
        for (const Row& r : family2)
            if (r.type == type)
                return T(r.model) + snLabel();
        // These rows already end in ", SN:", so they are returned as they stand. Type 10 matches
        // no row and gives an empty string.
        for (const Row& r : family2Fixed)
            if (r.type == type)
                return QString::fromLatin1(r.model);
        break;
    case 3:
        return T("MODEM, controlled by AT command set");
    case 4:
        if (type == 200)
            return T("Loom Beacons ZigBee coordinator") + snLabel();
        if (type == 201)
            return T("RS485 Bus adapter");
        break;
    case 5:
        return T("ZEMT based instrument") + snLabel();
    }
    return QString();
}
} // namespace

QString GetDeviceDescription(uint8_t Family, uint8_t Type, uint16_t SerialNumber, uint8_t SoftwareVersion)
{
    QString text = modelPart(Family, Type);
    // Family 3 and type 201 of any family get no serial or version. Pairs the tables lack still
    // get them: for example, family 1, type 9, serial 42 and version 3 give "42, SW:3".
    if (Family != 3 && Type != 201)
        text += QString::number(SerialNumber) + QStringLiteral(", ") + Translate(QStringLiteral("SW"))
            + QLatin1Char(':') + QString::number(SoftwareVersion);
    return text;
}
