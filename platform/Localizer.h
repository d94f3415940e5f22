#pragma once
// Stands in for the localisation package: one shared localizer that holds a translation catalog with its
// list of cultures and the current culture, a global translate function, and a translator per form.
// With no catalog loaded every text stays as written (English).

#include <QHash>
#include <QString>
#include <QStringList>

class Localizer {
public:
    // The shared localizer, or nullptr when none has been created.
    static Localizer* shared();
    static Localizer& createShared();
    static void destroyShared();

    // Loads a catalog file (format documented in Localizer.cpp). False when it cannot be read; the
    // localizer then holds no translations.
    bool load(const QString& path);

    QStringList cultures() const { return m_cultures; }
    int currentCultureIndex() const { return m_current; }
    void setCurrentCultureIndex(int index);

    // Text in the current culture: looked up under Domain (a form name, "*" for the shared texts, or
    // empty); the text itself when there is no translation.
    QString translate(const QString& text, const QString& domain) const;

private:
    QStringList m_cultures;
    int m_current = 0;
    // (domain + '\x1f' + text) -> translations in culture order; shorter than the culture list when the
    // catalog gives no text for the last cultures
    QHash<QString, QStringList> m_entries;
};

// The global translate function: the text unchanged when no localizer exists.
QString Translate(const QString& text, const QString& domain = QString());

// A form's translator: translates the texts owned by one form (its domain is the form name).
class FormTranslator {
public:
    explicit FormTranslator(const QString& formName)
        : m_domain(formName)
    {
    }
    QString translate(const QString& text) const { return Translate(text, m_domain); }
    const QString& domain() const { return m_domain; }

private:
    QString m_domain;
};
