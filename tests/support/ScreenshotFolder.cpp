/*
 * Returns the folder named by the ZEMT_SCREENSHOT_DIR macro, creating it and its parents on every
 * call.
 */
#include "Screenshot.h"

#include <QDir>

QString ScreenshotFolder()
{
    const QString folder = QStringLiteral(ZEMT_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder;
}
