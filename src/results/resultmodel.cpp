#include "results/resultmodel.h"

#include <QColor>

#include "common/utils.h"

namespace {

constexpr qsizetype kShownChars = 300;

} // namespace

TResultModel::TResultModel(std::unique_ptr<THeldSet> set, QStringList hints, QObject* parent)
    : QAbstractTableModel(parent), m_set(std::move(set)), m_hints(std::move(hints)) {}

QString TResultModel::VTGetText(qsizetype row, int column) const {
  const db::CellRef cell = m_set->Cell(row, column);
  if (cell.kind == db::Value::Kind::Null) return QStringLiteral("null");
  // A long text is cut before it is copied: a 10 MB value costs no more to paint than a word.
  if (cell.kind == db::Value::Kind::Text && cell.text.size() > kShownChars)
    return cell.text.left(kShownChars).toString() + QStringLiteral(" <...>");
  QString text = m_text.Text(cell);
  if (text.size() > kShownChars) text = text.left(kShownChars) + QStringLiteral(" <...>");
  return text;
}

int TResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_set->RowCount()); }

int TResultModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_set->ColCount(); }

QVariant TResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole: return VTGetText(index.row(), index.column());
  case Qt::TextAlignmentRole:
    return QVariant::fromValue(Qt::AlignVCenter |
                               (IsNumberType(m_set->TypeList.value(index.column())) ? Qt::AlignRight : Qt::AlignLeft));
  case Qt::ForegroundRole:
    // "null" shows grey, so it cannot be taken for a text.
    if (m_set->IsNull(index.row(), index.column())) return QColor(0xC0, 0xC0, 0xC0);
    return {};
  default: return {};
  }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_set->ColCount()) return {};
  switch (role) {
  case Qt::DisplayRole: return m_set->ColList.value(section);
  case HintRole: return m_hints.value(section);
  case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  default: return {};
  }
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}
