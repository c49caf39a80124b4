#include "service/Backend.h"

#include "service/DemoGenerator.h"
#include "store/SqliteStore.h"

namespace korvexd {

void initDemoData(const QString& databasePath, const DemoSize& size, const PasswordCost& cost)
{
    SqliteStore store(databasePath, cost);
    store.replaceAll([&](StoreWriter& writer) { writeDemoData(writer, size); });
}

bool setUserPassword(const QString& databasePath, const QString& company, const QString& code,
                     const QString& password, const PasswordCost& cost)
{
    SqliteStore store(databasePath, cost);
    return store.setPassword(company, code, password);
}

} // namespace korvexd
