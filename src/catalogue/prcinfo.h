#pragma once
// One catalogue entry: a stored procedure or scalar function with its source text.
#include <QHash>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

#include "catalogue/sourcetext.h"

class TPrcInfo {
public:
  QString Owner;
  QString Name;
  // Days since 1899-12-30; 0 when the server does not keep the date (shown empty).
  double CreateDate = 0;
  double ModifyDate = 0;
  TSourceText Definition;
  bool IsFunc = false;
  // The entries this object calls; null until looked up, and left null when the lookup
  // found nothing. Does not own the entries.
  std::unique_ptr<std::vector<TPrcInfo*>> SubPrcList;
  bool Selected = false;
  // Left out by the owner choice or the filter: the tree hides the entry's top-level row.
  bool Hidden = false;
  int Line = 0;

  QString GetKey() const {
    QString key;
    key.reserve(Owner.size() + 1 + Name.size());
    return key.append(Owner).append(QLatin1Char('.')).append(Name);
  }
};

// All entries in load order; owns them.
using TPrcList = std::vector<std::unique_ptr<TPrcInfo>>;
// Key (Owner.Name, exact case) to entry; owns nothing.
using TPrcDict = QHash<QString, TPrcInfo*>;

// Ends a catalogue load that the user stopped with Esc; it carries no message.
class EStopOperation : public std::exception {
public:
  const char* what() const noexcept override { return ""; }
};

// The catalogue filter of the main window.
struct TFilter {
  bool IsOn = false;
  QString StrInCode;
  QString StrInName;
  bool UseRegExpr = false;
};
