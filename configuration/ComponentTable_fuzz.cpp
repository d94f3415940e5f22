// The component table and the display names over any configuration a file or a module may hold: no
// count, type or target may make them read outside the 62 records, and every row has a cell under every
// header.
//
// Input: a ".zmtx" file; a short input is repeated up to the file's size, so that it reaches every
// component record.
#include "ComponentTable.h"
#include "ZEMT_ConfigurationFile.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<uint8_t> file(std::max(size, size_t(ConfigurationFileSize)));
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = data[i % size];
    TZEMT_Configuration c;
    if (!DecodeConfigurationFile(TByteSpan(file.data(), file.size()), TConfigurationFileKind::Zmtx, c))
        std::abort();

    const FormTranslator texts(QStringLiteral("ZMT_ManagerWindow"));
    for (int type = 0; type <= 13; ++type) {
        const TComponentTableContents t = ComponentTableContents(c, uint8_t(type), texts);
        if (t.Rows.size() != t.Components.size())
            std::abort();
        for (int i = 0; i < t.Rows.size(); ++i) {
            if (t.Rows[i].size() != t.Headers.size())
                std::abort();
            if (t.Components[i] < 0 || t.Components[i] >= MaxComponents
                || c.ZEMT_Components[size_t(t.Components[i])].ComponentType != type)
                std::abort();
        }
    }
    // The edges of the stored targets: a signed byte, an unsigned one, the 62 records, STOP CYCLE; the
    // tables above have read every target the file holds.
    for (int target : {-128, -2, -1, 0, 61, 62, 126, 127, 128, 255})
        (void)OutputReferenceText(c, target);
    const QMap<int, QString> names = ComponentDisplayNames(c);
    if (!names.isEmpty() && (names.firstKey() < 0 || names.lastKey() >= MaxComponents))
        std::abort();
    (void)ComponentSelectionTypes(c);
    return 0;
}
