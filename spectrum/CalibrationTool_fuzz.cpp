// Feeds arbitrary bytes to the calibration tool's readers: as a spectrum text file of any of its three
// kinds, as its nuclide library, and line by line to the column search and the data row parser.
//
// Checks: a spectrum is taken only with 1 to 4097 channels and a known kind, a refused file leaves the
// spectrum untouched and says why; a library holds at most 200 entries with names of 1 to 5 characters;
// the column found lies within the first 30 columns.
#include "CalibrationTool.h"

#include "AnsiCodePage.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace CalibrationToolMath;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    auto spectrum = std::make_unique<TCalSpectrum>();
    spectrum->Size = -7;
    spectrum->Channels.fill(-7);
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        uint8_t kind = 0;
        TSpectrumReadFailure failure;
        if (ReadSpectrumText(buffer, kind, *spectrum, &failure)) {
            Check(kind <= SpectrumFileBeltrix);
            Check(spectrum->Size >= 1 && spectrum->Size <= MaxCalChannels);
            Check(failure.Error == TSpectrumReadError::None);
        } else {
            Check(failure.Error != TSpectrumReadError::None);
            Check(spectrum->Size == -7 && spectrum->Channels[0] == -7 && spectrum->Channels[4096] == -7);
            Check(!SpectrumReadFailureText(failure, QStringLiteral("f")).isEmpty());
        }
    }
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        auto library = std::make_unique<TNuclideList>();
        ReadCalibrationLibrary(buffer, *library);
        Check(library->Size >= 0 && library->Size <= MaxCalibrationLibraryEntries);
        for (int i = 0; i < library->Size; ++i) {
            const qsizetype n = library->List[size_t(i)].Name.size();
            Check(n >= 1 && n <= 5);
        }
    }
    const QString line = FromAnsi(bytes.left(1 << 16));
    const int column = FindSpectrumColumn(line);
    Check(column == -1 || (column >= 2 && column <= 30));
    ParseSpectrumDataLine(line, column < 0 ? 1 + int(size % 32) : column, *spectrum);
    Check(spectrum->Size >= 0 && spectrum->Size <= MaxCalChannels);
    return 0;
}
