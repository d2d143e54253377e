#pragma once

#include <string>

#include "store/store.h"

namespace zarnu::server {

// An output saved to memory remembers that memory item (metadataJson.memoryItemId), so the
// outputs list can tell it is already in memory; deleting the memory item forgets it again.
// Only artifacts of `owner` are touched. Call inside the transaction that writes the memory item.
void link_artifact_memory(Store& store, const std::string& owner, const Json& memory_item);
void unlink_artifact_memory(Store& store, const std::string& owner, const Json& memory_item);

}  // namespace zarnu::server
