/*
 * Static reference data for the simulated team: the professions a project can be built around
 * (each with its four teammates), the hireable agent catalog, and the task, collaboration and
 * approval-strategy templates. Each table is built once, on first call, as a function-local
 * static. Professions are handed out by reference, so the pointers and references callers keep
 * stay valid for the life of the program. The JSON lists are returned by value, so every caller
 * gets its own copy. Lookups such as find_profession, profession_of_project and find_template scan
 * their table in order and take the first match.
 */
#include "team/catalog.h"

#include <algorithm>
#include <cctype>

namespace zarnu::server {

// All 13 professions carry exactly four teammates. profession_of_project matches in this order, so
// moving an entry changes which profession a project gets when its text holds more than one id.
const std::vector<Profession>& professions() {
  // Member ids are unique only inside one profession: "risk" and "operator" each appear in two
  // professions, so finding a member needs its profession as well.
  static const std::vector<Profession> table = {
      {"contract-review",
       "Contract Review",
       "合同审查",
       {{"intake", "Iris", "Intake", "接收"},
        {"risk", "Rex", "Risk", "风险"},
        {"summary", "Sana", "Summary", "摘要"},
        {"confirm", "Connie", "Confirmation", "确认"}}},
      {"proposal-writer",
       "Proposal Writer",
       "方案写作",
       {{"brief", "Bea", "Brief", "需求"},
        {"structure", "Theo", "Structure", "结构"},
        {"writer", "Wynn", "Writing", "撰写"},
        {"review", "Rina", "Review", "复核"}}},
      {"customer-follow-up",
       "Customer Follow-up",
       "客户跟进",
       {{"context", "Cleo", "Context", "上下文"},
        {"risk", "Rory", "Risk Signal", "风险信号"},
        {"next", "Nia", "Next Step", "下一步"},
        {"draft", "Drew", "Message Draft", "话术草稿"}}},
      {"research-assistant",
       "Research Assistant",
       "研究助理",
       {{"source", "Sora", "Source Reader", "资料阅读"},
        {"compare", "Cam", "Compare", "对比"},
        {"insight", "Ines", "Insight", "洞察"},
        {"note", "Nora", "Research Note", "研究笔记"}}},
      {"operations-coordinator",
       "Operations Coordinator",
       "运营协调",
       {{"rory", "Rory", "Router", "分流"},
        {"skye", "Skye", "Status", "状态"},
        {"lina", "Lina", "Reminder", "提醒"},
        {"reva", "Reva", "Review", "复核"}}},
      {"coding-assistant",
       "Coding Assistant",
       "编码助理",
       {{"planner", "Pax", "Planner", "规划"},
        {"builder", "Bryn", "Builder", "实现"},
        {"reviewer", "Reed", "Reviewer", "复核"},
        {"tester", "Tess", "Tester", "测试"}}},
      {"browser-qa",
       "Browser QA",
       "浏览器 QA",
       {{"explorer", "Eve", "Explorer", "巡检"},
        {"operator", "Owen", "Operator", "操作"},
        {"verifier", "Vera", "Verifier", "验证"},
        {"reporter", "Rae", "Reporter", "报告"}}},
      {"founder",
       "Founder / Operator",
       "创始人 / 运营",
       {{"strategist", "Maya", "Strategist", "战略"},
        {"operator", "Oscar", "Operator", "运营"},
        {"hiring", "Hailey", "Hiring", "招聘"},
        {"finance", "Finn", "Finance", "财务"}}},
      {"developer",
       "Software Developer",
       "软件开发",
       {{"be", "Bay", "Backend", "后端"},
        {"fe", "Frey", "Frontend", "前端"},
        {"devops", "Devo", "DevOps", "运维"},
        {"qa", "Quinn", "QA", "测试"}}},
      {"marketing",
       "Marketing",
       "市场营销",
       {{"strat", "Mara", "Strategy", "策略"},
        {"copy", "Cal", "Copy", "文案"},
        {"design", "Daria", "Design", "设计"},
        {"analyst", "Avi", "Analyst", "分析"}}},
      {"product",
       "Product Manager",
       "产品经理",
       {{"researcher", "Rae", "Research", "研究"},
        {"writer", "Wren", "PRD", "文档"},
        {"analyst", "Ana", "Analyst", "分析"},
        {"roadmap", "Rio", "Roadmap", "规划"}}},
      {"designer",
       "Designer",
       "设计师",
       {{"ux", "Uma", "UX", "体验"},
        {"ui", "Ivy", "UI", "界面"},
        {"brand", "Bran", "Brand", "品牌"},
        {"research", "Ren", "Research", "研究"}}},
      {"content",
       "Content Creator",
       "内容创作",
       {{"editor", "Eli", "Editor", "编辑"},
        {"researcher", "Rio", "Research", "研究"},
        {"promoter", "Pia", "Promo", "推广"},
        {"seo", "Sage", "SEO", "优化"}}},
  };
  return table;
}

// Exact, case-sensitive, linear match on the id. An unknown id gives nullptr, which callers must
// check before use; a hit points into the static table.
const Profession* find_profession(const std::string& id) {
  for (const auto& p : professions()) {
    if (id == p.id) return &p;
  }
  return nullptr;
}

const Profession& profession_of_project(const Json& project) {
  std::string text;
  // A project that is not an object (null, array, text) leaves the text empty, so no id can match
  // and the first profession is returned.
  if (project.is_object()) {
    // nlohmann's value() throws type_error when "code" or "name" is present but is not a string.
    // Example: {"code":"X1","name":"Marketing Plan"} gives "x1 marketing plan", in which
    // "marketing" is found.
    text = project.value("code", std::string()) + " " + project.value("name", std::string());
  }
  // The cast to unsigned char keeps std::tolower's argument in its defined range for the high
  // bytes of non-ASCII names; only letter case changes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& p : professions()) {
    // This is a substring test, not a word match: a name such as "Productivity board" matches
    // "product". Earlier entries win, so "contract-review content" gives contract-review rather
    // than content.
    if (text.find(p.id) != std::string::npos) return p;
  }
  // The fallback is contract-review, the first entry.
  return professions().front();
}

