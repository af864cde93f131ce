/*
 * Panels are laid out left to right from their widths alone: panelRect sums the widths before a
 * panel, and both painting and the partial repaint after each change use it to find a panel's
 * area.
 */
#include "common/statuspanels.h"

#include <QPainter>
#include <QStyleOption>

StatusPanels::StatusPanels(const std::vector<int>& widths, QWidget* parent) : QStatusBar(parent) {
  for (int w : widths) m_panels.push_back({w, {}, {}});
  setSizeGripEnabled(false);
}

QString StatusPanels::panelText(int i) const { return m_panels.at(i).text; }

void StatusPanels::setPanelText(int i, const QString& text) {
  // An unchanged text costs no repaint; at() throws for a panel number out of range.
  if (m_panels.at(i).text == text) return;
  m_panels.at(i).text = text;
  update(panelRect(i));
}

void StatusPanels::setPanelPainter(int i, Painter painter) {
  m_panels.at(i).painter = std::move(painter);
  update(panelRect(i));
}

QRect StatusPanels::panelRect(int i) const {
  int left = 0;
  for (int k = 0; k < i; ++k) left += m_panels[k].width;
  const bool last = i == int(m_panels.size()) - 1;
  // The last panel stretches: widths 100 and 50 in a bar 300 wide give the second panel 200, and
  // it is never narrower than its own width.
  const int width = last ? qMax(m_panels[i].width, this->width() - left) : m_panels[i].width;
  return QRect(left, 0, width, height());
}

QSize StatusPanels::sizeHint() const {
  int w = 0;
  for (const auto& p : m_panels) w += p.width;
  return QSize(w, fontMetrics().height() + 7);
}

void StatusPanels::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < int(m_panels.size()); ++i) {
    const QRect r = panelRect(i);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(r.topRight() + QPoint(-1, 2), r.bottomRight() + QPoint(-1, -2));
    if (m_panels[i].painter) {
      p.save();
      m_panels[i].painter(p, r);
      p.restore();
    } else {
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_panels[i].text);
    }
  }
}
