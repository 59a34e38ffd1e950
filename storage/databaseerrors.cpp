#include "databaseerrors.h"

#include <QRegularExpression>
#include <QSqlError>

QString databaseMessage(const QSqlError &error)
{
    QString text = error.databaseText().trimmed().isEmpty() ? error.text().trimmed() : error.databaseText().trimmed();
    // The database's own words, after a plain one for the faults a shop's computer has.
    const QString code = error.nativeErrorCode();
    if (code.size() == 5) {
        // A server's report: its first line, without the severity before it
        // ("ERROR:  …"; the context lines after it are for a developer).
        text = text.section(QLatin1Char('\n'), 0, 0);
        static const QRegularExpression severity(QStringLiteral("^(ERROR|FATAL|PANIC):\\s+"));
        text.remove(severity);
    }
    // PostgreSQL gives five-character SQLSTATEs, SQLite its result codes.
    const QString why = code.size() == 5 ? serverReason(code) : plainReason(code.toInt());
    return why.isEmpty() ? text : why + QStringLiteral("（") + text + QStringLiteral("）");
}

QString serverReason(const QString &sqlstate)
{
    if (sqlstate == QLatin1String("53100"))
        return plainReason(13);
    if (sqlstate == QLatin1String("40001") || sqlstate == QLatin1String("40P01"))
        return QStringLiteral("其他工作站同时在修改这些数据，没有保存：请再试一次。");
    if (sqlstate.startsWith(QLatin1String("08")) || sqlstate.startsWith(QLatin1String("57P")))
        return QStringLiteral("与数据库服务器的连接中断了，没有保存：请检查网络和服务器后再试。");
    return QString();
}

QString plainReason(int sqliteCode)
{
    switch (sqliteCode & 0xFF) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("数据库文件正被其他程序使用，请关闭那个程序后再试。");
    case 8: // SQLITE_READONLY
        return QStringLiteral("数据库文件是只读的，不能写入：请去掉文件的只读属性，或把它放到可以写入的文件夹。");
    case 10: // SQLITE_IOERR
        return QStringLiteral("读写数据库文件时出错，请检查磁盘。");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("数据库文件已损坏，请从备份恢复。");
    case 13: // SQLITE_FULL
        return QStringLiteral("磁盘已满，数据没有保存：请腾出磁盘空间后再试。");
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("数据库文件不能打开或写入，请检查文件和文件夹的权限。");
    default:
        return QString();
    }
}
