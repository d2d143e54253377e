// The upload's multipart body with odd file names, field values and file sizes, read in odd
// pieces: it is exactly as long as declared, reads the same after a rewind, and a strict
// reader gets every part back, the file name included.

#include "multipart_body.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check.h"
#include "dropped_file.h"
#include "mime_types.h"

namespace {

using namespace zarnu::commands;

// One part as read back: its header lines, each ending in CRLF, then the bytes after the blank
// line.
struct Part {
  std::string headers;
  std::string content;
};

// The inverse of the quoting of file names; nothing when the text is not one quoted string.
std::optional<std::string> unquote(std::string_view quoted) {
  // The only escapes allowed are backslash-backslash, backslash-quote, backslash-r and
  // backslash-n. A bare quote, CR or LF, any other escape, or a trailing backslash gives nothing.
  // Example: a\"b becomes a"b.
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '"' || c == '\r' || c == '\n') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == quoted.size()) return std::nullopt;
    switch (quoted[i]) {
      case '\\':
      case '"':
        out += quoted[i];
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::vector<Part> read_parts(const std::string& body, const std::string& boundary) {
  // Framed by a line break, the body is: (delimiter, CRLF, part)... delimiter, "--", CRLF.
  const std::string delimiter = "\r\n--" + boundary;
  const std::string close = delimiter + "--\r\n";
  // A leading CRLF lets the first delimiter match the same pattern as the later ones. Example with
  // boundary B: the body --B CRLF "H: v" CRLF CRLF X CRLF --B-- CRLF gives one part with headers
  // "H: v" plus CRLF and content X.
  const std::string framed = "\r\n" + body;
  ZARNU_FUZZ_CHECK(framed.size() >= close.size() &&
                   framed.compare(framed.size() - close.size(), close.size(), close) == 0);
  const std::string inner = framed.substr(0, framed.size() - close.size());
  const std::string opening = delimiter + "\r\n";
  ZARNU_FUZZ_CHECK(inner.rfind(opening, 0) == 0);
  std::vector<Part> parts;
  for (std::size_t at = opening.size(); at <= inner.size();) {
    std::size_t next = inner.find(opening, at);
    std::string part = inner.substr(at, next == std::string::npos ? std::string::npos : next - at);
    std::size_t head_end = part.find("\r\n\r\n");
    ZARNU_FUZZ_CHECK(head_end != std::string::npos);
    // Headers keep their final CRLF (head_end + 2); content starts after the blank line (head_end
    // + 4).
    parts.push_back({part.substr(0, head_end + 2), part.substr(head_end + 4)});
    if (next == std::string::npos) break;
    at = next + opening.size();
  }
  return parts;
}

// Reads until read returns 0. Capacities are drawn from the same fuzz input, so a second pass
// after a rewind usually cuts the body at other places than the first.
std::string read_all(MultipartBody& body, FuzzedDataProvider& sizes) {
  std::string out;
  std::vector<char> buffer(8192);
  for (;;) {
    // Odd sizes while the input lasts, then whole buffers.
    std::size_t capacity =
        sizes.remaining_bytes() > 0 ? sizes.ConsumeIntegralInRange<std::size_t>(1, buffer.size()) : buffer.size();
    auto got = body.read(buffer.data(), capacity);
    ZARNU_FUZZ_CHECK(got.ok());
    ZARNU_FUZZ_CHECK(got.value() <= capacity);
    if (got.value() == 0) break;
    out.append(buffer.data(), got.value());
    ZARNU_FUZZ_CHECK(out.size() <= body.length());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string name = input.ConsumeRandomLengthString(300);
  const std::string project = input.ConsumeRandomLengthString(100);
  const std::optional<std::string> session =
      input.ConsumeBool() ? std::optional<std::string>(input.ConsumeRandomLengthString(100)) : std::nullopt;
  // Up to 200 KiB of zero bytes, added by ftruncate past the written content, give file sizes well
  // beyond one read buffer.
  const std::size_t padding = input.ConsumeIntegralInRange<std::size_t>(0, 200 * 1024);
  const bool shrinks = input.ConsumeBool();
  const std::string content = input.ConsumeRandomLengthString(4096);

  // An in-memory file, opened again by path through /proc/self/fd the way a dropped file is
  // opened.
  int fd = memfd_create("dropped", MFD_CLOEXEC);
  ZARNU_FUZZ_CHECK(fd >= 0);
  UniqueFd owner(fd);
  ZARNU_FUZZ_CHECK(write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
  ZARNU_FUZZ_CHECK(ftruncate(fd, static_cast<off_t>(content.size() + padding)) == 0);
  auto file = DroppedFile::open("/proc/self/fd/" + std::to_string(fd));
  ZARNU_FUZZ_CHECK(file.ok());
  const std::uint64_t file_size = content.size() + padding;
  ZARNU_FUZZ_CHECK(file.value().size() == file_size);

  // Order matters: parts are compared by position, with the file first, then these fields.
  std::vector<TextField> fields{{"projectId", project}, {"role", "INPUT"}};
  if (session) fields.push_back({"sessionId", *session});
  const std::string boundary = make_boundary();
  const std::string mime(mime_type_for(name));
  MultipartBody body(boundary, name, mime, file.value(), fields);

  // The file is cut to half its size after the body was built. 64 reads of 64 KiB exceed the
  // largest body (about 204 KiB of file), so the loop ends on a failure or a clean end, and only a
  // failure passes the check.
  if (shrinks && file_size > 0) {
    // The file lost its end after it was opened: reading fails instead of sending a short body.
    ZARNU_FUZZ_CHECK(ftruncate(fd, static_cast<off_t>(file_size / 2)) == 0);
    std::vector<char> buffer(64 * 1024);
    bool failed = false;
    for (int i = 0; i < 64 && !failed; ++i) {
      auto got = body.read(buffer.data(), buffer.size());
      failed = !got.ok();
      if (!failed && got.value() == 0) break;
    }
    ZARNU_FUZZ_CHECK(failed && !body.file_failure().empty());
    return 0;
  }

  const std::string first = read_all(body, input);
  // The first full read gives exactly the declared length, and a second read after a rewind must
  // give the same bytes.
  ZARNU_FUZZ_CHECK(first.size() == body.length());
  ZARNU_FUZZ_CHECK(body.rewind());
  ZARNU_FUZZ_CHECK(read_all(body, input) == first);

  auto parts = read_parts(first, boundary);
  ZARNU_FUZZ_CHECK(parts.size() == 1 + fields.size());
  const std::string file_head = "Content-Disposition: form-data; name=\"file\"; filename=\"";
  const std::string& head = parts[0].headers;
  ZARNU_FUZZ_CHECK(head.rfind(file_head, 0) == 0);
  // The name is the span between the opening of the file header and the quote that closes it
  // before the Content-Type line. Unquoting that span must give back the exact name.
  const std::string type_line = "\"\r\nContent-Type: " + mime + "\r\n";
  ZARNU_FUZZ_CHECK(head.size() >= file_head.size() + type_line.size());
  ZARNU_FUZZ_CHECK(head.compare(head.size() - type_line.size(), type_line.size(), type_line) == 0);
  auto sent_name =
      unquote(std::string_view(head).substr(file_head.size(), head.size() - file_head.size() - type_line.size()));
  ZARNU_FUZZ_CHECK(sent_name && *sent_name == name);
  // The file part holds the whole file size: the written content, then the padding.
  ZARNU_FUZZ_CHECK(parts[0].content.size() == file_size);
  ZARNU_FUZZ_CHECK(parts[0].content.compare(0, content.size(), content) == 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ZARNU_FUZZ_CHECK(parts[i + 1].headers == "Content-Disposition: form-data; name=\"" + fields[i].name + "\"\r\n");
    ZARNU_FUZZ_CHECK(parts[i + 1].content == fields[i].value);
  }
  return 0;
}
