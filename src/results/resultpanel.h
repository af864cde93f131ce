#pragma once
// The result panel's stacking of controls, for the code that creates them.
class QWidget;
class TEditForm;

// Places a new memo or grid at the bottom of the form's result panel and appends it to
// CompList.
void AppendResultControl(TEditForm* form, QWidget* control);
