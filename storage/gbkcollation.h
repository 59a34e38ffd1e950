#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class QSqlDatabase;

// Chinese text in GBK order, which puts the common characters in pinyin order:
// negative, zero or positive like strcmp. Only identical texts compare equal.
int compareGbk(QStringView a, QStringView b);

// The GBK bytes of a text; what GBK cannot hold becomes '?'.
QByteArray encodeGbk(QStringView text);

// Registers the collation "gbk" on an open SQLite connection, for
// "order by khmc collate gbk". False when the driver gives no handle.
bool registerGbkCollation(const QSqlDatabase &db);
