#include "service/Backend.h"

#include "service/DemoGenerator.h"
#include "store/SqliteStore.h"

namespace korvexd {

void initDemoData(const QString& databasePath, const DemoSize& size)
{
    SqliteStore store(databasePath);
    store.replaceAll([&](StoreWriter& writer) { writeDemoData(writer, size); });
}

} // namespace korvexd
