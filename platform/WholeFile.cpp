#include "WholeFile.h"

#include <QFileInfo>

namespace {

QString reasonOf(const QFileDevice& File, const char* Otherwise)
{
    // The file's own text is the system's reason ("No space left on device"); a failure without one
    // (nothing written, no error set) gets a plain word rather than the toolkit's "Unknown error".
    if (File.error() != QFileDevice::NoError)
        return File.errorString();
    return QString::fromLatin1(Otherwise);
}

} // namespace

TWholeFileWriter::TWholeFileWriter(const QString& FileName)
    : m_file(FileName)
{
}

bool TWholeFileWriter::fail(const QString& Reason)
{
    if (m_reason.isEmpty())
        m_reason = Reason;
    if (m_file.isOpen())
        m_file.cancelWriting();
    return false;
}

bool TWholeFileWriter::Open()
{
    m_reason.clear();
    m_committed = false;
    // A folder, or a name that ends in one, is no file to write (the toolkit would report it only at the
    // rename, after writing everything).
    if (QFileInfo(m_file.fileName()).isDir())
        return fail(QStringLiteral("Is a directory"));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(reasonOf(m_file, "Cannot create the file"));
    return true;
}

bool TWholeFileWriter::SetPermissions(QFileDevice::Permissions Permissions)
{
    if (Failed())
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file is not open"));
    if (!m_file.setPermissions(Permissions))
        return fail(reasonOf(m_file, "The file's permissions could not be set"));
    return true;
}

bool TWholeFileWriter::Write(const char* Data, qint64 Size)
{
    if (Failed())
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file is not open"));
    // Unbuffered, a write the disk can take only in part returns what it took; the rest is tried again,
    // and a disk that takes nothing more says why.
    while (Size > 0) {
        const qint64 n = m_file.write(Data, Size);
        if (n <= 0)
            return fail(reasonOf(m_file, "Nothing more could be written"));
        Data += n;
        Size -= n;
    }
    return true;
}

bool TWholeFileWriter::Commit()
{
    if (Failed())
        return false;
    if (!m_file.isOpen())
        return fail(QStringLiteral("The file is not open"));
    if (!m_file.commit()) {
        m_reason = reasonOf(m_file, "The file could not be put in place");
        return false;
    }
    m_committed = true;
    return true;
}

void TWholeFileWriter::Discard()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // refused after the cancel: removes the new file, leaves the old one
    }
}

TWholeFileResult WriteWholeFile(const QString& FileName, const QByteArray& Data)
{
    TWholeFileWriter writer(FileName);
    if (writer.Open() && writer.Write(Data))
        writer.Commit();
    return writer.Result();
}
