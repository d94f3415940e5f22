#include "WidgetPromptService.h"

#include "WindowPlacement.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>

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
    // The dialog only chooses the name; the one question before an existing file is replaced is asked
    // here, about the name written, whichever dialog the platform shows: Qt's own, the desktop's (GTK's on
    // a desktop of the GNOME family) or a portal's. A dialog that asked itself would ask about the name
    // as typed: "keep", never about "keep.zmtx", the file written (the desktop's know nothing of a default
    // extension), or "keep." where "keep..zmtx" is written (Qt's own completes only names without a dot).
    // A caller that asks itself (some replace only with a complete copy) asks alone: the user is asked
    // once.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QString chosen = dialog.selectedFiles().value(0);
        const QString written = WithDefaultExtension(chosen, defaultExtension);
        if (replace == ReplaceQuestion::ByCaller || !QFileInfo::exists(written))
            return written;
        QMessageBox box(QMessageBox::Warning, dialog.windowTitle(),
                        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                            .arg(QFileInfo(written).fileName()),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() == QMessageBox::Yes)
            return written;
        // No: back to the dialog, where the name was chosen, with the name as typed.
        dialog.setDirectory(QFileInfo(chosen).absolutePath());
        dialog.selectFile(QFileInfo(chosen).fileName());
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
