/*
 * Turns result cells into the text the grids show, and measures that text's length without
 * building it. The constructor compiles the locale's short date and long time formats into token
 * lists with Compile, and reads the locale's month, day and AM/PM names once. render walks a token
 * list into either a TextSink, which appends text, or a LengthSink, which only counts characters,
 * so Text and Length share one formatting path. Split turns an OLE date into calendar parts and
 * keeps the last day it converted; Length also keeps the date part's length per day and the time
 * part's per hour, all in mutable members that const calls update.
 */
#include "results/valuetext.h"

#include <QDate>

#include <algorithm>
#include <cmath>

#include "common/utils.h"

namespace {

// Receives the pieces of a formatted date: either the text itself or only its length.
struct TextSink {
  QString& out;
  void text(QStringView s) { out += s; }
  void number(int v, int width) {
    // Width 2 pads one zero below 10: 7 becomes "07".
    if (width == 2 && v < 10) out += QLatin1Char('0');
    // Width 3 pads to three digits: 5 becomes "005" and 42 becomes "042".
    if (width == 3 && v < 100) out += v < 10 ? QLatin1String("00") : QLatin1String("0");
    out += QString::number(v);
  }
};

struct LengthSink {
  qsizetype length = 0;
  void text(QStringView s) { length += s.size(); }
  // Counts the digits of v and takes at least the width, as TextSink pads for widths 2 and 3: 7 at
  // width 2 counts 2.
  void number(int v, int width) {
    int digits = 1;
    for (int x = v; x >= 10; x /= 10) ++digits;
    length += qMax(digits, width);
  }
};

int digitCount(qint64 v) {
  // The minus sign counts as one character, and the value is negated as unsigned so the lowest
  // qint64 does not overflow: -120 counts 4.
  int n = v < 0 ? 2 : 1;
  for (quint64 x = v < 0 ? 0 - quint64(v) : quint64(v); x >= 10; x /= 10) ++n;
  return n;
}

// The time zone is not part of a value: a wall-clock time is shown as it is.
QString withoutZone(QString format) {
  // simplified then collapses the space the marker leaves: "HH:mm:ss t" becomes "HH:mm:ss".
  format.remove(QLatin1Char('t'));
  return format.simplified();
}

template <typename Sink>
void render(Sink& sink, const auto& tokens, const auto& names, const auto& p) {
  using K = std::remove_cvref_t<decltype(tokens.front())>;
  // msecs counts from midnight: 45296789 gives 12:34:56 and 789 milliseconds.
  const int hour = p.msecs / 3600000, minute = p.msecs / 60000 % 60, second = p.msecs / 1000 % 60;
  const int msec = p.msecs % 1000;
  // Midnight and noon show as 12 on the 12-hour clock, and 13 shows as 1.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  for (const auto& t : tokens) {
    switch (t.kind) {
    case K::Literal: sink.text(t.literal); break;
    case K::Day: sink.number(p.day, 1); break;
    case K::Day2: sink.number(p.day, 2); break;
    // The name arrays are indexed from 1 (days 1 to 7, months 1 to 12), which is why they hold 8
    // and 13 entries.
    case K::DayName: sink.text(names.dayShort[p.dayOfWeek]); break;
    case K::DayNameLong: sink.text(names.dayLong[p.dayOfWeek]); break;
    case K::Month: sink.number(p.month, 1); break;
    case K::Month2: sink.number(p.month, 2); break;
    case K::MonthName: sink.text(names.monthShort[p.month]); break;
    case K::MonthNameLong: sink.text(names.monthLong[p.month]); break;
    // Only the last two digits are shown: 2024 gives "24".
    case K::Year2: sink.number(p.year % 100, 2); break;
    case K::Year4: sink.number(p.year, 4); break;
    case K::Hour24: sink.number(hour, 1); break;
    case K::Hour24_2: sink.number(hour, 2); break;
    case K::Hour12: sink.number(hour12, 1); break;
    case K::Hour12_2: sink.number(hour12, 2); break;
    case K::Minute: sink.number(minute, 1); break;
    case K::Minute2: sink.number(minute, 2); break;
    case K::Second: sink.number(second, 1); break;
    case K::Second2: sink.number(second, 2); break;
    case K::Msec: sink.number(msec, 1); break;
    case K::Msec3: sink.number(msec, 3); break;
    case K::AmPm: sink.text(hour < 12 ? names.am : names.pm); break;
    case K::AmPmLower: sink.text(hour < 12 ? names.amLower : names.pmLower); break;
    }
  }
}

} // namespace

