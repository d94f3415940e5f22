/*
 * Returns each shared text by translating its English source through Translate in the shared
 * domain "*", so every call reflects the culture that is current at that moment. Composite texts
 * translate only their words and append untranslated punctuation and file patterns.
 * ComponentTypeDescription maps component type codes onto the single-text functions.
 */
#include "translations.h"

namespace {
// The domain under which the shared texts are looked up; entries filed under another domain are
// not used for these texts.
const QString Shared = QStringLiteral("*");
QString T(const char* text) { return Translate(QString::fromUtf8(text), Shared); }
} // namespace

// Not translated: the empty text is returned as it is, which ComponentTypeDescription also gives
// for codes it does not know.
QString TTL::C_cdUnknown() { return QString(); }
QString TTL::C_cdAIN12() { return T("12 bit configurable analogous inputs"); }
QString TTL::C_cdCNT16() { return T("16 bit counters"); }
QString TTL::C_cdDIN() { return T("Digital status inputs"); }
QString TTL::C_cdDOUT() { return T("Switch outputs"); }
QString TTL::C_cdAIN08() { return T("8 bit analogous inputs"); }
QString TTL::C_cdCMP12() { return T("Voltage comparator input"); }
QString TTL::C_cdSPEC64() { return T("Spectrometer"); }
QString TTL::C_cdVREG() { return T("P-Regulator/analogous output"); }
QString TTL::C_cdDAC12() { return T("Analogous voltage output"); }
QString TTL::C_cdBinary16() { return T("Internal sensors"); }
QString TTL::C_cdSPEC256() { return T("256 channel spectrometer module"); }
QString TTL::C_cdTransmitter() { return T("Transmitter"); }
QString TTL::C_USVolt() { return T("V"); }
QString TTL::C_ULVolt() { return T("Volt"); }
QString TTL::C_TSVolt() { return T("U"); }
QString TTL::C_TLVolt() { return T("potential"); }
QString TTL::C_ULAmp() { return T("milli-Ampere"); }
QString TTL::C_USAmp() { return T("mA"); }
QString TTL::C_TLmp() { return T("electric current"); }
QString TTL::C_TSAmp() { return T("I"); }
QString TTL::C_ULCounts() { return T("counts"); }
QString TTL::C_USCounts() { return T("cts"); }
QString TTL::C_TLCounts() { return T("counter"); }
QString TTL::C_TSCounts() { return T("A"); }
QString TTL::C_ULFreq() { return T("herz"); }
QString TTL::C_USFreq() { return T("Hz"); }
QString TTL::C_TLFreq() { return T("frequency"); }
QString TTL::C_TSFreq() { return T("f"); }
QString TTL::C_ULCount() { return T("counts per second"); }
QString TTL::C_USCount() { return T("cps"); }
QString TTL::C_TLCount() { return T("count rate"); }
QString TTL::C_TSCount() { return T("N"); }
QString TTL::C_Pulse() { return T("Pulse"); }
QString TTL::C_O_Inactive() { return T("not activated"); }
QString TTL::C_O_Dout1() { return T("DOUT1 (OD/OptoMOS)"); }
QString TTL::C_O_Dout2() { return T("DOUT2 (OD/OptoMOS)"); }
QString TTL::C_O_Dout3() { return T("DOUT3 (OD/OptoMOS)"); }
QString TTL::C_O_Dout4() { return T("DOUT4 (OD/OptoMOS)"); }
QString TTL::C_O_Dout5() { return T("DOUT5 (Relais)"); }
QString TTL::C_O_Dout6() { return T("DOUT6 (Relais)"); }
QString TTL::C_O_Dout7() { return T("DOUT7 (Voltage Regulator)"); }
QString TTL::C_Linear() { return T("linear"); }
QString TTL::C_Quadratic() { return T("quadratic"); }
QString TTL::C_Exp() { return T("exponential"); }
QString TTL::C_Log() { return T("logarithmic"); }
QString TTL::C_S_Inactive() { return T("inactive"); }
QString TTL::C_S_StopCycle() { return T("STOP CYCLE"); }
QString TTL::C_LoadMInfo() { return T("Load module information"); }
QString TTL::C_LoadCConf() { return T("Load component configuration"); }
QString TTL::C_LoadCData() { return T("Load data"); }
QString TTL::C_TracksShown() { return T("Tracks as shown in the graphic"); }
QString TTL::C_KMLFileDesc() { return T("GIS compatible KML file"); }
QString TTL::C_AskOverwrite() { return T("File already exists, overwrite?"); }
QString TTL::C_FileSaveAs() { return T("File saved as:"); }

// Codes 1 to 12 each have a text. The cases follow the codes, not the order of the functions
// above, so code 1 is the 8 bit inputs and code 7 the switch outputs. Zero, negative and larger
// codes give the empty text.
QString TTL::ComponentTypeDescription(int ComponentType)
{
    switch (ComponentType) {
    case 1: return C_cdAIN08();
    case 2: return C_cdAIN12();
    case 3: return C_cdDIN();
    case 4: return C_cdCNT16();
    case 5: return C_cdCMP12();
    case 6: return C_cdSPEC64();
    case 7: return C_cdDOUT();
    case 8: return C_cdVREG();
    case 9: return C_cdDAC12();
    case 10: return C_cdBinary16();
    case 11: return C_cdSPEC256();
    case 12: return C_cdTransmitter();
    default: return C_cdUnknown();
    }
}

QString TTL::C_AlarmCondition(const QString& Condition)
{
    // The two words come from different domains: "Alarm if" goes through Translate without a
    // domain and "becomes:" through the shared one, so each needs its entry in its own domain.
    // With Condition "ON" in English, the result is "Alarm if ON becomes:".
    return Translate(QStringLiteral("Alarm if")) + QLatin1Char(' ') + Condition + QLatin1Char(' ') + T("becomes:");
}

// The colon and space stay outside the translation, so a translated "Basic data of" still ends
// with them.
QString TTL::C_DataOf() { return T("Basic data of") + QStringLiteral(": "); }

// The description and the pattern are separated by '|', and the pattern stays untranslated: "GIS
// compatible files (*.kml)|*.kml".
QString TTL::C_KMLFILEFilterDesc() { return T("GIS compatible files") + QStringLiteral(" (*.kml)|*.kml"); }

// Unlike the KML filter, no space comes before the parenthesis; the tests pin this exact text.
QString TTL::C_TextFile() { return T("Text files") + QStringLiteral("(*.txt)|*.txt"); }
