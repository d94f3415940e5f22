#include "ApiKeySetup.h"

#include "Exceptions.h"
#include "SpecialFolders.h"
#include "WholeFile.h"
#include "tGRAFIK_Config.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<QString> LastLineOfText(const QByteArray& content)
{
    if (content.isEmpty())
        return std::nullopt;
    qsizetype end = content.size();
    // A line end at the very end closes the last line.
    if (content.endsWith("\r\n"))
        end -= 2;
    else if (content.endsWith('\n') || content.endsWith('\r'))
        end -= 1;
    qsizetype start = end;
    while (start > 0 && content[start - 1] != '\n' && content[start - 1] != '\r')
        --start;
    return QString::fromUtf8(content.mid(start, end - start));
}

namespace {

QString ioErrorText(const QString& what, const QString& path, const QString& reason = QString())
{
    QString text = QStringLiteral("I/O error: %1 %2").arg(what, QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

// Makes Folder when it is missing; an existing file in its place is a failure too.
void ensureFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return;
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw EInOutError(ioErrorText(QStringLiteral("cannot create folder"), folder));
}

} // namespace

TFormApiKeySetup::TFormApiKeySetup(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormApiKeySetup"));
    setWindowTitle(Trans.translate(QStringLiteral("Required: Google Map Api Key")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    Label_ApiKey = new QLabel(Trans.translate(QStringLiteral("You require a Google Maps Api Key to  use this feature")), this);
    Label_ApiKey->setObjectName(QStringLiteral("Label_ApiKey"));
    Label_ApiKey->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label_ApiKey->setWordWrap(true);

    Edit_ApiKey = new QLineEdit(this);
    Edit_ApiKey->setObjectName(QStringLiteral("Edit_ApiKey"));
    // A key is read character by character: a fixed-pitch font, named, so that it does not depend on what
    // the machine's generic "monospace" happens to be.
    QFont keyFont(QStringLiteral("Liberation Mono"));
    keyFont.setStyleHint(QFont::TypeWriter);
    keyFont.setFixedPitch(true);
    Edit_ApiKey->setFont(keyFont);
    // The key is a secret: masked while it is shown.
    Edit_ApiKey->setEchoMode(QLineEdit::Password);

    BT_OK = new QPushButton(Trans.translate(QStringLiteral("OK")), this);
    BT_OK->setObjectName(QStringLiteral("BT_OK"));
    BT_OK->setEnabled(false);
    BT_OK->setDefault(true);
    BT_Cancel = new QPushButton(Trans.translate(QStringLiteral("Cancel")), this);
    BT_Cancel->setObjectName(QStringLiteral("BT_Cancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BT_OK);
    buttons->addWidget(BT_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_ApiKey);
    layout->addWidget(Edit_ApiKey);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(420, 110);

    connect(Edit_ApiKey, &QLineEdit::textChanged, this, &TFormApiKeySetup::Edit_ApiKeyChange);
    connect(BT_OK, &QPushButton::clicked, this, &TFormApiKeySetup::BT_OKClick);
    connect(BT_Cancel, &QPushButton::clicked, this, &TFormApiKeySetup::BT_CancelClick);
}

bool TFormApiKeySetup::SetupGoogleApiKey()
{
    const QString appData = GetEnvironmentVariable(QStringLiteral("APPDATA"));
    // A relative value would put the key below whatever the current folder is: not a known folder.
    if (appData.isEmpty() || !QFileInfo(appData).isAbsolute())
        return false;

    QString folder = QDir::cleanPath(appData + QLatin1Char('/') + StandardBaseDirectory);
    ensureFolder(folder);
    folder += QLatin1Char('/') + StandardConfigDirectory;
    ensureFolder(folder);

    fApiKeyFileName = folder + QStringLiteral("/gapi.key");
    fApiKeyStorage.setFileName(fApiKeyFileName);
    if (fApiKeyStorage.exists()) {
        if (!fApiKeyStorage.open(QIODevice::ReadOnly))
            throw EInOutError(ioErrorText(QStringLiteral("cannot open"), fApiKeyFileName, fApiKeyStorage.errorString()));
        const QByteArray content = fApiKeyStorage.readAll();
        const bool failed = fApiKeyStorage.error() != QFileDevice::NoError;
        const QString reason = fApiKeyStorage.errorString();
        fApiKeyStorage.close();
        if (failed)
            throw EInOutError(ioErrorText(QStringLiteral("cannot read"), fApiKeyFileName, reason));
        if (const std::optional<QString> key = LastLineOfText(content))
            fApiKey = *key;
    }
    return true;
}

bool TFormApiKeySetup::ChangeApiKey()
{
    Edit_ApiKey->setText(fApiKey);
    Edit_ApiKeyChange();
    if (exec() != QDialog::Accepted)
        return false;

    if (fApiKeyFileName.isEmpty())
        throw EInOutError(QStringLiteral("I/O error: no key file bound"));
    // Written whole under a temporary name, made private before the key goes in, then put in place; a
    // key that cannot be written whole (a full disk) leaves the old file as it was.
    TWholeFileWriter file(fApiKeyFileName);
    if (!file.Open())
        throw EInOutError(ioErrorText(QStringLiteral("cannot write"), fApiKeyFileName, file.Reason()));
    if (!file.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EInOutError(ioErrorText(QStringLiteral("cannot protect"), fApiKeyFileName, file.Reason()));
    if (!file.Write(fApiKey.toUtf8()) || !file.Commit())
        throw EInOutError(ioErrorText(QStringLiteral("cannot write"), fApiKeyFileName, file.Reason()));
    return true;
}

void TFormApiKeySetup::Edit_ApiKeyChange()
{
    BT_OK->setEnabled(!Edit_ApiKey->text().trimmed().isEmpty());
}

void TFormApiKeySetup::BT_OKClick()
{
    // Stored as typed: blanks around the key stay.
    fApiKey = Edit_ApiKey->text();
    accept();
}

void TFormApiKeySetup::BT_CancelClick()
{
    reject();
}
