// The desktop's own dialogs behind the program's dialog services, driven as a user would.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>

#include "platform/ui.h"
#include "testenv.h"

namespace {

// Runs act on the next modal window to open, once it is shown. One that does not come within
// a minute makes every open modal window close, so that the test fails instead of hanging.
void whenModal(std::function<void(QWidget*)> act, QWidget* after = nullptr) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [timer, started, act, after] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != after && modal->isVisible()) {
      timer->deleteLater();
      act(modal);
    } else if (started->elapsed() > 60000) {
      timer->deleteLater();
      while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    }
  });
  timer->start(20);
}

} // namespace

class TestUi : public QObject {
  Q_OBJECT

private slots:
  // A name typed without an extension gets the default one before the dialog checks for an
  // existing file, so the replace question is asked for the file that will be written.
  void saveDialogAddsTheSuffixBeforeAskingToReplace() {
    QDir dir(testenv::tempPath("save-dialog"));
    dir.mkpath(".");
    QFile existing(dir.filePath("snapshot.dbl"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString question;
    whenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      QVERIFY(dialog);
      whenModal(
          [&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            QVERIFY(message);
            question = message->text();
            message->button(QMessageBox::Yes)->click();
          },
          dialog);
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(edit);
      QTest::keyClicks(edit, "snapshot");
      QTest::keyClick(edit, Qt::Key_Return);
    });
    const QString name = platform::ui().saveFileName(nullptr, "Сохранить", dir.path(),
                                                     "Список объектов БД (*.dbl);;Все файлы (*.*)", "dbl");
    QCOMPARE(name, dir.filePath("snapshot.dbl"));
    QVERIFY2(question.contains("snapshot.dbl"), qPrintable(question));
  }
};

TARVENIX_TEST_MAIN(TestUi)
#include "tst_ui.moc"
