#include "app/helpform.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>

// The program's resources live in a static library, whose registration the linker keeps
// only when something names it.
static void initResources() { Q_INIT_RESOURCE(tarvenix); }

QString THelpForm::PageText() {
  initResources();
  QFile file(QStringLiteral(":/HLPTEXT"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The decoder drops the byte-order mark the page starts with.
  QStringDecoder decode(QStringDecoder::Utf8);
  return decode(file.readAll());
}

THelpForm::THelpForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Информация"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(737, 829);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("Browser"));
  Browser->setOpenLinks(false);
  ShowPage(PageText());
  layout->addWidget(Browser, 1);

  auto* panel = new QWidget(this);
  panel->setFixedHeight(57);
  auto* panelLayout = new QHBoxLayout(panel);
  btnOK = new QPushButton(QStringLiteral("OK"), panel);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setFixedSize(75, 25);
  btnOK->setDefault(true);
  btnOK->setAutoDefault(true);
  panelLayout->addStretch();
  panelLayout->addWidget(btnOK);
  panelLayout->addStretch();
  layout->addWidget(panel);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  // The page is there to be read: the button keeps the focus, so Enter closes at once.
  btnOK->setFocus();
}

void THelpForm::ShowPage(const QString& html) {
  if (html == m_page) return;
  m_page = html;
  Browser->setHtml(html);
}

void THelpForm::reject() { accept(); }
