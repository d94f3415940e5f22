#pragma once
// The choice of a port in a main window's port list, as the user makes it.

#include <QComboBox>
#include <QString>

// Drops the list down and up again (the window rebuilds it then, from the ports that can be opened
// now) and selects Entry. False when the list does not hold it.
inline bool ChoosePort(QComboBox* Ports, const QString& Entry)
{
    Ports->showPopup();
    Ports->hidePopup();
    const int i = Ports->findText(Entry);
    Ports->setCurrentIndex(i);
    return i >= 0;
}
