/*
 * Builds the search fixture: it connects the three fake dialogs to the search module and scripts
 * the fake server's answers to the two article search commands. The first-page command resets the
 * cursor and ties the search to the connection current at that moment; the next-page command
 * continues from the cursor. Each answer is the next page of articles, joined with the code-255
 * separator.
 */
#include "SearchFixture.h"

namespace korvex::test {

namespace {

const QChar EntrySeparator(0xFF);

} // namespace

SearchFixture::SearchFixture()
{
    su.setDialogs(&articleDialog, &customerDialog, &supplierDialog);
    // Any other class, method or command returns nullopt, so the harness's other handling applies
    // to it.
    h.db.onCall = [this](const QString& className, const QString& method,
                         const QVariantList& args) -> std::optional<QVariant> {
        const QString command = args.value(0).toString();
        if (className != QLatin1String("KX.Windows") || method != QLatin1String("Xecute"))
            return std::nullopt;
        if (command.startsWith(QLatin1String("D GETARF^KXCLSU("))) {
            articleCursor = 0;
            // The number of connections made so far identifies the connection that owns the
            // search.
            searchConnection = h.db.factoriesMade;
        } else if (command != QLatin1String("D GETARN^KXCLSU")) {
            return std::nullopt;
        }
        commands.append(command);
        // A new connection is a new server session: it runs no search.
        if (searchConnection != h.db.factoriesMade)
            return QString();
        // With 10 articles, a page of four and the cursor at 8, this returns the last two and
        // moves the cursor to 10; later next-page calls get empty text.
        const QStringList page = articles.mid(articleCursor, KorvexSu::ArticlePage);
        articleCursor += int(page.size());
        return page.join(EntrySeparator);
    };
}

QStringList SearchFixture::numberedArticles(int count, int first)
{
    QStringList hits;
    for (int i = 1; i <= count; ++i)
        hits.append(QString::number(first + i) + QLatin1String("`Artikel ") + QString::number(i) + QLatin1String("`")
                    + QString::number(10 * (i % 7 + 1)));
    return hits;
}

VirtualListRow SearchFixture::articleRow(int row)
{
    VirtualListRow out;
    art.ARTSULI_GetData(row, out);
    // The row is asked for a second time only when the first request started the page timer.
    if (!pageTimer.enabled)
        return out;
    art.pageTimer_Timer();
    VirtualListRow again;
    art.ARTSULI_GetData(row, again);
    return again;
}

QList<QVariantList> SearchFixture::partnerRows(int count, int first)
{
    QList<QVariantList> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QString::number(first + i), QStringLiteral("KBEZ %1").arg(i), QStringLiteral("M}ller %1").arg(i),
                     QStringLiteral("80331"), QStringLiteral("Hauptstra~e %1").arg(i)});
    return rows;
}

} // namespace korvex::test
