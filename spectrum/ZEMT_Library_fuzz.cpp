// Feeds arbitrary bytes to the peak list editor's two readers: as a peak list file (".zpe") and as a
// nuclide library text.
//
// Checks: a decoded peak list has at most 7 valid peaks and names of at most 5 characters, and encoding
// it gives a record that decodes to the same bytes again; a library holds at most 200 entries, each with
// a name of 1 to 5 characters.
#include "ZEMT_Library.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZEMT_Library;
    TZEMTPeakList list;
    if (DecodePeakList(TByteSpan(data, size), list)) {
        Check(size >= size_t(PeakListFileSize));
        Check(list.Size <= MaxPeakListSize);
        for (const TZEMTPeak& p : list.Peak)
            Check(p.Name.size() <= 5);
        const QByteArray once = EncodePeakList(list);
        Check(once.size() == PeakListFileSize);
        TZEMTPeakList again;
        Check(DecodePeakList(TByteSpan(reinterpret_cast<const uint8_t*>(once.constData()), size_t(once.size())), again));
        Check(EncodePeakList(again) == once);
    } else {
        Check(size < size_t(PeakListFileSize));
    }

    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TNuclideList library;
    ReadNuclideLibrary(buffer, library);
    Check(library.Size >= 0 && library.Size <= MaxLibraryEntries);
    for (int i = 0; i < library.Size; ++i) {
        const qsizetype n = library.Peak[size_t(i)].Name.size();
        Check(n >= 1 && n <= 5);
    }
    return 0;
}
