// The program's language as the user's locale chooses it, the formats of dates and numbers
// that follow it, and the translations it installs (the program's own, built in, and Qt's).
#include "ProgramLanguage.h"

#include <QCoreApplication>
#include <QDate>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvex::ProgramLanguage;
using Language = ProgramLanguage::Language;

namespace {

// Looks the title up in the "korvex::FMPassWindow" context, so the result shows whether the
// English translation is installed.
QString signInTitle()
{
    return QCoreApplication::translate("korvex::FMPassWindow", "KORVEX Benutzeranmeldung");
}

} // namespace

class TestProgramLanguage final : public QObject {
    Q_OBJECT

private slots:
    void localeChoosesTheLanguage_data();
    void localeChoosesTheLanguage();
    void englishTranslatesAndFormatsTheEnglishWay();
    void germanKeepsTheTextsAndTranslatesQt();
    void translationsGoWithTheLanguage();
};

// Each row gives a user locale, the language it should choose, and the name of the locale whose
// formats should follow.
void TestProgramLanguage::localeChoosesTheLanguage_data()
{
    QTest::addColumn<QLocale>("user");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("formats");

    QTest::newRow("en_US") << QLocale(u"en_US"_s) << Language::English << u"en_US"_s;
    QTest::newRow("en_GB keeps its own formats") << QLocale(u"en_GB"_s) << Language::English << u"en_GB"_s;
    QTest::newRow("de_DE") << QLocale(u"de_DE"_s) << Language::German << u"de_DE"_s;
    QTest::newRow("de_AT keeps its own formats") << QLocale(u"de_AT"_s) << Language::German << u"de_AT"_s;
    // French is not English, so German is chosen. The locale does not speak German, so the formats
    // fall back to de_DE.
    QTest::newRow("fr_FR: German, German formats") << QLocale(u"fr_FR"_s) << Language::German << u"de_DE"_s;
    // The test expects the C locale to choose German with de_DE formats.
    QTest::newRow("C: German") << QLocale::c() << Language::German << u"de_DE"_s;
}

void TestProgramLanguage::localeChoosesTheLanguage()
{
    QFETCH(QLocale, user);
    QFETCH(Language, language);
    QFETCH(QString, formats);
    QCOMPARE(ProgramLanguage::chosenBy(user), language);
    QCOMPARE(ProgramLanguage::formatsFor(language, user).name(), formats);
}

void TestProgramLanguage::englishTranslatesAndFormatsTheEnglishWay()
{
    // Constructing the object installs the translator and sets the default locale, so the plain
    // QLocale() below formats as en_US.
    const ProgramLanguage language(QLocale(u"en_US"_s));
    QCOMPARE(language.language(), Language::English);
    QCOMPARE(signInTitle(), u"KORVEX Sign-in"_s);
    // en_US groups thousands with ',' and puts the month first in the short date, so 14 December
    // 2026 becomes "12/14/26".
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), u"1,234.5"_s);
    QCOMPARE(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), u"12/14/26"_s);
}

void TestProgramLanguage::germanKeepsTheTextsAndTranslatesQt()
{
    const ProgramLanguage language(QLocale(u"de_DE"_s));
    QCOMPARE(language.language(), Language::German);
    // German uses the source texts unchanged, so the untranslated title comes back.
    QCOMPARE(signInTitle(), u"KORVEX Benutzeranmeldung"_s);
    // Qt's own texts (here a message box's button) from Qt's German translation.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), u"&Ja"_s);
    // de_DE swaps the separators and orders the date as day, month, year.
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), u"1.234,5"_s);
    QCOMPARE(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), u"14.12.26"_s);
}

// Each scope's destructor removes the translator its constructor installed, so the texts change
// back once the object is gone.
void TestProgramLanguage::translationsGoWithTheLanguage()
{
    {
        const ProgramLanguage language(QLocale(u"en_US"_s));
        QCOMPARE(signInTitle(), u"KORVEX Sign-in"_s);
    }
    // The English object is destroyed, so the German source text returns.
    QCOMPARE(signInTitle(), u"KORVEX Benutzeranmeldung"_s);
    {
        const ProgramLanguage language(QLocale(u"de_DE"_s));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), u"&Ja"_s);
    }
    // Qt's German translator is removed as well, so the button shows Qt's English text.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), u"&Yes"_s);
}

// Runs the tests under a QCoreApplication without a GUI, and the translators are installed into
// that application.
QTEST_GUILESS_MAIN(TestProgramLanguage)
#include "tst_programlanguage.moc"
