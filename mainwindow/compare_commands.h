// The main window's way into a comparison: File > "比較(&C)..." and a plan file dropped
// with Shift held. The loaded plan is "before", the new one "after"; the new one is read
// as a load reads a plan, with the same messages when it cannot be.
#pragma once

#include <QString>

#include <string>

class QMenu;

namespace vendrel {

class CCompareDlg;
class COrvantaDlg;

// Adds "比較(&C)..." to the File menu, below the item added last.
void AddCompareCommand(COrvantaDlg &window, QMenu &file);
// Asks where the second plan comes from (a file or pasted text) and compares with it.
void OnCompare(COrvantaDlg &window);
// Opens a comparison window of the loaded plan with the plan in the file or the text;
// nullptr, after a message, when there is no loaded plan or the new one cannot be read.
// Each side goes by its file's name, or 「貼り付けたプラン」 for a pasted text (the
// sample by 「サンプル」); `name` is the text's.
CCompareDlg *CompareWithFile(COrvantaDlg &window, const QString &path);
CCompareDlg *CompareWithText(COrvantaDlg &window, std::u16string text, const QString &name);

} // namespace vendrel
