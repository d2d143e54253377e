// The language model behind the team: its settings, the connection check and the model list.
// No answer ever carries the API key.
#include "http/routes.h"
#include "model/model_settings.h"

namespace zarnu::server {
namespace {

ModelService& models(RequestContext& ctx) {
  if (!ctx.services.model) throw ApiError(503, "MODEL_SETTINGS_UNAVAILABLE", "Model settings are not running");
  return *ctx.services.model;
}

}  // namespace

void register_model_routes(Router& r) {
  r.add("GET", "/workspace/model", Access::Bearer, [](RequestContext& ctx) { return models(ctx).view(ctx.user_id); });
  r.add("PUT", "/workspace/model", Access::Bearer,
        [](RequestContext& ctx) { return models(ctx).save(ctx.user_id, object_body(ctx)); });
  r.add("DELETE", "/workspace/model", Access::Bearer,
        [](RequestContext& ctx) { return models(ctx).reset(ctx.user_id); });
  r.add("POST", "/workspace/model/test", Access::Bearer,
        [](RequestContext& ctx) { return models(ctx).test(ctx.user_id, object_body(ctx)); });
  r.add("GET", "/workspace/model/models", Access::Bearer,
        [](RequestContext& ctx) { return models(ctx).models(ctx.user_id); });
}

}  // namespace zarnu::server
