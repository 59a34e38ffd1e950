#include "billtemplate.h"

#include "goodsnote.h"
#include "printdata.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString kFormat = QStringLiteral("quvo-bill-template");

struct Reader {
    QString file;
    [[noreturn]] void fail(const QString &what) const
    {
        throw TemplateError(QStringLiteral("报表模板文件“%1”有错误：%2").arg(QFileInfo(file).fileName(), what));
    }
    QJsonObject object(const QJsonValue &v, const QString &where) const
    {
        if (!v.isObject())
            fail(QStringLiteral("%1 应该是一个对象").arg(where));
        return v.toObject();
    }
    double number(const QJsonObject &o, const char *key, const QString &where, double fallback, bool required = false) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && !required)
            return fallback;
        if (!v.isDouble())
            fail(QStringLiteral("%1 的 %2 应该是数字").arg(where, QLatin1String(key)));
        return v.toDouble();
    }
    QString text(const QJsonObject &o, const char *key, const QString &where, bool required = false) const
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() && !required)
            return QString();
        if (!v.isString())
            fail(QStringLiteral("%1 的 %2 应该是文字").arg(where, QLatin1String(key)));
        return v.toString();
    }
    TemplateFont font(const QJsonValue &v, const QString &where) const
    {
        TemplateFont f;
        if (v.isUndefined())
            return f;
        const QJsonObject o = object(v, where + QStringLiteral(" 的字体"));
        f.family = text(o, "family", where);
        f.size = number(o, "size", where, 10);
        if (f.size <= 0 || f.size > 200)
            fail(QStringLiteral("%1 的字号 %2 不合理").arg(where).arg(f.size));
        f.bold = o.value(QStringLiteral("bold")).toBool();
        f.italic = o.value(QStringLiteral("italic")).toBool();
        return f;
    }
    int align(const QJsonObject &o, const QString &where) const
    {
        const QString a = text(o, "align", where);
        if (a.isEmpty() || a == QLatin1String("left"))
            return Qt::AlignLeft | Qt::AlignVCenter;
        if (a == QLatin1String("center"))
            return Qt::AlignHCenter | Qt::AlignVCenter;
        if (a == QLatin1String("right"))
            return Qt::AlignRight | Qt::AlignVCenter;
        fail(QStringLiteral("%1 的对齐方式“%2”不认识（left、center 或 right）").arg(where, a));
    }
};

QJsonObject fontJson(const TemplateFont &f)
{
    QJsonObject o { { QStringLiteral("size"), f.size } };
    if (!f.family.isEmpty())
        o.insert(QStringLiteral("family"), f.family);
    if (f.bold)
        o.insert(QStringLiteral("bold"), true);
    if (f.italic)
        o.insert(QStringLiteral("italic"), true);
    return o;
}

