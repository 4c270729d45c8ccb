// The two ways the screen changes what fills it.
#pragma once

#include "content/content_store.h"

namespace tarn::program {

// The curtain: uncovers the page in area 1 from the top while the old screen slides down. Moves
// no bytes; drives the line compare. Leaves the line compare at 399.
void WipeIn();
// The random dissolve: copies every cell of `source` (a CellImage) into area 0 in DissolveOrder.
void DissolveIn(content::ByteView source);

}  // namespace tarn::program
