#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "embedded.h"
#include "platform.h"
#include "result.h"

namespace zarnu::app {

struct EmbeddedFiles {
  assets::FileTable client;
  assets::Blob tray_icon;
};

using PlatformFactory = std::function<Result<std::shared_ptr<platform::Platform>>(platform::PlatformOptions)>;

// The whole program: command line, context on its 8 MiB thread, platform, setup step and
// event loop. Returns the process exit status. `default_backend_url`, when not empty, is the
// server an installed build starts with until the user chooses one (the local service).
int run_desktop(const std::vector<std::string>& args, const EmbeddedFiles& files, const PlatformFactory& make_platform,
                std::string_view default_backend_url = {});

}  // namespace zarnu::app
