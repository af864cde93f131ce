// Opening connections: drivers and data sources, and servers that are not there or do not
// answer.
#include <QElapsedTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "db/connstring.h"
#include "db/dialect.h"
#include "db/drivers.h"
#include "dbtest.h"
#include "testenv.h"

namespace {

// A loopback TCP port whose connections the kernel accepts but nobody ever answers, or,
// once closed, a port where nothing listens.
class SilentListener {
public:
  // Binds to loopback with the port left at zero, so the kernel picks a free port, and getsockname
  // then reads back which one it chose. The backlog of 8 lets the kernel finish handshakes that
  // nobody ever accepts. Any failure stops the whole test run through qFatal, not just one test.
  SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      qFatal("cannot listen on loopback");
    // sin_port is in network byte order; ntohs turns it into the plain number that the tests put
    // into connection strings.
    m_port = ntohs(a.sin_port);
  }
  ~SilentListener() { close(); }
  // Setting m_fd to -1 makes a second close, such as the one in the destructor, do nothing. m_port
  // keeps its value after close, so a test can still aim at the port once nothing listens there.
  void close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  int port() const { return m_port; }
  // Whether a client has connected (the kernel completed the handshake).
  bool wasReached() {
    // A zero timeval turns select into a poll. A listening socket reads as ready once a finished
    // connection waits in its accept queue, and this class never accepts one.
    timeval tv{0, 0};
    fd_set set;
    FD_ZERO(&set);
    FD_SET(m_fd, &set);
    return ::select(m_fd + 1, &set, nullptr, nullptr, &tv) > 0;
  }

private:
  int m_fd = -1;
  int m_port = 0;
};

} // namespace

class TestConnect : public QObject {
  Q_OBJECT

private slots:
  void driversAreListed();
  void dataSourceConnects();
  void closedPortFailsFast_data();
  void closedPortFailsFast();
  void silentServerTimesOut_data();
  void silentServerTimesOut();
  void unknownDriver();
};

// QMap::value gives an empty string for a driver that is not installed, so a missing driver fails
// the compare instead of crashing. For a data source, DriverInfo's description holds the name of
// the driver behind it.
void TestConnect::driversAreListed() {
  QMap<QString, QString> drivers;
  for (const db::DriverInfo& d : db::installedDrivers()) drivers.insert(d.name, d.description);
  QCOMPARE(drivers.value(testenv::PgDriver), QStringLiteral("PostgreSQL ODBC driver (Unicode version)"));
  QCOMPARE(drivers.value(testenv::SqliteDriver), QStringLiteral("SQLite3 ODBC Driver"));
  QCOMPARE(drivers.value(testenv::TdsDriver), QStringLiteral("TDS driver (Sybase/MS SQL)"));

  QList<db::DriverInfo> sources = db::dataSources();
  auto it = std::find_if(sources.begin(), sources.end(),
                         [](const db::DriverInfo& d) { return d.name == QLatin1String(testenv::PgDataSource); });
  QVERIFY(it != sources.end());
  QCOMPARE(it->description, QString::fromLatin1(testenv::PgDriver));
}

// The true second field makes the first field a data source name, so server and port come from the
// data source. value(0).value(0) is the first cell of the first row.
void TestConnect::dataSourceConnects() {
  db::Connection c;
  c.open(db::buildConnectionString({testenv::PgDataSource, true, "", "template1", "postgres", "", false}));
  QCOMPARE(c.dbmsName(), QStringLiteral("PostgreSQL"));
  QCOMPARE(c.query("select current_database()").value(0).value(0).toString(), QStringLiteral("template1"));
  c.close();
  QVERIFY(!c.isOpen());
}

void TestConnect::closedPortFailsFast_data() {
  QTest::addColumn<QString>("driver");
  QTest::addColumn<QString>("expected");
  QTest::newRow("FreeTDS") << testenv::TdsDriver << "Unable to connect";
  QTest::newRow("PostgreSQL") << testenv::PgDriver << "Connection refused";
}

// The port is closed before connecting, so nothing listens on it. A refused connect must fail
// within 3 seconds even though the timeout given is 15. The message must use the driver's own
// wording and carry no "[FreeTDS]" prefix. The server is written as "host,port" for both drivers.
void TestConnect::closedPortFailsFast() {
  QFETCH(QString, driver);
  QFETCH(QString, expected);
  SilentListener port;
  port.close();
  QElapsedTimer timer;
  timer.start();
  db::Connection c;
  try {
    c.open(db::buildConnectionString(
               {driver, false, QStringLiteral("127.0.0.1,%1").arg(port.port()), "master", "sa", "x", false}),
           15);
    QFAIL("connected to a closed port");
  } catch (const db::Error& e) {
    QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
    QVERIFY2(!e.message().contains(QLatin1String("[FreeTDS]")), qPrintable(e.message()));
  }
  QVERIFY(timer.elapsed() < 3000);
}

// Each row keeps a "%1" for the port, which is only known once silentServerTimesOut makes its
// listener. In the braced row, arg(TdsDriver, "%1") puts the driver into %1 and the text "%1" into
// %2, which leaves a fresh placeholder for the port.
void TestConnect::silentServerTimesOut_data() {
  QTest::addColumn<QString>("connectionString");
  QTest::newRow("FreeTDS, host,port")
      << db::buildConnectionString({testenv::TdsDriver, false, "127.0.0.1,%1", "", "sa", "x", false});
  // Every value braced by the ODBC rule, the password with all the awkward characters.
  QTest::newRow("FreeTDS, braced values")
      << QStringLiteral(
             "Driver={%1};Server={127.0.0.1};Port={%2};Database={a;b}};UID={u;}};PWD={p;w}}d=1{x};"
             "TDS_Version=7.4")
             .arg(testenv::TdsDriver, "%1");
  QTest::newRow("PostgreSQL")
      << db::buildConnectionString({testenv::PgDriver, false, "127.0.0.1:%1", "postgres", "postgres", "", false});
}

// The listener completes the handshake but never sends a byte. With a timeout of 2, open must give
// up in under 4000 ms. wasReached proves the client really got that far and did not fail earlier
// on the connection string.
void TestConnect::silentServerTimesOut() {
  QFETCH(QString, connectionString);
  SilentListener listener;
  QElapsedTimer timer;
  timer.start();
  db::Connection c;
  try {
    c.open(connectionString.arg(listener.port()), 2);
    QFAIL("connected to a server that never answers");
  } catch (const db::Error& e) {
    QVERIFY(!e.message().isEmpty());
  }
  QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
  QVERIFY(listener.wasReached());
}

// The message is compared whole, so it must come through from the driver manager without any
// bracketed prefix.
void TestConnect::unknownDriver() {
  db::Connection c;
  try {
    c.open(QStringLiteral("Driver={No Such Driver};Server=x"));
    QFAIL("opened with a driver that does not exist");
  } catch (const db::Error& e) {
    QCOMPARE(e.message(), QStringLiteral("Can't open lib 'No Such Driver' : file not found"));
  }
}

TARVENIX_TEST_MAIN(TestConnect)
#include "tst_connect.moc"
