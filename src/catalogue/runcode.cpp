/*
 * Builds call batches for procedures and functions from parameter rows, and reads those rows from
 * the server. ReadRunCode runs the dialect's parameter query and gathers rows into TRunTarget
 * objects, one per overload when the result has an overload column. It then passes them all to
 * BuildPgRunCode, or only the first to BuildRunCode, which picks procedureCode or functionCode by
 * object type. TypeText turns SQL Server type rows into declaration text before the build, and
 * RunCodeName gives the possibly quoted name a call uses.
 */
#include "catalogue/runcode.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

#include "catalogue/catalogueread.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/dialect.h"

namespace catalogue {

// The message of the std::runtime_error ReadRunCode throws whenever no parameter rows can be read.
const char* const kObjectNotFound = "Процедура или функция не найдена в базе данных.";

namespace {

const QLatin1String kBreak("\r\n");

QString padded(const QString& text, qsizetype width) { return text.leftJustified(width, QLatin1Char(' ')); }

QString blanks(qsizetype n) { return QString(n, QLatin1Char(' ')); }

// The width the names are aligned to; outputOnly counts only IsOut parameters; an empty range
// gives 0.
qsizetype longestName(TPrmList::const_iterator from, TPrmList::const_iterator to, bool outputOnly = false) {
  qsizetype w = 0;
  for (auto p = from; p != to; ++p)
    if (!outputOnly || p->IsOut) w = std::max(w, p->PName.size());
  return w;
}

// "select a = null," ... : every parameter set to null, aligned on W.
void appendNullBlock(QString& out, TPrmList::const_iterator from, TPrmList::const_iterator to, qsizetype w) {
  // The leading break separates the block from the declarations; continuation lines are indented
  // by 7 blanks, the width of "select ".
  out += kBreak;
  for (auto p = from; p != to; ++p) {
    out += p == from ? QStringLiteral("select ") : blanks(7);
    out += padded(p->PName, w) + QStringLiteral(" = null");
    if (p + 1 != to) out += QLatin1Char(',');
    out += kBreak;
  }
}

// Example: with parameters @a and @bb, w is 3 and declareWidth 7 (the length of "@RetVal"), so all
// declarations align on 7 characters and the exec arguments on 3.
QString procedureCode(const QString& objName, const TPrmList& prms) {
  QString retVal = QStringLiteral("@RetVal");
  // Exact comparison: a parameter @retval does not clash in the text the user reads.
  auto taken = [&] { return std::any_of(prms.begin(), prms.end(), [&](const TPrm& p) { return p.PName == retVal; }); };
  while (taken()) retVal += QLatin1Char('0');
  const qsizetype w = longestName(prms.begin(), prms.end());
  QString out;

  const qsizetype declareWidth = std::max(retVal.size(), w);
  out += QStringLiteral("declare ");
  for (const TPrm& p : prms)
    out += padded(p.PName, declareWidth) + QLatin1Char(' ') + p.PType + QLatin1Char(',') + kBreak + blanks(8);
  out += padded(retVal, declareWidth) + QStringLiteral(" int") + kBreak;

  if (!prms.empty()) appendNullBlock(out, prms.begin(), prms.end(), w);

  out += kBreak;
  const QString head = QStringLiteral("exec ") + retVal + QLatin1Char('=') + objName;
  out += head;
  for (auto p = prms.begin(); p != prms.end(); ++p) {
    // Continuation arguments start under the first character after the head.
    if (p != prms.begin()) out += QLatin1Char(',') + kBreak + blanks(head.size());
    out += QLatin1Char(' ') + padded(p->PName, w) + QStringLiteral(" = ") + p->PName;
    if (p->IsOut) out += QStringLiteral(" out");
  }
  out += kBreak;

  out += kBreak;
  // Only the output parameters and the return variable appear in the result select, so only they
  // set its width.
  const qsizetype resultWidth = std::max(retVal.size(), longestName(prms.begin(), prms.end(), true));
  // mid(1) drops the leading "@" for the column alias: "@RetVal" becomes "RetVal".
  out += QStringLiteral("select ") + padded(retVal, resultWidth) + QStringLiteral(" as ") + retVal.mid(1);
  for (const TPrm& p : prms)
    if (p.IsOut)
      out += QLatin1Char(',') + kBreak + blanks(7) + padded(p.PName, resultWidth) + QStringLiteral(" as ") +
             p.PName.mid(1);
  out += kBreak;
  return out;
}

// objName is taken by value so that an unqualified name can get "dbo." in front, as SQL Server
// requires a schema in a scalar function call.
QString functionCode(QString objName, const TPrmList& prms) {
  if (!objName.contains(QLatin1Char('.'))) objName.prepend(QStringLiteral("dbo."));
  // The first row is the return value.
  const auto args = prms.empty() ? prms.end() : prms.begin() + 1;
  const qsizetype w = longestName(prms.begin(), prms.end());
  QString out;
  // Without arguments the batch is only the select line.
  if (args != prms.end()) {
    for (auto p = args; p != prms.end(); ++p) {
      out += p == args ? QStringLiteral("declare ") : blanks(8);
      out += padded(p->PName, w) + QLatin1Char(' ') + p->PType;
      if (p + 1 != prms.end()) out += QLatin1Char(',');
      out += kBreak;
    }
    appendNullBlock(out, args, prms.end(), w);
    out += kBreak;
  }
  const QString head = QStringLiteral("select ") + objName + QLatin1Char('(');
  out += head;
  for (auto p = args; p != prms.end(); ++p) {
    if (p != args) out += QLatin1Char(',') + kBreak + blanks(head.size());
    out += p->PName;
  }
  out += QLatin1Char(')') + kBreak;
  return out;
}

// A part of a name that the server's parser takes as it is written.
bool isPlainName(const db::Dialect& dialect, const QString& part) {
  // An empty part is never plain, so it is quoted.
  if (part.isEmpty()) return false;
  const bool sqlServer = dialect.kind() == db::Dialect::Kind::SqlServer;
  for (qsizetype i = 0; i < part.size(); ++i) {
    const QChar c = part[i];
    // On SQL Server any Unicode letter counts; elsewhere only lowercase ASCII or non-ASCII
    // characters do, so "Orders" is quoted there while "orders" is not.
    const bool letter = sqlServer ? c.isLetter() : (c.unicode() >= 0x80 || (c >= u'a' && c <= u'z'));
    const bool first = letter || c == u'_' || (sqlServer && (c == u'@' || c == u'#'));
    // Digits count only in ASCII, and "$" only after the first character.
    const bool next = first || (c.unicode() < 0x80 && c.isDigit()) || c == u'$';
    if (!(i == 0 ? first : next)) return false;
  }
  return true;
}

} // namespace

// Examples: nvarchar with Len 20 becomes nvarchar(10); varchar with Len -1 becomes varchar(max);
// decimal with Prcs 18 and Scale 2 becomes decimal(18,2). The "char" test also matches nchar,
// varchar and nvarchar, after the halving.
void TypeText(TPrm& prm) {
  if ((prm.PType.contains(QLatin1String("nchar"), Qt::CaseInsensitive) ||
       prm.PType.contains(QLatin1String("nvarchar"), Qt::CaseInsensitive)) &&
      prm.Len != -1)
    prm.Len /= 2;
  if (prm.PType.contains(QLatin1String("char"), Qt::CaseInsensitive))
    prm.PType = prm.Len == -1 ? prm.PType + QStringLiteral("(max)")
                              : QStringLiteral("%1(%2)").arg(prm.PType).arg(prm.Len);
  else if (prm.PType.contains(QLatin1String("numeric"), Qt::CaseInsensitive) ||
           prm.PType.contains(QLatin1String("decimal"), Qt::CaseInsensitive))
    prm.PType = QStringLiteral("%1(%2,%3)").arg(prm.PType).arg(prm.Prcs).arg(prm.Scale);
}

QString BuildRunCode(const QString& objName, const QString& objType, const TPrmList& prms) {
  // Type codes are compared exactly; any other gives the bare line break.
  if (objType == QLatin1String("P")) return procedureCode(objName, prms);
  if (objType == QLatin1String("FN")) return functionCode(objName, prms);
  return kBreak;
}

QString BuildPgRunCode(const std::vector<TRunTarget>& targets) {
  QString out;
  for (const TRunTarget& t : targets) {
    if (!out.isEmpty()) out += kBreak;
    const bool procedure = t.ObjType == QLatin1String("P");
    // A procedure is called with a place for each of its OUT parameters too, and returns
    // them as one row; a function takes only what goes in.
    TPrmList args;
    for (const TPrm& p : t.Prms)
      if (p.Mode != u'o' || procedure) args.push_back(p);
    // Named arguments read better and survive a reordering, but an unnamed parameter can
    // only be passed by position, and then those before it too.
    const bool named = std::all_of(args.begin(), args.end(), [](const TPrm& p) { return !p.PName.isEmpty(); });
    auto label = [](const TPrm& p) { return p.Mode == u'v' ? QStringLiteral("variadic ") + p.PName : p.PName; };
    qsizetype w = 0;
    for (const TPrm& p : args) w = std::max(w, label(p).size());
    const QString head = (procedure ? QStringLiteral("call ") : QStringLiteral("select ")) + t.ObjName +
                         QLatin1Char('(');
    out += head;
    for (auto p = args.begin(); p != args.end(); ++p) {
      if (p != args.begin()) out += QLatin1Char(',') + kBreak + blanks(head.size());
      // A default is what the call would get without the argument; null otherwise, cast so
      // that the overload is chosen by the argument's type.
      const QString value = !p->Default.isEmpty() && p->Mode != u'o' ? p->Default : QStringLiteral("null::") + p->PType;
      if (named) out += padded(label(*p), w) + QStringLiteral(" => ") + value;
      else
        out += (p->Mode == u'v' ? QStringLiteral("variadic ") : QString()) + value;
    }
    out += QStringLiteral(");") + kBreak;
  }
  // No targets give a bare line break, as BuildRunCode does for an unknown type.
  return out.isEmpty() ? QString(kBreak) : out;
}

QString ReadRunCode(db::Connection& connection, const QString& objName,
                    const std::function<void(const std::function<void()>&)>& blocking) {
  const db::Dialect& dialect = connection.dialect();
  const QString statement = dialect.objectParametersQuery();
  // A dialect without a parameter query cannot look the object up at all.
  if (statement.isEmpty()) throw std::runtime_error(kObjectNotFound);
  QHash<QString, QString> values{{QStringLiteral("ObjName"), objName}};
  // A server that is given the parts: the name is parsed here as the server would.
  if (statement.contains(QLatin1String(":Name"))) {
    const QStringList parts = dialect.nameParts(objName);
    if (parts.isEmpty() || parts.size() > 3) throw std::runtime_error(kObjectNotFound);
    values.insert(QStringLiteral("Name"), parts.last());
    values.insert(QStringLiteral("Owner"), parts.size() > 1 ? parts[parts.size() - 2] : QString());
  }

  db::Cursor cursor(connection, BindParams(dialect, statement, values));
  db::Cursor::Event e = db::Cursor::Event::Done;
  auto step = [&] { e = cursor.next(); };
  // Only the first step, which waits on the server, runs through blocking.
  blocking ? blocking(step) : step();
  while (e != db::Cursor::Event::Done && e != db::Cursor::Event::ResultSet) e = cursor.next();
  if (e == db::Cursor::Event::Done) throw std::runtime_error(kObjectNotFound);

  QHash<QString, int> column;
  // Names are stored lowercased, so lookups ignore case; a column that is absent passes -1 to
  // cursor.value.
  for (int i = 0; i < cursor.columns().size(); ++i) column.insert(cursor.columns()[i].name.toLower(), i);
  auto at = [&](const char* name) { return cursor.value(column.value(QString::fromLatin1(name).toLower(), -1)); };
  const bool overloads = column.contains(QStringLiteral("overload"));

  std::vector<TRunTarget> targets;
  qint64 overload = -1;
  while (cursor.fetch()) {
    const qint64 number = overloads ? at("overload").toInt() : 0;
    // A new target starts whenever the overload number changes; without an overload column the
    // number is always 0, so there is one target.
    if (targets.empty() || number != overload) {
      overload = number;
      const QString name = column.contains(QStringLiteral("objname")) ? at("ObjName").toString() : objName;
      targets.push_back({at("ObjType").toString(), name, {}});
    }
    // A row whose first column is 0 only creates its target and is not turned into a parameter;
    // without overloads reading stops there.
    if (cursor.value(0).toInt() == 0) {
      if (!overloads) break;
      continue;
    }
    TPrm p;
    p.PName = at("name").toString();
    p.PType = at("PType").toString();
    p.Len = qint32(at("max_length").toInt());
    p.Prcs = qint32(at("precision").toInt());
    p.Scale = qint32(at("scale").toInt());
    p.IsOut = at("is_output").toBool();
    if (overloads) {
      const QString mode = at("mode").toString();
      if (!mode.isEmpty()) p.Mode = mode[0];
      p.Default = at("default").toString();
    } else {
      // Only rows without an overload column go through TypeText, whose output is SQL Server type
      // text.
      TypeText(p);
    }
    targets.back().Prms.push_back(std::move(p));
  }
  if (targets.empty()) throw std::runtime_error(kObjectNotFound);
  if (overloads) return BuildPgRunCode(targets);
  return BuildRunCode(objName, targets.front().ObjType, targets.front().Prms);
}

QString RunCodeName(const db::Dialect& dialect, const QString& owner, const QString& name) {
  auto part = [&](const QString& text) { return isPlainName(dialect, text) ? text : dialect.quoteName(text); };
  // Example: owner "sales" and name "orders" give "sales.orders" when both parts are plain; a part
  // that is not plain is quoted by the dialect.
  if (dialect.kind() == db::Dialect::Kind::SqlServer && owner == QLatin1String("dbo")) return part(name);
  return part(owner) + QLatin1Char('.') + part(name);
}

} // namespace catalogue
