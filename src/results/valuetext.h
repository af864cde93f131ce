#pragma once
// The text of a result value as the grids, the column widths and the copies show it, in the
// user's locale: integers in decimal, fractions and exact numbers with the locale's decimal
// separator, date-times in the locale's short date and long time (the time left out at
// midnight), True and False, bytes as 0x and hex digits, a null as the empty text. What a
// date-time shows follows its column's type: a time column shows the time alone, midnight
// included (a time is held on the first day of the calendar, which is no date of the
// value's), a date column the date alone.
#include <QLocale>
#include <QString>

#include <limits>
#include <vector>

#include "db/cellreader.h"

class TValueText {
public:
  explicit TValueText(const QLocale& locale = QLocale::system());

  // type: the column's type code (common/utils.h).
  QString Text(const db::CellRef& cell, int type) const;
  // The length of Text(cell, type), cheaply: the worker measures every value it reads.
  qsizetype Length(const db::CellRef& cell, int type) const;

private:
  // A date or time format of the locale, compiled once: formatting millions of dates
  // through QLocale would cost more than fetching them.
  struct Token {
    enum Kind {
      Literal,
      Day,
      Day2,
      DayName,
      DayNameLong,
      Month,
      Month2,
      MonthName,
      MonthNameLong,
      Year2,
      Year4,
      Hour24,
      Hour24_2,
      Hour12,
      Hour12_2,
      Minute,
      Minute2,
      Second,
      Second2,
      Msec,
      Msec3,
      AmPm,
      AmPmLower
    };
    Kind kind;
    QString literal;
  };
  static std::vector<Token> Compile(const QString& format);
  struct DateParts {
    int year = 0, month = 0, day = 0, dayOfWeek = 0, msecs = 0;
    bool hasDate = true, hasTime = false;
  };
  DateParts Split(double oleDate, int type) const;
  QString DateTimeText(double oleDate, int type) const;
  QString RealText(double v) const;

  // The locale's names, made once: asking the locale allocates a new text every time.
  struct Names {
    QString monthShort[13], monthLong[13], dayShort[8], dayLong[8], am, pm, amLower, pmLower;
  };

  Names m_names;
  QChar m_point;
  std::vector<Token> m_date;
  std::vector<Token> m_time;
  // Rows of one result often share their day and hour: the calendar is asked once per day,
  // and a length is measured once per day (date part) and per hour (time part, when only
  // the hour can change its width).
  mutable qint64 m_lastDay = std::numeric_limits<qint64>::min();
  mutable DateParts m_lastDate;
  mutable qint64 m_dateLengthDay = std::numeric_limits<qint64>::min();
  mutable qsizetype m_dateLength = 0;
  bool m_timeWidthByHour = false;
  mutable int m_timeLengthHour = -1;
  mutable qsizetype m_timeLength = 0;
};
