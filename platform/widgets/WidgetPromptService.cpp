#include "WidgetPromptService.h"

#include "WindowPlacement.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>

// Qt's platform theme, which decides whether the desktop shows its own file dialog in Qt's place.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

namespace {

// Whether Dialog shows as the desktop's own file dialog (GTK's on a desktop of the GNOME family with Qt's
// GTK theme, a portal's) rather than as Qt's: the desktop's dialog knows nothing of a default suffix,
// asks before it replaces only the name as typed, and Qt learns the name only once it has closed. (A
// desktop dialog that cannot be shown falls back to Qt's own, which is then treated as the desktop's: it
// asks no less.)
bool ShowsTheDesktopsDialog(const QFileDialog& Dialog)
{
    if (QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs) || Dialog.testOption(QFileDialog::DontUseNativeDialog))
        return false;
    const QPlatformTheme* theme = QGuiApplicationPrivate::platformTheme();
    return theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
}

} // namespace

int WidgetPromptService::messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons)
{
    // The box stays above the window it blocks (the modal window that is up, else the active window),
    // not behind it where a click on that window would bury it.
    QMessageBox box(BlockedWindow());
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
    // Messages quote names and values from files, modules and peers: "<b>x</b>" is shown as typed,
    // never guessed to be markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (kind) {
    case PromptKind::Information: box.setIcon(QMessageBox::Information); break;
    case PromptKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptKind::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case PromptKind::Plain: break;
    }
    const std::pair<int, QMessageBox::StandardButton> map[] = {
        {pbOk, QMessageBox::Ok},       {pbCancel, QMessageBox::Cancel}, {pbYes, QMessageBox::Yes},
        {pbNo, QMessageBox::No},       {pbAbort, QMessageBox::Abort},   {pbRetry, QMessageBox::Retry},
        {pbIgnore, QMessageBox::Ignore},
    };
    QMessageBox::StandardButtons std;
    for (auto [ours, theirs] : map)
        if (buttons & ours)
            std |= theirs;
    if (!std)
        std = QMessageBox::Ok;
    box.setStandardButtons(std);
    if ((buttons & pbDefaultNo) && (std & QMessageBox::No))
        box.setDefaultButton(QMessageBox::No);
    int pressed = box.exec();
    for (auto [ours, theirs] : map)
        if (pressed == theirs)
            return ours;
    return pbCancel;
}

bool WidgetPromptService::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    QString text = QInputDialog::getText(BlockedWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

QString WidgetPromptService::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(BlockedWindow(), caption, folder, FilterToQt(filter));
}

QString WidgetPromptService::saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                          const QString& defaultExtension, ReplaceQuestion replace)
{
    // The window the dialog blocks is its parent: the one thing the desktop's own dialog learns of the
    // window it must stay above.
    QWidget* const parent = BlockedWindow();
    QFileDialog dialog(parent, caption, folder, FilterToQt(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = defaultExtension;
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    // Who asks before an existing file is replaced, and about which name. Qt's own dialog completes a name
    // typed without an extension itself, so that its question is about the file that will be written,
    // "keep.zmtx", not "keep". The desktop's dialog would ask about "keep" only (which does not exist) and
    // never about "keep.zmtx": it only chooses the name, and the question about the name written is asked
    // here once it has closed. A caller that asks itself (some replace only with a complete copy) gets a
    // dialog that only chooses the name: the user is asked once, by the caller.
    const bool desktops = ShowsTheDesktopsDialog(dialog);
    const bool dialogAsks = replace == ReplaceQuestion::ByDialog && !desktops;
    if (!dialogAsks)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!desktops)
        dialog.setDefaultSuffix(suffix);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QString chosen = dialog.selectedFiles().value(0);
        const QString written = WithDefaultExtension(chosen, suffix);
        // Qt's own dialog completes only names without any dot: "keep." it leaves as it is, and its question
        // was about that name. The one about the name written, "keep..zmtx", is asked here.
        const bool asked = dialogAsks && written == chosen;
        if (asked || replace == ReplaceQuestion::ByCaller || !QFileInfo::exists(written))
            return written;
        QMessageBox box(QMessageBox::Warning, dialog.windowTitle(),
                        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                            .arg(QFileInfo(written).fileName()),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() == QMessageBox::Yes)
            return written;
        // No: back to the dialog, as after the dialog's own question; the desktop's opens again where the
        // name was chosen, with the name as typed.
        if (desktops) {
            dialog.setDirectory(QFileInfo(chosen).absolutePath());
            dialog.selectFile(QFileInfo(chosen).fileName());
        }
    }
}

QString WidgetPromptService::existingFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(BlockedWindow(), caption, folder);
}

bool WidgetPromptService::printDialog(QPrinter& printer)
{
    QPrintDialog dialog(&printer, BlockedWindow());
    return dialog.exec() == QDialog::Accepted;
}

WidgetPromptService& WidgetPrompts()
{
    static WidgetPromptService service;
    return service;
}
