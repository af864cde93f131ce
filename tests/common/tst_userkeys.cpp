// A window's command table and the user's keys file: what a line changes, which lines are
// refused (and reported once), and that a key given by the file reaches its command.
#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>

#include "common/commands.h"
#include "common/userkeys.h"
#include "testenv.h"

namespace {

// A window of three commands; ran counts each command's runs.
struct Window {
  QMainWindow window;
  // Declared after window, so the window exists before the edit is parented to it; as the edit's
  // Qt parent, the window deletes it.
  QLineEdit* edit = new QLineEdit(&window);
  // The table belongs to the window kind named "query", so only lines under a [query] section
  // reach it; lines under [main] leave its keys alone.
  TCommandTable table{&window, QStringLiteral("query")};
  QHash<QString, int> ran;
  bool canStop = false;
  Window() {
    window.setCentralWidget(edit);
    auto command = [&](const char* name, const char* caption, const char* hint, QKeySequence key) {
      TCommand c;
      c.name = name;
      c.caption = QString::fromUtf8(caption);
      c.hint = QString::fromUtf8(hint);
      c.key = key;
      // The name is a string literal, so the captured pointer stays valid; each run adds one to
      // ran under that name, which is how hintsAndKeysFollow sees whether a key reached the
      // command.
      c.run = [this, name] { ++ran[QString::fromLatin1(name)]; };
      return c;
    };
    std::vector<TCommand> all;
    all.push_back(command("actRun", "Выполнить", "Выполнить запрос (Ctrl+E)", QKeySequence(Qt::CTRL | Qt::Key_E)));
    all.push_back(command("actStop", "Прервать", "Прервать (Esc)", QKeySequence(Qt::Key_Escape)));
    // The rule reads canStop each time the table checks it, so actStop starts disabled and only
    // changes when Update() runs again.
    all.back().enabled = [this] { return canStop; };
    // The tab and key in this caption, and the bracketed key in actPlan's, are what
    // hintsAndKeysFollow expects to be rewritten or dropped when the file changes the key.
    all.push_back(command("actSave", "Сохранить\tCtrl+S", "", QKeySequence(Qt::CTRL | Qt::Key_S)));
    all.push_back(command("actPlan", "План (Shift+Ctrl+M)", "", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M)));
    table.Add(std::move(all));
  }
  // An action with no shortcut gives empty text here, which lines() shows as "-".
  QString key(const char* name) const { return KeyText(table.Action(QString::fromLatin1(name))->shortcut()); }
};

// Sections the file may name; any other section, such as [editor], is reported as a window that
// does not exist.
const QStringList kSections{QStringLiteral("main"), QStringLiteral("query")};

} // namespace

class TestUserKeys : public QObject {
  Q_OBJECT

private slots:

  // An unknown command name gives nullptr rather than an action.
  void enabledRules() {
    Window w;
    QAction* stop = w.table.Action(u"actStop");
    QVERIFY(!stop->isEnabled());
    QVERIFY(w.table.Action(u"actRun")->isEnabled());
    w.canStop = true;
    w.table.Update();
    QVERIFY(stop->isEnabled());
    QCOMPARE(w.table.Action(u"actNone"), nullptr);
  }

