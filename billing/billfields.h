#pragma once

#include <QString>
#include <tuple>

class Prompter;
class QSqlRecord;
class SqlStatement;

// The texts of the bill entry page, as the operations read them, and the
// readers that make them from a saved or draft bill line.

// The header group.
struct BillHeader {
    QString date;         // 填单日期
    QString billNumber;   // 单据号
    QString party;        // 购货单位 / 供应商
    QString phone;        // 电话
    QString address;      // 地址
    QString handler;      // 经手人
    QString salesman;     // 业务员
    QString storage;      // 存储方式
    QString note;         // 备注
    QString paid;         // 已付款金额
    QString manualNumber; // 手工单号
    bool outbound = true; // 出库单(销售单) / 入库单

    QString billType() const { return outbound ? QStringLiteral("出库单") : QStringLiteral("入库单"); }
    // The kind under which the party is kept: customers on outbound bills, suppliers on inbound.
    QString partyKind() const { return outbound ? QStringLiteral("客户") : QStringLiteral("供应商"); }

    // The header as a bill line carries it (x_djmxb / x_djmxlsb): date, number,
    // party with phone and address, handler, salesman, storage, manual number and
    // type (outbound unless djlx is "入库单"). Note and paid amount stay empty.
    static BillHeader fromLine(const QSqlRecord &line);
};

// The line group.
struct LineFields {
    QString spec;           // 商品规格 (xhgg)
    QString name;           // 商品名称 (spmc)
    QString unit;           // 单位 (dw)
    QString price;          // 单价 (dj)
    QString quantity;       // 数量 (sl)
    QString amount;         // 金额 (je)
    QString maker;          // 生产厂家 (sccj)
    QString batch;          // 批号 (ph)
    QString productionDate; // 生产日期 (scrq)
    QString expiryDate;     // 有效日期 (yxrq)
    QString approval;       // 批准文号 (zl / pzwj)
    QString dosageForm;     // 剂型 (jx), hidden

    // A bill line (x_djmxb / x_djmxlsb, approval number zl) or a catalogue row
    // (pzwj); numbers as their shortest text.
    static LineFields fromLine(const QSqlRecord &line);
    // Empty price, quantity and amount read "0", as the confirm and correction write them.
    LineFields zeroFilled() const;
};

// The seven values that make one stock-keeping batch.
struct BatchKey {
    QString spmc;
    QString xhgg;
    QString ph;
    QString yxrq;
    QString pzwj;
    QString sccj;
    QString scrq;

    static BatchKey of(const LineFields &line)
    {
        return { line.name, line.spec, line.batch, line.expiryDate, line.approval, line.maker, line.productionDate };
    }
    // A row of the catalogue, stock or price tables (pzwj), or of a bill line (zl).
    static BatchKey fromRecord(const QSqlRecord &record);
    // Binds the seven parameters :spmc … :scrq.
    void bind(SqlStatement &st) const;
    // Where a table keeps the approval number of the key: the catalogue, stock
    // and count tables as pzwj, bill lines (saved and draft) as zl.
    enum class Table { Batches, Lines };
    // "spmc= :spmc and xhgg= :xhgg and … scrq= :scrq", for statements that bind() the key.
    static QString condition(Table table = Table::Batches);
    // "a.spmc=b.spmc and … a.scrq=b.scrq": two tables of batches joined on the key.
    static QString join(const QString &a, const QString &b);
    // The same for tables of either kind: "d.zl=s.pzwj" where `a` holds bill lines.
    static QString join(const QString &a, Table aTable, const QString &b, Table bTable);
    // "a.spmc, a.xhgg, …, a.scrq": the key's columns, in the key's (and the locks') order.
    static QString columns(const QString &alias, Table table);

    bool operator==(const BatchKey &) const = default;
    // One order of batches (name, specification, batch number, …).
    bool operator<(const BatchKey &o) const
    {
        return std::tie(spmc, xhgg, ph, yxrq, pzwj, sccj, scrq) < std::tie(o.spmc, o.xhgg, o.ph, o.yxrq, o.pzwj, o.sccj, o.scrq);
    }
};

// The required fields of a bill. Each shows the message of the first empty
// field (empty means no character at all) and returns true; false when every
// field holds something.
// Date, bill number and party: saving and the preview.
bool reportMissingHeader(Prompter &prompter, const BillHeader &header);
// The header's, then specification and name: correcting a line. Confirming a
// line asks for its unit first.
enum class UnitCheck { Required, NotChecked };
bool reportMissingLine(Prompter &prompter, const BillHeader &header, const LineFields &line, UnitCheck unit);
// Batch, then expiry date: confirming a line when they are required.
bool reportMissingBatch(Prompter &prompter, const LineFields &line);

// Quick entry: Enter in the quantity confirms the line when date, party,
// specification, name, unit, price and quantity all hold something; otherwise
// the focus goes to the first of them that is empty (None: confirm).
enum class EntryField { None, Date, Party, Spec, Name, Unit, Price, Quantity };
EntryField firstEmptyForQuickEntry(const BillHeader &header, const LineFields &line);
