#pragma once
#include <QByteArray>
#include <QString>

#include <exception>

namespace db {

// A failure reported by the driver manager, the driver or the server. The text is the
// driver's own (every diagnostic record, one per line, without the "[vendor][driver]"
// prefixes), because that is what the user needs to see and search for.
class Error : public std::exception {
public:
  explicit Error(const QString& message, const QString& sqlState = {}, int nativeCode = 0);

  const char* what() const noexcept override { return m_utf8.constData(); }
  QString message() const { return m_message; }
  QString sqlState() const { return m_sqlState; }
  int nativeCode() const { return m_nativeCode; }
  // The statement was stopped by Connection::cancel().
  bool isCancelled() const;

private:
  QString m_message;
  QString m_sqlState;
  int m_nativeCode;
  QByteArray m_utf8;
};

} // namespace db