  // Each line's effect on the three commands (keys after, "-" for none) and the problems.
  void lines_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("problems");
    // Keys of actRun, actStop and actSave in that order; actPlan is not checked here.
    const QStringList defaults{"Ctrl+E", "Esc", "Ctrl+S"};
    QTest::newRow("none") << QString() << defaults << QStringList();
    QTest::newRow("a new key, a key taken away, comments")
        << "; mine\n[query]\nactRun = Ctrl+Return\n# no Esc\nactStop =\n"
        << QStringList{"Ctrl+Return", "-", "Ctrl+S"} << QStringList();
    // With CRLF line ends the swap is accepted: each key is freed by the other line, so no
    // conflict is reported.
    QTest::newRow("two keys swapped") << "[query]\nactRun=Ctrl+S\r\nactSave=Ctrl+E\r\n"
                                      << QStringList{"Ctrl+S", "Esc", "Ctrl+E"} << QStringList();
    // Esc stays with actStop because no line frees it, so only actRun's line is refused and
    // actSave's F2 still applies.
    QTest::newRow("a key another command keeps")
        << "[query]\nactRun = Esc\nactSave = F2\n"
        << QStringList{"Ctrl+E", "Esc", "F2"} << QStringList{"строка 2: клавиша Esc уже у команды «actStop»"};
    // Both lines are refused and each names the other, so neither command's key changes.
    QTest::newRow("two lines on one key")
        << "[query]\nactRun = F9\nactSave = F9\n"
        << defaults
        << QStringList{"строка 2: клавиша F9 уже у команды «actSave»", "строка 3: клавиша F9 уже у команды «actRun»"};
    QTest::newRow("bad lines")
        << "actRun = F9\n[query]\nactRun F9\nactNothing = F9\nactStop = Ctrl+Nothing\nactSave = Ctrl\n"
           "actRun = F8\nactRun = F7\n[editor]\nactRun = F6\n"
        << QStringList{"F8", "Esc", "Ctrl+S"}
        << QStringList{"строка 1: команда вне раздела окна",
                       "строка 3: ожидается «команда = клавиша»",
                       "строка 5: «Ctrl+Nothing» — не клавиша",
                       "строка 6: «Ctrl» — не клавиша",
                       "строка 8: команда «actRun» уже задана в строке 7",
                       "строка 9: нет окна «editor»",
                       "строка 4: в окне «query» нет команды «actNothing»"};
    QTest::newRow("another window's lines") << "[main]\nactRun = F9\n" << defaults << QStringList();
  }
  void lines() {
    QFETCH(QString, file);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, problems);
    TUserKeys user = TUserKeys::Parse(file, QStringLiteral("keys.ini"), kSections);
    Window w;
    user.Apply(w.table);
    QStringList got;
    for (const char* name : {"actRun", "actStop", "actSave"})
      got << (w.key(name).isEmpty() ? QStringLiteral("-") : w.key(name));
    QCOMPARE(got, keys);
    // Taking the problems empties the list, so the second Apply shows that a window of the same
    // kind reports nothing new.
    QCOMPARE(user.TakeProblems(), problems);
    // A second window of the kind gets the same keys and reports nothing again.
    Window second;
    user.Apply(second.table);
    QCOMPARE(second.key("actRun"), w.key("actRun"));
    QCOMPARE(user.TakeProblems(), QStringList());
  }

  void hintsAndKeysFollow() {
    TUserKeys user =
        TUserKeys::Parse("[query]\nactRun = Ctrl+Return\nactSave = \nactPlan = F8\n", QString(), kSections);
    Window w;
    user.Apply(w.table);
    QCOMPARE(w.table.Action(u"actPlan")->text(), QStringLiteral("План (F8)"));
    QCOMPARE(w.table.Action(u"actRun")->toolTip(), QStringLiteral("Выполнить запрос (Ctrl+Return)"));
    QCOMPARE(w.table.Action(u"actSave")->text(), QStringLiteral("Сохранить"));
    QKeySequence key;
    QVERIFY(user.KeyOf(QStringLiteral("query"), QStringLiteral("actRun"), key));
    QCOMPARE(key, QKeySequence(Qt::CTRL | Qt::Key_Return));
    // False for a command the file does not mention.
    QVERIFY(!user.KeyOf(QStringLiteral("query"), QStringLiteral("actStop"), key));

    // The key typed where the user types reaches the command; the old key no longer does.
    w.window.show();
    // Shortcuts are only delivered to the active window.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.edit->setFocus();
    QTest::keyClick(w.edit, Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+E no longer runs actRun, so the count stays at the one from Ctrl+Return.
    QTest::keyClick(w.edit, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(w.ran.value(QStringLiteral("actRun")), 1);
  }

  void fileOnDisk() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keys.ini"));
    QCOMPARE(TUserKeys::Read(path, kSections).TakeProblems(), QStringList()); // no file: no keys
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is written as UTF-8 bytes; 0x0419 is the code point of Й, so the key must be read
    // back as that letter.
    f.write("[query]\nactRun = Ctrl+Й\n");
    f.close();
    TUserKeys user = TUserKeys::Read(path, kSections);
    Window w;
    user.Apply(w.table);
    QCOMPARE(w.table.Action(u"actRun")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(0x0419)));
    QCOMPARE(user.TakeProblems(), QStringList());
    QVERIFY(TUserKeys::DefaultPath().endsWith(QStringLiteral("/keys.ini")));
  }
};

TARVENIX_TEST_MAIN(TestUserKeys)
#include "tst_userkeys.moc"
