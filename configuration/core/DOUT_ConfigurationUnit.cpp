/*
 * Turns a switch output's configuration block into its typed form and back: one raw reset-status
 * byte, then three texts in the module code page. Encoding writes the same four fields at their
 * SwitchOutputBlock positions. The fields do not overlap (1 + 17 = 18, 18 + 17 = 35, 35 + 17 =
 * 52), so the order of the writes does not matter.
 */
#include "DOUT_ConfigurationUnit.h"

void DecodeSwitchOutputConfiguration(const TComponentInformation& Component, TSwitchOutputConfiguration& Config,
                                     uint8_t Language)
{
    using namespace SwitchOutputBlock;
    const TByteSpan b(Component.ComponentConfiguration);
    Config.ResetStatus = b[ResetStatus];
    Config.OutputName = BytesToText(Language, b, OutputName, TextSize);
    Config.ActiveText = BytesToText(Language, b, ActiveText, TextSize);
    Config.InactiveText = BytesToText(Language, b, InactiveText, TextSize);
}

void EncodeSwitchOutputConfiguration(const TSwitchOutputConfiguration& Config, TComponentInformation& Component,
                                     uint8_t Language)
{
    using namespace SwitchOutputBlock;
    const TMutableByteSpan b(Component.ComponentConfiguration);
    b[ResetStatus] = Config.ResetStatus;
    TextToBytes(Config.OutputName, Language, b, OutputName, OutputName + TextSize);
    TextToBytes(Config.ActiveText, Language, b, ActiveText, ActiveText + TextSize);
    TextToBytes(Config.InactiveText, Language, b, InactiveText, InactiveText + TextSize);
}
