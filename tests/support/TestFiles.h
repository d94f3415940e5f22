#pragma once
// Reading back what the code under test wrote.

#include <QByteArray>
#include <QString>

// The whole file; empty when it cannot be opened.
QByteArray ReadFileBytes(const QString& Path);
