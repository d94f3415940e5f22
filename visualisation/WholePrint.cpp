#include "WholePrint.h"

#include "Application.h"
#include "Exceptions.h"

#include <QFileInfo>
#include <QPrinter>

#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// The printer's document, caught in memory: the printer writes into a pipe (named by the path of its
// writing end), and a thread reads everything that comes out of it until the pipe is closed. A pipe
// holds no file on any disk, so nothing (neither a full disk nor a limit on the size of files) can cut
// the document short on its way.
class TDocumentInMemory {
public:
    TDocumentInMemory() = default;
    TDocumentInMemory(const TDocumentInMemory&) = delete;
    TDocumentInMemory& operator=(const TDocumentInMemory&) = delete;
    ~TDocumentInMemory() { finish(); }

    // False (with the reason) when there is no pipe.
    bool open(QString& Reason)
    {
        if (::pipe2(m_ends, O_CLOEXEC) != 0) {
            Reason = qt_error_string(errno);
            m_ends[0] = m_ends[1] = -1;
            return false;
        }
        m_reader = std::thread([this] {
            char buffer[64 * 1024];
            for (;;) {
                const ssize_t n = ::read(m_ends[0], buffer, sizeof buffer);
                if (n > 0)
                    m_bytes.append(buffer, n);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    break;
            }
        });
        return true;
    }
    // The name under which the printer opens the pipe as its output file.
    QString fileName() const { return QStringLiteral("/proc/self/fd/%1").arg(m_ends[1]); }
    // Once the printer has closed its output: everything it wrote.
    const QByteArray& finish()
    {
        if (m_ends[1] >= 0)
            ::close(m_ends[1]);
        m_ends[1] = -1;
        if (m_reader.joinable())
            m_reader.join();
        if (m_ends[0] >= 0)
            ::close(m_ends[0]);
        m_ends[0] = -1;
        return m_bytes;
    }

private:
    int m_ends[2] = {-1, -1};
    std::thread m_reader;
    QByteArray m_bytes;
};

// Puts the printer's output file back, also when the painting fails.
struct TOutputFileName {
    QPrinter& Printer;
    QString Name;
    ~TOutputFileName() { Printer.setOutputFileName(Name); }
};

} // namespace

TWholeFileResult PrintWhole(QPrinter& Printer, const std::function<void()>& Print)
{
    const QString target = Printer.outputFileName();
    if (Printer.outputFormat() != QPrinter::PdfFormat || target.isEmpty()) {
        Print();
        return {true, QString()};
    }
    TDocumentInMemory document;
    QString reason;
    if (!document.open(reason))
        return {false, reason};
    {
        const TOutputFileName restore{Printer, target};
        Printer.setOutputFileName(document.fileName());
        Print();
    }
    const QByteArray bytes = document.finish();
    if (bytes.isEmpty())
        return {false, QStringLiteral("Nothing was printed")};
    return WriteWholeFile(target, bytes);
}

void PrintWholeOrShowWhy(QPrinter& Printer, const std::function<void()>& Print)
{
    const TWholeFileResult printed = PrintWhole(Printer, Print);
    if (!printed)
        ShowException(EInOutError(QStringLiteral("Cannot create file \"%1\". %2")
                                      .arg(QFileInfo(Printer.outputFileName()).absoluteFilePath(), printed.Reason)));
}
