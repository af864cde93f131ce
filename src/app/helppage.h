#pragma once
// The help page with the keys in force: the stored page, where the key cell of every command
// the user gave a key of their own shows that key.
#include <QString>

class TUserKeys;

// page: the stored page (THelpForm::PageText()); keys: the user's keys, null for none.
QString PageWithKeys(const QString& page, const TUserKeys* keys);
