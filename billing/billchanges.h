#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

// The texts the log keeps of a saved bill's changes: every header field and
// every line field that changed, before → after, so the entries of one bill
// number read as its history.
namespace BillChanges {

// A line in full: "纱布 8x10 批号B1 有效期… 生产厂家… 生产日期… 批准文号… 数量2 单价2.5 金额5".
QString lineText(const QSqlRecord &line);

// What saving changed of a saved bill: `before` and `after` are its header
// (x_djhzb) and lines (x_djmxb) as they stood and as they stand. Header fields
// (party, date, type, handler, salesman, note, paid) and lines matched
// by their iid: "新增行：…", "删除行：…", or a line's changed fields. "内容未变"
// when nothing changed.
QString describe(const QSqlRecord &headerBefore, const QList<QSqlRecord> &linesBefore, const QSqlRecord &headerAfter,
    const QList<QSqlRecord> &linesAfter);

// The receipts or payments (x_hkb rows) a deletion removed: "收付款：HK… 100（2026-12-01）；…",
// empty when there were none.
QString receipts(const QList<QSqlRecord> &rows);

} // namespace BillChanges
