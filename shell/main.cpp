#include <string>
#include <vector>

#include "desktop.h"
#include "gtk_platform.h"

namespace zarnu::assets {
FileTable client_files();
Blob tray_icon_png();
}  // namespace zarnu::assets

// An installed build names the local workspace service it starts with (-DZARNU_DEFAULT_BACKEND).
#ifndef ZARNU_DEFAULT_BACKEND
#define ZARNU_DEFAULT_BACKEND ""
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zarnu::app::run_desktop(args, {zarnu::assets::client_files(), zarnu::assets::tray_icon_png()},
                                 zarnu::platform::gtk::make_gtk_platform, ZARNU_DEFAULT_BACKEND);
}
