#include "platform/ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>

#include <cstdio>

namespace platform {
namespace {

class DesktopUi final : public Ui {
public:
  QMessageBox::StandardButton message(QWidget* parent, const QString& caption, const QString& text,
                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override {
    QMessageBox box(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
  }

  std::optional<QString> input(QWidget* parent, const QString& caption, const QString& prompt,
                               const QString& value) override {
    bool ok = false;
    QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok) return std::nullopt;
    return text;
  }

  QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
  }

  QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                       const QString& defaultSuffix) override {
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The desktops' own save dialogs (GTK, KDE, portals) ask whether to replace the name as
    // it was typed and leave the suffix to be added afterwards, which then overwrites a file
    // nobody was asked about. Qt's dialog adds it before asking.
    if (!defaultSuffix.isEmpty()) dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
  }

  bool chooseFont(QWidget* parent, QFont& font) override {
    bool ok = false;
    // Face and size only: the style and script parts of the dialog are not offered.
    QFont f = QFontDialog::getFont(&ok, font, parent, QString(),
                                   QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
    if (ok) {
      font.setFamily(f.family());
      font.setPointSize(f.pointSize());
    }
    return ok;
  }

  bool chooseColor(QWidget* parent, QColor& color) override {
    QColor c = QColorDialog::getColor(color, parent);
    if (!c.isValid()) return false;
    color = c;
    return true;
  }

  int exec(QDialog* dialog) override { return dialog->exec(); }

  void beep() override { QApplication::beep(); }
};

// Nobody is at the screen: a box is written to standard error and answered as closing it
// would answer it, every dialog is cancelled, so the run never waits for a click.
class HeadlessUi final : public Ui {
public:
  QMessageBox::StandardButton message(QWidget*, const QString& caption, const QString& text, QMessageBox::Icon,
                                      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override {
    std::fprintf(stderr, "tarvenix: %s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
      if (buttons.testFlag(b)) return b;
    return QMessageBox::NoButton;
  }
  std::optional<QString> input(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override { return {}; }
  bool chooseFont(QWidget*, QFont&) override { return false; }
  bool chooseColor(QWidget*, QColor&) override { return false; }
  int exec(QDialog*) override { return QDialog::Rejected; }
  void beep() override {}
};

DesktopUi g_desktop;
HeadlessUi g_headless;
QString g_title = QStringLiteral("Tarvenix");
Ui* g_ui = nullptr;

} // namespace

QString applicationTitle() { return g_title; }
void setApplicationTitle(const QString& title) { g_title = title; }

Ui& ui() { return g_ui ? *g_ui : g_desktop; }

void setUi(Ui* u) { g_ui = u; }

Ui& headlessUi() { return g_headless; }

void showError(QWidget* parent, const QString& operation, const QString& message) {
  ui().message(parent, QStringLiteral("Ошибка"), operation + "\r\n" + message, QMessageBox::Critical);
}

void showException(QWidget* parent, const QString& message) {
  ui().message(parent, applicationTitle(), message, QMessageBox::Critical);
}

} // namespace platform
