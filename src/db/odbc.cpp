#include "db/odbc.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace db::odbc {

SQLHENV environment() {
  // Function-local statics are initialised once even when threads race for them. The handle
  // lives as long as the process: drivers keep using it until their last connection ends.
  static const SQLHENV env = [] {
    SQLHENV h = SQL_NULL_HENV;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return SQLHENV(SQL_NULL_HENV);
    SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return h;
  }();
  if (env == SQL_NULL_HENV) throw Error(QStringLiteral("The ODBC driver manager could not be initialised."));
  return env;
}

qsizetype wideLength(const SQLWCHAR* s, qsizetype capacity) {
  qsizetype n = 0;
  while (n < capacity && s[n]) ++n;
  return n;
}

QList<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
  QList<Diagnostic> result;
  // Drivers join several server messages into one record and cut it to the buffer, so take
  // the largest buffer the API can describe.
  std::vector<SQLWCHAR> text(32767);
  for (SQLSMALLINT i = 1;; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN rc =
        SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
    if (!succeeded(rc)) break;
    Diagnostic d;
    d.sqlState = fromWide(state, wideLength(state, 5));
    d.nativeCode = int(native);
    d.text = stripVendorPrefix(fromWide(text.data(), wideLength(text.data(), qsizetype(text.size()))));
    // libpq ends its messages with a line break; blanks (a PRINT's indent) stay.
    while (d.text.endsWith(QLatin1Char('\n')) || d.text.endsWith(QLatin1Char('\r'))) d.text.chop(1);
    d.text = withoutGenericTail(d.text);
    result.append(d);
  }
  return result;
}

QString withoutGenericTail(const QString& text) {
  // The PostgreSQL driver ends the server's error with ";", a line break and its own words
  // for the failed call, which tell the user nothing the server's message does not.
  static const QString tail = QStringLiteral(";\nError while executing the query");
  return text.endsWith(tail) && text.size() > tail.size() ? text.left(text.size() - tail.size()) : text;
}

QString stripVendorPrefix(const QString& text) {
  static const QRegularExpression prefix(QStringLiteral("^(?:\\[[^\\]\\r\\n]*\\])+"));
  QString s = text;
  s.remove(prefix);
  return s;
}

Error makeError(const QList<Diagnostic>& errors, const char* call) {
  if (errors.isEmpty())
    return Error(QStringLiteral("%1 failed without a message from the driver.").arg(QLatin1String(call)));
  QStringList lines;
  for (const Diagnostic& d : errors) lines.append(d.text);
  // The state of the failure itself, not of a warning that came before it.
  auto failure = std::find_if(errors.begin(), errors.end(), [](const Diagnostic& d) { return !d.isInfo(); });
  const Diagnostic& first = failure != errors.end() ? *failure : errors.first();
  return Error(lines.join(QLatin1Char('\n')), first.sqlState, first.nativeCode);
}

void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* call) {
  if (succeeded(rc) || rc == SQL_NO_DATA) return;
  if (rc == SQL_INVALID_HANDLE) throw Error(QStringLiteral("%1: invalid handle.").arg(QLatin1String(call)));
  throw makeError(diagnostics(handleType, handle), call);
}

} // namespace db::odbc
