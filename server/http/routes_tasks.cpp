/*
 * Serves the task, artifact and action-approval endpoints: each handler reads path parameters and
 * query values from a RequestContext and returns Json, which the dispatcher wraps in its envelope.
 * Several handlers first call the workspace's require with the caller's user id, so an id that is
 * missing or not the caller's ends in the error it throws. An upload's file name is unescaped and
 * then sanitized, and metadata is built from its type and text before the artifact is stored. A
 * download sets ctx.raw and writes the bytes itself, bypassing the envelope.
 */
#include <algorithm>

#include "common/clock.h"
#include "common/text.h"
#include "http/routes.h"

namespace zarnu::server {
namespace {

Json create_task(RequestContext& ctx) {
  Json body = object_body(ctx);
  // Set before the call, but dispatch only reads ctx.status after the handler returns, so if
  // create_task throws, the error status is what the client sees.
  ctx.status = 201;
  return public_view(ctx.ws().create_task(ctx.user_id, body, ""));
}

Json session_tasks(RequestContext& ctx) {
  // Only proves the session exists and belongs to the caller; the returned document is not used.
  ctx.ws().require_session(ctx.param(0), ctx.user_id);
  // Out-of-range values are clamped, not rejected: limit=0 lists 1 item and limit=999 lists 200,
  // while limit=abc is a 400.
  int limit = ctx.query_int("limit", 30, 1, 200);
  std::string order = ctx.query("order");
  if (!order.empty() && order != "asc" && order != "desc") throw bad_request("INVALID_QUERY", "order is asc or desc");
  // A missing order and "desc" both mean newest first; only "asc" reverses it.
  bool newest_first = order != "asc";
  auto docs = ctx.store().list("task", ctx.user_id, ctx.param(0), newest_first, limit);
  return {{"items", items(docs)}};
}

// ---- artifacts -------------------------------------------------------------------------

// The file name of a part as written between its quotes, with the backslash escapes the desktop
// app writes undone (\" and \\ stand for themselves; \r and \n for line breaks, which are
// dropped), so a quote or a backslash in a name does not cut the name short.
std::string unescaped_file_name(const std::string& quoted) {
  std::string name;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      name += quoted[i];
      continue;
    }
    char next = quoted[++i];
    // Any other escaped character stands for itself, so \t becomes a plain t, and x\n becomes x.
    if (next != 'r' && next != 'n') name += next;
  }
  return name;
}

// The last path component, without control characters; never empty.
std::string safe_file_name(const std::string& raw) {
  std::string name = raw;
  // Both separators count, so a/b\c.txt becomes c.txt.
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // The byte is compared as unsigned, so bytes of 0x80 and above (UTF-8 sequences) are kept and
  // only C0 controls and DEL go.
  name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }),
             name.end());
  // Trimming after the strip means a name of only spaces or controls ends up empty and takes the
  // fallback below.
  name = trimmed(valid_utf8(name));
  if (name.empty() || name == "." || name == "..") name = "file";
  // A 255-byte cut can split a multi-byte character, which is why valid_utf8 runs once more on the
  // result.
  if (name.size() > 255) name = name.substr(0, 255);
  return valid_utf8(name);
}

bool text_like(const std::string& mime) {
  return mime.rfind("text/", 0) == 0 || mime == "application/json" || mime == "application/xml";
}

