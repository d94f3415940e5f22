#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

QString SaveScreenshot(QWidget* window, const QString& name)
{
    if (!window)
        return {};
    if (!window->isVisible())
        window->show();
    // Layouts and pending paints settle on the next turns of the loop.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QString file = QDir(ScreenshotFolder()).filePath(name + QStringLiteral(".png"));
    return window->grab().save(file, "PNG") ? file : QString();
}
