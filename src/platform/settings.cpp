/*
 * Holds the whole store in memory as a tree of Nodes under m_root, read once from a JSON file by
 * the constructor and written back whole by save. Reads walk a key path with find, which never
 * adds keys; writes go through findOrCreate, which appends the missing ones. Each mutator calls
 * changed() only when it altered something. changed() saves at once unless a Batch is open, in
 * which case the outermost Batch saves. instance() makes one shared store on first use, and an
 * empty m_path makes a store write nowhere.
 */
#include "platform/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <map>
#include <variant>
#include <vector>

#include "platform/regularfile.h"

namespace platform {

// Keys and values keep their insertion order, as the registry's enumeration does for a user
// who added them one by one; names compare exactly.
struct Settings::Node {
  // One named value; the variant's alternative is its type, which readString and readInt test
  // without converting.
  struct Value {
    QString name;
    std::variant<QString, qint32> data;
  };
  QString name;
  std::vector<std::unique_ptr<Node>> keys;
  std::vector<Value> values;

  // Linear search returning the first match, so a file holding two keys of one name reads and
  // writes through the first.
  Node* child(const QString& n) const {
    for (const auto& k : keys)
      if (k->name == n) return k.get();
    return nullptr;
  }
  Value* value(const QString& n) {
    for (auto& v : values)
      if (v.name == n) return &v;
    return nullptr;
  }

  // Writes {name, keys, values}; each value carries its data under "string" or "int", the member
  // fromJson uses to tell the types apart.
  QJsonObject toJson() const {
    QJsonArray jk, jv;
    for (const auto& k : keys) jk.append(k->toJson());
    for (const auto& v : values) {
      QJsonObject o{{"name", v.name}};
      if (const auto* s = std::get_if<QString>(&v.data)) o.insert("string", *s);
      else
        o.insert("int", std::get<qint32>(v.data));
      jv.append(o);
    }
    return QJsonObject{{"name", name}, {"keys", jk}, {"values", jv}};
  }

  // Returns false on anything that is not a node as toJson writes it.
  bool fromJson(const QJsonObject& o) {
    if (!o.value("name").isString() || !o.value("keys").isArray() || !o.value("values").isArray()) return false;
    name = o.value("name").toString();
    for (const auto& jk : o.value("keys").toArray()) {
      auto n = std::make_unique<Node>();
      // Recursive: a malformed key anywhere below fails the whole tree.
      if (!jk.isObject() || !n->fromJson(jk.toObject())) return false;
      keys.push_back(std::move(n));
    }
    for (const auto& jv : o.value("values").toArray()) {
      // A non-object entry yields an empty object, whose missing name fails the check below.
      const QJsonObject v = jv.toObject();
      if (!v.value("name").isString()) return false;
      // An entry holding both members reads as a string.
      if (v.value("string").isString()) values.push_back({v.value("name").toString(), v.value("string").toString()});
      else if (v.value("int").isDouble())
        values.push_back({v.value("name").toString(), qint32(v.value("int").toInteger())});
      else
        return false;
    }
    return true;
  }
};

namespace {
// Far beyond what the program writes; a larger file is not the program's.
constexpr qint64 kMaxFileSize = qint64(64) << 20;
QString g_defaultFile;
// Owns the shared store; a reference returned by instance() is no longer valid once setDefaultFile
// or resetInstance destroys it.
std::unique_ptr<Settings> g_instance;
} // namespace

// The root is empty before load, so the store is usable when load returns early or gives up on the
// file.
Settings::Settings(const QString& filePath) : m_path(filePath), m_root(std::make_unique<Node>()) { load(); }

Settings::~Settings() = default;

Settings& Settings::instance() {
  if (!g_instance) {
    QString path = g_defaultFile;
    if (path.isEmpty())
      path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Tarvenix/settings.json";
    g_instance = std::make_unique<Settings>(path);
  }
  return *g_instance;
}

void Settings::setDefaultFile(const QString& path) {
  g_defaultFile = path;
  // Dropping the store makes the next instance() open the new path.
  g_instance.reset();
}

void Settings::resetInstance() { g_instance.reset(); }

QString Settings::filePath() const { return m_path; }
QString Settings::setAsidePath() const { return m_setAside; }

void Settings::load() {
  const QFileInfo info(m_path);
  // m_path stays set, so the first change creates the file.
  if (!info.exists()) return;
  if (!info.isFile()) {
    // A pipe or a device in the file's place is the user's doing: it is neither read (a
    // pipe would hold the start-up until someone writes to it) nor replaced.
    m_setAside = m_path;
    m_path.clear();
    return;
  }
  QString why;
  // A file that cannot be opened or read within the limit yields nothing and is set aside as
  // corrupt below.
  const std::optional<QByteArray> bytes = readRegularFile(m_path, kMaxFileSize, why);
  if (bytes) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &err);
    // Parsed into a fresh node, so a tree that fails part-way never replaces the empty root.
    auto root = std::make_unique<Node>();
    if (err.error == QJsonParseError::NoError && doc.isObject() && root->fromJson(doc.object())) {
      m_root = std::move(root);
      return;
    }
  }
  // Keep the user's file for inspection; the store starts empty and will write a new file.
  m_setAside = m_path + ".corrupt-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
  if (!QFile::rename(m_path, m_setAside)) {
    // Cannot move it either (read-only folder?): never overwrite it, write nowhere.
    m_setAside = m_path;
    m_path.clear();
  }
}

