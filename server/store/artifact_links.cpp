/*
 * Keeps an artifact's metadataJson.memoryItemId in step with a memory item that names the artifact
 * in sourceArtifactId; both helpers do nothing when that id is missing or names a document that is
 * not an artifact of owner.
 */
#include "store/artifact_links.h"

#include "store/workspace.h"

namespace zarnu::server {
namespace {

std::optional<Doc> owned_artifact(Store& store, const std::string& owner, const Json& memory_item) {
  std::string id = text_of(memory_item, "sourceArtifactId");
  if (id.empty()) return std::nullopt;
  auto doc = store.get(id);
  if (!doc || doc->kind != "artifact" || doc->owner != owner) return std::nullopt;
  // Makes metadataJson an object so the callers can set or erase a member in it.
  if (!doc->body["metadataJson"].is_object()) doc->body["metadataJson"] = Json::object();
  return doc;
}

}  // namespace

void link_artifact_memory(Store& store, const std::string& owner, const Json& memory_item) {
  auto doc = owned_artifact(store, owner, memory_item);
  if (!doc) return;
  doc->body["metadataJson"]["memoryItemId"] = memory_item["id"];
  store.update(*doc);
}

void unlink_artifact_memory(Store& store, const std::string& owner, const Json& memory_item) {
  auto doc = owned_artifact(store, owner, memory_item);
  // Cleared only while it still names this memory item, so a link to a newer one survives.
  if (!doc || text_of(doc->body["metadataJson"], "memoryItemId") != text_of(memory_item, "id")) return;
  doc->body["metadataJson"].erase("memoryItemId");
  store.update(*doc);
}

}  // namespace zarnu::server
