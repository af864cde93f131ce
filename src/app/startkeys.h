#pragma once
// The user's keys at start-up: the keys file is read once, its keys go to the main window's
// and the catalogue panel's commands at once and to every other window as it is made, and
// what cannot be taken is reported.
#include <QStringList>

class QWidget;
class TMainForm;
class TUserKeys;

// The windows the keys file may name, one section each.
QStringList KeySections();
// Gives the main window and its catalogue panel the user's keys, hands them on to the windows
// made later (TEditShared::Keys), and reports what could not be taken.
void UseUserKeys(TMainForm& form, TUserKeys& keys);
// One warning box for the problems found since the last report, none without any. Called
// again after making a window whose section was not applied before.
void ReportKeyProblems(TUserKeys& keys, QWidget* parent);
