// The one way in to the About box's controls, for tests that check its texts and places.
#pragma once

#include "mainwindow/CAboutDlg.h"

class QLabel;
class QPushButton;

namespace vendrel {

class AboutDialogTestAccess {
public:
    static QLabel *IconLabel(const CAboutDlg &about) { return about.m_iconLabel; }
    static QLabel *ProductLabel(const CAboutDlg &about) { return about.m_productLabel; }
    static QLabel *VersionLabel(const CAboutDlg &about) { return about.m_versionLabel; }
    static QLabel *SubtitleLabel(const CAboutDlg &about) { return about.m_subtitleLabel; }
    static QPushButton *OkButton(const CAboutDlg &about) { return about.m_okButton; }
};

} // namespace vendrel
