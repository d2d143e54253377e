#include "model/sse_reader.h"

namespace zarnu::server {

bool SseReader::feed(std::string_view bytes, std::vector<SseEvent>& out) {
  if (spent_) return false;
  for (char c : bytes) {
    if (!started_) {
      // A byte order mark may open the stream; it is not part of the first line.
      static constexpr std::string_view kBom = "\xEF\xBB\xBF";
      if (line_.size() < kBom.size() && c == kBom[line_.size()]) {
        line_ += c;
        if (line_.size() == kBom.size()) {
          line_.clear();
          started_ = true;
        }
        continue;
      }
      started_ = true;
    }
    if (c == '\n' && after_cr_) {  // the LF of a CR LF pair, perhaps in the next piece
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      take_line(out);
      continue;
    }
    line_ += c;
    if (line_.size() > max_line_) {
      spent_ = true;
      return false;
    }
  }
  return true;
}

void SseReader::take_line(std::vector<SseEvent>& out) {
  std::string line;
  line.swap(line_);
  if (line.empty()) {
    if (has_data_) out.push_back(SseEvent{type_.empty() ? "message" : type_, std::move(data_)});
    type_.clear();
    data_.clear();
    has_data_ = false;
    return;
  }
  if (line[0] == ':') return;  // a comment (keep-alive)
  auto colon = line.find(':');
  std::string field = line.substr(0, colon);
  std::string value;
  if (colon != std::string::npos) {
    value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
  }
  if (field == "data" || field == "error") {
    if (field == "error") type_ = "error";
    if (has_data_) data_ += '\n';
    data_ += value;
    has_data_ = true;
  } else if (field == "event") {
    if (type_ != "error") type_ = value;
  }
  // `id:`, `retry:` and unknown fields mean nothing for a single model answer.
}

}  // namespace zarnu::server
