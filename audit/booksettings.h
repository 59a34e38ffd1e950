#pragma once

#include <QList>
#include <QString>

class TDemoDM;
class TGlobal;

// The settings that govern what the books let through (the GSP controls and
// their days): kept in the books (x_ztsz), one value for every workstation of
// a server, carried by backups and moves with the data. The settings file
// keeps a copy of what it read last, nothing more. Changing one takes the right
// "质量管理" and a reason, and is logged before → after with it.
namespace BookSettings {

struct Setting {
    const char *key; // its name, in the books as in the settings file
    QString TGlobal::*member;
    const char *caption; // as the options form and the log name it
    bool isSwitch; // "Y"/"N", else a number of days
};

// Every setting of the books, in the options form's order.
const QList<Setting> &all();
// The setting named `key`; nothing when it is not one of the books.
const Setting *find(const QString &key);

// Reads the books' values into `global`. A setting the books do not hold yet
// (the first start after the books learnt of it) takes the value `global`
// read from its settings file, and that value is kept in the books. A
// database that cannot be written keeps the file's values for this session.
// Throws DatabaseError.
void load(TDemoDM &dm, TGlobal &global);

// Sets `key` to `value` in the books and in `global`: demands "质量管理" and a
// reason (QuvoError "请说明更改的原因。" when empty), and logs the change before → after
// with the reason, in one transaction. A value that is already the books' changes nothing.
// Throws OperatorRights::Missing, QuvoError, DatabaseError.
void change(TDemoDM &dm, TGlobal &global, const QString &key, const QString &value, const QString &reason);

// Whether switch `key` is on as the books hold it now (inside the caller's transaction).
bool isOn(TDemoDM &dm, const QString &key);

// "是"/"否" for a switch, the value for days: how a value reads in the log.
QString readable(const Setting &setting, const QString &value);

} // namespace BookSettings
