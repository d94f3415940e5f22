#pragma once
// The shared translated texts: names of component types, units, quantities, switch outputs, transfer
// functions, progress steps and file dialog filters. Each passes through the global translate function
// with domain "*" unless noted. The form itself is never shown; it only carries a translator.

#include "Localizer.h"

#include <QString>

class TTL {
public:
    TTL()
        : Trans(QStringLiteral("TL"))
    {
    }
    FormTranslator Trans;

    // Component types
    static QString C_cdUnknown();
    static QString C_cdAIN12();
    static QString C_cdCNT16();
    static QString C_cdDIN();
    static QString C_cdDOUT();
    static QString C_cdAIN08();
    static QString C_cdCMP12();
    static QString C_cdSPEC64();
    static QString C_cdVREG();
    static QString C_cdDAC12();
    static QString C_cdBinary16();
    static QString C_cdSPEC256();
    static QString C_cdTransmitter();
    // The description of a component type code; the empty text for codes without one.
    static QString ComponentTypeDescription(int ComponentType);

    // Voltage
    static QString C_USVolt();
    static QString C_ULVolt();
    static QString C_TSVolt();
    static QString C_TLVolt();
    // Current
    static QString C_ULAmp();
    static QString C_USAmp();
    static QString C_TLmp();
    static QString C_TSAmp();
    // Counts
    static QString C_ULCounts();
    static QString C_USCounts();
    static QString C_TLCounts();
    static QString C_TSCounts();
    // Frequency
    static QString C_ULFreq();
    static QString C_USFreq();
    static QString C_TLFreq();
    static QString C_TSFreq();
    // Count rate
    static QString C_ULCount();
    static QString C_USCount();
    static QString C_TLCount();
    static QString C_TSCount();

    static QString C_Pulse();

    // Switch outputs
    static QString C_O_Inactive();
    static QString C_O_Dout1();
    static QString C_O_Dout2();
    static QString C_O_Dout3();
    static QString C_O_Dout4();
    static QString C_O_Dout5();
    static QString C_O_Dout6();
    static QString C_O_Dout7();

    // Transfer functions (codes 0 to 3)
    static QString C_Linear();
    static QString C_Quadratic();
    static QString C_Exp();
    static QString C_Log();

    // Switching texts
    static QString C_S_Inactive();
    static QString C_S_StopCycle();

    static QString C_AlarmCondition(const QString& Condition);

    // Progress
    static QString C_LoadMInfo();
    static QString C_LoadCConf();
    static QString C_LoadCData();

    // Export and files
    static QString C_TracksShown();
    static QString C_DataOf();
    static QString C_KMLFileDesc();
    static QString C_KMLFILEFilterDesc();
    static QString C_TextFile();
    static QString C_AskOverwrite();
    static QString C_FileSaveAs();
};
