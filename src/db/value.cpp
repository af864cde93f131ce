#include "db/value.h"

#include <QLocale>

#include <cmath>

namespace db {
namespace {

constexpr qint64 kMsecsPerDay = 86400000;

qint64 oleEpochJulianDay() {
  // Computed once, on the first call.
  static const qint64 jd = QDate(1899, 12, 30).toJulianDay();
  return jd;
}

} // namespace

double toOleDate(const QDate& date, double secondsOfDay) {
  // An invalid date gives 0, the epoch itself.
  if (!date.isValid()) return 0;
  double days = double(date.toJulianDay() - oleEpochJulianDay());
  double fraction = secondsOfDay / 86400.0;
  // Before the epoch the whole part counts backwards but the time of day still counts
  // forwards: -1.25 is 29.12.1899 06:00.
  return days < 0 ? days - fraction : days + fraction;
}

double toOleDate(const QDate& date, const QTime& time) {
  return toOleDate(date, time.isValid() ? time.msecsSinceStartOfDay() / 1000.0 : 0.0);
}

double toOleDate(const QDateTime& dt) { return toOleDate(dt.date(), dt.time()); }

QDateTime fromOleDate(double value) {
  if (!std::isfinite(value)) return {};
  // trunc goes toward zero, so the fraction is always taken forwards: -1.25 gives day -1 and
  // llround(0.25 * 86400000) = 21600000 ms, 06:00 on 29.12.1899.
  double whole = std::trunc(value);
  qint64 day = qint64(whole);
  qint64 msecs = std::llround(std::fabs(value - whole) * kMsecsPerDay);
  if (msecs >= kMsecsPerDay) { // rounding reached midnight
    msecs -= kMsecsPerDay;
    day += value < 0 ? -1 : 1;
  }
  QDate date = QDate::fromJulianDay(oleEpochJulianDay() + day);
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::UTC);
}

QString formatOleDate(double days) { return fromOleDate(days).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")); }

qint64 Value::toInt() const {
  switch (kind()) {
  case Kind::Integer: return std::get<qint64>(m_v);
  // The cast truncates toward zero: 2.9 gives 2, -2.9 gives -2.
  case Kind::Real: return qint64(std::get<double>(m_v));
  case Kind::Boolean: return std::get<bool>(m_v) ? 1 : 0;
  case Kind::Decimal:
  // Parsed as a double first, so "12.7" gives 12, and digits beyond a double's precision are lost.
  case Kind::Text: return qint64(toDouble());
  default: return 0;
  }
}

double Value::toDouble() const {
  switch (kind()) {
  case Kind::Integer: return double(std::get<qint64>(m_v));
  case Kind::Real: return std::get<double>(m_v);
  case Kind::Boolean: return std::get<bool>(m_v) ? 1 : 0;
  case Kind::Decimal: return std::get<DecimalText>(m_v).text.toDouble();
  // Text is trimmed before parsing, decimal text is not; text that is not a number gives 0.
  case Kind::Text: return std::get<QString>(m_v).trimmed().toDouble();
  case Kind::DateTime: return std::get<OleDate>(m_v).days;
  default: return 0;
  }
}

bool Value::toBool() const {
  if (kind() == Kind::Boolean) return std::get<bool>(m_v);
  // Null, dates as 0 days and unparsable text give false.
  return toDouble() != 0;
}

QByteArray Value::toBytes() const {
  if (kind() == Kind::Bytes) return std::get<QByteArray>(m_v);
  if (kind() == Kind::Text) return std::get<QString>(m_v).toUtf8();
  return {};
}

double Value::toOleDate() const { return kind() == Kind::DateTime ? std::get<OleDate>(m_v).days : 0; }

QUuid Value::toUuid() const {
  if (kind() == Kind::Guid) return std::get<QUuid>(m_v);
  if (kind() == Kind::Text) return QUuid::fromString(std::get<QString>(m_v));
  return {};
}

QString Value::toString() const {
  switch (kind()) {
  case Kind::Null: return {};
  case Kind::Integer: return QString::number(std::get<qint64>(m_v));
  // The shortest form that reads back to the same double: 0.1 shows as "0.1".
  case Kind::Real: return QString::number(std::get<double>(m_v), 'g', QLocale::FloatingPointShortest);
  case Kind::Decimal: return std::get<DecimalText>(m_v).text;
  case Kind::Text: return std::get<QString>(m_v);
  // The bytes 0A FF show as "0x0AFF".
  case Kind::Bytes: return QStringLiteral("0x") + QString::fromLatin1(std::get<QByteArray>(m_v).toHex().toUpper());
  case Kind::DateTime: return formatOleDate(std::get<OleDate>(m_v).days);
  case Kind::Boolean: return std::get<bool>(m_v) ? QStringLiteral("1") : QStringLiteral("0");
  case Kind::Guid: return std::get<QUuid>(m_v).toString(QUuid::WithoutBraces).toUpper();
  }
  return {};
}

} // namespace db
