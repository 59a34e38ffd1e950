#pragma once

#include <QKeySequence>

class QAbstractButton;
class QWidget;

// The keys of the pages, the same everywhere: Ctrl+S saves, Ctrl+N starts a
// new bill, Ctrl+P previews, PgUp/PgDn step through the bills, F5 queries,
// Ctrl+E exports the grid. A key presses its button while the focus is in
// `scope` (the page, or the part of a page the button belongs to) and the
// button is visible and enabled; the button's tooltip names the key. No key is
// taken from a field that uses it: a line edit keeps the keys it edits with
// (its own shortcut override wins), and PgUp/PgDn go to a list or drop-down
// that has the focus.
namespace PageKeys {

void bind(QAbstractButton *button, const QKeySequence &keys, QWidget *scope);
// The key a list page's button gets by its caption ("查询", "统计": F5, "导出…": Ctrl+E,
// "保存": Ctrl+S), or an empty sequence.
QKeySequence forCaption(const QString &caption);
// The button `keys` presses in `scope`, or nullptr.
QAbstractButton *buttonFor(QWidget *scope, const QKeySequence &keys);

} // namespace PageKeys
