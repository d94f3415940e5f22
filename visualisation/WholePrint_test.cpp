// Printing into a PDF file whole: the file holds the very document the printer makes itself, with the
// print dialog's choices, and a file that cannot be written whole is not written at all.
#include "WholePrint.h"

#include "FullDisk.h"
#include "TestFileWriting.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document without what tells one printing from another: its dates and its identities.
QByteArray withoutDatesAndIds(QByteArray pdf)
{
    QString text = QString::fromLatin1(pdf);
    text.replace(QRegularExpression(QStringLiteral("\\(D:[0-9+\\-Z']*\\)")), QStringLiteral("(D:)"));
    text.replace(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT[0-9:.+\\-Z]*")), QStringLiteral("date"));
    text.replace(QRegularExpression(QStringLiteral("uuid:[0-9a-fA-F\\-]*")), QStringLiteral("uuid:"));
    text.replace(QRegularExpression(QStringLiteral("<[0-9a-fA-F]{32}>")), QStringLiteral("<id>"));
    return text.toLatin1();
}

void setUp(QPrinter& Printer, const QString& FileName, QPrinter::ColorMode Mode)
{
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(FileName);
    Printer.setColorMode(Mode);
    Printer.setPageOrientation(QPageLayout::Landscape);
    Printer.setDocName(QStringLiteral("diagram"));
}

// A page of some tens of kilobytes: a rectangle, a line, and a picture of noise that no compression
// makes small.
void paint(QPrinter& Printer)
{
    QImage noise(120, 120, QImage::Format_RGB32);
    uint32_t state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, state >> 8);
        }
    QPainter painter(&Printer);
    painter.fillRect(QRect(20, 20, 300, 120), QColor(200, 30, 30));
    painter.setPen(QPen(QColor(0, 0, 255), 3));
    painter.drawLine(20, 200, 400, 260);
    painter.drawImage(QPoint(450, 20), noise);
}

} // namespace

TEST(WholePrint, TheFileIsTheDocumentThePrinterMakesWithTheChosenSettings)
{
    QTemporaryDir dir;
    QByteArray documents[2];
    int k = 0;
    for (const QPrinter::ColorMode mode : {QPrinter::Color, QPrinter::GrayScale}) {
        SCOPED_TRACE(mode == QPrinter::Color ? "colour" : "grey");
        const QString direct = dir.filePath(QStringLiteral("direct%1.pdf").arg(k));
        QPrinter printer;
        setUp(printer, direct, mode);
        paint(printer);

        // A name without the ".pdf" suffix, as a user may type it.
        const QString whole = dir.filePath(QStringLiteral("whole%1").arg(k));
        QPrinter wholePrinter;
        setUp(wholePrinter, whole, mode);
        const TWholeFileResult result = PrintWhole(wholePrinter, [&] { paint(wholePrinter); });
        EXPECT_TRUE(result.Written);
        EXPECT_TRUE(result.Reason.isEmpty());
        // The printer is left as the dialog set it up.
        EXPECT_EQ(wholePrinter.outputFileName(), whole);
        EXPECT_EQ(wholePrinter.outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(wholePrinter.colorMode(), mode);

        documents[k] = readAll(whole);
        EXPECT_TRUE(documents[k].startsWith("%PDF"));
        EXPECT_TRUE(documents[k].trimmed().endsWith("%%EOF"));
        EXPECT_EQ(withoutDatesAndIds(documents[k]), withoutDatesAndIds(readAll(direct)));
        ++k;
    }
    // The grey document is not the coloured one: the choice made a difference that the file kept.
    EXPECT_NE(withoutDatesAndIds(documents[0]), withoutDatesAndIds(documents[1]));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("direct0.pdf"), QStringLiteral("direct1.pdf"), QStringLiteral("whole0"),
                           QStringLiteral("whole1")}));
}

TEST(WholePrint, ADocumentTheDiskCannotTakeWholeIsNotWritten)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "a new file");
        TFullDisk disk;
        const QString target = disk.filePath(QStringLiteral("p.pdf"));
        const QByteArray old("%PDF-1.4 an earlier document\n%%EOF\n");
        if (earlier)
            WriteTestFile(target, old);
        QPrinter printer;
        setUp(printer, target, QPrinter::Color);
        disk.LeaveFree(4096);
        const TWholeFileResult result = PrintWhole(printer, [&] { paint(printer); });
        disk.Release();
        EXPECT_FALSE(result.Written);
        EXPECT_EQ(result.Reason, disk.Reason());
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), earlier ? QStringList{QStringLiteral("p.pdf")} : QStringList{});
        EXPECT_EQ(readAll(target), earlier ? old : QByteArray());
        EXPECT_EQ(printer.outputFileName(), target);
    }
}

// A painting that fails half-way leaves nothing behind and the printer as it was.
TEST(WholePrint, APaintingThatFailsLeavesNoFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("p.pdf"));
    QPrinter printer;
    setUp(printer, target, QPrinter::Color);
    EXPECT_THROW(PrintWhole(printer,
                            [&] {
                                QPainter painter(&printer);
                                painter.drawLine(0, 0, 100, 100);
                                throw std::runtime_error("painting failed");
                            }),
                 std::runtime_error);
    EXPECT_EQ(printer.outputFileName(), target);
    EXPECT_FALSE(QFile::exists(target));
}
