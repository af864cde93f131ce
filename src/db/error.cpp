#include "db/error.h"

namespace db {

Error::Error(const QString& message, const QString& sqlState, int nativeCode)
    : m_message(message), m_sqlState(sqlState), m_nativeCode(nativeCode), m_utf8(message.toUtf8()) {}

bool Error::isCancelled() const {
  // HY008 is the ODBC code for a cancelled call; 57014 is what PostgreSQL reports.
  return m_sqlState == QLatin1String("HY008") || m_sqlState == QLatin1String("57014");
}

} // namespace db
