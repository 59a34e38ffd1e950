#include "alternativeinitialstable.h"

#include "tdemodm.h"

#include <algorithm>

namespace AlternativeInitialsTable {

void save(TDemoDM &dm, const QString &name, const QStringList &variants)
{
    save(dm, { { name, variants } });
}

void save(TDemoDM &dm, const QList<std::pair<QString, QStringList>> &names)
{
    QList<std::pair<QString, QString>> rows;
    for (const auto &[name, variants] : names)
        for (const QString &variant : variants)
            rows.append({ name, variant });
    // Rows by the hundred: one statement each, well within the engines' limits on parameters.
    constexpr qsizetype kRowsAStatement = 100;
    for (qsizetype from = 0; from < rows.size(); from += kRowsAStatement) {
        const qsizetype count = std::min(kRowsAStatement, rows.size() - from);
        QStringList values;
        for (qsizetype i = 0; i < count; ++i)
            values << QStringLiteral("(:mc%1,:zjh%1)").arg(i);
        SqlStatement st = dm.statement(
            QStringLiteral("insert into x_dyzjb(mc,zjh) values") + values.join(QLatin1Char(',')) + QStringLiteral(" on conflict do nothing"));
        for (qsizetype i = 0; i < count; ++i) {
            st.bind(QStringLiteral("mc%1").arg(i), rows.at(from + i).first);
            st.bind(QStringLiteral("zjh%1").arg(i), rows.at(from + i).second);
        }
        st.runLater();
    }
}

} // namespace AlternativeInitialsTable
