// The built-in team kinds. Order matters: projects are matched against it in this order and the
// first entry is the default.

export interface BilingualLabel {
  en: string;
  zh: string;
}

export interface ProfessionMember {
  id: string;
  name: string;
  role: BilingualLabel;
  /** Letter shown in the member's round badge. */
  avatar: string;
}

export interface Profession {
  id: string;
  icon: string;
  label: BilingualLabel;
  /** One-line team summary. */
  summary: BilingualLabel;
  members: readonly ProfessionMember[];
}

const PROFESSIONS: readonly Profession[] = [
  {
    id: 'contract-review',
    icon: '📄',
    label: { en: 'Contract Review', zh: '合同审查' },
    summary: {
      en: 'Intake · Risk · Summary · Confirmation',
      zh: '接收 · 风险 · 摘要 · 确认',
    },
    members: [
      { id: 'intake', name: 'Iris', role: { en: 'Intake', zh: '接收' }, avatar: 'I' },
      { id: 'risk', name: 'Rex', role: { en: 'Risk', zh: '风险' }, avatar: 'R' },
      { id: 'summary', name: 'Sana', role: { en: 'Summary', zh: '摘要' }, avatar: 'S' },
      { id: 'confirm', name: 'Connie', role: { en: 'Confirmation', zh: '确认' }, avatar: 'C' },
    ],
  },
  {
    id: 'proposal-writer',
    icon: '🧾',
    label: { en: 'Proposal Writer', zh: '方案写作' },
    summary: {
      en: 'Brief · Structure · Writing · Review',
      zh: '需求 · 结构 · 撰写 · 复核',
    },
    members: [
      { id: 'brief', name: 'Bea', role: { en: 'Brief', zh: '需求' }, avatar: 'B' },
      { id: 'structure', name: 'Theo', role: { en: 'Structure', zh: '结构' }, avatar: 'T' },
      { id: 'writer', name: 'Wynn', role: { en: 'Writing', zh: '撰写' }, avatar: 'W' },
      { id: 'review', name: 'Rina', role: { en: 'Review', zh: '复核' }, avatar: 'R' },
    ],
  },
  {
    id: 'customer-follow-up',
    icon: '🤝',
    label: { en: 'Customer Follow-up', zh: '客户跟进' },
    summary: {
      en: 'Context · Risk · Next step · Draft',
      zh: '上下文 · 风险 · 下一步 · 话术',
    },
    members: [
      { id: 'context', name: 'Cleo', role: { en: 'Context', zh: '上下文' }, avatar: 'C' },
      { id: 'risk', name: 'Rory', role: { en: 'Risk Signal', zh: '风险信号' }, avatar: 'R' },
      { id: 'next', name: 'Nia', role: { en: 'Next Step', zh: '下一步' }, avatar: 'N' },
      { id: 'draft', name: 'Drew', role: { en: 'Message Draft', zh: '话术草稿' }, avatar: 'D' },
    ],
  },
  {
    id: 'research-assistant',
    icon: '🔎',
    label: { en: 'Research Assistant', zh: '研究助理' },
    summary: {
      en: 'Source · Compare · Insight · Note',
      zh: '资料 · 对比 · 洞察 · 笔记',
    },
    members: [
      { id: 'source', name: 'Sora', role: { en: 'Source Reader', zh: '资料阅读' }, avatar: 'S' },
      { id: 'compare', name: 'Cam', role: { en: 'Compare', zh: '对比' }, avatar: 'C' },
      { id: 'insight', name: 'Ines', role: { en: 'Insight', zh: '洞察' }, avatar: 'I' },
      { id: 'note', name: 'Nora', role: { en: 'Research Note', zh: '研究笔记' }, avatar: 'N' },
    ],
  },
  {
    id: 'operations-coordinator',
    icon: '🧭',
    label: { en: 'Operations Coordinator', zh: '运营协调' },
    summary: {
      en: 'Coordinator · Router · Reminder · Reviewer',
      zh: '协调 · 分流 · 提醒 · 复核',
    },
    members: [
      { id: 'rory', name: 'Rory', role: { en: 'Router', zh: '分流' }, avatar: 'R' },
      { id: 'skye', name: 'Skye', role: { en: 'Status', zh: '状态' }, avatar: 'S' },
      { id: 'lina', name: 'Lina', role: { en: 'Reminder', zh: '提醒' }, avatar: 'L' },
      { id: 'reva', name: 'Reva', role: { en: 'Review', zh: '复核' }, avatar: 'V' },
    ],
  },
  {
    id: 'coding-assistant',
    icon: '⌨️',
    label: { en: 'Coding Assistant', zh: '编码助理' },
    summary: {
      en: 'Plan · Patch · Review · Test',
      zh: '规划 · 改码 · 复核 · 测试',
    },
    members: [
      { id: 'planner', name: 'Pax', role: { en: 'Planner', zh: '规划' }, avatar: 'P' },
      { id: 'builder', name: 'Bryn', role: { en: 'Builder', zh: '实现' }, avatar: 'B' },
      { id: 'reviewer', name: 'Reed', role: { en: 'Reviewer', zh: '复核' }, avatar: 'R' },
      { id: 'tester', name: 'Tess', role: { en: 'Tester', zh: '测试' }, avatar: 'T' },
    ],
  },
  {
    id: 'browser-qa',
    icon: '🌐',
    label: { en: 'Browser QA', zh: '浏览器 QA' },
    summary: {
      en: 'Explore · Click · Verify · Report',
      zh: '巡检 · 点击 · 验证 · 报告',
    },
    members: [
      { id: 'explorer', name: 'Eve', role: { en: 'Explorer', zh: '巡检' }, avatar: 'E' },
      { id: 'operator', name: 'Owen', role: { en: 'Operator', zh: '操作' }, avatar: 'O' },
      { id: 'verifier', name: 'Vera', role: { en: 'Verifier', zh: '验证' }, avatar: 'V' },
      { id: 'reporter', name: 'Rae', role: { en: 'Reporter', zh: '报告' }, avatar: 'R' },
    ],
  },
  {
    id: 'founder',
    icon: '💼',
    label: { en: 'Founder / Operator', zh: '创始人 / 运营' },
    summary: {
      en: 'Strategist · Operator · Hiring · Finance',
      zh: '战略 · 运营 · 招聘 · 财务',
    },
    members: [
      { id: 'strategist', name: 'Maya', role: { en: 'Strategist', zh: '战略' }, avatar: 'M' },
      { id: 'operator', name: 'Oscar', role: { en: 'Operator', zh: '运营' }, avatar: 'O' },
      { id: 'hiring', name: 'Hailey', role: { en: 'Hiring', zh: '招聘' }, avatar: 'H' },
      { id: 'finance', name: 'Finn', role: { en: 'Finance', zh: '财务' }, avatar: 'F' },
    ],
  },
  {
    id: 'developer',
    icon: '💻',
    label: { en: 'Software Developer', zh: '软件开发' },
    summary: {
      en: 'Backend · Frontend · DevOps · QA',
      zh: '后端 · 前端 · 运维 · 测试',
    },
    members: [
      { id: 'be', name: 'Bay', role: { en: 'Backend', zh: '后端' }, avatar: 'B' },
      { id: 'fe', name: 'Frey', role: { en: 'Frontend', zh: '前端' }, avatar: 'F' },
      { id: 'devops', name: 'Devo', role: { en: 'DevOps', zh: '运维' }, avatar: 'D' },
      { id: 'qa', name: 'Quinn', role: { en: 'QA', zh: '测试' }, avatar: 'Q' },
    ],
  },
  {
    id: 'marketing',
    icon: '📣',
    label: { en: 'Marketing', zh: '市场营销' },
    summary: {
      en: 'Strategy · Copy · Designer · Analyst',
      zh: '策略 · 文案 · 设计 · 分析',
    },
    members: [
      { id: 'strat', name: 'Mara', role: { en: 'Strategy', zh: '策略' }, avatar: 'M' },
      { id: 'copy', name: 'Cal', role: { en: 'Copy', zh: '文案' }, avatar: 'C' },
      { id: 'design', name: 'Daria', role: { en: 'Design', zh: '设计' }, avatar: 'D' },
      { id: 'analyst', name: 'Avi', role: { en: 'Analyst', zh: '分析' }, avatar: 'A' },
    ],
  },
  {
    id: 'product',
    icon: '🎯',
    label: { en: 'Product Manager', zh: '产品经理' },
    summary: {
      en: 'Research · PRD · Analyst · Roadmap',
      zh: '研究 · 文档 · 分析 · 规划',
    },
    members: [
      { id: 'researcher', name: 'Rae', role: { en: 'Research', zh: '研究' }, avatar: 'R' },
      { id: 'writer', name: 'Wren', role: { en: 'PRD', zh: '文档' }, avatar: 'W' },
      { id: 'analyst', name: 'Ana', role: { en: 'Analyst', zh: '分析' }, avatar: 'A' },
      { id: 'roadmap', name: 'Rio', role: { en: 'Roadmap', zh: '规划' }, avatar: 'R' },
    ],
  },
  {
    id: 'designer',
    icon: '🎨',
    label: { en: 'Designer', zh: '设计师' },
    summary: {
      en: 'UX · UI · Brand · Research',
      zh: '体验 · 界面 · 品牌 · 研究',
    },
    members: [
      { id: 'ux', name: 'Uma', role: { en: 'UX', zh: '体验' }, avatar: 'U' },
      { id: 'ui', name: 'Ivy', role: { en: 'UI', zh: '界面' }, avatar: 'I' },
      { id: 'brand', name: 'Bran', role: { en: 'Brand', zh: '品牌' }, avatar: 'B' },
      { id: 'research', name: 'Ren', role: { en: 'Research', zh: '研究' }, avatar: 'R' },
    ],
  },
  {
    id: 'content',
    icon: '✍',
    label: { en: 'Content Creator', zh: '内容创作' },
    summary: {
      en: 'Editor · Research · Promo · SEO',
      zh: '编辑 · 研究 · 推广 · SEO',
    },
    members: [
      { id: 'editor', name: 'Eli', role: { en: 'Editor', zh: '编辑' }, avatar: 'E' },
      { id: 'researcher', name: 'Rio', role: { en: 'Research', zh: '研究' }, avatar: 'R' },
      { id: 'promoter', name: 'Pia', role: { en: 'Promo', zh: '推广' }, avatar: 'P' },
      { id: 'seo', name: 'Sage', role: { en: 'SEO', zh: '优化' }, avatar: 'S' },
    ],
  },
];

export const ProfessionCatalogue = {
  /** Every profession, in catalogue order. */
  list(): readonly Profession[] {
    return PROFESSIONS;
  },
  byId(id: string | null | undefined): Profession | undefined {
    return PROFESSIONS.find((p) => p.id === id);
  },
  first(): Profession {
    return PROFESSIONS[0];
  },
  /** 52: the lower bound the team page uses for its count of joined AI members. */
  totalMembers(): number {
    return PROFESSIONS.reduce((n, p) => n + p.members.length, 0);
  },
};
