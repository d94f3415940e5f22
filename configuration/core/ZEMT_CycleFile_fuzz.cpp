// The readers of cycle files and cycle archives against arbitrary contents: nothing may crash them; a
// cycle read has a name of at most 16 characters and at most 64 steps and comes back the same when
// written and read again; an archive yields only cycle indexes 0 to 255.
//
// Input: byte 0 chooses the reader (bit 0 clear: ".cyc", set: ".cyl") and the code page (bit 1 set:
// language 2), the rest is the file. A ".cyc" is read as it stands and repeated up to a cycle file's
// size.
#include "ZEMT_CycleFile.h"

#include <cstdlib>
#include <vector>

namespace {

void check(const TZEMT_Cycle& c, uint8_t language)
{
    if (c.CycleInformation.Name.size() > 16 || c.CycleInformation.NumberOfSteps > 64)
        std::abort();
    const QByteArray again = EncodeCycleFile(c, language);
    TZEMT_Cycle back;
    if (again.size() != CycleFileSize
        || !DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(again.constData()), size_t(again.size())),
                            language, back))
        std::abort();
    if (back.CycleInformation.Name != c.CycleInformation.Name
        || back.CycleInformation.NumberOfSteps != c.CycleInformation.NumberOfSteps
        || back.ActualSystemStatus[63].Values != c.ActualSystemStatus[63].Values)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool archive = data[0] & 1;
    const uint8_t language = data[0] & 2 ? 2 : 0;
    const TByteSpan file(data + 1, size - 1);

    if (archive) {
        const TCycleArchiveContents contents =
            DecodeCycleArchive(QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())), language);
        if (contents.Refusals.size() > size_t(MaxCycleArchiveEntries) + 1)
            std::abort();
        for (const auto& [key, cycle] : contents.Cycles) {
            if (key < 0 || key > 255)
                std::abort();
            check(cycle, language);
        }
        return 0;
    }

    TZEMT_Cycle c;
    if (DecodeCycleFile(file, language, c))
        check(c, language);
    if (!file.empty()) {
        std::vector<uint8_t> tiled(CycleFileSize);
        for (size_t i = 0; i < tiled.size(); ++i)
            tiled[i] = file[i % file.size()];
        if (!DecodeCycleFile(tiled, language, c))
            std::abort();
        check(c, language);
    }
    return 0;
}
