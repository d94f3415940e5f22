#include "TempDataFile.h"

#include "Localizer.h"
#include "Prompt.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Far more programs than ever run on one folder at once; beyond, the read-out has no file to go to.
constexpr int MaxInstances = 100;

} // namespace

QString TempDataFileNameOf(int Instance)
{
    if (Instance <= 1)
        return TempDataFileName;
    return QStringLiteral("ZEMT_TempData_%1.tgb").arg(Instance);
}

QString TTempDataFile::Take(const QString& Folder)
{
    // The same folder by another path is the same folder.
    if (m_held && m_hold.Holds() && QFileInfo(Folder).canonicalFilePath() == QFileInfo(m_folder).canonicalFilePath())
        return m_path;
    m_hold.Release();
    m_held = false;
    m_folder = Folder;
    m_path.clear();
    const QDir folder(Folder);
    for (int n = 1; n <= MaxInstances; ++n) {
        const QString path = folder.absoluteFilePath(TempDataFileNameOf(n));
        switch (m_hold.Take(path)) {
        case THeldFile::TTake::Taken:
            m_held = true;
            m_path = path;
            return m_path;
        case THeldFile::TTake::HeldElsewhere:
            break;
        case THeldFile::TTake::Failed:
            // Nothing to lock here (or nothing can be made here, which the download then reports): the
            // name as a single program has it.
            m_path = path;
            return m_path;
        }
    }
    return m_path;
}

QString ChooseFileBesideReadOuts(const std::function<QString()>& Ask, const TTempDataFile* Own)
{
    for (;;) {
        const QString chosen = Ask();
        if (chosen.isEmpty() || (Own && Own->IsOwnFile(chosen)) || !THeldFile::IsHeld(chosen))
            return chosen;
        Prompts().messageBox(Translate(QStringLiteral("Save file")),
                             Translate(QStringLiteral("The file holds the read-out of a running program and is not "
                                                      "replaced. Please choose another name."))
                                 + QLatin1Char('\n') + chosen,
                             PromptKind::Warning, pbOk);
    }
}
