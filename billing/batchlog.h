#pragma once

#include <QString>

class TDemoDM;
struct BatchKey;

// The log's texts of a catalogue batch renamed or deleted.
namespace BatchLog {

// "纱布 8x10 批号B1 有效期2028-12-31 批准文号… 生产厂家… 生产日期…".
QString text(const BatchKey &key);

// A batch renamed in the catalogue (its stock row with it): old → new and the
// stock it carries. Inside the caller's transaction, after the rows it changed.
void renamed(TDemoDM &dm, const BatchKey &before, const BatchKey &after);

// A batch deleted with the stock it still had.
void deleted(TDemoDM &dm, const BatchKey &key, double stock);

} // namespace BatchLog
