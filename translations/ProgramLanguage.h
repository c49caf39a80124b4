#pragma once

#include <QLocale>
#include <QTranslator>

namespace korvex {

// The language of the program's texts. They are written in German, which is the default;
// English comes from the translation built into the program. The user's locale chooses:
// the first language of the user interface (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as Qt
// reads them) being English gives English, anything else German. Dates and numbers then
// follow the chosen language: in the user's own formats where the locale speaks it
// (en_GB, de_AT), else in the language's usual ones (de_DE for a French locale).
//
//     QApplication app(argc, argv);
//     ProgramLanguage language;   // before the first window is made
//
// Qt's own texts (message box buttons, the file and print dialogs) follow as well: German
// from Qt's translation (qt6-translations-l10n), English as Qt has them.
class ProgramLanguage final {
public:
    enum class Language { German, English };

    static Language chosenBy(const QLocale& user);
    // The locale whose formats the program uses for `language`.
    static QLocale formatsFor(Language language, const QLocale& user);

    // Installs the translations for the user's locale into the running application and
    // makes the language's formats the default locale; removes the translations again
    // when destroyed.
    explicit ProgramLanguage(const QLocale& user = QLocale::system());
    ~ProgramLanguage();
    Q_DISABLE_COPY_MOVE(ProgramLanguage)

    Language language() const { return m_language; }

private:
    Language m_language;
    QTranslator m_program;
    QTranslator m_qt;
    bool m_programInstalled = false;
    bool m_qtInstalled = false;
};

} // namespace korvex