// Joins the English and Chinese role names with " · ", the same separator the template names and
// labels use.
std::string role_title(const TeamMember& m) { return std::string(m.role_en) + " · " + m.role_zh; }

namespace {
// The bilingual {"en","zh"} object used for the label, summary and suggestedTeam of every catalog
// entry.
Json pair(const char* en, const char* zh) { return {{"en", en}, {"zh", zh}}; }

// Only the texts, tags and the review flag vary between entries; every entry is marked enabled
// with rolloutStage "v1". The last argument becomes humanReviewRequired.
Json catalog_entry(const char* id, const char* name, const char* category, Json label, Json summary, Json team,
                   std::vector<std::string> tags, bool review) {
  // The recommended skill packages are derived from the id. For example, "sales-closer" gives
  // ["sales-closer-core", "execution-feedback"]. The tags vector becomes a JSON array of strings.
  return {{"id", id},
          {"agentName", name},
          {"label", std::move(label)},
          {"summary", std::move(summary)},
          {"suggestedTeam", std::move(team)},
          {"category", category},
          {"tags", tags},
          {"enabled", true},
          {"rolloutStage", "v1"},
          {"recommendedSkillPackageIds", Json::array({std::string(id) + "-core", "execution-feedback"})},
          {"humanReviewRequired", review}};
}
}  // namespace

