#pragma once
// Saves what a window looks like, so that anyone can look at every window after a test run: grab() of the
// widget as <build folder>/screenshots/<name>.png. The window is shown (offscreen in CTest) and laid out
// first. Returns the file written, empty when it could not be written. SaveScreenshot comes with the widget
// test support; the folder is also at hand for tests without widgets that save pictures they paint.

#include <QString>

class QWidget;

QString SaveScreenshot(QWidget* window, const QString& name);
// The folder the screenshots go to (created on first use).
QString ScreenshotFolder();
