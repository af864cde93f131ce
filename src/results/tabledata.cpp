#include "results/tabledata.h"

#include <QMenu>

#include "connection/connectionservice.h"

TTableData::TTableData(TConnectionService& connection, QWidget* parent) : QWidget(parent), m_connection(connection) {}

TTableData::~TTableData() = default;

void TTableData::ShowData(const TTableRef*, const QString&) {}

void TTableData::Refresh() {}

void TTableData::Clear() {}

void TTableData::FillTableMenu(QMenu*) {}

void TTableData::UpdateTableMenu(QMenu*, const TTableRef*) {}
