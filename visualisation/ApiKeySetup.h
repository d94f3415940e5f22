#pragma once
// The map key setup. Before the diagram shows its map it asks this form to prepare the per-user key
// file "gapi.key" and to read the key from it; the key editor rewrites the file. The program carries no
// key of its own, and the map it draws needs none: the key is read and kept here, never sent anywhere.
//
// The key file lives in the per-user configuration folder, <APPDATA>/Tovak/conf, spelt as every unit
// of the suite spells it (APPDATA unset stands for the XDG data folder, see SpecialFolders.h). It holds
// lines of text; its last line is the key. The editor writes the key as the whole content, without a
// line end.
//
// The key is a secret: the file is written readable and writable by its owner only (mode 0600), whole
// or not at all, and the editor shows the key masked.
//
// Failures (a folder that cannot be made, a key file that cannot be read or written) raise EInOutError;
// the operation ends there and the map is not shown.

#include "Localizer.h"

#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The last line of a text (lines end with CR LF, LF or CR; a line end at the very end opens no new
// line); nullopt for a text without any line (an empty one).
std::optional<QString> LastLineOfText(const QByteArray& content);

class TFormApiKeySetup : public QDialog {
    Q_OBJECT
public:
    explicit TFormApiKeySetup(QWidget* parent = nullptr);

    // Makes the key folder, binds the key file's name and reads the key when the file exists. True
    // when the per-user application data folder is known, whether or not a key was found.
    bool SetupGoogleApiKey();
    // Shows the key editor with the current key; on OK stores the typed key and rewrites the key file.
    // True on OK. SetupGoogleApiKey must have bound the file name before.
    bool ChangeApiKey();

    // Handlers
    void Edit_ApiKeyChange();
    void BT_OKClick();
    void BT_CancelClick();

    const QString& ApiKey() const { return fApiKey; }
    const QString& ApiKeyFileName() const { return fApiKeyFileName; }

    QLabel* Label_ApiKey;
    QLineEdit* Edit_ApiKey;
    QPushButton* BT_OK;
    QPushButton* BT_Cancel;
    FormTranslator Trans{QStringLiteral("FormApiKeySetup")};

private:
    QString fApiKey;         // the key read or typed last
    QString fApiKeyFileName; // full name of the key file
    QFile fApiKeyStorage;    // bound to fApiKeyFileName
};
