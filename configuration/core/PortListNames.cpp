/*
 * Builds a port's list name from its number, and finds a name's number by comparing it with each
 * listed name from 1 to 30.
 */
#include "PortListNames.h"

QString PortListEntry(int N)
{
    if (N < FirstListedPort || N > LastListedPort)
        return QString();
    return (N <= 9 ? QStringLiteral("COM") : QStringLiteral("//./COM")) + QString::number(N);
}

int PortListEntryNumber(const QString& Entry)
{
    for (int n = FirstListedPort; n <= LastListedPort; ++n)
        if (Entry == PortListEntry(n))
            return n;
    return 0;
}
