/*
 * Keeps the product title, the caption and the server, database and login names in step with DB.
 * Open and Close only change the connection; OnConnectStateChanged then rereads the names through
 * the dialect's connection query, sets the application title and emits Changed, so it is meant to
 * run after each open or close. CheckConnect runs the dialect's test statement and, when that
 * throws, closes DB and runs the same refresh before the message box.
 */
#include "connection/connectionservice.h"

#include "db/dialect.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

namespace {
const QString kProductTitle = QStringLiteral("Tarvenix");
}

TConnectionService::TConnectionService(QObject* parent)
    : QObject(parent), LoadOptions(TLoadOptions::FromSettings()), m_caption(kProductTitle) {}

void TConnectionService::Open(const QString& connectionString, const QString& fallbackCaption) {
  // The wait cursor stays for the whole scope, covering the close and the open.
  platform::CursorGuard wait(platform::CursorGuard::Sql);
  // The old connection is closed before the new one is tried, so the open never runs beside it.
  DB.close();
  // Stored before the open so that the refresh run afterwards can name the connection when the
  // server query fails.
  m_fallbackCaption = fallbackCaption;
  DB.open(connectionString);
}

void TConnectionService::Close() { DB.close(); }

void TConnectionService::OnConnectStateChanged() {
  // Everything is reset first, so a closed DB leaves the product title and empty names.
  m_caption = kProductTitle;
  m_server.clear();
  m_database.clear();
  m_login.clear();
  if (DB.isOpen()) {
    try {
      platform::CursorGuard wait(platform::CursorGuard::Sql);
      const auto rows = DB.query(DB.dialect().connectionQuery());
      // Fewer than three columns would make r[2] out of range; throwing sends this case to the
      // fallback below.
      if (rows.isEmpty() || rows.first().size() < 3) throw std::runtime_error("no connection parameters");
      const auto& r = rows.first();
      // Column 0 is the server, 1 the database, 2 the login; a row ("srv", "sales", "ann") gives
      // "sales.srv (ann)".
      m_caption = QStringLiteral("%1.%2 (%3)").arg(r[1].toString(), r[0].toString(), r[2].toString());
      m_server = r[0].toString();
      m_database = r[1].toString();
      m_login = r[2].toString();
    } catch (const std::exception&) {
      // Not worth a box: the dialog's own texts name the connection well enough.
      m_caption = m_fallbackCaption;
      // In the fallback only the server takes the fallback text; the database and login stay
      // empty.
      m_server = m_fallbackCaption;
    }
  }
  platform::setApplicationTitle(m_caption);
  emit Changed();
}

bool TConnectionService::CheckConnect(QWidget* parent) {
  if (!DB.isOpen()) return false;
  try {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    DB.execute(DB.dialect().connectionTest());
    return true;
  } catch (const std::exception&) {
    DB.close();
    OnConnectStateChanged();
    platform::ui().message(parent, QStringLiteral("Соединение"),
                           QStringLiteral("Соединение с базой данных отсутствует."), QMessageBox::Critical);
    return false;
  }
}

QString TConnectionService::SessionConnectionString() const {
  if (!DB.isOpen()) return {};
  // Only a PostgreSQL connection gets the fetch options added.
  return ::SessionConnectionString(DB.connectionString(), DB.dialect().kind() == db::Dialect::Kind::PostgreSQL);
}

QString SessionConnectionString(const QString& mainConnectionString, bool postgres) {
  // A string that already names UseDeclareFetch, in any case, is returned unchanged, so the user's
  // own setting stands.
  if (!postgres || mainConnectionString.contains(QLatin1String("UseDeclareFetch"), Qt::CaseInsensitive))
    return mainConnectionString;
  QString s = mainConnectionString;
  // "Driver=X;Server=s" becomes "Driver=X;Server=s;UseDeclareFetch=1;Fetch=1000"; an empty string
  // gets the options alone, with no leading semicolon.
  if (!s.isEmpty() && !s.endsWith(QLatin1Char(';'))) s += QLatin1Char(';');
  return s + QStringLiteral("UseDeclareFetch=1;Fetch=1000");
}
