#pragma once
// Opening catalogue entries in query windows. The main window's side of it (ShowDefinition,
// mnNewEditClick, mnReloadInfoClick) is declared in app/mainform.h and lives in opening.cpp.
class TEditForm;
class TPrcInfo;

// Replaces form's text by the entry's source (nothing for null), turned into an "alter"
// statement where the server needs one, closes its result panel and marks the text as
// unchanged; the caret goes to the top.
void ShowDefinitionIn(TEditForm* form, const TPrcInfo* info);
