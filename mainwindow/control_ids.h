// The numbers of the main window's controls and menu commands. Tests find controls by
// them (COrvantaDlg::GetDlgItem), and every menu action carries its command number.
#pragma once

namespace vendrel {

inline constexpr int IDC_OPEN_BUTTON = 1000;
inline constexpr int IDC_SAMPLE_BUTTON = 1001;
inline constexpr int IDC_PARSE_BUTTON = 1002;
inline constexpr int IDC_PLAN_TREE = 1004;
inline constexpr int IDC_PLAN_CANVAS = 1005;
inline constexpr int IDC_RAW_EDIT = 1006;
inline constexpr int IDC_DETAIL_EDIT = 1007;
inline constexpr int IDC_STATUS_TEXT = 1009;
inline constexpr int IDC_HSCROLL = 1010;
inline constexpr int IDC_VSCROLL = 1011;
inline constexpr int IDC_ASSESSMENT_EDIT = 1012;

inline constexpr int ID_FILE_OPEN = 32771;
inline constexpr int ID_FILE_EXIT = 32772;
inline constexpr int ID_HELP_ABOUT = 32773;
inline constexpr int ID_FILE_SAVE_PICTURE = 32774;
inline constexpr int ID_EDIT_FIND = 32775;
inline constexpr int ID_EDIT_FIND_NEXT = 32776;
inline constexpr int ID_EDIT_FIND_PREVIOUS = 32777;

// The dynamic property that holds a control's number.
inline constexpr char kControlIdProperty[] = "controlId";

} // namespace vendrel
