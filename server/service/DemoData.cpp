/*
 * Each function opens a SqlStore on the named database with the given password cost inside
 * callStore. It then either replaces the whole content with the generated demo company or sets one
 * user's password, returning what setPassword returns.
 */
#include "service/Backend.h"

#include "service/DemoGenerator.h"
#include "service/StoreCall.h"
#include "store/SqlStore.h"

namespace korvexd {

void initDemoData(const QString& database, const DemoSize& size, const PasswordCost& cost)
{
    callStore([&] {
        SqlStore store(database, cost);
        store.replaceAll([&](StoreWriter& writer) { writeDemoData(writer, size); });
    });
}

bool setUserPassword(const QString& database, const QString& company, const QString& code,
                     const QString& password, const PasswordCost& cost)
{
    return callStore([&] {
        SqlStore store(database, cost);
        return store.setPassword(company, code, password);
    });
}

} // namespace korvexd