TValueText::TValueText(const QLocale& locale)
    : m_point(locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().front()),
      m_date(Compile(locale.dateFormat(QLocale::ShortFormat))),
      m_time(Compile(withoutZone(locale.timeFormat(QLocale::LongFormat)))) {
  for (int m = 1; m <= 12; ++m) {
    m_names.monthShort[m] = locale.monthName(m, QLocale::ShortFormat);
    m_names.monthLong[m] = locale.monthName(m, QLocale::LongFormat);
  }
  for (int d = 1; d <= 7; ++d) {
    m_names.dayShort[d] = locale.dayName(d, QLocale::ShortFormat);
    m_names.dayLong[d] = locale.dayName(d, QLocale::LongFormat);
  }
  m_names.am = locale.amText();
  m_names.pm = locale.pmText();
  m_names.amLower = m_names.am.toLower();
  m_names.pmLower = m_names.pm.toLower();
  // Minute2, Second2 and Msec3 have fixed widths, so when none of the other minute, second or
  // millisecond tokens appear, the time's length can change only with the hour (a one-digit hour,
  // the AM/PM text), and Length may keep it per hour.
  m_timeWidthByHour = std::none_of(m_time.begin(), m_time.end(), [](const Token& t) {
    return t.kind == Token::Minute || t.kind == Token::Second || t.kind == Token::Msec;
  });
}

// The subset of QLocale's format letters that locales use; quoted text stays literal.
std::vector<TValueText::Token> TValueText::Compile(const QString& format) {
  std::vector<Token> tokens;
  // Adjacent literal text is merged into one token.
  auto literal = [&](const QString& s) {
    if (!tokens.empty() && tokens.back().kind == Token::Literal) tokens.back().literal += s;
    else
      tokens.push_back({Token::Literal, s});
  };
  // Each step looks at a run of one repeated letter and consumes all or part of it.
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i];
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run] == c) ++run;
    using K = Token::Kind;
    // The token is chosen by the run's length, capped at the list's size, and only that many
    // letters are consumed: "dddddd" gives DayNameLong for four letters, then Day2 for the last
    // two.
    auto pick = [&](std::initializer_list<K> byRun) {
      const qsizetype n = qMin<qsizetype>(run, qsizetype(byRun.size()));
      tokens.push_back({*(byRun.begin() + n - 1), {}});
      i += n;
    };
    // Two quotes in a row give one quote; a quote with no closing quote makes the rest of the
    // format literal. "'at'" gives the literal "at".
    if (c == QLatin1Char('\'')) {
      const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
      if (end == i + 1) literal(QStringLiteral("'"));
      else
        literal(format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1));
      i = end < 0 ? format.size() : end + 1;
    } else if (c == QLatin1Char('d')) {
      pick({K::Day, K::Day2, K::DayName, K::DayNameLong});
    } else if (c == QLatin1Char('M')) {
      pick({K::Month, K::Month2, K::MonthName, K::MonthNameLong});
    } else if (c == QLatin1Char('y')) {
      // Four or more y's give a four-digit year consuming four letters; otherwise two at most are
      // consumed: "yyy" gives Year2 and then another Year2.
      tokens.push_back({run >= 4 ? K::Year4 : K::Year2, {}});
      i += run >= 4 ? 4 : qMin<qsizetype>(run, 2);
    } else if (c == QLatin1Char('H')) {
      pick({K::Hour24, K::Hour24_2});
    } else if (c == QLatin1Char('h')) {
      // Qt's h is the 12-hour clock only next to an AM/PM marker.
      const bool ampm = format.contains(QLatin1String("AP"), Qt::CaseInsensitive) ||
                        format.contains(QLatin1Char('A')) || format.contains(QLatin1Char('a'));
      ampm ? pick({K::Hour12, K::Hour12_2}) : pick({K::Hour24, K::Hour24_2});
    } else if (c == QLatin1Char('m')) {
      pick({K::Minute, K::Minute2});
    } else if (c == QLatin1Char('s')) {
      pick({K::Second, K::Second2});
    } else if (c == QLatin1Char('z')) {
      // Three or more z's give Msec3 consuming three; otherwise one z at a time becomes Msec, so
      // "zz" gives two Msec tokens.
      tokens.push_back({run >= 3 ? K::Msec3 : K::Msec, {}});
      i += run >= 3 ? 3 : 1;
    } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
      // A following p or P is consumed with it; the case of the first letter alone picks AmPm or
      // AmPmLower.
      const bool pair = i + 1 < format.size() && format[i + 1].toLower() == QLatin1Char('p');
      tokens.push_back({c == QLatin1Char('A') ? K::AmPm : K::AmPmLower, {}});
      i += pair ? 2 : 1;
    } else {
      // Every other character, separators included, is kept as literal text.
      literal(QString(c));
      ++i;
    }
  }
  return tokens;
}