// There are 18 entries, and four of them require human review: sales-closer, eng-builder,
// finance-controller and compliance-reviewer. Some suggestedTeam texts read like collaboration
// template names, but nothing here links them by id.
Json agent_catalog() {
  // C++11 makes this one-time initialisation safe under concurrent first calls.
  static const Json items = Json::array({
      catalog_entry("sales-prospector", "Penny", "sales", pair("Prospect researcher", "线索研究员"),
                    pair("Finds and qualifies leads from your notes.", "从笔记中找出并筛选线索。"),
                    pair("Sales strike team", "销售突击队"), {"leads", "crm"}, false),
      catalog_entry("sales-closer", "Cole", "sales", pair("Deal closer", "成交推进"),
                    pair("Drafts follow-ups and closing plans.", "起草跟进和成交计划。"),
                    pair("Sales strike team", "销售突击队"), {"deals", "follow-up"}, true),
      catalog_entry("marketing-copywriter", "Cal", "marketing", pair("Copywriter", "文案"),
                    pair("Writes campaign copy in your voice.", "用你的语气写活动文案。"),
                    pair("Content studio", "内容工作室"), {"copy", "campaign"}, false),
      catalog_entry("marketing-seo", "Sage", "marketing", pair("SEO editor", "SEO 编辑"),
                    pair("Tunes pages and posts for search.", "为搜索优化页面和文章。"),
                    pair("Content studio", "内容工作室"), {"seo"}, false),
      catalog_entry("ops-router", "Rory", "operations", pair("Work router", "任务分流"),
                    pair("Routes incoming work to the right teammate.", "把进来的工作分给合适的队友。"),
                    pair("Merchant ops loop", "商家运营闭环"), {"routing"}, false),
      catalog_entry("ops-reminder", "Lina", "operations", pair("Reminder keeper", "提醒管家"),
                    pair("Keeps deadlines and nudges owners.", "盯住截止时间并提醒负责人。"),
                    pair("Merchant ops loop", "商家运营闭环"), {"reminders"}, false),
      catalog_entry("product-prd", "Wren", "product", pair("PRD writer", "需求文档"),
                    pair("Turns ideas into crisp product specs.", "把想法写成清晰的需求文档。"),
                    pair("Product pod", "产品小组"), {"prd"}, false),
      catalog_entry("product-analyst", "Ana", "product", pair("Product analyst", "产品分析"),
                    pair("Reads metrics and explains what moved.", "解读指标变化。"), pair("Product pod", "产品小组"),
                    {"metrics"}, false),
      catalog_entry("eng-builder", "Bryn", "engineering", pair("Builder", "实现工程师"),
                    pair("Plans and writes code changes.", "规划并编写代码改动。"), pair("Delivery squad", "交付小队"),
                    {"code"}, true),
      catalog_entry("eng-tester", "Tess", "engineering", pair("Tester", "测试工程师"),
                    pair("Writes and runs checks for each change.", "为每个改动编写并运行检查。"),
                    pair("Delivery squad", "交付小队"), {"qa"}, false),
      catalog_entry("design-ux", "Uma", "design", pair("UX designer", "体验设计"),
                    pair("Maps flows and finds friction.", "梳理流程并找出阻碍。"), pair("Design crew", "设计小组"),
                    {"ux"}, false),
      catalog_entry("design-brand", "Bran", "design", pair("Brand designer", "品牌设计"),
                    pair("Keeps visuals on brand.", "保持视觉统一。"), pair("Design crew", "设计小组"), {"brand"},
                    false),
      catalog_entry("finance-controller", "Finn", "finance", pair("Controller", "财务管控"),
                    pair("Tracks spend and cash runway.", "跟踪支出和现金跑道。"), pair("Finance desk", "财务台"),
                    {"budget"}, true),
      catalog_entry("finance-forecaster", "Fay", "finance", pair("Forecaster", "预测分析"),
                    pair("Builds simple forecasts from your numbers.", "用你的数字做简单预测。"),
                    pair("Finance desk", "财务台"), {"forecast"}, false),
      catalog_entry("compliance-reviewer", "Rex", "compliance", pair("Risk reviewer", "风险审查"),
                    pair("Flags risky clauses and missing approvals.", "标出风险条款和缺失审批。"),
                    pair("Contract risk ladder", "合同风险阶梯"), {"contract", "risk"}, true),
      catalog_entry("compliance-auditor", "Ada", "compliance", pair("Audit trail keeper", "审计留痕"),
                    pair("Keeps decisions traceable.", "让每个决定都可追溯。"),
                    pair("Contract risk ladder", "合同风险阶梯"), {"audit"}, false),
      catalog_entry("support-triage", "Tia", "support", pair("Support triage", "工单分诊"),
                    pair("Sorts tickets by urgency and topic.", "按紧急度和主题整理工单。"),
                    pair("Support desk", "客服台"), {"tickets"}, false),
      catalog_entry("support-replier", "Remy", "support", pair("Reply drafter", "回复起草"),
                    pair("Drafts kind, accurate replies.", "起草友好准确的回复。"), pair("Support desk", "客服台"),
                    {"replies"}, false),
  });
  // Returning by value copies the whole array, so callers can edit their copy without touching the
  // shared static.
  return items;
}

// There are three templates. Each carries a default task type and mode, and estimatedCostHint is
// stored as a JSON number, not text.
Json task_templates() {
  static const Json items = Json::array({
      {{"id", "contract-redline"},
       {"name", "Contract redline · 合同红线"},
       {"category", "Legal · 法务"},
       {"description",
        "Review a contract, list risky clauses and propose redlines. · 审阅合同，列出风险条款并给出修改建议。"},
       {"defaultTaskType", "DOCUMENT_REVIEW"},
       {"defaultMode", "QUALITY"},
       {"estimatedCostHint", 0.4}},
      {{"id", "weekly-status"},
       {"name", "Weekly status report · 周报"},
       {"category", "Operations · 运营"},
       {"description", "Summarize this week's work, blockers and next steps. · 总结本周工作、阻碍和下一步。"},
       {"defaultTaskType", "REPORT"},
       {"defaultMode", "FAST"},
       {"estimatedCostHint", 0.1}},
      {{"id", "customer-follow-up-draft"},
       {"name", "Customer follow-up · 客户跟进"},
       {"category", "Sales · 销售"},
       {"description",
        "Draft a follow-up message with the next step for a customer. · 起草一条带下一步安排的客户跟进消息。"},
       {"defaultTaskType", "CHAT"},
       {"defaultMode", "FAST"},
       {"estimatedCostHint", 0.05}},
  });
  return items;
}

