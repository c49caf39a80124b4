/*
 * Picks German or English from a user locale, installs the matching translator and makes the
 * matching formats the default locale. chosenBy and formatsFor only compute results, and the
 * constructor uses both. The constructor installs at most one translator, and its flag tells the
 * destructor which one to remove.
 */
#include "ProgramLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

ProgramLanguage::Language ProgramLanguage::chosenBy(const QLocale& user)
{
    const QStringList languages = user.uiLanguages();
    // With no UI languages the locale's own language decides. Otherwise only the first entry
    // counts, so "de" before "en" gives German.
    const QLocale first = languages.isEmpty() ? user : QLocale(languages.first());
    return first.language() == QLocale::English ? Language::English : Language::German;
}

QLocale ProgramLanguage::formatsFor(Language language, const QLocale& user)
{
    const QLocale::Language wanted = language == Language::English ? QLocale::English : QLocale::German;
    // Keeps the user's regional formats when they speak the chosen language, so en_GB stays en_GB.
    if (user.language() == wanted)
        return user;
    return language == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : QLocale(QLocale::German, QLocale::Germany);
}

ProgramLanguage::ProgramLanguage(const QLocale& user)
    : m_language(chosenBy(user))
{
    if (m_language == Language::English) {
        // A missing translation leaves the German texts, which is still a working program.
        m_programInstalled
            = m_program.load(u":/translations/korvex_en.qm"_s) && QCoreApplication::installTranslator(&m_program);
    } else {
        // Each flag is true only when both the load and the install succeed, so the destructor
        // removes only translators that were installed.
        m_qtInstalled = m_qt.load(u"qtbase_de"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                        && QCoreApplication::installTranslator(&m_qt);
    }
    QLocale::setDefault(formatsFor(m_language, user));
}

ProgramLanguage::~ProgramLanguage()
{
    if (m_programInstalled)
        QCoreApplication::removeTranslator(&m_program);
    if (m_qtInstalled)
        QCoreApplication::removeTranslator(&m_qt);
}

} // namespace korvex
