#pragma once
// Forms name their controls as the program's texts and tests refer to them (objectName), right where
// they are made.
#include <QLatin1String>

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
