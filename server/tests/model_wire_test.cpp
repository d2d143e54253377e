// The pure parts of talking to a model server: the event-stream reader, the protocol's chunks
// and refusals, and fitting a prompt to the context.
#include <gtest/gtest.h>

#include "model/model_error.h"
#include "model/openai_wire.h"
#include "model/prompt.h"
#include "model/sse_reader.h"

namespace zarnu::server {
namespace {

// Feeds the stream to one reader in pieces split at the given offsets and collects every event
// into one vector. The offsets must be ascending and no larger than the stream, and every feed,
// even an empty piece, is expected to be accepted.
std::vector<SseEvent> read_in_pieces(const std::string& stream, const std::vector<std::size_t>& cuts) {
  SseReader reader;
  std::vector<SseEvent> events;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Each piece runs from the previous cut up to this one, so a cut at 0 makes the first piece
    // empty.
    EXPECT_TRUE(reader.feed(std::string_view(stream).substr(from, cut - from), events));
    from = cut;
  }
  // The tail after the last cut is always fed, so the whole stream reaches the reader. A cut at
  // the stream's size leaves this piece empty.
  EXPECT_TRUE(reader.feed(std::string_view(stream).substr(from), events));
  return events;
}

TEST(SseReader, EventsAreTheSameWhereverTheStreamIsCut) {
  // CR LF line ends, a comment, a two-line data field, a named event, a CR-only line end, and
  // words with three- and four-byte characters.
  const std::string stream =
      "\xEF\xBB\xBF: keep-alive\r\n\r\n"
      "data: {\"w\":\"计划 ✓\"}\r\n\r\n"
      "event: note\ndata: first\ndata: second 🚀\n\n"
      "data: last\r\r";
  // Four blank-line-terminated blocks give three events. The keep-alive comment block yields none,
  // a block without an event field gets the type message, and the two data lines are joined with
  // one newline.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"message", "{\"w\":\"计划 ✓\"}"}, {"note", "first\nsecond 🚀"}, {"message", "last"}};
  // An ASSERT inside the lambda returns only from the lambda, so a wrong count ends this check
  // while the loops go on to the next split.
  auto check = [&](const std::vector<SseEvent>& events, const std::string& how) {
    ASSERT_EQ(events.size(), expected.size()) << how;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(events[i].type, expected[i].first) << how;
      EXPECT_EQ(events[i].data, expected[i].second) << how;
    }
  };
  // Tries every single split point, from an empty first piece to an empty last one. In some run
  // each CR LF pair and each multi-byte character is split between two feeds.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut)
    check(read_in_pieces(stream, {cut}), "cut at " + std::to_string(cut));
  std::vector<std::size_t> every_byte;
  // Offsets 1 to size-1 give one-byte pieces, so each three- and four-byte character arrives a
  // byte at a time.
  for (std::size_t i = 1; i < stream.size(); ++i) every_byte.push_back(i);
  check(read_in_pieces(stream, every_byte), "byte by byte");
}

TEST(SseReader, ALineWithoutEndIsRefusedPastTheLimit) {
  // The line limit here is 16 bytes; data: short is 11 bytes, so the first event passes.
  SseReader reader(16);
  std::vector<SseEvent> events;
  EXPECT_TRUE(reader.feed("data: short\n\n", events));
  // The 28 bytes here exceed the limit while the line is still unfinished, so feed refuses before
  // any line end arrives.
  EXPECT_FALSE(reader.feed("data: a line that never ends", events));
  // Once refused, the reader stays refused: the line end that would finish the long line is not
  // accepted and adds no event.
  EXPECT_FALSE(reader.feed("\n\n", events));
  EXPECT_EQ(events.size(), 1u);
}

