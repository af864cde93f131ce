#pragma once
// The call-code builder: a batch that declares a variable for every parameter of a procedure
// or scalar function, sets the inputs to null, calls the object and selects the results, for
// the user to fill in and run. The text is built from plain rows, so that it is the same
// whether the rows came from a server or from a test; reading them needs the connection.
#include <QString>

#include <functional>
#include <vector>

namespace db {
class Connection;
class Dialect;
} // namespace db

// One parameter while the batch is built.
struct TPrm {
  QString PName;  // with its "@" on SQL Server; empty for a function's return value
  QString PType;  // the type's name as read; the type text of the batch after TypeText()
  qint32 Len = 0; // bytes, -1 for (max)
  qint32 Prcs = 0;
  qint32 Scale = 0;
  bool IsOut = false;
  // Servers with argument modes and defaults: 'i' in, 'o' out, 'b' in and out, 'v' variadic;
  // the default's text, empty when there is none.
  QChar Mode = QLatin1Char('i');
  QString Default;
};
using TPrmList = std::vector<TPrm>;

// One object to call: the object itself, or one of the overloads of a name.
struct TRunTarget {
  QString ObjType; // "P" procedure, "FN" scalar function
  QString ObjName; // as it is written in the call
  TPrmList Prms;
};

namespace catalogue {

// The error of a name that is no procedure or scalar function of the database.
extern const char* const kObjectNotFound;

// Turns prm.PType into the type text a SQL Server declaration takes (and halves Len of a
// national character type).
void TypeText(TPrm& prm);

// The SQL Server batch for objName of objType ("P", "FN"; anything else gives a bare line
// break), prms in the server's order with their type texts. CR LF line breaks, one at the
// end.
QString BuildRunCode(const QString& objName, const QString& objType, const TPrmList& prms);

// The PostgreSQL batch: one statement per target (call for a procedure, select for a
// function), with named arguments, separated by empty lines.
QString BuildPgRunCode(const std::vector<TRunTarget>& targets);

// Asks the server for the parameters of objName and builds the batch. Throws the server's
// error, or kObjectNotFound. blocking runs the call that waits for the server.
QString ReadRunCode(db::Connection& connection, const QString& objName,
                    const std::function<void(const std::function<void()>&)>& blocking = {});

// The name the call of a catalogue entry takes: on SQL Server the bare name for the owner
// dbo, else owner.name; a part that would not parse as it is written is quoted.
QString RunCodeName(const db::Dialect& dialect, const QString& owner, const QString& name);

} // namespace catalogue
