#pragma once
// What every part of the database layer needs from the ODBC API: the process-wide
// environment, string conversion and the reading of diagnostic records.
#include <QList>
#include <QString>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>

#include "common/codepage.h"
#include "db/error.h"

namespace db::odbc {

// The one ODBC environment of the process (ODBC 3 behaviour), created on first use.
SQLHENV environment();

// unixODBC's SQLWCHAR is UTF-16, the same as QString's storage.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
inline SQLWCHAR* wide(const QString& s) {
  return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(s.utf16())));
}
inline QString fromWide(const SQLWCHAR* s, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), length);
}
inline bool isAscii(const QString& s) { return codepage::isAscii(s); }
// Length of a zero-terminated wide string, capped at the buffer size.
qsizetype wideLength(const SQLWCHAR* s, qsizetype capacity);

struct Diagnostic {
  QString sqlState;
  int nativeCode = 0;
  QString text;
  // Class 01 is a warning or an informational message (PRINT, NOTICE); the rest are errors.
  bool isInfo() const { return sqlState.startsWith(QLatin1String("01")); }
};

QList<Diagnostic> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// "[unixODBC][FreeTDS][SQL Server]Login failed" -> "Login failed".
QString stripVendorPrefix(const QString& text);
// A driver's message without the generic words some drivers add after the server's own.
QString withoutGenericTail(const QString& text);

// An Error of the given error records (the first one's state and code); a generic one
// naming the failed call when the driver left none.
Error makeError(const QList<Diagnostic>& errors, const char* call);
// Reads the handle's diagnostics and throws them when rc is a failure.
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char* call);

inline bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

} // namespace db::odbc
