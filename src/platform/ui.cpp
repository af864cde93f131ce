#include "platform/ui.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>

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

DesktopUi g_desktop;
QString g_title = QStringLiteral("Tarvenix");
Ui* g_ui = nullptr;

} // namespace

QString applicationTitle() { return g_title; }
void setApplicationTitle(const QString& title) { g_title = title; }

Ui& ui() { return g_ui ? *g_ui : g_desktop; }

void setUi(Ui* u) { g_ui = u; }

void showError(QWidget* parent, const QString& operation, const QString& message) {
  ui().message(parent, QStringLiteral("Ошибка"), operation + "\r\n" + message, QMessageBox::Critical);
}

void showException(QWidget* parent, const QString& message) {
  ui().message(parent, applicationTitle(), message, QMessageBox::Critical);
}

} // namespace platform
