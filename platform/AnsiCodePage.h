#pragma once
// The code page in which the programs' text files (spectrum exports, nuclide libraries, calibration
// spectra) and the names in peak list files are kept: Windows-1252 (Latin-1 with the typographic
// characters, "€", "µ", "²" and "³"), whatever the machine's own locale, so that a file written on one
// machine reads the same on any other.
//
// The five bytes that Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the
// control characters of the same number, so that no byte of a file is lost when it is read; every character
// up to U+00FF is written as the byte of its number, so a text built byte by byte as Latin-1 keeps its
// bytes. Any other character the code page lacks is written as "?".

#include <QByteArray>
#include <QString>

QByteArray ToAnsi(const QString& Text);
QString FromAnsi(const QByteArray& Bytes);
QString FromAnsi(const char* Bytes, qsizetype Count);
