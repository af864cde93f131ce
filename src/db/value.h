#pragma once
// One cell of a result. The fixed-size kinds live inside the value itself; only text and
// bytes own heap memory, so a grid of millions of numbers stays cheap.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <variant>

namespace db {

class Value {
public:
  // The order matches the alternatives of the storage below.
  enum class Kind : quint8 { Null, Integer, Real, Decimal, Text, Bytes, DateTime, Boolean, Guid };

  Value() = default;
  static Value integer(qint64 v) { return Value(Storage(std::in_place_index<1>, v)); }
  static Value real(double v) { return Value(Storage(std::in_place_index<2>, v)); }
  // An exact number in its text form ("-12.340"), so no digit is lost.
  static Value decimal(const QString& v) { return Value(Storage(std::in_place_index<3>, DecimalText{v})); }
  static Value text(const QString& v) { return Value(Storage(std::in_place_index<4>, v)); }
  static Value bytes(const QByteArray& v) { return Value(Storage(std::in_place_index<5>, v)); }
  // Days since 30.12.1899; the fraction is the time of day.
  static Value dateTime(double oleDate) { return Value(Storage(std::in_place_index<6>, OleDate{oleDate})); }
  static Value boolean(bool v) { return Value(Storage(std::in_place_index<7>, v)); }
  static Value guid(const QUuid& v) { return Value(Storage(std::in_place_index<8>, v)); }

  Kind kind() const { return static_cast<Kind>(m_v.index()); }
  bool isNull() const { return m_v.index() == 0; }

  // Each accessor converts what can be converted without guessing and gives 0 / empty
  // otherwise.
  qint64 toInt() const;
  double toDouble() const;
  bool toBool() const;
  QByteArray toBytes() const;
  double toOleDate() const;
  QUuid toUuid() const;
  // The text of text and decimal values; for the others, the text the grid shows
  // (dates as "dd.mm.yyyy hh:mm:ss", bytes as 0x..., null as an empty string).
  QString toString() const;

  bool operator==(const Value& other) const { return m_v == other.m_v; }

private:
  struct DecimalText {
    QString text;
    bool operator==(const DecimalText&) const = default;
  };
  struct OleDate {
    double days;
    bool operator==(const OleDate&) const = default;
  };
  using Storage = std::variant<std::monostate, qint64, double, DecimalText, QString, QByteArray, OleDate, bool, QUuid>;

  explicit Value(Storage v) : m_v(std::move(v)) {}

  Storage m_v;
};

// Date-times travel as OLE dates. Both directions take the wall-clock time as it is: no
// time zone is applied. fromOleDate gives a UTC QDateTime so that every wall-clock time
// exists (local time would skip the hour a clock change leaves out); the value is rounded
// to the millisecond.
double toOleDate(const QDateTime& dt);
double toOleDate(const QDate& date, const QTime& time);
double toOleDate(const QDate& date, double secondsOfDay);
QDateTime fromOleDate(double days);
QString formatOleDate(double days);

} // namespace db