Json upload(RequestContext& ctx) {
  const auto& req = ctx.req;
  if (!req.is_multipart_form_data() || !req.has_file("file")) {
    throw bad_request("FILE_REQUIRED", "Send the file as multipart/form-data in the part \"file\"");
  }
  // Non-file form fields are read through the same has_file/get_file_value accessors: a missing
  // part gives nullopt, a present one is made valid UTF-8 and trimmed.
  auto field = [&](const char* key) -> std::optional<std::string> {
    if (!req.has_file(key)) return std::nullopt;
    return trimmed(valid_utf8(req.get_file_value(key).content));
  };
  const auto file = req.get_file_value("file");
  // The HTTP layer admits up to max_upload_bytes plus 1 MiB (see install), so a file just over the
  // limit still gets here and is refused with this 413.
  if (file.content.size() > ctx.services.config.max_upload_bytes) {
    throw ApiError(413, "PAYLOAD_TOO_LARGE", "The upload is larger than the server accepts");
  }
  std::string project_id = field("projectId").value_or("");
  if (project_id.empty()) throw bad_request("PROJECT_REQUIRED", "projectId is required");
  // The stored project's id, not the raw field, goes into the artifact, and a foreign or unknown
  // project stops the upload before anything is written.
  Doc project = ctx.ws().require("project", project_id, ctx.user_id);
  // sessionId and taskId start as null so the stored body always carries both keys, even when the
  // form omits them.
  Json fields = {{"projectId", project.id},
                 {"role", field("role").value_or("INPUT")},
                 {"sessionId", nullptr},
                 {"taskId", nullptr}};
  // An empty sessionId counts as absent rather than as an id to look up.
  if (auto sid = field("sessionId"); sid && !sid->empty()) {
    Doc s = ctx.ws().require_session(*sid, ctx.user_id);
    fields["sessionId"] = s.id;
  }
  if (auto tid = field("taskId"); tid && !tid->empty())
    fields["taskId"] = ctx.ws().require("task", *tid, ctx.user_id).id;
  // Unescaping must come first: sanitizing my\"file.txt first would treat the escape's backslash
  // as a path separator and keep only "file.txt.
  std::string name = safe_file_name(unescaped_file_name(file.filename));
  std::string mime = trimmed(file.content_type);
  // The type is sent back later as a download's Content-Type header, so one that is empty,
  // contains a line break or exceeds 200 bytes becomes application/octet-stream.
  if (mime.empty() || mime.find_first_of("\r\n") != std::string::npos || mime.size() > 200)
    mime = "application/octet-stream";
  fields["name"] = name;
  fields["mimeType"] = valid_utf8(mime);
  Json meta = {{"parserName", "zarnu-server"}};
  if (text_like(mime)) {
    std::string text = valid_utf8(file.content.substr(0, 2000));
    // Counts newlines over the whole content, plus one for a last line without one: "a\nb" gives
    // 2, "a\n" gives 1, empty content gives 0.
    std::size_t lines = static_cast<std::size_t>(std::count(file.content.begin(), file.content.end(), '\n')) +
                        (file.content.empty() || file.content.back() == '\n' ? 0 : 1);
    meta["contentKind"] = "text";
    meta["isExtractedText"] = true;
    meta["analysisStatus"] = "COMPLETED";
    meta["analysisSummary"] = "Text file, " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
    // The preview is a further cut of the 2000-byte sample to 400 bytes; valid_utf8 runs again
    // since the cut may split a character.
    meta["analysisPreview"] = text.size() > 400 ? valid_utf8(text.substr(0, 400)) : text;
  } else {
    meta["contentKind"] = mime.rfind("image/", 0) == 0 ? "image" : "file";
    meta["isExtractedText"] = false;
    meta["analysisStatus"] = "SKIPPED";
  }
  fields["metadataJson"] = meta;
  Json artifact = public_view(ctx.ws().create_artifact(ctx.user_id, fields, file.content));
  // The URL points at the capability route registered below; fileId repeats the id under a second
  // key.
  artifact["downloadUrl"] = "/workspace/artifacts/" + artifact["id"].get<std::string>() + "/download";
  artifact["fileId"] = artifact["id"];
  ctx.status = 201;
  return artifact;
}

// Scans all the caller's artifacts newest first and filters in memory, so limit counts matches:
// limit=5 with a sessionId returns the first five artifacts of that session.
Json list_artifacts(RequestContext& ctx) {
  int limit = ctx.query_int("limit", 30, 1, 500);
  std::string session = ctx.query("sessionId"), project = ctx.query("projectId");
  Json out = Json::array();
  for (auto& d : ctx.store().list("artifact", ctx.user_id, std::nullopt, true)) {
    if (!session.empty() && text_of(d.body, "sessionId") != session) continue;
    if (!project.empty() && text_of(d.body, "projectId") != project) continue;
    out.push_back(public_view(d.body));
    if (out.size() >= static_cast<std::size_t>(limit)) break;
  }
  return {{"items", out}};
}