bool Settings::save() {
  // Cleared before any early return, so a Batch ending after a failed save does not try again; the
  // next change does.
  m_dirty = false;
  if (m_path.isEmpty()) return false;
  QString why;
  // Checked at each save, as a pipe or device may have been put in the file's place since load.
  if (!checkSaveTarget(m_path, why)) return false;
  QDir().mkpath(QFileInfo(m_path).absolutePath());
  // QSaveFile writes a temporary file and commit renames it over m_path, so the file is either the
  // old or the new one whole.
  QSaveFile f(m_path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QJsonDocument(m_root->toJson()).toJson(QJsonDocument::Indented));
    if (f.commit()) return true;
  }
  return false;
}

void Settings::changed() {
  // Inside a Batch the change is only marked; the outermost Batch's end writes it.
  if (m_batchDepth > 0) m_dirty = true;
  else
    save();
}

Settings::Node* Settings::find(const Key& key) const {
  Node* n = m_root.get();
  for (const QString& part : key) {
    n = n->child(part);
    if (!n) return nullptr;
  }
  return n;
}

// Missing keys are appended after their siblings, so subKeys lists them in creation order.
Settings::Node* Settings::findOrCreate(const Key& key) {
  Node* n = m_root.get();
  for (const QString& part : key) {
    Node* c = n->child(part);
    if (!c) {
      n->keys.push_back(std::make_unique<Node>());
      c = n->keys.back().get();
      c->name = part;
    }
    n = c;
  }
  return n;
}

bool Settings::hasKey(const Key& key) const { return find(key) != nullptr; }

void Settings::deleteKey(const Key& key) {
  // An empty key would name the root, which is never removed.
  if (key.isEmpty()) return;
  // For {"A", "B", "C"} the parent is {"A", "B"} and the child removed is "C".
  Node* parent = find(key.mid(0, key.size() - 1));
  if (!parent) return;
  auto& keys = parent->keys;
  const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k->name == key.last(); });
  if (it == keys.end()) return;
  // The unique_ptr takes the whole subtree with it.
  keys.erase(it);
  changed();
}

void Settings::createKey(const Key& key) {
  // An existing key is no change, so nothing is saved.
  if (hasKey(key)) return;
  findOrCreate(key);
  changed();
}

QStringList Settings::subKeys(const Key& key) const {
  QStringList out;
  if (const Node* n = find(key))
    for (const auto& k : n->keys) out << k->name;
  return out;
}

QStringList Settings::valueNames(const Key& key) const {
  QStringList out;
  if (const Node* n = find(key))
    for (const auto& v : n->values) out << v.name;
  return out;
}

bool Settings::hasValue(const Key& key, const QString& name) const {
  Node* n = find(key);
  return n && n->value(name);
}

std::optional<QString> Settings::readString(const Key& key, const QString& name) const {
  Node* n = find(key);
  Node::Value* v = n ? n->value(name) : nullptr;
  if (v)
    if (const auto* s = std::get_if<QString>(&v->data)) return *s;
  return std::nullopt;
}

std::optional<qint32> Settings::readInt(const Key& key, const QString& name) const {
  Node* n = find(key);
  Node::Value* v = n ? n->value(name) : nullptr;
  if (v)
    if (const auto* i = std::get_if<qint32>(&v->data)) return *i;
  return std::nullopt;
}

void Settings::writeString(const Key& key, const QString& name, const QString& value) { writeValue(key, name, value); }

void Settings::writeInt(const Key& key, const QString& name, qint32 value) { writeValue(key, name, value); }

void Settings::writeValue(const Key& key, const QString& name, const std::variant<QString, qint32>& data) {
  Node* n = findOrCreate(key);
  // An existing name keeps its place in the order and takes the new data, even of the other type.
  if (Node::Value* v = n->value(name)) v->data = data;
  else
    n->values.push_back({name, data});
  changed();
}

void Settings::deleteValue(const Key& key, const QString& name) {
  Node* n = find(key);
  if (!n) return;
  auto& vals = n->values;
  const auto it = std::find_if(vals.begin(), vals.end(), [&](const auto& v) { return v.name == name; });
  if (it == vals.end()) return;
  vals.erase(it);
  changed();
}

// Batches nest: the depth counts open ones, and m_dirty records a change made inside any of them.
Settings::Batch::Batch(Settings& s) : m_s(s) { ++m_s.m_batchDepth; }

Settings::Batch::~Batch() {
  // Only the outermost end saves, and only after a change, so a Batch without writes leaves the
  // file alone.
  if (--m_s.m_batchDepth == 0 && m_s.m_dirty) m_s.save();
}

} // namespace platform
