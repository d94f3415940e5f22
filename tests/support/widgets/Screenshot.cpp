#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScrollArea>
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
    // A window whose content scrolls because the screen is smaller than the window would be (ScrollableContent.h;
    // the offscreen screen is 800 by 800) is pictured with its whole content as a larger screen shows it, not the
    // part in view.
    if (const auto* area = window->findChild<QScrollArea*>(QStringLiteral("ContentScrollArea"), Qt::FindDirectChildrenOnly);
        area && area->widget()
        && (area->widget()->width() > area->viewport()->width() || area->widget()->height() > area->viewport()->height())) {
        QWidget* content = area->widget();
        const QSize inView = content->size();
        content->resize(content->sizeHint().expandedTo(inView));
        const bool saved = content->grab().save(file, "PNG");
        content->resize(inView);
        return saved ? file : QString();
    }
    return window->grab().save(file, "PNG") ? file : QString();
}
