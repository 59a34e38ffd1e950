#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TDemoDM;
class TGlobal;

// Numbering a bill's lines into printed sheets (zdjh) and filling the print
// tables tb_khb (one row per sheet) and tb_mxb (one row per line).
// One printed sheet: its tb_khb row and the tb_mxb rows of the same zdjh.
struct PrintSheet {
    QHash<QString, QString> header;
    QList<QHash<QString, QString>> lines;
};

namespace PrintData {

// Columns the templates may print.
const QStringList &sheetFields(); // tb_khb
const QStringList &lineFields();  // tb_mxb

// Fields of a statement of account: its header, and the columns of its lines.
const QStringList &statementFields();
const QStringList &statementLineFields();

// `rows` split into sheets of `perSheet` lines (at least one sheet, at least
// one line a sheet), each with `header` and its page "第 n 页 / 共 m 页" (ym).
QList<PrintSheet> splitIntoSheets(
    const QHash<QString, QString> &header, const QList<QHash<QString, QString>> &rows, int perSheet);

// Reads the print tables through the data module's qkh and qdd, sheets in the
// order of tb_khb, lines in tb_mxb order.
QList<PrintSheet> readSheets(TDemoDM &dm);

// The title of a bill: the company name and 销售单 / 销售退货单 / 入库单 / 入库退货单.
QString billTitle(const QString &company, bool outbound, double total);

// The template file for the paper setting `stra2` and the bill type.
QString templateFile(const QString &stra2, bool outbound);

// Lines per sheet from strdyhs. Throws ConversionError when it is not an integer.
int linesPerSheet(const TGlobal &global);

// Draft lines in iid order: djh + "_" + sheet number, `linesPerSheet` lines to
// a sheet. Throws on database errors.
void numberDraft(TDemoDM &dm, int linesPerSheet);
// A saved bill's lines, in iid order so each sheet's lines follow each other.
void numberSaved(TDemoDM &dm, int linesPerSheet, const QString &billNumber);

// The header values the draft's sheets take from the entry page.
struct DraftSheetFields {
    bool outbound = true;
    QString totalAmount;   // the displayed totals
    QString totalQuantity;
    QString storage;
    QString salesman;
    QString note;
    QString manualNumber;
};
void fillFromDraft(TDemoDM &dm, const TGlobal &global, const DraftSheetFields &fields);
void fillFromSaved(TDemoDM &dm, const TGlobal &global, const QString &billNumber, bool outbound);

} // namespace PrintData
