#include "batchlog.h"

#include "billfields.h"
#include "operationlog.h"
#include "tdemodm.h"
#include "textconv.h"

#include <QStringList>

namespace BatchLog {

QString text(const BatchKey &key)
{
    return QStringList { key.spmc, key.xhgg, QStringLiteral("批号") + key.ph, QStringLiteral("有效期") + key.yxrq,
        QStringLiteral("批准文号") + key.pzwj, QStringLiteral("生产厂家") + key.sccj, QStringLiteral("生产日期") + key.scrq }
        .join(QLatin1Char(' '));
}

void renamed(TDemoDM &dm, const BatchKey &before, const BatchKey &after)
{
    SqlStatement stock = dm.statement(QStringLiteral("select sl from x_jxcb where ") + BatchKey::condition());
    after.bind(stock);
    const QVariant quantity = stock.scalar(QStringLiteral("sl"));
    OperationLog::append(dm, OperationLog::kBatchRename, QString(),
        OperationLog::change(text(before), text(after)) + QStringLiteral(" 库存数量")
            + TextConv::shortestText(quantity.toDouble()));
}

void deleted(TDemoDM &dm, const BatchKey &key, double stock)
{
    OperationLog::append(dm, OperationLog::kDeleteBatch, QString(),
        text(key) + QStringLiteral(" 库存数量") + TextConv::shortestText(stock));
}

} // namespace BatchLog
