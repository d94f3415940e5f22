#include "Localizer.h"

#include <memory>

namespace {
std::unique_ptr<Localizer>& sharedStorage()
{
    static std::unique_ptr<Localizer> instance;
    return instance;
}
QString key(const QString& domain, const QString& text) { return domain + QChar(0x1f) + text; }
} // namespace

Localizer* Localizer::shared() { return sharedStorage().get(); }

Localizer& Localizer::createShared()
{
    if (!sharedStorage())
        sharedStorage() = std::make_unique<Localizer>();
    return *sharedStorage();
}

void Localizer::destroyShared() { sharedStorage().reset(); }

bool Localizer::load(const QString& path)
{
    // Catalog loading arrives with the catalog format; until then nothing is translated.
    Q_UNUSED(path);
    m_cultures.clear();
    m_tables.clear();
    m_current = 0;
    return false;
}

void Localizer::setCurrentCultureIndex(int index)
{
    if (index >= 0 && index < m_cultures.size())
        m_current = index;
}

QString Localizer::translate(const QString& text, const QString& domain) const
{
    if (m_current < 0 || m_current >= m_tables.size())
        return text;
    const auto& table = m_tables[m_current];
    auto it = table.constFind(key(domain, text));
    if (it != table.constEnd() && !it->isEmpty())
        return *it;
    return text;
}

QString Translate(const QString& text, const QString& domain)
{
    Localizer* l = Localizer::shared();
    return l ? l->translate(text, domain) : text;
}
