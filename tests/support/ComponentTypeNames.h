#pragma once
// The English names of the component type codes, written out by hand: the twelve types, and no name for
// the codes around them. The tests of the texts and of the type code tables check the same names.

#include <utility>

inline constexpr std::pair<int, const char*> ComponentTypeNameCases[] = {
    {0, ""},
    {1, "8 bit analogous inputs"},
    {2, "12 bit configurable analogous inputs"},
    {3, "Digital status inputs"},
    {4, "16 bit counters"},
    {5, "Voltage comparator input"},
    {6, "Spectrometer"},
    {7, "Switch outputs"},
    {8, "P-Regulator/analogous output"},
    {9, "Analogous voltage output"},
    {10, "Internal sensors"},
    {11, "256 channel spectrometer module"},
    {12, "Transmitter"},
    {13, ""},
};