// RFC 6266 / 5987: an ASCII fallback plus the exact UTF-8 name.
std::string content_disposition(const std::string& name) {
  std::string ascii, encoded;
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : name) {
    // Byte by byte, so each non-ASCII byte becomes its own underscore: é (two UTF-8 bytes) gives
    // "__" in the fallback.
    ascii += (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
    // The byte is unsigned, which keeps isalnum defined for bytes of 0x80 and above; everything
    // outside this set is percent-encoded, e.g. a space gives %20 and é gives %C3%A9.
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High nibble first, then low nibble: 0xC3 gives C then 3.
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

Json download(RequestContext& ctx) {
  // The 128-bit random id is the capability: the system browser that opens this carries no token.
  auto doc = ctx.store().get(ctx.param(0));
  // A document of any other kind answers the same 404, so this route serves artifact bytes only.
  if (!doc || doc->kind != "artifact") throw not_found("artifact");
  auto bytes = ctx.store().blob(doc->id);
  if (!bytes) throw not_found("artifact content");
  ctx.res.status = 200;
  ctx.res.set_header("Content-Disposition", content_disposition(text_of(doc->body, "name", "file")));
  // nosniff keeps the browser on the stored type, and the sandbox policy makes a rendered HTML or
  // SVG file run without the server's origin.
  ctx.res.set_header("X-Content-Type-Options", "nosniff");
  ctx.res.set_header("Content-Security-Policy", "sandbox");
  ctx.res.set_content(*bytes, text_of(doc->body, "mimeType", "application/octet-stream"));
  // Tells dispatch the response is already written, so the null returned here never reaches the
  // client.
  ctx.raw = true;
  return nullptr;
}

// ---- approvals -------------------------------------------------------------------------

Json list_approvals(RequestContext& ctx) {
  // Only checks the project belongs to the caller; the approvals are then listed by its id.
  ctx.ws().require("project", ctx.param(0), ctx.user_id);
  std::string status = ctx.query("status");
  Json out = Json::array();
  for (auto& d : ctx.store().list("approval", ctx.user_id, ctx.param(0), true)) {
    // Exact match on the status text; no status query lists every approval, with no limit.
    if (!status.empty() && text_of(d.body, "status") != status) continue;
    out.push_back(public_view(d.body));
  }
  return {{"items", out}};
}

}  // namespace

void register_task_routes(Router& r) {
  r.add("POST", "/workspace/tasks", Access::Bearer, create_task);
  r.add("GET", "/workspace/tasks/:id", Access::Bearer,
        [](RequestContext& ctx) { return public_view(ctx.ws().require("task", ctx.param(0), ctx.user_id).body); });
  r.add("GET", "/workspace/tasks/:id/traces", Access::Bearer, [](RequestContext& ctx) {
    ctx.ws().require("task", ctx.param(0), ctx.user_id);
    return Json{{"items", items(ctx.store().list("trace", ctx.user_id, ctx.param(0)))}};
  });
  r.add("GET", "/workspace/tasks/:id/handoffs", Access::Bearer, [](RequestContext& ctx) {
    ctx.ws().require("task", ctx.param(0), ctx.user_id);
    return Json{{"items", items(ctx.store().list("handoff", ctx.user_id, ctx.param(0)))}};
  });
  r.add("POST", "/workspace/tasks/:id/retry", Access::Bearer, [](RequestContext& ctx) {
    ctx.body();  // rejects malformed JSON
    return public_view(ctx.ws().retry_task(ctx.user_id, ctx.param(0)));
  });
  r.add("DELETE", "/workspace/tasks/:id", Access::Bearer,
        [](RequestContext& ctx) { return public_view(ctx.ws().cancel_task(ctx.user_id, ctx.param(0))); });
  r.add("GET", "/workspace/sessions/:id/tasks", Access::Bearer, session_tasks);

  r.add("POST", "/workspace/artifacts/upload", Access::Bearer, upload);
  r.add("GET", "/workspace/artifacts", Access::Bearer, list_artifacts);
  r.add("GET", "/workspace/artifacts/:id", Access::Bearer,
        [](RequestContext& ctx) { return public_view(ctx.ws().require("artifact", ctx.param(0), ctx.user_id).body); });
  // The only Capability route: authenticate skips the bearer and CSRF checks for it.
  r.add("GET", "/workspace/artifacts/:id/download", Access::Capability, download);

  r.add("GET", "/workspace/projects/:id/action-approvals", Access::Bearer, list_approvals);
  r.add("POST", "/workspace/action-approvals/:id/approve", Access::Bearer,
        [](RequestContext& ctx) { return ctx.ws().decide_approval(ctx.user_id, ctx.param(0), true); });
  r.add("POST", "/workspace/action-approvals/:id/reject", Access::Bearer,
        [](RequestContext& ctx) { return ctx.ws().decide_approval(ctx.user_id, ctx.param(0), false); });
}

}  // namespace zarnu::server
