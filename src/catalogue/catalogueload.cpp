#include "catalogue/catalogueload.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "catalogue/catalogue.h"
#include "common/background.h"
#include "common/eventpump.h"
#include "connection/connectionservice.h"

// Frozen for the life of the object, also when the load throws.
class TCatalogueLoad::TFrozen {
public:
  explicit TFrozen(TCatalogueLoad& load) : m_load(load) { m_load.Freeze(true); }
  ~TFrozen() { m_load.Freeze(false); }
  TFrozen(const TFrozen&) = delete;
  TFrozen& operator=(const TFrozen&) = delete;

private:
  TCatalogueLoad& m_load;
};

namespace {

// Where the keyboard focus was before a freeze of a single call, given back after it: the
// frozen window may have moved it.
class TFocusKeeper {
public:
  TFocusKeeper() : m_focused(QApplication::focusWidget()) {}
  void Restore() const {
    if (m_focused) m_focused->setFocus();
  }

private:
  QPointer<QWidget> m_focused;
};

} // namespace

TCatalogueLoad::TCatalogueLoad(TCatalogue& catalogue, TConnectionService& connection, QObject* parent)
    : QObject(parent), Catalogue(catalogue), m_connection(connection) {
  // A statement the server holds up must not freeze the window: it runs aside while this
  // thread paints and takes Esc. The window is frozen meanwhile, so that nothing else
  // reaches the connection: a load freezes it itself, a short lookup is over before a
  // freeze would show, and a long one freezes it here.
  Catalogue.Blocking = [this](const std::function<void()>& call) {
    if (m_frozen) return RunAside(call);
    std::optional<TFocusKeeper> focus;
    RunAside(call, [&](bool held) {
      if (held) focus.emplace();
      emit FreezeRequested(held);
      if (!held && focus) focus->Restore();
    });
  };
}

void TCatalogueLoad::Freeze(bool frozen) {
  m_frozen = frozen;
  emit FreezeRequested(frozen);
}

TCatalogueLoad::TOutcome TCatalogueLoad::Failure(const std::exception& e) const {
  // Esc either ends the load between rows (EStopOperation) or cancels the statement, whose
  // error then only says so.
  if (m_stop) return {TOutcome::Stopped, {}};
  return {TOutcome::Failed, QString::fromUtf8(e.what())};
}

void TCatalogueLoad::Report(const QString& format, qsizetype count) {
  emit Progress(format.arg(count));
  // The window repaints, and Esc reaches the stop, between rows.
  ServePendingEvents();
}

void TCatalogueLoad::RequestStop() {
  m_stop = true;
  // A statement the server is still working on ends at once.
  if (m_connection.IsOpen()) m_connection.DB.cancel();
}

TCatalogueLoad::TOutcome TCatalogueLoad::LoadServer() {
  emit StageStarted(QStringLiteral("Получение списка объектов из БД..."));
  // "Таблицы" and "Представления" are the tables window's to load.
  const db::CatalogueKinds kinds = m_connection.LoadOptions.Kinds();
  const TLoadOptions& options = m_connection.LoadOptions;
  // A stop asked for in an earlier load is not this one's.
  m_stop = false;
  const auto stop = [this] { return m_stop; };
  try {
    if (kinds.procedures || kinds.functions) {
      TFrozen frozen(*this);
      Catalogue.Load(
          m_connection.DB, kinds, [this](qsizetype count) { Report(QStringLiteral("Загружено объектов: %1"), count); },
          stop);
      emit EntriesLoaded();
    }
    // The tables window's list, once for both kinds.
    if (options.LoadTable || options.LoadView) {
      emit StageStarted(QStringLiteral("Загрузка таблиц..."));
      {
        TFrozen frozen(*this);
        Catalogue.LoadTables(
            m_connection.DB, options.LoadTable, options.LoadView, options.LoadSys,
            [](qsizetype) { ServePendingEvents(); }, stop);
      }
      emit TablesLoaded();
    }
  } catch (const std::exception& e) {
    return Failure(e);
  }
  emit Loaded(Catalogue.PrcList.empty());
  return {};
}

TCatalogueLoad::TOutcome TCatalogueLoad::LoadFile(const QString& fileName) {
  emit StageStarted(QStringLiteral("Загрузка из файла..."));
  try {
    TFrozen frozen(*this);
    Catalogue.LoadFile(fileName, [this](qsizetype count) { Report(QStringLiteral("Загружено объектов: %1"), count); });
  } catch (const std::exception& e) {
    return {TOutcome::Failed, QString::fromUtf8(e.what())};
  }
  emit EntriesLoaded();
  return {};
}

void TCatalogueLoad::SaveFile(const QString& fileName, const std::vector<const TPrcInfo*>& entries) {
  TFrozen frozen(*this);
  TCatalogue::SaveFile(fileName, entries,
                       [this](qsizetype count) { Report(QStringLiteral("Записано объектов: %1"), count); });
}

TCatalogueLoad::TOutcome TCatalogueLoad::ReadServerInto(TCatalogue& other) {
  // Runs aside while the window paints and takes Esc, as the catalogue's own load does.
  other.Blocking = Catalogue.Blocking;
  m_stop = false;
  TOutcome outcome;
  {
    TFrozen frozen(*this);
    emit StageStarted(QStringLiteral("Получение списка объектов из БД..."));
    try {
      other.Load(
          m_connection.DB, m_connection.LoadOptions.Kinds(),
          [this](qsizetype count) { Report(QStringLiteral("Загружено объектов: %1"), count); },
          [this] { return m_stop; });
    } catch (const std::exception& e) {
      outcome = Failure(e);
    }
  }
  if (m_stop) outcome = {TOutcome::Stopped, {}};
  return outcome;
}

TCatalogueLoad::TOutcome TCatalogueLoad::Reread(TPrcInfo& info) {
  // Frozen while the server answers, so nothing else reaches the connection.
  const TFocusKeeper focus;
  TOutcome outcome;
  {
    TFrozen frozen(*this);
    try {
      Catalogue.Reload(m_connection.DB, info);
    } catch (const std::exception& e) {
      outcome = {TOutcome::Failed, QString::fromUtf8(e.what())};
    }
  }
  focus.Restore();
  return outcome;
}

TCatalogueLoad::TOutcome TCatalogueLoad::Call(const std::function<void()>& call) {
  m_stop = false;
  try {
    call();
    return {};
  } catch (const std::exception& e) {
    return Failure(e);
  }
}
