// Starts a program and reports, for its first top-level window, the time from the start
// to the first change of the window title, then the memory of the program's process tree
// once it has settled. Prints one line: "title_ms=N pss_kb=M" (title_ms=none when the
// title never changed within the time limit). Ends the program afterwards.
//
//   zarnu_bench_title_watch TIMEOUT_SECONDS SETTLE_SECONDS PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads _NET_WM_NAME as UTF8_STRING, up to 4096 32-bit units. Nothing comes back when the request
// fails or the window lacks the property. For this 8-bit data, count is the length in bytes.
std::optional<std::string> window_title(Display* display, Window window) {
  Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) !=
          Success ||
      !data)
    return std::nullopt;
  std::string title(reinterpret_cast<char*>(data), count);
  XFree(data);
  return title;
}

// Maps each pid to its parent from /proc/PID/stat. The parent follows the state letter after the
// last ')'. It is found with rfind because the command name in parentheses may itself hold spaces
// or ')'. A process that exits during the scan reads empty and is skipped.
std::map<int, int> parent_of_every_process() {
  std::map<int, int> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    parents[std::stoi(name)] = parent;
  }
  return parents;
}

// Repeats passes until one adds nothing, because the map runs in pid order. Example: root 100,
// child 300, grandchild 200. The first pass meets 200 before 300 has joined, so it adds only 300,
// and the second pass adds 200.
std::set<int> process_tree(int root) {
  auto parents = parent_of_every_process();
  std::set<int> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents)
      if (tree.contains(parent) && tree.insert(pid).second) grew = true;
  }
  return tree;
}

// Skips the rest of every line that is not Pss, and gives 0 when the file cannot be read or has no
// such line. Proportional sizes let the tree's totals be summed without counting shared pages
// twice.
long pss_kb(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    rollup.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TIMEOUT_SECONDS SETTLE_SECONDS PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const auto timeout = std::chrono::seconds(std::atoi(argv[1]));
  const auto settle = std::chrono::seconds(std::atoi(argv[2]));
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Display* d = display.get();
  Window root = DefaultRootWindow(d);
  // Selecting substructure events on the root before the fork makes the server report every
  // top-level window the program creates. XSync makes sure the selection is in place before the
  // child starts.
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  // The clock starts before fork, so title_ms includes fork, exec and the program's own start-up.
  const auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    // Its own process group lets kill(-child) reach everything left in it. After a failed exec,
    // _exit skips the parent's exit handlers.
    setpgid(0, 0);
    execvp(argv[3], argv + 3);
    std::perror("exec");
    _exit(127);
  }

  std::map<Window, std::string> first_titles;
  std::optional<long> title_ms;
  const int fd = ConnectionNumber(d);
  while (!title_ms && Clock::now() - start < timeout) {
    while (XPending(d) > 0 && !title_ms) {
      XEvent event;
      XNextEvent(d, &event);
      Window window = None;
      if (event.type == CreateNotify) {
        window = event.xcreatewindow.window;
        // The title is read at once as well, since it may already have been set before this
        // selection took effect.
        XSelectInput(d, window, PropertyChangeMask);
      } else if (event.type == PropertyNotify) {
        window = event.xproperty.window;
      } else {
        continue;
      }
      auto title = window_title(d, window);
      if (!title || title->empty()) continue;
      // The first non-empty title of each window is kept; only a later, different title of that
      // same window ends the wait.
      auto [it, first] = first_titles.emplace(window, *title);
      if (!first && it->second != *title)
        title_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
    if (title_ms) break;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    // Waiting at most 100 ms keeps the timeout checked while no events arrive.
    timeval wait{0, 100000};
    select(fd + 1, &readable, nullptr, nullptr, &wait);
  }

  std::this_thread::sleep_for(settle);
  long total = 0;
  auto tree = process_tree(child);
  for (int pid : tree) total += pss_kb(pid);
  if (title_ms)
    std::printf("title_ms=%ld pss_kb=%ld\n", *title_ms, total);
  else
    std::printf("title_ms=none pss_kb=%ld\n", total);
  std::fflush(stdout);

  // Every descendant and the child's group get SIGTERM, then the child has up to 50 × 100 ms = 5 s
  // to exit. The tree is listed again before SIGKILL, so processes started meanwhile are caught,
  // and the blocking waitpid reaps the child.
  for (int pid : tree) kill(pid, SIGTERM);
  kill(-child, SIGTERM);
  for (int i = 0; i < 50 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(child, nullptr, WNOHANG) == 0) {
    for (int pid : process_tree(child)) kill(pid, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return 0;
}
