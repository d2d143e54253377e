/*
 * Serves the public health and workspace pages, sign-in by email and password or by phone and
 * code, and the signed-in user's profile. Sign-in runs check_not_locked, then the credential
 * check, then either refuse, which records a failure, or clear_failures and signed_in, which
 * issues the bearer and CSRF tokens. Failures are stored per key, so a lock holds across requests
 * until older failures fall out of the 15-minute window.
 */
#include <ctime>

#include "common/clock.h"
#include "common/ids.h"
#include "http/routes.h"
#include "store/accounts.h"

namespace zarnu::server {
namespace {

// With five failures stored inside the last 15 minutes, the next attempt gets 429 before its
// credentials are checked, even if they are correct.
constexpr int kMaxFailures = 5;
constexpr std::int64_t kLockWindowSeconds = 15 * 60;

std::int64_t epoch_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

Json user_json(const User& u) {
  return {{"id", u.id},
          {"name", u.name},
          {"email", u.email.empty() ? Json(nullptr) : Json(u.email)},
          {"phone", u.phone.empty() ? Json(nullptr) : Json(u.phone)},
          {"createdAt", u.created_at}};
}

void check_not_locked(Store& store, const std::string& key) {
  if (store.failures_since(key, epoch_now() - kLockWindowSeconds) >= kMaxFailures) {
    throw ApiError(429, "LOGIN_LOCKED", "Too many failed sign-ins; try again in 15 minutes");
  }
}

// Records the failure before throwing, and gives the same 401 for an unknown account and a wrong
// password.
[[noreturn]] void refuse(Store& store, const std::string& key) {
  store.add_failure(key, epoch_now());
  throw ApiError(401, "INVALID_CREDENTIALS", "The sign-in details are not correct");
}

Json signed_in(RequestContext& ctx, const User& user) {
  // Accounts made on the command line get their first project at their first sign-in.
  if (ctx.store().list("project", user.id, std::nullopt, false, 1).empty()) {
    ctx.ws().create_project(user.id, "", "contract-review");
  }
  IssuedTokens t = issue_tokens(ctx.store(), user.id);
  return {{"token", t.token}, {"csrfToken", t.csrf_token}, {"user", user_json(user)}};
}

Json login(RequestContext& ctx) {
  Json body = ctx.body();
  if (!body.is_object()) throw bad_request("INVALID_ARGUMENTS", "Send email and password, or phone and code");
  Store& store = ctx.store();
  std::string phone = text_of(body, "phone"), code = text_of(body, "code");
  // Either field being present picks the phone path; email is then ignored.
  if (!phone.empty() || !code.empty()) {
    // The "phone:" and "email:" prefixes keep the two kinds of sign-in on separate failure
    // counters.
    std::string key = "phone:" + phone;
    check_not_locked(store, key);
    const std::string qa_phone = ZARNU_QA_PHONE, qa_code = ZARNU_QA_CODE;
    // If either built-in value is empty, every phone sign-in is refused and counted as a failure.
    if (qa_phone.empty() || qa_code.empty() || phone != qa_phone || !secure_equal(code, qa_code)) refuse(store, key);
    store.clear_failures(key);
    return signed_in(ctx, ctx.ws().ensure_developer(phone));
  }
  std::string email = normalize_email(text_of(body, "email"));
  if (email.empty() || !body.contains("password") || !body["password"].is_string()) {
    throw bad_request("INVALID_ARGUMENTS", "Send email and password, or phone and code");
  }
  std::string key = "email:" + email;
  check_not_locked(store, key);
  auto user = store.user_by_email(email);
  // An unknown email and a wrong password both go through refuse, so both count toward the lock.
  if (!user || !verify_password(user->password_hash, body["password"].get<std::string>())) refuse(store, key);
  store.clear_failures(key);
  return signed_in(ctx, *user);
}

}  // namespace

void register_auth_routes(Router& r) {
  r.add("GET", "/health", Access::Public, [](RequestContext& ctx) {
    return Json{{"status", "ok"},
                {"service", "zarnu-server"},
                {"version", ZARNU_VERSION},
                {"time", now_iso()},
                {"stream", ctx.services.live != nullptr}};
  });
  // The client's "open in web" links land here; the local server has no web client of its own.
  r.add("GET", "/workspace", Access::Public, [](RequestContext& ctx) {
    ctx.res.set_content(
        "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>Zarnu local workspace</title>"
        "<body><h1>Zarnu local workspace</h1><p>This is a local workspace server. Open the Zarnu desktop app "
        "to see your chats, tasks and outputs.</p></body></html>",
        "text/html; charset=utf-8");
    ctx.res.status = 200;
    // The handler has written the whole page itself, so the empty Json returned is not what the
    // client receives.
    ctx.raw = true;
    return Json();
  });
  r.add("POST", "/auth/login", Access::Public, login);
  r.add("GET", "/auth/me", Access::Bearer, [](RequestContext& ctx) {
    auto user = ctx.store().user_by_id(ctx.user_id);
    if (!user) throw ApiError(401, "INVALID_TOKEN", "The bearer token is not valid; sign in again");
    Json out = user_json(*user);
    // The same fields answer both at the top level and under "user".
    out["user"] = user_json(*user);
    return out;
  });
}

}  // namespace zarnu::server
