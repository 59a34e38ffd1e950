#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "errors.h"

// A bill print template: paper and sheet size, fixed texts, fields of the
// sheet header (tb_khb), lines and boxes, and a line band that repeats one row
// per printed line (tb_mxb). All positions are millimetres from the sheet's
// top-left corner. Stored as JSON text (see docs/template-format.md).
struct TemplateFont {
    QString family; // empty: the program's Chinese font
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool operator==(const TemplateFont &) const = default;
};

struct TemplateItem {
    enum Kind { Text, Field, Line, Box };
    Kind kind = Text;
    QRectF rect;          // for a line: from the top-left to the bottom-right corner
    QString text;         // a fixed text, or the label printed before a field
    QString field;        // a column of tb_khb
    TemplateFont font;
    int align = 0x0001 | 0x0080; // Qt::AlignLeft | Qt::AlignVCenter
    bool frame = false;
    double lineWidth = 0.3; // mm, for lines, boxes and frames
    bool operator==(const TemplateItem &) const = default;
};

struct BandColumn {
    QString field; // a column of tb_mxb
    QString title;
    double x = 0;
    double width = 20;
    int align = 0x0001 | 0x0080;
    bool operator==(const BandColumn &) const = default;
};

struct LineBand {
    double top = 20;         // where the title row starts
    double titleHeight = 6;
    double rowHeight = 6;
    int rows = 5;            // rows drawn per sheet (lines per sheet)
    bool grid = true;
    TemplateFont font;
    TemplateFont titleFont;
    QList<BandColumn> columns;
    bool operator==(const LineBand &) const = default;
};

struct BillTemplate {
    QString name;
    // "" for a bill (the fields of tb_khb and tb_mxb), "statement" for a
    // statement of account (PrintData::statementFields()), "goodsnote" for a
    // goods note (GoodsNote::headerFields()).
    QString kind;
    QSizeF paper { 241, 280 }; // mm
    double sheetHeight = 93.3; // mm
    int sheetsPerPage = 3;
    QList<TemplateItem> items;
    LineBand band;
    bool operator==(const BillTemplate &) const = default;

    const QStringList &headerFields() const;
    const QStringList &lineFields() const;

    // Reads a template file. Throws TemplateError naming the file and the fault.
    static BillTemplate load(const QString &file);
    static BillTemplate fromJson(const QByteArray &json, const QString &fileName);
    QByteArray toJson() const;
    // Writes the file whole or not at all. Throws TemplateError.
    void save(const QString &file) const;
};

// A template file that cannot be read, or whose content is wrong; the message
// names the file and the fault.
class TemplateError : public QuvoError {
public:
    using QuvoError::QuvoError;
};
