#pragma once
// A folder that holds a database's code as one .sql file per object, for version control:
// each object's source byte for byte, each file replaced whole (an interrupted run leaves
// every file either as it was or as it is now), files of objects no longer there removed.
#include <QString>

#include <stdexcept>
#include <vector>

class TPrcInfo;

namespace sourcefolder {

class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// "owner.name.sql", each part with whatever some file system refuses or reads otherwise
// written as %XX (UTF-8 bytes): the separators . / \ : * ? " < > |, control characters,
// % itself, a blank at either end, an owner that names a device (CON, NUL, COM1...).
// Letters of any alphabet stay as they are.
QString FileName(const QString& owner, const QString& name);

// The file names of the entries, in their order: FileName, unless two names would be one
// file where letter case or the form of accented letters is not told apart, or a name
// would be too long for a file system; such names end in "~" and eight hexadecimal digits
// from the object's own name, the same in every run.
std::vector<QString> FileNames(const std::vector<const TPrcInfo*>& entries);
// The same names of the entries at the wanted positions only (in the order asked), each as
// the whole list gives it.
std::vector<QString> FileNames(const std::vector<const TPrcInfo*>& entries, const std::vector<size_t>& wanted);

struct Result {
  int Written = 0;   // files made or replaced
  int Unchanged = 0; // files that already held the source
  int Removed = 0;   // .sql files of objects no longer in the list
  bool Changed() const { return Written > 0 || Removed > 0; }
};

// Writes the entries' sources into the folder (made when missing), each file written beside
// its name (".name.sql.tarvenix-new") and renamed over it. A file that already holds the same
// bytes is left alone, so its time stays. Other .sql files directly in the
// folder go; anything else (subfolders, other files) stays. Throws with the reason; files
// written before the failure stay written.
Result Save(const QString& dir, const std::vector<const TPrcInfo*>& entries);

} // namespace sourcefolder
