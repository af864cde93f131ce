#pragma once
// A store with the shape of the Windows registry: a tree of keys, each key holding named
// string and 32-bit integer values. Key and value names may hold any character; a key path is
// given as a list of names, so no character is reserved as a separator.
//
// The store lives in one file (JSON), rewritten atomically after every change, so a crash
// never leaves half a file. A file that cannot be read or parsed is moved aside (renamed with
// ".corrupt-<time>" appended) and the program starts from an empty store: nothing the user had
// is silently overwritten. Something other than a file in its place (a pipe, a device) is left
// alone: the store starts empty and writes nowhere.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace platform {

class Settings {
public:
  using Key = QStringList;

  explicit Settings(const QString& filePath);
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // The program's store: the file set by setDefaultFile, else "settings.json" in the user's
  // configuration folder.
  static Settings& instance();
  static void setDefaultFile(const QString& path);
  // Drops the program's store, so that the next instance() reads the file again (tests).
  static void resetInstance();

  QString filePath() const;
  // Where a corrupt file was moved when this store was opened (or the path itself, when what
  // lies there is left alone); empty when it was fine.
  QString setAsidePath() const;

  bool hasKey(const Key& key) const;
  // Removes the key with all its subkeys and values; no effect when it does not exist.
  void deleteKey(const Key& key);
  // Creates the key and its parents where they do not exist, so that an empty key stays.
  void createKey(const Key& key);
  QStringList subKeys(const Key& key) const;

  QStringList valueNames(const Key& key) const;
  bool hasValue(const Key& key, const QString& name) const;
  std::optional<QString> readString(const Key& key, const QString& name) const;
  // Integers come back as integers only; a string value of that name reads as nothing.
  std::optional<qint32> readInt(const Key& key, const QString& name) const;
  // Writing creates the key and its parents when needed.
  void writeString(const Key& key, const QString& name, const QString& value);
  void writeInt(const Key& key, const QString& name, qint32 value);
  void deleteValue(const Key& key, const QString& name);

  // Holds the file writes back until the outermost Batch ends, so that a group of values is
  // written with one atomic replace of the file.
  class Batch {
  public:
    explicit Batch(Settings& s);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    Settings& m_s;
  };

private:
  struct Node;
  Node* find(const Key& key) const;
  Node* findOrCreate(const Key& key);
  void changed();
  void writeValue(const Key& key, const QString& name, const std::variant<QString, qint32>& data);
  void load();
  bool save();

  QString m_path;
  QString m_setAside;
  std::unique_ptr<Node> m_root;
  int m_batchDepth = 0;
  bool m_dirty = false;
};

// The key every setting of the program lives under.
inline Settings::Key programKey(const QStringList& sub = {}) {
  return QStringList{QStringLiteral("Software"), QStringLiteral("Tarvenix")} + sub;
}

} // namespace platform
