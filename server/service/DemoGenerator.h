#pragma once

#include "service/Backend.h"

namespace korvexd {

class StoreWriter;

// Writes the demo company (company "1", branch "0") into an emptied store. The same
// size always gives the same data: every choice comes from one fixed-seed generator.
void writeDemoData(StoreWriter& writer, const DemoSize& size);

} // namespace korvexd
