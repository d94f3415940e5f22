/*
 * Searches a port list for an exact description; a miss yields an empty ET_NOTHING element.
 */
#include "UTypes.h"

ComPortElement FindComPortElement(const ComPortList& List, const QString& Description)
{
    for (const ComPortElement& e : List)
        if (e.getDescription() == Description)
            return e;
    return ComPortElement(QString(), ET_NOTHING, QString());
}