namespace {
// One workflow step: its key, its type ("AI" or "HUMAN_GATE"), a bilingual label and an English
// description.
Json step(const char* key, const char* type, const char* label, const char* description) {
  return {{"key", key}, {"type", type}, {"label", label}, {"description", description}};
}
}  // namespace

// In the first two templates the step keys equal the member ids of the contract-review and
// proposal-writer professions, in the same order. Those two end with a HUMAN_GATE step; the other
// two templates are AI-only.
Json collaboration_templates() {
  static const Json items = Json::array({
      {{"id", "contract-risk-ladder"},
       {"name", "Contract risk ladder · 合同风险阶梯"},
       {"category", "Collaboration · 协作"},
       {"description",
        "Intake, risk review and summary, then a human confirms. · 接收、风险审查和摘要，最后由真人确认。"},
       {"steps", Json::array({step("intake", "AI", "Intake · 接收", "Collect the contract and the ask"),
                              step("risk", "AI", "Risk review · 风险审查", "Flag risky clauses"),
                              step("summary", "AI", "Summary · 摘要", "Summarize findings and redlines"),
                              step("confirm", "HUMAN_GATE", "Human confirmation · 真人确认",
                                   "A human approves before anything is sent")})}},
      {{"id", "proposal-delivery-team"},
       {"name", "Proposal delivery team · 方案交付小组"},
       {"category", "Collaboration · 协作"},
       {"description",
        "Brief, structure and writing, with a human review before delivery. · 需求、结构和撰写，交付前由真人复核。"},
       {"steps", Json::array({step("brief", "AI", "Brief · 需求", "Capture the brief"),
                              step("structure", "AI", "Structure · 结构", "Outline the proposal"),
                              step("writer", "AI", "Writing · 撰写", "Write the draft"),
                              step("review", "HUMAN_GATE", "Human review · 真人复核", "A human reviews the draft")})}},
      {{"id", "sales-strike-team"},
       {"name", "Sales strike team · 销售突击队"},
       {"category", "Collaboration · 协作"},
       {"description", "Research, pitch and follow-up in one fast loop. · 研究、提案和跟进，一轮快速闭环。"},
       {"steps", Json::array({step("research", "AI", "Research · 研究", "Research the account"),
                              step("pitch", "AI", "Pitch · 提案", "Draft the pitch"),
                              step("follow", "AI", "Follow-up · 跟进", "Plan the follow-up")})}},
      {{"id", "merchant-ops-loop"},
       {"name", "Merchant ops loop · 商家运营闭环"},
       {"category", "Collaboration · 协作"},
       {"description", "Route, track and review recurring operations work. · 分流、跟踪并复核日常运营工作。"},
       {"steps", Json::array({step("route", "AI", "Route · 分流", "Route the request"),
                              step("track", "AI", "Track · 跟踪", "Track status and reminders"),
                              step("review", "AI", "Review · 复核", "Review the outcome")})}},
  });
  return items;
}

// Each policy pairs a mode (RISKY_ONLY, ALWAYS, NEVER) with a riskThreshold (MEDIUM, LOW, HIGH).
Json approval_strategy_templates() {
  static const Json items = Json::array({
      {{"id", "approve-risky-actions"},
       {"name", "Approve risky actions · 高风险操作需确认"},
       {"category", "Approval · 审批"},
       {"description", "Ask a human before sending, paying or deleting anything. · 发送、付款或删除前先问真人。"},
       {"policy", {{"mode", "RISKY_ONLY"}, {"riskThreshold", "MEDIUM"}}}},
      {{"id", "approve-everything"},
       {"name", "Approve every action · 每步都确认"},
       {"category", "Approval · 审批"},
       {"description", "Every outward action waits for a human. · 每个对外动作都等真人确认。"},
       {"policy", {{"mode", "ALWAYS"}, {"riskThreshold", "LOW"}}}},
      {{"id", "autopilot"},
       {"name", "Autopilot · 自动驾驶"},
       {"category", "Approval · 审批"},
       {"description", "The team acts on its own and reports afterwards. · 团队自主执行，事后汇报。"},
       {"policy", {{"mode", "NEVER"}, {"riskThreshold", "HIGH"}}}},
  });
  return items;
}

// Every element must be an object, because value() throws type_error on anything else; the four
// lists above meet this. With duplicate ids, the first one wins.
Json find_template(const Json& list, const std::string& id) {
  for (const auto& t : list) {
    if (t.value("id", std::string()) == id) return t;
  }
  // nullptr converts to JSON null, so callers test is_null() on the result.
  return nullptr;
}

}  // namespace zarnu::server