QString alignName(int align)
{
    if (align & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (align & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

const char *kindName(TemplateItem::Kind kind)
{
    switch (kind) {
    case TemplateItem::Text:
        return "text";
    case TemplateItem::Field:
        return "field";
    case TemplateItem::Line:
        return "line";
    case TemplateItem::Box:
        return "box";
    }
    return "text";
}

} // namespace

BillTemplate BillTemplate::load(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw TemplateError(QStringLiteral("报表模板文件“%1”不能打开：%2").arg(QFileInfo(file).fileName(), f.errorString()));
    return fromJson(f.readAll(), file);
}

BillTemplate BillTemplate::fromJson(const QByteArray &json, const QString &fileName)
{
    const Reader r { fileName };
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull())
        r.fail(QStringLiteral("第 %1 个字符处格式不对（%2）").arg(error.offset).arg(error.errorString()));
    const QJsonObject root = r.object(doc.object(), QStringLiteral("文件"));
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        r.fail(QStringLiteral("不是 Quvo 单据模板（format 应为 %1）").arg(kFormat));

    BillTemplate t;
    t.name = r.text(root, "name", QStringLiteral("模板"));
    t.kind = r.text(root, "kind", QStringLiteral("模板"));
    if (!t.kind.isEmpty() && t.kind != QLatin1String("statement") && t.kind != GoodsNote::templateKind)
        r.fail(QStringLiteral("模板的种类“%1”不认识").arg(t.kind));
    const QJsonObject paper = r.object(root.value(QStringLiteral("paper")), QStringLiteral("paper"));
    t.paper = QSizeF(r.number(paper, "width", QStringLiteral("paper"), 0, true),
        r.number(paper, "height", QStringLiteral("paper"), 0, true));
    if (t.paper.width() < 20 || t.paper.height() < 20 || t.paper.width() > 2000 || t.paper.height() > 5000)
        r.fail(QStringLiteral("纸张大小 %1×%2 毫米不合理").arg(t.paper.width()).arg(t.paper.height()));
    const QJsonObject sheet = r.object(root.value(QStringLiteral("sheet")), QStringLiteral("sheet"));
    t.sheetHeight = r.number(sheet, "height", QStringLiteral("sheet"), 0, true);
    t.sheetsPerPage = static_cast<int>(r.number(sheet, "perPage", QStringLiteral("sheet"), 1));
    if (t.sheetsPerPage < 1 || t.sheetHeight <= 0 || t.sheetHeight * t.sheetsPerPage > t.paper.height() + 0.5)
        r.fail(QStringLiteral("%1 联每联 %2 毫米放不进 %3 毫米高的纸")
                   .arg(t.sheetsPerPage)
                   .arg(t.sheetHeight)
                   .arg(t.paper.height()));

    const QJsonValue items = root.value(QStringLiteral("items"));
    if (!items.isUndefined() && !items.isArray())
        r.fail(QStringLiteral("items 应该是列表"));
    int n = 0;
    for (const QJsonValue &v : items.toArray()) {
        const QString where = QStringLiteral("第 %1 个项目").arg(++n);
        const QJsonObject o = r.object(v, where);
        TemplateItem item;
        const QString type = r.text(o, "type", where, true);
        if (type == QLatin1String("text"))
            item.kind = TemplateItem::Text;
        else if (type == QLatin1String("field"))
            item.kind = TemplateItem::Field;
        else if (type == QLatin1String("line"))
            item.kind = TemplateItem::Line;
        else if (type == QLatin1String("box"))
            item.kind = TemplateItem::Box;
        else
            r.fail(QStringLiteral("%1 的类型“%2”不认识").arg(where, type));
        if (item.kind == TemplateItem::Line) {
            item.rect = QRectF(QPointF(r.number(o, "x1", where, 0, true), r.number(o, "y1", where, 0, true)),
                QPointF(r.number(o, "x2", where, 0, true), r.number(o, "y2", where, 0, true)));
        } else {
            item.rect = QRectF(r.number(o, "x", where, 0, true), r.number(o, "y", where, 0, true),
                r.number(o, "w", where, 0, true), r.number(o, "h", where, 0, true));
            if (item.rect.width() <= 0 || item.rect.height() <= 0)
                r.fail(QStringLiteral("%1 的宽和高应该大于 0").arg(where));
        }
        item.text = r.text(o, "text", where);
        item.field = r.text(o, "field", where);
        if (item.kind == TemplateItem::Field && !t.headerFields().contains(item.field))
            r.fail(QStringLiteral("%1 的字段“%2”在打印表 tb_khb 中没有").arg(where, item.field));
        // Lines and boxes have no text: a font or alignment given for one means nothing
        // and is not kept (saving writes none for them).
        if (item.kind == TemplateItem::Text || item.kind == TemplateItem::Field) {
            item.font = r.font(o.value(QStringLiteral("font")), where);
            item.align = r.align(o, where);
        }
        item.frame = o.value(QStringLiteral("frame")).toBool();
        item.lineWidth = r.number(o, "lineWidth", where, 0.3);
        t.items.append(item);
    }

    const QJsonObject band = r.object(root.value(QStringLiteral("band")), QStringLiteral("band"));
    t.band.top = r.number(band, "top", QStringLiteral("band"), 20, true);
    t.band.titleHeight = r.number(band, "titleHeight", QStringLiteral("band"), 6);
    t.band.rowHeight = r.number(band, "rowHeight", QStringLiteral("band"), 6, true);
    t.band.rows = static_cast<int>(r.number(band, "rows", QStringLiteral("band"), 5, true));
    t.band.grid = band.value(QStringLiteral("grid")).toBool(true);
    t.band.font = r.font(band.value(QStringLiteral("font")), QStringLiteral("band"));
    t.band.titleFont = r.font(band.value(QStringLiteral("titleFont")), QStringLiteral("band"));
    if (t.band.rows < 1 || t.band.rowHeight <= 0)
        r.fail(QStringLiteral("band 的行数和行高应该大于 0"));
    n = 0;
    for (const QJsonValue &v : band.value(QStringLiteral("columns")).toArray()) {
        const QString where = QStringLiteral("明细第 %1 列").arg(++n);
        const QJsonObject o = r.object(v, where);
        BandColumn c;
        c.field = r.text(o, "field", where, true);
        if (!t.lineFields().contains(c.field))
            r.fail(QStringLiteral("%1 的字段“%2”在打印表 tb_mxb 中没有").arg(where, c.field));
        c.title = r.text(o, "title", where);
        c.x = r.number(o, "x", where, 0, true);
        c.width = r.number(o, "w", where, 0, true);
        if (c.width <= 0)
            r.fail(QStringLiteral("%1 的宽度应该大于 0").arg(where));
        c.align = r.align(o, where);
        t.band.columns.append(c);
    }
    return t;
}

const QStringList &BillTemplate::headerFields() const
{
    if (kind == GoodsNote::templateKind)
        return GoodsNote::headerFields();
    return kind == QLatin1String("statement") ? PrintData::statementFields() : PrintData::sheetFields();
}

const QStringList &BillTemplate::lineFields() const
{
    if (kind == GoodsNote::templateKind)
        return GoodsNote::lineFields();
    return kind == QLatin1String("statement") ? PrintData::statementLineFields() : PrintData::lineFields();
}

QByteArray BillTemplate::toJson() const
{
    QJsonArray items;
    for (const TemplateItem &item : this->items) {
        QJsonObject o { { QStringLiteral("type"), QLatin1String(kindName(item.kind)) } };
        if (item.kind == TemplateItem::Line) {
            o.insert(QStringLiteral("x1"), item.rect.left());
            o.insert(QStringLiteral("y1"), item.rect.top());
            o.insert(QStringLiteral("x2"), item.rect.right());
            o.insert(QStringLiteral("y2"), item.rect.bottom());
        } else {
            o.insert(QStringLiteral("x"), item.rect.x());
            o.insert(QStringLiteral("y"), item.rect.y());
            o.insert(QStringLiteral("w"), item.rect.width());
            o.insert(QStringLiteral("h"), item.rect.height());
        }
        if (!item.text.isEmpty())
            o.insert(QStringLiteral("text"), item.text);
        if (!item.field.isEmpty())
            o.insert(QStringLiteral("field"), item.field);
        if (item.kind == TemplateItem::Text || item.kind == TemplateItem::Field) {
            o.insert(QStringLiteral("font"), fontJson(item.font));
            o.insert(QStringLiteral("align"), alignName(item.align));
        }
        if (item.frame)
            o.insert(QStringLiteral("frame"), true);
        o.insert(QStringLiteral("lineWidth"), item.lineWidth);
        items.append(o);
    }
    QJsonArray columns;
    for (const BandColumn &c : band.columns) {
        columns.append(QJsonObject { { QStringLiteral("field"), c.field }, { QStringLiteral("title"), c.title },
            { QStringLiteral("x"), c.x }, { QStringLiteral("w"), c.width }, { QStringLiteral("align"), alignName(c.align) } });
    }
    const QJsonObject root {
        { QStringLiteral("format"), kFormat },
        { QStringLiteral("version"), 1 },
        { QStringLiteral("name"), name },
        { QStringLiteral("kind"), kind },
        { QStringLiteral("paper"), QJsonObject { { QStringLiteral("width"), paper.width() }, { QStringLiteral("height"), paper.height() } } },
        { QStringLiteral("sheet"), QJsonObject { { QStringLiteral("height"), sheetHeight }, { QStringLiteral("perPage"), sheetsPerPage } } },
        { QStringLiteral("items"), items },
        { QStringLiteral("band"),
            QJsonObject { { QStringLiteral("top"), band.top }, { QStringLiteral("titleHeight"), band.titleHeight },
                { QStringLiteral("rowHeight"), band.rowHeight }, { QStringLiteral("rows"), band.rows },
                { QStringLiteral("grid"), band.grid }, { QStringLiteral("font"), fontJson(band.font) },
                { QStringLiteral("titleFont"), fontJson(band.titleFont) }, { QStringLiteral("columns"), columns } } },
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void BillTemplate::save(const QString &file) const
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(toJson()) < 0 || !f.commit())
        throw TemplateError(QStringLiteral("报表模板文件“%1”不能保存：%2").arg(QFileInfo(file).fileName(), f.errorString()));
}
