#include "results/gridorder.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "common/utils.h"
#include "results/valuetext.h"

namespace gridorder {

namespace {

using Kind = db::Value::Kind;

enum class State : quint8 { Null, Value, Failed };

bool IsNumeric(Kind k) {
  return k == Kind::Integer || k == Kind::Boolean || k == Kind::Real || k == Kind::DateTime || k == Kind::Decimal;
}

// A value as a double; false when it has none (a text that is no number, bytes, a GUID).
bool ToDouble(const db::CellRef& c, double& out) {
  switch (c.kind) {
  case Kind::Integer:
  case Kind::Boolean: out = double(c.integer); return true;
  case Kind::Real:
  case Kind::DateTime: out = c.real; return true;
  case Kind::Decimal:
  case Kind::Text: {
    bool ok = false;
    out = QLocale::c().toDouble(c.text.trimmed(), &ok);
    if (!ok) out = QLocale::system().toDouble(c.text.trimmed(), &ok);
    return ok && std::isfinite(out);
  }
  default: return false;
  }
}

// The stable sort of keys, each carrying its row; less is the ascending order.
template <typename Key, typename Less>
void SortKeys(std::vector<Key>& keys, bool descending, Less less, std::vector<qint32>& order) {
  if (descending) std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return less(b, a); });
  else
    std::stable_sort(keys.begin(), keys.end(), less);
  for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].row;
}

struct NumberKey {
  double value;
  qint32 row;
  State state;
};

// A null comes before everything (another null is equal); a value that failed to convert
// is equal to every other value.
template <typename Key, typename Compare>
bool KeyLess(const Key& a, const Key& b, Compare compare) {
  if (a.state == State::Null) return b.state != State::Null;
  if (b.state == State::Null) return false;
  if (a.state == State::Failed || b.state == State::Failed) return false;
  return compare(a, b) < 0;
}

void SortNumbers(const THeldSet& set, int column, bool descending, std::vector<qint32>& order) {
  std::vector<NumberKey> keys(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const db::CellRef c = set.Cell(order[i], column);
    NumberKey& k = keys[i];
    k.row = order[i];
    k.value = 0;
    k.state = c.kind == Kind::Null ? State::Null : ToDouble(c, k.value) ? State::Value : State::Failed;
  }
  SortKeys(
      keys, descending,
      [](const NumberKey& a, const NumberKey& b) {
        return KeyLess(a, b, [](const NumberKey& x, const NumberKey& y) { return CompareNumbers(x.value, y.value); });
      },
      order);
}

struct TextKey {
  QStringView text;
  qint32 row;
  State state;
};

void SortTexts(const THeldSet& set, int column, bool descending, std::vector<qint32>& order) {
  const QCollator collator = TextCollator();
  const TValueText shown;
  std::deque<QString> made; // texts of values held in another form; views point into them
  std::vector<TextKey> keys(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    const db::CellRef c = set.Cell(order[i], column);
    TextKey& k = keys[i];
    k.row = order[i];
    k.state = c.kind == Kind::Null ? State::Null : State::Value;
    if (c.kind == Kind::Text) k.text = c.text;
    else if (c.kind != Kind::Null)
      k.text = made.emplace_back(shown.Text(c, set.TypeList.value(column)));
  }
  SortKeys(
      keys, descending,
      [&](const TextKey& a, const TextKey& b) {
        return KeyLess(a, b, [&](const TextKey& x, const TextKey& y) { return collator.compare(x.text, y.text); });
      },
      order);
}

// An OLE date before the calendar's first day counts its days backwards and its time of day
// forwards (-1.25 is the day before, 06:00, and comes before -1.75, 18:00): in this form the
// numbers follow the clock.
double Chronological(double oleDate) {
  const double day = std::trunc(oleDate);
  return day + std::fabs(oleDate - day);
}

template <typename T>
int Three(const T& a, const T& b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Values of any other kind: compared as what they are when both are of one kind or both
// are numbers; otherwise they are not comparable, which counts as equal.
int CompareOther(const db::CellRef& a, const db::CellRef& b) {
  if (a.kind == b.kind) {
    switch (a.kind) {
    case Kind::Integer:
    case Kind::Boolean: return Three(a.integer, b.integer);
    case Kind::Real: return Three(a.real, b.real);
    case Kind::DateTime: return Three(Chronological(a.real), Chronological(b.real));
    case Kind::Text: return Three(a.text.compare(b.text), 0);
    case Kind::Bytes: {
      const int c = std::memcmp(a.bytes.data(), b.bytes.data(), size_t(std::min(a.bytes.size(), b.bytes.size())));
      return c ? Three(c, 0) : Three(a.bytes.size(), b.bytes.size());
    }
    case Kind::Guid: return Three(a.guid, b.guid);
    default: break;
    }
  }
  double x, y;
  if (IsNumeric(a.kind) && IsNumeric(b.kind) && ToDouble(a, x) && ToDouble(b, y)) return Three(x, y);
  return 0;
}

void SortOthers(const THeldSet& set, int column, bool descending, std::vector<qint32>& order) {
  auto less = [&](qint32 r1, qint32 r2) {
    const db::CellRef a = set.Cell(r1, column), b = set.Cell(r2, column);
    if (a.kind == Kind::Null) return b.kind != Kind::Null;
    if (b.kind == Kind::Null) return false;
    return CompareOther(a, b) < 0;
  };
  if (descending) std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) { return less(b, a); });
  else
    std::stable_sort(order.begin(), order.end(), less);
}

} // namespace

int CompareNumbers(double a, double b) {
  const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
  if (std::fabs(a - b) <= tolerance) return 0;
  return a < b ? -1 : 1;
}

QCollator TextCollator() {
  QCollator collator(QLocale::system());
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator;
}

void SortRows(const THeldSet& set, int column, bool descending, std::vector<qint32>& order) {
  if (column < 0 || column >= set.ColCount()) return;
  const int type = set.TypeList.value(column);
  if (IsTextType(type)) SortTexts(set, column, descending, order);
  else if (IsNumberType(type))
    SortNumbers(set, column, descending, order);
  else
    SortOthers(set, column, descending, order);
}

} // namespace gridorder