TEST(OpenAiWire, StreamedPiecesAreReadAsTheServersSendThem) {
  struct Case {
    const char* data;
    bool understood;
    std::string text;
    bool activity;
    bool done;
    std::int64_t completion_tokens;
    bool error;
  };
  // Activity comes from non-empty content or reasoning_content. A finish_reason alone, or a choice
  // with index 1, gives nothing, and a usage-only chunk carries token counts. A wrong content
  // type, cut-off JSON, or an object with none of the known members is not understood at all.
  for (const auto& c : std::vector<Case>{
           {R"({"choices":[{"index":0,"delta":{"content":"Hel"}}]})", true, "Hel", true, false, 0, false},
           {R"({"choices":[{"delta":{"role":"assistant","content":""}}]})", true, "", false, false, 0, false},
           {R"({"choices":[{"delta":{"reasoning_content":"hmm"}}]})", true, "", true, false, 0, false},
           {R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", true, "", false, false, 0, false},
           {R"({"choices":[],"usage":{"prompt_tokens":12,"completion_tokens":5}})", true, "", false, false, 5, false},
           {R"({"choices":[{"index":1,"delta":{"content":"other choice"}}]})", true, "", false, false, 0, false},
           {" [DONE]", true, "", false, true, 0, false},
           {R"({"error":{"message":"model crashed"}})", true, "", false, false, 0, true},
           {R"({"choices":[{"delta":{"content":7}}]})", false, "", false, false, 0, false},
           {R"({"choices": [{"delta": {"content": "broken)", false, "", false, false, 0, false},
           {R"({"id":"x"})", false, "", false, false, 0, false},
       }) {
    // The [DONE] row keeps the space before it and is still read as the end of the stream.
    auto piece = parse_stream_data(c.data);
    ASSERT_EQ(piece.has_value(), c.understood) << c.data;
    // A chunk that is not understood has no fields to compare.
    if (!piece) continue;
    EXPECT_EQ(piece->text, c.text) << c.data;
    EXPECT_EQ(piece->activity, c.activity) << c.data;
    EXPECT_EQ(piece->done, c.done) << c.data;
    // A piece without usage counts as zero completion tokens, so only the usage-only row expects
    // 5.
    EXPECT_EQ(piece->usage ? piece->usage->completion : 0, c.completion_tokens) << c.data;
    EXPECT_EQ(piece->error.has_value(), c.error) << c.data;
  }
}

TEST(OpenAiWire, ContextRefusalsAreToldApartFromOtherRefusals) {
  struct Case {
    int status;
    const char* body;
    bool context;
  };
  for (
      const auto& c : std::vector<Case>{
          {400, R"({"error":{"message":"too long","type":"invalid_request_error","code":"context_length_exceeded"}})",
           true},
          {400,
           R"({"error":{"code":400,"message":"the request exceeds the available context size, try increasing it","type":"exceed_context_size_error"}})",
           true},
          {400,
           R"({"object":"error","message":"This model's maximum context length is 4096 tokens. However, you requested 5000 tokens"})",
           true},
          {400,
           R"({"error":"Trying to keep the first 9000 tokens when context the overflows. However, the model is loaded with context length of only 4096 tokens"})",
           true},
          {400, R"({"error":{"message":"temperature must be below 2"}})", false},
          {429, R"({"error":{"message":"maximum context length reached for your plan"}})", false},
          {400, "not json at all", false},
      }) {
    // Overflow is recognised from a code, an error type or the message wording across the four
    // server formats above. The same kind of wording under status 429, and a body that is not JSON
    // at all, both count as other refusals.
    EXPECT_EQ(is_context_overflow(c.status, parse_error_body(c.body)), c.context) << c.body;
  }
  // A JSON message saying a named model was not found counts as a missing model; the same words as
  // plain text do not.
  EXPECT_TRUE(names_missing_model(
      parse_error_body(R"({"error":{"message":"model \"llama9\" not found, try pulling it first"}})")));
  EXPECT_FALSE(names_missing_model(parse_error_body("404 page not found")));
}

TEST(OpenAiWire, ModelListsOfTheCommonServersAreRead) {
  // A repeated id is listed once, in the order of first appearance.
  EXPECT_EQ(parse_model_list(R"({"object":"list","data":[{"id":"a"},{"id":"b"},{"id":"a"}]})"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(parse_model_list(R"({"models":[{"name":"qwen:7b","model":"qwen:7b"}]})"),
            (std::vector<std::string>{"qwen:7b"}));
  // A body in neither list shape gives no list at all, not an empty one.
  EXPECT_FALSE(parse_model_list("<html>not here</html>").has_value());
}

TEST(ModelError, OutsideTextLosesTheKeyAndControlCharacters) {
  // The key is replaced by three asterisks and the newline becomes a space, so neither reaches the
  // returned text.
  EXPECT_EQ(clean_detail("Incorrect API key provided: sk-secret-42.\nTry again", "sk-secret-42"),
            "Incorrect API key provided: ***. Try again");
  // Each of these characters is three UTF-8 bytes, so a limit of 7 falls inside the third one.
  // Only the two whole characters before it remain, followed by an ellipsis.
  EXPECT_EQ(clean_detail("模型加载中", "", 7), "模型…");  // cut at whole characters
}

// Builds a prompt whose turns read message and their one-based number, followed by the word
// repeated words_each times.
Prompt history_prompt(int turns, std::size_t words_each) {
  Prompt p;
  p.instructions = "You are Iris.";
  p.request = "What now?";
  for (int i = 1; i <= turns; ++i) {
    std::string text = "message " + std::to_string(i);
    for (std::size_t w = 0; w < words_each; ++w) text += " word";
    // Odd turns are user turns and even ones are assistant turns, so neighbours never share a role
    // and none are joined.
    p.history.push_back({i % 2 ? "user" : "assistant", text});
  }
  return p;
}

TEST(Prompt, HistoryIsTrimmedToTheContextNewestKept) {
  Prompt p = history_prompt(40, 60);  // each turn about 75 tokens
  for (std::int64_t context : {512, 1024, 4096, 100000}) {
    AssembledPrompt a = assemble_prompt(p, context);
    // The expected input budget is the context less the smaller of 2048 and a quarter of it. That
    // gives 384 for 512, 768 for 1024, 3072 for 4096 and 97952 for 100000.
    std::int64_t budget = context - std::min<std::int64_t>(2048, context / 4);
    EXPECT_LE(a.estimated_tokens, budget) << context;
    EXPECT_EQ(a.history_kept + a.history_left_out, p.history.size());
    ASSERT_GE(a.messages.size(), 2u);
    EXPECT_EQ(a.messages.front()["content"], "You are Iris.");
    EXPECT_EQ(a.messages.back()["role"], "user");
    // The request may share its message with a trailing user turn, so it is looked for inside the
    // content rather than compared whole.
    EXPECT_NE(a.messages.back()["content"].get<std::string>().find("What now?"), std::string::npos);
    std::string sent = a.messages.dump();
    // The kept turns are the newest ones, without a gap.
    for (std::size_t i = 1; i <= p.history.size(); ++i) {
      // Turns are numbered oldest first, so when the oldest left_out turns are dropped, turn i
      // survives exactly when its number is larger.
      bool kept = i > a.history_left_out;
      // The trailing word keeps message 1 from matching inside message 12 or any other longer
      // number.
      EXPECT_EQ(sent.find("message " + std::to_string(i) + " word") != std::string::npos, kept)
          << "turn " << i << " with context " << context;
    }
  }
  // All 40 turns fit in 100000 tokens, and 512 keeps fewer turns than 1024 but still at least one.
  EXPECT_EQ(assemble_prompt(p, 100000).history_kept, 40u);
  EXPECT_LT(assemble_prompt(p, 512).history_kept, assemble_prompt(p, 1024).history_kept);
  EXPECT_GT(assemble_prompt(p, 512).history_kept, 0u);
}

TEST(Prompt, TurnsOfOneRoleAreJoined) {
  Prompt p;
  p.instructions = "system";
  // Two user turns in a row, an assistant turn, then a user turn that the request, also a user
  // message, follows.
  p.history = {{"user", "first"}, {"user", "Rex: second"}, {"assistant", "mine"}, {"user", "third"}};
  p.request = "the task";
  AssembledPrompt a = assemble_prompt(p, 4096);
  ASSERT_EQ(a.messages.size(), 4u);  // system, user (first + second), assistant, user (third + the task)
  // Same-role neighbours are joined with a blank line between them, and the request is appended
  // the same way to the trailing user turn.
  EXPECT_EQ(a.messages[1]["content"], "first\n\nRex: second");
  EXPECT_EQ(a.messages[3]["content"], "third\n\nthe task");
}

TEST(Prompt, AttachedFilesComeBeforeHistoryAndAreCutToFit) {
  Prompt p = history_prompt(10, 10);
  // notes.txt is 40000 ASCII bytes, about 10000 tokens, far above the 3072-token budget of a 4096
  // context, so it must be cut and more.txt has no room left.
  p.files = {{"notes.txt", std::string(40000, 'x')}, {"more.txt", std::string(400, 'y')}};
  AssembledPrompt a = assemble_prompt(p, 4096);
  std::string request = a.messages.back()["content"];
  // rfind at position 0 is a starts-with check: the request text comes first, then the first
  // file's header and content.
  EXPECT_EQ(request.rfind("What now?\n\n--- Attached file: notes.txt ---\nxxx", 0), 0u);
  EXPECT_NE(request.find("The rest of notes.txt is left out"), std::string::npos);
  EXPECT_NE(request.find("more.txt is attached but left out"), std::string::npos);
  // Files take the budget before history, so once notes.txt fills it no turn is kept.
  EXPECT_EQ(a.history_kept, 0u);
  EXPECT_LE(a.estimated_tokens, 4096 - 1024);
  p.files = {{"small.txt", "three short lines"}};
  a = assemble_prompt(p, 4096);
  EXPECT_NE(a.messages.back()["content"].get<std::string>().find("--- Attached file: small.txt ---\nthree short lines"),
            std::string::npos);
  // A small file leaves room for the whole history again.
  EXPECT_EQ(a.history_kept, 10u);
}

TEST(Prompt, TokensAreEstimatedPerFourAsciiBytesAndPerOtherCharacter) {
  EXPECT_EQ(estimate_tokens(""), 0);
  // Four ASCII bytes make one token and a fifth starts another, so 5 bytes count as 2.
  EXPECT_EQ(estimate_tokens("abcd"), 1);
  EXPECT_EQ(estimate_tokens("abcde"), 2);
  // Each non-ASCII character is a token on its own, so these four characters give 4 although they
  // take 12 bytes.
  EXPECT_EQ(estimate_tokens("发布计划"), 4);
}

}  // namespace
}  // namespace zarnu::server
