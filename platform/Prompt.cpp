#include "Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

class WidgetPromptService : public PromptService {
public:
    int messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons) override
    {
        QMessageBox box;
        box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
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

    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        QString text = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    }

    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(nullptr, caption, folder, FilterToQt(filter));
    }

    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(nullptr, caption, folder, FilterToQt(filter));
    }

    QString existingFolder(const QString& caption, const QString& folder) override
    {
        return QFileDialog::getExistingDirectory(nullptr, caption, folder);
    }
};

WidgetPromptService& widgetService()
{
    static WidgetPromptService service;
    return service;
}

PromptService* installed = nullptr;

} // namespace

PromptService& Prompts() { return installed ? *installed : widgetService(); }

void SetPromptService(PromptService* service) { installed = service; }

void ShowMessage(const QString& text) { Prompts().messageBox(QString(), text, PromptKind::Plain, pbOk); }

QString FilterToQt(const QString& filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}
