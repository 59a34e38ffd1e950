#pragma once

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>

class TDemoDM;

// The log of what was done (x_czrz): append-only, one entry per action with its
// time, operator, workstation, bill number and details. Each entry carries the
// SHA-256 of the previous entry's hash and its own content, and the head row
// (x_czrzt) the newest entry's number and hash, so an entry changed or removed
// outside the program breaks the chain where it happened. An entry is written
// in the transaction of the change it records: a change rolled back leaves none.
namespace OperationLog {

// Every action the log can hold is declared through action(), which adds it to
// one list the log page's filter offers. A subsystem declares its own actions
// beside its code the same way (inline constants in its header), so whatever a
// linked piece of code can write is in the list before the first entry is.
QString action(const QString &name);
// The declared actions in the order they were declared, each once.
QStringList actions();

// The actions of the log and the kernel subsystems.
inline const QString kLogin = action(QStringLiteral("登录"));
inline const QString kLoginFailed = action(QStringLiteral("登录失败"));
inline const QString kNewBill = action(QStringLiteral("保存新单据"));
inline const QString kResave = action(QStringLiteral("修改单据"));
inline const QString kDeleteBill = action(QStringLiteral("删除单据"));
inline const QString kVoidBill = action(QStringLiteral("作废单据"));
inline const QString kBooking = action(QStringLiteral("登记收付款"));
inline const QString kRemoveBooking = action(QStringLiteral("删除收付款"));
inline const QString kCount = action(QStringLiteral("盘点"));
inline const QString kRemoveCount = action(QStringLiteral("删除盘点"));
inline const QString kOpeningStock = action(QStringLiteral("期初库存"));
inline const QString kPriceChange = action(QStringLiteral("商品价格修改"));
inline const QString kDeleteParty = action(QStringLiteral("删除单位"));
inline const QString kDeleteProduct = action(QStringLiteral("删除商品"));
inline const QString kImport = action(QStringLiteral("导入数据"));
inline const QString kClear = action(QStringLiteral("清除单据"));
inline const QString kBackup = action(QStringLiteral("数据备份"));
inline const QString kRestore = action(QStringLiteral("数据恢复"));
inline const QString kStaff = action(QStringLiteral("职员变动"));
inline const QString kRights = action(QStringLiteral("权限修改"));
inline const QString kRefused = action(QStringLiteral("操作被拒绝"));
inline const QString kBatchRename = action(QStringLiteral("批次修改"));
inline const QString kDeleteBatch = action(QStringLiteral("删除批次"));
inline const QString kUdiLink = action(QStringLiteral("UDI关联"));
inline const QString kPartySave = action(QStringLiteral("单位保存"));
inline const QString kSettingChange = action(QStringLiteral("账套设置修改"));

// The operator number of the newest entry of one of `actions` for bill
// `billNumber` (who saved it last); empty when there is none.
QString lastOperatorOf(TDemoDM &dm, const QStringList &actions, const QString &billNumber);
// The same for the newest entry of `action` whose details begin with `prefix`.
QString lastOperatorOf(TDemoDM &dm, const QString &action, const QString &prefix);

// Appends an entry for the logged-in operator, inside the caller's transaction
// (or its own). On a server the head row's lock makes workstations take turns.
// Throws DatabaseError.
void append(TDemoDM &dm, const QString &action, const QString &billNumber, const QString &details);
// The same for an operator who is not (yet) logged in: a failed login.
void appendFor(TDemoDM &dm, const QString &operatorNumber, const QString &operatorName, const QString &action,
    const QString &billNumber, const QString &details);
// Appends in a transaction of its own and swallows a failure: for what is
// recorded after the fact (a refused action, a login) where the log must not
// stop the program.
void note(TDemoDM &dm, const QString &action, const QString &billNumber, const QString &details);
void noteFor(TDemoDM &dm, const QString &operatorNumber, const QString &operatorName, const QString &action,
    const QString &billNumber, const QString &details);

// A login: kept until the session's first entry and written before it, with
// the time it happened, so a session that changes nothing leaves the database
// (and the automatic backup) exactly as it was.
void noteLogin(TDemoDM &dm);

// The newest entry as the head row names it: its number, hash and time.
struct Head {
    qint64 number = 0;
    QString hash;
    QString time; // "yyyy-MM-dd hh:mm:ss"; empty for an empty log
    bool operator==(const Head &) const = default;
};
Head head(TDemoDM &dm);
// The first characters of the head's hash, for an owner to note on paper.
QString shortHash(const Head &head);

// A head written down outside the database (see LogWitness): when and where.
struct Witness {
    Head head;
    QString written; // "yyyy-MM-dd hh:mm:ss"
    QString source;  // "备份", "本机"
};

// "日志完整", or where the chain breaks: the first entry changed, the place
// an entry was removed, or the first entry after which the chain and a witness
// part ("第N条之后的日志与2026-12-01的备份记录不一致"). The entries and the head
// are read at one moment (one read transaction): what another workstation
// appends meanwhile is not seen. Every witness given is compared: no entry of
// the log sets one aside (which witnesses a restore replaced is for the caller,
// see LogWitness::found).
// What a check saw besides the chain: how many witnesses it compared, when
// the newest was written, and the entries whose time is before their
// predecessor's (a clock put back, or entries written in by hand).
struct Findings {
    int witnesses = 0;
    QString newestWitness; // "yyyy-MM-dd hh:mm:ss"; empty when none
    QStringList backwards;
};
QString verify(TDemoDM &dm, const QList<Witness> &witnesses = {}, Findings *findings = nullptr);
inline const QString kIntact = action(QStringLiteral("日志完整"));
// Tests: runs after each read of verify(), inside its transaction.
void setBetweenReads(std::function<void()> hook);

// "12 → 15" for a before/after pair of a re-save or a price change.
QString change(const QString &before, const QString &after);

} // namespace OperationLog