// The wall-clock parts of an OLE date, rounded to the millisecond as db::fromOleDate does.
TValueText::DateParts TValueText::Split(double oleDate, int type) const {
  constexpr qint64 kMsecsPerDay = 86400000;
  // The whole part is the day and the fraction's magnitude the time of day, for negative dates
  // too: -1.25 gives day -1 at 06:00.
  const double whole = std::trunc(oleDate);
  qint64 day = qint64(whole);
  qint64 msecs = std::llround(std::fabs(oleDate - whole) * kMsecsPerDay);
  // A fraction that rounds up to a full day moves the day one further from zero: 0.9999999999
  // gives day 1 at 00:00.
  if (msecs >= kMsecsPerDay) {
    msecs -= kMsecsPerDay;
    day += oleDate < 0 ? -1 : 1;
  }
  // The calendar is asked only when the day changes; m_lastDay starts at the lowest qint64, so the
  // first call always converts.
  if (day != m_lastDay) {
    // OLE day 0 is 30 December 1899, so day 2 is 1 January 1900.
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const QDate date = QDate::fromJulianDay(epoch + day);
    date.getDate(&m_lastDate.year, &m_lastDate.month, &m_lastDate.day);
    m_lastDate.dayOfWeek = date.dayOfWeek();
    m_lastDay = day;
  }
  DateParts p = m_lastDate;
  p.msecs = int(msecs);
  p.hasDate = type != typecode::DBTime;
  // A time column always shows its time; otherwise midnight leaves the time out, and a date column
  // never shows it.
  p.hasTime = type == typecode::DBTime || (msecs != 0 && type != typecode::DBDate);
  return p;
}

QString TValueText::DateTimeText(double oleDate, int type) const {
  const DateParts p = Split(oleDate, type);
  QString out;
  out.reserve(32);
  TextSink sink{out};
  if (p.hasDate) render(sink, m_date, m_names, p);
  if (p.hasDate && p.hasTime) out += QLatin1Char(' ');
  if (p.hasTime) render(sink, m_time, m_names, p);
  return out;
}

QString TValueText::RealText(double v) const {
  // Up to 15 significant digits; the point is then swapped for the locale's: 0.1 becomes "0,1"
  // where the separator is a comma.
  QString s = QString::number(v, 'g', 15);
  if (m_point != QLatin1Char('.')) s.replace(QLatin1Char('.'), m_point);
  return s;
}

QString TValueText::Text(const db::CellRef& cell, int type) const {
  using K = db::Value::Kind;
  switch (cell.kind) {
  case K::Null: return {};
  case K::Integer: return QString::number(cell.integer);
  case K::Real: return RealText(cell.real);
  case K::Decimal: {
    QString s = cell.text.toString();
    if (m_point != QLatin1Char('.')) s.replace(QLatin1Char('.'), m_point);
    return s;
  }
  case K::Text: return cell.text.toString();
  // Bytes 0A and FF give "0x0AFF", two characters plus two per byte.
  case K::Bytes: return QStringLiteral("0x") + QString::fromLatin1(cell.bytes.toByteArray().toHex().toUpper());
  case K::DateTime: return DateTimeText(cell.real, type);
  // Booleans are not translated, which lets Length count 4 and 5.
  case K::Boolean: return cell.integer ? QStringLiteral("True") : QStringLiteral("False");
  case K::Guid: return cell.guid.toString(QUuid::WithBraces).toUpper();
  }
  return {};
}

// Follows Text kind by kind; only a real number is formatted to be measured.
qsizetype TValueText::Length(const db::CellRef& cell, int type) const {
  using K = db::Value::Kind;
  switch (cell.kind) {
  case K::Null: return 0;
  case K::Integer: return digitCount(cell.integer);
  case K::Decimal:
  // Swapping the decimal point keeps a decimal's length, so the raw text's length is used.
  case K::Text: return cell.text.size();
  case K::Bytes: return 2 + 2 * cell.bytes.size();
  case K::Boolean: return cell.integer ? 4 : 5;
  case K::Guid: return 38;
  case K::Real: return RealText(cell.real).size();
  case K::DateTime: {
    const DateParts p = Split(cell.real, type);
    // One character for the space between date and time.
    qsizetype length = p.hasDate && p.hasTime ? 1 : 0;
    if (p.hasDate) {
      // Month and day names can change the date's width, so its length is measured once per day;
      // Split has just set m_lastDay.
      if (m_dateLengthDay != m_lastDay) {
        LengthSink sink;
        render(sink, m_date, m_names, p);
        m_dateLength = sink.length;
        m_dateLengthDay = m_lastDay;
      }
      length += m_dateLength;
    }
    if (p.hasTime) {
      const int hour = p.msecs / 3600000;
      // When more than the hour can change the width, the time is measured every call, and -1
      // keeps the per-hour cache from ever matching.
      if (!m_timeWidthByHour || hour != m_timeLengthHour) {
        LengthSink sink;
        render(sink, m_time, m_names, p);
        m_timeLength = sink.length;
        m_timeLengthHour = m_timeWidthByHour ? hour : -1;
      }
      length += m_timeLength;
    }
    return length;
  }
  }
  return 0;
}
