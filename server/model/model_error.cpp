/*
 * Turns a ModelError into one sentence the user can act on, in English or Chinese, and cleans
 * outside text before it is placed in such a sentence. model_error_message compares `code` with
 * the model_error constants one after another and fills in the address, model, HTTP status,
 * detail, offered list or rounded wait that each case needs. Any code without its own branch,
 * UNREACHABLE among them, gets the generic "could not be reached" text. clean_detail first masks
 * the secret, then copies whole UTF-8 characters up to a byte limit and turns control bytes into
 * spaces.
 */
#include "model/model_error.h"

namespace zarnu::server {
namespace {

// Rounds milliseconds up to whole seconds and never shows fewer than one: 1500 gives "2 s", while
// 0 or any negative wait gives "1 s".
std::string seconds(int ms) {
  int s = (ms + 999) / 1000;
  return std::to_string(s < 1 ? 1 : s) + " s";
}

// The separator goes only between items: {"a", "b"} with ", " gives "a, b", and an empty list
// gives "".
std::string joined(const std::vector<std::string>& list, const char* separator) {
  std::string out;
  for (const auto& item : list) out += (out.empty() ? "" : separator) + item;
  return out;
}

}  // namespace

std::string clean_detail(const std::string& text, const std::string& secret, std::size_t limit) {
  std::string s = text;
  // Secrets shorter than 4 bytes are left unmasked. Each new search starts at at + 3, just past
  // the inserted "***", so replaced text is never searched again.
  if (secret.size() >= 4) {
    for (auto at = s.find(secret); at != std::string::npos; at = s.find(secret, at + 3))
      s.replace(at, secret.size(), "***");
  }
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // Finds the UTF-8 sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
    // 1110xxxx gives 3 (0xE2 >> 4 == 14), and 11110xxx gives 4. A stray continuation byte or any
    // other lead byte gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool whole = n > 0 && i + n <= s.size();
    // Each following byte must match 10xxxxxx. A sequence cut off by the end of the text also
    // counts as not whole.
    for (std::size_t k = 1; whole && k < n; ++k) whole = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
    if (!whole) {  // not UTF-8: drop the byte
      ++i;
      continue;
    }
    // The limit counts output bytes. When the next character would pass it, "…" (3 bytes) is
    // added, so the result can run up to 3 bytes past `limit`. For example, with a limit of 200
    // and 199 bytes written, a 2-byte character stops the copy.
    if (out.size() + n > limit) {
      out += "…";
      break;
    }
    // A control byte or DEL becomes one space, and only after text that does not already end in a
    // space. Runs of newlines therefore collapse to one space, and leading ones vanish.
    if (n == 1 && (c < 0x20 || c == 0x7f)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string model_error_message(const ModelError& e, const std::string& base_url, const std::string& model, bool zh) {
  namespace me = model_error;
  const std::string& url = base_url;
  const std::string status = std::to_string(e.http_status);
  const std::string& c = e.code;
  if (c == me::kNotConfigured)
    return zh ? "还没有设置模型。请在 设置 → AI 模型 中选择。" : "No model is set. Choose one in Settings → AI model.";
  if (c == me::kNameNotFound) {
    // When the error carries no host, the whole base address is shown instead.
    std::string host = e.host.empty() ? url : e.host;
    return zh ? "找不到模型服务的主机名 " + host + "。请在 设置 → AI 模型 中检查地址。"
              : "The model server's name " + host + " was not found. Check the address in Settings → AI model.";
  }
  if (c == me::kConnectionRefused)
    return zh ? "模型服务 " + url + " 拒绝了连接。它在运行吗？"
              : "The model server at " + url + " refused the connection. Is it running?";
  if (c == me::kTlsFailure)
    return zh ? "与模型服务 " + url + " 的安全连接失败（" + e.detail + "）。请检查地址和服务器证书。"
              : "The secure connection to the model server at " + url + " failed (" + e.detail +
                    "). Check the address and the server's certificate.";
  if (c == me::kTimeout) {
    std::string wait = seconds(e.waited_ms);
    switch (e.timeout) {
      case TimeoutKind::Connect:
        return zh ? "模型服务 " + url + " 在 " + wait + " 内没有接受连接。地址正确吗？"
                  : "The model server at " + url + " did not accept the connection within " + wait +
                        ". Is the address right?";
      case TimeoutKind::FirstWord:
        return zh ? "模型 " + model + " 在 " + wait + " 内没有开始回答。它可能还在加载或过载，请稍后重试任务。"
                  : "The model " + model + " at " + url + " did not start answering within " + wait +
                        ". It may be loading or overloaded; retry the task in a moment.";
      case TimeoutKind::WordGap:
        return zh ? "模型 " + model + " 回答到一半停了 " + wait + "。请重试任务。"
                  : "The model " + model + " at " + url + " stopped answering for " + wait +
                        " in the middle of its reply. Retry the task.";
      // Covers None and Answer, the kinds without a message of their own.
      default:
        return zh ? "模型服务 " + url + " 在 " + wait + " 内没有回答。"
                  : "The model server at " + url + " did not answer within " + wait + ".";
    }
  }
  if (c == me::kKeyRefused)
    return zh ? "模型服务拒绝了 API 密钥（" + status + "）。"
              : "The model server refused the API key (" + status + ").";
  if (c == me::kModelNotOffered) {
    // An empty offered list is shown as "none" or "无" instead of empty parentheses.
    std::string list = e.offered.empty() ? (zh ? "无" : "none") : joined(e.offered, ", ");
    return zh ? url + " 不提供模型“" + model + "”（可用：" + list + "）。"
              : "Model \"" + model + "\" is not offered by " + url + " (offered: " + list + ").";
  }
  if (c == me::kNoModels)
    return zh ? "模型服务 " + url + " 没有提供任何模型。请先在那里加载模型，或在 设置 → AI 模型 中填写模型名。"
              : "The model server at " + url +
                    " offers no models. Load a model there, or name one in Settings → AI model.";
  if (c == me::kBadAnswer)
    return zh ? "模型服务 " + url + " 的回答无法解析（" + e.detail + "）。"
              : "The model server at " + url + " sent an answer Zarnu could not understand (" + e.detail + ").";
  if (c == me::kContextTooLong)
    return zh ? "对话比模型的上下文还长，缩短后仍然放不下。请换一个上下文更大的模型，或在 设置 → AI 模型 "
                "中调整上下文大小。"
              : "The conversation is longer than the model's context, even shortened. Choose a model with a larger "
                "context, or change the context size in Settings → AI model.";
  if (c == me::kRateLimited)
    return zh ? "模型服务 " + url + " 正忙（429），重试后仍被拒绝。请稍后重试任务。"
              : "The model server at " + url +
                    " is busy (429) and refused again after retries. Retry the task in a "
                    "moment.";
  if (c == me::kServerError)
    return zh ? "模型服务 " + url + " 出错（" + status + "），重试后仍然失败。请查看它的日志，再重试任务。"
              : "The model server at " + url + " failed (" + status +
                    ") and failed again after retries. Check its log, then retry the task.";
  if (c == me::kRedirectRefused)
    return zh ? "模型服务 " + url + " 把请求转向了别的地址。Zarnu 不跟随转向，以免密钥被带走；请直接填写最终地址。"
              : "The model server at " + url +
                    " redirected the request elsewhere. Zarnu does not follow redirects, so the key stays with this "
                    "address; enter the final address instead.";
  if (c == me::kEndpointNotFound)
    return zh ? url + " 上没有 " + e.detail + "（404）。请确认地址以 /v1 结尾。"
              : url + " has no " + e.detail + " (404). Check that the address ends with /v1.";
  // The detail and its colon are added only when a detail exists.
  if (c == me::kRequestRefused)
    return zh ? "模型服务 " + url + " 拒绝了请求（" + status + (e.detail.empty() ? "" : "：" + e.detail) + "）。"
              : "The model server at " + url + " refused the request (" + status +
                    (e.detail.empty() ? "" : ": " + e.detail) + ").";
  if (c == me::kCancelled) return zh ? "模型调用已停止。" : "The model call was stopped.";
  return zh ? "无法连接模型服务 " + url + "（" + e.detail + "）。"
            : "The model server at " + url + " could not be reached (" + e.detail + ").";
}

}  // namespace zarnu::server
