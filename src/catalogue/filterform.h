#pragma once
// The dialog that edits the catalogue filter: a text for the sources, a text for the names,
// and whether both are regular expressions. "Отбор" accepts; "Снять" switches the filter
// off (the texts stay for next time) and ends with its own result.
#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
struct TFilter;

class TFilterForm : public QDialog {
  Q_OBJECT
public:
  // The result of "Снять".
  static constexpr int Abort = 3;

  explicit TFilterForm(QWidget* parent);

  QLineEdit* edStrInCode = nullptr;
  QLineEdit* edStrInName = nullptr;
  QCheckBox* chUseRegExpr = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Switches the filter off where it is kept; run by "Снять" before the dialog closes.
  std::function<void()> ResetFilter;

  // Fills the controls and the caption from the filter.
  void Show(const TFilter& filter);
  // The texts and the flag as the user left them.
  void Read(TFilter& filter) const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void btnResetClick();
};
