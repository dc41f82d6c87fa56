/*
 * Builds a fixed-size modal About box whose constructor does all the layout in dialog units, which
 * follow the dialog's font. The labels and button also carry numeric control ids as properties.
 * DoModal runs the box and turns Qt's result into 1 or 2.
 */
#include "CAboutDlg.h"

#include "control_ids.h"
#include "platform/app_icon.h"
#include "platform/dialog_units.h"

#include <QLabel>
#include <QPushButton>

namespace vendrel {

namespace {

// The box is 216 x 77 dialog units: the controls' extent plus a margin like the one on
// the left.
constexpr int kWidthUnits = 216;
// The OK button ends at 56 + 14 = 70, which leaves 7 units below it; the subtitle ends at 44 + 164
// = 208, which leaves 8 to its right.
constexpr int kHeightUnits = 77;
constexpr int kIconPixels = 32;

QLabel *PlainLabel(QWidget *parent, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // no markup, no mnemonics: shown as written
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("About"));
    // Measured after setFont, so that the units match the font the labels are drawn in.
    const DialogUnits du(font());

    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(LoadApplicationIcon().pixmap(kIconPixels, kIconPixels));
    // Only the position scales with the font. The size stays in pixels to fit the pixmap, so the
    // 20 x 20 units go unused.
    m_iconLabel->setGeometry(
        QRect(du.Rect(12, 12, 20, 20).topLeft(), QSize(kIconPixels, kIconPixels)));

    m_productLabel = PlainLabel(this, QStringLiteral("Vendrel"));
    m_productLabel->setGeometry(du.Rect(44, 14, 136, 10));
    m_versionLabel = PlainLabel(this, QStringLiteral("Version 1.0.0.1"));
    m_versionLabel->setGeometry(du.Rect(44, 28, 80, 8));
    m_subtitleLabel = PlainLabel(this, QStringLiteral("PostgreSQL EXPLAIN"));
    m_subtitleLabel->setWordWrap(true);
    m_subtitleLabel->setGeometry(du.Rect(44, 40, 164, 16));

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setDefault(true);
    // Its top at 56 is where the subtitle ends (40 + 16), so a subtitle wrapped to its full height
    // does not run under the button.
    m_okButton->setGeometry(du.Rect(156, 56, 50, 14));
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    m_productLabel->setProperty(kControlIdProperty, 1014);
    m_versionLabel->setProperty(kControlIdProperty, 1015);
    m_subtitleLabel->setProperty(kControlIdProperty, 1016);
    m_okButton->setProperty(kControlIdProperty, 1);

    setFixedSize(du.Size(kWidthUnits, kHeightUnits));
    // Must follow the creation of m_versionLabel, which it writes to.
    OnInitDialog();
}

void CAboutDlg::OnInitDialog() {
    // The version shown is this fixed text, whatever the build's own version says.
    m_versionLabel->setText(QStringLiteral("Version ") + QStringLiteral("1.0.0.1"));
}

int CAboutDlg::DoModal() {
    return exec() == QDialog::Accepted ? 1 : 2;
}

} // namespace vendrel
