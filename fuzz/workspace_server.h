#pragma once

// A whole workspace server in this process for the fuzz targets: the store, the simulated team,
// the scheduler and the connectors behind the real router, answering raw requests without a
// socket. Every server opens a copy of one prepared workspace (a signed-in developer with a
// project, chats, a task waiting for approval, an upload, a memory and a schedule), so each
// input starts from the same records and a finding replays from its input alone.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "connectors/connectors.h"
#include "http/server.h"
#include "schedules/scheduler.h"
#include "store/store.h"
#include "store/workspace.h"
#include "team/worker.h"

namespace zarnu::fuzz {

class WorkspaceServer {
 public:
  explicit WorkspaceServer(const std::string& db_path);

  // The raw answer to a raw request.
  std::string answer(std::string_view request) { return http_.answer_in_process(request); }
  // Runs the team's queued steps (at most `steps`), as its worker would; with `schedules_due`,
  // first fires the schedules due within a day, as the scheduler would.
  void run_workers(int steps, bool schedules_due = false);

  server::Store& store() { return store_; }

 private:
  server::Store store_;
  server::Workspace workspace_;
  server::TeamWorker worker_;
  server::Scheduler scheduler_;
  server::Connectors connectors_;
  server::HttpServer http_;
};

// The prepared workspace: its database file, the sign-in and the ids of its records, by the
// placeholder that stands for each in the seed requests ("{session}", "{task}", …).
struct Prepared {
  std::string db_path;
  std::string token;
  std::string csrf;
  std::map<std::string, std::string> ids;
};
const Prepared& prepared_workspace();

// A fresh server on a copy of the prepared workspace.
std::unique_ptr<WorkspaceServer> fresh_server();

// A request as the fuzzer wrote it, made sendable: placeholders replaced by the prepared ids,
// the sign-in's headers added unless it brings an Authorization header, and a Content-Length
// that matches its body unless it is sent chunked.
std::string sendable(std::string_view input, const Prepared& workspace);

}  // namespace zarnu::fuzz
